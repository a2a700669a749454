#pragma once
// Column-delimited ASCII coordinate lists as background records: one point
// per line in two numeric columns (and, for the labelled type, a short
// label), "b" or "B" lines for breaks in a joined line, "/" lines for
// comments. Lines end in a line feed, with or without a carriage return.

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/variant.h"
#include "geo/utm.h"

namespace velox {

// `backgroundCoordinatesType`.
enum BackgroundCoordinates : int {
    COORDINATES_GEODETIC = 0,
    COORDINATES_UTM_METRES = 1,
    COORDINATES_UTM_FEET = 2,
    COORDINATES_UTM_US_FEET = 3,
};

// `backgroundDelimiter` 0-3: space, comma, tab, semicolon.
char backgroundDelimiterChar(int delimiter);
// Longest line taken; a longer one is skipped and counted.
inline constexpr std::size_t ASCII_LINE_MAX = 255;

struct AsciiImportOptions {
    bool labels = false;  // the labelled file type
    int coordinatesType = COORDINATES_UTM_METRES;
    int eastingColumn = 0;  // 0-based
    int northingColumn = 1;
    int labelsColumn = 2;
    int delimiter = 1;
    int mapUnits = 0;
    // The survey's UTM zone once fixed; until then a file's geodetic points
    // all take the zone of its first one.
    int surveyZone = UTM_ZONE_NOT_FIXED;
};

struct ImportCounts {
    int records = 0;   // written, breaks included
    int tooLong = 0;   // lines or sentences longer than the importer takes
    int unusable = 0;  // lines without usable coordinates
    // The zone the file's latitudes and longitudes were projected in;
    // UTM_ZONE_NOT_FIXED for positions given in a grid.
    int geodeticZone = UTM_ZONE_NOT_FIXED;
};

// The columns of a line split along `delimiter` (each delimiter ends a
// column), spaces at both ends of each removed; with the space delimiter,
// runs of spaces count as one.
std::vector<std::string_view> splitColumns(std::string_view line, char delimiter);
// A coordinate column: digits with at most one ".", an optional leading
// "+" or "-", at least one digit.
std::optional<double> coordinateValue(std::string_view column);

// Reads the list from `in` and writes its records to `out`.
ImportCounts importAsciiBackground(std::istream& in, const AsciiImportOptions& options, std::ostream& out);

// Which column conflict the load dialog's choices hold for the file type,
// as the "COORDINATES ERROR" text; nothing when the columns used differ.
std::optional<std::string> backgroundColumnConflict(int fileType, int coordinatesType, int eastingColumn,
                                                     int northingColumn, int labelsColumn, ProductLine line);

}  // namespace velox

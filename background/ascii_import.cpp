/*
 * Turns a delimited text file of points into background records. Each line is read with a length
 * limit. Blank lines and lines starting with '/' are skipped, and lines starting with B become
 * break records. Other lines are split into columns, and the northing and easting are parsed;
 * geodetic values are projected to UTM, while UTM values are scaled into map units. Each formatted
 * record is written to the output stream. Records, too-long lines and unusable lines are counted.
 * A GeodeticZone shared across lines projects later points with the zone fixed after the first.
 * backgroundColumnConflict checks the chosen columns.
 */
#include "background/ascii_import.h"

#include <charconv>

#include "background/background_list.h"
#include "background/background_record.h"
#include "geo/map_units.h"
#include "geo/utm.h"

namespace velox {

namespace {

// Only spaces are trimmed, not tabs.
std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Map units per unit of the file's coordinates (UTM types).
double utmFactor(int coordinatesType, int mapUnits) {
    // The ratio first converts the file's unit into metres and then metres into the map unit.
    const double fileMetres = coordinatesType == COORDINATES_UTM_FEET      ? METRES_PER_FOOT
                              : coordinatesType == COORDINATES_UTM_US_FEET ? METRES_PER_US_SURVEY_FOOT
                                                                           : 1.0;
    return fileMetres / metresPerMapUnit(mapUnits);
}

// Reads one line of at most `limit` bytes without its line end; false at the end of the input. A longer
// line is read to its end and reported by `tooLong`.
bool readLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    bool any = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        any = true;
        if (c == '\n') break;
        // Lets the line grow to ASCII_LINE_MAX + 1 bytes, so a line of exactly the limit followed
        // by '\r' still fits before the CR is dropped.
        if (line.size() <= ASCII_LINE_MAX) line += static_cast<char>(c);
        else tooLong = true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Catches a line one byte over the limit, which the loop stored without flagging.
    if (line.size() > ASCII_LINE_MAX) tooLong = true;
    // A line ending in '\n' returns true even if empty; end of input with nothing read returns
    // false.
    return any;
}

class GeodeticZone {
public:
    explicit GeodeticZone(int surveyZone) : zone_(surveyZone), fixed_(surveyZone != UTM_ZONE_NOT_FIXED) {}
    UtmCoordinates project(double latitude, double longitude) {
        const UtmCoordinates utm = geodeticToUtm(latitude, longitude, zone_, fixed_);
        // After the first point the zone counts as fixed for every later projection; zone()
        // reports zone_ once the import ends.
        fixed_ = true;
        return utm;
    }
    int zone() const { return zone_; }

private:
    int zone_;
    bool fixed_;
};

}  // namespace

// Index 1 and any unlisted index mean a comma.
char backgroundDelimiterChar(int delimiter) {
    switch (delimiter) {
        case 0: return ' ';
        case 2: return '\t';
        case 3: return ';';
        default: return ',';
    }
}

// A space delimiter collapses runs of spaces, so "1   2" gives "1" and "2". Other delimiters keep
// empty columns, so "1,,2" gives "1", "" and "2". An empty line gives one empty column.
std::vector<std::string_view> splitColumns(std::string_view line, char delimiter) {
    std::vector<std::string_view> columns;
    line = trimSpaces(line);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(delimiter, start);
        columns.push_back(trimSpaces(line.substr(start, end == std::string_view::npos ? line.npos : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
        if (delimiter == ' ')
            while (start < line.size() && line[start] == ' ') ++start;
    }
    return columns;
}

// Accepts an optional sign, digits and at most one dot. Exponents, an empty column or a lone sign
// give no value.
std::optional<double> coordinateValue(std::string_view column) {
    std::string_view digits = column;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    int dots = 0;
    bool anyDigit = false;
    for (const char c : digits) {
        if (c == '.') ++dots;
        else if (c >= '0' && c <= '9') anyDigit = true;
        else return std::nullopt;
    }
    if (!anyDigit || dots > 1) return std::nullopt;
    double value = 0.0;
    // The sign is stripped first because from_chars does not accept a leading '+'; it is reapplied
    // below, so "-12.5" gives -12.5.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return column.front() == '-' ? -value : value;
}

ImportCounts importAsciiBackground(std::istream& in, const AsciiImportOptions& options, std::ostream& out) {
    ImportCounts counts;
    const char delimiter = backgroundDelimiterChar(options.delimiter);
    GeodeticZone zone(options.surveyZone);
    // An index that is negative or past the last column gives an empty view, which coordinateValue
    // rejects.
    const auto column = [](const std::vector<std::string_view>& columns, int index) -> std::string_view {
        return index >= 0 && static_cast<std::size_t>(index) < columns.size() ? columns[index] : std::string_view{};
    };
    std::string line;
    bool tooLong = false;
    while (readLine(in, line, tooLong)) {
        if (tooLong) {
            ++counts.tooLong;
            continue;
        }
        // '/' lines are comments and are not counted.
        if (line.empty() || line.front() == '/') continue;
        // Any line starting with b or B, such as "Break", becomes a break record and counts as a
        // record.
        if (line.front() == 'b' || line.front() == 'B') {
            out << backgroundBreakRecord();
            ++counts.records;
            continue;
        }
        const std::vector<std::string_view> columns = splitColumns(line, delimiter);
        const auto north = coordinateValue(column(columns, options.northingColumn));
        const auto east = coordinateValue(column(columns, options.eastingColumn));
        if (!north || !east) {
            ++counts.unusable;
            continue;
        }
        double easting = 0.0;
        double northing = 0.0;
        if (options.coordinatesType == COORDINATES_GEODETIC) {
            // Out-of-range latitude or longitude is counted as unusable before any projection, so
            // it cannot fix the zone.
            if (*north < -90.0 || *north > 90.0 || *east < -180.0 || *east > 180.0) {
                ++counts.unusable;
                continue;
            }
            const UtmCoordinates utm = zone.project(*north, *east);
            easting = toMapUnits(utm.easting, options.mapUnits);
            northing = toMapUnits(utm.northing, options.mapUnits);
        } else {
            const double factor = utmFactor(options.coordinatesType, options.mapUnits);
            easting = *east * factor;
            northing = *north * factor;
        }
        const std::string_view label = options.labels ? column(columns, options.labelsColumn) : std::string_view{};
        // The label is cut to BACKGROUND_LABEL_MAX before formatting.
        const auto record = formatBackgroundRecord(easting, northing, label.substr(0, BACKGROUND_LABEL_MAX));
        if (!record) {
            ++counts.unusable;
            continue;
        }
        out << *record;
        ++counts.records;
    }
    if (options.coordinatesType == COORDINATES_GEODETIC) counts.geodeticZone = zone.zone();
    return counts;
}

// Data files have no columns to check. Label conflicts are checked only for ASCII files with
// labels on the Velox product line.
std::optional<std::string> backgroundColumnConflict(int fileType, int coordinatesType, int eastingColumn,
                                                     int northingColumn, int labelsColumn, ProductLine line) {
    if (fileType == BACKGROUND_DATA_FILE) return std::nullopt;
    if (eastingColumn == northingColumn)
        return coordinatesType == COORDINATES_GEODETIC
                   ? "Same column selected for Longitude and Latitude. Please correct."
                   : "Same column selected for UTM coordinates. Please correct.";
    if (fileType != BACKGROUND_ASCII_LABELS || line != ProductLine::Velox) return std::nullopt;
    if (eastingColumn == labelsColumn) return "Same column selected for Longitude and Label. Please correct.";
    if (northingColumn == labelsColumn) return "Same column selected for Latitude and Label. Please correct.";
    return std::nullopt;
}

}  // namespace velox

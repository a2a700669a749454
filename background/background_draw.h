#pragma once
// Drawing background records under the survey: as separate marks or dots,
// or as a joined line with a dot at every position. A point the map cannot
// place (beyond its tile limits) is invalid: it is not drawn and it ends a
// joined line, as a break record does.

#include <istream>
#include <optional>
#include <string>

#include "acquisition/gps_state.h"
#include "config/variant.h"

namespace velox {

// What background files are drawn on: the base layer of the map.
class BackgroundCanvas {
public:
    virtual ~BackgroundCanvas() = default;
    // The point lies in a tile the map may use.
    virtual bool placeable(MapPoint p) const = 0;
    // markType 0..8: small, medium, large circles; squares; triangles.
    virtual void mark(MapPoint p, int markType, const std::string& label) = 0;
    // A dot of radius 1.
    virtual void dot(MapPoint p) = 0;
    virtual void line(MapPoint from, MapPoint to, int width) = 0;
    // Fit all shows the point too.
    virtual void extendSurveyBox(MapPoint p) = 0;
};

struct BackgroundStyle {
    enum Kind { Marks, Dots, Line };
    Kind kind = Marks;
    int markType = 1;
    int lineWidth = 1;
};
// The style of a `backgroundPositionsDisplay` value on the product line (an
// unknown value draws as the default).
BackgroundStyle backgroundStyle(int positionsDisplay, ProductLine line);

struct DrawCounts {
    int records = 0;  // read
    int invalid = 0;
    int drawn = 0;
    bool readError = false;  // fewer records than expected, or one not ours
};

// Draws the records read from `in`: `expected` of them for a file just
// imported (which also widens the survey box by its drawn points), or all
// to the end of the file for a redraw.
DrawCounts drawBackgroundRecords(std::istream& in, std::optional<int> expected, const BackgroundStyle& style,
                                 bool labels, BackgroundCanvas& canvas);

struct BackgroundMessage {
    std::string title;
    std::string text;
};
struct NewBackgroundVerdict {
    bool added = false;
    std::optional<BackgroundMessage> message;
};
// Whether a file just imported and drawn joins the list, and what the
// operator is told: `recordCount` records were written, `tooLong` lines (of
// an ASCII file) or sentences (of a data file) were skipped for their length.
NewBackgroundVerdict judgeNewBackground(const DrawCounts& counts, int recordCount, int tooLong, bool dataFile,
                                        const std::string& displayName);

}  // namespace velox

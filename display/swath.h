#pragma once
// The colour swath of a survey: at every fix while logging the sensor bar
// (the line across the instrument, square to the direction of travel) is
// placed, recorded in the data file, and the strip from the previous bar to
// it is painted in the colours of the readings logged in between (or, with
// the colour map off, the sensor positions are marked).
//
// Bars are kept in map units and only turned into pixels where the map
// draws them, so that a change of scale cannot put the next strip out of
// place. The live swath and the replay of a data file draw through the same
// SwathChain.
//
// Manual mode places one bar per station fix by the same steps. The EM34-3,
// with three bars per station at its three coil separations, needs a stepper
// of its own behind the same SwathStepper interface.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "acquisition/em61_handler.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "display/colour_scale.h"
#include "display/swath_surface.h"

namespace velox {

// A strip longer than this many pixels is not painted: one line per pixel of
// advance would take the program seconds (a jump at a tiny map size).
inline constexpr double MAX_STRIP_LINES = 100000.0;

// A step between two fixes longer than this is a position jump (a GPS
// glitch, or logging resumed far away), not travel: the swath starts a new
// segment there instead of painting a strip across the gap.
inline constexpr double SWATH_JUMP_METRES = 100.0;

// The two ends of a sensor bar in map pixels.
struct SwathBar {
    PixelPoint left;
    PixelPoint right;
};

// 1, or 2 when one colour entry packs the indices of two sensors.
int swathSensorCount(const Variant& variant, const SurveyConfig& config);

// Receives the lines of a strip: from, to in map pixels, palette colour.
using StripLineSink = std::function<void(PixelPoint from, PixelPoint to, int paletteIndex)>;

// The lines of the strip from `from` to `to`, one per pixel of advance,
// spreading `entries` (in order of arrival) evenly along it. With two
// sensors each line's left half takes (entry mod 64) and its right half
// (entry / 64). Nothing without entries or when the bars coincide.
void drawSwathStrip(const StripLineSink& line, const SwathBar& from, const SwathBar& to,
                    std::span<const int> entries, int sensorCount);
// The same for entries as the map stores them.
void drawSwathStrip(const StripLineSink& line, const SwathBar& from, const SwathBar& to,
                    std::span<const uint16_t> entries, int sensorCount);

// How the bars of a swath are drawn: strips in the readings' colours (the
// colour view on), or the sensor positions marked by `positionSize`: 0..3 a
// dot of that radius at the bar centre (two sensors: at the centres of both
// halves), 4 and 5 the bar as a 1 or 2 px line.
struct SwathStyle {
    bool colourView = true;
    int sensorCount = 1;
    int positionSize = 0;
};

void drawPositionMarks(SwathSurface& surface, const MapBar& bar, const SwathStyle& style);

// The bars of one swath segment, each closing the strip from the previous
// one. With the colour view the first bar of a segment paints nothing;
// without it every bar is marked.
class SwathChain {
public:
    void setSurface(SwathSurface* surface) { surface_ = surface; }
    // A new segment: the next bar joins no previous one.
    void startSegment() { hasPrevious_ = false; }
    void addBar(const MapBar& bar, std::span<const int> entries, const SwathStyle& style);
    bool hasPrevious() const { return hasPrevious_; }

private:
    SwathSurface* surface_ = nullptr;
    MapBar previous_;
    bool hasPrevious_ = false;
};

// The swath records go to the data file through this: n 0 starts a swath,
// 1 is the first bar of a swath, 2 each later bar (map units, left end first).
using SwathRecordWriter = std::function<void(int n, double leftX, double leftY, double rightX, double rightY)>;

class ColourSwath : public SwathStepper, public ColourSwathInput {
public:
    ColourSwath(const SurveyConfig& config, const SurveyContext& context);

    // Where strips and marks are painted; none paints nothing.
    void setSurface(SwathSurface* surface) { chain_.setSurface(surface); }
    // Set while a data file is open; empty writes no records.
    void setRecordWriter(SwathRecordWriter writer) { writeRecord_ = std::move(writer); }

    // The colour scale from the configuration (start of logging, scale or view changed).
    void updateScale();
    const ColourScale& scale() const { return scale_; }
    ColourBuffer& colourBuffer() { return buffer_; }
    const ColourBuffer& colourBuffer() const { return buffer_; }

    // Start or resume of logging: no fix yet, empty path, empty current row.
    void swathReset();
    // Logging suspended.
    void suspendCollection() { buffer_.suspend(); }

    // Called by the map at each fix while logging once the position has moved.
    // A fix at the previous position, or not a number, is ignored; a jump
    // starts a new segment.
    void swathStep(double northing, double easting) override;
    // 0 no fix yet, 1 one fix, 2 one strip drawn, 3 later.
    int swathState() const { return state_; }
    // The longest step between two fixes that is still travel, in map units.
    double jumpLimit() const;

    bool collecting() const override { return buffer_.collecting; }
    // On the scale of the component the colour map shows.
    int colourIndexOf(double value) const override;
    void colourBufferAppend(int entry) override { buffer_.colourBufferAppend(entry); }

private:
    struct PathEntry {
        MapPoint point;
        double distance = 0.0;  // along the path, from where the history began
    };

    void stepLevelOrAhead(const MapPoint& fix, double offset);
    void stepTrailing(const MapPoint& fix, double offset);
    MapPoint trailingSensorPoint(double offset, MapPoint& direction);
    void startSwath(const MapPoint& fix);
    void firstPair(const MapPoint& previousFix, const MapPoint& fix, const MapPoint& direction, double offset);
    void nextBar(const MapPoint& sensor, const MapPoint& direction);
    MapBar barAt(const MapPoint& sensor, const MapPoint& direction) const;
    void record(int n, const MapBar& bar);
    SwathStyle style() const;
    double alongTrackOffset() const;

    const SurveyConfig& config_;
    const SurveyContext& context_;
    SwathRecordWriter writeRecord_;
    ColourScale scale_;
    ColourBuffer buffer_;
    SwathChain chain_;

    int state_ = 0;
    MapPoint previousFix_;
    std::vector<PathEntry> path_;  // sensor trailing the antenna: at most 41 entries
};

}  // namespace velox

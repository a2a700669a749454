/*
 * Turns GPS fixes into a swath on the map: each fix gives a bar across the direction of travel at
 * the sensor, and SwathChain draws coloured strips between neighbouring bars, or only position
 * marks outside colour view. ColourSwath moves through states: 0 has no swath, 1 has a start fix,
 * 2 has drawn its first pair of bars and 3 adds bar after bar. swathStep is the entry point for
 * each fix. A zero or negative sensor offset places the sensor on the line through the last two
 * fixes. A positive offset makes the sensor trail along a short path history. Each start and each
 * bar is also passed to writeRecord_ when that is set.
 */
#include "display/swath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "geo/map_units.h"

namespace velox {

namespace {

// Metres divided by this give feet: 1.5 m becomes about 4.92 ft.
constexpr double FEET_PER_METRE_DIVISOR = 0.3048;
// The path history keeps at most 41 entries: once it holds 40, the oldest 11 go.
constexpr size_t PATH_DROP_AT = 40;
constexpr size_t PATH_DROP_COUNT = 11;
// Entries before the leg the sensor is on are dropped once there are this many.
constexpr size_t PATH_KEEP_BEHIND = 12;

// A zero, NaN or infinite length gives nullopt, so callers drop the fix instead of dividing by it.
std::optional<std::pair<double, double>> unitVector(double dx, double dy) {
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0) || !std::isfinite(length)) return std::nullopt;
    return std::pair{dx / length, dy / length};
}

double pixelDistance(PixelPoint a, PixelPoint b) {
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

// Rounds toward minus infinity where C++ division truncates toward zero: -7/2 gives -4, not -3.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0)) --q;
    return q;
}

// The point i/n of the way from `from` to `to`, rounded down in whole
// numbers, so that a strip looks the same wherever it lies on the map.
PixelPoint pointAlong(PixelPoint from, PixelPoint to, int i, int n) {
    // The 64-bit products keep i times a long span from overflowing int. Going half of the way
    // (i=1, n=2) from 0 to -5 gives -3.
    return {from.x + static_cast<int>(floorDiv(int64_t(i) * (int64_t(to.x) - from.x), n)),
            from.y + static_cast<int>(floorDiv(int64_t(i) * (int64_t(to.y) - from.y), n))};
}

PixelPoint midpoint(PixelPoint a, PixelPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

MapPoint midpoint(MapPoint a, MapPoint b) { return {(a.easting + b.easting) / 2, (a.northing + b.northing) / 2}; }

// Colour indices outside 0..LAST_COLOUR are pinned to the two ends of the scale.
int readingColour(int index) { return std::clamp(index, 0, LAST_COLOUR); }

}  // namespace

int swathSensorCount(const Variant& variant, const SurveyConfig& config) {
    const InstrumentType type = variant.instrumentType;
    const bool twoPossible = type == InstrumentType::Em61Lx2 || type == InstrumentType::Grad601;
    return twoPossible && config.sensorCountIndex >= 1 ? 2 : 1;
}

namespace {

template <typename Entry>
void stripLines(const StripLineSink& line, const SwathBar& from, const SwathBar& to, std::span<const Entry> entries,
                int sensorCount) {
    if (entries.empty()) return;
    const double longest = std::max(pixelDistance(from.left, to.left), pixelDistance(from.right, to.right));
    // Draws one line per pixel of the longer edge. A NaN length, or a strip of MAX_STRIP_LINES
    // pixels or more, draws nothing, and so does a strip under one pixel long, because n
    // truncates.
    if (!(longest < MAX_STRIP_LINES)) return;
    const int n = static_cast<int>(longest);
    const double entryCount = static_cast<double>(entries.size());
    for (int i = 0; i < n; ++i) {
        const PixelPoint a = pointAlong(from.left, to.left, i, n);
        const PixelPoint b = pointAlong(from.right, to.right, i, n);
        // Every entry gets an equal share of the strip, the last one included.
        const auto slot = static_cast<size_t>(i * entryCount / n);
        // A negative entry is read as 0. The min keeps the slot inside the span.
        const int entry = std::max(0, static_cast<int>(entries[std::min(slot, entries.size() - 1)]));
        // With two sensors, one entry holds both colours: the remainder by
        // SECOND_SENSOR_COLOUR_FACTOR colours the left half and the quotient colours the right
        // half.
        if (sensorCount == 2) {
            const PixelPoint m = midpoint(a, b);
            line(a, m, readingColour(entry % SECOND_SENSOR_COLOUR_FACTOR));
            line(m, b, readingColour(entry / SECOND_SENSOR_COLOUR_FACTOR));
        } else {
            line(a, b, readingColour(entry));
        }
    }
}

}  // namespace

void drawSwathStrip(const StripLineSink& line, const SwathBar& from, const SwathBar& to,
                    std::span<const int> entries, int sensorCount) {
    stripLines(line, from, to, entries, sensorCount);
}

void drawSwathStrip(const StripLineSink& line, const SwathBar& from, const SwathBar& to,
                    std::span<const uint16_t> entries, int sensorCount) {
    stripLines(line, from, to, entries, sensorCount);
}

void drawPositionMarks(SwathSurface& surface, const MapBar& bar, const SwathStyle& style) {
    // Sizes 4 and 5 draw a line across the bar, 1 or 2 wide. Sizes 0-3 draw dots of that size.
    // Values outside 0-5 are clamped first.
    const int size = std::clamp(style.positionSize, 0, 5);
    if (size >= 4) {
        surface.drawPositionLine(bar.left, bar.right, size == 4 ? 1 : 2);
        return;
    }
    const MapPoint centre = midpoint(bar.left, bar.right);
    if (style.sensorCount == 2) {
        surface.drawPositionDot(midpoint(bar.left, centre), size);
        surface.drawPositionDot(midpoint(centre, bar.right), size);
    } else {
        surface.drawPositionDot(centre, size);
    }
}

// A strip needs both a previous bar and entries. The bar is remembered even without a surface, so
// the next strip joins it.
void SwathChain::addBar(const MapBar& bar, std::span<const int> entries, const SwathStyle& style) {
    if (surface_) {
        if (!style.colourView)
            drawPositionMarks(*surface_, bar, style);
        else if (hasPrevious_ && !entries.empty())
            surface_->drawStrip(previous_, bar, entries, style.sensorCount);
    }
    previous_ = bar;
    hasPrevious_ = true;
}

ColourSwath::ColourSwath(const SurveyConfig& config, const SurveyContext& context)
    : config_(config), context_(context) {
    updateScale();
}

void ColourSwath::updateScale() { scale_.update(context_.variant.instrumentType, config_); }

int ColourSwath::colourIndexOf(double value) const {
    return scale_.shownColourIndexOf(value);
}

// Back to state 0, so the next fix starts a new swath.
void ColourSwath::swathReset() {
    state_ = 0;
    path_.clear();
    buffer_.reset();
}

// The offset is kept in metres; the map may be in feet, as the swath edges are.
double ColourSwath::alongTrackOffset() const {
    const double metres = context_.derived.workingGpsOffsetY;
    // The offset is converted to feet unless the instrument is a conductivity meter or the map is
    // in metres.
    const bool convert = !isConductivityMeter(context_.variant.instrumentType) && config_.mapUnits != UNITS_METRES;
    return convert ? metres / FEET_PER_METRE_DIVISOR : metres;
}

double ColourSwath::jumpLimit() const { return toMapUnits(SWATH_JUMP_METRES, config_.mapUnits); }

SwathStyle ColourSwath::style() const {
    return {config_.colourMapView > 0, swathSensorCount(context_.variant, config_), config_.positionSize};
}

void ColourSwath::swathStep(double northing, double easting) {
    // A non-finite fix is ignored and leaves the state as it was.
    if (!std::isfinite(northing) || !std::isfinite(easting)) return;
    const MapPoint fix{easting, northing};
    // A fix farther than jumpLimit from the last one, or at a NaN distance, starts a new swath
    // there, so no strip bridges the gap.
    if (state_ != 0 &&
        !(std::hypot(fix.easting - previousFix_.easting, fix.northing - previousFix_.northing) <= jumpLimit())) {
        startSwath(fix);
        return;
    }
    const double offset = alongTrackOffset();
    // A negative offset puts the sensor ahead of the fix, because fix minus offset times direction
    // lies forwards.
    if (offset > 0.0)
        stepTrailing(fix, offset);
    else
        stepLevelOrAhead(fix, offset);
}

void ColourSwath::stepLevelOrAhead(const MapPoint& fix, double offset) {
    if (state_ == 0) {
        startSwath(fix);
        return;
    }
    const auto u = unitVector(fix.easting - previousFix_.easting, fix.northing - previousFix_.northing);
    // A fix on top of the last one gives no direction and is dropped without updating
    // previousFix_.
    if (!u) return;
    path_.clear();  // only a trailing sensor follows the path
    const MapPoint direction{u->first, u->second};
    if (state_ == 1)
        firstPair(previousFix_, fix, direction, offset);
    else
        nextBar({fix.easting - offset * direction.easting, fix.northing - offset * direction.northing}, direction);
    previousFix_ = fix;
}

void ColourSwath::stepTrailing(const MapPoint& fix, double offset) {
    if (state_ == 0) {
        startSwath(fix);
        return;
    }
    // The offset turned positive during a swath: the path starts at the previous fix.
    if (path_.empty()) path_.assign(1, PathEntry{previousFix_, 0.0});
    const PathEntry last = path_.back();
    const double step = std::hypot(fix.easting - last.point.easting, fix.northing - last.point.northing);
    // A zero or non-finite step adds no entry, so no leg has zero length for legDirection to
    // divide by.
    if (!(step > 0.0) || !std::isfinite(step)) return;
    const size_t heldBefore = path_.size();
    path_.push_back({fix, last.distance + step});

    previousFix_ = fix;
    // In state 1 the path holds the start fix and this one, so the first leg runs between them.
    if (state_ == 1) {
        const MapPoint first = path_.front().point;
        const auto u = unitVector(fix.easting - first.easting, fix.northing - first.northing);
        firstPair(first, fix, {u->first, u->second}, offset);
        return;
    }
    // Once 40 entries were held before this push, the oldest 11 go, which leaves 30.
    if (heldBefore >= PATH_DROP_AT) path_.erase(path_.begin(), path_.begin() + PATH_DROP_COUNT);
    MapPoint direction;
    const MapPoint sensor = trailingSensorPoint(offset, direction);
    nextBar(sensor, direction);
}

// The point `offset` behind the newest entry along the travelled path, and
// the direction of the leg it lies on. Past the oldest entry the first leg is
// extended backwards.
MapPoint ColourSwath::trailingSensorPoint(double offset, MapPoint& direction) {
    // The unit vector of the leg that ends at entry `to`, with the stored distances giving its
    // length.
    auto legDirection = [&](size_t to) {
        const MapPoint& a = path_[to - 1].point;
        const MapPoint& b = path_[to].point;
        const double length = path_[to].distance - path_[to - 1].distance;
        return MapPoint{(b.easting - a.easting) / length, (b.northing - a.northing) / length};
    };
    const double newest = path_.back().distance;
    const double pathLength = newest - path_.front().distance;
    // The offset is longer than the path: with a path 3 long and an offset of 5, the sensor lies 2
    // behind the oldest entry.
    if (offset > pathLength) {
        direction = legDirection(1);
        const MapPoint& first = path_.front().point;
        const double behind = offset - pathLength;
        return {first.easting - behind * direction.easting, first.northing - behind * direction.northing};
    }
    size_t i = 1;
    while (newest - path_[i].distance > offset) ++i;
    direction = legDirection(i);
    const double back = offset - (newest - path_[i].distance);
    const MapPoint& end = path_[i].point;
    const MapPoint sensor{end.easting - back * direction.easting, end.northing - back * direction.northing};
    // Keeps entry i-1 as the new front, so the current leg stays whole.
    if (i >= PATH_KEEP_BEHIND) path_.erase(path_.begin(), path_.begin() + static_cast<std::ptrdiff_t>(i - 1));
    return sensor;
}

// A new segment starts at `fix`: the next fix places its first strip.
void ColourSwath::startSwath(const MapPoint& fix) {
    previousFix_ = fix;
    state_ = 1;
    path_.assign(1, PathEntry{fix, 0.0});
    chain_.startSegment();
    // writeRecord_ gets code 0 with zeros when a swath starts, 1 for the earlier bar of the first
    // pair and 2 for each later bar.
    if (writeRecord_) writeRecord_(0, 0.0, 0.0, 0.0, 0.0);
}

// The first strip of a swath: both bars behind their fixes along the first leg.
void ColourSwath::firstPair(const MapPoint& previousFix, const MapPoint& fix, const MapPoint& direction,
                            double offset) {
    auto sensorBehind = [&](const MapPoint& p) {
        return MapPoint{p.easting - offset * direction.easting, p.northing - offset * direction.northing};
    };
    const MapBar previous = barAt(sensorBehind(previousFix), direction);
    const MapBar current = barAt(sensorBehind(fix), direction);
    record(1, previous);
    record(2, current);
    chain_.startSegment();
    // The earlier bar gets no entries, so it draws no strip: it only becomes the chain's previous
    // bar, or draws marks outside colour view.
    chain_.addBar(previous, {}, style());
    chain_.addBar(current, buffer_.finishedEntries(), style());
    state_ = 2;
}

void ColourSwath::nextBar(const MapPoint& sensor, const MapPoint& direction) {
    const MapBar current = barAt(sensor, direction);
    record(2, current);
    chain_.addBar(current, buffer_.finishedEntries(), style());
    state_ = 3;
}

MapBar ColourSwath::barAt(const MapPoint& sensor, const MapPoint& u) const {
    const double left = context_.derived.swathToLeftEdgeMap;
    const double right = context_.derived.swathToRightEdgeMap;
    // (u.northing, -u.easting) points to the right of the direction of travel. Heading north, with
    // u=(0,1), the left end lies at easting-left and the right end at easting+right.
    return {{sensor.easting - left * u.northing, sensor.northing + left * u.easting},
            {sensor.easting + right * u.northing, sensor.northing - right * u.easting}};
}

void ColourSwath::record(int n, const MapBar& bar) {
    if (writeRecord_) writeRecord_(n, bar.left.easting, bar.left.northing, bar.right.easting, bar.right.northing);
}

}  // namespace velox

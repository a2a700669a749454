/*
 * Maps reading values to pane pixels and plans what to paint in the profile, bar and speed panes,
 * and handles the reading-scale limits kept in SurveyConfig. pixelFactor gives pixels per unit and
 * valueToRow turns a value into a row, row 0 being the scale maximum. computeScaleLines chooses
 * grid rows and a mode, and the mode fixes the bars' baseline. barGeometry lays out the bar
 * columns per instrument. barStep compares new bar tops with those kept in BarTops and emits only
 * the rectangles that change, while repaintBars redraws every bar from the kept tops after a
 * clear. The limit helpers copy, default, repair and compare limits.
 */
#include "display/scales.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/colour_scale.h"

namespace velox {

namespace {

int roundToPixel(double value) { return static_cast<int>(std::lround(value)); }

// (int) of a product that may be out of range: clamped first, truncated toward zero.
int truncatedRow(double row) {
    // A NaN row goes to ROW_LIMIT.
    if (std::isnan(row)) return ROW_LIMIT;
    return static_cast<int>(std::clamp(row, -static_cast<double>(ROW_LIMIT), static_cast<double>(ROW_LIMIT)));
}

// Height 100 gives rows 79, 59, 39 and 19, each truncated from 100 - fraction * 101.
void addFourLines(ScaleLines& lines, int height) {
    for (const double fraction : {0.2, 0.4, 0.6, 0.8})
        lines.rows[static_cast<size_t>(lines.count++)] = truncatedRow(height - fraction * (height + 1));
}

// How many times the longer side of a zero-spanning scale holds the shorter
// one, rounded; 0 when the zero row is not inside the pane.
int sidesRatio(int zeroRow, int height) {
    // Height 100, zero row 20: the positive side has 20 rows and the negative side 80, so 80 / 20
    // + 0.5 gives 4. Zero row 70 gives 70 / 30 + 0.5, that is 2.
    if (zeroRow < height / 2) {
        if (zeroRow <= 0) return 5;  // the positive side has no height at all
        return static_cast<int>(static_cast<double>(height - zeroRow) / zeroRow + 0.5);
    }
    if (height - zeroRow <= 0) return 0;
    return static_cast<int>(static_cast<double>(zeroRow) / (height - zeroRow) + 0.5);
}

// Adds the half-open rectangle between two rows of a bar, unless it is empty.
void addBetween(BarPlan& plan, int bar, const BarGeometry& g, int rowA, int rowB, bool colour) {
    // The rows may come in either order; colour false marks a part to clear back to the
    // background.
    if (rowA == rowB) return;
    plan.add({bar, g.left[static_cast<size_t>(bar)], g.width, std::min(rowA, rowB), std::max(rowA, rowB), colour});
}

// +1 for a row below the baseline, -1 above it, 0 on it.
int sideOf(int row, int baseline) { return (row > baseline) - (row < baseline); }

}  // namespace

double pixelFactor(int height, double scaleMin, double scaleMax) {
    const double range = scaleMax - scaleMin;
    // A zero, negative, infinite or NaN range gives factor 0 rather than a division by zero.
    if (!(range > 0.0) || !std::isfinite(range)) return 0.0;
    return height / range;
}

// Rows grow downward from scaleMax: scaleMax 150, factor 1, value 0 gives row 150.
int valueToRow(double value, double scaleMax, double factor) { return truncatedRow((scaleMax - value) * factor); }

PaneFactors computePaneFactors(int profileHeight, int barHeight, const SurveyConfig& c) {
    return {pixelFactor(profileHeight, c.readingScaleMin, c.readingScaleMax),
            pixelFactor(profileHeight, c.inphaseScaleMin, c.inphaseScaleMax),
            pixelFactor(barHeight, c.readingScaleMin, c.readingScaleMax),
            pixelFactor(barHeight, c.inphaseScaleMin, c.inphaseScaleMax)};
}

// Signed square root: -9 gives -3, 16 gives 4.
double compressedAmplitude(double value) { return value < 0.0 ? -std::sqrt(-value) : std::sqrt(value); }

int ScaleLines::baseline(int height) const {
    switch (mode) {
        case SCALE_HANGING: return 0;
        // computeScaleLines puts the zero row first in rows.
        case SCALE_SPANS_ZERO: return count > 0 ? std::clamp(rows[0], 0, height) : height;
        default: return height;
    }
}

// Example: height 100, scale -80..20, factor 1. The zero row is 20 and the sides ratio 4, with the
// positive side shorter. The step is 80 / 4 = 20. Value 20 reaches row 0 and stops the upward
// loop; -20, -40 and -60 give rows 40, 60 and 80, and -80 reaches row 100 and stops the downward
// loop.
int computeScaleLines(ScaleLines& lines, int paneHeight, double scaleMin, double scaleMax, double factor) {
    lines = ScaleLines{};
    if (scaleMin >= 0.0 || scaleMax <= 0.0) {
        lines.mode = scaleMin >= 0.0 ? SCALE_RISING : SCALE_HANGING;
        addFourLines(lines, paneHeight);
        return lines.mode;
    }
    lines.mode = SCALE_SPANS_ZERO;
    const int zeroRow = valueToRow(0.0, scaleMax, factor);
    lines.rows[static_cast<size_t>(lines.count++)] = zeroRow;
    const int e = sidesRatio(zeroRow, paneHeight);
    if (e <= 0) {
        addFourLines(lines, paneHeight);
        return lines.mode;
    }
    const bool positiveShorter = zeroRow < paneHeight / 2;
    const double shortSide = positiveShorter ? scaleMax : -scaleMin;
    const double longSide = positiveShorter ? -scaleMin : scaleMax;
    // With equal sides the short side is cut in quarters; otherwise the long side is cut into the
    // ratio's parts, at most five.
    const double step = e == 1 ? shortSide / 4.0 : longSide / std::min(e, 5);
    for (int k = 1; lines.count < MAX_SCALE_LINES; ++k) {
        const int row = valueToRow(k * step, scaleMax, factor);
        if (row <= 0) break;
        lines.rows[static_cast<size_t>(lines.count++)] = row;
    }
    for (int k = 1; lines.count < MAX_SCALE_LINES; ++k) {
        const int row = valueToRow(-k * step, scaleMax, factor);
        if (row >= paneHeight) break;
        lines.rows[static_cast<size_t>(lines.count++)] = row;
    }
    return lines.mode;
}

// Example: EM61-MK2, area width 202, gives whole 200 and unit 200 / 21 ≈ 9.52. The width is
// round(38.1) = 38 and the left edges are 10, 58, 106 and 154. Each left edge builds on the
// previous rounded one.
BarGeometry barGeometry(InstrumentType type, int sensorCount, int barAreaWidth) {
    const double whole = barAreaWidth - 2.0;
    const double half = whole / 2.0 - 2.0;
    struct Slots {
        double span;  // pixels that hold `units` units
        int units;
        int widthUnits;
        int count;
        int firstUnit;
    };
    const bool twoSensors = sensorCount >= 2;
    Slots s{};
    switch (type) {
        case InstrumentType::Grad601: s = {twoSensors ? half : whole, 16, 10, 1, 3}; break;
        case InstrumentType::Em61Lx2: s = {twoSensors ? half : whole, 16, 4, 3, 1}; break;
        case InstrumentType::Em61Mk2: s = {whole, 21, 4, 4, 1}; break;
        case InstrumentType::Em31Mk2:
        case InstrumentType::Em38Mk2: s = {half, 21, 9, 2, 1}; break;
        case InstrumentType::Em38: s = {half, 21, 4, 4, 1}; break;
        case InstrumentType::Em34_3: s = {whole, 21, 15, 1, 3}; break;
    }
    const double unit = std::max(0.0, s.span / s.units);
    BarGeometry g;
    g.count = s.count;
    g.width = roundToPixel(s.widthUnits * unit);
    g.left[0] = roundToPixel(s.firstUnit * unit);
    for (int i = 1; i < g.count; ++i)
        g.left[static_cast<size_t>(i)] = roundToPixel(g.left[static_cast<size_t>(i - 1)] + g.width + unit);
    return g;
}

BarPlan barStep(BarTops& tops, const BarGeometry& geometry, const ScaleLines& lines, int paneHeight,
                std::span<const int> rows) {
    BarPlan plan;
    const int baseline = lines.baseline(paneHeight);
    const int bars = std::min(geometry.count, static_cast<int>(rows.size()));
    // The first step clears the pane and seeds every top at the baseline, so the first rows fill
    // out from it.
    if (!tops.initialised) {
        plan.clearPane = true;
        tops.initialised = true;
        tops.top.fill(baseline);
    }
    for (int i = 0; i < bars; ++i) {
        int& stored = tops.top[static_cast<size_t>(i)];
        const int next = std::clamp(rows[static_cast<size_t>(i)], 0, paneHeight);
        // Baseline 50, stored 30, next 70: 30..50 is cleared and 50..70 filled. Stored 30, next 20
        // fills 20..30; next 40 clears 30..40.
        if (sideOf(stored, baseline) * sideOf(next, baseline) < 0) {
            // Across the baseline: the old part goes, the new part is filled from the baseline.
            addBetween(plan, i, geometry, stored, baseline, false);
            addBetween(plan, i, geometry, baseline, next, true);
        } else {
            const bool grows = std::abs(next - baseline) > std::abs(stored - baseline);
            addBetween(plan, i, geometry, stored, next, grows);
        }
        // Bars past the shorter of geometry.count and rows keep their old tops.
        stored = next;
    }
    return plan;
}

BarPlan repaintBars(const BarTops& tops, const BarGeometry& geometry, const ScaleLines& lines, int paneHeight) {
    BarPlan plan;
    plan.clearPane = true;
    // Before any barStep there are no tops, so only the clear is planned.
    if (!tops.initialised) return plan;
    const int baseline = lines.baseline(paneHeight);
    for (int i = 0; i < geometry.count; ++i) {
        const int top = tops.top[static_cast<size_t>(i)];
        if (top >= 0) addBetween(plan, i, geometry, top, baseline, true);
    }
    return plan;
}

// Width 200, scale 4, speed 1: factor 50, white part 150, split at 50. Speeds above the scale give
// the full width, negative speeds give 0, and truncating the white part rounds the split up.
SpeedBarSplit speedBarSplit(int width, double speedScaleMax, double speed) {
    if (!(speedScaleMax > 0.0) || !std::isfinite(speedScaleMax) || std::isnan(speed)) return {0};
    const double speedFactor = width / speedScaleMax;
    const double white = std::clamp((speedScaleMax - speed) * speedFactor, 0.0, static_cast<double>(width));
    return {width - static_cast<int>(white)};
}

ReadingScaleLimits readingScaleLimitsOf(const SurveyConfig& c) {
    return {c.readingScaleMin, c.readingScaleMax, c.inphaseScaleMin, c.inphaseScaleMax};
}

// All four limits are written whatever the instrument.
void storeReadingScaleLimits(const ReadingScaleLimits& limits, SurveyConfig& c) {
    c.readingScaleMin = limits.min;
    c.readingScaleMax = limits.max;
    c.inphaseScaleMin = limits.inphaseMin;
    c.inphaseScaleMax = limits.inphaseMax;
}

ReadingScaleLimits readingScaleDefaults(InstrumentType type) {
    switch (type) {
        case InstrumentType::Em31Mk2:
        case InstrumentType::Em38:
        case InstrumentType::Em34_3: return {0.0, 500.0, -25.0, 25.0};
        case InstrumentType::Em38Mk2: return {0.0, 1000.0, 0.0, 1500.0};
        // Other instruments keep SurveyConfig's default in-phase limits.
        default: return {0.0, 2000.0, SurveyConfig{}.inphaseScaleMin, SurveyConfig{}.inphaseScaleMax};
    }
}

void resetReadingScales(InstrumentType type, SurveyConfig& config) {
    const ReadingScaleLimits defaults = readingScaleDefaults(type);
    config.readingScaleMin = defaults.min;
    config.readingScaleMax = defaults.max;
    // Only the conductivity meters have an in-phase scale to reset.
    if (isConductivityMeter(type)) {
        config.inphaseScaleMin = defaults.inphaseMin;
        config.inphaseScaleMax = defaults.inphaseMax;
    }
}

ReadingScaleLimits acceptedLimits(ReadingScaleLimits entered) {
    // A maximum not above its minimum, NaN included, becomes minimum + 100: 600/500 gives 600/700.
    if (!(entered.max > entered.min)) entered.max = entered.min + 100.0;
    if (!(entered.inphaseMax > entered.inphaseMin)) entered.inphaseMax = entered.inphaseMin + 100.0;
    return entered;
}

bool scaleChangeNeedsMapRebuild(InstrumentType type, int colourMapView, const ReadingScaleLimits& before,
                                const ReadingScaleLimits& after) {
    // Non-conductivity instruments always rebuild; conductivity meters with colour map view 0
    // never do, and the others rebuild only when the limits the map is coloured by change.
    if (!isConductivityMeter(type)) return true;
    if (colourMapView == 0) return false;
    if (showsInphase(type, colourMapView))
        return before.inphaseMin != after.inphaseMin || before.inphaseMax != after.inphaseMax;
    return before.min != after.min || before.max != after.max;
}

}  // namespace velox

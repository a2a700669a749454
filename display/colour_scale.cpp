/*
 * Maps readings to colour indices over evenly divided ranges, and keeps two rows of colour-map
 * entries that swap as fixes arrive. ColourScale holds a reading range and an in-phase range, and
 * copies the one the view shows into scaleMin, scaleMax and colourStep. ColourBuffer adds entries
 * to the current row while collecting. colourBufferRotate closes that row at each fix, and
 * finishedEntries returns the closed row.
 */
#include "display/colour_scale.h"

#include <cmath>

namespace velox {

// The step is one colour's share of the range: 0 to 500 over 50 colours gives 10.
ColourRange ColourRange::of(double min, double max) { return {min, max, (max - min) / COLOUR_COUNT}; }

int ColourRange::indexOf(double value) const {
    if (std::isnan(value)) return 0;
    // A zero, negative, infinite or NaN step only separates values below the minimum (colour 0)
    // from all the others (the last colour).
    if (!(step > 0.0) || !std::isfinite(step)) return value < min ? 0 : LAST_COLOUR;
    // Clamp before converting: a far-off reading must not overflow the int.
    const double steps = (value - min) / step;
    // With min 0 and step 10, a reading of 37 is 3.7 steps and gets index 3; 600 is clamped to
    // LAST_COLOUR and -5 to 0.
    if (!(steps < LAST_COLOUR)) return LAST_COLOUR;
    if (!(steps > 0.0)) return 0;
    return static_cast<int>(steps);
}

bool showsInphase(InstrumentType type, int colourMapView) {
    switch (type) {
        case InstrumentType::Em31Mk2:
        case InstrumentType::Em38:
        case InstrumentType::Em34_3: return colourMapView == 2;
        case InstrumentType::Em38Mk2: return colourMapView == 2 || colourMapView == 4;
        default: return false;
    }
}

ColourScale::ColourScale(InstrumentType type, const ReadingScaleLimits& limits, int colourMapView)
    : reading_(ColourRange::of(limits.min, limits.max)),
      inphase_(ColourRange::of(limits.inphaseMin, limits.inphaseMax)),
      inphaseShown_(showsInphase(type, colourMapView)) {
    const ColourRange& shown = inphaseShown_ ? inphase_ : reading_;
    scaleMin = shown.min;
    scaleMax = shown.max;
    colourStep = shown.step;
}

// Rebuilding from the settings recomputes both ranges and the shown values together.
void ColourScale::update(InstrumentType type, const SurveyConfig& config) {
    *this = ColourScale(type, readingScaleLimitsOf(config), config.colourMapView);
}

int ColourScale::colourIndexOf(double value, bool inphase) const {
    return (inphase ? inphase_ : reading_).indexOf(value);
}

void ColourBuffer::colourBufferAppend(int entry) {
    // Entries beyond COLOUR_ROW_LENGTH are dropped.
    if (!collecting || currentCount >= COLOUR_ROW_LENGTH) return;
    rows[currentRow][currentCount++] = entry;
}

void ColourBuffer::colourBufferRotate(bool logging, bool instrumentEnabled, bool colourMapOn, bool logScreenActive) {
    if (!colourMapOn || !logScreenActive) return;
    // The first rotation after logging starts only begins collecting; no row is finished yet.
    if (fixCount == 0) {
        if (logging) {
            fixCount = 1;
            collecting = true;
        }
        return;
    }
    // Each later fix closes the current row and switches to the other one. If the instrument is
    // disabled or the row is empty, swathHasColour stays false and the count is not reset.
    collecting = false;
    // When not logging, collecting stops and the rows are not swapped.
    if (!logging) return;
    swathHasColour = false;
    finishedRow = currentRow;
    currentRow = 1 - currentRow;
    if (instrumentEnabled && currentCount > 0) {
        swathHasColour = true;
        finishedLast = currentCount - 1;
        currentCount = 0;
    }
    collecting = true;
}

void ColourBuffer::reset() {
    currentRow = 0;
    currentCount = 0;
}

// Clearing fixCount makes the next rotation start the collecting cycle again; reset, by contrast,
// keeps fixCount and `collecting`.
void ColourBuffer::suspend() {
    collecting = false;
    fixCount = 0;
    swathHasColour = false;
    currentCount = 0;
}

std::span<const int> ColourBuffer::finishedEntries() const {
    if (!swathHasColour) return {};
    // finishedLast is the index of the last entry, so the span holds finishedLast + 1 entries.
    return std::span<const int>(rows[finishedRow]).first(static_cast<size_t>(finishedLast) + 1);
}

}  // namespace velox

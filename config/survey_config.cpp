/*
 * Holds the survey settings' defaults and the values derived from them. The constructor sets the
 * folders, and applyStartupDefaults sets the per-instrument defaults, then calls
 * deriveSettingsValues, which computes the context's working values and ends with the swath
 * extents. The filter coefficient/factor pair of functions is shared with the calibration.
 */
#include "config/survey_config.h"

#include <algorithm>
#include <cmath>

#include "config/survey_context.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace velox {

SurveyConfig::SurveyConfig() {
    // Data and background files default to the user's home folder.
    std::u16string home = fromUtf8(homeFolder().string());
    // The home path is cut to kFolderTextLimit UTF-16 code units.
    if (home.size() > kFolderTextLimit) home.resize(kFolderTextLimit);
    dataFolder = home;
    backgroundFolder = home;
}

namespace {

struct StartupDefaults {
    int colourMapView;
    std::array<int, 8> profileLineWidth;
    double gpsOffsetX;
    int swathWidthIndex;
};

// Any type not listed falls through to the last return.
StartupDefaults startupDefaultsFor(InstrumentType type) {
    switch (type) {
        case InstrumentType::Em61Lx2: return {2, {2, 3, 4, 2, 2, 3, 4, 1}, 0.0, 5};
        case InstrumentType::Em61Mk2: return {3, {2, 3, 4, 2, 2, 3, 4, 1}, 0.0, 5};
        case InstrumentType::Em31Mk2: return {1, {3, 2, 3, 2, 2, 2, 2, 2}, -0.3, 2};
        case InstrumentType::Em38: return {1, {3, 2, 3, 2, 2, 2, 2, 2}, -0.3, 1};
        case InstrumentType::Em34_3: return {1, {3, 3, 3, 2, 2, 2, 4, 1}, 0.0, 2};
        case InstrumentType::Em38Mk2: return {1, {3, 3, 3, 3, 2, 2, 2, 2}, -0.3, 1};
        case InstrumentType::Grad601: return {1, {2, 3, 4, 1, 2, 3, 4, 1}, 0.0, 1};
    }
    return {1, {2, 3, 4, 1, 2, 3, 4, 1}, 0.0, 1};
}

// Swath widths of the conductivity meters by swathWidthIndex, metres.
constexpr double kConductivitySwathWidths[] = {0.25, 0.5, 1, 2, 3, 4, 5, 10};

double em61Mk2SensorWidth(int sensorSize) {
    // Sizes 0–3 are the coil sizes named below; any other value is treated as hand-held, 0.2 m.
    switch (sensorSize) {
        case 0:  // 1 x 0.5 m
        case 2:  // 1 x 1 m
            return 1.0;
        case 1:  // 0.5 x 1.0 m
        case 3:  // 0.5 x 0.5 m
            return 0.5;
        default:  // Hand Held
            return 0.2;
    }
}

double swathWidthMetres(InstrumentType type, const SurveyConfig& c) {
    if (isEm61(type)) {
        const double sensorWidth = type == InstrumentType::Em61Lx2
                                       ? kEm61SensorWidth * (c.sensorCountIndex == 0 ? 1 : 2)
                                       : em61Mk2SensorWidth(c.sensorSize);
        // The index scales the sensor width by 0.5 + 0.1·index, so index 5 gives 1.0; index 11
        // gives 2.0. For example, an MK2 of size 0 at index 5 gives 1.0 m.
        const double factor = c.swathWidthIndex == 11 ? 2.0 : 0.5 + 0.1 * c.swathWidthIndex;
        return sensorWidth * factor;
    }
    if (isGrad601(type)) {
        // One sensor: (index + 1)·0.25, e.g. index 1 gives 0.5 m. Two sensors: twice the
        // separation.
        return c.sensorCountIndex == 0 ? (c.swathWidthIndex + 1.0) * 0.25 : 2.0 * c.sensorSeparation;
    }
    // The index is clamped into the table's 8 entries, e.g. index 2 gives 1 m.
    const int index = std::clamp(c.swathWidthIndex, 0, static_cast<int>(std::size(kConductivitySwathWidths)) - 1);
    return kConductivitySwathWidths[index];
}

double stationIncrementFor(const SurveyConfig& c) {
    switch (c.surveyMode) {
        case SURVEY_WHEEL: return c.stationIncrementWheel;
        case SURVEY_MANUAL: return c.stationIncrementManual;
        default: return c.stationIncrementAuto;
    }
}

}  // namespace

double filterCoefficientFromFactor(double factor) {
    // This is the inverse of filterFactorFromCoefficient. The pieces meet at factor 352.8 and
    // coefficient 3.1, and the LX2 default of 310 gives 292 / 108 ≈ 2.70.
    return factor <= 352.8 ? (factor - 18.0) / 108.0 : (factor + 44.0) / 128.0;
}

double filterFactorFromCoefficient(double coefficient) {
    return coefficient <= 3.1 ? 108.0 * coefficient + 18.0 : 128.0 * coefficient - 44.0;
}

void applyStartupDefaults(const Variant& variant, SurveyConfig& config, SurveyContext& context) {
    const StartupDefaults d = startupDefaultsFor(variant.instrumentType);
    // The Orv product line always starts with view 0.
    config.colourMapView = variant.productLine == ProductLine::Orv ? 0 : d.colourMapView;
    config.profileLineWidth = d.profileLineWidth;
    config.gpsOffsetX = d.gpsOffsetX;
    config.swathWidthIndex = d.swathWidthIndex;
    switch (variant.instrumentType) {
        case InstrumentType::Em34_3: {
            const Colour colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x4080FF, 0xFF00FF};
            // Only the first six colours are set; the rest keep their values.
            std::copy(std::begin(colours), std::end(colours), config.profileColour.begin());
            break;
        }
        case InstrumentType::Em38Mk2:
            config.profileColour = {0xFF0000, 0x00FF00, 0x0000FF, 0x4080FF, 0xFF0000, 0x00FF00, 0x0000FF, 0x4080FF};
            break;
        case InstrumentType::Grad601: config.sensorCountIndex = 1; break;
        case InstrumentType::Em61Lx2:
            config.filterFactorLeft = config.filterFactorRight = 310.0;
            break;
        default: break;
    }
    context.derived.workingGpsOffsetY = 0.0;
    deriveSettingsValues(variant, config, context);
}

uint32_t recordsPerReading(const Variant& variant, const SurveyConfig& config, double measuredPeriodMs) {
    double period = instrumentRecordPeriodMs(variant.instrumentType);
    if (period <= 0.0) period = measuredPeriodMs;
    // Without any known period, or with a non-finite reading period, the result is one record per
    // reading.
    if (period <= 0.0 || !std::isfinite(config.readingPeriod)) return 1;
    // Rounds to nearest: a 0.5 s reading at 100 ms records gives 5.5, which truncates to 5. NaN
    // fails the next check and gives 1, and the count is capped at one million.
    const double records = config.readingPeriod * 1000.0 / period + 0.5;
    if (!(records >= 1.0)) return 1;
    return records >= 1e6 ? 1000000u : static_cast<uint32_t>(records);
}

void computeSwathExtents(const Variant& variant, const SurveyConfig& config, SurveyContext& context) {
    computeSwathExtents(variant, config, context, config.gpsOffsetX);
}

void computeSwathExtents(const Variant& variant, const SurveyConfig& config, SurveyContext& context,
                         double gpsOffsetX) {
    const InstrumentType type = variant.instrumentType;
    const double width = swathWidthMetres(type, config);
    auto& d = context.derived;
    // The GPS offset shifts the split: width 1.0 with offset −0.3 gives 0.2 m to the left and 0.8
    // m to the right.
    d.swathToLeftEdge = width / 2.0 + gpsOffsetX;
    d.swathToRightEdge = width - d.swathToLeftEdge;
    // The conductivity meters keep metres whatever the map units.
    const bool convert = !isConductivityMeter(type) && config.mapUnits != UNITS_METRES;
    // Other units divide by 0.3048, the metres in one foot.
    d.swathToLeftEdgeMap = convert ? d.swathToLeftEdge / 0.3048 : d.swathToLeftEdge;
    d.swathToRightEdgeMap = convert ? d.swathToRightEdge / 0.3048 : d.swathToRightEdge;
}

void deriveSettingsValues(const Variant& variant, const SurveyConfig& config, SurveyContext& context) {
    auto& d = context.derived;
    // The small epsilon keeps 0.57 s from becoming 569 ms by rounding error.
    const double periodMs = config.readingPeriod * 1000.0 + 1e-6;
    // Periods below 1 ms, at or above 4·10⁹ ms, or NaN give 0.
    d.readingPeriodMs = periodMs >= 1.0 && periodMs < 4.0e9 ? static_cast<uint32_t>(periodMs) : 0;
    d.recordsPerReading = recordsPerReading(variant, config);
    d.stationIncrement = stationIncrementFor(config);
    d.stationValue = config.startStation;
    d.workingSurveyMode = d.activeSurveyMode = config.surveyMode;
    d.workingGpsOffsetY = config.gpsOffsetY;

    const int s = std::clamp(config.cursorSize, 0, 5);
    // Sizes 0–4 give 7×3 to 15×7 pixels; size 5 gives 19×9.
    d.cursorWidth = s == 5 ? 19 : 2 * s + 7;
    d.cursorHeight = s == 5 ? 9 : s + 3;
    const int band = std::clamp(config.cursorBandIndex, 0, 6);
    // The band is (5·band + 10) percent of the map pane width, e.g. band 2 gives 20%.
    d.cursorBandPixels = static_cast<int>((5 * band + 10) * 0.01 * d.mapPaneWidth);

    if (variant.instrumentType == InstrumentType::Em61Lx2) {
        d.filterCoefficientLeft = filterCoefficientFromFactor(config.filterFactorLeft);
        d.filterCoefficientRight = filterCoefficientFromFactor(config.filterFactorRight);
    }
    // True only for an MK2 whose model setting is 2 or 3.
    d.nccModel = variant.instrumentType == InstrumentType::Em61Mk2 &&
                 (config.instrumentModel == 2 || config.instrumentModel == 3);
    if (variant.instrumentType == InstrumentType::Em34_3) d.workingDipoleMode = config.dipoleMode;
    computeSwathExtents(variant, config, context);
}

}  // namespace velox

/*
 * Turns one EM61-MK2 frame into four calibrated channels in millivolts, plus the current, its
 * range, the battery and the marker. `decodeMk2` reads the letter, current word and battery and
 * converts the current by handshake mode. It feeds the current ring and picks a calibration from
 * the gate mode, model, coil size and mean current, then normalises and subtracts the null
 * offsets. Finally it rewrites bytes 10-15, so that `decodeRecordedMk2` can repeat the same
 * calibration from a file record. `mk2NormalReading` adds the read-outs and the Manual take rule,
 * and `handleMk2Frame` routes each frame by `em61Phase`; both share the ring, normalisation factor
 * and `manualTake` through `Em61State`.
 */
#include "acquisition/em61_mk2_decode.h"

#include "config/survey_config.h"
#include "config/survey_context.h"

namespace velox {

namespace {

// Offsets in the frame as received; `decodeMk2` reads them before it overwrites bytes 10-12 with
// the mean current.
constexpr size_t CURRENT_BYTE = 10;
constexpr size_t BATTERY_BYTE = 12;
// Where the received current word (two bytes) and the battery byte are moved to in the rewritten
// record.
constexpr size_t RECORDED_CURRENT_BYTE = 13;
constexpr size_t RECORDED_BATTERY_BYTE = 15;
constexpr size_t RECORDED_READING_BYTES = 13;  // letter, gain, four words, mean current

// Sensor sizes: 0 "1 x 0.5 m", 1 "0.5 x 1.0 m", 2 "1 x 1 m".
constexpr int SIZE_1_BY_HALF = 0;
constexpr int SIZE_HALF_BY_1 = 1;
constexpr int SIZE_1_BY_1 = 2;

// The nominal current and range of a High Power coil: the high range at
// or above the coil's threshold, the low one below it.
struct PowerRange {
    double threshold;
    double highNominal;
    double lowNominal;
};

// Coil size 0, or any size not tested below, keeps the first table. For example, size 0 at a mean
// current of 1400 is at or above 1350, giving nominal 1840 and range index 1; at 1000 it gives
// nominal 920 and range index 2.
Mk2Calibration highPowerCalibration(int sensorSize, double current) {
    std::array<double, 4> factors{1.72, 2.54, 3.74, 6.07};
    PowerRange range{1350.0, 1840.0, 920.0};
    if (sensorSize == SIZE_HALF_BY_1) {
        range = {1650.0, 2230.0, 1123.0};
    } else if (sensorSize == SIZE_1_BY_1) {
        factors = {1.33, 1.33 * 1.53, 1.33 * 2.257, 1.33 * 1.885};
        range = {2600.0, 3729.0, 1920.0};
    }
    // A current exactly equal to the threshold takes the high range.
    if (current >= range.threshold) return {factors, range.highNominal, 1};
    return {factors, range.lowNominal, 2};
}

// Each channel is count × 4.8333 × channel factor × normalisation factor − offset. With count 100,
// factor 2.0, normalisation 1.0 and offset 0 that is 966.66 mV. The offsets are subtracted after
// scaling, so they are in normalised millivolts.
std::array<double, 4> calibratedChannels(std::span<const uint8_t> bytes, const Mk2Calibration& calibration,
                                         double factor, const std::array<double, 4>& offsets) {
    const std::array<double, 4> counts = rangedWords(bytes);
    std::array<double, 4> channels{};
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i] = counts[i] * MK2_MILLIVOLTS_PER_COUNT * calibration.factors[i] * factor - offsets[i];
    return channels;
}

}  // namespace

// The N.C.C. High Power model gets the same calibration and "OV" divisor as the High Power one.
bool isHighPowerModel(int instrumentModel) {
    return instrumentModel == MK2_HIGH_POWER || instrumentModel == MK2_HIGH_POWER_NCC;
}

// Reads the handshake mode atomically at the time of the call, so the settings are a snapshot of
// that moment.
Mk2Settings mk2SettingsOf(const SurveyConfig& config, const SurveyContext& context) {
    return {context.ports.handshakeMode.load(), config.instrumentModel, config.sensorSize,
            context.derived.nccModel != 0};
}

// Any letter not listed, including a zero byte, decodes as mode T without the marker.
Mk2Letter mk2LetterMeaning(char letter) {
    switch (letter) {
        case 'M': return {'T', true};
        case 'N': return {'D', true};
        case 'P': return {'E', true};
        case 'Q': return {'F', true};
        case 'J': return {'T', false};
        case 'K': return {'T', true};
        case 'j': return {'D', false};
        case 'k': return {'D', true};
        case 'D':
        case 'E':
        case 'F': return {letter, false};
        default: return {'T', false};
    }
}

// For example, 'N' is mode D and reads "D"; 'P' is mode E and reads "4".
char mk2GateLetter(char letter) {
    const char mode = mk2LetterMeaning(letter).mode;
    return mode == 'T' || mode == 'E' ? '4' : 'D';
}

// Modes E and F ignore model, coil size and current: they use fixed factors, nominal 1800 and
// range index 0. Standard models use nominal 3000, with a factor of 4.0 on channel 4 in mode D.
Mk2Calibration mk2Calibration(char letter, int instrumentModel, int sensorSize, double current) {
    const char mode = mk2LetterMeaning(letter).mode;
    if (mode == 'E') return {{0.9025, 1.363, 2.026795, 3.018856}, 1800.0, 0};
    if (mode == 'F') return {{0.9025, 1.363, 2.043, 12.152}, 1800.0, 0};

    Mk2Calibration calibration;
    if (isHighPowerModel(instrumentModel)) calibration = highPowerCalibration(sensorSize, current);
    else if (mode == 'D') calibration = {{2.0, 2.0, 2.0, 4.0}, 3000.0, 0};
    else calibration = {{2.0, 2.0, 2.0, 2.0}, 3000.0, 0};
    // The differential gate of the 1 x 0.5 m coil has a correction of its own.
    if (mode == 'D' && sensorSize == SIZE_1_BY_HALF)
        calibration.factors[3] *= isHighPowerModel(instrumentModel) ? 1.114 * 1.112 : 1.114 / 1.112;
    return calibration;
}

// A nonzero handshake mode ("OK") takes the word as it is. In "OV" output a High Power word of
// 1152 becomes 1152 / 1.152 = 1000.
double mk2Current(int16_t currentWord, int handshakeMode, int instrumentModel) {
    if (handshakeMode != 0) return currentWord;
    const double divisor =
        isHighPowerModel(instrumentModel) ? MK2_OV_CURRENT_DIVISOR_HIGH_POWER : MK2_OV_CURRENT_DIVISOR_STANDARD;
    return currentWord / divisor;
}

// For example, nominal 1840 with a mean of 1800 gives about 1.022, scaling the channels up while
// the current is below nominal. The zero test avoids a division by zero.
double mk2NormalisationFactor(double nominalCurrent, double meanCurrent, bool nccModel) {
    if (nccModel || meanCurrent == 0.0) return 1.0;
    return nominalCurrent / meanCurrent;
}

double mk2CurrentAmps(double current, int rangeIndex) {
    const size_t range = rangeIndex >= 0 && rangeIndex < static_cast<int>(AMPS_PER_COUNT.size())
                             ? static_cast<size_t>(rangeIndex)
                             : 0;
    return current * AMPS_PER_COUNT[range];
}

// Order matters here: the current word is read from bytes 10-11 before `storeMeanCurrent`
// overwrites them. The same ring mean is used both to calibrate and to store, so a later file
// decode sees the current this decode used.
Em61Decoded decodeMk2(Em61Record& record, Em61State& state, const Mk2Settings& settings,
                      const std::array<double, 4>& lastNullValues) {
    Em61Decoded decoded;
    decoded.letter = static_cast<char>(record[0]);
    decoded.gain = record[1];
    decoded.rawCurrent = em61Word(record, CURRENT_BYTE);
    decoded.battery = record[BATTERY_BYTE];
    decoded.current = mk2Current(decoded.rawCurrent, settings.handshakeMode, settings.instrumentModel);

    feedCurrentRing(state.currentRing, decoded.current);
    const double mean = state.currentRing.meanCurrent;
    // The thresholds are tested on the mean current, the one the record
    // keeps: a reading decoded again from the file gets the same calibration.
    const Mk2Calibration calibration =
        mk2Calibration(decoded.letter, settings.instrumentModel, settings.sensorSize, mean);
    decoded.rangeIndex = calibration.rangeIndex;
    // Kept in the state, where it is replaced on every decoded frame.
    state.normalisationFactor = mk2NormalisationFactor(calibration.nominalCurrent, mean, settings.nccModel);
    decoded.channels = calibratedChannels(record, calibration, state.normalisationFactor, lastNullValues);

    storeMeanCurrent(record, mean);
    // The signed word keeps its bit pattern and is stored high byte first in byte 13 and low byte
    // in byte 14.
    const auto word = static_cast<uint16_t>(decoded.rawCurrent);
    record[RECORDED_CURRENT_BYTE] = static_cast<uint8_t>(word >> 8);
    record[RECORDED_CURRENT_BYTE + 1] = static_cast<uint8_t>(word & 0xFF);
    record[RECORDED_BATTERY_BYTE] = decoded.battery;
    return decoded;
}

// Leaves all state alone: the normalisation factor stays local and no divisor is applied, because
// the recorded mean is already converted.
std::optional<Em61Recorded> decodeRecordedMk2(std::span<const uint8_t> record, const Mk2Settings& settings,
                                              const std::array<double, 4>& offsets) {
    if (record.size() < RECORDED_READING_BYTES) return std::nullopt;
    Em61Recorded recorded;
    recorded.letter = static_cast<char>(record[0]);
    const double mean = recordedMeanCurrent(record);
    const Mk2Calibration calibration =
        mk2Calibration(recorded.letter, settings.instrumentModel, settings.sensorSize, mean);
    const double factor = mk2NormalisationFactor(calibration.nominalCurrent, mean, settings.nccModel);
    recorded.channels = calibratedChannels(record, calibration, factor, offsets);
    return recorded;
}

// In Manual mode the frames plain, marker, marker, marker, plain, marker give 0, 1, -1, -1, 0, 1.
// A marker frame moves -1 on to -1, because only a 0 before it gives 1.
int nextManualTake(int manualTake, bool markerFrame, bool manualMode) {
    if (!manualMode) return 1;
    if (!markerFrame) return 0;
    return manualTake == 0 ? 1 : -1;
}

// Decodes first, which also updates the ring and normalisation factor, and then applies the take
// rule to the decoded letter's marker.
Mk2Reading mk2NormalReading(Em61Record& record, const Mk2ReadingInputs& inputs, Em61State& state) {
    const Em61Decoded decoded = decodeMk2(record, state, inputs.settings, inputs.lastNullValues);
    const Mk2Letter meaning = mk2LetterMeaning(decoded.letter);
    state.manualTake = nextManualTake(state.manualTake, meaning.marker, inputs.manualMode);

    Mk2Reading reading;
    reading.letter = decoded.letter;
    reading.channels = decoded.channels;
    reading.current = decoded.current;
    reading.rangeIndex = decoded.rangeIndex;
    reading.batteryVolts = batteryVolts(decoded.battery);
    reading.currentAmps = mk2CurrentAmps(decoded.current, decoded.rangeIndex);
    reading.gate = mk2GateLetter(decoded.letter);
    reading.marker = meaning.marker && !inputs.manualMode;
    reading.markerTick = meaning.marker && inputs.manualMode;
    // Outside Manual mode `manualTake` is always 1, so every normal frame is taken.
    reading.taken = state.manualTake == 1;
    return reading;
}

// The normalising phase converts only the current for `normaliseStep`, with no channel decode and
// no record rewrite. Nulling decodes fully, using the null values currently in force. Any other
// phase yields monostate, which the handler ignores.
Mk2FrameOutcome handleMk2Frame(Em61Record& record, const Mk2ReadingInputs& inputs, Em61State& state) {
    const Mk2Settings& s = inputs.settings;
    switch (state.em61Phase) {
        case EM61_NORMALISING:
            return normaliseStep(state, mk2Current(em61Word(record, CURRENT_BYTE), s.handshakeMode, s.instrumentModel));
        case EM61_NORMAL: return mk2NormalReading(record, inputs, state);
        case EM61_NULLING:
            return Em61CalibrationFrame{state.em61Phase, decodeMk2(record, state, s, inputs.lastNullValues)};
        default: return std::monostate{};
    }
}

}  // namespace velox

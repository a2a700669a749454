/*
 * Turns one received record into normalised channel values and a target-alarm decision, keeping
 * all state between frames in Em61State. handleLx2Frame routes each frame by em61Phase. While
 * normalising, normaliseStep fills the current ring. In the normal phase, lx2NormalReading clears
 * the alarm flags, decodes through decodeLive, derives the filtered channels, battery, current and
 * marker, and then runs evaluateTargetAlarm. The calibration phases get the decoded frame only.
 * decodeLive feeds the ring, divides each word by its range divisor, scales to millivolts,
 * normalises by nominal over mean current and subtracts offsets, then rewrites bytes 10-13 with
 * the mean current that decodeRecorded later reads back without touching the ring.
 */
#include "acquisition/em61_decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/survey_config.h"

namespace velox {

namespace {

// Byte 12 is read as the battery by decodeLive and then overwritten by storeMeanCurrent with the
// hundredths of the mean current, so those two steps must stay in that order.
constexpr size_t GAIN_BYTE = 1;
constexpr size_t CURRENT_BYTE = 10;
constexpr size_t CURRENT_FRACTION_BYTE = 12;
constexpr size_t RECORDED_READING_BYTES = 13;  // letter, gain, four words, mean current

// Channel words 1..count in millivolts, before normalisation.
std::array<double, 4> scaledWords(std::span<const uint8_t> bytes, int count) {
    // All four words are divided, but only the first count are scaled; with count 2, entries 2 and
    // 3 stay 0.0. Example: 150 counts with range code 1 give 15, and 15 * 20 = 300 mV.
    const std::array<double, 4> counts = rangedWords(bytes);
    std::array<double, 4> millivolts{};
    for (int i = 0; i < count; ++i) millivolts[i] = counts[i] * LX2_MILLIVOLTS_PER_COUNT;
    return millivolts;
}

double lx2NormalisationFactor(double current, double meanCurrent) {
    // A zero mean, as in a ring never fed, would divide by zero; 1.0 leaves the channels unscaled.
    if (meanCurrent == 0.0) return 1.0;
    // Example: a current of 2000 is not above 2212, so the nominal is 1585.6 and a mean of 1600
    // gives about 0.991; a current of 3000 switches the nominal to 3171.2. The threshold tests the
    // given current, while the division uses the mean.
    const double nominal = current > LX2_HIGH_CURRENT_THRESHOLD ? LX2_NOMINAL_CURRENT_HIGH : LX2_NOMINAL_CURRENT;
    return nominal / meanCurrent;
}

void normaliseAndOffset(std::array<double, 4>& channels, int count, double factor,
                        const std::array<double, 4>& offsets) {
    // The offset is subtracted after scaling, so it is not itself multiplied by the factor; only
    // the first count channels change.
    for (int i = 0; i < count; ++i) channels[i] = channels[i] * factor - offsets[i];
}

Em61Decoded decodeLive(int wordCount, Em61Record& record, Em61State& state, const std::array<double, 4>& offsets) {
    Em61Decoded decoded;
    decoded.letter = static_cast<char>(record[0]);
    decoded.gain = record[GAIN_BYTE];
    // Read before storeMeanCurrent rewrites bytes 10-13, so rawCurrent and battery report the
    // frame as received, not the stored mean.
    decoded.rawCurrent = em61Word(record, CURRENT_BYTE);
    decoded.current = decoded.rawCurrent;
    decoded.battery = record[12];
    decoded.channels = scaledWords(record, wordCount);

    // The ring is fed before the factor is formed, so this frame's current already counts in the
    // mean it is divided by.
    feedCurrentRing(state.currentRing, decoded.current);
    state.normalisationFactor = lx2NormalisationFactor(decoded.rawCurrent, state.currentRing.meanCurrent);
    normaliseAndOffset(decoded.channels, wordCount, state.normalisationFactor, offsets);
    // Last step: the caller's record now carries the mean current, which is what decodeRecorded
    // reads when the file is replayed.
    storeMeanCurrent(record, state.currentRing.meanCurrent);
    return decoded;
}

std::optional<Em61Recorded> decodeRecorded(int wordCount, std::span<const uint8_t> record,
                                          const std::array<double, 4>& offsets) {
    // Records shorter than 13 bytes give nullopt rather than a read past the span.
    if (record.size() < RECORDED_READING_BYTES) return std::nullopt;
    Em61Recorded recorded;
    recorded.letter = static_cast<char>(record[0]);
    recorded.channels = scaledWords(record, wordCount);
    const double mean = recordedMeanCurrent(record);
    // The same threshold as live decoding, applied to the mean: a survey run
    // at a steady current replays exactly as it was shown.
    normaliseAndOffset(recorded.channels, wordCount, lx2NormalisationFactor(mean, mean), offsets);
    return recorded;
}

// Shifts the sensor's enhanced window and tells whether it now holds a peak
// worth an alarm: within the levels, no value below ENHANCED_FRACTION of it,
// inside the window, and followed by two smaller values when asked.
bool enhancedPeakFound(const AlarmSettings& settings, std::array<double, ENHANCED_WINDOW>& window, double& peak,
                       double value) {
    // The oldest value leaves the front and the new one goes to the back. peak is updated on every
    // call, even when no alarm follows.
    std::shift_left(window.begin(), window.end(), 1);
    window.back() = value;
    peak = *std::max_element(window.begin(), window.end());
    if (peak < settings.alarmMinLevel || peak > settings.alarmMaxLevel) return false;
    // Every value must be at least 40 percent of the peak; a value equal to that passes.
    for (double w : window)
        if (w < ENHANCED_FRACTION * peak) return false;
    // With two descending readings asked, the peak must also beat window[3], which puts it at
    // index 1 or 2, so that two smaller values follow it.
    if (settings.alarmDescendingReadings == 1 && !(peak > window[ENHANCED_WINDOW - 2])) return false;
    // Strictly greater than both ends keeps the peak inside the window. Example with levels 50 to
    // 1000: {40, 60, 100, 80, 70} passes, since 40 is not below 0.4 * 100; {30, 60, 100, 80, 70}
    // fails on 30.
    return peak > window.front() && peak > window.back();
}

std::optional<SoundRequest> simpleAlarmSound(const AlarmSettings& settings, int sensorCount, int resultCode) {
    // One sensor gets the ring even when voice is chosen, since there is no side to announce; only
    // ALARM_AUDIO_NONE keeps it silent.
    if (sensorCount == 1) {
        if (settings.alarmAudio == ALARM_AUDIO_NONE) return std::nullopt;
        return SoundRequest{SOUND_RING, false};
    }
    // Two sensors: voice speaks the result code, ringing plays the plain ring without
    // interrupting, and any other setting stays silent.
    if (settings.alarmAudio == ALARM_AUDIO_VOICE) return SoundRequest{resultCodeVoice(resultCode), true};
    if (settings.alarmAudio == ALARM_AUDIO_RINGING) return SoundRequest{SOUND_RING, false};
    return std::nullopt;
}

// The same choices as simpleAlarmSound, but with RINGINSOUND, which always interrupts.
std::optional<SoundRequest> enhancedAlarmSound(const AlarmSettings& settings, int sensorCount, int resultCode) {
    if (sensorCount == 1) {
        if (settings.alarmAudio == ALARM_AUDIO_NONE) return std::nullopt;
        return SoundRequest{RINGINSOUND, true};
    }
    if (settings.alarmAudio == ALARM_AUDIO_VOICE) return SoundRequest{resultCodeVoice(resultCode), true};
    if (settings.alarmAudio == ALARM_AUDIO_RINGING) return SoundRequest{RINGINSOUND, true};
    return std::nullopt;
}

}  // namespace

Em61Record em61RecordFromFrame(const Em61Frame& frame) {
    Em61Record record{};
    // Copies the 14 frame bytes; bytes 14 and 15 stay zero from the value-initialised record.
    std::copy(frame.bytes.begin(), frame.bytes.end(), record.begin());
    return record;
}

void resetEm61Phase(Em61State& state) {
    // Position 0 makes normaliseStep refill the whole ring; values, sum and mean are left as they
    // are but are overwritten before the mean is formed again.
    state.em61Phase = EM61_NORMALISING;
    state.currentRing.normalisationDone = false;
    state.currentRing.position = 0;
    state.manualTake = 0;
}

int16_t em61Word(std::span<const uint8_t> bytes, size_t at) {
    // Example: bytes 0xFF 0xFE give 0xFFFE, read as -2; bytes 0x01 0x00 give 256.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]));
}

std::array<double, 4> rangedWords(std::span<const uint8_t> bytes) {
    std::array<double, 4> counts{};
    for (int word = 1; word <= 4; ++word) {
        // Word w starts at byte 2 + 2 * (w - 1), so the words cover bytes 2-9.
        const int divisor = rangeDivisor(rangeCode(bytes[GAIN_BYTE], word), word);
        counts[word - 1] = static_cast<double>(em61Word(bytes, 2 + 2 * (word - 1))) / divisor;
    }
    return counts;
}

void feedCurrentRing(CurrentRing& ring, double current) {
    // The modulo keeps the write index inside the ring whatever position holds.
    const int position = ring.position % CURRENT_WINDOW;
    ring.values[position] = current;
    // Summed afresh: fractional currents would otherwise let the sum drift.
    ring.sum = 0.0;
    for (double value : ring.values) ring.sum += value;
    ring.position = (position + 1) % CURRENT_WINDOW;
    // The divisor is always CURRENT_WINDOW, so entries never written count as zero: one feed of
    // 1500 into an empty ring gives a mean of 500.
    ring.meanCurrent = ring.sum / CURRENT_WINDOW;
}

// Example: gain 0x6C (0110 1100) gives codes 1, 2, 3 and 0 for words 1 to 4, and so divisors 10,
// 10, 100 and 1.
int rangeCode(uint8_t gain, int word) { return (gain >> (2 * (4 - word))) & 0x3; }

int rangeDivisor(int code, int word) {
    switch (code) {
        case 1: return 10;
        // Code 2 divides by 10 except on word 4, which it leaves as is.
        case 2: return word == 4 ? 1 : 10;
        case 3: return 100;
        default: return 1;
    }
}

Em61Decoded decodeLx2One(Em61Record& record, Em61State& state, const std::array<double, 4>& lastNullValues) {
    return decodeLive(2, record, state, lastNullValues);
}

Em61Decoded decodeLx2Two(Em61Record& record, Em61State& state, const std::array<double, 4>& lastNullValues) {
    return decodeLive(4, record, state, lastNullValues);
}

Em61Decoded decodeLx2(int sensorCount, Em61Record& record, Em61State& state,
                     const std::array<double, 4>& lastNullValues) {
    // Any count other than 1 decodes four words as two sensors.
    return sensorCount == 1 ? decodeLx2One(record, state, lastNullValues)
                            : decodeLx2Two(record, state, lastNullValues);
}

double recordedMeanCurrent(std::span<const uint8_t> record) {
    // Reverses storeMeanCurrent: the whole part as a signed word plus byte 12 in hundredths.
    return em61Word(record, CURRENT_BYTE) + record[CURRENT_FRACTION_BYTE] / 100.0;
}

void storeMeanCurrent(Em61Record& record, double meanCurrent) {
    // Whole part rounded down so that the positive hundredths add back up to
    // the mean for negative currents too; the same as truncation for the
    // positive currents of a working instrument.
    const double whole = std::floor(meanCurrent);
    // Example: a mean of -3.25 floors to -4, stored as 0xFFFC, with hundredths (-3.25 + 4) * 100 =
    // 75, so -4 + 0.75 is read back. A mean of 1585.5 gives 0x0631 and 50. The cast truncates the
    // hundredths.
    const auto stored = static_cast<uint16_t>(static_cast<int16_t>(whole));
    record[CURRENT_BYTE] = static_cast<uint8_t>(stored >> 8);
    record[CURRENT_BYTE + 1] = static_cast<uint8_t>(stored & 0xFF);
    record[CURRENT_FRACTION_BYTE] = static_cast<uint8_t>((meanCurrent - whole) * 100.0);
    // Byte 13, the frame's end byte, is cleared.
    record[13] = 0;
}

std::optional<Em61Recorded> decodeRecordedLx2One(std::span<const uint8_t> record, double offsetE, double offsetL) {
    // One sensor: only the early and late offsets apply, and words 3 and 4 are not scaled.
    return decodeRecorded(2, record, {offsetE, offsetL, 0.0, 0.0});
}

std::optional<Em61Recorded> decodeRecordedLx2Two(std::span<const uint8_t> record,
                                                const std::array<double, 4>& offsets) {
    return decodeRecorded(4, record, offsets);
}

// Example: early 300, late 100 and coefficient 0.5 give 250.
double filteredChannel(double early, double late, double coefficient) { return early - coefficient * late; }

double batteryVolts(uint8_t batteryCounts) { return batteryCounts / BATTERY_COUNTS_PER_VOLT; }

// Written as not-greater, so exactly 10.5 V counts as low, and so does a NaN voltage.
bool batteryLow(double volts) { return !(volts > BATTERY_WARNING_VOLTS); }

double lx2CurrentAmps(int16_t currentWord) { return currentWord * LX2_AMPS_PER_COUNT; }

char softMarkerLetter(char letter) {
    switch (letter) {
        case 'T': return 'M';
        case 'D': return 'N';
        case 'E': return 'P';
        case 'F': return 'Q';
        default: return letter;
    }
}

// Covers the soft-marker letters that softMarkerLetter produces, plus K and k.
bool isMarkerLetter(char letter) { return std::string_view("MNPQKk").find(letter) != std::string_view::npos; }

Em61NormaliseProgress normaliseStep(Em61State& state, const Em61Record& record) {
    // The raw current word, not a mean, because the ring is being filled for the first time.
    return normaliseStep(state, static_cast<double>(em61Word(record, CURRENT_BYTE)));
}

Em61NormaliseProgress normaliseStep(Em61State& state, double current) {
    CurrentRing& ring = state.currentRing;
    const int position = ring.position % CURRENT_WINDOW;
    ring.values[position] = current;
    ring.position = position + 1;
    // Integer division reports positions 1 and 2 as 33 and 66 percent; position is left there so
    // the next call continues.
    if (ring.position < CURRENT_WINDOW) return {ring.position * 100 / CURRENT_WINDOW, false};

    ring.sum = 0.0;
    for (double value : ring.values) ring.sum += value;
    ring.meanCurrent = ring.sum / CURRENT_WINDOW;
    // Reset to 0 so that feedCurrentRing in the normal phase replaces the first entry next.
    ring.position = 0;
    ring.normalisationDone = true;
    state.em61Phase = EM61_NORMAL;
    return {100, true};
}

std::string normalisationNoticeText(int percent) {
    char text[16];
    // The percent sign is passed as a character argument. Example: 66 becomes " 66 %".
    std::snprintf(text, sizeof text, "%3d %c", percent, '%');
    return text;
}

AlarmSettings alarmSettingsOf(const SurveyConfig& config) {
    return {config.alarmType,     config.alarmAudio,    config.alarmChannel,           config.alarmLevel,
            config.alarmMinLevel, config.alarmMaxLevel, config.alarmDescendingReadings};
}

int alarmResultCode(const Em61AlarmState& alarm) {
    const bool left = alarm.alarmFlag[SENSOR_LEFT];
    const bool right = alarm.alarmFlag[SENSOR_RIGHT];
    // Neither flag set: no result, however close the values are.
    if (!left && !right) return NO_ALARM_RESULT;
    const double leftValue = alarm.alarmValue[SENSOR_LEFT];
    const double rightValue = alarm.alarmValue[SENSOR_RIGHT];
    const double larger = std::abs(leftValue) > std::abs(rightValue) ? leftValue : rightValue;
    // This is tested before the flags, so values within 20 percent of the larger magnitude count
    // as between even when only one flag is set. Example: left 100 and right 90 differ by 10,
    // below 20, so between; left 100 and right 50 give left-right with both flags, otherwise left
    // or right.
    if (std::abs(leftValue - rightValue) < BETWEEN_FRACTION * std::abs(larger)) return RESULT_BETWEEN;
    if (left && right) return RESULT_LEFT_RIGHT;
    return left ? RESULT_LEFT : RESULT_RIGHT;
}

std::string_view resultCodeVoice(int code) {
    switch (code) {
        case RESULT_LEFT: return LEFTSOUND;
        case RESULT_BETWEEN: return BETWEENSOUND;
        case RESULT_RIGHT: return RIGHTSOUND;
        case RESULT_LEFT_RIGHT: return LEFTRIGHTSOUND;
        // NO_ALARM_RESULT and any unknown code give an empty name.
        default: return {};
    }
}

void beginAlarmReading(Em61AlarmState& alarm, AlarmSounds& sounds) {
    // Flags last one reading only; evaluateTargetAlarm sets them again.
    alarm.alarmFlag = {false, false};
    if (!alarm.alarmRinging) return;
    // alarmHoldCount is shared with the simple alarm. While the enhanced ring sounds, it counts
    // readings since the ring began, which set it to 0, so the stop comes on the 19th reading
    // after.
    if (++alarm.alarmHoldCount > RING_STOP_READINGS) {
        sounds.stop = true;
        alarm.alarmRinging = false;
    }
}

int evaluateTargetAlarm(const AlarmSettings& settings, int sensorCount, const std::array<double, 2>& values,
                        int dispatchEvery, Em61AlarmState& alarm, AlarmSounds& sounds) {
    const int sensors = sensorCount == 1 ? 1 : 2;
    // Raw values become the alarm values; the enhanced branch replaces them with the peak of a
    // flagged sensor.
    for (int s = 0; s < sensors; ++s) alarm.alarmValue[s] = values[s];

    if (settings.alarmType == ALARM_SIMPLE) {
        for (int s = 0; s < sensors; ++s) alarm.alarmFlag[s] = values[s] >= settings.alarmLevel;
        // Below 1 means armed. A trigger sets the count to 1, and later readings count up until
        // the hold ends.
        if (alarm.alarmHoldCount < 1) {
            if (alarm.alarmFlag[SENSOR_LEFT] || alarm.alarmFlag[SENSOR_RIGHT]) {
                alarm.alarmHoldCount = 1;
                const int code = sensors == 2 ? alarmResultCode(alarm) : NO_ALARM_RESULT;
                sounds.play = simpleAlarmSound(settings, sensors, code);
            }
        } else if (++alarm.alarmHoldCount > SIMPLE_HOLD_FRAMES / std::max(dispatchEvery, 1)) {
            alarm.alarmHoldCount = 0;
        }
    } else if (settings.alarmType == ALARM_ENHANCED) {
        for (int s = 0; s < sensors; ++s) {
            if (enhancedPeakFound(settings, alarm.window[s], alarm.peak[s], values[s])) {
                alarm.alarmFlag[s] = true;
                alarm.alarmValue[s] = alarm.peak[s];
            }
        }
        // A sound is chosen only when nothing is ringing; further peaks during the ring set flags
        // but stay silent until beginAlarmReading ends it.
        if ((alarm.alarmFlag[SENSOR_LEFT] || alarm.alarmFlag[SENSOR_RIGHT]) && !alarm.alarmRinging) {
            const int code = sensors == 2 ? alarmResultCode(alarm) : NO_ALARM_RESULT;
            sounds.play = enhancedAlarmSound(settings, sensors, code);
            alarm.alarmRinging = true;
            alarm.alarmHoldCount = 0;
        }
    }
    // Computed after the branches, so enhanced peaks replace raw values in the comparison.
    return sensors == 2 ? alarmResultCode(alarm) : NO_ALARM_RESULT;
}

double Lx2Reading::channel(int sensor, int which) const {
    switch (which) {
        case CHANNEL_LATE: return late(sensor);
        case CHANNEL_FILTERED: return filtered[sensor];
        default: return early(sensor);
    }
}

Lx2Reading lx2NormalReading(Em61Record& record, const Lx2ReadingInputs& inputs, Em61State& state) {
    const int sensors = inputs.sensorCount == 1 ? 1 : 2;
    Lx2Reading reading;
    // Called first, so the last reading's flags are cleared and a stop request is placed before
    // this reading can ask for a new sound.
    beginAlarmReading(state.alarm, reading.sounds);

    const Em61Decoded decoded = decodeLx2(sensors, record, state, inputs.lastNullValues);
    reading.channels = decoded.channels;
    reading.filtered[SENSOR_LEFT] = filteredChannel(reading.early(0), reading.late(0), inputs.filterCoefficientLeft);
    // With one sensor, the right filtered value stays 0.0.
    if (sensors == 2)
        reading.filtered[SENSOR_RIGHT] =
            filteredChannel(reading.early(1), reading.late(1), inputs.filterCoefficientRight);

    // The record itself is rewritten, so the logged record carries the soft-marker letter.
    if (inputs.softMarkerActive) record[0] = static_cast<uint8_t>(softMarkerLetter(decoded.letter));
    reading.letter = static_cast<char>(record[0]);
    reading.marker = isMarkerLetter(reading.letter);
    reading.rawCurrent = decoded.rawCurrent;
    reading.batteryVolts = batteryVolts(decoded.battery);
    reading.batteryLow = batteryLow(reading.batteryVolts);
    reading.currentAmps = lx2CurrentAmps(decoded.rawCurrent);

    std::array<double, 2> values{};
    // Alarm channel 0, 1 or 2 picks E, L or F for each sensor; any other value falls back to E.
    for (int s = 0; s < sensors; ++s) values[s] = reading.channel(s, inputs.alarm.alarmChannel);
    reading.resultCode =
        evaluateTargetAlarm(inputs.alarm, sensors, values, inputs.dispatchEvery, state.alarm, reading.sounds);
    reading.alarmFlag = state.alarm.alarmFlag;
    reading.alarmValue = state.alarm.alarmValue;
    return reading;
}

Lx2FrameOutcome handleLx2Frame(Em61Record& record, const Lx2ReadingInputs& inputs, Em61State& state) {
    switch (state.em61Phase) {
        // Only the raw current word is used to fill the ring; the channels are not decoded.
        case EM61_NORMALISING: return normaliseStep(state, record);
        case EM61_NORMAL: return lx2NormalReading(record, inputs, state);
        case EM61_NULLING:
        case EM61_FILTER_CAL_AIR:
        case EM61_FILTER_CAL_GROUND:
            // Decoded like a normal frame, which also feeds the ring and rewrites the record's
            // current bytes.
            return Em61CalibrationFrame{state.em61Phase,
                                        decodeLx2(inputs.sensorCount, record, state, inputs.lastNullValues)};
        // Phases outside the enum give an empty outcome.
        default: return std::monostate{};
    }
}

}  // namespace velox

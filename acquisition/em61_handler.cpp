/*
 * Handles each reading message for a dispatched frame. It takes the oldest frame the reader handed
 * over, rebuilds the record, lets handleLx2Frame or handleMk2Frame decide the outcome, and turns
 * that outcome into an Em61Readout for the window. readoutOf routes through std::visit to one
 * onOutcome overload per outcome type. A reading is logged only when takenAsLogged accepts its
 * arrival tick; logReading then appends the colour entry, writes the record, advances station and
 * count, and updates the logging time.
 */
#include "acquisition/em61_handler.h"

#include <algorithm>
#include <string_view>

#include "acquisition/reading_records.h"
#include "acquisition/worker_messages.h"
#include "platform/sound_player.h"
#include "platform/text.h"

namespace velox {

// Left-aligned in 11 columns with two decimals.
std::string stationText(double stationValue) { return formatText("%-11.2f", stationValue); }

std::string readingCountText(int readingCount) { return formatText("%-7d", readingCount); }

// Example: 3 725 000 ms is 3725 s, shown as 01:02:05.
std::string loggingTimeText(uint32_t totalMs) {
    const uint32_t seconds = totalMs / 1000;
    return formatText("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                     static_cast<int>(seconds % 60));
}

std::string batteryText(double volts) { return formatText(" %4.1f V", volts); }

std::string currentText(double amps) { return formatText("%4.1f A", amps); }

std::string channelText(double millivolts) { return formatText("%9.1f", millivolts); }

std::optional<int> colourEntryOf(const Lx2Reading& reading, int sensorCount, int colourMapView,
                                 const ColourSwathInput& swath) {
    // Views outside 1-3 show no colour; the view minus one is the channel index passed to
    // Lx2Reading::channel.
    if (colourMapView < 1 || colourMapView > 3) return std::nullopt;
    const int channel = colourMapView - 1;  // 1 E, 2 L, 3 F
    auto index = [&](int sensor) {
        // Each sensor's colour index is clamped to 0..COLOUR_INDEX_LAST before the two are
        // combined.
        return std::clamp(swath.colourIndexOf(reading.channel(sensor, channel)), 0, COLOUR_INDEX_LAST);
    };
    if (sensorCount == 1) return index(SENSOR_LEFT);
    // Two sensors share one entry: the left index plus SECOND_SENSOR_COLOUR_FACTOR times the right
    // index.
    return index(SENSOR_LEFT) + SECOND_SENSOR_COLOUR_FACTOR * index(SENSOR_RIGHT);
}

std::optional<int> colourEntryOf(const Mk2Reading& reading, int colourMapView, const ColourSwathInput& swath) {
    // Four channels here, so views 1-4 are accepted.
    if (colourMapView < 1 || colourMapView > 4) return std::nullopt;
    const double value = reading.channels[static_cast<size_t>(colourMapView - 1)];
    return std::clamp(swath.colourIndexOf(value), 0, COLOUR_INDEX_LAST);
}

Em61Handler::Em61Handler(const SurveyConfig& config, SurveyContext& context, Links links)
    : config_(config), context_(context), links_(std::move(links)) {}

std::optional<HandedFrame> Em61Handler::takeFrame() {
    auto& frames = context_.em61.frameBuffer;
    std::optional<HandedFrame> handed = frames.pop();
    // Dropped frames are only collected when a frame is actually popped.
    if (handed) countDroppedFrames(frames.takeDropped());
    return handed;
}

// Frames the window did not take in time (it hung for an hour); the queue
// counted those read in a logging window.
void Em61Handler::countDroppedFrames(uint64_t dropped) {
    if (links_.dataFile) links_.dataFile->countReadingsLost(dropped);
}

template <typename Outcome>
Em61Readout Em61Handler::readoutOf(const Outcome& outcome, int sensorCount, const Em61Record& record, Tick tick) {
    Em61Readout readout;
    readout.sensorCount = sensorCount;
    // exchange reads the flag and clears it in one step, so each clear is reported once.
    if (context_.em61.lostNoticeCleared.exchange(false)) readout.notice = NoticeChange::Clear;
    std::visit([&](const auto& result) { onOutcome(result, record, tick, readout); }, outcome);
    return readout;
}

Em61Readout Em61Handler::onLx2Reading(int message) {
    const std::optional<HandedFrame> handed = takeFrame();
    if (!handed) return {};
    Em61Record record = em61RecordFromFrame(handed->frame);
    // Any message other than WM_LX2_READING_1 is taken as two sensors.
    const int sensorCount = message == WM_LX2_READING_1 ? 1 : 2;
    const Lx2FrameOutcome outcome = handleLx2Frame(record, readingInputs(sensorCount), state_);
    // The frame's own arrival, stamped by the reader.
    return readoutOf(outcome, sensorCount, record, handed->tick);
}

Mk2ReadingInputs Em61Handler::mk2ReadingInputs() const {
    Mk2ReadingInputs inputs;
    inputs.settings = mk2SettingsOf(config_, context_);
    inputs.lastNullValues = config_.lastNullValues;
    // The stored mode: a Manual survey takes marker frames only.
    inputs.manualMode = config_.surveyMode == SURVEY_MANUAL;
    return inputs;
}

Em61Readout Em61Handler::onMk2Reading() {
    const std::optional<HandedFrame> handed = takeFrame();
    if (!handed) return {};
    Em61Record record = em61RecordFromFrame(handed->frame);
    const Mk2FrameOutcome outcome = handleMk2Frame(record, mk2ReadingInputs(), state_);
    return readoutOf(outcome, 1, record, handed->tick);
}

Lx2ReadingInputs Em61Handler::readingInputs(int sensorCount) const {
    Lx2ReadingInputs inputs;
    inputs.sensorCount = sensorCount;
    inputs.lastNullValues = config_.lastNullValues;
    inputs.filterCoefficientLeft = context_.derived.filterCoefficientLeft;
    inputs.filterCoefficientRight = context_.derived.filterCoefficientRight;
    inputs.softMarkerActive = context_.run.softMarkerActive;
    inputs.dispatchEvery = context_.em61.dispatchEvery;
    inputs.alarm = alarmSettingsOf(config_);
    return inputs;
}

void Em61Handler::onOutcome(const Em61CalibrationFrame& frame, const Em61Record&, Tick, Em61Readout&) {
    // Without a calibration link, the frame goes nowhere.
    if (links_.calibration) links_.calibration->onCalibrationFrame(frame);
}

void Em61Handler::onOutcome(const Em61NormaliseProgress& progress, const Em61Record&, Tick, Em61Readout& readout) {
    if (!progress.done) {
        readout.notice = NoticeChange::Show;
        readout.noticeLines = {std::string(NORMALISATION_NOTICE_TITLE), normalisationNoticeText(progress.percent)};
        return;
    }
    readout.notice = NoticeChange::Clear;
    readout.instrumentReady = true;
    // When GPS is enabled, the state buttons wait for the first fix.
    readout.enableStateButtons = context_.run.gpsEnabled == 0 || context_.gpsFix.firstFixSeen;
    context_.run.instrumentReady = true;
}

void Em61Handler::onOutcome(const Lx2Reading& reading, const Em61Record& record, Tick tick, Em61Readout& readout) {
    // The logging decision uses the frame's arrival tick, not the time of handling.
    if (takenAsLogged(tick)) {
        std::optional<int> entry;
        if (links_.swath) entry = colourEntryOf(reading, readout.sensorCount, config_.colourMapView, *links_.swath);
        logReading(entry, record, tick, readout);
    }

    readout.markerText = reading.marker ? std::string(MARKER_TEXT) : std::string();
    readout.batteryText = batteryText(reading.batteryVolts);
    if (reading.batteryLow) readout.batteryBackground = BATTERY_WARNING_BACKGROUND;
    readout.currentText = currentText(reading.currentAmps);
    // Three texts per sensor, ordered E, L, F; channelCount tells the window how many are filled.
    for (int sensor = 0; sensor < readout.sensorCount; ++sensor)
        for (int channel = CHANNEL_EARLY; channel <= CHANNEL_FILTERED; ++channel)
            readout.channelTexts[3 * sensor + channel] = channelText(reading.channel(sensor, channel));
    readout.channelCount = 3 * readout.sensorCount;

    // Played for every normal-phase reading, logged or not.
    playAlarm(reading.sounds);
    readout.reading = reading;
}

void Em61Handler::onOutcome(const Mk2Reading& reading, const Em61Record& record, Tick tick, Em61Readout& readout) {
    // Only frames that the decoder marks as taken can be logged.
    if (reading.taken && takenAsLogged(tick)) {
        std::optional<int> entry;
        if (links_.swath) entry = colourEntryOf(reading, config_.colourMapView, *links_.swath);
        logReading(entry, record, tick, readout);
    }
    if (reading.markerTick && config_.audioTicks) links_.sounds.playSound(SOUND_RESULT, false);

    readout.markerText = reading.marker ? std::string(MARKER_TEXT) : std::string();
    readout.batteryText = formatText("%4.1f V", reading.batteryVolts);
    readout.currentText = currentText(reading.currentAmps);
    readout.gateText = std::string(1, reading.gate);
    for (size_t channel = 0; channel < reading.channels.size(); ++channel)
        readout.channelTexts[channel] = formatText("%10.1f", reading.channels[channel]);
    readout.channelCount = static_cast<int>(reading.channels.size());
    readout.mk2Reading = reading;
}

// A frame is a reading of the survey when it was read in the logging window
// (Go ... Pause), however late the window comes to it: one that arrived
// before Go is neither written nor counted nor coloured. The pause handles
// what waits before its "PAUSED"; a frame of the window that reaches the
// handler only after that cannot be written in its place and is counted as
// lost.
bool Em61Handler::takenAsLogged(Tick tick) const {
    const bool logging = context_.logging.loggingState == LoggingState::Logging;
    SurveyRecordSink* file = links_.dataFile;
    // Without a data file, the logging state alone decides.
    if (!file) return logging;
    // A frame from outside the window is refused. One from inside it that arrives after logging
    // stopped is counted as lost instead of written.
    if (!file->inLoggingWindow(tick)) return false;
    if (logging) return true;
    file->countReadingsLost(1);
    return false;
}

void Em61Handler::logReading(std::optional<int> colourEntry, const Em61Record& record, Tick tick,
                             Em61Readout& readout) {
    // The colour entry is appended only while the swath is collecting.
    if (colourEntry && links_.swath && links_.swath->collecting()) links_.swath->colourBufferAppend(*colourEntry);

    if (links_.dataFile) {
        const std::string_view bytes(reinterpret_cast<const char*>(record.data()), record.size());
        readout.recordWritten = writeLoggedReading(context_, *links_.dataFile, bytes, tick);
    }

    auto& run = context_.run;
    auto& derived = context_.derived;
    // The first counted reading keeps the starting station, and each later one adds the increment.
    if (run.stationStarted) derived.stationValue += derived.stationIncrement;
    ++run.readingCount;
    run.stationStarted = true;
    readout.counted = true;
    readout.stationText = stationText(derived.stationValue);
    readout.readingCountText = readingCountText(run.readingCount);

    // Time accumulated before the last resume plus the time since it, measured when the frame is
    // handled rather than at its tick.
    run.lastLoggingTotalMs = run.loggingTimeMs + (tickNow() - run.loggingResumeTick);
    readout.loggingTimeText = loggingTimeText(run.lastLoggingTotalMs);
}

void Em61Handler::playAlarm(const AlarmSounds& sounds) {
    if (sounds.stop) links_.sounds.stopSound();
    if (sounds.play) links_.sounds.playSound(sounds.play->name, sounds.play->interrupting);
}

}  // namespace velox

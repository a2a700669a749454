#include "acquisition/gps_reader.h"

#include <algorithm>
#include <chrono>

#include "acquisition/worker_messages.h"
#include "platform/handover.h"
#include "platform/operator_messages.h"
#include "platform/sound_player.h"
#include "serial/ports.h"
#include "serial/serial_port.h"

namespace velox {
namespace {

// Bytes handled before the loop checks the silence and the run flag again,
// so that a port that never stops sending (noise at a high speed) cannot
// keep the reader from seeing a stop.
constexpr int kBytesPerPass = 512;
// The pause after a read that found the port closed or failed: the port's
// own read time-out, which such a read does not wait for.
constexpr auto kDeadPortPause = std::chrono::milliseconds(10);
constexpr uint32_t kIdleWaitMs = 250;

constexpr std::string_view kRingSound = "SOUND_RING";
constexpr char kSpace = ' ';
constexpr char kPassedOn = 'p';

// Ticks are compared both ways: a sentence counts as spaced from the last
// fix passed on when the two are more than MIN_FIX_SPACING_MS apart.
bool spacedFromLastFix(Tick tick, Tick lastFixTick) {
    const uint32_t forward = tick - lastFixTick;
    const uint32_t backward = lastFixTick - tick;
    return std::min(forward, backward) > MIN_FIX_SPACING_MS;
}

}  // namespace

// ---- line handling

GpsLineHandler::GpsLineHandler(const GpsSentenceFormat& format, int surveyMode, SurveyContext& context,
                               SurveyRecordSink& dataFile, HandOverChannel& channel)
    : format_(format),
      manual_(surveyMode == SURVEY_MANUAL),
      context_(context),
      state_(context.gpsReader),
      dataFile_(dataFile),
      channel_(channel) {}

bool GpsLineHandler::logging() const { return context_.logging.loggingState == LoggingState::Logging; }

bool GpsLineHandler::writing() const { return logging() && context_.logging.instrumentLinkUp; }

// A sentence begun before the pause but ended after its "PAUSED" (the pause
// waits a moment for it) cannot be written in its place: it is counted lost.
bool GpsLineHandler::writes(const AssembledLine& line) {
    if (writing()) return true;
    if (!logging() && dataFile_.inLoggingWindow(line.tick)) dataFile_.countReadingsLost(1);
    return false;
}

void GpsLineHandler::write(const AssembledLine& line, GpsGroupKind kind, char status) {
    dataFile_.writeGpsGroup(line.text, line.tick, kind, status, state_.gpsSentenceCount);
}

void GpsLineHandler::handle(const AssembledLine& line) {
    const GpsLineKind kind = classifyGpsLine(line.text, format_);
    if (kind == GpsLineKind::Raw) {
        handleRaw(line);
        return;
    }
    state_.lastGpsDataTick = tickNow();
    if (manual_)
        handleManual(kind, line);
    else
        handleAutoOrWheel(kind, line);
}

// A line without "$" or with a wrong or missing checksum: kept in the file as
// it came, but it is no GPS data (the silence check ignores it).
void GpsLineHandler::handleRaw(const AssembledLine& line) {
    if (!manual_ && writes(line)) write(line, GpsGroupKind::RawLine, kSpace);
}

void GpsLineHandler::handleAutoOrWheel(GpsLineKind kind, const AssembledLine& line) {
    switch (kind) {
        case GpsLineKind::Position:
            if (format_.checksumRequired && logging()) ++state_.gpsSentenceCount;
            handlePosition(line);
            break;
        case GpsLineKind::Status:
            if (writes(line)) write(line, GpsGroupKind::Sentence, kSpace);
            handOver(GpsHandOverKind::Status, line);
            break;
        case GpsLineKind::Other:
            if (format_.checksumRequired) {
                if (writes(line)) write(line, GpsGroupKind::OtherSentence, kSpace);
            } else if (logging()) {
                // Total stations send their other lines without checksums; they
                // are kept whole and counted, whatever the instrument does.
                ++state_.gpsSentenceCount;
                write(line, GpsGroupKind::Sentence, kSpace);
            }
            break;
        case GpsLineKind::Raw: break;
    }
}

// Passed on when far enough from the last fix passed on; written either way.
void GpsLineHandler::handlePosition(const AssembledLine& line) {
    if (!spacedFromLastFix(line.tick, state_.lastFixTick)) {
        if (writes(line)) write(line, GpsGroupKind::Sentence, kSpace);
        return;
    }
    state_.lastFixTick = line.tick;
    if (writes(line)) write(line, GpsGroupKind::Sentence, kPassedOn);
    handOver(GpsHandOverKind::Fix, line);
}

void GpsLineHandler::handOver(GpsHandOverKind kind, const AssembledLine& line) {
    state_.handedSentences.push({kind, {std::string(line.text), line.tick}});
    channel_.post(kind == GpsHandOverKind::Fix ? WM_GPS_FIX : WM_GPS_STATUS, line.tick);
}

std::optional<GpsHandOverKind> takeHandedSentence(GpsReaderState& state) {
    std::optional<HandedSentence> handed = state.handedSentences.pop();
    if (!handed) return std::nullopt;
    state.handedSentences.takeDropped();  // the file has them; only the read-outs skip them
    state.currentSentence.store(handed->sentence.text, handed->sentence.tick);
    return handed->kind;
}

// Manual mode writes nothing by itself and passes every sentence on; the
// position and status sentences are held for the next manual reading.
void GpsLineHandler::handleManual(GpsLineKind kind, const AssembledLine& line) {
    if (kind == GpsLineKind::Position) {
        state_.held.holdPosition(line.text, line.tick);
        handOver(GpsHandOverKind::Fix, line);
    } else if (kind == GpsLineKind::Status) {
        state_.held.holdStatus(line.text, line.tick);
        handOver(GpsHandOverKind::Status, line);
    }
    writeHeldAfterManualReading();
}

// After a manual reading, the first position sentence received (and the
// status sentence beside it) close the bracket around the reading.
void GpsLineHandler::writeHeldAfterManualReading() {
    if (!state_.manualReadingTaken) return;
    const std::optional<GpsSentence> position = state_.held.takePosition();
    if (!position) return;
    const long count = state_.gpsSentenceCount;
    // Refused after a pause: the position came too late for the reading, and
    // the pause counts the reading as left open.
    if (!dataFile_.writeGpsGroup(position->text, position->tick, GpsGroupKind::Sentence, kSpace, count))
        return;
    ++state_.loggedFixCount;
    state_.manualReadingTaken = false;
    if (const std::optional<GpsSentence> status = state_.held.takeStatus())
        dataFile_.writeGpsGroup(status->text, status->tick, GpsGroupKind::Sentence, kSpace, count);
}

void writeHeldGpsSentences(GpsReaderState& state, SurveyRecordSink& dataFile) {
    writeHeldGpsGroups(state, dataFile);
    state.manualReadingTaken = true;
}

void writeHeldGpsGroups(GpsReaderState& state, SurveyRecordSink& dataFile) {
    state.held.setLock(true);
    const long count = state.gpsSentenceCount;
    if (const std::optional<GpsSentence> position = state.held.takePosition()) {
        if (dataFile.writeGpsGroup(position->text, position->tick, GpsGroupKind::Sentence, kPassedOn, count))
            ++state.loggedFixCount;
    }
    if (const std::optional<GpsSentence> status = state.held.takeStatus())
        dataFile.writeGpsGroup(status->text, status->tick, GpsGroupKind::Sentence, kPassedOn, count);
    state.held.setLock(false);
}

uint32_t linkBreakRedFields(int coordinatesDisplay) {
    const uint32_t always = GPS_FIELD_LAMP_A | GPS_FIELD_LAMP_B | GPS_FIELD_DILUTION | GPS_FIELD_SATELLITES;
    if (coordinatesDisplay == 0) return always | GPS_FIELD_COORDINATE_1 | GPS_FIELD_COORDINATE_2;
    return always | GPS_FIELD_UTM_EASTING | GPS_FIELD_UTM_NORTHING | GPS_FIELD_ZONE;
}

void shareLinkBreakSettings(const SurveyConfig& config, GpsReaderState& state) {
    state.coordinatesDisplay = config.coordinatesDisplay;
    state.disconnectAlarm = config.audioDisconnectAlarm != 0;
}

// ---- the reader thread

GpsReader::GpsReader(const SurveyConfig& config, SurveyContext& context, const GpsSentenceFormat& format,
                     HandOverChannel& channel, SurveyRecordSink& dataFile, SoundPlayer& sounds,
                     OperatorMessages& messages)
    : config_(config),
      context_(context),
      state_(context.gpsReader),
      channel_(channel),
      dataFile_(dataFile),
      sounds_(sounds),
      messages_(messages),
      lines_(format, context.derived.workingSurveyMode, context, dataFile, channel) {
    shareLinkBreakSettings(config, state_);
}

GpsReader::~GpsReader() {
    if (!thread_.joinable()) return;
    // A reader that already ended leaves the port and the channel to whoever uses them now.
    if (!finished_) stop();
    join();
}

bool GpsReader::start() {
    if (thread_.joinable()) return false;
    // Set here rather than by the thread, so that a stop that comes before
    // the thread has run cannot be undone by it.
    state_.gpsReaderRun = true;
    finished_ = false;
    gate_.suspend();
    state_.handedSentences.clear();
    channel_.reopen();
    thread_ = std::thread([this] { runGpsReader(); });
    return true;
}

void GpsReader::resume() { gate_.resume(); }

void GpsReader::suspend() { gate_.suspend(); }

void GpsReader::stop() {
    state_.gpsReaderRun = false;
    gate_.wake();
    closeGpsPort(context_);
    channel_.release();
}

void GpsReader::join() {
    if (thread_.joinable()) thread_.join();
}

bool GpsReader::passGate() {
    bool waited = false;
    const bool run = gate_.pass([this] { return !state_.gpsReaderRun.load(); }, &waited);
    // Whatever the receiver sent while the reader was parked was not read:
    // that is no silence of the receiver.
    if (waited) state_.lastGpsDataTick = tickNow();
    return run;
}

void GpsReader::runGpsReader() {
    if (passGate()) {
        assembler_.clear();
        context_.ports.gpsPortState = 2;
        state_.lastGpsDataTick = tickNow();
        while (passGate()) {
            checkSilence();
            readAvailableBytes();
        }
    }
    port_.reset();
    assembler_.clear();
    showSentenceUnderway();
    // Back to "open" unless the port was closed meanwhile.
    int running = 2;
    context_.ports.gpsPortState.compare_exchange_strong(running, 1);
    finished_ = true;
}

void GpsReader::checkSilence() {
    if (ticksSince(state_.lastGpsDataTick) <= GPS_SILENCE_MS || state_.gpsLinkBroken) return;
    state_.gpsLinkBroken = true;
    recoverGpsLink();
    state_.lastGpsDataTick = tickNow();
}

void GpsReader::readAvailableBytes() {
    if (!port_) {
        port_ = context_.ports.gpsPort.load();
        if (!port_) {
            std::this_thread::sleep_for(kDeadPortPause);
            return;
        }
        // A port opened again starts a fresh line: a half line of the old
        // one must not run into the first line of the new.
        assembler_.clear();
        showSentenceUnderway();
    }
    for (int n = 0; n < kBytesPerPass && state_.gpsReaderRun; ++n) {
        const ReadResult r = port_->readByte();
        if (r.status == ReadStatus::TimedOut) {
            // Between sentences the reader sleeps until the next byte (a stop
            // closes the port and wakes it), looking at the silence and the
            // gate a few times a second rather than at every read time-out.
            port_->waitForInput(kIdleWaitMs);
            return;
        }
        if (r.status != ReadStatus::Byte) {
            // Closed or unplugged: look for the port in the context again on
            // the next pass; the silence check reopens a dead one.
            port_.reset();
            std::this_thread::sleep_for(kDeadPortPause);
            return;
        }
        if (const std::optional<AssembledLine> line = assembler_.push(r.byte, tickNow())) lines_.handle(*line);
        showSentenceUnderway();
    }
}

// For a pause: the sentence being received now, and when its "$" came.
void GpsReader::showSentenceUnderway() {
    const std::optional<Tick> started = assembler_.sentenceStartedAt();
    if (started) state_.sentenceStartTick = *started;
    state_.sentenceUnderway = started.has_value();
}

bool waitForSentenceBegunBefore(const GpsReaderState& state, Tick tick, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto begunBefore = [&] {
        return state.sentenceUnderway.load() && static_cast<int32_t>(state.sentenceStartTick.load() - tick) < 0;
    };
    while (begunBefore()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void GpsReader::recoverGpsLink() {
    if (context_.logging.loggingState == LoggingState::Logging) dataFile_.writeReaderEvent(GPS_LINK_BREAK_EVENT);
    if (state_.disconnectAlarm) sounds_.playSound(kRingSound, false);
    state_.redFields |= linkBreakRedFields(state_.coordinatesDisplay);

    port_.reset();
    closeGpsPort(context_);
    if (state_.gpsReaderRun && openGpsPort(config_, context_, messages_)) {
        int open = 1;
        context_.ports.gpsPortState.compare_exchange_strong(open, 2);
        // A stop that came while the port was being opened did not see it.
        if (!state_.gpsReaderRun) closeGpsPort(context_);
    }
    state_.gpsLinkBroken = false;
}

}  // namespace velox

#include "app/survey_readers.h"

#include <chrono>
#include <thread>

#include "acquisition/em61_mk2_reader.h"
#include "acquisition/nmea_format.h"
#include "acquisition/worker_messages.h"
#include "app/survey_display.h"
#include "calibration/em61_procedures.h"
#include "display/screen_log_wnd.h"
#include "platform/clock.h"
#include "serial/handshake.h"
#include "serial/serial_port.h"

namespace velox {

namespace {

// The longest the reader may take to reach its gate: a reconnection
// handshake of its own that has started (three tries of a second).
constexpr std::chrono::milliseconds kParkTimeout{5000};
constexpr uint32_t kWheelSettleMs = 1300;  // after "H","W" before wheel records come
constexpr uint32_t kContinuousSettleMs = 100;
constexpr std::chrono::milliseconds kSentenceEndWait{500};
constexpr std::chrono::milliseconds kFrameHandOverWait{100};

}  // namespace

SurveyReaders::SurveyReaders(const Variant& variant, SurveyConfig& config, SurveyContext& context,
                             ScreenLogWnd& screen, SurveyDisplay& display, SoundPlayer& sounds)
    : variant_(variant), config_(config), context_(context), screen_(screen), display_(display), sounds_(sounds) {
    screen_.setWorkerHandler(WM_LX2_READING_1, [this] { onInstrumentReading(WM_LX2_READING_1); });
    screen_.setWorkerHandler(WM_LX2_READING_2, [this] { onInstrumentReading(WM_LX2_READING_2); });
    screen_.setWorkerHandler(WM_EM61_READING, [this] { onInstrumentReading(WM_EM61_READING); });
    screen_.setWorkerHandler(WM_GPS_FIX, [this] { onGpsSentence(); });
    screen_.setWorkerHandler(WM_GPS_STATUS, [this] { onGpsSentence(); });
    // The messages of each hand-over queue give way with its items.
    HandOverChannel& channel = screen_.workerChannel();
    channel.setSource({WM_LX2_READING_1, WM_LX2_READING_2, WM_EM61_READING}, EM61_HANDOVER_CAPACITY);
    channel.setSource({WM_GPS_FIX, WM_GPS_STATUS}, GPS_HANDOVER_CAPACITY);
}

SurveyReaders::~SurveyReaders() { stopReaders(); }

void SurveyReaders::startInstrumentReader() {
    // The other instruments' readers come with their own programs.
    if (!isEm61(variant_.instrumentType)) return;
    LoggingControl* control = screen_.control();
    Em61Handler::Links links{sounds_};
    links.dataFile = control ? &control->dataFile() : nullptr;
    links.swath = &display_.colourInput();
    links.calibration = procedures_;
    em61Handler_ = std::make_unique<Em61Handler>(config_, context_, links);
    // A frame that gives way in a hung window is a lost reading when it was read while logging.
    if (SurveyRecordSink* file = links.dataFile)
        context_.em61.frameBuffer.countDropsWhen(
            [file](const HandedFrame& frame) { return file->inLoggingWindow(frame.tick); });
    if (procedures_ && control) {
        procedures_->attach(em61Handler_->state(), control->dataFile());
        control->setProcedures(procedures_);
    }
    lastReadout_ = {};
    Em61Output output = Em61Output::Stream;
    if (variant_.instrumentType == InstrumentType::Em61Mk2) {
        if (context_.ports.handshakeMode == 1) output = Em61Output::Polled;
        em61WheelReader_ =
            std::make_unique<Em61Reader>(config_, context_, screen_.workerChannel(), sounds_, Em61Output::Wheel);
    }
    em61Reader_ = std::make_unique<Em61Reader>(config_, context_, screen_.workerChannel(), sounds_, output);
    em61Reader_->start();
    if (em61WheelReader_) em61WheelReader_->start(true);
}

void SurveyReaders::createGpsReader() {
    stoppingAtFixLimit_ = false;
    const GpsSentenceFormat& format = configureGpsFormat(config_.nmeaData, config_.pseudoGgaSlam);
    gpsFixHandler_ = std::make_unique<GpsFixHandler>(config_, context_, format, sounds_, display_);
    gpsReader_ = std::make_unique<GpsReader>(config_, context_, format, screen_.workerChannel(),
                                             screen_.control()->dataFile(), sounds_, screen_.messages());
    gpsReader_->start();
}

void SurveyReaders::resumeGpsReader() {
    if (gpsReader_) gpsReader_->resume();
}

void SurveyReaders::setRecordDecimation(uint32_t everyNth) {
    context_.em61.dispatchEvery = static_cast<int>(everyNth < 1 ? 1 : everyNth);
    context_.em61.frameCounterReset = true;
}

void SurveyReaders::pollInstrument() { pollEm61Mk2(context_); }

bool SurveyReaders::purgeInstrumentPort(Em61Reader& reader) {
    if (!reader.waitParked(kParkTimeout)) return false;
    if (const auto port = context_.ports.instrumentPort.load()) {
        port->purge(PurgeQueue::Transmit);
        port->purge(PurgeQueue::Receive);
    }
    return true;
}

// The reader is parked for the whole switch, so that its own reconnection
// handshake never talks to the instrument at the same time; a reader that
// does not park in time leaves the instrument as it is.
bool SurveyReaders::switchInstrumentOutput(uint8_t command, uint32_t settleMs, Em61Reader& from) {
    from.suspend();
    const auto port = purgeInstrumentPort(from) ? context_.ports.instrumentPort.load() : nullptr;
    // The readers of the run were chosen by the answer to "H","X"; the
    // answer to the wheel command does not change them.
    const int handshakeMode = context_.ports.handshakeMode;
    bool answered = false;
    if (port) {
        answered = instrumentHandshake('H', command, 0, config_, context_, screen_.messages());
        context_.ports.handshakeMode = handshakeMode;
        if (answered) {
            busyWait(settleMs);
            port->purge(PurgeQueue::Receive);
            // The instrument has just answered: no reconnection is due, which
            // would switch it back to continuous output.
            context_.logging.instrumentLinkBroken = false;
        }
    }
    return answered;
}

bool SurveyReaders::startWheelTriggering() {
    if (!em61Reader_) return false;
    const bool answered = switchInstrumentOutput('W', kWheelSettleMs, *em61Reader_);
    (answered ? wheelReader() : *em61Reader_).resume();
    return answered;
}

// The instrument's own reader goes on even without an answer: the watchdog
// then finds the instrument silent and reconnects.
void SurveyReaders::stopWheelTriggering() {
    if (!em61Reader_) return;
    switchInstrumentOutput('X', kContinuousSettleMs, wheelReader());
    em61Reader_->resume();
}

void SurveyReaders::suspendInstrumentReader() {
    if (em61Reader_) em61Reader_->suspend();
}

void SurveyReaders::resumeInstrumentReader() {
    if (!em61Reader_) return;
    purgeInstrumentPort(*em61Reader_);
    // Frames handed over before the reader was held belong to no step of what follows.
    context_.em61.frameBuffer.clear();
    // The reader was held on purpose: its silence starts now.
    context_.logging.lastDataTick = tickNow();
    em61Reader_->resume();
}

void SurveyReaders::setAudioTicks(bool on) {
    if (em61Reader_) em61Reader_->setAudioTicks(on);
    if (em61WheelReader_) em61WheelReader_->setAudioTicks(on);
}

// A sentence begun before then is the survey's too: the GPS reader writes it
// itself once it ends (at 4800 baud a long one takes some 400 ms).
void SurveyReaders::handleReadBefore(Tick tick) {
    if (gpsReader_) waitForSentenceBegunBefore(context_.gpsReader, tick, kSentenceEndWait);
    // A frame stamped before then may still be on its way into the queue;
    // one stamped from now on is later than `tick`.
    const auto deadline = std::chrono::steady_clock::now() + kFrameHandOverWait;
    while (context_.em61.handingOver && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    screen_.workerChannel().dispatchReadBefore(tick);
}

void SurveyReaders::stopReaders() {
    // All are told first, so that none waits on another's release.
    if (em61Reader_) em61Reader_->stop();
    if (em61WheelReader_) em61WheelReader_->stop();
    if (gpsReader_) gpsReader_->stop();
    if (em61Reader_) em61Reader_->join();
    if (em61WheelReader_) em61WheelReader_->join();
    if (gpsReader_) gpsReader_->join();
    em61Reader_.reset();
    em61WheelReader_.reset();
    gpsReader_.reset();
}

void SurveyReaders::onInstrumentReading(int message) {
    if (!em61Handler_) return;
    const Em61Readout readout =
        message == WM_EM61_READING ? em61Handler_->onMk2Reading() : em61Handler_->onLx2Reading(message);
    if (readout.enableStateButtons && screen_.control()) screen_.control()->enableStateButtons();
    if (readout.notice != NoticeChange::Unchanged) lastReadout_.noticeLines = readout.noticeLines;
    if (readout.notice == NoticeChange::Clear) lastReadout_.noticeLines = {};
    if (readout.hasReading()) {
        lastReadout_.reading = readout.reading;
        lastReadout_.mk2Reading = readout.mk2Reading;
        lastReadout_.sensorCount = readout.sensorCount;
        lastReadout_.channelTexts = readout.channelTexts;
        lastReadout_.channelCount = readout.channelCount;
        lastReadout_.batteryText = readout.batteryText;
        lastReadout_.batteryBackground = readout.batteryBackground;
        lastReadout_.currentText = readout.currentText;
        lastReadout_.gateText = readout.gateText;
        lastReadout_.markerText = readout.markerText;
        if (readout.counted) {
            lastReadout_.counted = true;
            lastReadout_.stationText = readout.stationText;
            lastReadout_.readingCountText = readout.readingCountText;
            lastReadout_.loggingTimeText = readout.loggingTimeText;
        }
        if (readout.reading) {
            screen_.showAlarmState(em61Handler_->state().alarm);
            display_.onLx2Reading(*readout.reading, readout.sensorCount, readout.counted);
        } else {
            display_.onMk2Reading(*readout.mk2Reading, readout.counted);
        }
    }
    showReadouts();
}

void SurveyReaders::setInstrumentNotice(std::span<const std::string> lines) {
    lastReadout_.noticeLines = {};
    std::copy_n(lines.begin(), std::min(lines.size(), lastReadout_.noticeLines.size()), lastReadout_.noticeLines.begin());
    showReadouts();
}

// Each message takes the oldest sentence handed over; what it is for
// decides the handler.
void SurveyReaders::onGpsSentence() {
    if (!gpsFixHandler_) return;
    const std::optional<GpsHandOverKind> kind = takeHandedSentence(context_.gpsReader);
    if (kind == GpsHandOverKind::Fix) onGpsFix();
    else if (kind == GpsHandOverKind::Status) onGpsStatus();
}

void SurveyReaders::onGpsFix() {
    const GpsFixOutcome outcome = gpsFixHandler_->onGpsFix(screen_.isVisible());
    if (outcome.enableStateButtons && screen_.control()) screen_.control()->enableStateButtons();
    if (outcome.fixLimitReached) {
        stopAtFixLimit();
        return;
    }
    display_.onSpeed(gpsFixHandler_->readouts().speedBarValue);
    showReadouts();
}

// What the readers read until now is in the file, the file is on the disk
// and closed, the readers hold still, and only then is the operator told so (told, not
// asked: this runs in the fix handler). Once the message is answered the
// program leaves logging and ends as by its Exit, which also removes the
// temporary copies of the background files.
void SurveyReaders::stopAtFixLimit() {
    // Fixes handled on the way to the close reach the limit again.
    if (stoppingAtFixLimit_) return;
    stoppingAtFixLimit_ = true;
    // The readers go on until the file is closed, so that a sentence begun
    // before the limit can end and be written.
    if (LoggingControl* control = screen_.control()) control->stopAtFixLimit();
    if (gpsReader_) gpsReader_->suspend();
    if (em61Reader_) em61Reader_->suspend();
    if (em61WheelReader_) em61WheelReader_->suspend();
    screen_.messages().tell(std::string(FIX_LIMIT_TITLE), std::string(FIX_LIMIT_TEXT), [this] {
        if (LoggingControl* control = screen_.control()) control->exitLogging();
        screen_.window()->close();
    });
}

void SurveyReaders::onGpsStatus() {
    gpsFixHandler_->onGpsStatus();
    showReadouts();
}

void SurveyReaders::showReadouts() {
    screen_.showInstrumentReadout(lastReadout_);
    if (gpsFixHandler_) screen_.showGpsReadouts(gpsFixHandler_->readouts());
}

}  // namespace velox

#include "acquisition/em61_reader.h"

#include <algorithm>
#include <utility>

#include "acquisition/em61_mk2_reader.h"
#include "acquisition/worker_messages.h"
#include "platform/clock.h"
#include "platform/handover.h"
#include "platform/operator_messages.h"
#include "platform/sound_player.h"
#include "serial/handshake.h"
#include "serial/ports.h"
#include "serial/serial_port.h"

namespace velox {

namespace {

// How often a port that failed (the instrument unplugged) is tried again.
constexpr std::chrono::milliseconds PORT_RETRY_INTERVAL{1000};
constexpr uint32_t EM61_IDLE_WAIT_MS = 100;

// The reader thread shows nothing: a port that cannot be reopened is tried
// again later, and the operator already sees the lost-connection notice.
class NoMessages final : public OperatorMessages {
public:
    int show(const std::string&, const std::string&, MessageButtons) override { return 0; }
};

}  // namespace

// ---- Em61Reader

Em61Reader::Em61Reader(const SurveyConfig& config, SurveyContext& context, HandOverChannel& channel,
                       SoundPlayer& sounds, Em61Output output)
    : config_(config),
      context_(context),
      channel_(channel),
      sounds_(sounds),
      output_(output),
      framer_(output == Em61Output::Wheel ? EM61_WHEEL_LETTERS : EM61_STREAM_LETTERS) {}

Em61Reader::~Em61Reader() {
    stop();
    join();
}

bool Em61Reader::start(bool suspended) {
    if (thread_.joinable()) return false;
    port_ = context_.ports.instrumentPort.load();
    if (!port_) return false;

    audioTicks_ = config_.audioTicks != 0;
    if (context_.variant.instrumentType == InstrumentType::Em61Mk2) message_ = WM_EM61_READING;
    else message_ = config_.sensorCountIndex == 0 ? WM_LX2_READING_1 : WM_LX2_READING_2;
    autoMode_ = context_.derived.workingSurveyMode == SURVEY_AUTO;
    framer_.reset();
    counter_ = {};
    if (output_ != Em61Output::Stream)
        counter_.tickEvery = audioTickInterval(config_.readingPeriod, context_.derived.workingSurveyMode);
    // A reader started to wait (the wheel's) leaves the frames of the running one alone.
    if (!suspended) context_.em61.frameBuffer.clear();
    stopRequested_ = false;
    finished_ = false;
    stopEvent_.reset();
    if (suspended) gate_.suspend();
    channel_.reopen();
    thread_ = std::thread([this] { run(); });
    return true;
}

void Em61Reader::stop() {
    if (!thread_.joinable()) return;
    stopRequested_ = true;
    stopEvent_.set();
    gate_.wake();
    if (output_ == Em61Output::Polled) context_.em61.wakeEvent.set();
    // Closing wakes a read or a handshake at once; releasing the channel
    // returns a hand-over that waits for this (the user-interface) thread.
    closeInstrumentPort(context_);
    channel_.release();
}

void Em61Reader::join() {
    if (thread_.joinable()) thread_.join();
}

// A suspension cuts the pause short: whoever suspends the reader takes the
// port over at once (the wheel switch talks to the instrument itself).
bool Em61Reader::pause(std::chrono::milliseconds span) {
    constexpr std::chrono::milliseconds kSlice{20};
    for (auto waited = std::chrono::milliseconds::zero(); waited < span; waited += kSlice) {
        if (stopEvent_.wait(std::min(kSlice, span - waited))) return false;
        if (gate_.suspendRequested()) break;
    }
    return true;
}

void Em61Reader::run() {
    switch (output_) {
        case Em61Output::Stream: runEm61Reader(); break;
        case Em61Output::Polled: runEm61PolledReader(); break;
        case Em61Output::Wheel: runEm61WheelReader(); break;
    }
    finish();
}

void Em61Reader::runEm61Reader() {
    context_.ports.instrumentPortState = PORT_STATE_READER_RUNNING;
    // The watchdog knows only when the last frame was read: a reader held up
    // (a busy machine) looks to it like a silent instrument. The handshake
    // purges the port's queue, so what waits there is read first; the
    // handshake comes once nothing waits, or when what waits holds no frame.
    constexpr std::size_t kLookAheadBytes = 4 * EM61_FRAME_LENGTH;
    std::size_t readWhileBroken = 0;
    bool nothingWaiting = false;
    bool waited = false;
    while (gate_.pass([this] { return stopRequested_.load(); }, &waited)) {
        if (std::exchange(waited, false)) {
            nothingWaiting = false;  // the instrument may have sent meanwhile
            if (!takeCurrentPort()) break;
        }
        if (!context_.logging.instrumentLinkBroken) {
            readWhileBroken = 0;
        } else if (nothingWaiting || readWhileBroken >= kLookAheadBytes) {
            readWhileBroken = 0;
            nothingWaiting = false;
            if (!relink()) break;
            continue;
        }
        const ReadResult read = port_->readByte();
        nothingWaiting = false;
        if (read.status == ReadStatus::Byte) {
            if (context_.logging.instrumentLinkBroken) ++readWhileBroken;
            const Em61Framer::Outcome outcome = framer_.push(read.byte);
            if (outcome == Em61Framer::Outcome::Frame) onFrame(framer_.frame());
            // Two end bytes arrived: the instrument is talking.
            else if (outcome == Em61Framer::Outcome::RejectedLetter) context_.logging.instrumentLinkBroken = false;
        } else if (read.status == ReadStatus::TimedOut) {
            // Between frames the reader sleeps until the next byte (a stop closes
            // the port and wakes it), looking at the gate and the watchdog's flag
            // a few times a second rather than at every read time-out.
            nothingWaiting = !port_->waitForInput(EM61_IDLE_WAIT_MS);
        } else if (read.status == ReadStatus::Closed) {
            break;
        } else if (read.status == ReadStatus::Failed && !reopenPort()) {
            break;
        }
    }
}

void Em61Reader::finish() {
    port_.reset();
    // Back to "open" unless the port was closed meanwhile.
    int running = PORT_STATE_READER_RUNNING;
    context_.ports.instrumentPortState.compare_exchange_strong(running, PORT_STATE_OPEN);
    finished_ = true;
}

bool Em61Reader::takeCurrentPort() {
    port_ = context_.ports.instrumentPort.load();
    framer_.reset();
    if (port_) return true;
    return !stopRequested_ && reopenPort();
}

void Em61Reader::onFrame(const Em61Frame& frame) {
    auto& em61 = context_.em61;
    // Marked before the frame is stamped and until it is handed over, so that
    // a pause can wait for a frame read before it that is still on its way.
    em61.handingOver = true;
    // The frame's last byte has just been read: this is its time.
    const Tick arrived = tickNow();
    if (em61.frameCounterReset.exchange(false)) counter_.frameCounter = 0;
    // The wheel reader ticks whatever the survey mode; only the stream is decimated.
    const bool ticksWanted = audioTicks_ && (autoMode_ || output_ == Em61Output::Wheel) &&
                             context_.logging.loggingState == LoggingState::Logging;
    const int dispatchEvery = output_ == Em61Output::Stream ? em61.dispatchEvery.load() : 1;
    const Em61FrameActions actions = counter_.onFrame(dispatchEvery, ticksWanted);
    if (actions.dispatch) dispatch(frame, arrived);
    em61.handingOver = false;
    if (actions.playTick) sounds_.playSound(SOUND_RESULT, false);

    context_.logging.instrumentLinkBroken = false;
    context_.logging.lastDataTick = arrived;
}

// Handed over without waiting: the handler takes it whenever the
// user-interface thread comes to it, and the reader reads on meanwhile.
void Em61Reader::dispatch(const Em61Frame& frame, Tick arrived) {
    context_.logging.lastRecordTick = arrived;
    // The first frame after a lost connection takes the notice away.
    if (context_.logging.lostShown.exchange(false)) context_.em61.lostNoticeCleared = true;
    context_.em61.frameBuffer.push({frame, arrived});
    channel_.post(message_, arrived);
}

// The watchdog found the instrument silent: send "H","X" again and, once it
// answers, give it a second to resume its stream.
bool Em61Reader::relink() {
    NoMessages noMessages;
    const bool answered = instrumentHandshake('H', 'X', 0, config_, context_, noMessages);
    if (!pause(EM61_RELINK_PAUSE)) return false;
    if (answered) {
        framer_.reset();
        context_.logging.instrumentLinkBroken = false;
    }
    return true;
}

// The port failed under the reader (a USB adapter pulled out): keep trying
// to open it again. A reopened instrument needs the handshake before it
// streams, so the link counts as broken until it has answered.
bool Em61Reader::reopenPort() {
    port_.reset();
    closeInstrumentPort(context_);
    NoMessages noMessages;
    while (pause(PORT_RETRY_INTERVAL) && gate_.pass([this] { return stopRequested_.load(); })) {
        if (!openInstrumentPort(config_, context_, noMessages, false)) continue;
        // stop() may have closed the slot just before this port went in.
        if (stopRequested_) {
            closeInstrumentPort(context_);
            return false;
        }
        port_ = context_.ports.instrumentPort.load();
        if (!port_) return false;
        context_.ports.instrumentPortState = PORT_STATE_READER_RUNNING;
        framer_.reset();
        context_.logging.instrumentLinkBroken = true;
        return true;
    }
    return false;
}

}  // namespace velox

// The EM61-MK2's polled and wheel readers.

#include "acquisition/em61_mk2_reader.h"

#include <utility>

#include "acquisition/em61_reader.h"
#include "config/survey_config.h"
#include "platform/clock.h"
#include "serial/serial_port.h"

namespace velox {

// Wheel mode gives 1 and Manual mode 6; otherwise the result follows the rate. A period of 0.2 s
// is 5 readings/s and gives 2, 0.1 s is 10/s and gives 3, and a period of zero or less counts as
// 0/s and gives 1.
int audioTickInterval(double readingPeriodSeconds, int surveyMode) {
    if (surveyMode == SURVEY_WHEEL) return 1;
    if (surveyMode == SURVEY_MANUAL) return 6;
    const double readingsPerSecond = readingPeriodSeconds > 0.0 ? 1.0 / readingPeriodSeconds : 0.0;
    if (readingsPerSecond < 4.0) return 1;
    if (readingsPerSecond < 8.0) return 2;
    if (readingsPerSecond < 13.0) return 3;
    return 6;
}

// The exchange clears `readerReady`, so only one poll is outstanding at a time: the call returns
// false until the reader has handed over a frame or re-armed. `lastDataTick` marks the time of the
// poll.
bool pollEm61Mk2(SurveyContext& context) {
    auto& em61 = context.em61;
    if (!em61.readerReady.exchange(false)) return false;
    if (const auto port = context.ports.instrumentPort.load()) port->writeByte(EM61_POLL_COMMAND);
    context.logging.lastDataTick = tickNow();
    em61.wakeEvent.set();
    return true;
}

// Waits for the timer's poll (or EM61_WAKE_WAIT), then reads the answer.
// Once the frame is handed over the reader is ready for the next poll.
void Em61Reader::runEm61PolledReader() {
    auto& em61 = context_.em61;
    // Armed before the loop so the first timer call sends a poll.
    em61.readerReady = true;
    context_.ports.instrumentPortState = PORT_STATE_READER_RUNNING;
    bool waited = false;
    while (gate_.pass([this] { return stopRequested_.load(); }, &waited)) {
        if (std::exchange(waited, false)) {
            // Back from the wheel: nothing was polled meanwhile.
            if (!takeCurrentPort()) break;
            em61.wakeEvent.reset();
            em61.readerReady = true;
        }
        // Returns after `EM61_WAKE_WAIT` even if nothing was polled; a read that then times out
        // just loops again.
        em61.wakeEvent.wait(EM61_WAKE_WAIT);
        if (stopRequested_) break;
        if (context_.logging.instrumentLinkBroken) {
            // Cleared during relinking so the timer sends no polls while the port is being
            // re-established.
            em61.readerReady = false;
            if (!relink()) break;
            em61.wakeEvent.reset();
            em61.readerReady = true;
            continue;
        }
        if (!readPolledPass()) break;
    }
}

// Keeps reading past a frame until a read times out. It returns false only when the port is closed
// or cannot be reopened.
bool Em61Reader::readPolledPass() {
    auto& em61 = context_.em61;
    for (;;) {
        const ReadResult read = port_->readByte();
        if (read.status == ReadStatus::TimedOut) return true;
        if (read.status == ReadStatus::Closed) return false;
        if (read.status == ReadStatus::Failed) return reopenPort();
        switch (framer_.push(read.byte)) {
            case Em61Framer::Outcome::Frame:
                onFrame(framer_.frame());
                // The event is reset before `readerReady` is set, so that a poll arriving after
                // re-arming has its wake kept rather than cleared.
                em61.wakeEvent.reset();
                em61.readerReady = true;
                break;
            case Em61Framer::Outcome::RejectedLetter:
                // The instrument answered, with something else: poll again.
                em61.readerReady = true;
                em61.wakeEvent.reset();
                context_.logging.instrumentLinkBroken = false;
                return true;
            // A lone end byte ends the pass without re-arming the poll.
            case Em61Framer::Outcome::LoneEndByte: return true;
            case Em61Framer::Outcome::Pending: break;
        }
    }
}

// Every wheel frame is a reading. Any end byte after a frame's worth of
// bytes shows that the instrument is there.
void Em61Reader::runEm61WheelReader() {
    bool waited = false;
    while (gate_.pass([this] { return stopRequested_.load(); }, &waited)) {
        if (std::exchange(waited, false)) {
            if (!takeCurrentPort()) break;
            context_.ports.instrumentPortState = PORT_STATE_READER_RUNNING;
        }
        const ReadResult read = port_->readByte();
        if (read.status == ReadStatus::Closed) break;
        if (read.status == ReadStatus::Failed) {
            if (!reopenPort()) break;
            continue;
        }
        // Timeouts are skipped here: wheel frames arrive unpolled.
        if (read.status != ReadStatus::Byte) continue;
        switch (framer_.push(read.byte)) {
            case Em61Framer::Outcome::Frame: onFrame(framer_.frame()); break;
            case Em61Framer::Outcome::RejectedLetter:
                // The letter was rejected, but the instrument still answered, so the link counts
                // as live.
                context_.em61.readerReady = true;
                context_.logging.lastDataTick = tickNow();
                break;
            case Em61Framer::Outcome::LoneEndByte: context_.logging.lastDataTick = tickNow(); break;
            case Em61Framer::Outcome::Pending: break;
        }
    }
}

}  // namespace velox

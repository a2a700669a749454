/*
 * Implements what both EM61 models share: receive turns the "H"-command byte protocol into a
 * started or stopped output, emitDue appends the due handshake answer and stream frames (or hands
 * other outputs to the model through emitOther), and nextDue tells the caller when emitDue next
 * has work. Stream frames fall on fixed ticks counted from streamStart_, so their timing does not
 * drift with call times. Power, marker, lift and battery state live here, and the models read them
 * through letterAt, liftedAt and batteryCountsAt when frameAt builds a frame.
 */
#include "tools/sim/em61_instrument.h"

#include <algorithm>
#include <cmath>

namespace velox::sim {

namespace {
// A process held up for longer than this skips the frames it missed rather
// than sending them in a burst no instrument would produce.
constexpr SimTime MAX_CATCH_UP = std::chrono::seconds(1);
}  // namespace

// The jitter generator is seeded from the given seed mixed with a fixed constant, so two runs with
// the same seed draw the same jitter sequence.
Em61Instrument::Em61Instrument(const Em61Settings& settings, const WalkModel& walk, SignalModel& signal,
                               uint64_t seed)
    : settings_(settings), walk_(walk), signal_(signal), currentJitter_(seed ^ 0x5eed'c0de'0000'0061ULL) {}

// A byte-by-byte state machine. "H" arms commandH_ and stops any output at once. The byte after it
// goes to outputAfter, and an unknown command leaves the output off. Bytes outside a command pair
// reach onByte only while an output runs.
void Em61Instrument::receive(std::string_view bytes, SimTime now) {
    if (!powered_) return;
    for (const char c : bytes) {
        if (c == 'H') {
            commandH_ = true;
            output_ = Output::None;
            continue;
        }
        if (!commandH_) {
            if (output_ != Output::None) onByte(c, now);
            continue;
        }
        commandH_ = false;
        const Output next = outputAfter(c);
        if (next == Output::None) continue;
        // With HandshakeAnswer::NONE the pending answer is empty, so emitDue appends nothing, but
        // the output still starts.
        pendingAnswer_ = settings_.answer == HandshakeAnswer::OK   ? "OK"
                         : settings_.answer == HandshakeAnswer::OV ? "OV"
                                                                   : "";
        answerDue_ = now;
        output_ = next;
        // The first stream frame comes one period after the command. Resetting nextFrame_ makes
        // the tick index count from this new start.
        streamStart_ = now + fromSeconds(EM61_FRAME_PERIOD_S);
        nextFrame_ = 0;
        outputStarted(now);
    }
}

// This is the earlier of the pending answer and the next frame of the running output. answerDue_
// goes back to NEVER once the answer has been sent.
SimTime Em61Instrument::nextDue() const {
    if (!powered_) return NEVER;
    SimTime due = answerDue_;
    if (output_ == Output::Stream) due = std::min(due, nthTick(streamStart_, nextFrame_, EM61_FRAME_PERIOD_S));
    else if (output_ != Output::None) due = std::min(due, nextOtherDue());
    return due;
}

// A change of power drops any half-received command, the output and an unsent answer, so the
// program must repeat the handshake. Setting the state it already has changes nothing.
void Em61Instrument::setPowered(bool on, SimTime) {
    if (on == powered_) return;
    powered_ = on;
    commandH_ = false;
    output_ = Output::None;
    pendingAnswer_.clear();
    answerDue_ = NEVER;
}

// The marker counts as held while the key press lasts (until heldUntil_) or while any scripted
// window covers t. Windows are half-open, from start up to but not including end.
char Em61Instrument::letterAt(SimTime t) const {
    const bool pressed = t < heldUntil_ || std::any_of(settings_.markerPressed.begin(), settings_.markerPressed.end(),
                                                       [t](const TimeWindow& w) { return w.contains(t); });
    return pressed ? markerLetter(settings_.mode) : settings_.mode;
}

// The lift key holds the coils up regardless of the scripted windows.
bool Em61Instrument::liftedAt(SimTime t) const {
    return liftedByKey_ || std::any_of(settings_.lifted.begin(), settings_.lifted.end(),
                                       [t](const TimeWindow& w) { return w.contains(t); });
}

// The voltage drains linearly with simulated time and is clamped at 0 V. For example, 12.5 V
// draining 0.2 V per hour gives 12.3 V after one hour, and 12.3 × 6.66757 = 82.01 rounds to 82
// counts.
int Em61Instrument::batteryCountsAt(SimTime t) const {
    const double volts = settings_.batteryVolts - settings_.batteryDrainPerHour * toSeconds(t) / 3600.0;
    return static_cast<int>(std::lround(std::max(volts, 0.0) * EM61_BATTERY_COUNTS_PER_VOLT));
}

// The value modulo 3 is 0, 1 or 2, and subtracting 1 gives -1, 0 or +1. Without noise nothing is
// drawn, so the generator does not advance.
int Em61Instrument::currentJitter(bool withNoise) {
    return withNoise ? static_cast<int>(currentJitter_() % 3) - 1 : 0;
}

void Em61Instrument::emitDue(SimTime now, std::string& out) {
    if (!powered_) return;
    // The answer is appended before any frames, so in a single call it reaches the wire first.
    if (answerDue_ <= now) {
        out += pendingAnswer_;
        pendingAnswer_.clear();
        answerDue_ = NEVER;
    }
    if (output_ != Output::Stream) {
        if (output_ != Output::None) emitOther(now, out);
        return;
    }
    SimTime due = nthTick(streamStart_, nextFrame_, EM61_FRAME_PERIOD_S);
    // When more than a second behind, whole periods are skipped. For example, 2 s late gives 2 /
    // 0.05508 ≈ 36.3, so 36 frames are skipped and the loop below sends only the few still due.
    if (now - due > MAX_CATCH_UP) {
        nextFrame_ += static_cast<int64_t>(toSeconds(now - due) / EM61_FRAME_PERIOD_S);
        due = nthTick(streamStart_, nextFrame_, EM61_FRAME_PERIOD_S);
    }
    while (due <= now) {
        // Each frame is built and stamped at its own tick time, not at `now`, so its content
        // matches the moment it was due.
        send(due, out);
        due = nthTick(streamStart_, ++nextFrame_, EM61_FRAME_PERIOD_S);
    }
}

void Em61Instrument::send(SimTime due, std::string& out) {
    const auto frame = frameAt(due);
    out += wireBytes(frame);
    ++framesSent_;
    if (!frameLog_) return;
    // Reads a big-endian signed 16-bit word from two frame bytes.
    const auto word = [&](int at) { return static_cast<int16_t>((frame[at] << 8) | frame[at + 1]); };
    std::fprintf(frameLog_, "%.6f %c", toSeconds(due), static_cast<char>(frame[0]));
    for (int i = 0; i < 4; ++i) {
        // Shifts byte 1 so that gate i's two-bit field lands in the lowest bits (the top pair for
        // gate 0). rangeDivisor receives the shifted byte.
        const uint8_t code = static_cast<uint8_t>(frame[1] >> (6 - 2 * i));
        std::fprintf(frameLog_, " %.4f", word(2 + 2 * i) * millivoltsPerCount() / rangeDivisor(code, i));
    }
    std::fprintf(frameLog_, " %d\n", word(10));
    // Flushing after every line keeps the log complete if the process stops abruptly.
    std::fflush(frameLog_);
}

}  // namespace velox::sim

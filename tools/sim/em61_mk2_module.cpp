/*
 * Models the EM61-MK2: gatesAt spreads the signal model's early and late values over four gates
 * with offsets, contentAt divides them by the gain of the mode, model and coil and scales them by
 * current, and frameAt encodes them with the letter. The output chosen after "H" (stream, polled
 * or wheel) drives when frames go out. Polls queue reply times in polls_, and wheel frames are
 * timed by finding when the walk reaches each further step of distance. The wheelFrame_ flag is
 * set only while emitOther sends wheel frames, which tells frameAt to use wheel letters.
 */
#include "tools/sim/em61_mk2_module.h"

#include <algorithm>
#include <cmath>

namespace velox::sim {

namespace {

constexpr int HIGH_POWER = 1;
constexpr int HIGH_POWER_NCC = 3;
constexpr int STANDARD_NCC = 2;

bool highPower(int model) { return model == HIGH_POWER || model == HIGH_POWER_NCC; }
bool selfCompensating(int model) { return model == STANDARD_NCC || model == HIGH_POWER_NCC; }

// How the instrument scales a gate before sending it: divided by its gain,
// and multiplied by current / reference unless the coil compensates itself.
struct GateScaling {
    std::array<double, 4> gain{};
    double referenceCurrent = 3000.0;
};

// A High Power coil's two current ranges: the upper one from `rangeFrom` counts.
struct HighPowerCoil {
    std::array<double, 4> gain;
    double rangeFrom;
    double upperReference;
    double lowerReference;
};

HighPowerCoil highPowerCoil(int sensorSize) {
    switch (sensorSize) {
        // Each High Power coil size has its own gains, a current count at which the upper range
        // begins, and reference currents for both ranges. Any size other than 1 or 2 takes the
        // default set.
        case 1: return {{1.72, 2.54, 3.74, 6.07}, 1650.0, 2230.0, 1123.0};
        case 2: return {{1.33, 2.0349, 3.00181, 2.50705}, 2600.0, 3729.0, 1920.0};
        default: return {{1.72, 2.54, 3.74, 6.07}, 1350.0, 1840.0, 920.0};
    }
}

// `mode` is the gate mode the frame's letter stands for (T, D, E or F).
GateScaling gateScaling(char mode, int model, int sensorSize, double current) {
    GateScaling s;
    if (mode == 'E' || mode == 'F') {
        // Modes E and F use fixed gains and a reference of 1800, whatever the model or coil.
        s.gain = {0.9025, 1.363, mode == 'E' ? 2.026795 : 2.043, mode == 'E' ? 3.018856 : 12.152};
        s.referenceCurrent = 1800.0;
        return s;
    }
    if (highPower(model)) {
        const HighPowerCoil coil = highPowerCoil(sensorSize);
        s.gain = coil.gain;
        // For example, on the default coil a current of 1400 ≥ 1350 uses the upper reference 1840,
        // while 1300 uses 920.
        s.referenceCurrent = current >= coil.rangeFrom ? coil.upperReference : coil.lowerReference;
    } else {
        s.gain = {2.0, 2.0, 2.0, mode == 'D' ? 4.0 : 2.0};
    }
    // The 1 x 0.5 m coil's differential gate.
    if (mode == 'D' && sensorSize == 0) s.gain[3] *= highPower(model) ? 1.114 * 1.112 : 1.114 / 1.112;
    return s;
}

// The gate mode of a letter: marker and wheel letters stand for T or D.
char modeOf(char letter) {
    // Letters with no case here, including the T-mode wheel letters, fall back to mode T.
    switch (letter) {
        case 'N':
        case 'j':
        case 'k':
        case 'D': return 'D';
        case 'P':
        case 'E': return 'E';
        case 'Q':
        case 'F': return 'F';
        default: return 'T';
    }
}

// The "OV" output's current report is this much too high.
double ovCurrentFactor(int model) { return highPower(model) ? 1.152 : 1.047; }

// Four gates of a decay that falls from `early` to `late`.
std::array<double, 4> decayGates(double early, double late) {
    std::array<double, 4> g{};
    for (int i = 0; i < 4; ++i) {
        const double at = i / 3.0;
        // Both ends positive give a geometric fall. For example, early 8 and late 1 give 8, 4, 2,
        // 1. Otherwise a linear ramp is used, because a power of a non-positive ratio would not be
        // defined.
        g[i] = early > 0.0 && late > 0.0 ? early * std::pow(late / early, at) : early + (late - early) * at;
    }
    return g;
}

}  // namespace

int em61Mk2NominalCurrent(int model, int sensorSize) {
    // Standard models return 3000. High Power models return the coil's upper reference, for
    // example 3729 for size 2.
    if (!highPower(model)) return 3000;
    return static_cast<int>(highPowerCoil(sensorSize).upperReference);
}

Em61Mk2Module::Em61Mk2Module(const Em61Settings& settings, const WalkModel& walk, SignalModel& signal, uint64_t seed)
    : Em61Instrument(settings, walk, signal, seed) {
    // A zero or negative setting takes the nominal current of the model and coil.
    if (settings_.currentCounts <= 0) settings_.currentCounts = em61Mk2NominalCurrent(settings_.model, settings_.sensorSize);
    // The negated comparison also replaces NaN, not just zero or negative steps.
    if (!(settings_.wheelStep > 0.0)) settings_.wheelStep = 0.2;
}

std::array<double, 4> Em61Mk2Module::gatesAt(SimTime t, char letter, bool withNoise) {
    // The single coil is asked for as coil 0 of 1 on the walk.
    GateValues g = liftedAt(t) ? GateValues{} : signal_.response(walk_.coilAt(toSeconds(t), 0, 1), 0);
    if (withNoise) g = signal_.withNoise(g);
    std::array<double, 4> gates = decayGates(g.early, g.late);
    // Mode D: the fourth gate is the difference of the upper coil, a
    // fraction of the first gate.
    if (modeOf(letter) == 'D') gates[3] = 0.3 * gates[0];
    for (size_t i = 0; i < gates.size(); ++i) gates[i] += settings_.offsets[i];
    return gates;
}

Em61FrameContent Em61Mk2Module::contentAt(SimTime t, char letter, bool withNoise) {
    Em61FrameContent content;
    content.letter = letter;
    content.batteryCounts = batteryCountsAt(t);
    const int current = settings_.currentCounts + currentJitter(withNoise);
    // Only the reported current is inflated, for example 3000 × 1.047 = 3141 on a Standard model.
    // The gate scaling below uses the true current.
    content.currentCounts = settings_.answer == HandshakeAnswer::OV
                                ? static_cast<int>(std::lround(current * ovCurrentFactor(settings_.model)))
                                : current;
    const GateScaling scaling = gateScaling(modeOf(letter), settings_.model, settings_.sensorSize, current);
    // Self-compensating models send gates without current scaling.
    const double byCurrent = selfCompensating(settings_.model) ? 1.0 : current / scaling.referenceCurrent;
    const std::array<double, 4> gates = gatesAt(t, letter, withNoise);
    // For example, a Standard model in mode T at 3000 counts (reference 3000, gain 2) sends a 10
    // mV gate as 5 mV.
    for (size_t i = 0; i < gates.size(); ++i) content.millivolts[i] = gates[i] / scaling.gain[i] * byCurrent;
    return content;
}

std::array<uint8_t, EM61_WIRE_BYTES> Em61Mk2Module::frameAt(SimTime t) {
    char letter = letterAt(t);
    if (wheelFrame_) {
        // Any letter other than the plain mode letter means letterAt found the marker held.
        const bool marker = letter != settings_.mode;
        const bool differential = modeOf(settings_.mode) == 'D' || modeOf(settings_.mode) == 'F';
        letter = differential ? (marker ? 'k' : 'j') : (marker ? 'K' : 'J');
    }
    return encodeEm61Frame(contentAt(t, letter, true), EM61_MK2_MV_PER_COUNT);
}

Em61Instrument::Output Em61Mk2Module::outputAfter(char command) const {
    if (command == 'W') return Output::Wheel;
    if (command != 'X') return Output::None;
    // "OK" leads to the polled output. "OV" and no answer both lead to the stream.
    return settings_.answer == HandshakeAnswer::OK ? Output::Polled : Output::Stream;
}

void Em61Mk2Module::outputStarted(SimTime now) {
    // Every output start discards queued polls and the wheel count from the previous output.
    polls_.clear();
    wheelFrames_ = 0;
    nextWheelFrame_ = NEVER;
    if (output() != Output::Wheel) return;
    wheelStartDistance_ = walk_.distanceAt(toSeconds(now));
    // The first wheel frame falls when the walk is one wheelStep beyond the distance at the start.
    nextWheelFrame_ = timeAtDistance(wheelStartDistance_ + settings_.wheelStep, now);
}

void Em61Mk2Module::onByte(char c, SimTime now) {
    // Only "A" during the polled output queues a frame, due 6 ms after the poll arrives.
    if (c == 'A' && output() == Output::Polled) polls_.push_back(now + EM61_MK2_POLL_REPLY);
}

SimTime Em61Mk2Module::nextOtherDue() const {
    if (output() == Output::Polled) return polls_.empty() ? NEVER : polls_.front();
    if (output() == Output::Wheel) return nextWheelFrame_;
    return NEVER;
}

void Em61Mk2Module::emitOther(SimTime now, std::string& out) {
    // Poll frames go out before wheelFrame_ is set, so they keep the normal letters.
    while (!polls_.empty() && polls_.front() <= now) {
        send(polls_.front(), out);
        polls_.pop_front();
    }
    if (output() != Output::Wheel) return;
    wheelFrame_ = true;
    while (nextWheelFrame_ <= now) {
        send(nextWheelFrame_, out);
        ++wheelFrames_;
        // The target distance is computed from the start and the frame count, not by adding to the
        // last target, so rounding does not accumulate. For example, start 3.0 and step 0.2 after
        // two frames gives 3.6.
        const double next = wheelStartDistance_ + (wheelFrames_ + 1) * settings_.wheelStep;
        nextWheelFrame_ = timeAtDistance(next, nextWheelFrame_);
    }
    wheelFrame_ = false;
}

// Doubles a window starting at 0.1 s until the walk passes `distance`, then bisects for up to 50
// steps or until the window is 0.1 µs. This relies on distanceAt never decreasing. Returning
// `high` gives a time at which the distance has been reached.
SimTime Em61Mk2Module::timeAtDistance(double distance, SimTime from) const {
    double low = toSeconds(from);
    double high = low + 0.1;
    while (walk_.distanceAt(high) < distance) high = low + 2.0 * (high - low);
    for (int i = 0; i < 50 && high - low > 1e-7; ++i) {
        const double middle = (low + high) / 2.0;
        (walk_.distanceAt(middle) < distance ? low : high) = middle;
    }
    return fromSeconds(high);
}

}  // namespace velox::sim

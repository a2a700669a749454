#pragma once
// The EM61-LX2 instrument: waits for "H" then "X", answers "OK" (or "OV", or
// nothing) and streams one frame every 55.078 ms from then on, measuring the
// walked path through the signal model. "H" alone stops the stream until the
// next "X"; after being switched off it waits for the handshake again.
// Each channel carries the instrument's own offset; with the coils lifted
// from the ground the soil and the targets vanish and the offsets stay.

#include "tools/sim/em61_instrument.h"

namespace velox::sim {

// Transmitter current in counts at which the instrument's reported gates
// equal the nominal response (low and high power).
inline constexpr double EM61_NOMINAL_CURRENT_LOW = 1585.6;
inline constexpr double EM61_NOMINAL_CURRENT_HIGH = 3171.2;
inline constexpr int EM61_HIGH_POWER_ABOVE = 2212;

class Em61Lx2Module final : public Em61Instrument {
public:
    Em61Lx2Module(const Em61Settings& settings, const WalkModel& walk, SignalModel& signal, uint64_t seed);

    std::string_view name() const override { return "em61-lx2"; }

    // What the frame due at `t` contains; without noise (and current jitter)
    // it is the model's exact value, which the tests compare with decoded frames.
    Em61FrameContent contentAt(SimTime t, bool withNoise);

private:
    std::array<uint8_t, EM61_WIRE_BYTES> frameAt(SimTime t) override {
        return encodeEm61Frame(contentAt(t, true));
    }
    double millivoltsPerCount() const override { return EM61_MV_PER_COUNT; }
};

}  // namespace velox::sim

#pragma once
// The EM61-MK2 instrument: one coil with four time gates. After "H","X" it
// answers "OK" and then sends one frame for each poll "A", or answers "OV"
// and streams a frame every 55.078 ms. After "H","W" it answers as to "X"
// and sends a frame each time the survey wheel has turned `wheelStep`
// metres, with the wheel letters J (mode T) and j (mode D), K and k while
// the marker is held. The instrument scales each gate by the calibration of
// its mode, model, coil size and current range before it sends it, and its
// "OV" output reports the current too high by its model's divisor; the
// program's decoder undoes both.

#include <deque>

#include "tools/sim/em61_instrument.h"

namespace velox::sim {

// Poll to frame: the instrument's reply time.
inline constexpr SimTime EM61_MK2_POLL_REPLY = std::chrono::milliseconds(6);

// The nominal current of a model and coil (in counts), at which its gates
// are sent unscaled by the current.
int em61Mk2NominalCurrent(int model, int sensorSize);

class Em61Mk2Module final : public Em61Instrument {
public:
    Em61Mk2Module(const Em61Settings& settings, const WalkModel& walk, SignalModel& signal, uint64_t seed);

    std::string_view name() const override { return "em61-mk2"; }

    // The four gates in millivolts at `t` as the program should decode them
    // (with the instrument's offsets); without noise the model's exact values.
    std::array<double, 4> gatesAt(SimTime t, char letter, bool withNoise);
    // The frame due at `t` with `letter`: the gates scaled as the instrument sends them.
    Em61FrameContent contentAt(SimTime t, char letter, bool withNoise);

private:
    std::array<uint8_t, EM61_WIRE_BYTES> frameAt(SimTime t) override;
    double millivoltsPerCount() const override { return EM61_MK2_MV_PER_COUNT; }
    Output outputAfter(char command) const override;
    void onByte(char c, SimTime now) override;
    void emitOther(SimTime now, std::string& out) override;
    SimTime nextOtherDue() const override;
    void outputStarted(SimTime now) override;

    // The time after `from` at which the wheel has rolled to `distance`.
    SimTime timeAtDistance(double distance, SimTime from) const;

    std::deque<SimTime> polls_;  // frames owed for polls, by due time
    double wheelStartDistance_ = 0.0;
    int64_t wheelFrames_ = 0;
    SimTime nextWheelFrame_ = NEVER;
    bool wheelFrame_ = false;  // the frame being made is a wheel frame
};

}  // namespace velox::sim

#pragma once
// What the stand-in's EM61 instruments share: the "H" command byte and what
// follows it ("X" answers "OK", "OV" or nothing and starts the output of the
// model; "H" alone stops it), the stream of one frame every 55.078 ms, the
// marker, the coils lifted from the ground, the battery and the frame log.
// After being switched off an instrument waits for the handshake again.
// The models differ in what a frame holds and in the outputs they offer
// besides the stream.

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tools/sim/device_module.h"
#include "tools/sim/em61_encoder.h"
#include "tools/sim/signal_model.h"
#include "tools/sim/walk_model.h"

namespace velox::sim {

inline constexpr double EM61_FRAME_PERIOD_S = 0.055078211059704785;
// Battery byte counts per volt.
inline constexpr double EM61_BATTERY_COUNTS_PER_VOLT = 6.66757;

enum class HandshakeAnswer { OK, OV, NONE };

struct TimeWindow {
    SimTime start{0};
    SimTime end{0};
    bool contains(SimTime t) const { return t >= start && t < end; }
};

// Settings of both EM61 models; each uses what it has.
struct Em61Settings {
    int sensorCount = 2;  // EM61-LX2
    HandshakeAnswer answer = HandshakeAnswer::OK;
    char mode = 'T';
    int currentCounts = 1536;  // EM61-MK2: 0 takes the model's nominal current
    double batteryVolts = 12.5;
    double batteryDrainPerHour = 0.2;
    std::vector<TimeWindow> markerPressed;
    // Millivolts at the nominal current: EM61-LX2 E, L (left), E, L (right);
    // EM61-MK2 channels 1 to 4.
    std::array<double, 4> offsets{};
    std::vector<TimeWindow> lifted;  // the coils held in the air
    // EM61-MK2 only.
    int model = 0;             // 0 Standard, 1 High Power, 2 Standard N.C.C., 3 High Power N.C.C.
    int sensorSize = 0;        // 0 "1 x 0.5 m" … 4 "Hand Held"
    double wheelStep = 0.2;    // metres walked between two wheel frames
};

class Em61Instrument : public InstrumentModule {
public:
    void receive(std::string_view bytes, SimTime now) override;
    void emitDue(SimTime now, std::string& out) override;
    SimTime nextDue() const override;
    void setPowered(bool on, SimTime now) override;
    void pressMarker(SimTime until) override { heldUntil_ = until; }
    bool toggleLift() override { return liftedByKey_ = !liftedByKey_; }
    // A line per frame: simulated seconds, the letter, the four gates in
    // millivolts as the frame carries them and the current word.
    void setFrameLog(std::FILE* log) override { frameLog_ = log; }

    bool liftedAt(SimTime t) const;
    bool streaming() const { return output_ == Output::Stream; }
    int64_t framesSent() const { return framesSent_; }

protected:
    // What the instrument sends after "H" and a command byte.
    enum class Output { None, Stream, Polled, Wheel };

    Em61Instrument(const Em61Settings& settings, const WalkModel& walk, SignalModel& signal, uint64_t seed);

    // The frame due at `t`, as the instrument sends it.
    virtual std::array<uint8_t, EM61_WIRE_BYTES> frameAt(SimTime t) = 0;
    // Millivolts of one count of a gate word with range code 0.
    virtual double millivoltsPerCount() const = 0;
    // The output a command byte after "H" starts; None when the byte is no command.
    virtual Output outputAfter(char command) const { return command == 'X' ? Output::Stream : Output::None; }
    // A byte that is no part of a command pair, while the output is on.
    virtual void onByte(char, SimTime) {}
    // The frames of the polled and wheel outputs due by `now`, and when the next one is.
    virtual void emitOther(SimTime, std::string&) {}
    virtual SimTime nextOtherDue() const { return NEVER; }
    // The output has just started (`now`).
    virtual void outputStarted(SimTime) {}

    // The mode letter, or its marker letter while the marker is held.
    char letterAt(SimTime t) const;
    int batteryCountsAt(SimTime t) const;
    // ±1 count of transmitter-current jitter, or 0 without noise.
    int currentJitter(bool withNoise);
    // Appends the frame due at `due` and logs it.
    void send(SimTime due, std::string& out);
    Output output() const { return output_; }

    Em61Settings settings_;
    const WalkModel& walk_;
    SignalModel& signal_;

private:
    std::mt19937_64 currentJitter_;
    bool powered_ = true;
    bool commandH_ = false;
    Output output_ = Output::None;
    std::string pendingAnswer_;
    SimTime answerDue_ = NEVER;
    SimTime streamStart_{0};
    int64_t nextFrame_ = 0;
    int64_t framesSent_ = 0;
    SimTime heldUntil_{0};
    bool liftedByKey_ = false;
    std::FILE* frameLog_ = nullptr;
};

}  // namespace velox::sim

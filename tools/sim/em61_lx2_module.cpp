/*
 * Builds EM61-LX2 frame content: for each of one or two coils it takes the coil's position on the
 * walk, reads the early and late gates from the signal model, adds the per-channel offsets and
 * scales by the jittered current over the nominal current. Timing, the handshake and encoding stay
 * with the base class.
 */
#include "tools/sim/em61_lx2_module.h"

#include <algorithm>

namespace velox::sim {

Em61Lx2Module::Em61Lx2Module(const Em61Settings& settings, const WalkModel& walk, SignalModel& signal, uint64_t seed)
    : Em61Instrument(settings, walk, signal, seed) {
    // Clamping keeps the coil loop within two coils, and so within the four millivolt channels and
    // offsets.
    settings_.sensorCount = std::clamp(settings_.sensorCount, 1, 2);
}

Em61FrameContent Em61Lx2Module::contentAt(SimTime t, bool withNoise) {
    Em61FrameContent content;
    content.letter = letterAt(t);
    content.batteryCounts = batteryCountsAt(t);
    content.currentCounts = settings_.currentCounts + currentJitter(withNoise);
    // The gates grow with the transmitter current; the program scales them
    // back to the nominal current.
    const double nominal =
        settings_.currentCounts > EM61_HIGH_POWER_ABOVE ? EM61_NOMINAL_CURRENT_HIGH : EM61_NOMINAL_CURRENT_LOW;
    const double scale = content.currentCounts / nominal;
    const double seconds = toSeconds(t);
    const bool lifted = liftedAt(t);
    for (int coil = 0; coil < settings_.sensorCount; ++coil) {
        const SitePoint at = walk_.coilAt(seconds, coil, settings_.sensorCount);
        // Lifted coils lose the soil and target response, but the offsets below are still added
        // and scaled.
        GateValues g = lifted ? GateValues{} : signal_.response(at, coil);
        if (withNoise) g = signal_.withNoise(g);
        content.millivolts[2 * coil] = (g.early + settings_.offsets[2 * coil]) * scale;
        content.millivolts[2 * coil + 1] = (g.late + settings_.offsets[2 * coil + 1]) * scale;
    }
    return content;
}

}  // namespace velox::sim

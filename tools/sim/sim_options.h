#pragma once
// The stand-in's command line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim/em61_instrument.h"
#include "tools/sim/fault_schedule.h"
#include "tools/sim/gps_module.h"
#include "tools/sim/signal_model.h"
#include "tools/sim/walk_model.h"

namespace velox::sim {

// The instrument the stand-in plays (the family's other instruments come with their programs).
enum class SimInstrument { Em61Lx2, Em61Mk2 };

struct SimOptions {
    std::filesystem::path programData;  // empty: the program's own rule
    uint64_t seed = 1;
    double speed = 1.0;                  // simulated seconds per real second
    double duration = 0.0;               // simulated seconds; 0 runs until stopped
    bool instrument = true;
    SimInstrument instrumentKind = SimInstrument::Em61Lx2;
    int instrumentCom = 4;
    Em61Settings em;
    bool gps = true;
    int gpsCom = 6;
    GpsSettings gpsSettings;
    std::filesystem::path gpsRecord;  // the commands the GPS receiver hears, one per line; empty for none
    WalkSettings walk;
    SignalSettings signal;
    FaultSchedule faults;
    std::filesystem::path frameLog;  // every instrument frame sent, one line each; empty: none
    // Non-empty: the targets are written there as a labelled ASCII list (longitude, latitude, label).
    std::filesystem::path targetsAscii;
    // Non-empty: every byte a device puts on its line is appended to
    // <sentCopy>.<device name>, so that a test can check what a program logged.
    std::filesystem::path sentCopy;
    bool help = false;
    bool quiet = false;
};

std::optional<SimOptions> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string helpText();

}  // namespace velox::sim

/*
 * Produces GPS epochs on fixed ticks of the configured rate, built from the antenna's pose on the
 * walk, and passes each sentence through the enabled line faults. Received bytes are split into
 * command lines that are logged, reported to a listener and answered with the configured reply.
 * emitDue sends waiting replies first and then every epoch due by `now`, skipping ahead when it
 * falls far behind.
 */
#include "tools/sim/gps_module.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace velox::sim {

namespace {
constexpr SimTime MAX_CATCH_UP = std::chrono::seconds(1);
constexpr size_t OVERLONG_LENGTH = 260;
constexpr double VELOCITY_STEP_S = 0.1;
// Of a longer command line only the first bytes are kept.
constexpr size_t MAX_COMMAND_LENGTH = 512;
}  // namespace

// Only 1, 5, 10 and 20 Hz are accepted.
bool validGpsRate(int hz) { return hz == 1 || hz == 5 || hz == 10 || hz == 20; }

GpsModule::GpsModule(const GpsSettings& settings, const WalkModel& walk) : settings_(settings), walk_(walk) {
    // Any other rate falls back to 1 Hz, which also keeps period() from dividing by zero.
    if (!validGpsRate(settings_.rateHz)) settings_.rateHz = 1;
}

SimTime GpsModule::nextDue() const {
    if (!powered_) return NEVER;
    // Waiting replies make the module due at time 0, which is at or before any `now`, so they go
    // out on the next call.
    if (!replies_.empty()) return SimTime{0};
    // Epoch n falls at n / rateHz seconds of simulated time.
    return nthTick(SimTime{0}, nextEpoch_, period());
}

void GpsModule::receive(std::string_view bytes, SimTime) {
    if (!powered_) return;
    for (const char c : bytes) {
        if (c != '\n') {
            // Bytes past the limit are dropped until the line ends, but the line is still kept.
            if (partialCommand_.size() < MAX_COMMAND_LENGTH) partialCommand_ += c;
            continue;
        }
        std::string line = std::exchange(partialCommand_, {});
        // A CRLF line loses its CR. An empty line is still recorded and answered.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        commands_.push_back(line);
        if (listener_) listener_(line);
        if (!settings_.reply.empty()) replies_ += settings_.reply + "\r\n";
    }
}

void GpsModule::setPowered(bool on, SimTime now) {
    // A receiver keeps its clock; when power returns it goes on with the
    // epoch that is due next.
    powered_ = on;
    // Resumes at the next whole epoch. For example, power returning at 2.3 s at 5 Hz gives
    // ceil(11.5) = 12, an epoch at 2.4 s.
    if (on) nextEpoch_ = static_cast<int64_t>(std::ceil(toSeconds(now) / period()));
}

GpsEpoch GpsModule::epochAt(SimTime t) const {
    const double seconds = toSeconds(t);
    const Pose antenna = walk_.antennaAt(seconds);
    // Speed and course come from the antenna's displacement over the next 0.1 s.
    const Pose ahead = walk_.antennaAt(seconds + VELOCITY_STEP_S);
    GpsEpoch e;
    e.utcSeconds = settings_.utcStart + seconds;
    e.day = settings_.day;
    e.month = settings_.month;
    e.year = settings_.year;
    e.position = walk_.toGeodetic(antenna.position);
    e.gridEasting = GRID_FALSE_EASTING + antenna.position.east;
    e.gridNorthing = GRID_FALSE_NORTHING + antenna.position.north;
    e.quality = settings_.quality;
    e.satellites = settings_.satellites;
    e.dilution = settings_.dilution;
    const double de = ahead.position.east - antenna.position.east;
    const double dn = ahead.position.north - antenna.position.north;
    e.speed = std::hypot(de, dn) / VELOCITY_STEP_S;
    // The course is measured clockwise from north and wrapped to [0, 360). For example, movement
    // due east gives atan2(1, 0) = 90°.
    e.course = std::fmod(std::atan2(de, dn) * 180.0 / std::numbers::pi + 360.0, 360.0);
    e.slamCount = settings_.satellites;
    for (int i = 0; i < 3; ++i) e.slamValues[i] = settings_.dilution * 0.01 * (i + 1);
    return e;
}

std::string GpsModule::damaged(std::string line) const {
    if (faults_.badChecksum) {
        // The second character after '*' is changed only if the line reaches that far.
        if (const size_t star = line.rfind('*'); star != std::string::npos && star + 2 < line.size()) {
            // Any other value will do: flip the low digit.
            line[star + 2] = line[star + 2] == '0' ? '1' : '0';
        }
    }
    if (faults_.noDollar && !line.empty() && line.front() == '$') line.erase(0, 1);
    return line;
}

void GpsModule::emitDue(SimTime now, std::string& out) {
    if (!powered_) return;
    out += std::exchange(replies_, {});
    SimTime due = nthTick(SimTime{0}, nextEpoch_, period());
    if (now - due > MAX_CATCH_UP) {
        // Jumps to the latest epoch at or before `now`. For example, at 1 Hz and now = 5.25 s,
        // only epoch 5 is sent.
        nextEpoch_ = static_cast<int64_t>(std::floor(toSeconds(now) / period()));
        due = nthTick(SimTime{0}, nextEpoch_, period());
    }
    while (due <= now) {
        // With the fault on, an over-long sentence precedes every epoch.
        if (faults_.overlong) out += overlongSentence(OVERLONG_LENGTH);
        for (std::string& line : epochSentences(settings_.output, epochAt(due))) out += damaged(std::move(line));
        ++epochsSent_;
        ++nextEpoch_;
        due = nthTick(SimTime{0}, nextEpoch_, period());
    }
}

}  // namespace velox::sim

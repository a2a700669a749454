/*
 * Runs the simulated devices in one loop. Each slot pairs a device module with its pseudo-terminal
 * port and the three fault kinds that switch it off, flood it with noise or unplug it. The
 * constructor builds the modules over one shared walk and signal model; start() opens the output
 * files and plugs the ports and must come before run(). Each pass of run() reads simulated time as
 * real time since start scaled by the speed, applies faults, reads keys, exchanges bytes with
 * every slot, then sleeps in ppoll until the next due event, port or key input, or a byte from
 * requestStop on the wake pipe.
 */
#include "tools/sim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "tools/sim/em61_lx2_module.h"
#include "tools/sim/em61_mk2_module.h"

namespace velox::sim {

namespace {
// While a noise fault is on, a burst of random bytes goes out this often.
constexpr double NOISE_PERIOD_S = 0.2;
// Inclusive bounds of a burst length in bytes.
constexpr int NOISE_BURST_MIN = 4;
constexpr int NOISE_BURST_MAX = 40;
// How long the marker key holds the marker, in simulated time.
constexpr double MARKER_KEY_HOLD_S = 0.5;

// Milliseconds of the monotonic clock in 32 bits, as programs stamp what they read.
uint32_t monotonicTick() {
    // Truncated to 32 bits, so the tick wraps after 2^32 ms, about 49.7 days.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}
}  // namespace

// The walk takes the global seed in place of its own; the signal model and the noise generator get
// the seed XORed with different constants so their random streams differ for one seed.
Simulator::Simulator(const SimOptions& options)
    : options_(options),
      walk_([&] {
          WalkSettings w = options.walk;
          w.seed = options.seed;
          return w;
      }()),
      signal_(options.signal, options.seed ^ 0x51'9a1ULL),
      noiseRng_(options.seed ^ 0x0015eULL) {
    // A non-positive speed would freeze simulated time and make the deadline division in waitUntil
    // meaningless.
    if (options_.speed <= 0.0) options_.speed = 1.0;
    if (options_.instrument) {
        // modules_ owns each module; instrument_ and the slot keep raw pointers, which stay valid
        // because moving the unique_ptr does not move the object.
        std::unique_ptr<InstrumentModule> em;
        if (options_.instrumentKind == SimInstrument::Em61Mk2)
            em = std::make_unique<Em61Mk2Module>(options_.em, walk_, signal_, options_.seed);
        else
            em = std::make_unique<Em61Lx2Module>(options_.em, walk_, signal_, options_.seed);
        instrument_ = em.get();
        slots_.push_back({em.get(), std::make_unique<PtyPort>(options_.instrumentCom), FaultKind::INSTRUMENT_OFF,
                          FaultKind::INSTRUMENT_NOISE, FaultKind::INSTRUMENT_UNPLUG});
        modules_.push_back(std::move(em));
    }
    if (options_.gps) {
        auto gps = std::make_unique<GpsModule>(options_.gpsSettings, walk_);
        gps_ = gps.get();
        // A failed open is reported by start(), not here.
        if (!options_.gpsRecord.empty()) gpsRecord_.open(options_.gpsRecord, std::ios::app);
        // The listener captures this, so the Simulator must outlive the GPS module, which it owns.
        gps->setCommandListener([this](const std::string& command) {
            if (gpsRecord_.is_open()) gpsRecord_ << command << '\n' << std::flush;
            note("gps received \"" + command + "\"");
        });
        slots_.push_back({gps.get(), std::make_unique<PtyPort>(options_.gpsCom), FaultKind::GPS_OFF,
                          FaultKind::GPS_NOISE, FaultKind::GPS_UNPLUG});
        modules_.push_back(std::move(gps));
    }
    // Non-blocking so requestStop never blocks and the drain in waitUntil stops once the pipe is
    // empty; on failure both ends become -1 and stopping waits for the next deadline.
    if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

Simulator::~Simulator() {
    for (Slot& slot : slots_) {
        slot.port->unplug();
        if (slot.sentCopy) std::fclose(slot.sentCopy);
        if (slot.sentTimes) std::fclose(slot.sentTimes);
    }
    for (const int fd : wakePipe_)
        if (fd >= 0) ::close(fd);
    if (frameLog_) std::fclose(frameLog_);
}

// Target i is labelled T(i+1), with nine decimals of degrees per line; lines end in CR LF.
std::string labelledTargetList(const WalkModel& walk, const std::vector<BuriedTarget>& targets) {
    std::string list = "/ velox-sim targets: longitude, latitude, label\r\n";
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const GeoPoint at = walk.toGeodetic(targets[i].position);
        char line[96];
        std::snprintf(line, sizeof line, "%.9f,%.9f,T%zu\r\n", at.longitude, at.latitude, i + 1);
        list += line;
    }
    return list;
}

// Files come before ports, so an unwritable path fails before any port is registered; the first
// failure returns false with `error` set.
bool Simulator::start(std::string& error) {
    if (!options_.targetsAscii.empty()) {
        std::FILE* file = std::fopen(options_.targetsAscii.c_str(), "wb");
        const std::string list = labelledTargetList(walk_, options_.signal.targets);
        const bool written = file && std::fwrite(list.data(), 1, list.size(), file) == list.size();
        if (file) std::fclose(file);
        if (!written) {
            error = "cannot write " + options_.targetsAscii.string();
            return false;
        }
    }
    if (instrument_ && !options_.frameLog.empty()) {
        frameLog_ = std::fopen(options_.frameLog.c_str(), "w");
        if (!frameLog_) {
            error = "cannot write the frame log " + options_.frameLog.string();
            return false;
        }
        instrument_->setFrameLog(frameLog_);
    }
    if (gps_ && !options_.gpsRecord.empty() && !gpsRecord_.is_open()) {
        error = "cannot write " + options_.gpsRecord.string();
        return false;
    }
    // The copy name is the prefix, a dot and the module name; append mode lets a second run
    // continue an earlier copy.
    for (Slot& slot : slots_) {
        if (!slot.port->plug(error)) return false;
        if (!options_.sentCopy.empty()) {
            const std::string copy = options_.sentCopy.string() + "." + std::string(slot.module->name());
            slot.sentCopy = std::fopen(copy.c_str(), "ab");
            slot.sentTimes = std::fopen((copy + ".times").c_str(), "ab");
            if (!slot.sentCopy || !slot.sentTimes) {
                error = "cannot write " + copy + " and its .times";
                return false;
            }
        }
        note(std::string(slot.module->name()) + " on COM" + std::to_string(slot.port->comNumber()) + " (" +
             slot.port->slavePath() + ")");
    }
    // Set last, so simulated time zero is when the ports are ready.
    realStart_ = std::chrono::steady_clock::now();
    return true;
}

// The flag ends the loop; the byte wakes a ppoll that may be sleeping until a distant deadline.
void Simulator::requestStop() {
    stop_.store(true);
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &byte, 1);
    }
}

SimTime Simulator::simNow() const {
    const auto real = std::chrono::steady_clock::now() - realStart_;
    // Nanoseconds of real time times the speed: 1.5 s real at speed 2 is 3 s simulated.
    return SimTime(static_cast<int64_t>(std::chrono::duration<double, std::nano>(real).count() * options_.speed));
}

void Simulator::note(const std::string& text) const {
    if (!options_.quiet) std::fprintf(stderr, "velox-sim: %s\n", text.c_str());
}

// Acts only on changes, so each switch-off, unplug or replug calls the module and prints a note
// once.
void Simulator::applyFaults(SimTime now) {
    const FaultSchedule& faults = options_.faults;
    for (Slot& slot : slots_) {
        const bool off = faults.active(slot.offFault, now);
        if (off != slot.off) {
            slot.off = off;
            slot.module->setPowered(!off, now);
            note(std::string(slot.module->name()) + (off ? " switched off" : " switched on"));
        }
        const bool unplugged = faults.active(slot.unplugFault, now);
        if (unplugged != slot.unplugged) {
            slot.unplugged = unplugged;
            std::string error;
            if (unplugged) {
                slot.port->unplug();
                note(std::string(slot.module->name()) + " unplugged");
            } else if (slot.port->plug(error)) {
                note(std::string(slot.module->name()) + " plugged in again at " + slot.port->slavePath());
            } else {
                note(error);
            }
        }
        const bool noisy = faults.active(slot.noiseFault, now);
        if (!noisy) {
            slot.nextNoise = NEVER;
        } else if (slot.nextNoise == NEVER) {
            slot.nextNoise = now;
        }
    }
    if (gps_) {
        // GPS line faults are passed on every pass, whether or not they changed.
        gps_->setLineFaults({faults.active(FaultKind::GPS_BAD_CHECKSUM, now), faults.active(FaultKind::GPS_NO_DOLLAR, now),
                             faults.active(FaultKind::GPS_OVERLONG, now)});
    }
}

void Simulator::exchange(Slot& slot, SimTime now) {
    // Input is handed over before output is built, so a reply to a command can leave in the same
    // pass.
    const std::string commands = slot.port->receiveAvailable();
    if (!commands.empty()) slot.module->receive(commands, now);
    std::string out;
    if (slot.nextNoise <= now) {
        std::uniform_int_distribution<int> length(NOISE_BURST_MIN, NOISE_BURST_MAX);
        std::uniform_int_distribution<int> byte(0, 255);
        // Noise bytes come first in `out`, ahead of the module's own output.
        for (int n = length(noiseRng_); n > 0; --n) out += static_cast<char>(byte(noiseRng_));
        slot.nextNoise = now + fromSeconds(NOISE_PERIOD_S);
    }
    slot.module->emitDue(now, out);
    // An unplugged device goes on working; its output reaches nobody.
    if (out.empty() || slot.unplugged) return;
    // send reports how many bytes it dropped; the copy keeps only the first out.size() - dropped
    // bytes, the ones that went out.
    const size_t dropped = slot.port->send(out);
    if (slot.sentCopy && dropped < out.size()) {
        std::fwrite(out.data(), 1, out.size() - dropped, slot.sentCopy);
        std::fflush(slot.sentCopy);
        // Taken after the write: the bytes were on the line by this tick.
        // The offset is where the copy now ends (it may continue an earlier copy).
        std::fprintf(slot.sentTimes, "%u %ld\n", monotonicTick(), std::ftell(slot.sentCopy));
        std::fflush(slot.sentTimes);
    }
}

void Simulator::watchKeyboard(int fd) {
    keyboardFd_ = fd;
    // A pipe is made non-blocking so read returns at once when no key waits.
    keyboardIsPipe_ = !isatty(fd);
    if (keyboardIsPipe_) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void Simulator::readKeyboard(SimTime now) {
    if (keyboardFd_ < 0) return;
    char keys[64];
    // With nothing to read, n is -1 or 0 and the loop below does nothing.
    const ssize_t n = ::read(keyboardFd_, keys, sizeof keys);
    // A pipe whose writer has gone has no more keys (a terminal reads 0 when no key waits).
    if (n == 0 && keyboardIsPipe_) keyboardFd_ = -1;
    for (ssize_t i = 0; i < n && instrument_; ++i) {
        if (keys[i] == 'm' || keys[i] == 'M') {
            // The marker stays held until half a simulated second from now.
            instrument_->pressMarker(now + fromSeconds(MARKER_KEY_HOLD_S));
            note("marker");
        } else if (keys[i] == 'l' || keys[i] == 'L') {
            note(instrument_->toggleLift() ? "coils lifted" : "coils on the ground");
        }
    }
}

SimTime Simulator::nextWake(SimTime now) const {
    SimTime wake = options_.faults.nextChange(now);
    // The earliest of the next fault change, each module's next output and each pending noise
    // burst.
    for (const Slot& slot : slots_) wake = std::min({wake, slot.module->nextDue(), slot.nextNoise});
    // The end of --duration is also a deadline, so the loop stops on time.
    if (options_.duration > 0.0) wake = std::min(wake, fromSeconds(options_.duration));
    return wake;
}

void Simulator::waitUntil(SimTime wake) {
    std::vector<pollfd> fds;
    // The wake pipe, when present, is pushed first; the check after ppoll relies on it being
    // fds[0].
    if (wakePipe_[0] >= 0) fds.push_back({wakePipe_[0], POLLIN, 0});
    if (keyboardFd_ >= 0) fds.push_back({keyboardFd_, POLLIN, 0});
    for (const Slot& slot : slots_)
        if (slot.port->plugged()) fds.push_back({slot.port->masterFd(), POLLIN, 0});

    timespec timeout{};
    timespec* limit = nullptr;
    if (wake != NEVER) {
        // Deadlines are on the steady clock, so lateness never adds up.
        const auto realDeadline =
            realStart_ + std::chrono::nanoseconds(static_cast<int64_t>(wake.count() / options_.speed));
        // A deadline already past gives a zero timeout, so ppoll only checks for input.
        const auto remaining = std::max(std::chrono::nanoseconds(0), realDeadline - std::chrono::steady_clock::now());
        timeout.tv_sec = static_cast<time_t>(remaining.count() / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(remaining.count() % 1'000'000'000);
        limit = &timeout;
    }
    // The pipe is drained so that one stop request does not wake every later poll.
    if (ppoll(fds.data(), fds.size(), limit, nullptr) > 0 && wakePipe_[0] >= 0 && (fds[0].revents & POLLIN)) {
        char drain[16];
        while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
        }
    }
}

// Stops on requestStop or once simulated time reaches --duration; the ports are unplugged on the
// way out.
void Simulator::run() {
    while (!stop_.load()) {
        const SimTime now = simNow();
        if (options_.duration > 0.0 && now >= fromSeconds(options_.duration)) break;
        applyFaults(now);
        readKeyboard(now);
        for (Slot& slot : slots_) exchange(slot, now);
        waitUntil(nextWake(now));
    }
    for (Slot& slot : slots_) slot.port->unplug();
}

}  // namespace velox::sim

// The velox-sim program as the demo and the whole-program tests start it:
// with no options it registers COM4 and COM6, sends checksum-valid GGA once a
// second along the walk, and removes its entries when terminated.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/gps_fix.h"
#include "acquisition/nmea_format.h"
#include "config/survey_config.h"
#include "geo/utm.h"
#include "platform/paths.h"
#include "test_support.h"

namespace velox {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

// The first `lines` whole lines that come after the first line feed (the
// line before it may be cut); fewer only when the port stays silent for long.
std::string readLines(int fd, size_t lines) {
    std::string got;
    size_t from = std::string::npos;  // just after the first line feed
    size_t to = std::string::npos;    // just after the last line feed wanted
    while (to == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 30'000) <= 0 || !(p.revents & POLLIN)) return {};
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return {};
        got.append(buffer, static_cast<size_t>(n));
        if (from == std::string::npos && (from = got.find('\n')) != std::string::npos) ++from;
        if (from == std::string::npos) continue;
        size_t end = from;
        for (size_t i = 0; i < lines && end != std::string::npos; ++i)
            if ((end = got.find('\n', end)) != std::string::npos) ++end;
        to = end;
    }
    return got.substr(from, to - from);
}

// Ends the child on the way out when the test stops early.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

TEST(SimProcess, DefaultRunRegistersPortsSendsMovingGgaAndCleansUpOnSigterm) {
    test::TempDataRoot root;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(VELOX_SIM_BIN, VELOX_SIM_BIN, "--quiet", static_cast<char*>(nullptr));
        _exit(127);
    }
    ChildGuard guard{child};
    const auto com4 = portMapEntry(3);
    const auto com6 = portMapEntry(5);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::is_symlink(com4) && std::filesystem::is_symlink(com6); }, 30s));

    const int fd = ::open(com6.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIFLUSH);
    constexpr size_t kFixes = 4;
    const std::string stream = readLines(fd, kFixes);
    ::close(fd);

    std::vector<GpsFix> fixes;
    SurveyConfig config;
    const GpsSentenceFormat& format = configureGpsFormat(1, 0);
    std::istringstream in(stream);
    for (std::string line; std::getline(in, line);) {
        ASSERT_TRUE(line.ends_with('\r')) << line;
        line.pop_back();
        EXPECT_TRUE(checksumMatches(line)) << line;
        EXPECT_EQ(classifyGpsLine(line, format), GpsLineKind::Position) << line;
        fixes.push_back(decodeGpsFix(line, format, config, 0));
    }
    // Whole lines, one position each; consecutive ones a second apart in
    // the receiver's time: none missing or repeated.
    ASSERT_EQ(fixes.size(), kFixes);
    SurveyZone zone;
    UtmCoordinates previous{};
    for (size_t i = 0; i < fixes.size(); ++i) {
        ASSERT_TRUE(fixes[i].valid);
        const UtmCoordinates here = projectInSurveyZone(zone, fixes[i].latitude, fixes[i].longitude);
        EXPECT_NEAR(here.easting, 500000.0, 50.0);  // the default site at 45° N 9° E
        EXPECT_NEAR(here.northing, 4982950.4, 100.0);
        if (i > 0) {
            // The receiver starts at the current time of day: a step may pass midnight.
            EXPECT_NEAR(std::fmod(*fixes[i].utcSeconds - *fixes[i - 1].utcSeconds + 86400.0, 86400.0), 1.0, 1e-6);
            EXPECT_GT(std::hypot(here.easting - previous.easting, here.northing - previous.northing), 0.5);
        }
        previous = here;
    }

    ASSERT_EQ(kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 30s));
    guard.pid = 0;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(com4) || std::filesystem::is_symlink(com4));
    EXPECT_FALSE(std::filesystem::exists(com6) || std::filesystem::is_symlink(com6));
}

TEST(SimProcess, HelpAndBadOptions) {
    const auto run = [](const std::string& args) {
        return WEXITSTATUS(std::system((std::string(VELOX_SIM_BIN) + " " + args + " >/dev/null 2>&1").c_str()));
    };
    EXPECT_EQ(run("--help"), 0);
    EXPECT_EQ(run("--rate 3"), 2);
}

}  // namespace
}  // namespace velox

// velox-sim: the device stand-in. See --help.

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/sim/simulator.h"

namespace {

// The signal handler reaches the simulator through this pointer. It is cleared once run returns.
velox::sim::Simulator* running = nullptr;

// The handler only requests a stop, so run returns normally and destructors, including the
// terminal restore, still run.
void onStopSignal(int) {
    if (running) running->requestStop();
}

// Unbuffered, silent keys on an interactive terminal; restored on exit.
class KeyboardMode {
public:
    // Only a terminal is changed. With VMIN and VTIME at 0, reads return at once even when no key
    // is waiting.
    KeyboardMode() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios keys = saved_;
        keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    // The saved settings are restored only if they were actually changed.
    ~KeyboardMode() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    bool active() const { return active_; }

private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

// Exits with 2 for bad options, 1 when the simulator fails to start, and 0 otherwise.
int main(int argc, char** argv) {
    std::string error;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto options = velox::sim::parseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "velox-sim: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(velox::sim::helpText().c_str(), stdout);
        return 0;
    }
    // PROGRAMDATA is overridden in the environment before the simulator is built.
    if (!options->programData.empty()) setenv("PROGRAMDATA", options->programData.c_str(), 1);

    velox::sim::Simulator simulator(*options);
    running = &simulator;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SIGINT, SIGTERM and SIGHUP all lead to an orderly stop through requestStop.
    for (const int stopSignal : {SIGINT, SIGTERM, SIGHUP}) sigaction(stopSignal, &action, nullptr);
    // A program that closes its end of a port must not end the stand-in.
    signal(SIGPIPE, SIG_IGN);

    if (!simulator.start(error)) {
        std::fprintf(stderr, "velox-sim: %s\n", error.c_str());
        return 1;
    }
    // Keys are set up only after a successful start, so a failed start leaves the terminal
    // untouched.
    KeyboardMode keyboard;
    struct stat input {};
    // Keys piped in through a FIFO are also watched, even though no terminal mode was set.
    const bool pipedKeys = fstat(STDIN_FILENO, &input) == 0 && S_ISFIFO(input.st_mode);
    if (keyboard.active() || pipedKeys) simulator.watchKeyboard(STDIN_FILENO);
    simulator.run();
    running = nullptr;
    return 0;
}

// velox-stall-thread: holds one thread of a running program still for a
// while, the others running on. With the program's main thread this is a
// window that hangs while the readers keep reading and handing over: what
// they read waits in the hand-over queues, and keys wait behind it.
//
//   velox-stall-thread TID MILLISECONDS
//
// Prints "stalled TICK" once the thread stands still and "resumed TICK" when
// it runs again (ticks of the monotonic clock in milliseconds, as programs
// stamp their records). The thread is held with ptrace, which stops only the
// thread it is attached to; if this program dies, the kernel lets it go.

#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

uint32_t tickNow() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

int failed(const char* what, pid_t tid) {
    std::fprintf(stderr, "velox-stall-thread: %s %d: %s\n", what, static_cast<int>(tid), std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: velox-stall-thread TID MILLISECONDS\n", stderr);
        return 2;
    }
    const pid_t tid = static_cast<pid_t>(std::atol(argv[1]));
    const long ms = std::atol(argv[2]);
    if (tid <= 0 || ms < 0) {
        std::fputs("velox-stall-thread: bad thread id or time\n", stderr);
        return 2;
    }
    // Seized, not attached: the thread gets no SIGSTOP that the others would share.
    if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) return failed("cannot seize thread", tid);
    if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0) return failed("cannot interrupt thread", tid);
    // Signals that reach the thread meanwhile are handed back to it on the way.
    int status = 0;
    while (true) {
        if (waitpid(tid, &status, __WALL) != tid) return failed("lost thread", tid);
        if (WIFEXITED(status) || WIFSIGNALED(status)) return 0;  // the program ended
        if (WIFSTOPPED(status) && (status >> 16) == PTRACE_EVENT_STOP) break;
        ptrace(PTRACE_CONT, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(WSTOPSIG(status))));
    }
    std::printf("stalled %u\n", tickNow());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (ptrace(PTRACE_DETACH, tid, nullptr, nullptr) != 0 && errno != ESRCH) return failed("cannot release thread", tid);
    std::printf("resumed %u\n", tickNow());
    return 0;
}

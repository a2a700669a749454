// A failing disk for one program, loaded with LD_PRELOAD: while the switch
// file VELOX_FAILING_DISK/write exists, every write() to a file whose path
// ends in VELOX_FAILING_DISK_MATCH (".RX2" when unset) fails with EIO; with
// VELOX_FAILING_DISK/write-short it first writes half of what it was given
// (a write cut short, as a disk that fails in the middle of it) and fails
// the rest; with VELOX_FAILING_DISK/fsync, fsync() and fdatasync() of such a
// file fail with EIO. Every failure is noted, with its tick, as a line in
// VELOX_FAILING_DISK/failures.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);
using SyncFunction = int (*)(int);

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool switchOn(const char* name) {
    const char* folder = getenv("VELOX_FAILING_DISK");
    if (folder == nullptr) return false;
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    return access(path, F_OK) == 0;
}

bool chosenFile(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    const char* match = getenv("VELOX_FAILING_DISK_MATCH");
    if (match == nullptr || *match == '\0') match = ".RX2";
    const size_t length = strlen(match);
    return static_cast<size_t>(n) >= length && strcmp(path + n - length, match) == 0;
}

// Appends "<tick> <call>" to the failure log, with the raw write so that
// the log's own writes never come back here.
void noteFailure(const char* call) {
    const char* folder = getenv("VELOX_FAILING_DISK");
    char path[PATH_MAX], line[64];
    snprintf(path, sizeof path, "%s/failures", folder);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned tick = static_cast<unsigned>(now.tv_sec * 1000ULL + now.tv_nsec / 1000000);
    const int length = snprintf(line, sizeof line, "%u %s\n", tick, call);
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    static const WriteFunction realWrite = next<WriteFunction>("write");
    realWrite(fd, line, static_cast<size_t>(length));
    close(fd);
}

int failSync(const char* call, SyncFunction real, int fd) {
    if (switchOn("fsync") && chosenFile(fd)) {
        noteFailure(call);
        errno = EIO;
        return -1;
    }
    return real(fd);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const WriteFunction real = next<WriteFunction>("write");
    const bool cut = switchOn("write-short");
    if ((cut || switchOn("write")) && chosenFile(fd)) {
        if (cut && size > 1) {
            static thread_local bool cutOnce = false;
            cutOnce = !cutOnce;
            if (cutOnce) {
                noteFailure("write cut short");
                return real(fd, data, size / 2);
            }
        }
        noteFailure("write");
        errno = EIO;
        return -1;
    }
    return real(fd, data, size);
}

extern "C" int fsync(int fd) {
    static const SyncFunction real = next<SyncFunction>("fsync");
    return failSync("fsync", real, fd);
}

extern "C" int fdatasync(int fd) {
    static const SyncFunction real = next<SyncFunction>("fdatasync");
    return failSync("fdatasync", real, fd);
}

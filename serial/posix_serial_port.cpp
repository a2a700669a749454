/*
 * Opens and drives serial devices through termios for the SerialPort interface. openSerialPort
 * resolves the port's device path, opens it exclusively and applies raw line settings.
 * PosixSerialPort then reads, writes, waits and purges on a non-blocking descriptor, with poll()
 * supplying the time-outs. Each operation runs inside a Use guard that counts it as a user under
 * the mutex. A close() from another thread therefore only marks the port closed and writes to a
 * pipe that wakes any poll in progress, and the last user to leave releases the descriptors.
 */
#include "serial/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/paths.h"

namespace velox {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Only these rates are accepted; any other baud makes applyLineSettings fail.
std::optional<speed_t> speedConstant(int baud) {
    switch (baud) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return std::nullopt;
    }
}

// Errors meaning the path is absent or not a device map to NoSuchPort. Anything unlisted, such as
// a permission error, counts as Refused.
OpenFailure failureFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
        case ELOOP: return OpenFailure::NoSuchPort;
        case EBUSY: return OpenFailure::Busy;
        case EISDIR: return OpenFailure::NotATerminal;
        default: return OpenFailure::Refused;
    }
}

// Rounds up, so a deadline 0.3 ms away still gives poll 1 ms rather than a zero time-out that
// returns at once. The result is 0 only once the deadline has passed.
int remainingMs(SteadyClock::time_point deadline) {
    const auto left = deadline - SteadyClock::now();
    if (left <= SteadyClock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void setFailure(OpenFailure* failure, OpenFailure value) {
    if (failure) *failure = value;
}

}  // namespace

bool applyLineSettings(termios& t, const LineSettings& s) {
    const auto speed = speedConstant(s.baud);
    if (!speed) return false;
    // Raw: every byte passes unchanged, no echo, no signals, no line editing.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    // The descriptor is non-blocking and poll() supplies the time-outs; with
    // VMIN 1 a read of 0 bytes means hang-up, never "no data yet".
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;

    switch (s.dataBits) {
        case 7: t.c_cflag |= CS7; break;
        case 8: t.c_cflag |= CS8; break;
        default: return false;
    }
    // Odd parity needs PARENB as well as PARODD, and even parity is PARENB alone. Any stop-bit
    // count other than 2 gives one stop bit.
    if (s.parity != Parity::None) t.c_cflag |= PARENB;
    if (s.parity == Parity::Odd) t.c_cflag |= PARODD;
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    if (s.xonXoff) t.c_iflag |= IXON | IXOFF;
    cfsetispeed(&t, *speed);
    cfsetospeed(&t, *speed);
    return true;
}

std::filesystem::path serialDevicePath(int portIndex) {
    const auto entry = portMapEntry(portIndex);
    std::error_code ec;
    // symlink_status tests the entry itself, so a link whose target is missing is still returned.
    // Only when the entry is absent does the path fall back to /dev/ttyS followed by the index.
    if (std::filesystem::exists(std::filesystem::symlink_status(entry, ec))) return entry;
    return "/dev/ttyS" + std::to_string(portIndex);
}

std::shared_ptr<SerialPort> openSerialPort(int portIndex, const LineSettings& settings, OpenFailure* failure) {
    // Reset first, so a caller sees None on success.
    setFailure(failure, OpenFailure::None);
    if (portIndex < 0 || portIndex >= kSerialPortCount) {
        setFailure(failure, OpenFailure::NoSuchPort);
        return nullptr;
    }
    auto port = PosixSerialPort::open(serialDevicePath(portIndex), failure);
    // open() has already recorded the reason for a failure.
    if (!port) return nullptr;
    // A port left in cooked mode would alter the instrument's binary frames.
    if (!port->configure(settings)) {
        setFailure(failure, OpenFailure::Refused);
        return nullptr;
    }
    return port;
}

// The descriptor is safe to use for as long as a Use is alive and true.
class PosixSerialPort::Use {
public:
    // enter() fails once close() has run, and then the destructor must not call leave().
    explicit Use(PosixSerialPort& port) : port_(port), entered_(port.enter()) {}
    ~Use() {
        if (entered_) port_.leave();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    explicit operator bool() const { return entered_; }

private:
    PosixSerialPort& port_;
    bool entered_;
};

std::shared_ptr<PosixSerialPort> PosixSerialPort::open(const std::filesystem::path& device, OpenFailure* failure) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setFailure(failure, failureFromErrno(errno));
        return nullptr;
    }
    // Until a port object exists nothing owns fd, so each failure from here on must close it.
    auto fail = [&](OpenFailure why) {
        ::close(fd);
        setFailure(failure, why);
        return nullptr;
    };
    if (!isatty(fd)) return fail(OpenFailure::NotATerminal);
    // With a non-blocking flock, an existing holder gives EWOULDBLOCK; this is reported as Busy
    // instead of waiting.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? OpenFailure::Busy : OpenFailure::Refused);
    ioctl(fd, TIOCEXCL);  // refuses later opens by anyone but root

    int wake[2];
    // The pipe lets close() wake a thread blocked in poll on the port.
    if (pipe(wake) != 0) return fail(OpenFailure::Refused);
    for (int end : wake) fcntl(end, F_SETFD, FD_CLOEXEC);
    return std::shared_ptr<PosixSerialPort>(new PosixSerialPort(fd, wake[0], wake[1]));
}

PosixSerialPort::PosixSerialPort(int fd, int wakeRead, int wakeWrite)
    : fd_(fd), wakeRead_(wakeRead), wakeWrite_(wakeWrite) {}

PosixSerialPort::~PosixSerialPort() {
    // No thread can be inside: each holds a reference while it uses the port.
    releaseDescriptors();
}

bool PosixSerialPort::enter() {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    ++users_;
    return true;
}

void PosixSerialPort::leave() {
    std::lock_guard lock(mutex_);
    // The last user to leave after close() releases the descriptors; until then they stay valid
    // for threads still inside.
    if (--users_ == 0 && closed_) releaseDescriptors();
}

void PosixSerialPort::releaseDescriptors() {
    // fd_ of -1 means the descriptors are already released, so a release by leave() followed by
    // the destructor closes nothing twice.
    if (fd_ < 0) return;
    ioctl(fd_, TIOCNXCL);  // the exclusive flag would outlive us while another descriptor holds the terminal
    ::close(fd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
    fd_ = wakeRead_ = wakeWrite_ = -1;
}

void PosixSerialPort::close() {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    // With no user inside, nothing can be polling, so the descriptors go at once.
    if (users_ == 0) {
        releaseDescriptors();
        return;
    }
    // Level-triggered: every later poll of a thread still inside sees it too.
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite_, &wake, 1);
}

bool PosixSerialPort::isOpen() const {
    std::lock_guard lock(mutex_);
    return !closed_;
}

bool PosixSerialPort::configure(const LineSettings& settings) {
    // readByte hands out one byte per call and waits at most per-byte plus constant milliseconds
    // for it.
    readTimeoutMs_ = settings.readPerByteMs + settings.readConstantMs;
    writePerByteMs_ = settings.writePerByteMs;
    writeConstantMs_ = settings.writeConstantMs;

    Use use(*this);
    if (!use) return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0 || !applyLineSettings(t, settings) || tcsetattr(fd_, TCSANOW, &t) != 0) return false;
    if (settings.raiseDtrRts) {
        int lines = TIOCM_DTR | TIOCM_RTS;
        ioctl(fd_, TIOCMBIS, &lines);  // pseudo-terminals have no modem lines; that is fine
    }
    return true;
}

PosixSerialPort::Ready PosixSerialPort::waitFor(short events, int timeoutMs) {
    // The wake pipe is polled beside the device, so close() can interrupt the wait.
    pollfd fds[2] = {{fd_, events, 0}, {wakeRead_, POLLIN, 0}};
    const int n = poll(fds, 2, timeoutMs);
    // An interrupted poll is reported as a time-out; readByte and write then retry against their
    // own deadline.
    if (n < 0) return errno == EINTR ? Ready::TimedOut : Ready::Failed;
    // A close takes precedence over data ready on the device.
    if (fds[1].revents != 0) return Ready::Closed;
    if (n == 0) return Ready::TimedOut;
    if (fds[0].revents & POLLNVAL) return Ready::Failed;
    // POLLHUP or POLLERR without the requested event counts as a failure.
    if ((fds[0].revents & events) == 0) return Ready::Failed;  // hang-up or error only
    return Ready::Yes;
}

ReadResult PosixSerialPort::readByte() {
    Use use(*this);
    if (!use) return {ReadStatus::Closed};
    // A purge from any thread bumps inputPurges_. The reader notices it here and discards bytes it
    // read before the purge.
    if (const uint32_t purges = inputPurges_.load(); purges != inputPurgesSeen_) {
        inputPurgesSeen_ = purges;
        receivedNext_ = receivedEnd_ = 0;
    }
    if (receivedNext_ < receivedEnd_) return {ReadStatus::Byte, received_[receivedNext_++]};
    // The deadline covers the whole call, across retries after EINTR or after wake-ups that find
    // no data.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(readTimeoutMs_.load());
    for (;;) {
        const ssize_t n = ::read(fd_, received_.data(), received_.size());
        if (n > 0) {
            // Byte 0 is returned now, and the rest of the block is returned by later calls from
            // received_.
            receivedNext_ = 1;
            receivedEnd_ = static_cast<std::size_t>(n);
            return {ReadStatus::Byte, received_[0]};
        }
        if (n == 0) return {ReadStatus::Failed};  // hang-up
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return {ReadStatus::Failed};

        const int left = remainingMs(deadline);
        if (left == 0) return {ReadStatus::TimedOut};
        switch (waitFor(POLLIN, left)) {
            case Ready::Yes:
            case Ready::TimedOut: break;
            case Ready::Closed: return {ReadStatus::Closed};
            case Ready::Failed: return {ReadStatus::Failed};
        }
    }
}

bool PosixSerialPort::waitForInput(uint32_t timeoutMs) {
    Use use(*this);
    if (!use) return false;
    // Buffered bytes count as input only if no purge has happened since they were read.
    if (receivedNext_ < receivedEnd_ && inputPurges_.load() == inputPurgesSeen_) return true;
    return waitFor(POLLIN, static_cast<int>(timeoutMs)) == Ready::Yes;
}

size_t PosixSerialPort::write(const uint8_t* data, size_t size) {
    Use use(*this);
    if (!use) return 0;
    // Example: 10 ms per byte, a 10 ms constant and 5 bytes give 60 ms for the whole write. The
    // product is computed in 64 bits.
    const auto budget = std::chrono::milliseconds(uint64_t{writePerByteMs_.load()} * size + writeConstantMs_.load());
    const auto deadline = SteadyClock::now() + budget;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        const int left = remainingMs(deadline);
        if (left == 0) break;
        const Ready ready = waitFor(POLLOUT, left);
        if (ready == Ready::Closed || ready == Ready::Failed) break;
    }
    // A short count means a time-out, a close or an error; the caller sees how much went out.
    return done;
}

void PosixSerialPort::purge(PurgeQueue queue) {
    Use use(*this);
    if (!use) return;
    // Counting the purge makes the reading thread drop bytes it already pulled into received_,
    // which tcflush cannot reach.
    if (queue == PurgeQueue::Receive) ++inputPurges_;
    tcflush(fd_, queue == PurgeQueue::Transmit ? TCOFLUSH : TCIFLUSH);
}

}  // namespace velox

/*
 * Exercises the serial-port layer on pseudo-terminals that the port map links under a COM index,
 * with the test playing the device on the master side. Ports are opened either through
 * openInstrumentPort and openGpsPort, which keep the port and its state in a SurveyContext and
 * report failures through RecordingMessages, or directly through openSerialPort, which reports why
 * through an OpenFailure. Line settings are checked both as applyLineSettings requests them and as
 * the terminal reports them after an open. Timing checks bound durations from below by the
 * configured time-outs and from above only by kHang.
 */
#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "platform/paths.h"
#include "serial/ports.h"
#include "serial/posix_serial_port.h"
#include "serial_pty.h"
#include "test_support.h"

namespace velox {
namespace {

using namespace std::chrono_literals;
using test::PtyPair;
using test::RecordingMessages;
using SteadyClock = std::chrono::steady_clock;

constexpr int kInstrumentIndex = 3;  // COM4
constexpr int kGpsIndex = 5;         // COM6

// Wall-clock upper bounds only catch a hang (time-outs here are 10-20 ms,
// the slow read 10 s): a slow or loaded machine never fails them.
constexpr double kHang = 5000.0;

// Fractional milliseconds on the steady clock, so 19.6 ms is not truncated to 19 before it meets a
// time-out bound.
double millisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Each test points the instrument at index 3 and the GPS at index 5, then registers its own
// PtyPair under the index it opens, since an unregistered index maps to /dev/ttyS followed by the
// index.
class SerialPortTest : public ::testing::Test {
protected:
    SerialPortTest() {
        config.instrumentPort = kInstrumentIndex;
        config.gpsPort = kGpsIndex;
    }

    test::TempDataRoot root;
    SurveyConfig config;
    SurveyContext context;
    RecordingMessages messages;
};

TEST(SerialDeviceName, WindowsFormsBelowAndFromCom10) {
    // Indices are zero-based, so index 8 names COM9; from index 9 on the name takes the long
    // \\.\COM form, e.g. index 59 gives \\.\COM60.
    const std::pair<int, const char*> cases[] = {
        {0, "COM1:"}, {8, "COM9:"}, {9, R"(\\.\COM10)"}, {59, R"(\\.\COM60)"},
    };
    for (const auto& [index, name] : cases) EXPECT_EQ(serialDeviceName(index), name) << index;
}

TEST_F(SerialPortTest, DevicePathFollowsPortMapElseTtyS) {
    // Without a port map entry the path is /dev/ttyS and the raw index; once the pair is
    // registered the path is the map entry itself, not the pseudo-terminal it links to.
    EXPECT_EQ(serialDevicePath(0), "/dev/ttyS0");
    EXPECT_EQ(serialDevicePath(59), "/dev/ttyS59");
    PtyPair pty;
    pty.registerAs(kInstrumentIndex);
    EXPECT_EQ(serialDevicePath(kInstrumentIndex), portMapEntry(kInstrumentIndex));
}

TEST(SerialLineSettings, InstrumentSpeedAndReadTimeOutByInstrument) {
    for (InstrumentType type : kAllInstruments) {
        const LineSettings s = instrumentLineSettings(type);
        // The negative InstrumentType enumerators are the ones expected to get the longer 20 ms
        // read time-out.
        const bool em61OrGrad = static_cast<int>(type) < 0;
        EXPECT_EQ(s.baud, type == InstrumentType::Em38Mk2 ? 19200 : 9600) << instrumentName(type);
        // The per-byte and constant parts together give the 20 ms or 10 ms that
        // IdleReadReturnsNothingAfterItsTimeOut waits for on an idle line.
        EXPECT_EQ(s.readPerByteMs + s.readConstantMs, em61OrGrad ? 20u : 10u) << instrumentName(type);
        EXPECT_EQ(s.writePerByteMs, 10u);
        EXPECT_EQ(s.writeConstantMs, 10u);
    }
}

struct TermiosCase {
    const char* name;
    bool gps;
    InstrumentType instrument;
    int baudIndex, dataBitsIndex, parityIndex, stopBitsIndex;
    speed_t speed;
    tcflag_t size;
    Parity parity;
    bool twoStopBits;
    bool xonXoff;
};

// What the terminal reports after the program opened it, read on the test's
// own descriptor of the same terminal. A pseudo-terminal always reports 8 data
// bits without parity whatever was set, so those two are checked on the
// settings the port asks the terminal for.
TEST_F(SerialPortTest, LineSettingsReadBack) {
    const InstrumentType lx2 = InstrumentType::Em61Lx2;
    // The GPS baud index 0 is 4800, 1 is 9600, 2 is 19200, 3 is 38400 and 5 is 115200; data-bit
    // index 0 is 7 bits and 1 is 8; parity index 1 is even and 2 odd; stop index 1 gives two stop
    // bits. The instrument cases take their speed from the type alone, and the last case shows
    // indices such as baud 9 or data bits -1 falling back to 9600, 8 bits, no parity, one stop
    // bit.
    const TermiosCase cases[] = {
        {"instrument EM61-LX2", false, lx2, 0, 0, 0, 0, B9600, CS8, Parity::None, false, false},
        {"instrument EM38-MK2", false, InstrumentType::Em38Mk2, 0, 0, 0, 0, B19200, CS8, Parity::None, false, false},
        {"gps defaults", true, lx2, 1, 1, 0, 0, B9600, CS8, Parity::None, false, true},
        {"gps 4800", true, lx2, 0, 1, 0, 0, B4800, CS8, Parity::None, false, true},
        {"gps 115200 even", true, lx2, 5, 1, 1, 0, B115200, CS8, Parity::Even, false, true},
        {"gps odd", true, lx2, 1, 1, 2, 0, B9600, CS8, Parity::Odd, false, true},
        {"gps 7 data bits", true, lx2, 2, 0, 0, 0, B19200, CS7, Parity::None, false, true},
        {"gps 2 stop bits", true, lx2, 3, 1, 0, 1, B38400, CS8, Parity::None, true, true},
        {"gps indices out of range", true, lx2, 9, -1, 7, 3, B9600, CS8, Parity::None, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        // A fresh pair per case, so the read-back never sees settings left by the previous case.
        pty.registerAs(c.gps ? kGpsIndex : kInstrumentIndex);
        context.variant.instrumentType = c.instrument;
        config.gpsBaudIndex = c.baudIndex;
        config.gpsDataBitsIndex = c.dataBitsIndex;
        config.gpsParityIndex = c.parityIndex;
        config.gpsStopBitsIndex = c.stopBitsIndex;
        const bool opened = c.gps ? openGpsPort(config, context, messages)
                                  : openInstrumentPort(config, context, messages, true);
        ASSERT_TRUE(opened);

        const termios t = pty.slaveSettings();
        // Starts from what the terminal reports, so applyLineSettings changes only the fields it
        // sets and the size and parity it asks for can be compared.
        termios asked = t;
        ASSERT_TRUE(applyLineSettings(asked, c.gps ? gpsLineSettings(config) : instrumentLineSettings(c.instrument)));
        EXPECT_EQ(asked.c_cflag & CSIZE, c.size);
        EXPECT_EQ((asked.c_cflag & PARENB) != 0, c.parity != Parity::None);

        EXPECT_EQ(cfgetispeed(&t), c.speed);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parity == Parity::Odd);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
        // Only the GPS port turns on software flow control, in both directions; the instrument's
        // binary frames must pass those control bytes unchanged.
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff);
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
        // Raw mode: no line buffering, echo, signal characters or extended processing, which
        // EveryByteValuePassesUnchangedBothWays relies on.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        // No input translation or stripping, so carriage returns and the high bit reach the
        // program as sent.
        EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        // Both are closed whichever was opened, so the next case starts with neither port held.
        closeGpsPort(context);
        closeInstrumentPort(context);
    }
    EXPECT_TRUE(messages.shown().empty());
}

TEST(SerialLineSettings, SpeedOrDataBitsATerminalCannotExpressAreRefused) {
    termios t{};
    // 12345 is no speed a termios can be set to and 9 data bits has no CSIZE value, so both are
    // refused while the defaults apply.
    EXPECT_FALSE(applyLineSettings(t, LineSettings{.baud = 12345}));
    EXPECT_FALSE(applyLineSettings(t, LineSettings{.dataBits = 9}));
    EXPECT_TRUE(applyLineSettings(t, LineSettings{}));
}

// The instrument's frames are binary: carriage returns, 0x7F, XON/XOFF and
// interrupt characters must pass both ways unchanged.
TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWays) {
    PtyPair pty;
    pty.registerAs(kInstrumentIndex);
    ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
    const auto port = context.ports.instrumentPort.load();
    EXPECT_EQ(context.ports.instrumentPortState, 1);

    std::string all;
    // One of each value from 0 to 255.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    pty.send(all);
    std::string read;
    while (read.size() < all.size()) {
        const ReadResult r = port->readByte();
        // Any status other than a byte ends the loop, so a lost byte shows up as a short result
        // instead of a loop waiting forever.
        if (r.status != ReadStatus::Byte) break;
        read.push_back(static_cast<char>(r.byte));
    }
    EXPECT_EQ(read, all);

    // 256 bytes at 10 ms a byte is well inside the write time-out.
    EXPECT_EQ(port->write(reinterpret_cast<const uint8_t*>(all.data()), all.size()), all.size());
    // Gathered on the master until 100 ms pass with nothing new; every value must come back once
    // and in order.
    EXPECT_EQ(pty.receive(), all);
}

TEST_F(SerialPortTest, IdleReadReturnsNothingAfterItsTimeOut) {
    const std::pair<InstrumentType, double> cases[] = {
        {InstrumentType::Em61Lx2, 20.0}, {InstrumentType::Grad601, 20.0}, {InstrumentType::Em31Mk2, 10.0}};
    for (const auto& [type, timeoutMs] : cases) {
        SCOPED_TRACE(instrumentName(type));
        PtyPair pty;
        pty.registerAs(kInstrumentIndex);
        context.variant.instrumentType = type;
        ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
        const auto start = SteadyClock::now();
        EXPECT_EQ(context.ports.instrumentPort.load()->readByte().status, ReadStatus::TimedOut);
        const double elapsed = millisecondsSince(start);
        // The read must not come back before its time-out; 1 ms under it is allowed.
        EXPECT_GE(elapsed, timeoutMs - 1.0);
        EXPECT_LT(elapsed, kHang) << "the read never timed out";
        closeInstrumentPort(context);
    }
}

// The GPS port honours XON/XOFF: after the receiver sends XOFF a write gives
// up after its time-out (10 ms a byte + 10 ms) instead of blocking; after
// XON it goes through.
TEST_F(SerialPortTest, WriteTimesOutWhileFlowIsStoppedAndResumesAfterXon) {
    PtyPair pty;
    pty.registerAs(kGpsIndex);
    ASSERT_TRUE(openGpsPort(config, context, messages));
    const auto port = context.ports.gpsPort.load();

    // A byte sent after the control character shows that the terminal has acted on it.
    const auto sendSettled = [&](const char* control) {
        pty.send(std::string(control) + "m");
        // Waits up to 400 times 5 ms, two seconds, for the marker to become readable; since it
        // follows the control character, the terminal has handled that character by then.
        for (int i = 0; i < 400 && pty.pendingInput() < 1; ++i) std::this_thread::sleep_for(5ms);
        const ReadResult marker = port->readByte();
        ASSERT_EQ(marker.status, ReadStatus::Byte);
        ASSERT_EQ(marker.byte, 'm');
    };
    sendSettled("\x13");
    const auto start = SteadyClock::now();
    EXPECT_FALSE(port->writeByte('A'));
    const double elapsed = millisecondsSince(start);
    // One byte at 10 ms plus the 10 ms constant gives a 20 ms write time-out; 1 ms under it is
    // allowed.
    EXPECT_GE(elapsed, 19.0);
    EXPECT_LT(elapsed, kHang) << "the write blocked instead of timing out";

    sendSettled("\x11");
    EXPECT_TRUE(port->writeByte('B'));
    // Only B arrives, so the refused A was not held back and sent once flow resumed.
    EXPECT_EQ(pty.receive(), "B");
}

TEST_F(SerialPortTest, PurgeDiscardsWaitingInput) {
    PtyPair pty;
    pty.registerAs(kInstrumentIndex);
    ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
    const auto port = context.ports.instrumentPort.load();
    pty.send("stale");
    // Up to 100 times 5 ms for all five bytes to be readable; the assert makes sure the purge has
    // real input to discard.
    for (int i = 0; i < 100 && pty.pendingInput() < 5; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(pty.pendingInput(), 5);
    port->purge(PurgeQueue::Receive);
    // With the input purged, the next read finds nothing and times out.
    EXPECT_EQ(port->readByte().status, ReadStatus::TimedOut);
}

TEST_F(SerialPortTest, BusyPortFailsWithMessageUntilClosed) {
    PtyPair pty;
    pty.registerAs(kInstrumentIndex);
    ASSERT_TRUE(openInstrumentPort(config, context, messages, true));

    OpenFailure why = OpenFailure::None;
    // The held port makes a second open of the same index fail, and the out-parameter says why.
    EXPECT_EQ(openSerialPort(kInstrumentIndex, LineSettings{}, &why), nullptr);
    EXPECT_EQ(why, OpenFailure::Busy);

    // A second context stands for another owner; the failed open leaves it with no port and state
    // 0.
    SurveyContext second;
    EXPECT_FALSE(openInstrumentPort(config, second, messages, true));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, "Serial Port");
    EXPECT_EQ(messages.shown()[0].text, "Cannot open COM4 ");
    EXPECT_EQ(messages.shown()[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(second.ports.instrumentPort.load(), nullptr);
    EXPECT_EQ(second.ports.instrumentPortState, 0);

    // The same port as GPS port is just as busy.
    config.gpsPort = kInstrumentIndex;
    EXPECT_FALSE(openGpsPort(config, second, messages));
    EXPECT_EQ(messages.shown().back().text, "Cannot open COM4 for GPS");

    closeInstrumentPort(context);
    EXPECT_EQ(context.ports.instrumentPortState, 0);
    // Once the first context has closed it, the same index opens for the second.
    EXPECT_TRUE(openInstrumentPort(config, second, messages, true));

    // Opening again through the same context closes the port it held first
    // instead of finding it busy.
    const auto held = second.ports.instrumentPort.load();
    EXPECT_TRUE(openInstrumentPort(config, second, messages, true));
    EXPECT_FALSE(held->isOpen());
    // Still only the instrument and GPS failure messages: the reopen reported nothing.
    EXPECT_EQ(messages.shown().size(), 2u);
}

struct UnusableCase {
    const char* name;
    // Replaces a port map entry with something that is no usable terminal; it gets the entry path
    // and the temporary root.
    std::function<void(const std::filesystem::path& entry, const std::filesystem::path& root)> make;
    OpenFailure why;
};

TEST_F(SerialPortTest, MissingOrNonTerminalPortFailsCleanly) {
    namespace fs = std::filesystem;
    // A link to a missing path reports NoSuchPort; a regular file, /dev/null and a folder exist
    // but are no terminals and report NotATerminal.
    const UnusableCase cases[] = {
        {"vanished device", [](const fs::path& e, const fs::path& r) { fs::create_symlink(r / "gone", e); },
         OpenFailure::NoSuchPort},
        {"regular file",
         [](const fs::path& e, const fs::path& r) {
             // Its content is checked after the loop: a failed open must leave the file as it was.
             std::ofstream(r / "file") << "keep me";
             fs::create_symlink(r / "file", e);
         },
         OpenFailure::NotATerminal},
        {"/dev/null", [](const fs::path& e, const fs::path&) { fs::create_symlink("/dev/null", e); },
         OpenFailure::NotATerminal},
        {"folder", [](const fs::path& e, const fs::path& r) { fs::create_symlink(r, e); }, OpenFailure::NotATerminal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int index : {kInstrumentIndex, kGpsIndex}) {
            fs::create_directories(portMapEntry(index).parent_path());
            // create_symlink fails when the entry exists, so the previous case's link is removed
            // first; both ports get the same kind of entry so the instrument and GPS opens fail
            // alike.
            fs::remove(portMapEntry(index));
            c.make(portMapEntry(index), root.path());
        }
        OpenFailure why = OpenFailure::None;
        EXPECT_EQ(openSerialPort(kInstrumentIndex, LineSettings{}, &why), nullptr);
        EXPECT_EQ(why, c.why);

        messages.clear();
        // With false as the last argument a failed open shows no message; with true it shows one.
        EXPECT_FALSE(openInstrumentPort(config, context, messages, false));
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_FALSE(openInstrumentPort(config, context, messages, true));
        EXPECT_FALSE(openGpsPort(config, context, messages));
        ASSERT_EQ(messages.shown().size(), 2u);
        EXPECT_EQ(messages.shown()[0].text, "Cannot open COM4 ");
        EXPECT_EQ(messages.shown()[1].text, "Cannot open COM6 for GPS");
        EXPECT_EQ(context.ports.instrumentPort.load(), nullptr);
        EXPECT_EQ(context.ports.gpsPort.load(), nullptr);
        EXPECT_EQ(context.ports.instrumentPortState, 0);
        EXPECT_EQ(context.ports.gpsPortState, 0);
    }
    std::ifstream file(root.path() / "file");
    std::string content;
    std::getline(file, content);
    EXPECT_EQ(content, "keep me");

    OpenFailure why = OpenFailure::None;
    // One below the first index and one past the last both report NoSuchPort.
    for (int index : {-1, kSerialPortCount}) {
        EXPECT_EQ(openSerialPort(index, LineSettings{}, &why), nullptr);
        EXPECT_EQ(why, OpenFailure::NoSuchPort);
    }
}

// Reads until the port says stop; returns how it ended.
ReadStatus readUntilStopped(SerialPort& port) {
    // Byte and TimedOut keep it reading; it returns only on Closed or Failed, so a quiet line
    // never ends it.
    for (;;) {
        const ReadStatus status = port.readByte().status;
        if (status == ReadStatus::Closed || status == ReadStatus::Failed) return status;
    }
}

TEST_F(SerialPortTest, CloseWakesABlockedReaderAtOnce) {
    PtyPair pty;
    pty.registerAs(kInstrumentIndex);
    LineSettings slowReads;
    // A single read then waits ten seconds, so only the close can end it within kHang.
    slowReads.readConstantMs = 10000;
    // Opened directly, without a context, so only this test holds the port.
    const auto port = openSerialPort(kInstrumentIndex, slowReads);
    ASSERT_NE(port, nullptr);

    std::atomic<ReadStatus> ended{ReadStatus::Byte};
    std::atomic<bool> inside{false};
    std::thread reader([&] {
        inside = true;
        ended = readUntilStopped(*port);
    });
    while (!inside) std::this_thread::yield();
    // The flag shows the thread has started; the sleep gives it time to enter its blocking read
    // before the close.
    std::this_thread::sleep_for(100ms);  // well inside its 10 s read
    const auto closedAt = SteadyClock::now();
    port->close();
    reader.join();
    EXPECT_LT(millisecondsSince(closedAt), kHang) << "the close did not wake the 10 s read";
    // Closed, not Failed: a close is told apart from a lost device.
    EXPECT_EQ(ended, ReadStatus::Closed);

    EXPECT_FALSE(port->isOpen());
    // After the close, reads keep reporting Closed, a write returns false, and purge and a second
    // close return normally.
    EXPECT_EQ(port->readByte().status, ReadStatus::Closed);
    EXPECT_FALSE(port->writeByte('x'));
    port->purge(PurgeQueue::Receive);
    port->close();
}

// Stopping readers the way the logging screen does: close through the
// context while the reader reads and another thread writes. The last of them
// to leave releases the terminal, even though the port object lives on (the
// previous round's is kept), so the next round opens it again. The close
// lands at different moments; run it under the sanitizers.
TEST_F(SerialPortTest, CloseThroughContextWhileReadingAndWritingReleasesThePort) {
    PtyPair pty;
    pty.registerAs(kInstrumentIndex);
    // Holds the previous round's port object past its round, so the terminal must be released by
    // the close, not by the object going away.
    std::shared_ptr<SerialPort> previous;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
        const auto port = context.ports.instrumentPort.load();
        std::atomic<ReadStatus> ended{ReadStatus::Byte};
        std::thread reader([&] { ended = readUntilStopped(*port); });
        std::thread writer([&] {
            while (port->isOpen()) port->writeByte('w');
        });
        pty.send("data");
        // Waits 0 to 1750 microseconds in 250-microsecond steps, cycling every 8 rounds, so the
        // close reaches the reader and writer at different points.
        std::this_thread::sleep_for(std::chrono::microseconds(250 * (round % 8)));
        closeInstrumentPort(context);
        reader.join();
        writer.join();
        EXPECT_EQ(ended, ReadStatus::Closed);
        EXPECT_EQ(context.ports.instrumentPort.load(), nullptr);
        // Drains what the writer sent, stopping after 1 ms without new bytes.
        pty.receive(1ms);
        previous = port;
    }
    // A final open succeeds, so the last round released the terminal while previous still holds
    // its port object.
    EXPECT_TRUE(openInstrumentPort(config, context, messages, true));
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(SerialPortTest, UnpluggedDeviceEndsTheReader) {
    PtyPair pty;
    pty.registerAs(kInstrumentIndex);
    ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
    const auto port = context.ports.instrumentPort.load();
    // The master closes, so the slave the program reads hangs up.
    pty.closeMaster();
    const auto start = SteadyClock::now();
    // A hang-up ends with Failed, not Closed, and later reads keep reporting Failed instead of
    // blocking.
    EXPECT_EQ(readUntilStopped(*port), ReadStatus::Failed);
    EXPECT_EQ(port->readByte().status, ReadStatus::Failed);
    EXPECT_LT(millisecondsSince(start), kHang) << "the reader went on reading a vanished device";
}

}  // namespace
}  // namespace velox

// The GPS monitor's reading side against a receiver on a pseudo-terminal:
// how lines are cut from the bytes, the command bytes that fit the send
// buffer, the reader's hand-over, its pause and its end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "acquisition/gps_monitor.h"
#include "serial/ports.h"
#include "serial_pty.h"
#include "test_support.h"

namespace velox {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> assemble(const std::string& bytes) {
    MonitorLineAssembler assembler;
    std::vector<std::string> lines;
    for (const char c : bytes)
        if (auto line = assembler.push(static_cast<uint8_t>(c))) lines.push_back(*line);
    return lines;
}

TEST(MonitorLines, CutBetweenDollarAndLineFeedAsTheyCame) {
    const std::string longLine = "$" + std::string(MONITOR_MAX_LINE, 'A');
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "$GPGGA,1*00\r\n", {"$GPGGA,1*00"}},
        {"bare LF loses a character", "$GPGSA,A,3\n", {"$GPGSA,A,"}},
        {"bytes before $ ignored", "noise\n\x01\x02$A,1\r\n", {"$A,1"}},
        {"a second $ starts again", "$AB$CD\r\n", {"$CD"}},
        {"control bytes kept", std::string("$A\t\x7f\x00Z\r\n", 8), {std::string("$A\t\x7f\x00Z", 6)}},
        {"$ alone", "$\n", {""}},
        {"LF outside a line", "\n\n$X\r\n\n", {"$X"}},
        {"a line of 200 characters", longLine.substr(0, 200) + "\r\n", {longLine.substr(0, 200)}},
        {"longer ones are dropped", longLine + "BC\r\n$OK\r\n", {"$OK"}},
    };
    for (const auto& c : cases) EXPECT_EQ(assemble(c.bytes), c.lines) << c.what;
}

TEST(MonitorCommand, FitsTheSendBufferOrIsRefused) {
    EXPECT_EQ(monitorCommandBytes(u"$PASHS,NME,SAT,A,ON"), "$PASHS,NME,SAT,A,ON\r\n");
    EXPECT_EQ(monitorCommandBytes(u""), "\r\n");
    const std::u16string fits(MONITOR_COMMAND_CHARS, u'A');
    EXPECT_EQ(monitorCommandBytes(fits)->size(), 29u);
    EXPECT_FALSE(monitorCommandBytes(fits + u"A"));
    EXPECT_EQ(monitorCommandBytes(u"$\u00e9\u20ac"), "$\xe9?\r\n");

    GpsMessageForm form(fits + u"B");
    test::RecordingMessages messages;
    EXPECT_EQ(form.accept(messages).focusId, GPS_MESSAGE_TEXT);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "The message has 28 characters; at most 27 can be sent.\r\nPlease shorten it.");
    form.form().find(GPS_MESSAGE_TEXT)->text = fits;
    ASSERT_TRUE(form.accept(messages).accepted);
    EXPECT_EQ(form.accepted(), fits);
}

// Waits until `condition` holds; the deadline only ends a test that would
// otherwise hang.
bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

struct MonitorReader : ::testing::Test {
    MonitorReader() {
        pty.registerAs(config.gpsPort);
        EXPECT_TRUE(openGpsPort(config, context, messages));
    }
    // The lines handed over until `count` have come (fewer only at the deadline).
    std::deque<std::string> waitForLines(size_t count) {
        std::deque<std::string> got;
        eventually([&] {
            for (auto& line : reader.takeLines()) got.push_back(std::move(line));
            return got.size() >= count;
        });
        return got;
    }
    // Runs `stop` on another thread: true once it has returned; the deadline
    // only keeps a stop that hangs from hanging the test.
    bool stopReturns() {
        auto stopped = std::async(std::launch::async, [this] { reader.stop(); });
        return stopped.wait_for(30s) == std::future_status::ready;
    }
    test::TempDataRoot root;
    test::ManualClock clock{1'000'000};
    test::PtyPair pty;
    SurveyConfig config;
    SurveyContext context;
    test::RecordingMessages messages;
    std::atomic<int> notified{0};
    GpsMonitorReader reader{context, [this] { ++notified; }};
};

TEST_F(MonitorReader, HandsLinesOverInOrderAndTellsWhenTheyWait) {
    ASSERT_TRUE(reader.start());
    EXPECT_FALSE(reader.start());
    pty.send("$GPGGA,1\r\n$GPGGA,2\r\n$GPGGA,3\r\n");
    EXPECT_EQ(waitForLines(3), (std::deque<std::string>{"$GPGGA,1", "$GPGGA,2", "$GPGGA,3"}));
    EXPECT_GE(notified.load(), 1);
    EXPECT_EQ(context.gpsReader.currentSentence.load().text, "$GPGGA,3");
    ASSERT_TRUE(stopReturns());
    EXPECT_FALSE(reader.running());
}

// Bytes that print nothing are listed in hex, so that line noise can be
// read; how lines are cut is unchanged, and the sentence the reader keeps
// holds the bytes as they came.
TEST_F(MonitorReader, ListsBytesThatPrintNothingInHex) {
    const struct {
        const char* what;
        std::string bytes;
        std::string listed;
    } cases[] = {
        {"printable ASCII as it came", "$GPGGA,1 ~<>*4F\r\n", "$GPGGA,1 ~<>*4F"},
        {"control bytes", std::string("$A\x00\x01\t\x1f,Z\r\n", 10), "$A<00><01><09><1F>,Z"},
        {"DEL and bytes above it", "$B\x7f\x80\xa0\xff\r\n", "$B<7F><80><A0><FF>"},
        {"a carriage return inside the line", "$C\rD\r\n", "$C<0D>D"},
        {"a bare line feed still takes the last byte", "$E\x1f\x02\n", "$E<1F>"},
        {"line feed and carriage return", "$F,1\n\r", "$F,"},
    };
    ASSERT_TRUE(reader.start());
    std::string stream;
    std::deque<std::string> expected;
    for (const auto& c : cases) {
        stream += c.bytes;
        expected.push_back(c.listed);
    }
    pty.send(stream);
    const std::deque<std::string> got = waitForLines(expected.size());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << cases[i].what;
    EXPECT_EQ(context.gpsReader.currentSentence.load().text, "$F,") << "kept as it came";

    pty.send("$G\x1b\r\n");
    EXPECT_EQ(waitForLines(1), std::deque<std::string>{"$G<1B>"});
    EXPECT_EQ(context.gpsReader.currentSentence.load().text, "$G\x1b");
}

// Paused, the reader leaves the port to others: a line sent meanwhile is
// read whole by whoever else reads the port, and the reader, resumed, takes
// only what comes after. Stopping a paused reader returns.
TEST_F(MonitorReader, PausedItLeavesThePortAlone) {
    ASSERT_TRUE(reader.start());
    reader.pause();
    ASSERT_TRUE(eventually([&] { return reader.parked(); }));
    const std::string held = "$GPGGA,held\r\n";
    pty.send(held);
    EXPECT_EQ(pty.receiveOnSlave(held.size()), held) << "the paused reader took none of it";
    EXPECT_TRUE(reader.takeLines().empty());
    reader.resume();
    pty.send("$GPGGA,after\r\n");
    EXPECT_EQ(waitForLines(1), std::deque<std::string>{"$GPGGA,after"});
    reader.pause();
    ASSERT_TRUE(stopReturns()) << "stopping a paused reader";
    EXPECT_FALSE(reader.running());
}

TEST_F(MonitorReader, EndsWhenItsPortIsClosedAndStartsAgain) {
    ASSERT_TRUE(reader.start());
    closeGpsPort(context);
    EXPECT_TRUE(eventually([&] { return !reader.running(); }));
    ASSERT_TRUE(openGpsPort(config, context, messages));
    ASSERT_TRUE(reader.start());
    pty.send("$AGAIN\r\n");
    EXPECT_EQ(waitForLines(1), std::deque<std::string>{"$AGAIN"});
}

// A receiver unplugged: the reader waits for Exit rather than ending by
// itself. Its reads fail, and it still reports each silence: the second
// "NO DATA" comes after at least one read of the vanished device.
TEST_F(MonitorReader, AVanishedDeviceLeavesItWaiting) {
    ASSERT_TRUE(reader.start());
    pty.send("$UP\r\n");  // the reader reads: its silence is counted from here
    ASSERT_EQ(waitForLines(1), std::deque<std::string>{"$UP"});
    pty.closeMaster();
    for (int silence = 0; silence < 2; ++silence) {
        clock.advance(MONITOR_SILENCE_MS + 1);
        EXPECT_EQ(waitForLines(1), std::deque<std::string>{std::string(MONITOR_NO_DATA)}) << silence;
    }
    EXPECT_TRUE(reader.running());
    ASSERT_TRUE(stopReturns());
}

}  // namespace
}  // namespace velox

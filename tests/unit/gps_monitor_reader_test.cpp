// The GPS monitor's reading side against a receiver on a pseudo-terminal:
// how lines are cut from the bytes, the command bytes that fit the send
// buffer, the reader's hand-over, its pause and its end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

struct MonitorReader : ::testing::Test {
    MonitorReader() {
        pty.registerAs(config.gpsPort);
        EXPECT_TRUE(openGpsPort(config, context, messages));
    }
    std::deque<std::string> waitForLines(size_t count) {
        std::deque<std::string> got;
        for (int i = 0; i < 300 && got.size() < count; ++i) {
            for (auto& line : reader.takeLines()) got.push_back(std::move(line));
            std::this_thread::sleep_for(10ms);
        }
        return got;
    }
    test::TempDataRoot root;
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
    reader.stop();
    EXPECT_FALSE(reader.running());
}

TEST_F(MonitorReader, PausedItLeavesThePortAlone) {
    ASSERT_TRUE(reader.start());
    reader.pause();
    pty.send("$GPGGA,held\r\n");
    std::this_thread::sleep_for(100ms);
    EXPECT_GT(pty.pendingInput(), 0) << "nothing was read";
    EXPECT_TRUE(reader.takeLines().empty());
    reader.resume();
    EXPECT_EQ(waitForLines(1), std::deque<std::string>{"$GPGGA,held"});
    reader.pause();
    const auto before = std::chrono::steady_clock::now();
    reader.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "stopping a paused reader";
}

TEST_F(MonitorReader, EndsWhenItsPortIsClosedAndStartsAgain) {
    ASSERT_TRUE(reader.start());
    closeGpsPort(context);
    for (int i = 0; i < 100 && reader.running(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(reader.running());
    ASSERT_TRUE(openGpsPort(config, context, messages));
    ASSERT_TRUE(reader.start());
    pty.send("$AGAIN\r\n");
    EXPECT_EQ(waitForLines(1), std::deque<std::string>{"$AGAIN"});
}

// A receiver unplugged: the reader waits for Exit rather than ending by itself.
TEST_F(MonitorReader, AVanishedDeviceLeavesItWaiting) {
    ASSERT_TRUE(reader.start());
    pty.closeMaster();
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(reader.running());
    reader.stop();
}

}  // namespace
}  // namespace velox

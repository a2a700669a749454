#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "serial/handshake.h"
#include "serial/ports.h"
#include "serial_pty.h"
#include "test_support.h"

namespace velox {
namespace {

using namespace std::chrono_literals;
using test::PtyPair;
using test::PtyPeer;
using test::RecordingMessages;
constexpr int kInstrumentIndex = 3;  // COM4


// Plays the instrument: after each command pair it sends the scripted
// answer for that attempt (no answer once the script runs out).
class ScriptedInstrument {
public:
    ScriptedInstrument(const PtyPair& pty, std::vector<std::string> answers)
        : peer_(pty, [answers = std::move(answers)](const std::string& received) {
              const size_t pairs = received.size() / 2;
              if (received.size() % 2 == 1 || pairs > answers.size()) return std::string();
              return answers[pairs - 1];
          }) {}
    std::string received() { return peer_.received(); }

private:
    PtyPeer peer_;
};

class HandshakeTest : public ::testing::Test {
protected:
    HandshakeTest() {
        config.instrumentPort = kInstrumentIndex;
        pty.registerAs(kInstrumentIndex);
    }

    // The answer windows run on this clock, which moves 25 ms each time it
    // is read: their length is measured on it, whatever the machine's speed.
    test::ManualClock clock{0, 25};

    test::TempDataRoot root;
    PtyPair pty;
    SurveyConfig config;
    SurveyContext context;
    RecordingMessages messages;
};

struct HandshakeCase {
    const char* name;
    std::vector<std::string> answers;  // per attempt
    std::string staleInput;            // waiting in the port before the handshake
    int reopen;
    int modeBefore;
    bool succeeds;
    int modeAfter;
    const char* sent;
};

TEST_F(HandshakeTest, AnswersOfTheInstrument) {
    const HandshakeCase cases[] = {
        {"X O K", {"XOK"}, "", 0, -1, true, 1, "HX"},
        {"OV", {"OV"}, "", 0, -1, true, 0, "HX"},
        {"OZK, the Z ignored", {"OZK"}, "", 0, -1, true, 1, "HX"},
        {"answer on the second attempt", {"", "OK"}, "", 0, 0, true, 1, "HX" "HX"},
        {"after a reopen", {"OV"}, "", 1, -1, true, 0, "HX"},
        {"KO then silence", {"KO"}, "", 0, 1, false, 1, "HX" "HX" "HX"},
        {"O and K split over two attempts", {"O", "K"}, "", 0, 1, false, 1, "HX" "HX" "HX"},
        {"silence; a stale OK is purged", {}, "OK", 0, 0, false, 0, "HX" "HX" "HX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
        const auto portBefore = context.ports.instrumentPort.load();
        if (!c.staleInput.empty()) {
            pty.send(c.staleInput);
            for (int i = 0; i < 100 && pty.pendingInput() < static_cast<int>(c.staleInput.size()); ++i)
                std::this_thread::sleep_for(5ms);
        }
        context.ports.handshakeMode = c.modeBefore;

        ScriptedInstrument instrument(pty, c.answers);
        clock.clearWaits();
        const Tick start = clock.tick;
        const bool ok = instrumentHandshake('H', 'X', c.reopen, config, context, messages);
        const uint32_t elapsed = clock.tick - start;

        EXPECT_EQ(ok, c.succeeds);
        EXPECT_EQ(context.ports.handshakeMode, c.modeAfter);
        EXPECT_EQ(instrument.received(), c.sent);
        // 70 ms either side of a reopen, 40 ms between the two bytes of each attempt.
        std::vector<uint32_t> waits = c.reopen > 0 ? std::vector<uint32_t>{70, 70} : std::vector<uint32_t>{};
        waits.resize(waits.size() + std::string_view(c.sent).size() / 2, 40);
        EXPECT_EQ(clock.waits(), waits);
        // A refusal takes three answer windows of a second each, and not much more.
        if (!c.succeeds) {
            EXPECT_GE(elapsed, 3000u);
            EXPECT_LT(elapsed, 3300u + 2 * 71u);
        }
        if (c.reopen > 0) {
            EXPECT_NE(context.ports.instrumentPort.load(), portBefore);
        }
        EXPECT_EQ(context.ports.instrumentPortState, 1);
        closeInstrumentPort(context);
    }
    EXPECT_TRUE(messages.shown().empty());
}

// A reader reconnecting through a reopen keeps its running state.
TEST_F(HandshakeTest, ReopenByARunningReaderKeepsState2) {
    ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
    context.ports.instrumentPortState = 2;
    ScriptedInstrument instrument(pty, {"OK"});
    EXPECT_TRUE(instrumentHandshake('H', 'W', 1, config, context, messages));
    EXPECT_EQ(context.ports.instrumentPortState, 2);
    EXPECT_EQ(instrument.received(), "HW");
}

TEST_F(HandshakeTest, FailedReopenReportsAndGivesUpAtOnce) {
    ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
    std::filesystem::remove(portMapEntry(kInstrumentIndex));
    std::filesystem::create_symlink(root.path() / "unplugged", portMapEntry(kInstrumentIndex));
    context.ports.handshakeMode = 1;

    const Tick start = clock.tick;
    EXPECT_FALSE(instrumentHandshake('H', 'X', 1, config, context, messages));
    EXPECT_LT(clock.tick - start, 1000u) << "before a first answer window could pass";
    EXPECT_EQ(context.ports.handshakeMode, 1);
    EXPECT_EQ(context.ports.instrumentPort.load(), nullptr);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, "Serial Port");
    EXPECT_EQ(messages.shown()[0].text, "Cannot open COM4 ");
}

// Closing the port stops a handshake that a reader thread runs, just as it
// stops the reader itself; without an open port there is nothing to try.
TEST_F(HandshakeTest, ClosedPortEndsTheHandshake) {
    ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
    ScriptedInstrument silent(pty, {});
    clock.step = 5;  // a first window of some two seconds' reading: ample for the close to come in it
    std::thread closer([&] {
        // The port closes once the first command pair went out.
        while (silent.received().size() < 2) std::this_thread::sleep_for(1ms);
        closeInstrumentPort(context);
    });
    const Tick start = clock.tick;
    EXPECT_FALSE(instrumentHandshake('H', 'X', 0, config, context, messages));
    EXPECT_LT(clock.tick - start, 1000u) << "ended in its first answer window";
    EXPECT_EQ(silent.received(), "HX");
    closer.join();

    EXPECT_FALSE(instrumentHandshake('H', 'X', 0, config, context, messages));
    EXPECT_EQ(context.ports.handshakeMode, -1);
}

}  // namespace
}  // namespace velox

// The EM61-LX2 reader thread against an instrument on a pseudo-terminal (a
// scripted peer, or the stand-in's EM61-LX2 module), with the test playing
// the user-interface thread that drains the hand-over channel into the
// reading handler. Timing margins are wide: the machine may be loaded.

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "acquisition/em61_handler.h"
#include "acquisition/em61_mk2_reader.h"
#include "acquisition/em61_reader.h"
#include "acquisition/worker_messages.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "em61_test_support.h"
#include "logging/data_file.h"
#include "platform/handover.h"
#include "serial/handshake.h"
#include "serial/ports.h"
#include "serial_pty.h"
#include "test_support.h"
#include "tools/sim/simulator.h"

namespace velox::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The test thread as the user-interface thread: it runs the handler for
// every message the reader hands over.
class TestUiThread {
public:
    TestUiThread(HandOverChannel& channel, std::function<void(int)> handler) : channel_(channel) {
        channel_.setHandler(std::move(handler));
        channel_.setWakeUp([this] {
            std::lock_guard lock(mutex_);
            woken_ = true;
            wake_.notify_all();
        });
    }
    ~TestUiThread() { channel_.setWakeUp(nullptr); }

    // Drains the channel until `done` holds or `timeout` passes.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto end = SteadyClock::now() + timeout;
        while (!done()) {
            if (SteadyClock::now() > end) return false;
            {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, 10ms, [this] { return woken_; });
                woken_ = false;
            }
            channel_.dispatchPending();
        }
        return true;
    }
    void pumpFor(std::chrono::milliseconds span) {
        pumpUntil([] { return false; }, span);
    }
    // Waits, without draining, until a message waits to be handled.
    bool waitForMessage(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, timeout, [this] { return woken_; });
    }

private:
    HandOverChannel& channel_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

int countEntries(const char* folder) {
    int n = 0;
    if (DIR* d = opendir(folder)) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// A survey in progress: settings, context, data file, handler and reader,
// with the instrument port open on COM4.
class Em61ReaderTest : public ::testing::Test {
protected:
    Em61ReaderTest() {
        config.sensorCountIndex = 0;
        config.audioTicks = 1;
        context.run.gpsEnabled = 0;
        context.logging.loggingState = LoggingState::Monitoring;
        EXPECT_TRUE(file.open(root.path() / "survey.RX2"));
    }
    ~Em61ReaderTest() override {
        reader.stop();
        reader.join();
    }

    void openPort() { ASSERT_TRUE(openInstrumentPort(config, context, messages, true)); }

    void onMessage(int message) {
        messagesSeen.push_back(message);
        readouts.push_back(handler.onLx2Reading(message));
        if (afterMessage) afterMessage();
    }

    void startLogging() {
        context.logging.loggingState = LoggingState::Logging;
        file.setLoggingStartTick(tickNow());
    }

    std::vector<LoggedReading> readingRecords() const { return loggedReadings(file.path()); }

    std::size_t readingsShown() const {
        std::size_t n = 0;
        for (const Em61Readout& r : readouts) n += r.reading.has_value();
        return n;
    }

    TempDataRoot root;
    SurveyConfig config;
    SurveyContext context;
    RecordingMessages messages;
    RecordingSounds sounds;
    DataFile file{Variant{}};
    HandOverChannel channel;
    Em61Handler handler{config, context, {sounds, &file}};
    Em61Reader reader{config, context, channel, sounds};
    TestUiThread ui{channel, [this](int message) { onMessage(message); }};
    std::vector<int> messagesSeen;
    std::vector<Em61Readout> readouts;
    std::function<void()> afterMessage;  // runs on the user-interface thread after each handler
};

// Frames sent by a scripted instrument: noise around them, decimation, the
// records of the Logging state with their letters, words, current and ticks.
class ScriptedEm61Reader : public Em61ReaderTest {
protected:
    ScriptedEm61Reader() {
        device.registerAs(config.instrumentPort);
        openPort();
    }
    PtyPair device;
};

TEST_F(ScriptedEm61Reader, EveryFrameIsHandedOverDespiteNoiseAndThePortStateFollowsTheReader) {
    ASSERT_TRUE(reader.start());
    std::string stream = "\x7F\x7FXY noise";
    for (int i = 0; i < 6; ++i) stream += wireFrame({.words = {static_cast<int16_t>(i), 0, 0, 0}}) + "\x01\x7E";
    device.send(stream);
    EXPECT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() == 6; }, 5s));
    EXPECT_EQ(context.ports.instrumentPortState, 2);
    EXPECT_EQ(messagesSeen, std::vector<int>(6, WM_LX2_READING_1));
    EXPECT_EQ(readingsShown(), 6u - CURRENT_WINDOW) << "the first frames normalise";
    EXPECT_NE(context.logging.lastDataTick.load(), 0u);

    reader.stop();
    reader.join();
    EXPECT_FALSE(reader.running());
    EXPECT_EQ(context.ports.instrumentPortState, 0) << "stopped by closing the port";
}

TEST_F(ScriptedEm61Reader, TwoSensorsAreHandedToTheTwoSensorHandler) {
    config.sensorCountIndex = 1;
    ASSERT_TRUE(reader.start());
    device.send(wireFrame({}));
    EXPECT_TRUE(ui.pumpUntil([&] { return !messagesSeen.empty(); }, 5s));
    EXPECT_EQ(messagesSeen, std::vector<int>{WM_LX2_READING_2});
}

// Each frame is sent at a tick of its own and the next one only once the
// reader has stamped it as the instrument's latest data, so every frame of a
// case has been read (dispatched or not) before the messages are counted.
TEST_F(ScriptedEm61Reader, OnlyEveryNthFrameIsDispatchedButEveryFrameCountsAsData) {
    const struct {
        int dispatchEvery;
        int frames;
        std::size_t dispatched;
    } cases[] = {{4, 12, 3}, {4, 11, 2}, {1, 5, 5}, {3, 9, 3}};
    ManualClock clock(50'000);
    ASSERT_TRUE(reader.start());
    for (const auto& c : cases) {
        messagesSeen.clear();
        context.em61.dispatchEvery = c.dispatchEvery;
        context.em61.frameCounterReset = true;
        for (int i = 0; i < c.frames; ++i) {
            clock.advance(55);
            const Tick sent = tickNow();
            device.send(wireFrame({}));
            ASSERT_TRUE(ui.pumpUntil([&] { return context.logging.lastDataTick == sent; }, 60s))
                << c.dispatchEvery << " of " << c.frames << ": frame " << i << " counts as data";
        }
        channel.dispatchPending();
        EXPECT_EQ(messagesSeen.size(), c.dispatched) << c.dispatchEvery << " of " << c.frames;
    }
    reader.stop();  // before the clock it reads goes
    reader.join();
}

TEST_F(ScriptedEm61Reader, ReadingsAreLoggedWithTheirOwnTicksOnlyFromTheStartOfLogging) {
    ASSERT_TRUE(reader.start());
    auto sendAndWait = [&](const std::vector<FrameValues>& frames) {
        const std::size_t expected = messagesSeen.size() + frames.size();
        std::string stream;
        for (const FrameValues& f : frames) stream += wireFrame(f);
        device.send(stream);
        ASSERT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() == expected; }, 5s));
    };
    sendAndWait({{}, {}, {}, {.words = {7, 7, 7, 7}}});  // normalised, then monitored only
    context.logging.loggingState = LoggingState::Logging;
    file.setLoggingStartTick(tickNow() + 3'600'000);  // logging starts in the future
    sendAndWait({{.words = {8, 8, 8, 8}}});
    EXPECT_TRUE(readingRecords().empty());

    const Tick start = tickNow();
    file.setLoggingStartTick(start);
    context.run.softMarkerActive = true;
    sendAndWait({{.letter = 'T', .gain = 0xC0, .words = {1000, -20, 3, 4}, .current = 1530},
                 {.letter = 'D', .gain = 0x40, .words = {-5, 6, 0, 0}, .current = 1542}});
    context.run.softMarkerActive = false;
    sendAndWait({{.letter = 'E', .words = {1, 2, 0, 0}, .current = 1536}});
    const Tick end = tickNow();

    const std::vector<LoggedReading> records = readingRecords();
    ASSERT_EQ(records.size(), 3u);
    const struct {
        char letter;
        uint8_t gain;
        std::array<int16_t, 4> words;
        double meanCurrent;
    } expected[] = {
        {'M', 0xC0, {1000, -20, 3, 4}, (1536 + 1536 + 1530) / 3.0},
        {'N', 0x40, {-5, 6, 0, 0}, (1536 + 1530 + 1542) / 3.0},
        {'E', 0x00, {1, 2, 0, 0}, (1530 + 1542 + 1536) / 3.0},
    };
    Tick previous = start;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].letter, expected[i].letter) << i;
        EXPECT_EQ(records[i].gain, expected[i].gain) << i;
        EXPECT_EQ(records[i].words, expected[i].words) << i;
        EXPECT_NEAR(records[i].meanCurrent, expected[i].meanCurrent, 0.01) << i;
        EXPECT_GE(static_cast<int32_t>(records[i].tick - previous), 0) << i;
        EXPECT_LE(static_cast<int32_t>(records[i].tick - end), 0) << i;
        previous = records[i].tick;
    }

    context.logging.loggingState = LoggingState::StandBy;
    sendAndWait({{}});
    EXPECT_EQ(readingRecords().size(), 3u) << "nothing is written in Stand By";
}

TEST_F(ScriptedEm61Reader, TicksSoundEveryNinthFrameOnlyWhileLoggingInAuto) {
    ASSERT_TRUE(reader.start());
    auto tickSoundsAfter = [&](int frames) {
        sounds.clear();
        const std::size_t expected = messagesSeen.size() + frames;
        std::string stream;
        for (int i = 0; i < frames; ++i) stream += wireFrame({});
        device.send(stream);
        EXPECT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() == expected; }, 5s));
        int ticks = 0;
        for (const auto& call : sounds.calls()) ticks += call.name == "SOUND_RESULT" && !call.interrupting;
        return ticks;
    };
    EXPECT_EQ(tickSoundsAfter(18), 0) << "monitoring";
    context.logging.loggingState = LoggingState::Logging;
    EXPECT_EQ(tickSoundsAfter(18), 2);
    reader.setAudioTicks(false);
    EXPECT_EQ(tickSoundsAfter(18), 0) << "ticks switched off";
}

// The user-interface thread stops the reader while a frame it handed over
// still waits for the user interface: stop returns without the user
// interface taking the frame, the thread ends, and when the user interface
// comes to its messages afterwards the given-up frame is not handled.
TEST_F(ScriptedEm61Reader, StopWhileAFrameWaitsForTheUserInterfaceDoesNotDeadlock) {
    ASSERT_TRUE(reader.start());
    device.send(wireFrame({}));
    ASSERT_TRUE(ui.waitForMessage(10s)) << "the frame is handed over";
    ASSERT_EQ(context.em61.frameBuffer.size(), 1u) << "and waits, untaken, when the reader is stopped";

    // Stopped from this thread, which takes no message meanwhile; the
    // deadline only keeps a deadlocked stop from hanging the test.
    auto stopped = std::async(std::launch::async, [&] {
        reader.stop();
        reader.join();
    });
    ASSERT_EQ(stopped.wait_for(60s), std::future_status::ready) << "stop waited for the user interface";
    EXPECT_FALSE(reader.running());

    channel.dispatchPending();  // the user interface comes to its messages
    EXPECT_TRUE(messagesSeen.empty()) << "the waiting frame was given up, not handled later";
}

// A parked reader reads nothing: frames sent meanwhile are read whole by
// another reader of the port. Resumed, it hands over what comes next.
TEST_F(ScriptedEm61Reader, SuspendedReaderLeavesThePortAloneUntilResumed) {
    const std::string held = wireFrame({.words = {1, 0, 0, 0}}) + wireFrame({.words = {2, 0, 0, 0}});
    ASSERT_TRUE(reader.start());
    reader.suspend();
    ASSERT_TRUE(reader.waitParked(60s));
    device.send(held);
    EXPECT_EQ(device.receiveOnSlave(held.size()), held) << "the parked reader took none of it";
    channel.dispatchPending();
    EXPECT_TRUE(messagesSeen.empty());
    reader.resume();
    device.send(wireFrame({}) + wireFrame({}));
    EXPECT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() == 2; }, 60s));

    // Suspended by a handler: the reader parks at its next pass and reads
    // nothing more until it is resumed.
    afterMessage = [&] { reader.suspend(); };
    device.send(wireFrame({}));
    ASSERT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() == 3; }, 60s));
    ASSERT_TRUE(reader.waitParked(60s));
    afterMessage = nullptr;
    device.send(held);
    EXPECT_EQ(device.receiveOnSlave(held.size()), held) << "the parked reader took none of it";
    channel.dispatchPending();
    EXPECT_EQ(messagesSeen.size(), 3u);
    reader.stop();
    reader.join();
    EXPECT_FALSE(reader.running()) << "stop ends a suspended reader";
}

// The window takes no frame for a while (a long redraw, a dialog of its
// own): the reader reads on, each frame keeps the time its last byte came,
// and the instrument never looks silent to the watchdog. Once the window
// takes them, the readings are logged with those times, not bunched.
TEST_F(ScriptedEm61Reader, AStalledWindowNeitherHoldsTheReaderNorBunchesTheTicks) {
    ManualClock clock(50'000);
    ASSERT_TRUE(reader.start());
    device.send(wireFrame({}) + wireFrame({}) + wireFrame({}));
    ASSERT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() == CURRENT_WINDOW; }, 5s));  // normalised
    startLogging();

    constexpr int kFrames = 8;
    std::vector<Tick> sent;
    for (int i = 0; i < kFrames; ++i) {
        clock.advance(55);
        sent.push_back(tickNow());
        device.send(wireFrame({.words = {static_cast<int16_t>(i), 0, 0, 0}}));
        const auto deadline = SteadyClock::now() + 5s;
        while (context.logging.lastDataTick != sent.back() && SteadyClock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(context.logging.lastDataTick.load(), sent.back()) << "the reader read frame " << i;
    }
    EXPECT_EQ(messagesSeen.size(), CURRENT_WINDOW) << "the window took nothing meanwhile";

    ASSERT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() == CURRENT_WINDOW + kFrames; }, 5s));
    const std::vector<LoggedReading> records = readingRecords();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(records[i].words[0], i);
        EXPECT_EQ(records[i].tick, sent[i]) << i;
    }
    reader.stop();  // before the clock it reads goes
    reader.join();
}

// The wheel switch suspends a reader that is reconnecting on its own: the
// reader parks at once after its handshake (its pause after the handshake
// gives way) and then leaves the port to the switch.
TEST_F(ScriptedEm61Reader, AReconnectingReaderParksForTheWheelSwitch) {
    ASSERT_TRUE(reader.start());
    context.logging.instrumentLinkBroken = true;
    std::string commands;
    ASSERT_TRUE(ui.pumpUntil(
        [&] {
            commands += device.receive(10ms);
            return commands.find("HX") != std::string::npos;
        },
        5s));
    device.send("OK");
    reader.suspend();
    const auto asked = SteadyClock::now();
    ASSERT_TRUE(reader.waitParked(5s));
    EXPECT_LT(SteadyClock::now() - asked, EM61_RELINK_PAUSE) << "not after the whole pause";
    EXPECT_EQ(device.receive(300ms), "") << "a parked reader sends nothing";
    reader.resume();
}

// The reader was held up past the watchdog's time-out while the instrument
// went on sending: the watchdog reports the link broken, but the frames wait
// in the port's queue. They are read and handed over, the link counts as
// whole again, and no handshake purges them.
TEST_F(ScriptedEm61Reader, FramesWaitingWhenTheWatchdogFiresAreReadNotPurged) {
    ASSERT_TRUE(reader.start());
    reader.suspend();
    ASSERT_TRUE(reader.waitParked(5s));
    for (int i = 0; i < 3; ++i) device.send(wireFrame({}));
    context.logging.instrumentLinkBroken = true;
    reader.resume();
    EXPECT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() == 3; }, 5s)) << messagesSeen.size() << " of 3 frames";
    EXPECT_FALSE(context.logging.instrumentLinkBroken);
    EXPECT_EQ(device.receive(300ms), "") << "no handshake";
}

TEST_F(ScriptedEm61Reader, TwentyStartsAndStopsLeaveNoThreadOrDescriptorBehind) {
    // One round first, so that everything opened once for good is counted.
    auto round = [&] {
        if (!context.ports.instrumentPort.load()) openPort();
        ASSERT_TRUE(reader.start());
        device.send(wireFrame({}));
        EXPECT_TRUE(ui.pumpUntil([&] { return !messagesSeen.empty(); }, 2s));
        messagesSeen.clear();
        reader.stop();
        reader.join();
    };
    round();
    const int descriptors = countEntries("/proc/self/fd");
    const int threads = countEntries("/proc/self/task");
    for (int i = 0; i < 20; ++i) round();
    EXPECT_EQ(countEntries("/proc/self/fd"), descriptors);
    EXPECT_EQ(countEntries("/proc/self/task"), threads);
}

// The instrument's cable is pulled and plugged in again: the reader keeps
// trying the port, and when it is back it restarts the instrument's stream.
TEST_F(ScriptedEm61Reader, UnpluggedInstrumentIsReopenedAndStartedAgain) {
    ASSERT_TRUE(reader.start());
    device.send(wireFrame({}));
    ASSERT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() == 1; }, 5s));
    device.closeMaster();
    ui.pumpFor(300ms);
    EXPECT_TRUE(reader.running()) << "a failed port does not end the reader";

    PtyPair replugged;
    replugged.registerAs(config.instrumentPort);
    std::string commands;
    ASSERT_TRUE(ui.pumpUntil(
        [&] {
            commands += replugged.receive(10ms);
            return commands.find("HX") != std::string::npos;
        },
        5s))
        << "the reader sends the start command on the new port";
    replugged.send("OK");
    EXPECT_TRUE(ui.pumpUntil([&] { return !context.logging.instrumentLinkBroken; }, 5s));
    replugged.send(wireFrame({}));
    EXPECT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() == 2; }, 5s));
    EXPECT_EQ(context.ports.instrumentPortState, 2);
}

// ---- against the stand-in's EM61-LX2 module

class RunningSimulator {
public:
    explicit RunningSimulator(sim::SimOptions options) : simulator_(withQuiet(std::move(options))) {
        std::string error;
        started_ = simulator_.start(error);
        EXPECT_TRUE(started_) << error;
        if (started_) thread_ = std::thread([this] { simulator_.run(); });
    }
    ~RunningSimulator() { stop(); }
    // Ends the stand-in: its copy of what it sent is final once this returns.
    void stop() {
        simulator_.requestStop();
        if (thread_.joinable()) thread_.join();
    }
    double simSeconds() const { return sim::toSeconds(simulator_.simNow()); }

private:
    static sim::SimOptions withQuiet(sim::SimOptions o) {
        o.quiet = true;
        return o;
    }
    sim::Simulator simulator_;
    bool started_ = false;
    std::thread thread_;
};

sim::SimOptions simOptions(std::vector<std::string> extra) {
    std::vector<std::string> args{"--no-gps", "--utc", "12:00:00", "--sensors", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string error;
    auto options = sim::parseOptions(args, error);
    EXPECT_TRUE(options) << error;
    return options.value_or(sim::SimOptions{});
}

// What the stand-in put on the line (its --sent-copy file), read back.
std::string sentCopy(const std::filesystem::path& prefix, const char* device) {
    std::ifstream in(prefix.string() + "." + device, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The frames a reader's framer finds in `bytes`.
std::vector<Em61Frame> framesOf(std::string_view bytes, std::string_view letters = EM61_STREAM_LETTERS) {
    Em61Framer framer(letters);
    std::vector<Em61Frame> frames;
    for (const char b : bytes)
        if (framer.push(static_cast<uint8_t>(b)) == Em61Framer::Outcome::Frame) frames.push_back(framer.frame());
    return frames;
}
std::size_t framesIn(std::string_view bytes, std::string_view letters = EM61_STREAM_LETTERS) {
    return framesOf(bytes, letters).size();
}

// Frames as their bytes in hexadecimal, to compare and to print.
std::vector<std::string> hex(const std::vector<Em61Frame>& frames) {
    std::vector<std::string> out;
    for (const Em61Frame& f : frames) {
        std::string text;
        for (const uint8_t b : f.bytes) {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02X ", b);
            text += digits;
        }
        out.push_back(text);
    }
    return out;
}

// Every frame the instrument sent after answering the handshake is handed
// over, none lost and none twice; after the dispatch fraction changes, one
// frame in four of those it sent next. The stand-in streams in three
// stretches, each ended by switching it off and started by the reader's
// handshake: T frames until 1.5 s, marker frames (M) from 2.5 s to 5 s,
// T frames again from 6 s. Each stretch's frames are counted in the stand-in's
// copy of what it sent, and the first message of the next stretch (told by
// its letter) shows that the count of the stretch before it is final.
TEST_F(Em61ReaderTest, EveryFrameTheInstrumentSentIsHandedOverAndTheChosenFractionDispatched) {
    const std::filesystem::path sent = root.path() / "sent";
    RunningSimulator sim(simOptions({"--sent-copy", sent.string(), "--marker", "2+3.5", "--fault", "em-off@1.5+1",
                                     "--fault", "em-off@5+1", "--fault", "em-off@8+100"}));
    openPort();
    ASSERT_TRUE(instrumentHandshake('H', 'X', 0, config, context, messages));
    ASSERT_TRUE(reader.start());
    auto marked = [&](std::size_t i) { return !readouts[i].markerText.empty(); };
    // The messages of the stretch from `from` on, once a message of the next one came.
    auto stretchAt = [&](std::size_t from, bool marker) -> std::optional<std::size_t> {
        for (std::size_t i = from; i < readouts.size(); ++i)
            if (marked(i) != marker) return i - from;
        return std::nullopt;
    };
    // The stretch's frames in the copy: what was added since `before`, after the "OK".
    auto stretchFrames = [&](std::size_t before, std::size_t& copied) {
        const std::string all = sentCopy(sent, "em61-lx2");
        const std::string_view added = std::string_view(all).substr(before);
        copied = all.size();
        EXPECT_EQ(added.substr(0, 2), "OK");
        return framesIn(added.substr(2));
    };
    // The watchdog's flag has the reader start the instrument again once it is back on.
    auto startAgainAfter = [&](double seconds) {
        ASSERT_TRUE(ui.pumpUntil([&] { return sim.simSeconds() > seconds; }, 60s));
        context.logging.instrumentLinkBroken = true;
    };

    ASSERT_TRUE(ui.pumpUntil([&] { return sim.simSeconds() > 1.6; }, 60s));  // silent
    std::size_t copied = 0;
    const std::size_t firstFrames = stretchFrames(0, copied);
    ASSERT_GT(firstFrames, 0u);
    ASSERT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() >= firstFrames; }, 60s));
    context.em61.dispatchEvery = 4;
    context.em61.frameCounterReset = true;
    startAgainAfter(2.6);

    ASSERT_TRUE(ui.pumpUntil([&] { return sim.simSeconds() > 5.1; }, 60s));  // silent again
    const std::size_t before = copied;
    const std::size_t secondFrames = stretchFrames(before, copied);
    ASSERT_GE(secondFrames, 4u) << "at least one frame to dispatch";
    startAgainAfter(6.1);

    ASSERT_TRUE(ui.pumpUntil([&] { return stretchAt(0, false) && stretchAt(*stretchAt(0, false), true); }, 60s))
        << "a message of the third stretch";
    EXPECT_EQ(*stretchAt(0, false), firstFrames) << "every frame sent, once";
    EXPECT_EQ(*stretchAt(firstFrames, true), secondFrames / 4) << secondFrames << " frames sent";
    EXPECT_GT(readingsShown(), 0u);
}

// The instrument falls silent; the watchdog (played by the test) reports the
// link broken and shows its notice. The reader repeats the handshake until
// the instrument is back, then the first frame takes the notice away.
TEST_F(Em61ReaderTest, SilentInstrumentIsStartedAgainAndTheLostNoticeIsCleared) {
    RunningSimulator sim(simOptions({"--fault", "em-off@1.5+1.5"}));
    openPort();
    ASSERT_TRUE(instrumentHandshake('H', 'X', 0, config, context, messages));
    ASSERT_TRUE(reader.start());
    ASSERT_TRUE(ui.pumpUntil([&] { return sim.simSeconds() > 1.7; }, 10s));
    ui.pumpFor(300ms);
    const std::size_t beforeSilence = messagesSeen.size();
    EXPECT_GT(beforeSilence, 10u);
    ASSERT_GT(ticksSince(context.logging.lastDataTick), 200u) << "silent";

    context.logging.lostShown = true;
    context.logging.instrumentLinkBroken = true;
    ASSERT_TRUE(ui.pumpUntil([&] { return messagesSeen.size() > beforeSilence; }, 15s))
        << "readings come again after the instrument is back";
    EXPECT_FALSE(context.logging.instrumentLinkBroken);
    EXPECT_FALSE(context.logging.lostShown);
    std::size_t clears = 0;
    for (std::size_t i = beforeSilence; i < readouts.size(); ++i) clears += readouts[i].notice == NoticeChange::Clear;
    EXPECT_EQ(clears, 1u);
    EXPECT_EQ(readouts[beforeSilence].notice, NoticeChange::Clear) << "the first frame back clears it";
    EXPECT_EQ(context.ports.handshakeMode, 1);
}


// ---- the EM61-MK2's polled and wheel readers, against the stand-in

class Mk2ReaderTest : public ::testing::Test {
protected:
    Mk2ReaderTest() {
        context.variant = Variant{InstrumentType::Em61Mk2, ProductLine::Velox, {}};
        config.sensorCountIndex = 0;
        config.audioTicks = 1;
        context.run.gpsEnabled = 0;
        context.logging.loggingState = LoggingState::Monitoring;
        deriveSettingsValues(context.variant, config, context);
    }
    ~Mk2ReaderTest() override {
        for (Em61Reader* r : {&stream, &polled, &wheel}) r->stop();
        for (Em61Reader* r : {&stream, &polled, &wheel}) r->join();
    }
    // The user interface takes each frame handed over as it is.
    void onMessage(int message) {
        messagesSeen.push_back(message);
        if (const std::optional<HandedFrame> h = context.em61.frameBuffer.pop()) handed.push_back(h->frame);
    }
    // The switch of the logging screen: `from` parked, the command pair
    // answered, and after a pause the port emptied of what came meanwhile.
    bool switchOutput(Em61Reader& from, uint8_t command) {
        from.suspend();
        EXPECT_TRUE(from.waitParked(60s));
        if (!instrumentHandshake('H', command, 0, config, context, messages)) return false;
        busyWait(100);
        context.ports.instrumentPort.load()->purge(PurgeQueue::Receive);
        return true;
    }

    TempDataRoot root;
    const std::filesystem::path sent = root.path() / "sent";  // the stand-in's copy of what it sent
    SurveyConfig config;
    SurveyContext context;
    RecordingMessages messages;
    RecordingSounds sounds;
    HandOverChannel channel;
    Em61Reader stream{config, context, channel, sounds, Em61Output::Stream};
    Em61Reader polled{config, context, channel, sounds, Em61Output::Polled};
    Em61Reader wheel{config, context, channel, sounds, Em61Output::Wheel};
    TestUiThread ui{channel, [this](int message) { onMessage(message); }};
    std::vector<int> messagesSeen;
    std::vector<Em61Frame> handed;
};

// "OK": the instrument answers each poll of the timer (played by the test)
// with a frame and sends nothing unasked; the reader hands each frame over
// and only then is ready for the next poll. The test tries to poll twice at
// every turn: a poll is taken only once the frame of the one before has been
// read, and no frame is read without a poll. The frames handed over are, one
// for one, those in the stand-in's copy of what it sent after its answer.
TEST_F(Mk2ReaderTest, PolledReaderHandsOverOneFrameForEachPoll) {
    RunningSimulator sim(simOptions({"--instrument", "em61-mk2", "--answer", "OK", "--sent-copy", sent.string()}));
    ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
    ASSERT_TRUE(instrumentHandshake('H', 'X', 0, config, context, messages));
    ASSERT_EQ(context.ports.handshakeMode, 1);
    ASSERT_TRUE(polled.start());
    ASSERT_TRUE(wheel.start(true));

    // Frames the reader has read: taken by this thread or waiting for it.
    auto framesRead = [&] { return handed.size() + context.em61.frameBuffer.size(); };
    constexpr std::size_t kPolls = 12;
    std::size_t polls = 0;
    auto poll = [&] {
        if (!pollEm61Mk2(context)) return false;
        ++polls;
        EXPECT_GE(framesRead() + 1, polls) << "polled again before the answer";
        return true;
    };
    ASSERT_TRUE(ui.pumpUntil(
        [&] {
            if (polls < kPolls && poll() && polls < kPolls) poll();
            EXPECT_LE(framesRead(), polls) << "a frame without a poll";
            return polls == kPolls && handed.size() == kPolls && context.em61.readerReady;
        },
        60s))
        << polls << " polls, " << handed.size() << " frames handed over";
    sim.stop();

    const std::string copy = sentCopy(sent, "em61-mk2");
    ASSERT_EQ(copy.substr(0, 2), "OK");
    EXPECT_EQ(hex(handed), hex(framesOf(std::string_view(copy).substr(2))));
    EXPECT_EQ(messagesSeen, std::vector<int>(kPolls, WM_EM61_READING));
    for (const Em61Frame& f : handed) EXPECT_EQ(f.letter(), 'T');
}

// "OV" streams; "H","W" hands the port to the wheel reader (J frames as the
// operator walks), "H","X" back to the streaming reader. Against the
// stand-in's copy of what it sent, the frames each reader handed over are
// one unbroken run of it, in order: the streaming reader's from the first
// frame, the wheel reader's ending among the wheel frames, the streaming
// reader's then among the stream that follows them. (What is on its way at
// a switch is emptied from the port, as the logging screen does.)
TEST_F(Mk2ReaderTest, WheelReaderTakesThePortWhileTheWheelTriggers) {
    RunningSimulator sim(simOptions({"--instrument", "em61-mk2", "--answer", "OV", "--speed", "4", "--wheel-step",
                                     "0.5", "--sent-copy", sent.string()}));
    ASSERT_TRUE(openInstrumentPort(config, context, messages, true));
    ASSERT_TRUE(instrumentHandshake('H', 'X', 0, config, context, messages));
    ASSERT_EQ(context.ports.handshakeMode, 0);
    ASSERT_TRUE(stream.start());
    ASSERT_TRUE(wheel.start(true));
    auto handedReach = [&](std::size_t count) { return ui.pumpUntil([&] { return handed.size() >= count; }, 60s); };
    // A parked reader has posted every frame it read: they are all taken here.
    auto framesSoFar = [&] {
        channel.dispatchPending();
        return handed.size();
    };
    ASSERT_TRUE(handedReach(10));

    ASSERT_TRUE(switchOutput(stream, 'W'));
    const std::size_t streamed = framesSoFar();
    wheel.resume();
    ASSERT_TRUE(handedReach(streamed + 5));

    ASSERT_TRUE(switchOutput(wheel, 'X'));
    const std::size_t wheeled = framesSoFar();
    stream.resume();
    ASSERT_TRUE(handedReach(wheeled + 10));
    sim.stop();

    const std::string copy = sentCopy(sent, "em61-mk2");
    ASSERT_EQ(copy.substr(0, 2), "OV");
    const std::vector<std::string> all = hex(framesOf(copy, EM61_WHEEL_LETTERS));
    const std::vector<std::string> got = hex(handed);
    auto isWheel = [](const std::string& frame) { return frame.starts_with("4A "); };  // "J"
    const std::size_t wheelFrom = std::find_if(all.begin(), all.end(), isWheel) - all.begin();
    const std::size_t wheelTo = std::find_if_not(all.begin() + wheelFrom, all.end(), isWheel) - all.begin();
    ASSERT_LT(wheelFrom, wheelTo) << "the instrument sent wheel frames";
    ASSERT_LT(wheelTo, all.size()) << "and streamed again";
    // Where the frames handed over from `from` to `to` stand in the copy, as one run.
    auto runIn = [&](std::size_t from, std::size_t to) -> std::optional<std::size_t> {
        const auto at = std::search(all.begin(), all.end(), got.begin() + from, got.begin() + to);
        if (at == all.end()) return std::nullopt;
        return at - all.begin();
    };

    EXPECT_EQ(runIn(0, streamed), 0u) << "the stream from its first frame";
    const std::optional<std::size_t> wheelRun = runIn(streamed, wheeled);
    ASSERT_TRUE(wheelRun) << "the wheel reader's frames, unbroken";
    // It starts at the wheel frames, or just before them with stream frames
    // sent before the instrument took the command; it ends among them.
    EXPECT_GE(*wheelRun + (wheeled - streamed), wheelFrom + 1);
    EXPECT_LE(*wheelRun + (wheeled - streamed), wheelTo);
    EXPECT_GE(*wheelRun, streamed) << "no stream frame handed over twice";
    const std::optional<std::size_t> streamRun = runIn(wheeled, got.size());
    ASSERT_TRUE(streamRun) << "the stream's frames after the wheel, unbroken";
    EXPECT_GE(*streamRun, wheelTo);
    EXPECT_EQ(messagesSeen, std::vector<int>(handed.size(), WM_EM61_READING));
}

}  // namespace
}  // namespace velox::test

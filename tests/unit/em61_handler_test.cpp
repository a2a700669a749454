// The EM61-LX2 reading handlers on the user-interface thread: what a frame in
// `frameBuffer` becomes in each phase, in the data file, on the colour swath,
// in the counters, the read-outs and the sounds.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/em61_handler.h"
#include "acquisition/worker_messages.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "data_file_test_support.h"
#include "em61_test_support.h"
#include "logging/data_file.h"
#include "test_support.h"

namespace velox::test {
namespace {

class CalibrationRecorder final : public Em61CalibrationInput {
public:
    void onCalibrationFrame(const Em61CalibrationFrame& frame) override { frames.push_back(frame); }
    std::vector<Em61CalibrationFrame> frames;
};

class Em61HandlerTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, and `handler` is declared last. It
    // therefore gets the config, context, sound recorder, file, swath and calibration recorder
    // only after they exist. The body then sets what the handler reads on each frame: one sensor,
    // colour view 1, GPS on, logging, and a file in a fresh temporary root whose logging window
    // opens at kTick.
    Em61HandlerTest() : clock(kTick), handler(config, context, {sounds, &file, &swath, &calibration}) {
        config.sensorCountIndex = 0;
        config.colourMapView = 1;
        context.run.gpsEnabled = 1;
        context.logging.loggingState = LoggingState::Logging;
        // EXPECT rather than ASSERT because a constructor cannot return early. A failed open is
        // reported here and again by every later record check.
        EXPECT_TRUE(file.open(root.path() / "survey.RX2"));
        file.setLoggingStartTick(kTick);
    }

    // Hands a frame over as the reader does, stamped `tick`.
    Em61Readout deliver(const FrameValues& values, int message = WM_LX2_READING_1, std::optional<Tick> tick = {}) {
        // The frame goes into the same hand-over queue the handler drains, stamped with the
        // clock's tick unless `tick` is given. The handler sees just what a reader thread would
        // have pushed.
        context.em61.frameBuffer.push({em61Frame(values), tick.value_or(clock.tick)});
        return handler.onLx2Reading(message);
    }

    // Three frames of the steady current end the normalising phase.
    void normalise(int message = WM_LX2_READING_1) {
        // After CURRENT_WINDOW frames the phase is normal. Sounds made while normalising are
        // cleared so each test's sound checks start empty.
        for (int i = 0; i < CURRENT_WINDOW; ++i) deliver({}, message);
        sounds.clear();
    }

    // Reads the records back from the file on disk, so each check goes through the written format
    // and not the handler's memory.
    std::vector<LoggedReading> readings() const { return loggedReadings(file.path()); }

    TempDataRoot root;
    ManualClock clock;
    SurveyConfig config;
    SurveyContext context;
    RecordingSounds sounds;
    RecordingSwath swath;
    CalibrationRecorder calibration;
    DataFile file{Variant{}};
    Em61Handler handler;
};

TEST_F(Em61HandlerTest, NormalisingShowsItsProgressThenTheInstrumentBecomesReady) {
    std::vector<std::string> notices;
    // With a window of three, the first two frames show 1/3 and 2/3, cut to " 33 %" and " 66 %".
    // Neither frame yields a reading.
    for (int i = 0; i < CURRENT_WINDOW - 1; ++i) {
        const Em61Readout r = deliver({});
        EXPECT_EQ(r.notice, NoticeChange::Show);
        EXPECT_EQ(r.noticeLines[0], "Normalization:");
        notices.push_back(r.noticeLines[1]);
        EXPECT_FALSE(r.reading);
    }
    EXPECT_EQ(notices, (std::vector<std::string>{" 33 %", " 66 %"}));
    // The third frame fills the window. The notice is cleared and readiness is set both in the
    // readout and in the shared run state, yet nothing is written or counted.
    const Em61Readout last = deliver({});
    EXPECT_EQ(last.notice, NoticeChange::Clear);
    EXPECT_TRUE(last.instrumentReady);
    EXPECT_TRUE(context.run.instrumentReady);
    EXPECT_EQ(handler.state().em61Phase, EM61_NORMAL);
    EXPECT_TRUE(readings().empty()) << "normalising frames are not readings";
    EXPECT_EQ(context.run.readingCount, 0);
}

TEST_F(Em61HandlerTest, StateButtonsWaitForTheFirstFixWhenTheGpsIsUsed) {
    const struct {
        int gpsEnabled;
        bool firstFixSeen;
        bool enable;
    } cases[] = {{0, false, true}, {1, false, false}, {1, true, true}};
    for (const auto& c : cases) {
        context.run.gpsEnabled = c.gpsEnabled;
        context.gpsFix.firstFixSeen = c.firstFixSeen;
        // Restarts normalising, so each case reaches readiness again and its last frame reports
        // `enableStateButtons`.
        resetEm61Phase(handler.state());
        Em61Readout r;
        for (int i = 0; i < CURRENT_WINDOW; ++i) r = deliver({});
        EXPECT_TRUE(r.instrumentReady);
        EXPECT_EQ(r.enableStateButtons, c.enable) << c.gpsEnabled << " " << c.firstFixSeen;
    }
}

// The reference frame: words 100 and 50, current 1536, battery 80.
TEST_F(Em61HandlerTest, ReferenceFrameGivesItsMillivoltsReadOutsAndRecord) {
    normalise();
    const Em61Readout r = deliver({}, WM_LX2_READING_1, kTick + 5);
    ASSERT_TRUE(r.reading);
    // Word 100 at 20 mV a count is 2000 mV. Scaled by 1585.6 over the mean current 1536 it is
    // about 2064.58 mV, which is shown as "   2064.6".
    EXPECT_DOUBLE_EQ(r.reading->early(0), 2000.0 * 1585.6 / 1536.0);
    EXPECT_DOUBLE_EQ(r.reading->late(0), 1000.0 * 1585.6 / 1536.0);
    // 80 battery counts read 12.0 V. The battery cases below (70 gives 10.5, 255 gives 38.2) fit
    // the same step of about 0.15 V a count.
    EXPECT_EQ(r.batteryText, " 12.0 V");
    EXPECT_FALSE(r.batteryBackground);
    EXPECT_EQ(r.currentText, " 2.9 A");
    EXPECT_EQ(r.channelTexts[0], "   2064.6");
    EXPECT_EQ(r.channelTexts[1], "   1032.3");
    EXPECT_EQ(r.channelTexts[2], r.channelTexts[0]) << "F = E with a zero filter coefficient";
    EXPECT_TRUE(r.channelTexts[3].empty()) << "one sensor has no right-hand read-outs";
    EXPECT_EQ(r.markerText, "");
    EXPECT_EQ(context.em61.frameBuffer.size(), 0u) << "the handler took the frame";

    const std::vector<LoggedReading> written = readings();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].letter, 'T');
    EXPECT_EQ(written[0].gain, 0x00);
    // The record keeps the raw words and the mean current, not millivolts, so the scaling can be
    // worked out again from the file.
    EXPECT_EQ(written[0].words, (std::array<int16_t, 4>{100, 50, 0, 0}));
    EXPECT_DOUBLE_EQ(written[0].meanCurrent, 1536.0);
    EXPECT_EQ(written[0].bytes.substr(13, 3), std::string(3, '\0'));
    // The record carries the tick the frame was read at (kTick + 5), not the time it was handled.
    EXPECT_EQ(written[0].tick, kTick + 5);
}

TEST_F(Em61HandlerTest, TwoSensorsReadFourChannelsAndBothFilteredValues) {
    config.sensorCountIndex = 1;
    context.derived.filterCoefficientLeft = 0.5;
    context.derived.filterCoefficientRight = 2.0;
    normalise(WM_LX2_READING_2);
    // The left sensor uses words 0 and 1 (2000 and 800 mV before scaling). The right uses words 2
    // and 3 (1200 and 200 mV).
    const Em61Readout r = deliver({.words = {100, 40, 60, 10}, .current = 1536}, WM_LX2_READING_2);
    ASSERT_TRUE(r.reading);
    const double f = 1585.6 / 1536.0;
    // A filtered value is E less the coefficient times L. Left: 2000 − 0.5 × 800 = 1600. Right:
    // 1200 − 2 × 200 = 800. Each is then scaled by f.
    EXPECT_DOUBLE_EQ(r.reading->filtered[0], (2000.0 - 0.5 * 800.0) * f);
    EXPECT_DOUBLE_EQ(r.reading->filtered[1], (1200.0 - 2.0 * 200.0) * f);
    // Text 3 is the right sensor's E, and text 5 is its filtered value, 800 × f.
    EXPECT_EQ(r.channelTexts[3], channelText(1200.0 * f));
    EXPECT_EQ(r.channelTexts[5], channelText(800.0 * f));
    ASSERT_EQ(readings().size(), 1u);
    EXPECT_EQ(readings()[0].words, (std::array<int16_t, 4>{100, 40, 60, 10}));
}

// A frame is judged by when it was read, not by when the window came to it:
// only frames read in the logging window (Go ... Pause) are readings of the
// survey, written, counted, coloured and drawn in the profile. One read
// before Go belongs to no logging run; one read before the pause but handled
// after its "PAUSED" cannot be written in its place and is counted as lost,
// never dropped without a word.
TEST_F(Em61HandlerTest, FramesAreJudgedByTheirTickAgainstTheLoggingWindow) {
    // The window closes at `pausedAt`. A frame read at or after that tick is outside it. A frame
    // read earlier but handled once StandBy has begun falls inside the window yet is too late to
    // write, so it is counted as lost.
    const Tick pausedAt = kTick + 2000;
    const struct {
        const char* what;
        LoggingState state;
        bool paused;  // the window closed at `pausedAt`
        Tick tick;
        bool logged;
        uint64_t lost;
    } cases[] = {
        {"at Go", LoggingState::Logging, false, kTick, true, 0},
        {"while logging", LoggingState::Logging, false, kTick + 1000, true, 0},
        {"before Go", LoggingState::Logging, false, kTick - 1, false, 0},
        {"read before the pause, handled after it", LoggingState::StandBy, true, kTick + 1000, false, 1},
        {"read in the millisecond before the pause", LoggingState::StandBy, true, pausedAt - 1, false, 1},
        {"read in the pause's own millisecond", LoggingState::StandBy, true, pausedAt, false, 0},
        {"read after the pause", LoggingState::StandBy, true, pausedAt + 1, false, 0},
        {"read after the survey ended", LoggingState::Monitoring, true, pausedAt + 5000, false, 0},
    };
    normalise();
    for (const auto& c : cases) {
        // Reopens the window at kTick for each case, because an earlier case may have closed it.
        file.setLoggingStartTick(kTick);
        if (c.paused) file.closeLoggingWindow(pausedAt);
        context.logging.loggingState = c.state;
        const std::size_t before = readings().size();
        const std::size_t coloursBefore = swath.entries.size();
        const int countBefore = context.run.readingCount;
        // Snapshots taken before delivery let each case check only its own effect on records,
        // colours, count and lost readings.
        const uint64_t lostBefore = file.writeHealth().readingsLost;
        const Em61Readout r = deliver({}, WM_LX2_READING_1, c.tick);
        EXPECT_EQ(r.recordWritten, c.logged) << c.what;
        EXPECT_EQ(r.counted, c.logged) << c.what;
        EXPECT_EQ(readings().size(), before + (c.logged ? 1 : 0)) << c.what;
        EXPECT_EQ(swath.entries.size(), coloursBefore + (c.logged ? 1 : 0)) << c.what;
        EXPECT_EQ(context.run.readingCount, countBefore + (c.logged ? 1 : 0)) << c.what;
        EXPECT_EQ(file.writeHealth().readingsLost, lostBefore + c.lost) << c.what;
        EXPECT_TRUE(r.reading) << "read-outs are refreshed in every state";
    }
    EXPECT_EQ(file.writeHealth().lostRecords, 0u) << "no write failed";
}

// Frames wait for the handler in the order they came, each with its own
// tick; of the frames the window never took (it hung), those read in the
// logging window count as lost readings.
TEST_F(Em61HandlerTest, FramesAreTakenInOrderWithTheirTicksAndDroppedReadingsCountAsLost) {
    normalise();
    for (int i = 0; i < 3; ++i)
        context.em61.frameBuffer.push({em61Frame({.words = {static_cast<int16_t>(10 * i), 0, 0, 0}}), kTick + 55u * i});
    for (int i = 0; i < 3; ++i) handler.onLx2Reading(WM_LX2_READING_1);
    // The fourth message finds the queue empty and yields no reading.
    EXPECT_FALSE(handler.onLx2Reading(WM_LX2_READING_1).reading) << "a message without a frame does nothing";
    const std::vector<LoggedReading> written = readings();
    ASSERT_EQ(written.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(written[i].words[0], 10 * i);
        EXPECT_EQ(written[i].tick, kTick + 55u * i);
    }

    HandOverQueue<HandedFrame>& frames = context.em61.frameBuffer;
    // From here on, a frame pushed out of a full queue counts as a lost reading only if its tick
    // lies in the logging window.
    frames.countDropsWhen([this](const HandedFrame& f) { return file.inLoggingWindow(f.tick); });
    // Five frames read before Go, then a window's worth read while logging.
    for (int i = 0; i < 5; ++i) frames.push({em61Frame({}), kTick - 100});
    // Capacity plus three frames in the window push out the five pre-Go frames first, uncounted,
    // then three in-window frames, which are counted.
    for (std::size_t i = 0; i < EM61_HANDOVER_CAPACITY + 3; ++i) frames.push({em61Frame({}), kTick + 1});
    // `deliver` pushes one more in-window frame at kTick before handling. That evicts a fourth
    // counted frame, giving 4.
    deliver({});
    EXPECT_EQ(file.writeHealth().readingsLost, 4u) << "three, and the one pushed out by the last frame";
    EXPECT_FALSE(file.writeHealth().failing) << "the disk did nothing wrong";
}

TEST_F(Em61HandlerTest, LoggingWithoutAnOpenFileStillCounts) {
    // With no data file the reading is still counted and the run count still rises, but
    // `recordWritten` is false.
    handler.links().dataFile = nullptr;
    normalise();
    const Em61Readout r = deliver({});
    EXPECT_FALSE(r.recordWritten);
    EXPECT_TRUE(r.counted);
    EXPECT_EQ(context.run.readingCount, 1);
}

TEST_F(Em61HandlerTest, SoftMarkerStoresTheMarkerLetterOfEachMode) {
    const struct {
        char sent;
        bool softMarker;
        char stored;
        bool markerShown;
    } cases[] = {
        {'T', true, 'M', true},  {'D', true, 'N', true},  {'E', true, 'P', true},   {'F', true, 'Q', true},
        {'M', true, 'M', true},  {'T', false, 'T', false}, {'N', false, 'N', true},
    };
    // With an active soft marker, T, D, E and F are stored as M, N, P and Q, and marker letters
    // stay as they are. Without it the sent letter is stored unchanged, and a marker letter such
    // as N still shows "MARKER".
    normalise();
    for (const auto& c : cases) {
        context.run.softMarkerActive = c.softMarker;
        const Em61Readout r = deliver({.letter = c.sent});
        EXPECT_EQ(r.markerText, c.markerShown ? "MARKER" : "") << c.sent << c.softMarker;
        EXPECT_EQ(readings().back().letter, c.stored) << c.sent << c.softMarker;
    }
}

TEST_F(Em61HandlerTest, StationAdvancesFromTheSecondReadingAndTheTotalsAreShown) {
    // The station starts at 10.00 and moves by −0.25 with each counted reading from the second
    // onward.
    context.derived.stationValue = 10.0;
    context.derived.stationIncrement = -0.25;
    context.run.loggingTimeMs = 3600 * 1000;
    // Logging resumed 61 500 ms before the clock's tick. Added to the 3 600 000 ms already logged,
    // that gives 3 661 500 ms, shown as 01:01:01.
    context.run.loggingResumeTick = kTick - 61 * 1000 - 500;
    normalise();
    const Em61Readout first = deliver({});
    EXPECT_EQ(first.stationText, "10.00      ");
    EXPECT_EQ(first.readingCountText, "1      ");
    EXPECT_EQ(first.loggingTimeText, "01:01:01");
    EXPECT_EQ(context.run.lastLoggingTotalMs, 3600u * 1000 + 61500);
    const Em61Readout second = deliver({});
    EXPECT_EQ(second.stationText, "9.75       ");
    EXPECT_EQ(second.readingCountText, "2      ");
    // In StandBy the reading is not counted, the station text is empty, and the station value
    // stays 9.75.
    context.logging.loggingState = LoggingState::StandBy;
    const Em61Readout paused = deliver({});
    EXPECT_FALSE(paused.counted);
    EXPECT_EQ(paused.stationText, "") << "the totals are not redrawn outside logging";
    EXPECT_DOUBLE_EQ(context.derived.stationValue, 9.75);
}

TEST_F(Em61HandlerTest, ColourEntryOfTheChosenChannelClampedAndPackedForTwoSensors) {
    // 10 mV per colour; words scale by 20 mV and 1585.6/1536 (about 20.65 mV per count).
    const struct {
        int sensorCountIndex;
        int colourMapView;
        std::array<int16_t, 4> words;
        std::optional<int> entry;
    } cases[] = {
        {0, 1, {10, 5, 0, 0}, 20},            // E 206.5 mV
        {0, 2, {10, 5, 0, 0}, 10},            // L 103.3 mV
        {0, 3, {10, 5, 0, 0}, 20},            // F = E with coefficient 0
        {0, 1, {-10, 0, 0, 0}, 0},            // below the scale
        {0, 1, {1000, 0, 0, 0}, 49},          // above the scale
        {1, 1, {10, 5, 20, 0}, 20 + 64 * 41}, // left 206.5, right 413.0
        {1, 2, {10, 5, 20, 1000}, 10 + 64 * 49},
        {0, 0, {10, 5, 0, 0}, std::nullopt},  // colour map off
    };
    // The entry is millivolts over 10, clamped to 0–49. With two sensors the right index is added
    // times 64, so 206.5 and 413.0 mV give 20 + 64 × 41. −10 counts clamp to 0 and 1000 counts to
    // 49.
    for (const auto& c : cases) {
        config.sensorCountIndex = c.sensorCountIndex;
        config.colourMapView = c.colourMapView;
        const int message = c.sensorCountIndex == 0 ? WM_LX2_READING_1 : WM_LX2_READING_2;
        // Normalising restarts each case, since the sensor count, and with it the message, may
        // change.
        resetEm61Phase(handler.state());
        normalise(message);
        // Cleared after normalising, so only the one reading's entry is compared.
        swath.entries.clear();
        deliver({.words = c.words}, message);
        if (c.entry) {
            EXPECT_EQ(swath.entries, std::vector<int>{*c.entry}) << c.colourMapView << " " << c.words[0];
        } else {
            EXPECT_TRUE(swath.entries.empty());
        }
    }
}

TEST_F(Em61HandlerTest, NoColourEntryWhileTheSwathIsNotCollectingOrOutsideLogging) {
    normalise();
    // Neither a swath that is not collecting nor the Monitoring state adds a colour entry.
    swath.collectingNow = false;
    deliver({});
    swath.collectingNow = true;
    context.logging.loggingState = LoggingState::Monitoring;
    deliver({});
    EXPECT_TRUE(swath.entries.empty());
    // Without a swath link the colour step is skipped, yet the reading is still written.
    handler.links().swath = nullptr;
    context.logging.loggingState = LoggingState::Logging;
    EXPECT_TRUE(deliver({}).recordWritten) << "no map yet: the reading is still logged";
}

TEST_F(Em61HandlerTest, BatteryIsRedAtOrBelowTenAndAHalfVolts) {
    const struct {
        uint8_t counts;
        const char* text;
        bool warning;
    } cases[] = {{70, " 10.5 V", true}, {71, " 10.6 V", false}, {0, "  0.0 V", true}, {255, " 38.2 V", false}};
    normalise();
    for (const auto& c : cases) {
        const Em61Readout r = deliver({.battery = c.counts});
        EXPECT_EQ(r.batteryText, c.text);
        EXPECT_EQ(r.batteryBackground.has_value(), c.warning) << int(c.counts);
        if (c.warning) {
            EXPECT_EQ(*r.batteryBackground, 0x0000FF);
        }
    }
}

// The alarm decisions reach the sound player in order: a stop before a new sound.
TEST_F(Em61HandlerTest, AlarmSoundsArePlayed) {
    using Call = RecordingSounds::Call;
    // Millivolts per count at the steady mean current of 1536: 20 mV times 1585.6/1536, the same
    // factor as the reference frame.
    const double perCount = 20.0 * 1585.6 / 1536.0;
    // Turns left and right millivolts into rounded counts in words 0 and 2, the E words of the two
    // sensors.
    auto words = [&](double left, double right) {
        return std::array<int16_t, 4>{static_cast<int16_t>(std::lround(left / perCount)), 0,
                                      static_cast<int16_t>(std::lround(right / perCount)), 0};
    };
    struct Case {
        const char* name;
        int sensorCountIndex;
        int alarmType;
        int alarmAudio;
        std::vector<std::pair<double, double>> values;
        std::vector<Call> expected;
    };
    const Case cases[] = {
        {"simple, one sensor, rings once", 0, ALARM_SIMPLE, ALARM_AUDIO_VOICE,
         {{90, 0}, {120, 0}, {130, 0}}, {{"SOUND_RING", false}}},
        {"simple, one sensor, no audio", 0, ALARM_SIMPLE, ALARM_AUDIO_NONE, {{120, 0}}, {}},
        {"simple, between the sensors", 1, ALARM_SIMPLE, ALARM_AUDIO_VOICE, {{105, 95}}, {{"BETWEENSOUND", true}}},
        {"simple, left only, ringing", 1, ALARM_SIMPLE, ALARM_AUDIO_RINGING, {{150, 20}}, {{"SOUND_RING", false}}},
        {"enhanced, peak inside the window", 0, ALARM_ENHANCED, ALARM_AUDIO_VOICE,
         {{60, 0}, {90, 0}, {100, 0}, {80, 0}, {70, 0}}, {{"RINGINSOUND", true}}},
    };
    for (const Case& c : cases) {
        config.sensorCountIndex = c.sensorCountIndex;
        config.alarmType = c.alarmType;
        config.alarmAudio = c.alarmAudio;
        // Clears the whole state, alarm history included, so each case starts with normalising
        // again.
        handler.state() = Em61State{};
        const int message = c.sensorCountIndex == 0 ? WM_LX2_READING_1 : WM_LX2_READING_2;
        normalise(message);
        // The recorder keeps calls in order. In the first case, two readings above the first give
        // a single ring.
        for (const auto& [left, right] : c.values) deliver({.words = words(left, right)}, message);
        EXPECT_EQ(sounds.calls(), c.expected) << c.name;
    }
}

TEST_F(Em61HandlerTest, EnhancedRingIsStoppedAfterItsReadings) {
    config.alarmType = ALARM_ENHANCED;
    normalise();
    const double perCount = 20.0 * 1585.6 / 1536.0;
    // The same rise and fall as the enhanced case above, which starts the ring.
    for (double mv : {60.0, 90.0, 100.0, 80.0, 70.0})
        deliver({.words = {static_cast<int16_t>(std::lround(mv / perCount)), 0, 0, 0}});
    sounds.clear();
    // No call is made through RING_STOP_READINGS quiet readings. The next one makes a single call
    // with an empty name and false, which is how the recorder logs the stop.
    for (int i = 0; i < RING_STOP_READINGS; ++i) deliver({.words = {0, 0, 0, 0}});
    EXPECT_TRUE(sounds.calls().empty());
    deliver({.words = {0, 0, 0, 0}});
    EXPECT_EQ(sounds.calls(), (std::vector<RecordingSounds::Call>{{"", false}}));
}

TEST_F(Em61HandlerTest, FirstFrameAfterALostConnectionClearsTheNotice) {
    normalise();
    EXPECT_EQ(deliver({}).notice, NoticeChange::Unchanged);
    // Set as it is after a lost connection. The next frame clears the notice and resets the flag,
    // and only that once.
    context.em61.lostNoticeCleared = true;
    EXPECT_EQ(deliver({}).notice, NoticeChange::Clear);
    EXPECT_FALSE(context.em61.lostNoticeCleared);
    EXPECT_EQ(deliver({}).notice, NoticeChange::Unchanged);
}

TEST_F(Em61HandlerTest, ProcedurePhasesHandTheirFramesOnAndLogNothing) {
    normalise();
    // In each procedure phase the frame goes to the calibration input with its phase, and no
    // reading, record or count is made.
    for (int phase : {EM61_NULLING, EM61_FILTER_CAL_AIR, EM61_FILTER_CAL_GROUND}) {
        handler.state().em61Phase = phase;
        const Em61Readout r = deliver({});
        EXPECT_FALSE(r.reading);
        ASSERT_FALSE(calibration.frames.empty());
        EXPECT_EQ(calibration.frames.back().em61Phase, phase);
    }
    EXPECT_EQ(calibration.frames.size(), 3u);
    EXPECT_TRUE(readings().empty());
    EXPECT_EQ(context.run.readingCount, 0);
    // Without a calibration link, procedure-phase frames go nowhere and still give no reading.
    handler.links().calibration = nullptr;
    EXPECT_FALSE(deliver({}).reading) << "without the procedures their frames are dropped";
}

TEST(Em61ReadoutFormats, LoggingTimeRunsPastADay) {
    // Hours do not wrap at 24, so 100 h shows "100:00:00". 59 999 ms is cut down to 59 s.
    EXPECT_EQ(loggingTimeText(0), "00:00:00");
    EXPECT_EQ(loggingTimeText(59999), "00:00:59");
    EXPECT_EQ(loggingTimeText(100u * 3600 * 1000), "100:00:00");
}

}  // namespace
}  // namespace velox::test

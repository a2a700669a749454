// The EM61-MK2 reading handler on the user-interface thread: what a frame in
// `frameBuffer` becomes in the data file (held GPS sentences before each
// Manual reading), on the colour swath, in the read-outs and sounds, and in
// a nulling of 50 frames.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/em61_handler.h"
#include "calibration/em61_procedures.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "data_file_test_support.h"
#include "em61_test_support.h"
#include "logging/data_file.h"
#include "logging/data_file_reader.h"
#include "logging_test_support.h"
#include "test_support.h"

namespace velox::test {
namespace {

// The clock starts at this tick and the data file's logging start is set to it too. deliver
// increments the tick before stamping, so the first frame is at kTick + 1 and every frame falls
// after the logging start.
constexpr Tick kTick = 500'000;
const Variant kMk2{InstrumentType::Em61Mk2, ProductLine::Velox, {}};
// The two held sentences used by the Manual test, one held as a position and one as a status.
// Their fields are never checked here.
const std::string kPosition = "$GPGGA,120000.00,4500.0000,N,00900.0000,E,2,09,1.2,100.0,M,47.0,M,,*6C";
const std::string kStatus = "$GPGSA,A,3,01,02,03,04,05,06,07,08,09,,,,1.9,1.2,1.5*3B";

// Answers the procedures' questions at once with `answer`.
class AnsweringScreen final : public ProcedureScreen {
public:
    // Each notice replaces the last one, so the nulling test sees only the final notice.
    void showNotice(std::span<const std::string> lines) override { notice.assign(lines.begin(), lines.end()); }
    // Keeps every on and off in order, so the test can check that a procedure started once and
    // ended once.
    void setProcedureRunning(bool on) override { running.push_back(on); }
    void resetProfiles() override {}
    // The second callback is ignored and `answered` runs before ask returns, so a procedure goes
    // on inside the call that asked.
    void ask(const ProcedureMessage& message, std::function<bool()>, std::function<void(int)> answered) override {
        asked.push_back(message.title);
        answered(answer);
    }
    int answer = 1;
    std::vector<std::string> asked;
    std::vector<std::string> notice;
    std::vector<bool> running;
};

class Mk2HandlerTest : public ::testing::Test {
protected:
    // `handler` is declared after every member it is built from, so those members exist when it is
    // constructed. The constructor body then sets the variant and settings before any frame
    // arrives.
    Mk2HandlerTest() : clock(kTick), handler(config, context, {sounds, &file, &swath, nullptr}) {
        context.variant = kMk2;
        config.colourMapView = 1;
        config.sensorCountIndex = 0;
        context.ports.handshakeMode = 1;
        context.run.gpsEnabled = 1;
        context.logging.loggingState = LoggingState::Logging;
        // The derived values depend on the fields set just above, so this call must come after
        // them. manualMode calls it again after changing the survey mode.
        deriveSettingsValues(kMk2, config, context);
        EXPECT_TRUE(file.open(root.path() / "survey.T61"));
        file.setLoggingStartTick(kTick);
    }

    Em61Readout deliver(const FrameValues& values) {
        // Stands in for the reader thread: the frame is queued with the next tick and then handled
        // at once, on this thread.
        context.em61.frameBuffer.push({em61Frame(values), ++clock.tick});
        return handler.onMk2Reading();
    }
    void normalise(int16_t current = 3000) {
        // Fills the current window so that later frames count as readings. The first test expects
        // the mean current to be exactly the 3000 given here. The sounds are cleared afterwards so
        // that tests count only their own.
        for (int i = 0; i < CURRENT_WINDOW; ++i) deliver({.current = current});
        sounds.clear();
    }
    void manualMode() {
        config.surveyMode = SURVEY_MANUAL;
        deriveSettingsValues(kMk2, config, context);
    }
    // Reads the records back from disk, so the checks see what was actually written rather than
    // what the handler holds.
    std::vector<DataRecord> records() const {
        DataFileReader reader(file.path(), RECORD_LENGTH);
        std::vector<DataRecord> out;
        for (std::size_t i = 0; i < reader.recordCount(); ++i)
            out.push_back(decodeRecord(layoutOf(InstrumentType::Em61Mk2, ProductLine::Velox), reader.record(i).bytes));
        return out;
    }
    // The file as a string of kinds: "g" a GPS group's first record, "r" a reading.
    std::string sequence() const {
        std::string out;
        for (const DataRecord& r : records()) {
            // GPS trailers and other kinds add nothing to the string. A reading adds its type, for
            // example "M", so "ggM" means two GPS groups and then an M reading.
            if (r.kind == RecordKind::GpsFirst) out += 'g';
            else if (r.kind == RecordKind::Reading) out += r.type;
        }
        return out;
    }

    TempDataRoot root;
    ManualClock clock;
    SurveyConfig config;
    SurveyContext context;
    RecordingSounds sounds;
    RecordingSwath swath;
    DataFile file{kMk2};
    Em61Handler handler;
};

TEST_F(Mk2HandlerTest, ReadingGivesItsMillivoltsReadOutsAndRecord) {
    normalise();
    // Worked numbers: 10 counts × 4.8333 × 2 = 96.666 mV, shown as "      96.7" in ten characters
    // with one decimal. 20 counts gives 193.332, shown as "193.3".
    const Em61Readout r = deliver({.letter = 'D', .gain = 0x00, .words = {10, 20, 30, 40}, .current = 3000, .battery = 80});
    ASSERT_TRUE(r.mk2Reading);
    // An EM61-MK2 frame fills mk2Reading only; `reading` stays empty.
    EXPECT_FALSE(r.reading);
    // 4.8333 mV a count × 2 (× 4 on the fourth gate of the 1 x 0.5 m coil in mode D, with its correction).
    EXPECT_DOUBLE_EQ(r.mk2Reading->channels[0], 10 * 4.8333 * 2);
    EXPECT_DOUBLE_EQ(r.mk2Reading->channels[3], 40 * 4.8333 * 4 * 1.114 / 1.112);
    EXPECT_EQ(r.channelCount, 4);
    EXPECT_EQ(r.channelTexts[0], "      96.7");
    EXPECT_EQ(r.channelTexts[1], "     193.3");
    EXPECT_EQ(r.batteryText, "12.0 V");
    EXPECT_FALSE(r.batteryBackground) << "the EM61-MK2 battery has no warning colour";
    EXPECT_EQ(r.currentText, " 5.6 A");
    EXPECT_EQ(r.gateText, "D");
    EXPECT_EQ(r.markerText, "");
    EXPECT_TRUE(r.counted);
    EXPECT_EQ(swath.entries, std::vector<int>{9});

    const std::vector<DataRecord> all = records();
    ASSERT_EQ(all.size(), 1u);
    ASSERT_TRUE(all[0].em61);
    EXPECT_EQ(all[0].type, "D");
    EXPECT_DOUBLE_EQ(all[0].em61->meanCurrent, 3000.0);
    EXPECT_EQ(all[0].em61->currentWord, 3000);
    EXPECT_EQ(all[0].em61->battery, 80);
    // The record keeps the tick the frame was stamped with in deliver.
    EXPECT_EQ(all[0].tick, clock.tick);
}

// Compressed amplitude is for the profiles: the colour map, the read-outs
// and the file keep the linear values.
TEST_F(Mk2HandlerTest, CompressedAmplitudeLeavesTheColourMapLinear) {
    config.profileScaleMode = 1;
    config.colourMapView = 3;
    normalise();
    // 30 counts × 4.8333 × 2 = 289.998 mV. The read-out rounds it to "290.0" and the colour map
    // uses the same linear value despite the compressed profile scale.
    const Em61Readout r = deliver({.words = {10, 20, 30, 40}, .current = 3000});
    EXPECT_EQ(swath.entries, std::vector<int>{28}) << "290 mV on a scale of 10 mV a colour";
    EXPECT_EQ(r.channelTexts[2], "     290.0");
}

TEST_F(Mk2HandlerTest, MarkerFramesOutsideManualModeAreAllLoggedAndShown) {
    normalise();
    // Outside Manual mode every frame is logged whatever its letter. Only the T frames show no
    // marker text.
    for (const char letter : {'T', 'M', 'M', 'K', 'T'}) {
        const Em61Readout r = deliver({.letter = letter, .current = 3000});
        EXPECT_EQ(r.markerText, letter == 'T' ? "" : "MARKER") << letter;
    }
    EXPECT_EQ(sequence(), "TMMKT");
    EXPECT_TRUE(sounds.taken().empty());
}

// Manual mode: only the first frame of each burst of marker frames is a
// reading, each marker frame ticks, and every reading has the GPS sentences
// held since the previous one just before it.
TEST_F(Mk2HandlerTest, ManualReadingsTakeTheFirstMarkerFrameAfterTheHeldGpsSentences) {
    manualMode();
    normalise();
    auto& held = context.gpsReader.held;
    held.holdPosition(kPosition, kTick + 1);
    held.holdStatus(kStatus, kTick + 2);
    // Trace: the first T is not logged. The first M of the burst is logged after the two held GPS
    // groups, giving "ggM". The other four M frames only tick, and the last T ends the burst.
    for (const char letter : {'T', 'M', 'M', 'M', 'M', 'M', 'T'}) deliver({.letter = letter, .current = 3000});
    EXPECT_EQ(sequence(), "ggM") << "five marker frames in a row log only the first";
    held.holdPosition(kPosition, kTick + 50);
    // After the T, the first N starts a new burst and is logged after the newly held position. The
    // second N only ticks, and D is not logged.
    for (const char letter : {'N', 'N', 'D'}) deliver({.letter = letter, .current = 3000});
    held.holdPosition(kPosition, kTick + 60);
    for (const char letter : {'P', 'T'}) deliver({.letter = letter, .current = 3000});
    EXPECT_EQ(sequence(), "ggMgNgP");

    int trailers = 0;
    for (const DataRecord& r : records())
        if (r.kind == RecordKind::GpsTrailer) {
            ++trailers;
            EXPECT_EQ(r.status, 'p') << "a held position written with a reading is one of the survey's fixes";
        }
    // One trailer for each "g" in "ggMgNgP", four in all.
    EXPECT_EQ(trailers, 4);
    // Three positions were held; the status sentence is not counted as a fix.
    EXPECT_EQ(context.gpsReader.loggedFixCount, 3);
    EXPECT_TRUE(context.gpsReader.manualReadingTaken) << "the reader writes the next position after the reading";
    // Eight ticks: five M frames, two N frames and one P frame.
    EXPECT_EQ(sounds.taken(), std::vector<std::string>(8, "SOUND_RESULT"));
    EXPECT_EQ(context.run.readingCount, 3);

    config.audioTicks = 0;
    // This M follows a T, so it starts a new burst; only the tick sound is suppressed.
    deliver({.letter = 'M', .current = 3000});
    EXPECT_EQ(sounds.taken().size(), 8u) << "without audio ticks a marker frame is silent";
}

TEST_F(Mk2HandlerTest, ManualFramesOutsideLoggingAreShownButNotLogged) {
    manualMode();
    normalise();
    context.logging.loggingState = LoggingState::StandBy;
    const Em61Readout r = deliver({.letter = 'M', .current = 3000});
    EXPECT_TRUE(r.mk2Reading);
    EXPECT_FALSE(r.counted);
    EXPECT_EQ(r.markerText, "") << "Manual mode ticks instead of showing the marker";
    EXPECT_EQ(sequence(), "");
    context.logging.loggingState = LoggingState::Logging;
    // This M continues the burst that began in Stand By, so it is not logged. Only a marker frame
    // after the T is logged.
    deliver({.letter = 'M', .current = 3000});
    EXPECT_EQ(sequence(), "") << "the burst began before logging";
    deliver({.letter = 'T', .current = 3000});
    deliver({.letter = 'M', .current = 3000});
    EXPECT_EQ(sequence(), "M");
}

// Nulling takes the mean of 50 frames (after one unused) and, in Stand By,
// records the new and previous offsets.
TEST_F(Mk2HandlerTest, NullingTakesFiftyFramesAndRecordsTheOffsetsInStandBy) {
    config.lastNullValues = {1.0, 2.0, 3.0, 4.0};
    // The seeded values become the "previous" offsets written in the NullOffset records.
    context.calibration.previousNullValues = config.lastNullValues;
    context.logging.loggingState = LoggingState::StandBy;
    AnsweringScreen screen;
    FakeAcquisition acquisition;
    Em61Procedures procedures(kMk2, config, context, ProcedureLinks{screen, acquisition, sounds});
    handler.links().calibration = &procedures;
    procedures.attach(handler.state(), file);
    normalise();

    procedures.startNulling();
    EXPECT_EQ(screen.asked, std::vector<std::string>{"NULLING"});
    EXPECT_EQ(handler.state().em61Phase, EM61_NULLING);
    // The first frame after the start is left out, so the 900 counts never reach the mean.
    deliver({.words = {900, 900, 900, 900}, .current = 3000});  // not used
    for (int i = 0; i < NULLING_SAMPLES_MK2 - 1; ++i) deliver({.words = {10, 20, 30, 40}, .current = 3000});
    // After NULLING_SAMPLES_MK2 deliveries, the unused one included, the notice already reads 50
    // of 50, but nulling goes on until the next frame.
    EXPECT_EQ(screen.notice, (std::vector<std::string>{"Nulling:", "50 of 50"}));
    EXPECT_EQ(handler.state().em61Phase, EM61_NULLING);
    deliver({.words = {10, 20, 30, 40}, .current = 3000});
    EXPECT_EQ(handler.state().em61Phase, EM61_NORMAL) << "51 frames end it";
    EXPECT_EQ(screen.running, (std::vector<bool>{true, false}));
    // Every used frame is identical, so the mean is exact: for example, channel 0 is 10 × 4.8333 ×
    // 2 = 96.666 mV.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(config.lastNullValues[i], (i + 1) * 10 * 4.8333 * 2, 1e-9) << i;

    std::vector<DataRecord> offsets;
    for (const DataRecord& r : records())
        if (r.kind == RecordKind::NullOffset) offsets.push_back(r);
    ASSERT_EQ(offsets.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(offsets[i].values.size(), 2u);
        // values[0] is the new offset read back from the file and values[1] the previous one, 1 to
        // 4.
        EXPECT_NEAR(offsets[i].values[0], (i + 1) * 96.666, 0.005) << i;
        EXPECT_EQ(offsets[i].values[1], i + 1.0) << i;
        EXPECT_EQ(offsets[i].bytes[25], ' ') << "the EM61-MK2 leaves the LX2's marker byte blank";
    }
    const Em61Readout after = deliver({.words = {10, 20, 30, 40}, .current = 3000});
    ASSERT_TRUE(after.mk2Reading);
    // The new offsets are now subtracted, so the same frame reads zero on every channel.
    for (double channel : after.mk2Reading->channels) EXPECT_NEAR(channel, 0.0, 1e-9);
}

}  // namespace
}  // namespace velox::test

// Nulling and filter calibration: the accumulation of the offsets, the
// factor a coil's means give and when it is refused, the texts shown, and
// the procedures driven frame by frame through the reading handler: what
// OK, Cancel, a failure and leaving the screen keep or put back, what is
// recorded and saved, and that the reader is held off while the operator is
// asked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "acquisition/em61_handler.h"
#include "acquisition/worker_messages.h"
#include "calibration/em61_procedures.h"
#include "calibration/filter_factor.h"
#include "calibration/nulling.h"
#include "config/settings_file.h"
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

// NaN and infinity serve as inputs and as expected factors; in the table below a NaN factor means
// only that the result is also NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- accumulation

TEST(NullAccumulation, FirstFrameIsUnusedAndTheMeanOfTheNextSamplesBecomesTheOffsets) {
    // Runs the same sequence for both instrument sample counts and for one sample. With one sample
    // there is no pair at all, and an odd count leaves one more frame at 50 than at 52. Offsets
    // start non-zero so the test can see them copied to saved and cleared.
    for (const int samples : {NULLING_SAMPLES_LX2, NULLING_SAMPLES_MK2, 1}) {
        int phaseCount = 0;
        NullValues sums{};
        NullValues offsets{4.0, 3.0, 2.0, 1.0};
        NullValues saved{};
        // The first frame is far off: it must not count.
        EXPECT_EQ(accumulateNull(phaseCount, sums, {1000, 1000, 1000, 1000}, samples, offsets, saved),
                  NullProgress::Started);
        // The first call copies the offsets in force into saved and zeroes the live ones, so the
        // frames that follow are summed raw.
        EXPECT_EQ(saved, (NullValues{4.0, 3.0, 2.0, 1.0}));
        EXPECT_EQ(offsets, NullValues{}) << "the frames are measured without offsets";
        EXPECT_EQ(phaseCount, 1);
        // progress starts as Started so the loop runs; frames already counts the unused first
        // frame.
        NullProgress progress = NullProgress::Started;
        int frames = 1;
        // The bound of 1000 only stops the loop if Done never comes. frames counts every call,
        // including the one that returns Done.
        for (int i = 0; progress != NullProgress::Done && i < 1000; ++i, ++frames) {
            // Alternating values: the mean is exact only over whole pairs plus the odd one.
            const double e = i % 2 == 0 ? 50.0 : 52.0;
            progress = accumulateNull(phaseCount, sums, {e, 20.0, -3.0, 0.0}, samples, offsets, saved);
            // On every call that does not finish, phaseCount equals the frames delivered so far: i
            // + 1 in this loop plus the first frame.
            if (progress != NullProgress::Done) {
                EXPECT_EQ(phaseCount, i + 2);
            }
        }
        // The unused first frame plus samples averaged frames: 100 samples take 101 calls.
        EXPECT_EQ(frames, samples + 1) << samples;
        // Even i gives 50, so ceil(samples / 2) frames carry 50. For 100 samples that is 50 of
        // each and a mean of 51; for one sample the mean is 50.
        const int low = (samples + 1) / 2;  // frames with 50
        EXPECT_DOUBLE_EQ(offsets[0], (50.0 * low + 52.0 * (samples - low)) / samples);
        EXPECT_DOUBLE_EQ(offsets[1], 20.0);
        EXPECT_DOUBLE_EQ(offsets[2], -3.0);
        EXPECT_DOUBLE_EQ(offsets[3], 0.0);
        // Later frames do not overwrite saved, which still holds the offsets from before the run.
        EXPECT_EQ(saved, (NullValues{4.0, 3.0, 2.0, 1.0})) << "the saved offsets are taken once";
    }
}

// The strings are compared byte for byte, leading spaces included. calculatingNotice takes one
// number and shows it as both the count and the total.
TEST(NullAccumulation, NoticesCountTheFramesSeen) {
    EXPECT_EQ(nullingNotice(1, 100), (std::array<std::string, 2>{"Nulling:", " 1 of 100"}));
    EXPECT_EQ(nullingNotice(50, 50), (std::array<std::string, 2>{"Nulling:", "50 of 50"}));
    EXPECT_EQ(inAirNotice(7, 100), (std::array<std::string, 3>{"Offset", "Nulling:", "  7 of 100"}));
    EXPECT_EQ(calculatingNotice(200), (std::array<std::string, 2>{"Calculating:", "200 of 200"}));
}

// ---- factors

TEST(CoilFactor, MeansGiveTheFactorOrAreRefused) {
    // Each case gives the early and late channel means, the expected factor and whether
    // calibrateCoil accepts it. The ratio k is early over late: 540 / 200 gives 2.7. The expected
    // values fit 108k + 18 on the lower piece (2.7 gives 309.6) and 128k - 44 on the upper one
    // (3.5 gives 404.0, 12 gives 1492).
    const struct {
        double meanEarly, meanLate;
        double factor;  // NaN: not checked
        bool inRange;
    } cases[] = {
        {540.0, 200.0, 309.6, true},      // k 2.7, lower piece
        {350.0, 100.0, 404.0, true},      // k 3.5, upper piece
        {90.0, 100.0, 115.2, false},      // k 0.9: below 125
        {1200.0, 100.0, 1492.0, false},   // k 12: above 1000
        {99.1, 100.0, 125.028, true},     // just above the lowest factor
        {815.625, 100.0, 1000.0, true},   // the highest factor
        {815.7, 100.0, 1000.096, false},  // just above
        {540.0, 0.0, kInf, false},        // late channel zero: infinite factor
        {0.0, 0.0, kNaN, false},          // both zero: no number at all
        {-270.0, -100.0, 309.6, false},   // a negative late channel gives no usable ratio
        {-270.0, 100.0, -273.6, false},   // negative early channel
        {kNaN, 100.0, kNaN, false},
    };
    // inRange must match exactly. The factor is compared by kind when NaN or infinite, since a
    // near comparison with either would fail.
    for (const auto& c : cases) {
        const CoilCalibration r = calibrateCoil(c.meanEarly, c.meanLate);
        const std::string label = std::to_string(c.meanEarly) + " / " + std::to_string(c.meanLate);
        EXPECT_EQ(r.inRange, c.inRange) << label;
        if (std::isnan(c.factor)) EXPECT_TRUE(std::isnan(r.factor)) << label;
        else if (std::isinf(c.factor)) EXPECT_TRUE(std::isinf(r.factor)) << label;
        else EXPECT_NEAR(r.factor, c.factor, 1e-9) << label;
        // The coefficient is checked only for accepted coils. It must equal what
        // filterCoefficientFromFactor gives for the factor; the procedure tests below show it
        // equals k, 2.7 for 309.6.
        if (r.inRange) {
            EXPECT_NEAR(filterCoefficientFromFactor(r.factor), r.coefficient, 1e-12) << label;
        }
    }
    // Both bounds are inclusive. Anything just past them, and every non-finite value, is refused.
    for (const double f : {125.0, 310.0, 352.8, 1000.0}) EXPECT_TRUE(filterFactorInRange(f)) << f;
    for (const double f : {124.99, 1000.01, kNaN, kInf, -kInf}) EXPECT_FALSE(filterFactorInRange(f)) << f;
}

// Texts must match exactly, including the \r\n breaks and the doubled spaces of the one-sensor
// ground prompt.
TEST(CalibrationTexts, AreTheOperatorsMessages) {
    EXPECT_EQ(filterCalibrationStart(),
              (ProcedureMessage{"Filter Calibration Part 1",
                                "Lift coil(s) in the air and\r\nhold them for about 5 seconds (until the beep)\r\n"
                                "Press OK when you are ready to start",
                                MessageButtons::OkCancel}));
    // groundPrompt takes the sensor count: one sensor gives the shorter title and "Factor", two
    // give "Filter Calibration Part 2" and "Factors".
    EXPECT_EQ(groundPrompt(1).title, "Calibration Part 2");
    EXPECT_EQ(groundPrompt(1).text,
              "Ready to calculate Filter Factor\r\nPlace coil(s) on the ground.\r\nPress  OK  when  you are ready to start");
    EXPECT_EQ(groundPrompt(2).title, "Filter Calibration Part 2");
    EXPECT_EQ(groundPrompt(2).text,
              "Ready to calculate Filter Factors\r\nPlace coil(s) on the ground.\r\nPress OK when you are ready to start");
    EXPECT_EQ(nullingQuestion(), (ProcedureMessage{"NULLING", "DO YOU WANT TO PERFORM NULLING", MessageButtons::YesNo}));

    // The arguments are the coil, the refused factor and the factor that stays in force. Both show
    // with one decimal; the valid range shows as 125 to 1000.
    const ProcedureMessage failed = coilFailed(COIL_RIGHT, 115.2, 310.0);
    EXPECT_EQ(failed.title, "Filter Factor Right Coil");
    EXPECT_EQ(failed.text,
              "Calibration Failed.\r\nCalculated Filter Factor for Right Coil ( 115.2 )\r\n"
              " is out of valid range ( 125 to 1000 ).\r\nProgram restores previous value ( 310.0 )\r\n");
    EXPECT_EQ(failed.buttons, MessageButtons::Ok);
    // A NaN with its sign bit set must still read as plain "nan".
    EXPECT_NE(coilFailed(COIL_LEFT, -kNaN, 310.0).text.find("Left Coil ( nan )"), std::string::npos)
        << "a ratio of zeros reads \"nan\", never \"-nan\"";

    // With one sensor only the first factor shows and the restored flags add nothing.
    EXPECT_EQ(calibrationComplete(1, {309.6, 0.0}, {false, false}).text,
              "Filter Factor = 309.6\r\nPress OK to accept the calibration\r\nor CANCEL to restore previous values\r\n");
    // With two sensors each coil gets a line, and a coil whose flag is set is marked "(restored)".
    // The left line pads "Left" with two spaces, and the right line begins with a space.
    const ProcedureMessage both = calibrationComplete(2, {310.0, 404.0}, {true, false});
    EXPECT_EQ(both.title, "Filter Calibration Complete");
    EXPECT_EQ(both.buttons, MessageButtons::OkCancel);
    EXPECT_EQ(both.text,
              "Filter Factor for Left  Sensor = 310.0 (restored)\r\n Filter Factor for Right Sensor = 404.0\r\n"
              "Press OK to accept the calibration\r\nor CANCEL to restore previous values\r\n");
    EXPECT_NE(calibrationComplete(2, {310.0, 404.0}, {false, true}).text.find("Right Sensor = 404.0 (restored)"),
              std::string::npos);
}

// ---- the procedures through the reading handler

// Keeps the messages asked until the test answers them, as the screen shows
// them only after the handler has returned.
class ScriptedScreen final : public ProcedureScreen {
public:
    // Each notice replaces the whole previous one, so an empty span leaves notice empty;
    // expectBackToNormal relies on that.
    void showNotice(std::span<const std::string> lines) override { notice.assign(lines.begin(), lines.end()); }
    // Every on/off is kept in order, so tests can check the whole sequence or only the last state.
    void setProcedureRunning(bool on) override { running.push_back(on); }
    void resetProfiles() override { ++profileResets; }
    // ask never calls answered itself. The message waits in pending until the test calls answer,
    // after the handler has returned.
    void ask(const ProcedureMessage& message, std::function<bool()> wanted,
             std::function<void(int)> answered) override {
        pending.push_back({message, std::move(answered)});
        // wanted is never popped. Its index follows the order of asking, so a test can query,
        // after later steps, whether an earlier message is still wanted.
        this->wanted.push_back(std::move(wanted));
    }

    // Answers the oldest message; returns it.
    ProcedureMessage answer(int result) {
        // With nothing pending the test fails, but an empty message is returned so the test can go
        // on.
        EXPECT_FALSE(pending.empty());
        if (pending.empty()) return {};
        // The message is popped before answered runs, because answered may ask the next message
        // and push it onto pending.
        auto [message, answered] = std::move(pending.front());
        pending.pop_front();
        answered(result);
        return message;
    }
    std::string pendingTitle() const { return pending.empty() ? std::string() : pending.front().first.title; }

    std::vector<std::string> notice;
    std::vector<bool> running;
    int profileResets = 0;
    // A queue: answer always takes the oldest message, as the procedures ask one message at a
    // time.
    std::deque<std::pair<ProcedureMessage, std::function<void(int)>>> pending;
    std::vector<std::function<bool()>> wanted;  // of every message asked
};

// Words as the instrument sends them (range code 0: 20 mV a count) and the
// millivolts the handler makes of them at the steady current of 1536.
double mv(int word) { return word * 20.0 * 1585.6 / 1536.0; }

// In-air offsets of the instrument, and the soil on top of them.
constexpr std::array<int16_t, 4> kAir{5, 2, -4, 3};
// Adds a soil response to the in-air words per channel, so after the in-air offsets are removed
// only the soil remains. onGround(27, 10) gives {32, 12, -4, 3} and leaves 27 and 10, a ratio of
// 2.7.
std::array<int16_t, 4> onGround(int earlyLeft, int lateLeft, int earlyRight = 0, int lateRight = 0) {
    return {static_cast<int16_t>(kAir[0] + earlyLeft), static_cast<int16_t>(kAir[1] + lateLeft),
            static_cast<int16_t>(kAir[2] + earlyRight), static_cast<int16_t>(kAir[3] + lateRight)};
}

// Members are public: the table of ways out drives the fixture from lambdas.
class ProceduresTest : public ::testing::Test {
public:
    // The members are built in declaration order: config, context, sounds, file and screen come
    // before handler and procedures, which take them by reference.
    explicit ProceduresTest(int sensors = 1)
        : clock(kTick),
          handler(config, context, {sounds, &file, nullptr, nullptr}),
          procedures(variant, config, context, ProcedureLinks{screen, acquisition, sounds}) {
        // The sensor count is stored as an index: one sensor is 0.
        config.sensorCountIndex = sensors - 1;
        config.alarmType = ALARM_DISABLED;
        config.lastNullValues = {1.0, 2.0, 3.0, 4.0};
        config.filterFactorLeft = 300.0;
        config.filterFactorRight = 400.0;
        context.variant = variant;
        // Derived values are computed after the factors are set. The previous factors and offsets
        // are assigned afterwards, so the tests see exactly these values.
        deriveSettingsValues(variant, config, context);
        context.derived.previousFilterFactorLeft = 290.0;
        context.derived.previousFilterFactorRight = 390.0;
        context.calibration.previousNullValues = {0.5, 0.5, 0.5, 0.5};
        context.logging.loggingState = LoggingState::Monitoring;
        // The handler is linked to the procedures so each reading reaches them, and attach gives
        // the procedures the handler's state and the file.
        handler.links().calibration = &procedures;
        procedures.attach(handler.state(), file);
        // CURRENT_WINDOW in-air frames take the handler to EM61_NORMAL before any test starts a
        // procedure.
        for (int i = 0; i < CURRENT_WINDOW; ++i) deliver(kAir);
        EXPECT_EQ(handler.state().em61Phase, EM61_NORMAL);
        // The snapshot every way out of a procedure is compared against.
        before = filterValuesInForce(config, context);
    }

    // The reading message differs with the sensor count, as the handler is called with it.
    int message() const { return config.sensorCountIndex == 0 ? WM_LX2_READING_1 : WM_LX2_READING_2; }
    // The frame is queued with the current tick, then the handler takes it from the buffer. The
    // readout is returned so tests can see whether a reading came out.
    Em61Readout deliver(const std::array<int16_t, 4>& words) {
        FrameValues v;
        v.words = words;
        context.em61.frameBuffer.push({em61Frame(v), tickNow()});
        return handler.onLx2Reading(message());
    }
    void deliver(const std::array<int16_t, 4>& words, int frames) {
        for (int i = 0; i < frames; ++i) deliver(words);
    }
    // Without this the file stays closed, and records finds no file and returns nothing.
    void openFile() { ASSERT_TRUE(file.open(root.path() / "survey.RX2")); }
    // Decodes every record in the file and keeps only those of one kind, in file order.
    std::vector<DataRecord> records(RecordKind kind) const {
        std::vector<DataRecord> out;
        if (!std::filesystem::exists(file.path())) return out;
        DataFileReader reader(file.path(), RECORD_LENGTH);
        const RecordLayout layout = layoutOf(InstrumentType::Em61Lx2, ProductLine::Velox);
        for (std::size_t i = 0; i < reader.recordCount(); ++i) {
            DataRecord r = decodeRecord(layout, reader.record(i).bytes);
            if (r.kind == kind) out.push_back(r);
        }
        return out;
    }
    // The offsets and factors as the settings file holds them.
    SurveyConfig saved() const {
        // Loaded into fresh objects, so the result is what the settings file holds, not the live
        // config.
        SurveyConfig loaded;
        SurveyContext scratch;
        loadSettings(variant, loaded, scratch);
        return loaded;
    }

    // Starts the filter calibration and runs its in-air part up to the
    // question for the ground.
    void calibrateInAir() {
        // OK to the first message, then the unused first frame plus NULLING_SAMPLES_LX2 summed
        // in-air frames. After these exactly one message, the ground prompt, must be waiting.
        procedures.startFilterCalibration();
        ASSERT_EQ(screen.pendingTitle(), "Filter Calibration Part 1");
        screen.answer(1);
        ASSERT_EQ(handler.state().em61Phase, EM61_FILTER_CAL_AIR);
        deliver(kAir, NULLING_SAMPLES_LX2 + 1);
        ASSERT_EQ(screen.pending.size(), 1u);
    }
    // From the question for the ground: OK, then the on-ground frames.
    void calibrateOnGround(const std::array<int16_t, 4>& words) {
        // OK to the ground prompt, then FILTER_CAL_SAMPLES frames; the notices show 200 of them.
        screen.answer(1);
        ASSERT_EQ(handler.state().em61Phase, EM61_FILTER_CAL_GROUND);
        deliver(words, FILTER_CAL_SAMPLES);
    }
    // Compares offsets and factors within a tolerance, channel by channel and coil by coil, with
    // the label naming the one that differs.
    void expectInForce(const FilterValuesInForce& v, const std::string& label) {
        const FilterValuesInForce now = filterValuesInForce(config, context);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(now.lastNullValues[i], v.lastNullValues[i], 1e-9) << label << " offset " << i;
            EXPECT_NEAR(now.previousNullValues[i], v.previousNullValues[i], 1e-9) << label << " previous offset " << i;
        }
        for (int c = 0; c < 2; ++c) {
            EXPECT_NEAR(now.coefficients[c], v.coefficients[c], 1e-12) << label << " coefficient " << c;
            EXPECT_NEAR(now.factors[c], v.factors[c], 1e-9) << label << " factor " << c;
            EXPECT_NEAR(now.previousFactors[c], v.previousFactors[c], 1e-9) << label << " previous factor " << c;
        }
    }
    // Checks every sign that a procedure has ended: phase, running flag, dialog flag, queue,
    // notice and the last running state.
    void expectBackToNormal(const std::string& label) {
        EXPECT_EQ(handler.state().em61Phase, EM61_NORMAL) << label;
        EXPECT_FALSE(procedures.running()) << label;
        EXPECT_FALSE(context.calibration.calibrationDialogOpen) << label;
        EXPECT_TRUE(screen.pending.empty()) << label;
        EXPECT_TRUE(screen.notice.empty()) << label;
        ASSERT_FALSE(screen.running.empty());
        EXPECT_FALSE(screen.running.back()) << label << ": the commands work again";
        // Suspends and resumes are counted rather than checking only the last call, so an
        // unbalanced hold shows even if the last call was a resume.
        const auto held = std::count(acquisition.calls.begin(), acquisition.calls.end(), "suspendInstrument");
        const auto resumed = std::count(acquisition.calls.begin(), acquisition.calls.end(), "resumeInstrument");
        EXPECT_EQ(held, resumed) << label << ": the reader goes on";
    }

    // The declaration order here is the construction order the constructor depends on: config and
    // file before handler, handler before procedures.
    const Variant variant{InstrumentType::Em61Lx2, ProductLine::Velox, {}};
    TempDataRoot root;
    ManualClock clock;
    SurveyConfig config;
    SurveyContext context;
    RecordingSounds sounds;
    FakeAcquisition acquisition;
    ScriptedScreen screen;
    DataFile file{variant};
    Em61Handler handler;
    Em61Procedures procedures;
    FilterValuesInForce before;
};

// Two sensors make the sensor index 1, so readings go through WM_LX2_READING_2 and both coils are
// calibrated.
class TwoSensorProcedures : public ProceduresTest {
protected:
    TwoSensorProcedures() : ProceduresTest(2) {}
};

// No file is open and the state is Monitoring, so nulling starts without a question.
TEST_F(ProceduresTest, NullingInMonitoringTakesTheMeanOfOneHundredFramesAndSavesIt) {
    procedures.startNulling();
    EXPECT_TRUE(screen.pending.empty()) << "no question in Monitoring";
    EXPECT_EQ(handler.state().em61Phase, EM61_NULLING);
    EXPECT_EQ(screen.running, std::vector<bool>{true});
    EXPECT_EQ(screen.profileResets, 1);

    // This first frame is far off, so it would show in the offsets if it were summed.
    deliver({500, 500, 500, 500});  // the first frame does not count
    EXPECT_EQ(screen.notice, (std::vector<std::string>{"Nulling:", " 1 of 100"}));
    EXPECT_EQ(config.lastNullValues, NullValues{}) << "frames are measured without offsets";
    // The first frame plus 99 more makes 100 seen: the notice reads 100 of 100 while the phase is
    // still nulling.
    for (int i = 0; i < NULLING_SAMPLES_LX2 - 1; ++i) {
        const Em61Readout r = deliver({50, 20, 0, 0});
        EXPECT_FALSE(r.reading) << "nulling frames are neither logged nor drawn";
    }
    EXPECT_EQ(screen.notice, (std::vector<std::string>{"Nulling:", "100 of 100"}));
    EXPECT_EQ(handler.state().em61Phase, EM61_NULLING);
    // The 101st frame finishes the run, because the first frame is not summed.
    deliver({50, 20, 0, 0});
    EXPECT_EQ(handler.state().em61Phase, EM61_NORMAL);
    EXPECT_TRUE(screen.notice.empty());
    EXPECT_EQ(screen.running, (std::vector<bool>{true, false}));
    // The mean of identical frames is the frame itself in millivolts.
    EXPECT_NEAR(config.lastNullValues[0], mv(50), 1e-9);
    EXPECT_NEAR(config.lastNullValues[1], mv(20), 1e-9);
    EXPECT_EQ(config.lastNullValues[2], 0.0);
    // The previous offsets become those in force before nulling, not those in the settings file.
    EXPECT_EQ(context.calibration.previousNullValues, (NullValues{1.0, 2.0, 3.0, 4.0}));
    EXPECT_TRUE(acquisition.calls.empty()) << "nulling asks the operator nothing: the reader is never held";

    // A frame equal to the nulled ones now reads zero on the first channels.
    const Em61Readout next = deliver({50, 20, 0, 0});
    ASSERT_TRUE(next.reading);
    EXPECT_NEAR(next.reading->early(0), 0.0, 1e-9);
    EXPECT_NEAR(next.reading->late(0), 0.0, 1e-9);
    EXPECT_NEAR(saved().lastNullValues[0], mv(50), 1e-5) << "the new offsets are kept for the next run";
    // With no file open there is nowhere to record the offsets.
    EXPECT_TRUE(records(RecordKind::NullOffset).empty());
}

// With a file open, nulling first asks the operator.
TEST_F(ProceduresTest, NullingWithAFileOpenAsksFirstAndRecordsNewAndPreviousOffsets) {
    openFile();
    procedures.startNulling();
    EXPECT_EQ(screen.pendingTitle(), "NULLING");
    // A second start while the question waits asks nothing more.
    procedures.startNulling();
    EXPECT_EQ(screen.pending.size(), 1u) << "one question at a time";
    // 0 answers No.
    screen.answer(0);
    EXPECT_EQ(handler.state().em61Phase, EM61_NORMAL) << "No leaves everything as it was";
    EXPECT_TRUE(screen.running.empty());
    expectInForce(before, "after No");

    procedures.startNulling();
    screen.answer(1);
    EXPECT_EQ(handler.state().em61Phase, EM61_NULLING);
    deliver({30, 10, 0, 0}, NULLING_SAMPLES_LX2 + 1);
    EXPECT_EQ(handler.state().em61Phase, EM61_NORMAL);
    const std::vector<DataRecord> offsets = records(RecordKind::NullOffset);
    // One record per channel, holding the new offset then the offset it replaced.
    ASSERT_EQ(offsets.size(), 4u);
    const double expected[4][2] = {{mv(30), 1.0}, {mv(10), 2.0}, {0.0, 3.0}, {0.0, 4.0}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(offsets[i].values.size(), 2u);
        EXPECT_NEAR(offsets[i].values[0], expected[i][0], 0.005) << i;
        EXPECT_EQ(offsets[i].values[1], expected[i][1]) << i;
        EXPECT_EQ(offsets[i].bytes[25], '1');
    }
}

// resetEm61Phase puts the handler back into normalising. Neither procedure starts then, and no
// question is asked.
TEST_F(ProceduresTest, NothingStartsWhileAnotherPhaseRuns) {
    resetEm61Phase(handler.state());  // normalising
    procedures.startNulling();
    procedures.startFilterCalibration();
    EXPECT_TRUE(screen.pending.empty());
    EXPECT_EQ(handler.state().em61Phase, EM61_NORMALISING);
    deliver(kAir, CURRENT_WINDOW);

    // Nulling starts first, so the calibration is not started while it runs.
    procedures.startNulling();
    procedures.startFilterCalibration();
    EXPECT_TRUE(screen.pending.empty()) << "nulling runs: the calibration waits";
    // Starting nulling again while it runs keeps one run: the running flag is set only once.
    procedures.startNulling();
    EXPECT_EQ(handler.state().em61Phase, EM61_NULLING);
    EXPECT_EQ(screen.running, std::vector<bool>{true});
}

// The file is open, so the calibration runs with every step recorded.
TEST_F(ProceduresTest, InAirPartHoldsTheReaderBeforeAskingForTheGround) {
    openFile();
    procedures.startFilterCalibration();
    screen.answer(1);
    // Decimation 1 means no frame is skipped during the calibration.
    EXPECT_EQ(acquisition.decimation, 1u) << "every frame is used";
    deliver(kAir);
    EXPECT_EQ(screen.notice, (std::vector<std::string>{"Offset", "Nulling:", "  1 of 100"}));
    deliver(kAir, NULLING_SAMPLES_LX2 - 1);
    EXPECT_TRUE(screen.pending.empty());
    EXPECT_TRUE(acquisition.calls.empty() || acquisition.calls.back() != "suspendInstrument");

    // The first frame is unused, so the 101st frame is the hundredth summed. The reader is held
    // inside the handler before the ground prompt can show.
    deliver(kAir);  // the hundredth summed frame
    EXPECT_EQ(screen.pendingTitle(), "Calibration Part 2");
    EXPECT_EQ(acquisition.calls.back(), "suspendInstrument") << "held inside the handler, before the message shows";
    EXPECT_TRUE(context.calibration.calibrationDialogOpen);
    EXPECT_TRUE(screen.notice.empty());
    EXPECT_EQ(sounds.played().back(), "SOUND_BEEP!");
    EXPECT_NEAR(config.lastNullValues[0], mv(kAir[0]), 1e-9);
    EXPECT_NEAR(config.lastNullValues[1], mv(kAir[1]), 1e-9);
    EXPECT_TRUE(records(RecordKind::NullOffset).empty()) << "nothing is recorded before the operator accepts";

    // A frame that slipped through while the operator reads changes nothing.
    deliver(onGround(100, 100));
    EXPECT_NEAR(config.lastNullValues[0], mv(kAir[0]), 1e-9);
    EXPECT_EQ(handler.state().em61Phase, EM61_FILTER_CAL_AIR);

    // OK resumes the reader, closes the dialog and moves to the ground phase.
    screen.answer(1);
    EXPECT_EQ(acquisition.calls.back(), "resumeInstrument") << "the port is emptied and the reader goes on";
    EXPECT_FALSE(context.calibration.calibrationDialogOpen);
    EXPECT_EQ(handler.state().em61Phase, EM61_FILTER_CAL_GROUND);
    deliver(onGround(27, 10));
    EXPECT_EQ(screen.notice, (std::vector<std::string>{"Calculating:", "  1 of 200"}));
}

// On-ground soil of 27 over 10 gives k 2.7 and factor 309.6. Accepting keeps it, records it and
// saves it.
TEST_F(ProceduresTest, AcceptedCalibrationKeepsTheFactorRecordsItAndSavesIt) {
    openFile();
    calibrateInAir();
    calibrateOnGround(onGround(27, 10));  // k 2.7
    EXPECT_EQ(screen.pendingTitle(), "Filter Calibration Complete");
    EXPECT_EQ(screen.pending.front().first.text,
              "Filter Factor = 309.6\r\nPress OK to accept the calibration\r\nor CANCEL to restore previous values\r\n");
    EXPECT_TRUE(context.calibration.calibrationDialogOpen);
    // One beep when the in-air part ends and one when the ground part ends.
    EXPECT_EQ(sounds.played(), (std::vector<std::string>{"SOUND_BEEP!", "SOUND_BEEP!"}));
    screen.answer(1);
    expectBackToNormal("accepted");
    EXPECT_NEAR(config.filterFactorLeft, 309.6, 1e-9);
    EXPECT_NEAR(context.derived.filterCoefficientLeft, 2.7, 1e-12);
    // The factor in force before, 300, becomes the previous one; the 290 held before is dropped.
    EXPECT_EQ(context.derived.previousFilterFactorLeft, 300.0);
    EXPECT_EQ(config.filterFactorRight, 400.0);
    // The offsets in force before the calibration are the previous ones now.
    EXPECT_EQ(context.calibration.previousNullValues, before.lastNullValues);

    const std::vector<DataRecord> offsets = records(RecordKind::NullOffset);
    ASSERT_EQ(offsets.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(offsets[i].values[0], mv(kAir[i]), 0.005) << i;
        EXPECT_EQ(offsets[i].values[1], before.lastNullValues[i]) << "previous: the offsets before the calibration";
    }
    const std::vector<DataRecord> factors = records(RecordKind::FilterFactor);
    ASSERT_EQ(factors.size(), 2u);
    EXPECT_EQ(factors[0].values, (std::vector<double>{309.6, 300.0}));
    // Both coils are always recorded: with one sensor the right coil gets zeros.
    EXPECT_EQ(factors[1].values, (std::vector<double>{0.0, 0.0})) << "one sensor: zeros for the right coil";

    const SurveyConfig kept = saved();
    EXPECT_NEAR(kept.filterFactorLeft, 309.6, 1e-6);
    EXPECT_NEAR(kept.lastNullValues[0], mv(kAir[0]), 1e-5);

    // With coefficient 2.7, soil of 27 over 10 gives a filtered value of zero.
    const Em61Readout next = deliver(onGround(27, 10));
    ASSERT_TRUE(next.reading);
    EXPECT_NEAR(next.reading->filtered[0], 0.0, 1e-9) << "the soil cancels in the filtered channel";
}

// What each way out of the calibration keeps. Offsets and factors are
// compared with those in force before it started.
TEST_F(ProceduresTest, EveryWayOutRestoresWhatWasInForce) {
    // A named way out of a procedure and the steps that take it, run on this fixture.
    struct Way {
        const char* name;
        std::function<void(ProceduresTest&)> run;
    };
    const Way ways[] = {
        {"Cancel at the start", [](ProceduresTest& t) {
             t.procedures.startFilterCalibration();
             t.screen.answer(0);
             EXPECT_EQ(t.handler.state().em61Phase, EM61_NORMAL);
         }},
        {"Cancel before the ground", [](ProceduresTest& t) {
             t.calibrateInAir();
             t.screen.answer(0);
             t.expectBackToNormal("Cancel before the ground");
         }},
        {"Cancel at the end", [](ProceduresTest& t) {
             t.calibrateInAir();
             t.calibrateOnGround(onGround(27, 10));
             t.screen.answer(0);
             t.expectBackToNormal("Cancel at the end");
         }},
        {"out of range", [](ProceduresTest& t) {
             t.calibrateInAir();
             // 9 over 10 gives k 0.9 and factor 115.2, below 125. The message shows 300.0, the
             // factor in force, as the one restored.
             t.calibrateOnGround(onGround(9, 10));  // k 0.9: 115.2
             EXPECT_EQ(t.screen.pendingTitle(), "Filter Factor Left Coil");
             EXPECT_NE(t.screen.pending.front().first.text.find("( 115.2 )"), std::string::npos);
             EXPECT_NE(t.screen.pending.front().first.text.find("previous value ( 300.0 )"), std::string::npos);
             t.screen.answer(1);
             t.expectBackToNormal("out of range");
         }},
        {"late channel zero on the ground", [](ProceduresTest& t) {
             t.calibrateInAir();
             // A late channel of zero gives an infinite factor, which is refused like an
             // out-of-range one.
             t.calibrateOnGround(onGround(27, 0));
             EXPECT_EQ(t.screen.pendingTitle(), "Filter Factor Left Coil");
             t.screen.answer(1);
             t.expectBackToNormal("late channel zero");
         }},
        {"nothing on the ground", [](ProceduresTest& t) {
             t.calibrateInAir();
             // No soil gives 0 over 0, a NaN factor, which is refused.
             t.calibrateOnGround(onGround(0, 0));
             t.screen.answer(1);
             t.expectBackToNormal("nothing on the ground");
         }},
        {"screen left in the air", [](ProceduresTest& t) {
             t.procedures.startFilterCalibration();
             t.screen.answer(1);
             // The screen is left part way through the in-air frames.
             t.deliver(kAir, 20);
             t.procedures.abandon();
         }},
        {"screen left on the ground", [](ProceduresTest& t) {
             t.calibrateInAir();
             t.screen.answer(1);
             // 50 of the 200 on-ground frames, then the screen is left.
             t.deliver(onGround(27, 10), 50);
             t.procedures.abandon();
         }},
        {"screen left while nulling", [](ProceduresTest& t) {
             t.procedures.startNulling();
             t.deliver({40, 40, 40, 40}, 30);
             t.procedures.abandon();
         }},
    };
    // One file for every way, so any record a way leaves would show in the checks after it.
    openFile();
    for (const Way& way : ways) {
        ProceduresTest& t = *this;
        SCOPED_TRACE(way.name);
        // Each way from the same start.
        config.lastNullValues = {1.0, 2.0, 3.0, 4.0};
        context.calibration.previousNullValues = {0.5, 0.5, 0.5, 0.5};
        config.filterFactorLeft = 300.0;
        context.derived.filterCoefficientLeft = filterCoefficientFromFactor(300.0);
        context.derived.previousFilterFactorLeft = 290.0;
        // The phase is reset and normalised again, so a way that left the handler mid-procedure
        // does not carry over.
        resetEm61Phase(handler.state());
        procedures.attach(handler.state(), file);
        deliver(kAir, CURRENT_WINDOW);
        before = filterValuesInForce(config, context);
        // Messages an earlier way left behind are dropped so they are not answered in this one.
        screen.pending.clear();

        way.run(t);
        expectInForce(before, way.name);
        EXPECT_FALSE(procedures.running());
        EXPECT_FALSE(context.calibration.calibrationDialogOpen);
        // Even after the infinite and NaN cases the factor in force stays finite.
        EXPECT_TRUE(std::isfinite(config.filterFactorLeft));
        EXPECT_TRUE(records(RecordKind::FilterFactor).empty()) << "nothing is recorded";
        EXPECT_TRUE(records(RecordKind::NullOffset).empty());
    }
    // Leaving the screen mid-procedure also puts the saved settings right.
    EXPECT_EQ(saved().lastNullValues, (NullValues{1.0, 2.0, 3.0, 4.0}));
}

// The screen asks the procedures, through wanted, whether a queued message should still show.
TEST_F(ProceduresTest, AMessageNoLongerWantedIsNeitherShownNorAnswered) {
    calibrateInAir();
    ASSERT_EQ(screen.wanted.size(), 2u);
    EXPECT_FALSE(screen.wanted[0]()) << "the first message was answered";
    EXPECT_TRUE(screen.wanted[1]());
    procedures.abandon();
    // After abandon the ground prompt is no longer wanted. Answering it anyway must not start the
    // ground phase.
    EXPECT_FALSE(screen.wanted[1]()) << "the screen was left before the message could show";
    screen.answer(1);
    EXPECT_NE(handler.state().em61Phase, EM61_FILTER_CAL_GROUND);
    EXPECT_FALSE(procedures.running());
    expectInForce(before, "after leaving");
}

// Each coil is judged on its own: a refusal on the left does not stop the right coil from being
// accepted.
TEST_F(TwoSensorProcedures, EachCoilIsJudgedOnItsOwn) {
    openFile();
    calibrateInAir();
    EXPECT_EQ(screen.pendingTitle(), "Filter Calibration Part 2");
    // Left k 0.9 (refused), right k 3.5 (404.0).
    calibrateOnGround(onGround(9, 10, 35, 10));
    ASSERT_EQ(screen.pending.size(), 1u) << "one message at a time";
    EXPECT_EQ(screen.pendingTitle(), "Filter Factor Left Coil");
    // The refused coil has its offsets back at once; the other keeps the new ones.
    EXPECT_EQ(config.lastNullValues[0], 1.0);
    EXPECT_EQ(config.lastNullValues[1], 2.0);
    EXPECT_NEAR(config.lastNullValues[2], mv(kAir[2]), 1e-9);
    screen.answer(1);
    ASSERT_EQ(screen.pending.size(), 1u);
    EXPECT_EQ(screen.pendingTitle(), "Filter Calibration Complete");
    EXPECT_EQ(screen.pending.front().first.text,
              "Filter Factor for Left  Sensor = 300.0 (restored)\r\n Filter Factor for Right Sensor = 404.0\r\n"
              "Press OK to accept the calibration\r\nor CANCEL to restore previous values\r\n");
    // Three beeps: the end of the in-air part, the left failure and the completion.
    EXPECT_EQ(sounds.played().size(), 3u) << "a beep before each message";
    screen.answer(1);
    expectBackToNormal("accepted");
    EXPECT_EQ(config.filterFactorLeft, 300.0);
    EXPECT_EQ(context.derived.previousFilterFactorLeft, 290.0) << "the refused coil's history stays";
    EXPECT_NEAR(config.filterFactorRight, 404.0, 1e-9);
    EXPECT_EQ(context.derived.previousFilterFactorRight, 400.0);
    EXPECT_NEAR(context.derived.filterCoefficientRight, 3.5, 1e-12);

    const std::vector<DataRecord> factors = records(RecordKind::FilterFactor);
    ASSERT_EQ(factors.size(), 2u);
    // A refused coil records its factor in force and its previous factor, 300 and 290. Its offset
    // record holds 1.0 twice, since the offset was restored.
    EXPECT_EQ(factors[0].values, (std::vector<double>{300.0, 290.0}));
    EXPECT_EQ(factors[1].values, (std::vector<double>{404.0, 400.0}));
    const std::vector<DataRecord> offsets = records(RecordKind::NullOffset);
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[0].values, (std::vector<double>{1.0, 1.0}));
    EXPECT_NEAR(offsets[2].values[0], mv(kAir[2]), 0.005);
    EXPECT_EQ(offsets[2].values[1], 3.0);
}

// The left refusal and then the right refusal are each answered. After both, no completion message
// comes and everything stays as before.
TEST_F(TwoSensorProcedures, BothCoilsRefusedEndsAfterBothMessages) {
    calibrateInAir();
    calibrateOnGround(onGround(9, 10, 0, 0));
    EXPECT_EQ(screen.answer(1).title, "Filter Factor Left Coil");
    EXPECT_EQ(screen.answer(1).title, "Filter Factor Right Coil");
    expectBackToNormal("both refused");
    expectInForce(before, "both refused");
}

// Cancel after one coil is refused also puts back the other coil's accepted 404.0, so everything
// is as before.
TEST_F(TwoSensorProcedures, CancelPutsBackEveryFactorIncludingARefusedCoils) {
    calibrateInAir();
    calibrateOnGround(onGround(9, 10, 35, 10));
    screen.answer(1);  // the left coil's failure
    screen.answer(0);  // Cancel
    expectBackToNormal("cancelled");
    expectInForce(before, "cancelled");
}

}  // namespace
}  // namespace velox::test

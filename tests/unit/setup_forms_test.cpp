// The logic of the survey, system and geometry setup dialogs without a
// window: how typed numbers are read, the ranges each field accepts and the
// messages for the rest, what OK stores and derives, and the state the
// forms switch between (triggering modes, sensors, units).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/geometry_setup.h"
#include "app/survey_setup.h"
#include "app/system_setup.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "platform/number_entry.h"
#include "platform/operator_messages.h"
#include "program_settings.h"

namespace velox {
namespace {

// Records each message as "title|text" and returns 1 whatever the buttons, so a test can check the
// exact wording and order of every refusal or warning without a window.
class Messages final : public OperatorMessages {
public:
    int show(const std::string& title, const std::string& text, MessageButtons) override {
        shown.push_back(title + "|" + text);
        return 1;
    }
    // In call order; the tests use its size to count refusals, one message per refused OK.
    std::vector<std::string> shown;
};

// Forms are built from p.variant, p.config and p.context, and p.stored() gives the SurveyConfig as
// saved, so a test can tell what OK wrote to config from what was persisted.
struct Program : test::ProgramSettings {
    using ProgramSettings::ProgramSettings;
    Messages messages;
};

// Puts text straight into the field as typing would, without calling the form's changed handler;
// the id must exist on the form, since find's result is dereferenced.
void type(DialogForm& form, int id, std::u16string text) { form.find(id)->text = std::move(text); }

// A number is read from the start of the text and any trailing text is dropped ("2.5x" gives 2.5,
// "50 cm" gives 50, "1e" gives 1, "12," gives 12). Text with no leading number, a comma decimal
// such as "0,5", and a value too large for a double such as "1e999" all give nullopt.
TEST(EnteredNumbers, ReadAsTheDialogsAlwaysDidButNeverSilentlyWrong) {
    const struct {
        std::u16string text;
        std::optional<double> value;
    } cases[] = {
        {u"10", 10.0},      {u"  -3.5", -3.5}, {u"+2", 2.0},       {u".5", 0.5},       {u"5.", 5.0},
        {u"2.5x", 2.5},     {u"50 cm", 50.0},  {u"1e3", 1000.0},   {u"1e", 1.0},       {u"", std::nullopt},
        {u"abc", std::nullopt}, {u"-", std::nullopt}, {u".", std::nullopt}, {u"0,5", std::nullopt},
        {u"1e999", std::nullopt}, {u"x10", std::nullopt}, {u"12,", 12.0},
    };
    for (const auto& c : cases) {
        const std::optional<double> value = parseEnteredNumber(c.text);
        // The label narrows the UTF-16 text one code unit at a time, which is enough for these
        // ASCII cases.
        EXPECT_EQ(value.has_value(), c.value.has_value()) << std::string(c.text.begin(), c.text.end());
        // Values are compared only when both exist; a mismatch in presence has already failed
        // above.
        if (value && c.value) {
            EXPECT_DOUBLE_EQ(*value, *c.value);
        }
    }
}

// --- Survey Setup

TEST(SurveySetup, ReadingsPerSecondBecomeThePeriodWithinTheInstrumentsRate) {
    // An accepted rate r becomes a period of 1/r seconds and a whole number of milliseconds, cut
    // off rather than rounded: 3 gives 0.333 s and 333 ms, 18.16 gives 55.07 ms and 55, 21.28
    // gives 46.99 ms and 46. Each instrument has its own highest rate (18.16, 10.5, 21.28, 13.89).
    // The lowest rate on the EM61-LX2 is 0.01, which gives 100 s. A refused rate leaves the
    // default 0.2 s and 200 ms.
    const struct {
        InstrumentType type;
        std::u16string typed;
        bool accepted;
        double period;
        uint32_t periodMs;
    } cases[] = {
        {InstrumentType::Em61Lx2, u"10", true, 0.1, 100},      {InstrumentType::Em61Lx2, u"3", true, 1.0 / 3, 333},
        {InstrumentType::Em61Lx2, u"18.16", true, 1 / 18.16, 55}, {InstrumentType::Em61Lx2, u"18.2", false, 0.2, 200},
        {InstrumentType::Em61Lx2, u"0", false, 0.2, 200},      {InstrumentType::Em61Lx2, u"-5", false, 0.2, 200},
        {InstrumentType::Em61Lx2, u"1e9", false, 0.2, 200},    {InstrumentType::Em61Lx2, u"0.01", true, 100.0, 100000},
        {InstrumentType::Em31Mk2, u"10.5", true, 1 / 10.5, 95}, {InstrumentType::Em31Mk2, u"11", false, 0.2, 200},
        {InstrumentType::Em38Mk2, u"21.28", true, 1 / 21.28, 46}, {InstrumentType::Em38, u"13.89", true, 1 / 13.89, 71},
        {InstrumentType::Em38, u"14", false, 0.2, 200},
    };
    for (const auto& c : cases) {
        // A fresh Program for each case, so no config or message is carried over from an earlier
        // case.
        Program p(c.type);
        SurveySetupForm form(p.variant, p.config, p.context);
        type(form.form(), SURVEY_READINGS, c.typed);
        const FormOutcome outcome = form.accept(p.messages);
        const std::string label = instrumentName(c.type) + " " + std::string(c.typed.begin(), c.typed.end());
        EXPECT_EQ(outcome.accepted, c.accepted) << label;
        // A tolerance is used because periods such as 1/18.16 are not exact in binary.
        EXPECT_NEAR(p.config.readingPeriod, c.period, 1e-12) << label;
        EXPECT_EQ(p.context.derived.readingPeriodMs, c.periodMs) << label;
        EXPECT_NEAR(p.stored().readingPeriod, c.accepted ? c.period : 0.2, 1e-6) << label;
        // Exactly one message for a refusal and none for an accepted rate; a refusal also focuses
        // the rate field.
        EXPECT_EQ(p.messages.shown.size(), c.accepted ? 0u : 1u) << label;
        if (!c.accepted) {
            EXPECT_EQ(outcome.focusId, SURVEY_READINGS) << label;
        }
    }
}

TEST(SurveySetup, RefusalsNameTheFieldAndTheRange) {
    // Each OK stops at the first refused field and focuses it. Text that is not a number is quoted
    // in the message, while an out-of-range number is printed as read. Each field shows its own
    // limits: ±999999 for the start station and ±100 for the GPS X offset.
    Program p(InstrumentType::Em61Lx2);
    SurveySetupForm form(p.variant, p.config, p.context);
    type(form.form(), SURVEY_READINGS, u"fast");
    EXPECT_FALSE(form.accept(p.messages).accepted);
    type(form.form(), SURVEY_READINGS, u"25");
    EXPECT_FALSE(form.accept(p.messages).accepted);
    // A valid rate lets the next OK get past the rate field to the start station.
    type(form.form(), SURVEY_READINGS, u"5");
    type(form.form(), SURVEY_START_STATION, u"0,5");
    EXPECT_EQ(form.accept(p.messages).focusId, SURVEY_START_STATION);
    type(form.form(), SURVEY_START_STATION, u"0.5");
    type(form.form(), SURVEY_OFFSET_X, u"150");
    EXPECT_EQ(form.accept(p.messages).focusId, SURVEY_OFFSET_X);
    EXPECT_EQ(p.messages.shown, (std::vector<std::string>{
                                    "Survey Setup|Readings/second: \"fast\" is not a number.\r\n"
                                    "Please enter a number from 0.01 to 18.16.",
                                    "Survey Setup|Readings/second: 25 is out of range.\r\n"
                                    "Please enter a number from 0.01 to 18.16.",
                                    "Survey Setup|Start Station: \"0,5\" is not a number.\r\n"
                                    "Please enter a number from -999999 to 999999.",
                                    "Survey Setup|GPS X Offset: 150 is out of range.\r\n"
                                    "Please enter a number from -100 to 100.",
                                }));
    EXPECT_EQ(p.config.startStation, 0.0) << "nothing is stored while a field is refused";
}

// Numbers shown with fewer decimals than they hold come back exactly when left alone.
TEST(SurveySetup, UntouchedFieldsKeepTheirExactValues) {
    // A period of 0.3 s shows as 3.33 readings per second. Reading that text back would give
    // 1/3.33 = 0.3003 s, so the form must keep the exact stored values of fields the user did not
    // edit.
    Program p(InstrumentType::Em61Lx2);
    p.config.readingPeriod = 0.3;  // shown as 3.33
    p.config.startStation = 1.23456;
    p.config.gpsOffsetX = 0.123;
    SurveySetupForm form(p.variant, p.config, p.context);
    EXPECT_EQ(form.form().text(SURVEY_READINGS), u"3.33");
    ASSERT_TRUE(form.accept(p.messages).accepted);
    EXPECT_NEAR(p.config.readingPeriod, 0.3, 1e-15);
    // These are compared exactly, not within a tolerance, because nothing may be rounded on the
    // way back.
    EXPECT_EQ(p.config.startStation, 1.23456);
    EXPECT_EQ(p.config.gpsOffsetX, 0.123);
}

TEST(SurveySetup, Em61Lx2StaysInAutoAndTakesItsOffsets) {
    // The EM61-LX2 form has no mode list, so a wheel mode loaded from the config file is replaced
    // by Auto when OK is pressed.
    Program p(InstrumentType::Em61Lx2);
    p.config.surveyMode = SURVEY_WHEEL;  // as a hand-edited file could hold
    SurveySetupForm form(p.variant, p.config, p.context);
    EXPECT_FALSE(form.form().has(SURVEY_MODE_LIST));
    type(form.form(), SURVEY_OFFSET_X, u"0.5");
    type(form.form(), SURVEY_OFFSET_Y, u"-0.25");
    type(form.form(), SURVEY_LINE, u"North 7");
    form.form().select(SURVEY_NULL_APPLY, 1);
    ASSERT_TRUE(form.accept(p.messages).accepted);
    EXPECT_EQ(p.config.surveyMode, SURVEY_AUTO);
    EXPECT_EQ(p.context.derived.activeSurveyMode, SURVEY_AUTO);
    EXPECT_EQ(p.config.gpsOffsetY, -0.25);
    // The expected 1.53 below is half the 2.06 m width plus the 0.5 m offset: 1.03 + 0.5.
    EXPECT_EQ(p.context.derived.workingGpsOffsetY, -0.25);
    // Two sensors, swath index 5: 2.06 m wide, the antenna 0.5 m to the right.
    EXPECT_NEAR(p.context.derived.swathToLeftEdge, 1.53, 1e-9);
    // The line name and the null-apply choice are stored as well as the offsets.
    const SurveyConfig stored = p.stored();
    EXPECT_EQ(stored.surveyLine, u"North 7");
    EXPECT_EQ(stored.nullApply, 1);
    EXPECT_EQ(stored.gpsOffsetX, 0.5);
}

TEST(SurveySetup, Em61Mk2ModesKeepTheirOwnIncrements) {
    // The form keeps a separate increment for each mode. Switching modes swaps the text shown in
    // the increment field and changes its label. Wheel starts from 0.200, and its rate field reads
    // "Not Available" and cannot be edited.
    Program p(InstrumentType::Em61Mk2);
    SurveySetupForm form(p.variant, p.config, p.context);
    DialogForm& f = form.form();
    EXPECT_EQ(f.find(SURVEY_STATION_INCREMENT)->label, "Station Increment:");
    type(f, SURVEY_STATION_INCREMENT, u"1.5");  // typed in Auto, then Wheel chosen
    f.select(SURVEY_MODE_LIST, SURVEY_WHEEL);
    // Every select here is followed by changed, as the dialog's change notice would be; the
    // swapped text and labels checked below come from changed.
    form.changed(SURVEY_MODE_LIST);
    EXPECT_EQ(f.text(SURVEY_STATION_INCREMENT), u"0.200");
    EXPECT_EQ(f.find(SURVEY_STATION_INCREMENT)->label, "Wheel Increment");
    EXPECT_EQ(f.text(SURVEY_READINGS), u"Not Available");
    EXPECT_TRUE(f.find(SURVEY_READINGS)->readOnly);
    f.select(SURVEY_MODE_LIST, SURVEY_AUTO);
    form.changed(SURVEY_MODE_LIST);
    EXPECT_EQ(f.text(SURVEY_STATION_INCREMENT), u"1.5") << "the copy of Auto keeps what was typed";
    // Back in Auto the rate is shown again as 5.00, which is 1/0.2.
    EXPECT_EQ(f.text(SURVEY_READINGS), u"5.00");
    EXPECT_EQ(f.find(SURVEY_STATION_INCREMENT)->label, "Station Increment");
    f.select(SURVEY_MODE_LIST, SURVEY_WHEEL);
    form.changed(SURVEY_MODE_LIST);
    type(f, SURVEY_STATION_INCREMENT, u"0.25");
    ASSERT_TRUE(form.accept(p.messages).accepted);
    const SurveyConfig stored = p.stored();
    EXPECT_EQ(stored.surveyMode, SURVEY_WHEEL);
    EXPECT_EQ(stored.stationIncrementWheel, 0.25);
    // Only the increment of the mode in force at OK is stored, so Auto keeps its 1.0 even though
    // 1.5 was typed.
    EXPECT_EQ(stored.stationIncrementAuto, 1.0) << "the copies of the other modes are not stored";
    EXPECT_EQ(stored.readingPeriod, 0.2) << "the rate is not read outside Auto";
    EXPECT_EQ(p.context.derived.stationIncrement, 0.25);
}

TEST(SurveySetup, Em61Mk2OpenedInManualSaysNotApplicable) {
    // A form opened in Manual says "Not Applicable" where Wheel says "Not Available". The
    // increment is shown with three decimals, and its label keeps the colon.
    Program p(InstrumentType::Em61Mk2);
    p.config.surveyMode = SURVEY_MANUAL;
    SurveySetupForm form(p.variant, p.config, p.context);
    EXPECT_EQ(form.form().text(SURVEY_READINGS), u"Not Applicable");
    EXPECT_EQ(form.form().text(SURVEY_STATION_INCREMENT), u"2.000");
    EXPECT_EQ(form.form().find(SURVEY_STATION_INCREMENT)->label, "Station Increment:");
}

TEST(SurveySetup, Em34ManualCountsSamplesAndConfigurations) {
    // For the EM34-3 the same two fields are relabelled by mode. In Auto they hold a rate and the
    // dipole list. In the other mode they hold samples per reading (shown as " 10", with a leading
    // space) and a count of readings from 1 to 6. The selected index, 4, is kept across the
    // switch.
    Program p(InstrumentType::Em34_3);
    p.config.dipoleMode = 4;
    SurveySetupForm form(p.variant, p.config, p.context);
    DialogForm& f = form.form();
    EXPECT_EQ(f.find(SURVEY_DIPOLE)->items[4], "Horizontal-20m");
    EXPECT_EQ(f.find(SURVEY_READINGS)->label, "Readings/s:");
    EXPECT_EQ(f.find(SURVEY_STATION_INCREMENT)->label, "Stn. Increment");
    // Index 1 is Manual, as the mode stored after OK shows.
    f.select(SURVEY_MODE_LIST, 1);
    form.changed(SURVEY_MODE_LIST);
    EXPECT_EQ(f.text(SURVEY_READINGS), u" 10");
    EXPECT_EQ(f.find(SURVEY_READINGS)->label, "Samples/Rdg:");
    EXPECT_EQ(f.find(SURVEY_DIPOLE)->label, "Configurations:");
    EXPECT_EQ(f.find(SURVEY_DIPOLE)->items[0], "1 reading");
    EXPECT_EQ(f.find(SURVEY_DIPOLE)->items[5], "6 readings");
    EXPECT_EQ(f.selection(SURVEY_DIPOLE), 4);
    type(f, SURVEY_READINGS, u"0");
    EXPECT_FALSE(form.accept(p.messages).accepted);
    // 12.7 is accepted and stored as 12 samples, cut off to a whole number; 0 is refused.
    type(f, SURVEY_READINGS, u"12.7");
    ASSERT_TRUE(form.accept(p.messages).accepted);
    EXPECT_EQ(p.config.surveyMode, SURVEY_MANUAL);
    EXPECT_EQ(p.config.samplesPerReading, 12);
    EXPECT_EQ(p.stored().samplesPerReading, 12);
}

TEST(SurveySetup, Grad601HasNoRateToChange) {
    // The Grad601 form has no rate field, so OK leaves the 0.5 s period as it was.
    Program p(InstrumentType::Grad601);
    p.config.readingPeriod = 0.5;
    SurveySetupForm form(p.variant, p.config, p.context);
    EXPECT_FALSE(form.form().has(SURVEY_READINGS));
    ASSERT_TRUE(form.accept(p.messages).accepted);
    EXPECT_EQ(p.config.readingPeriod, 0.5);
}

// --- System Setup

TEST(SystemSetup, FilterFactorsOutOfRangeAreReportedAndKept) {
    // Both factors open at 310.0. An out-of-range factor is not a refusal: OK still succeeds, one
    // warning names the limits (125 to 1000), and the factor keeps its old value. The right
    // factor, 400, is in range, so it is stored, its coefficient is derived, and the old 310
    // becomes its previous value in place of 290.
    Program p(InstrumentType::Em61Lx2);
    p.context.derived.previousFilterFactorRight = 290.0;
    SystemSetupForm form(p.variant, p.config, p.context, 1024);
    DialogForm& f = form.form();
    EXPECT_EQ(f.text(SYSTEM_FILTER_LEFT), u"310.0");
    type(f, SYSTEM_FILTER_LEFT, u"1200");
    type(f, SYSTEM_FILTER_RIGHT, u"400");
    f.select(SYSTEM_PAUSE_KEY, 2);
    // Accepted despite the warning, so the pause key and the other fields are still saved.
    ASSERT_TRUE(form.accept(p.messages).accepted);
    ASSERT_EQ(p.messages.shown.size(), 1u);
    EXPECT_EQ(p.messages.shown[0],
              "Filter Factor Left Coil|Entered Filter Factor for Left Coil ( 1200.0 )\r\n"
              " is out of valid range ( 125 to 1000 ).\r\n"
              "Program restores previous value ( 310.0 )\r\n");
    EXPECT_EQ(p.config.filterFactorLeft, 310.0);
    EXPECT_EQ(p.config.filterFactorRight, 400.0);
    EXPECT_DOUBLE_EQ(p.context.derived.filterCoefficientRight, 3.46875);
    EXPECT_EQ(p.context.derived.previousFilterFactorRight, 310.0) << "the old factor became the previous one";
    EXPECT_EQ(p.stored().pauseKey, 2) << "the other fields are still stored";
}

TEST(SystemSetup, RightFactorOnlyWithTwoSensors) {
    // With one sensor (index 0), the right factor shows "N/A" and is disabled. The picture
    // settings follow the sensor choice as soon as it changes, before OK.
    Program p(InstrumentType::Em61Lx2);
    p.config.sensorCountIndex = 0;
    p.config.filterFactorRight = 500.0;
    // Brings the derived context up to date with the edited config before the form reads them.
    deriveSettingsValues(p.variant, p.config, p.context);
    SystemSetupForm form(p.variant, p.config, p.context, 1024);
    DialogForm& f = form.form();
    EXPECT_EQ(f.text(SYSTEM_FILTER_RIGHT), u"N/A");
    EXPECT_FALSE(f.find(SYSTEM_FILTER_RIGHT)->enabled);
    EXPECT_EQ(form.pictureConfig().sensorCountIndex, 0);
    f.select(SYSTEM_SENSORS, 1);
    form.changed(SYSTEM_SENSORS);
    EXPECT_EQ(f.text(SYSTEM_FILTER_RIGHT), u"500.0");
    EXPECT_TRUE(f.find(SYSTEM_FILTER_RIGHT)->enabled);
    EXPECT_EQ(form.pictureConfig().sensorCountIndex, 1);
    // One sensor again: whatever the right field holds is not read.
    type(f, SYSTEM_FILTER_RIGHT, u"50");
    f.select(SYSTEM_SENSORS, 0);
    form.changed(SYSTEM_SENSORS);
    ASSERT_TRUE(form.accept(p.messages).accepted);
    EXPECT_TRUE(p.messages.shown.empty());
    EXPECT_EQ(p.config.filterFactorRight, 500.0);
}

TEST(SystemSetup, AnUntouchedFactorKeepsItsValueAndItsPredecessor) {
    Program p(InstrumentType::Em61Lx2);
    // 310.04 shows as "310.0". Left untouched, it is kept exactly, and the previous factor stays
    // at 290. Only a changed factor moves the old value into "previous", as the earlier test shows
    // with the right factor.
    p.config.filterFactorLeft = 310.04;
    p.context.derived.previousFilterFactorLeft = 290.0;
    deriveSettingsValues(p.variant, p.config, p.context);
    SystemSetupForm form(p.variant, p.config, p.context, 1024);
    ASSERT_TRUE(form.accept(p.messages).accepted);
    EXPECT_EQ(p.config.filterFactorLeft, 310.04);
    EXPECT_EQ(p.context.derived.previousFilterFactorLeft, 290.0);
}

TEST(SystemSetup, EachInstrumentStoresItsOwnModel) {
    // A pointer to member selects the field each instrument saves its type choice in. Both EM61
    // variants share instrumentModel, while the EM31-MK2 and the EM38-MK2 each have their own
    // field.
    const struct {
        InstrumentType type;
        int SurveyConfig::*model;
    } cases[] = {
        {InstrumentType::Em61Lx2, &SurveyConfig::instrumentModel},
        {InstrumentType::Em61Mk2, &SurveyConfig::instrumentModel},
        {InstrumentType::Em31Mk2, &SurveyConfig::conductivityModel},
        {InstrumentType::Em38Mk2, &SurveyConfig::em38Mk2Model},
    };
    for (const auto& c : cases) {
        Program p(c.type);
        SystemSetupForm form(p.variant, p.config, p.context, 1024);
        form.form().select(SYSTEM_TYPE, 1);
        ASSERT_TRUE(form.accept(p.messages).accepted);
        EXPECT_EQ(p.stored().*c.model, 1) << instrumentName(c.type);
    }
    // For the EM61-MK2, type index 3 gives nccModel 1 in the derived context.
    Program mk2(InstrumentType::Em61Mk2);
    SystemSetupForm form(mk2.variant, mk2.config, mk2.context, 1024);
    form.form().select(SYSTEM_TYPE, 3);
    form.accept(mk2.messages);
    EXPECT_EQ(mk2.context.derived.nccModel, 1) << "High Power N.C.C.";
}

// --- Geometry Setup

TEST(GeometrySetup, OffsetsAreReadInTheUnitsSelectedAtOk) {
    // Units by index: 0 metres, 1 centimetres, 2 feet, 3 inches. The text is read in the units
    // selected when OK is pressed, not those in force while typing. So "1.00" typed in metres and
    // then switched to feet gives 0.3048 m, and 10 inches gives 0.254 m.
    const struct {
        int openedUnits;
        int selectedUnits;
        std::u16string x;
        double metres;
    } cases[] = {
        {1, 1, u"50", 0.5},      // centimeters
        {0, 2, u"1.00", 0.3048},  // feet chosen after typing in metres
        {0, 3, u"10", 0.254},     // inches
        {2, 0, u"3", 3.0},
    };
    for (const auto& c : cases) {
        Program p(InstrumentType::Em61Mk2);
        p.config.geometryUnits = c.openedUnits;
        GeometrySetupForm form(p.variant, p.config, p.context, 1024);
        DialogForm& f = form.form();
        type(f, GEOMETRY_OFFSET_X, c.x);
        // The unit radio ids are consecutive from GEOMETRY_METERS; exactly one is set.
        for (int i = 0; i < 4; ++i) f.find(GEOMETRY_METERS + i)->selected = i == c.selectedUnits;
        ASSERT_TRUE(form.accept(p.messages).accepted);
        EXPECT_NEAR(p.config.gpsOffsetX, c.metres, 1e-12);
        EXPECT_EQ(p.stored().geometryUnits, c.selectedUnits);
    }
    // Reopened in centimeters, 0.5 m shows as 50.00.
    Program p(InstrumentType::Em61Mk2);
    p.config.geometryUnits = 1;
    p.config.gpsOffsetX = 0.5;
    // On reopening, metres are converted to the saved units and shown with two decimals: 0.5 m in
    // centimetres is 50.00.
    GeometrySetupForm form(p.variant, p.config, p.context, 1024);
    EXPECT_EQ(form.form().text(GEOMETRY_OFFSET_X), u"50.00");
}

TEST(GeometrySetup, UnitsChangedReadTheUntouchedTextAnew) {
    // The untouched "-0.30" shown in metres is reread in feet once the units change, giving -0.3 ×
    // 0.3048 = -0.09144 m. Here the text, not the exact stored value, is what counts.
    Program p(InstrumentType::Em31Mk2);
    p.config.gpsOffsetX = -0.3;
    GeometrySetupForm form(p.variant, p.config, p.context, 1024);
    DialogForm& f = form.form();
    EXPECT_EQ(f.text(GEOMETRY_OFFSET_X), u"-0.30");
    f.find(GEOMETRY_METERS)->selected = 0;
    f.find(GEOMETRY_METERS + 2)->selected = 1;
    ASSERT_TRUE(form.accept(p.messages).accepted);
    EXPECT_NEAR(p.config.gpsOffsetX, -0.3 * 0.3048, 1e-12);
}

TEST(GeometrySetup, RefusesFarAntennasAndAGrad601WithoutSeparation) {
    // In centimetres the Y offset limit is ±10000, which is the ±100 m of the survey form.
    Program em38(InstrumentType::Em38);
    GeometrySetupForm cm(em38.variant, em38.config, em38.context, 1024);
    for (int i = 0; i < 4; ++i) cm.form().find(GEOMETRY_METERS + i)->selected = i == 1;
    type(cm.form(), GEOMETRY_OFFSET_Y, u"12000");
    EXPECT_EQ(cm.accept(em38.messages).focusId, GEOMETRY_OFFSET_Y);
    EXPECT_EQ(em38.messages.shown.back(),
              "Geometry Setup|GPS Y Offset: 12000 is out of range.\r\nPlease enter a number from -10000 to 10000.");

    // The Grad601 form has no unit choice, and its units stay 0. Its separation must be above 0,
    // and 11 is too large. With two sensors 1.5 m apart the swath is 3.0 m wide, so the right edge
    // is at half that.
    Program grad(InstrumentType::Grad601);
    GeometrySetupForm form(grad.variant, grad.config, grad.context, 1024);
    EXPECT_FALSE(form.form().has(GEOMETRY_METERS));
    // Each bad value, the empty one included, refuses OK and focuses the separation field.
    for (const std::u16string bad : {u"0", u"-1", u"", u"11"}) {
        type(form.form(), GEOMETRY_SEPARATION, bad);
        EXPECT_EQ(form.accept(grad.messages).focusId, GEOMETRY_SEPARATION);
    }
    type(form.form(), GEOMETRY_SEPARATION, u"1.5");
    ASSERT_TRUE(form.accept(grad.messages).accepted);
    EXPECT_EQ(grad.config.sensorSeparation, 1.5);
    EXPECT_EQ(grad.config.geometryUnits, 0);
    EXPECT_NEAR(grad.context.derived.swathToRightEdge, 1.5, 1e-12) << "two sensors: the swath is twice the separation";
}

TEST(GeometrySetup, SizeOrReferenceAndThePicture) {
    // For the EM61-MK2 this list selects the sensor size. The picture settings show the selected
    // size and the typed Y offset before OK. For the EM34-3 the same list holds reference points,
    // saved as em34Reference.
    Program mk2(InstrumentType::Em61Mk2);
    GeometrySetupForm form(mk2.variant, mk2.config, mk2.context, 1024);
    form.form().select(GEOMETRY_SIZE_OR_REFERENCE, 4);
    type(form.form(), GEOMETRY_OFFSET_Y, u"0.8");
    EXPECT_EQ(form.pictureConfig().sensorSize, 4);
    EXPECT_EQ(form.pictureConfig().gpsOffsetY, 0.8);
    ASSERT_TRUE(form.accept(mk2.messages).accepted);
    EXPECT_EQ(mk2.stored().sensorSize, 4);
    EXPECT_EQ(mk2.context.derived.workingGpsOffsetY, 0.8);

    Program em34(InstrumentType::Em34_3);
    GeometrySetupForm reference(em34.variant, em34.config, em34.context, 1024);
    EXPECT_EQ(reference.form().find(GEOMETRY_SIZE_OR_REFERENCE)->items[2], "EM34-3 Center");
    reference.form().select(GEOMETRY_SIZE_OR_REFERENCE, 1);
    ASSERT_TRUE(reference.accept(em34.messages).accepted);
    EXPECT_EQ(em34.stored().em34Reference, 1);
}

}  // namespace
}  // namespace velox

// The logic of the map and profile display option dialogs without a
// window: the controls each template shows, the refused colour-map choices,
// what OK stores and reports as changed, the map size checked against the
// survey already drawn, and the preview's lines for any typed angle.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "display/display_options.h"
#include "program_settings.h"
#include "recording_fakes.h"

namespace velox {
namespace {

// Answers the colour dialog with the colours queued; nothing (Cancel) when none is left.
class ScriptedChooser final : public ColourChooser {
public:
    // Records the preset and the keep-custom-colours flag on every call, Cancel included, before
    // answering, so a test can check what the form passed even when nothing is chosen. Answers are
    // taken from the front of the queue; an empty queue returns nothing, which the forms treat as
    // Cancel and so keep the colour they had.
    std::optional<int32_t> chooseColour(std::optional<int32_t> preset, bool keepCustomColours) override {
        presets.push_back(preset);
        kept.push_back(keepCustomColours);
        if (answers.empty()) return std::nullopt;
        const int32_t colour = answers.front();
        answers.pop_front();
        return colour;
    }
    // Filled by a test before the form is built; each call to chooseColour uses up one entry,
    // first in first out.
    std::deque<int32_t> answers;
    // Both vectors grow by one entry per call, in call order, so index k describes the k-th time
    // the colour dialog was opened.
    std::vector<std::optional<int32_t>> presets;
    std::vector<bool> kept;
};

// Gives each test one set of settings with one chooser and one message recorder, so every form
// built from it reports into the same fakes the test then reads.
struct Program : test::ProgramSettings {
    using ProgramSettings::ProgramSettings;
    // The place passed in goes straight to the form; the tests build it as {fromStart,
    // clientWidth} and optionally add a drawn survey and a sound recorder.
    MapDisplayForm mapForm(MapDisplayPlace place = {}) {
        return MapDisplayForm(variant, config, context, place, chooser, messages);
    }
    ScriptedChooser chooser;
    test::RecordingMessages messages;
};

// The messages shown, as "title|text".
std::vector<std::string> said(const test::RecordingMessages& messages) {
    // Joins title and text with "|" in the order shown, so a whole sequence of messages compares
    // as a single vector of strings.
    std::vector<std::string> out;
    for (const auto& shown : messages.shown()) out.push_back(shown.title + "|" + shown.text);
    return out;
}

// Writes the edit text without calling changed(), since typed values are only read at OK; the
// control must exist on the form, because find's result is dereferenced.
void type(DialogForm& form, int id, std::u16string text) { form.find(id)->text = std::move(text); }
// Selects the item and then notifies the logic, as a user's choice would; the logic may then put a
// different selection back, as the refused colour-map choices show.
void choose(FormLogic& logic, int id, int index) {
    logic.form().select(id, index);
    logic.changed(id);
}
// Acts as a radio group over ids first to first+count-1: only the button whose id equals id is set
// and the rest are cleared (all of them if id lies outside the range), then the logic is told of
// the pressed id.
void pressRadio(FormLogic& logic, int id, int first, int count) {
    for (int i = 0; i < count; ++i) logic.form().find(first + i)->selected = first + i == id ? 1 : 0;
    logic.changed(id);
}

TEST(LinesAngle, IsStoredBetweenMinusNinetyAndNinety) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Within ±180 the typed angle folds by 180 into (-90, 90], e.g. 135 becomes -45 and 90.5
    // becomes -89.5, and -90 is stored as 90; 180 or more in size, NaN and infinities are all
    // stored as 0.
    const std::pair<double, double> cases[] = {
        {135, -45}, {-135, 45}, {-90, 90},  {90, 90},     {180, 0},    {-180, 0}, {200, 0},    {-200, 0},
        {360, 0},   {0, 0},     {-20, -20}, {90.5, -89.5}, {-89.99, -89.99}, {nan, 0}, {inf, 0}, {-inf, 0},
    };
    for (const auto& [typed, stored] : cases) EXPECT_DOUBLE_EQ(normaliseLinesAngle(typed), stored) << typed;
}

// Every line lies inside the preview, and a guide line runs in the direction of the normalised angle
// (clockwise from north, north up): no angle, typed or stored, leaves the preview empty or overflows.
TEST(MapPreview, GuideLinesFollowTheNormalisedAngleForAnyTypedAngle) {
    constexpr int width = 210;
    constexpr int height = 200;
    // Adds values a hair either side of 0 and ±360 to a sweep in 2.5 degree steps, so every
    // folding case and the boundaries are drawn.
    std::vector<double> angles{90, -90, 180, -180, 0, 1e-9, -1e-9, 1e-300, 0.001, 89.999, -360, 360};
    for (double a = -360.0; a <= 360.0; a += 2.5) angles.push_back(a);
    for (const double typed : angles) {
        // The preview is given the typed angle, but the direction is checked against the
        // normalised one, so the preview must fold the angle as storing it does.
        const double stored = normaliseLinesAngle(typed);
        const std::vector<PreviewLine> lines = mapPreviewLines(1, typed, width, height);
        ASSERT_FALSE(lines.empty()) << typed;
        const double radians = stored * std::numbers::pi / 180.0;
        int checked = 0;
        for (const PreviewLine& l : lines) {
            for (const auto& [x, y] : {std::pair{l.x1, l.y1}, std::pair{l.x2, l.y2}}) {
                // Checks both ends of every line against the half-open pixel ranges 0..209 and
                // 0..199.
                EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << typed << ": " << x << "," << y;
            }
            const double east = l.x2 - l.x1;
            // Screen y grows downwards, so north is y1 minus y2.
            const double north = l.y1 - l.y2;
            const double length = std::hypot(east, north);
            // Lines shorter than 30 pixels are not checked for direction, but each angle must
            // leave at least one checked line (see checked below).
            if (length < 30) continue;
            // The distance of the far end from the line through the near end in the angle's direction.
            const double off = std::abs(east * std::cos(radians) - north * std::sin(radians));
            EXPECT_LE(off, 1.5) << "typed " << typed << " line " << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;
            ++checked;
        }
        EXPECT_GT(checked, 0) << typed;
    }
}

TEST(MapPreview, BasicGridAndNorthSouthLines) {
    // Grid type 0 ignores the angle: horizontal lines every 50 pixels from y 30 and vertical lines
    // every 50 from x 40, each spanning the last pixel 209 or 199.
    const std::vector<PreviewLine> grid = mapPreviewLines(0, 45, 210, 200);
    const std::vector<PreviewLine> expectedGrid{{0, 30, 209, 30},  {0, 80, 209, 80},  {0, 130, 209, 130},
                                                {0, 180, 209, 180}, {40, 0, 40, 199}, {90, 0, 90, 199},
                                                {140, 0, 140, 199}, {190, 0, 190, 199}};
    EXPECT_EQ(grid, expectedGrid);
    // At 180 degrees, stored as 0, parallel lines are exactly the grid's four vertical lines,
    // elements 4 to 7 of the expected grid.
    const std::vector<PreviewLine> northSouth = mapPreviewLines(1, 180, 210, 200);
    EXPECT_EQ(northSouth, std::vector<PreviewLine>(expectedGrid.begin() + 4, expectedGrid.end()));
}

TEST(MapPreview, MarkTracksEndAtTheBottomAndTheLastTrackEarly) {
    for (const int positionSize : {0, 2, 3, 5}) {
        // Position sizes below 3 expect twice the marks on the last track: 5·2+1 = 11 against
        // 5·1+1 = 6.
        const int g = positionSize < 3 ? 2 : 1;
        const std::vector<PreviewPoint> points = mapPreviewTracks(positionSize, 200);
        int lastTrack = 0;
        for (const PreviewPoint& p : points) {
            EXPECT_LT(p.y, 200);
            // A point counts as on the last track when x is at least 130 (3·0 + 40·3 + 10) and y
            // lies above 112; every point must stay above the bottom row 200.
            if (p.x >= 3 * 0 + 40 * 3 + 10 && p.y < 112) ++lastTrack;
        }
        EXPECT_EQ(lastTrack, 5 * g + 1) << positionSize;
    }
}

// --- "Map Display Options"

TEST(MapDisplayForm, EachTemplateShowsItsControls) {
    // Widths 783 and 784 straddle the narrow template in these cases: the EM61-LX2 at 783 gets the
    // NARROW template and the EM61-MK2 at 784 does not. A colourViews of 0 means the form has no
    // colour-map list, as on every ORV case.
    struct Case {
        InstrumentType type;
        ProductLine line;
        int clientWidth;
        bool fromStart;
        const char* templateName;
        size_t colourViews;  // 0: no colour-map list
        bool swathEnabled;
        const char* swathUnit;
    };
    const Case cases[] = {
        {InstrumentType::Em61Lx2, ProductLine::Velox, 1024, true, "DISPLAYOPTIONS31", 4, false, "Sensors"},
        {InstrumentType::Em61Lx2, ProductLine::Velox, 783, true, "DISPLAYOPTIONS31NARROW", 4, false, "Sensors"},
        {InstrumentType::Em61Mk2, ProductLine::Velox, 784, true, "DISPLAYOPTIONS31", 5, true, "Sensor"},
        {InstrumentType::Em61Mk2, ProductLine::Velox, 1024, false, "DISPLAYOPTIONS31", 5, false, "Sensor"},
        {InstrumentType::Em31Mk2, ProductLine::Velox, 1024, true, "DISPLAYOPTIONS31", 3, true, "metres"},
        {InstrumentType::Em38Mk2, ProductLine::Velox, 800, true, "DISPLAYOPTIONS31", 5, true, "metres"},
        {InstrumentType::Em34_3, ProductLine::Velox, 1024, true, "DISPLAYOPTIONS31", 0, true, "metres"},
        {InstrumentType::Grad601, ProductLine::Velox, 1024, true, "DISPLAYOPTIONS31", 2, true, "metres"},
        {InstrumentType::Em61Lx2, ProductLine::Orv, 1024, true, "DISPLAYOPTIONS31RSM", 0, false, "Sensors"},
        {InstrumentType::Em61Mk2, ProductLine::Orv, 600, true, "DISPLAYOPTIONS31RSMNARROW", 0, true, "Sensor"},
    };
    for (const Case& c : cases) {
        Program p(c.type, c.line);
        MapDisplayForm logic = p.mapForm({c.fromStart, c.clientWidth});
        const DialogForm& form = logic.form();
        // Labels each failure with the template name and the numeric instrument type.
        const std::string what = form.templateName + " " + std::to_string(int(c.type));
        EXPECT_EQ(form.templateName, c.templateName) << what;
        EXPECT_EQ(form.title, "Map Display Options");
        EXPECT_EQ(form.find(MAP_UNITS_LIST)->enabled, c.fromStart) << what;
        EXPECT_EQ(form.find(MAP_SWATH_LIST)->enabled, c.swathEnabled) << what;
        EXPECT_EQ(form.find(MAP_SWATH_LIST)->unit, c.swathUnit) << what;
        const FormControl* views = form.find(MAP_COLOUR_VIEW_LIST);
        EXPECT_EQ(views ? views->items.size() : 0u, c.colourViews) << what;
        EXPECT_EQ(form.has(MAP_COLOUR_VIEW_NOTE), c.colourViews > 0) << what;
        // rfind from position 0 is a prefix test: the note starts with "Positions View" only on
        // the Velox line.
        EXPECT_EQ(form.find(MAP_POSITIONS_NOTE)->label.rfind("Positions View", 0) == 0, c.line == ProductLine::Velox)
            << what;
        EXPECT_TRUE(form.has(MAP_POSITION_COLOUR));
    }
}

TEST(MapDisplayForm, GridTypeAndUnitsRelabelTheForm) {
    Program p(InstrumentType::Em31Mk2);
    // Grid type 0 opens on the basic grid, so the interval is labelled as a grid interval and the
    // angle is disabled until parallel lines are pressed.
    p.config.gridType = 0;
    MapDisplayForm logic = p.mapForm();
    DialogForm& form = logic.form();
    EXPECT_EQ(form.find(MAP_INTERVAL_EDIT)->label, "Grid Interval:");
    EXPECT_FALSE(form.find(MAP_LINES_ANGLE)->enabled);
    pressRadio(logic, MAP_PARALLEL_LINES, MAP_BASIC_GRID, 2);
    EXPECT_EQ(form.find(MAP_INTERVAL_EDIT)->label, "Lines Interval:");
    EXPECT_TRUE(form.find(MAP_LINES_ANGLE)->enabled);
    const std::tuple<int, const char*, const char*> units[] = {
        {UNITS_FEET, "feet", "feet"}, {UNITS_US_SURVEY_FEET, "US feet", "USft"}, {UNITS_METRES, "metres", "m"}};
    // The size and swath take the long unit name, the interval the short one, and each change of
    // units relabels the open form at once.
    for (const auto& [index, sizeUnit, intervalUnit] : units) {
        choose(logic, MAP_UNITS_LIST, index);
        EXPECT_EQ(form.find(MAP_SIZE_EDIT)->unit, sizeUnit);
        EXPECT_EQ(form.find(MAP_INTERVAL_EDIT)->unit, intervalUnit);
        EXPECT_EQ(form.find(MAP_SWATH_LIST)->unit, sizeUnit);  // a conductivity meter's swath is in map units
    }
    EXPECT_EQ(p.config.mapUnits, UNITS_METRES);  // only OK stores
}

TEST(MapDisplayForm, RefusedColourMapChoicesWarnAndShowTheForcedValue) {
    {
        Program p(InstrumentType::Em61Lx2);
        // With the instrument off, choosing the colour view at index 2 snaps the list back to 0
        // and warns with the text shown.
        p.config.instrumentEnabled = 0;
        MapDisplayForm logic = p.mapForm();
        choose(logic, MAP_COLOUR_VIEW_LIST, 2);
        EXPECT_EQ(logic.form().selection(MAP_COLOUR_VIEW_LIST), 0);
        EXPECT_EQ(said(p.messages),
                  std::vector<std::string>{"WARNING|Only sensor position avaiable for GXY format"});
    }
    {
        Program p(InstrumentType::Em31Mk2);
        // Component 1 fixes in-phase: stored view 1 opens at list index 2, a choice of index 1 is
        // put back to 2 with one warning, and index 0 is taken silently, so the count stays at
        // one.
        p.config.component = 1;
        p.config.colourMapView = 1;
        MapDisplayForm logic = p.mapForm();
        EXPECT_EQ(logic.form().selection(MAP_COLOUR_VIEW_LIST), 2);  // opened on the in-phase map
        choose(logic, MAP_COLOUR_VIEW_LIST, 1);
        EXPECT_EQ(logic.form().selection(MAP_COLOUR_VIEW_LIST), 2);
        EXPECT_EQ(said(p.messages), std::vector<std::string>{"WARNING|Inphase mode is fixed in the Survey Setup dialog"});
        choose(logic, MAP_COLOUR_VIEW_LIST, 0);
        EXPECT_EQ(logic.form().selection(MAP_COLOUR_VIEW_LIST), 0);
        EXPECT_EQ(p.messages.shown().size(), 1u);
    }
}

TEST(MapDisplayForm, OkStoresClampedValuesAndSaysWhatChanged) {
    // changed is the MAP_CHANGED_* mask against the starting settings; the first case types the
    // starting values 40, 2.00 and -20, so nothing is reported.
    struct Case {
        std::u16string size, interval, angle;
        long mapSize;
        double gridInterval, linesAngle;
        int changed;
    };
    // Size 0 and text that is not a number clamp to 1, intervals 0.2 and "x" to 0.5, 25.9
    // truncates to 25 and 1e300 to MAP_SIZE_MAX; angles fold as in the LinesAngle test.
    const Case cases[] = {
        {u"40", u"2.00", u"-20.00", 40, 2.0, -20.0, 0},
        {u"0", u"0.2", u"135", 1, 0.5, -45.0, MAP_CHANGED_MAP_SIZE | MAP_CHANGED_GRID_INTERVAL | MAP_CHANGED_LINES_ANGLE},
        {u"abc", u"x", u"-135", 1, 0.5, 45.0, MAP_CHANGED_MAP_SIZE | MAP_CHANGED_GRID_INTERVAL | MAP_CHANGED_LINES_ANGLE},
        {u"25.9", u"3", u"200", 25, 3.0, 0.0, MAP_CHANGED_MAP_SIZE | MAP_CHANGED_GRID_INTERVAL | MAP_CHANGED_LINES_ANGLE},
        {u"1e300", u"2.00", u"-90", MAP_SIZE_MAX, 2.0, 90.0, MAP_CHANGED_MAP_SIZE | MAP_CHANGED_LINES_ANGLE},
    };
    for (const Case& c : cases) {
        Program p(InstrumentType::Em61Lx2);
        MapDisplayForm logic = p.mapForm();
        type(logic.form(), MAP_SIZE_EDIT, c.size);
        type(logic.form(), MAP_INTERVAL_EDIT, c.interval);
        type(logic.form(), MAP_LINES_ANGLE, c.angle);
        // OK stores into the settings that p.stored() reads back and copies the changed mask into
        // the context's display state as well as the outcome.
        ASSERT_TRUE(logic.accept(p.messages).accepted);
        const SurveyConfig stored = p.stored();
        EXPECT_EQ(stored.mapSize, c.mapSize);
        EXPECT_DOUBLE_EQ(stored.gridInterval, c.gridInterval);
        EXPECT_DOUBLE_EQ(stored.linesAngle, c.linesAngle);
        EXPECT_EQ(logic.outcome().changed, c.changed);
        EXPECT_EQ(p.context.display.mapOptionsChanged, c.changed);
        EXPECT_TRUE(p.messages.shown().empty());  // the clamps are silent
    }
}

TEST(MapDisplayForm, MarksColoursAndViewAreStoredOnlyByOk) {
    Program p(InstrumentType::Em61Lx2);
    p.config.colourMapView = 1;
    const SurveyConfig before = p.config;
    // Green answers the cursor colour and blue the first position colour; the second position call
    // finds the queue empty, so it cancels and blue stays.
    p.chooser.answers = {0x00FF00, 0x0000FF};
    MapDisplayForm logic = p.mapForm({false, 1024});
    pressRadio(logic, MAP_CURSOR_SIZE_FIRST + 5, MAP_CURSOR_SIZE_FIRST, MARK_SIZE_COUNT);
    pressRadio(logic, MAP_POSITION_SIZE_FIRST + 1, MAP_POSITION_SIZE_FIRST, MARK_SIZE_COUNT);
    logic.changed(MAP_CURSOR_COLOUR);
    logic.changed(MAP_POSITION_COLOUR);
    logic.changed(MAP_POSITION_COLOUR);  // cancelled: keeps the colour chosen before
    choose(logic, MAP_COLOUR_VIEW_LIST, 3);
    // Each preset is the colour pending in the form, not the stored one: the second position call
    // is offered the blue picked a moment before.
    EXPECT_EQ(p.chooser.presets, (std::vector<std::optional<int32_t>>{before.cursorColour, before.positionColour,
                                                                      0x0000FF}));
    // The map form never asks to keep custom colours, unlike the profile form below.
    EXPECT_EQ(p.chooser.kept, (std::vector<bool>{false, false, false}));
    // The preview shows pending sizes and colours before OK.
    const MapPreviewSettings shown = logic.preview();
    EXPECT_EQ(shown.cursorSize, 5);
    EXPECT_EQ(shown.positionSize, 1);
    EXPECT_EQ(shown.cursorColour, 0x00FF00);
    EXPECT_EQ(shown.positionColour, 0x0000FF);
    // Nothing is stored before OK: Cancel leaves the settings as they were.
    EXPECT_EQ(p.config.cursorSize, before.cursorSize);
    EXPECT_EQ(p.config.positionColour, before.positionColour);
    EXPECT_EQ(p.config.colourMapView, 1);

    ASSERT_TRUE(logic.accept(p.messages).accepted);
    const SurveyConfig stored = p.stored();
    EXPECT_EQ(stored.cursorSize, 5);
    EXPECT_EQ(stored.positionSize, 1);
    EXPECT_EQ(stored.cursorColour, 0x00FF00);
    EXPECT_EQ(stored.positionColour, 0x0000FF);
    EXPECT_EQ(stored.colourMapView, 3);
    // Cursor size and colour are not in the changed mask; they raise crossHairChanged instead.
    EXPECT_EQ(logic.outcome().changed,
              MAP_CHANGED_POSITION_SIZE | MAP_CHANGED_POSITION_COLOUR | MAP_CHANGED_COLOUR_VIEW);
    EXPECT_TRUE(logic.outcome().crossHairChanged);
}

TEST(MapDisplayForm, ColourMapViewIsForcedOffWithoutInstrumentOrOnTheOrvLine) {
    // Velox with the instrument off and ORV with it on both store view 0 at OK, though the list
    // was never touched.
    for (const auto& [line, enabled] : {std::pair{ProductLine::Velox, 0}, std::pair{ProductLine::Orv, 1}}) {
        Program p(InstrumentType::Em61Lx2, line);
        p.config.instrumentEnabled = enabled;
        p.config.colourMapView = 2;
        MapDisplayForm logic = p.mapForm();
        ASSERT_TRUE(logic.accept(p.messages).accepted);
        EXPECT_EQ(p.stored().colourMapView, 0);
    }
}

// A map size too small for the survey already drawn is refused as the Map Size dialog refuses it; the
// dialog stays open on the size and nothing is stored.
TEST(MapDisplayForm, MapSizeIsCheckedAgainstTheSurveyDrawn) {
    MapState survey;
    // A drawn survey, 2000 by 1200 in map units over 600 by 400 tiles, for the size check at OK;
    // here size 1 is refused while 2 and 200 pass.
    survey.tiles = {600, 400};
    survey.surveyBoxSet = true;
    survey.surveyBox = {-1000.0, 1000.0, -600.0, 600.0};
    test::RecordingSounds sounds;
    const struct {
        std::u16string size;
        bool accepted;
    } cases[] = {{u"1", false}, {u"2", true}, {u"200", true}};
    for (const auto& c : cases) {
        Program p(InstrumentType::Em61Lx2);
        // One sound recorder serves every case, so it is cleared before each form is built.
        sounds.clear();
        MapDisplayForm logic = p.mapForm({false, 1024, &survey, &sounds});
        type(logic.form(), MAP_SIZE_EDIT, c.size);
        type(logic.form(), MAP_LINES_ANGLE, u"30");
        const FormOutcome outcome = logic.accept(p.messages);
        EXPECT_EQ(outcome.accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(logic.outcome().mapSize.verdict, MapSizeVerdict::Accepted);
            EXPECT_DOUBLE_EQ(logic.outcome().mapSize.settings.gridInterval, p.config.gridInterval);
            EXPECT_TRUE(p.messages.shown().empty());
            continue;
        }
        // A refused size keeps the dialog open with focus on the size edit, rings once and warns;
        // neither the size (still 40) nor the typed angle of 30 (still -20) is stored.
        EXPECT_EQ(outcome.focusId, MAP_SIZE_EDIT);
        EXPECT_EQ(sounds.played(), std::vector<std::string>{"SOUND_RING"});
        EXPECT_EQ(said(p.messages),
                  std::vector<std::string>{
                      "WARNING|Map Size too small\r\nPlease select Map Size option\r\nand increase the map size"});
        EXPECT_EQ(p.stored().mapSize, 40);
        EXPECT_DOUBLE_EQ(p.config.linesAngle, -20.0);
    }
}

TEST(MapDisplayForm, SwathIsChosenFromTheStartScreenOnly) {
    Program p(InstrumentType::Em61Mk2);
    // Opened from the start screen the EM61-MK2 swath list is enabled, and OK stores the chosen
    // index 11.
    MapDisplayForm fromStart = p.mapForm({true, 1024});
    choose(fromStart, MAP_SWATH_LIST, 11);
    ASSERT_TRUE(fromStart.accept(p.messages).accepted);
    EXPECT_EQ(p.stored().swathWidthIndex, 11);

    Program grad(InstrumentType::Grad601);
    grad.config.sensorCountIndex = 1;
    grad.config.sensorSeparation = 0.75;
    // While logging, the gradiometer's swath list holds the single width shown and is disabled,
    // and OK leaves the stored index as it was.
    MapDisplayForm logging = grad.mapForm({false, 1024});
    EXPECT_EQ(logging.form().find(MAP_SWATH_LIST)->items, std::vector<std::string>{"1.50"});
    EXPECT_FALSE(logging.form().find(MAP_SWATH_LIST)->enabled);
    const int index = grad.config.swathWidthIndex;
    ASSERT_TRUE(logging.accept(grad.messages).accepted);
    EXPECT_EQ(grad.stored().swathWidthIndex, index);
}

// The logging screen rebuilds the map at most once, and replays the file only when the survey is drawn
// differently.
TEST(MapDisplayApply, OneRebuildAndAReplayOnlyWhereTheSurveyLooksDifferent) {
    struct Case {
        const char* what;
        int changed;
        bool sizeAccepted;
        bool crossHair;
        int colourMapView;
        // Fields in declaration order: applySize, rebuild, replaySurvey, recomposeOnly.
        MapDisplayApply expected;  // applySize, rebuild, replaySurvey, recomposeOnly
    };
    // Read from the table: a cross-hair change alone or a position colour under a colour map only
    // recomposes; position size under colour map view 1 does nothing; the channel, colour view off
    // and mark size add a replay to the rebuild.
    const Case cases[] = {
        {"nothing", 0, false, false, 2, {false, false, false, false}},
        {"cross-hair only", 0, false, true, 2, {false, false, false, true}},
        {"map size", MAP_CHANGED_MAP_SIZE, true, false, 2, {true, true, false, false}},
        {"map size and channel", MAP_CHANGED_MAP_SIZE | MAP_CHANGED_COLOUR_VIEW, true, false, 3, {true, true, true, false}},
        {"position colour under a colour map", MAP_CHANGED_POSITION_COLOUR, false, true, 2, {false, false, false, true}},
        {"position colour of marks", MAP_CHANGED_POSITION_COLOUR, false, false, 0, {false, true, false, false}},
        {"position size of marks", MAP_CHANGED_POSITION_SIZE, false, false, 0, {false, true, true, false}},
        {"position size under a colour map", MAP_CHANGED_POSITION_SIZE, false, false, 1, {false, false, false, false}},
        {"grid angle", MAP_CHANGED_LINES_ANGLE, false, false, 2, {false, true, false, false}},
        {"colour view off", MAP_CHANGED_COLOUR_VIEW, false, false, 0, {false, true, true, false}},
    };
    for (const Case& c : cases) {
        // Only changed, the cross-hair flag and the size verdict are set; the rest of the outcome
        // keeps its defaults.
        MapDisplayOutcome outcome;
        outcome.changed = c.changed;
        outcome.crossHairChanged = c.crossHair;
        if (c.sizeAccepted) outcome.mapSize.verdict = MapSizeVerdict::Accepted;
        const MapDisplayApply apply = mapDisplayApply(outcome, c.colourMapView);
        EXPECT_EQ(apply.applySize, c.expected.applySize) << c.what;
        EXPECT_EQ(apply.rebuild, c.expected.rebuild) << c.what;
        EXPECT_EQ(apply.replaySurvey, c.expected.replaySurvey) << c.what;
        EXPECT_EQ(apply.recomposeOnly, c.expected.recomposeOnly) << c.what;
    }
}

// The swath's edges in map units follow a change of units, though the EM61-LX2 has no swath to choose.
TEST(MapDisplayForm, NewUnitsRescaleTheSwathEdges) {
    Program p(InstrumentType::Em61Lx2);
    // The EM61-LX2 still has a nonzero swath edge, computed in metres, before the units change.
    const double metres = p.context.derived.swathToLeftEdgeMap;
    ASSERT_NE(metres, 0.0);
    MapDisplayForm logic = p.mapForm({true, 1024});
    choose(logic, MAP_UNITS_LIST, UNITS_FEET);
    ASSERT_TRUE(logic.accept(p.messages).accepted);
    const double feet = p.context.derived.swathToLeftEdgeMap;
    // Feet per metre is 1 / 0.3048, about 3.2808, so the edge in feet is that many times the edge
    // in metres.
    EXPECT_NEAR(feet / metres, 1.0 / 0.3048, 1e-6);
}

// --- "Setup Display Options"

TEST(ProfileDisplayForm, EachInstrumentEditsItsSlots) {
    const struct {
        InstrumentType type;
        const char* templateName;
        int slots;
        bool list;
    } cases[] = {
        {InstrumentType::Em61Lx2, "DISPLAYSETUPLX2", 3, false}, {InstrumentType::Em61Mk2, "DISPLAYSETUP", 4, true},
        {InstrumentType::Em31Mk2, "DISPLAYSETUP31", 4, true},   {InstrumentType::Em38, "DISPLAYSETUP31", 4, true},
        {InstrumentType::Em34_3, "DISPLAYSETUP34", 6, false},   {InstrumentType::Em38Mk2, "DISPLAYSETUP38MK2", 8, true},
        {InstrumentType::Grad601, "DISPLAYSETUP601", 2, false},
    };
    for (const auto& c : cases) {
        Program p(c.type);
        // The profile form takes no message recorder at construction; messages are passed to
        // accept only.
        ProfileDisplayForm logic(p.variant, p.config, p.context, p.chooser);
        const DialogForm& form = logic.form();
        EXPECT_EQ(form.templateName, c.templateName);
        EXPECT_EQ(form.title, "Setup Display Options");
        EXPECT_EQ(logic.slotCount(), c.slots);
        int buttons = 0;
        // Counts every button on the form, which must equal the slot count, one colour button per
        // slot.
        for (const FormControl& control : form.controls) buttons += control.kind == ControlKind::Button;
        EXPECT_EQ(buttons, c.slots);
        // The last slot's colour and thickness controls must both exist, so slot ids run
        // contiguously from their first id.
        EXPECT_TRUE(form.has(PROFILE_COLOUR_FIRST + c.slots - 1) && form.has(PROFILE_THICKNESS_FIRST + c.slots - 1));
        EXPECT_EQ(form.has(PROFILE_SCALE_LIST), c.list) << c.templateName;
    }
}

TEST(ProfileDisplayForm, ColoursAndThicknessAreStoredByOkAndReadBack) {
    Program p(InstrumentType::Em61Mk2);
    const SurveyConfig before = p.config;
    // One answer: slot 1 takes it and the call for slot 2 cancels, keeping that slot's colour.
    p.chooser.answers = {0x123456};
    ProfileDisplayForm logic(p.variant, p.config, p.context, p.chooser);
    logic.changed(PROFILE_COLOUR_FIRST + 1);
    logic.changed(PROFILE_COLOUR_FIRST + 2);  // cancelled: the slot keeps its colour
    choose(logic, PROFILE_THICKNESS_FIRST + 3, 3);
    choose(logic, PROFILE_SCALE_LIST, 1);
    // Unlike the map form, the profile form offers no preset and asks to keep custom colours.
    EXPECT_EQ(p.chooser.presets, (std::vector<std::optional<int32_t>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(p.chooser.kept, (std::vector<bool>{true, true}));
    EXPECT_EQ(logic.slotColour(1), 0x123456);
    // Thickness index 3 reads back as line width 4.
    EXPECT_EQ(logic.slotWidth(3), 4);
    EXPECT_EQ(p.config.profileColour, before.profileColour);  // nothing stored before OK

    ASSERT_TRUE(logic.accept(p.messages).accepted);
    const SurveyConfig stored = p.stored();
    auto colours = before.profileColour;
    colours[1] = 0x123456;
    auto widths = before.profileLineWidth;
    widths[3] = 4;
    EXPECT_EQ(stored.profileColour, colours);
    EXPECT_EQ(stored.profileLineWidth, widths);
    EXPECT_EQ(stored.profileScaleMode, 1);
    // On the EM61-MK2 scale mode 1 is stored but leaves the grid scale at 0.
    EXPECT_EQ(p.context.display.profileGridScale, 0);  // compressed amplitude is no grid choice
}

TEST(ProfileDisplayForm, ConductivityMetersChooseTheirGridLines) {
    Program p(InstrumentType::Em38Mk2);
    ProfileDisplayForm logic(p.variant, p.config, p.context, p.chooser);
    // The EM38-MK2 list chooses between conductivity and in-phase grid lines, and choice 1 sets
    // both the grid scale and the stored scale mode.
    EXPECT_EQ(logic.form().find(PROFILE_SCALE_LIST)->items, (std::vector<std::string>{"Conductivity", "Inphase"}));
    choose(logic, PROFILE_SCALE_LIST, 1);
    ASSERT_TRUE(logic.accept(p.messages).accepted);
    EXPECT_EQ(p.context.display.profileGridScale, 1);
    EXPECT_EQ(p.stored().profileScaleMode, 1);
}

}  // namespace
}  // namespace velox

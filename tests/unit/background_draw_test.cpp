// Background files on the map: how records are drawn (marks, dots, joined
// lines, breaks and points beyond the tile limits), what the operator is
// told about a new file, and the commands that load and remove files.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "background/background_files.h"
#include "background/background_load_form.h"
#include "background/background_record.h"
#include "geo/map_units.h"
#include "geo/utm.h"
#include "platform/text.h"
#include "recording_fakes.h"
#include "test_support.h"

namespace velox {
namespace {

using test::RecordingMessages;

// Draws into a list of calls; positions beyond `reach` (1000 units) cannot be placed.
class RecordingCanvas final : public BackgroundCanvas {
public:
    // Both axes must lie within reach. With the default reach of 1000, a record at easting 5000
    // cannot be placed.
    bool placeable(MapPoint p) const override { return std::abs(p.easting) <= reach && std::abs(p.northing) <= reach; }
    // The label is appended only when it is not empty. The point is kept unformatted in marks so
    // that UTM-sized coordinates can be checked to fractions of a unit.
    void mark(MapPoint p, int type, const std::string& label) override {
        calls.push_back(formatPoint("mark", p) + " " + std::to_string(type) + (label.empty() ? "" : " " + label));
        marks.push_back(p);
    }
    void dot(MapPoint p) override { calls.push_back(formatPoint("dot", p)); }
    // The width is recorded so each style's line thickness can be checked.
    void line(MapPoint a, MapPoint b, int width) override {
        calls.push_back(formatPoint("line", a) + formatPoint(" to", b) + " w" + std::to_string(width));
    }
    // Collects every point that widens the survey box, so a test can count them.
    void extendSurveyBox(MapPoint p) override { box.push_back(p); }
    // Coordinates are truncated to int, so the call strings identify points only to whole units.
    static std::string formatPoint(const char* what, MapPoint p) {
        return std::string(what) + " " + std::to_string(static_cast<int>(p.easting)) + "," +
               std::to_string(static_cast<int>(p.northing));
    }
    // The default of 1000 makes the 5000 records unplaceable. The geodetic test raises reach to
    // 1e9 so that real UTM coordinates fit.
    double reach = 1000;
    std::vector<std::string> calls;
    std::vector<MapPoint> marks;
    std::vector<MapPoint> box;
};

// An easting equal to the break value writes a break record. Any other point is dereferenced from
// formatBackgroundRecord, so every point given here must be one that can be formatted.
std::string records(const std::vector<std::tuple<double, double, std::string>>& points) {
    std::string bytes;
    for (const auto& [e, n, label] : points)
        bytes += e == BACKGROUND_BREAK_VALUE ? backgroundBreakRecord() : *formatBackgroundRecord(e, n, label);
    return bytes;
}

constexpr double BREAK = BACKGROUND_BREAK_VALUE;
using Calls = std::vector<std::string>;

// Six records: A, a break, 2,2, FAR at 5000, C and 4,4. The break separates 1,1 from 2,2 and FAR
// separates 2,2 from 3,3, so line styles join only 3,3 to 4,4. FAR is the single invalid record,
// and the break is not counted as invalid.
TEST(BackgroundDraw, RecordsBecomeMarksDotsAndLines) {
    const std::string file = records({{1, 1, "A"}, {BREAK, BREAK, ""}, {2, 2, ""}, {5000, 2, "FAR"}, {3, 3, "C"}, {4, 4, ""}});
    struct Case {
        std::string name;
        BackgroundStyle style;
        bool labels;
        Calls calls;
    };
    const std::vector<Case> cases{
        {"marks with labels", backgroundStyle(4, ProductLine::Velox), true,
         {"mark 1,1 4 A", "mark 2,2 4", "mark 3,3 4 C", "mark 4,4 4"}},
        {"marks without labels", backgroundStyle(0, ProductLine::Velox), false,
         {"mark 1,1 0", "mark 2,2 0", "mark 3,3 0", "mark 4,4 0"}},
        {"Orv dots", backgroundStyle(0, ProductLine::Orv), false, {"dot 1,1", "dot 2,2", "dot 3,3", "dot 4,4"}},
        // A break and a point beyond the limits both end the line; every drawn point has its dot.
        {"thick line", backgroundStyle(11, ProductLine::Velox), false,
         {"dot 1,1", "dot 2,2", "dot 3,3", "dot 4,4", "line 3,3 to 4,4 w3"}},
        {"Orv medium line", backgroundStyle(2, ProductLine::Orv), false,
         {"dot 1,1", "dot 2,2", "dot 3,3", "dot 4,4", "line 3,3 to 4,4 w2"}},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        std::istringstream in(file);
        // 6 is the record count the new file should hold. The sorted comparison checks the set of
        // calls, not their order.
        const DrawCounts counts = drawBackgroundRecords(in, 6, c.style, c.labels, canvas);
        Calls sorted = canvas.calls;
        std::sort(sorted.begin(), sorted.end());
        Calls expected = c.calls;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected) << c.name;
        EXPECT_EQ(counts.records, 6) << c.name;
        EXPECT_EQ(counts.invalid, 1) << c.name;
        EXPECT_EQ(counts.drawn, 4) << c.name;
        EXPECT_FALSE(counts.readError) << c.name;
        EXPECT_EQ(canvas.box.size(), 4u) << c.name;  // a new file's drawn points widen the survey box
    }
    // A line that begins with a break is drawn whole; a redraw reads to the end and widens nothing.
    RecordingCanvas canvas;
    // Style 9 joins the two points with a width-1 line even though the file opens with a break.
    // Passing std::nullopt as the count marks a redraw, which leaves the box untouched.
    std::istringstream in(records({{BREAK, BREAK, ""}, {1, 1, ""}, {2, 2, ""}}));
    EXPECT_FALSE(drawBackgroundRecords(in, std::nullopt, backgroundStyle(9, ProductLine::Velox), false, canvas).readError);
    EXPECT_EQ(canvas.calls, (Calls{"dot 1,1", "dot 2,2", "line 1,1 to 2,2 w1"}));
    EXPECT_TRUE(canvas.box.empty());
    // Fewer records than written is a read error of a new file.
    std::istringstream shortFile(records({{1, 1, ""}}));
    // Two records are expected but only one is present, so the draw reports a read error.
    EXPECT_TRUE(drawBackgroundRecords(shortFile, 2, backgroundStyle(1, ProductLine::Velox), false, canvas).readError);
}

// Invalid points or over-long lines warn but still add the file. Zero records gives a file error,
// and for a data file it also reports sentences too long. Nothing drawable stops the load, and a
// read error warns with the file name; none of these three adds the file.
TEST(BackgroundDraw, TheOperatorIsToldAboutANewFile) {
    struct Case {
        std::string name;
        DrawCounts counts;
        int recordCount;
        int tooLong;
        bool dataFile;
        bool added;
        std::optional<std::string> title;
        std::string text;
    };
    const std::vector<Case> cases{
        {"all drawn", {4, 0, 4, false}, 4, 0, false, true, {}, ""},
        {"some invalid", {4, 1, 2, false}, 4, 0, false, true, "WARNING",
         "Number of points in background file: 4\r\nNumber of invalid points: 1\r\n"},
        {"lines too long", {2, 0, 2, false}, 2, 3, false, true, "WARNING",
         "Number of points in background file: 2\r\nNumber of invalid points: 0\r\nNumber of lines too long: 3\r\n"},
        {"no records", {}, 0, 0, false, false, "FILE ERROR", "Check background file structure."},
        {"no records, sentences too long", {}, 0, 1, true, false, "FILE ERROR",
         "Check background file structure.\r\nNumber of sentences too long: 1\r\n"},
        // Breaks and points beyond the limits only: nothing to show, for marks as for lines.
        {"nothing drawable", {3, 1, 0, false}, 3, 0, false, false, "STOP", "All points in background file are invalid\r\n"},
        {"read error", {1, 0, 1, true}, 2, 0, false, false, "WARNING", " Unexpected error B$1\r\n processing file:\r\n LINE1.TXT"},
    };
    for (const Case& c : cases) {
        const NewBackgroundVerdict verdict = judgeNewBackground(c.counts, c.recordCount, c.tooLong, c.dataFile, "LINE1.TXT");
        EXPECT_EQ(verdict.added, c.added) << c.name;
        ASSERT_EQ(verdict.message.has_value(), c.title.has_value()) << c.name;
        if (!verdict.message) continue;
        EXPECT_EQ(verdict.message->title, *c.title) << c.name;
        EXPECT_EQ(verdict.message->text, c.text) << c.name;
    }
}

// --- the commands

class FakeHost final : public BackgroundFilesHost {
public:
    // Counts how many times the load dialog is shown and answers with loadAnswer.
    bool askLoad(int) override {
        ++loadDialogs;
        return loadAnswer;
    }
    // Records the file type and folder the picker was opened with. Leaving picked empty acts as a
    // cancelled picker.
    std::optional<std::filesystem::path> pickFile(bool dataFile, const std::filesystem::path& folder) override {
        pickedDataFile = dataFile;
        pickerFolder = folder;
        return picked;
    }
    // Records the names offered for removal and returns the prepared selection, or no value.
    std::optional<std::array<bool, BACKGROUND_FILE_MAX>> askRemove(const std::vector<std::u16string>& names) override {
        removalNames = names;
        return toRemove;
    }
    void saveSettings() override { ++saves; }
    void redrawBackground() override { ++redraws; }
    BackgroundCanvas& canvas() override { return canvasUsed; }

    // By default the load dialog is accepted and no file is picked, so enter() stops at the picker
    // unless a case sets picked.
    bool loadAnswer = true;
    std::optional<std::filesystem::path> picked;
    std::optional<std::array<bool, BACKGROUND_FILE_MAX>> toRemove;
    int loadDialogs = 0;
    bool pickedDataFile = false;
    std::filesystem::path pickerFolder;
    std::vector<std::u16string> removalNames;
    int saves = 0;
    int redraws = 0;
    RecordingCanvas canvasUsed;
};

struct CommandFixture {
    // Members are constructed in declaration order, so root, variant, config, context, messages
    // and host all exist before files is built from them. The constructor sets GPS input, the
    // ASCII type and a first fix, so enter() gets past the fix check by default.
    explicit CommandFixture(ProductLine line = ProductLine::Velox)
        : variant{InstrumentType::Em61Lx2, line},
          files(variant, config, context, messages, host, root.path() / "Halvik" / "Temp") {
        config.gpsInput = 1;
        config.backgroundFileType = BACKGROUND_ASCII;
        context.gpsFix.firstFixSeen = true;
    }
    // Writes under root/in, creating the folder first. Binary mode passes the bytes to the file
    // unchanged.
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = root.path() / "in" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Joins each shown message as "title: text" so a case can compare whole messages.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& shown : messages.shown()) out.push_back(shown.title + ": " + shown.text);
        return out;
    }
    // Returns 0 when the temporary folder does not exist, and otherwise counts its entries.
    std::size_t tempFiles() const {
        const std::filesystem::path folder = root.path() / "Halvik" / "Temp";
        if (!std::filesystem::exists(folder)) return 0;
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }

    test::TempDataRoot root;
    Variant variant;
    SurveyConfig config;
    SurveyContext context;
    RecordingMessages messages;
    FakeHost host;
    BackgroundFiles files;
};

// When there is no fix, the refusal comes before the load dialog, so no dialog is counted. Every
// other case passes the dialog once. The column, picker and file checks follow, and each must
// leave the list empty.
TEST(BackgroundCommands, LoadingRefusesWhatCannotBeLoaded) {
    struct Case {
        std::string name;
        std::function<void(CommandFixture&)> setUp;
        std::vector<std::string> messages;
        int loadDialogs;
    };
    const std::vector<Case> cases{
        {"no fix yet", [](CommandFixture& f) { f.context.gpsFix.firstFixSeen = false; },
         {"WARNING: Valid GPS position must be \r\nreceived to use this option."}, 0},
        {"load cancelled", [](CommandFixture& f) { f.host.loadAnswer = false; }, {}, 1},
        {"same columns", [](CommandFixture& f) { f.config.backgroundNorthingColumn = f.config.backgroundEastingColumn; },
         {"COORDINATES ERROR: Same column selected for UTM coordinates. Please correct."}, 1},
        {"picker cancelled", [](CommandFixture&) {}, {}, 1},
        {"not a data file", [](CommandFixture& f) {
             f.config.backgroundFileType = BACKGROUND_DATA_FILE;
             f.host.picked = f.write("notes.RX2", "just some text that is not a data file\n");
         }, {"FILE ERROR: Format not supported"}, 1},
        {"empty list", [](CommandFixture& f) { f.host.picked = f.write("empty.txt", "/ nothing\n"); },
         {"FILE ERROR: Check background file structure."}, 1},
        {"unreadable file", [](CommandFixture& f) { f.host.picked = f.root.path() / "missing.txt"; },
         {"FILE ERROR: Check background file structure."}, 1},
        {"all beyond the map", [](CommandFixture& f) { f.host.picked = f.write("far.txt", "5000,5000\nb\n"); },
         {"STOP: All points in background file are invalid\r\n"}, 1},
    };
    for (const Case& c : cases) {
        CommandFixture f;
        c.setUp(f);
        f.files.enter();
        EXPECT_EQ(f.titles(), c.messages) << c.name;
        EXPECT_EQ(f.host.loadDialogs, c.loadDialogs) << c.name;
        EXPECT_EQ(f.files.list().count(), 0) << c.name;
        // No refused or cancelled load leaves a file behind in the temporary folder.
        EXPECT_EQ(f.tempFiles(), 0u) << c.name;  // a refused file leaves no temporary file
    }
}

// Of three points, 5000,2 lies beyond reach, so the load warns but still adds the file. Afterwards
// the folder setting points at the picked file's folder and the settings are saved once.
TEST(BackgroundCommands, FilesAreLoadedDrawnAndRemoved) {
    CommandFixture f;
    f.config.backgroundPositionsDisplay = 10;
    f.host.picked = f.write("LINE1.TXT", "1,1\n2,2\n5000,2\n");
    f.files.enter();
    EXPECT_EQ(f.titles(), (std::vector<std::string>{
                              "WARNING: Number of points in background file: 3\r\nNumber of invalid points: 1\r\n"}));
    EXPECT_FALSE(f.host.pickedDataFile);
    EXPECT_EQ(f.config.backgroundFolder, fromUtf8((f.root.path() / "in").string()));
    EXPECT_EQ(f.host.saves, 1);
    ASSERT_EQ(f.files.list().count(), 1);
    EXPECT_EQ(f.files.list().entries()[0].tempName, "LINE1TXT.$00");
    // The display style is taken from the settings at load time; style 10 draws dots and a width-2
    // line.
    EXPECT_EQ(f.files.list().entries()[0].positionsDisplay, 10);
    EXPECT_EQ(f.host.canvasUsed.calls, (Calls{"dot 1,1", "dot 2,2", "line 1,1 to 2,2 w2"}));

    // A labelled file next; a redraw draws both, the labels only with the labelled file.
    f.messages.clear();
    // A single labelled point raises no warning. The redraw draws the list in order, and only the
    // second file carries labels, drawn as type-3 marks.
    f.config.backgroundFileType = BACKGROUND_ASCII_LABELS;
    f.config.backgroundPositionsDisplay = 3;
    f.host.picked = f.write("points.csv", "7,7,P1\n");
    f.files.enter();
    EXPECT_TRUE(f.titles().empty());
    RecordingCanvas redraw;
    f.files.drawAll(redraw);
    EXPECT_EQ(redraw.calls, (Calls{"dot 1,1", "dot 2,2", "line 1,1 to 2,2 w2", "mark 7,7 3 P1"}));

    // Removal: the names offered, the list compacted, the map drawn again; the end deletes the rest.
    std::array<bool, BACKGROUND_FILE_MAX> first{};
    first[0] = true;
    f.host.toRemove = first;
    f.files.remove();
    EXPECT_EQ(f.host.removalNames, (std::vector<std::u16string>{u"LINE1.TXT", u"points.csv"}));
    EXPECT_EQ(f.host.redraws, 1);
    ASSERT_EQ(f.files.list().count(), 1);
    EXPECT_EQ(f.files.list().entries()[0].displayName, u"points.csv");
    EXPECT_EQ(f.tempFiles(), 1u);
    // End of logging empties the list and deletes the remaining temporary file. After that,
    // remove() only warns.
    f.files.endOfLogging();
    EXPECT_EQ(f.files.list().count(), 0);
    EXPECT_EQ(f.tempFiles(), 0u);
    f.files.remove();
    EXPECT_EQ(f.titles().back(), "WARNING: No background files to remove");
}

// A file of latitudes and longitudes loaded in the survey's zone, and a file
// of grid positions; then a continued file moves the survey into the
// neighbouring zone. The redraw must put the geodetic points where they lie
// on the ground, as the new zone's own projection of their latitude and
// longitude gives them, and leave the grid positions alone.
TEST(BackgroundCommands, GeodeticFilesFollowTheSurveyIntoTheNeighbouringZone) {
    // The first case crosses 6 degrees east, from 5.985 to 6.005, between zones 31 and 32. The
    // second is southern and moves westward. The third moves from zone 60 to zone 1, where
    // longitude 179.975 minus 360 gives -180.025 for zone 1's projection.
    struct Case {
        std::string name;
        int mapUnits;
        int zone;       // the survey's zone when the files are loaded
        int newZone;    // the continued file's
        double latitude;
        double longitude;  // the middle point's; the others lie 0.01 degrees west and east
        // Added to a longitude for the new zone's projection: zone 1 lies west of -180 degrees.
        double longitudeSeenFromNewZone = 0.0;
    };
    const std::vector<Case> cases{
        {"metres, eastward over 6 degrees east", 0, 31, 32, 50.0, 5.995},
        {"US survey feet, southern, westward", 2, 32, 31, -33.9, 6.003},
        {"feet, over the date line", 1, 60, 1, 65.2, 179.975, -360.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFixture f;
        // A reach of 1e9 lets UTM-sized map coordinates count as placeable.
        f.host.canvasUsed.reach = 1e9;
        f.config.mapUnits = c.mapUnits;
        // The zone reference is the middle point's latitude and longitude.
        SurveyZone& zone = f.context.gpsFix.zone;
        zone.utmZone = c.zone;
        zone.zoneReferenceLatitude = c.latitude;
        zone.zoneReferenceLongitude = c.longitude;
        const std::vector<double> longitudes{c.longitude - 0.01, c.longitude, c.longitude + 0.01};

        f.config.backgroundFileType = BACKGROUND_ASCII_LABELS;
        f.config.backgroundCoordinatesType = COORDINATES_GEODETIC;
        f.config.backgroundPositionsDisplay = 4;
        // Longitude goes in the first column and latitude in the second. The W and MID labels
        // surround a break line "b", and the unlabelled third point lies 0.001 degrees further
        // north.
        f.host.picked = f.write("old.txt", formatText("%.6f,%.6f,W\nb\n%.6f,%.6f,MID\n%.6f,%.6f\n", longitudes[0],
                                                      c.latitude, longitudes[1], c.latitude, longitudes[2],
                                                      c.latitude + 0.001));
        f.files.enter();
        f.config.backgroundFileType = BACKGROUND_ASCII;
        f.config.backgroundCoordinatesType = COORDINATES_UTM_METRES;
        // A grid file in UTM metres, which must not move when the zone changes.
        f.host.picked = f.write("grid.txt", "612345.5,5432100.25\n");
        f.files.enter();
        ASSERT_EQ(f.files.list().count(), 2);
        ASSERT_TRUE(f.titles().empty()) << f.titles().front();
        // The first file's temporary file size is recorded so that following the zone can be
        // checked to leave it as it was.
        const std::filesystem::path carried = f.files.list().tempPath(f.files.list().entries()[0]);
        const auto bytesBefore = std::filesystem::file_size(carried);

        // As the continuation does: the survey moves, then the map is drawn again.
        int newZone = c.newZone;
        // The middle point, projected in the new zone and converted to map units, is the position
        // handed to moveIntoZone.
        const UtmCoordinates origin =
            geodeticToUtm(c.latitude, c.longitude + c.longitudeSeenFromNewZone, newZone, true);
        f.context.gpsFix.moveIntoZone(c.newZone, {toMapUnits(origin.easting, c.mapUnits),
                                                  toMapUnits(origin.northing, c.mapUnits)});
        // Separate canvases keep the box widened during the move apart from the marks of the
        // redraw.
        RecordingCanvas moved;
        moved.reach = 1e9;
        f.files.followSurveyZone(moved);
        RecordingCanvas redraw;
        redraw.reach = 1e9;
        f.files.drawAll(redraw);

        // Three geodetic marks, since the break draws none, plus the grid point, in list order.
        // Each geodetic mark must lie within 0.002 map units of its new-zone projection.
        ASSERT_EQ(redraw.marks.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i) {
            const double latitude = c.latitude + (i == 2 ? 0.001 : 0.0);
            const UtmCoordinates ground =
                geodeticToUtm(latitude, longitudes[i] + c.longitudeSeenFromNewZone, newZone, true);
            EXPECT_NEAR(redraw.marks[i].easting, toMapUnits(ground.easting, c.mapUnits), 0.002) << "point " << i;
            EXPECT_NEAR(redraw.marks[i].northing, toMapUnits(ground.northing, c.mapUnits), 0.002) << "point " << i;
        }
        // Labels, the break and the grid file stay as they were.
        EXPECT_EQ(redraw.calls[0].substr(redraw.calls[0].size() - 3), "4 W");
        EXPECT_EQ(redraw.calls[1].substr(redraw.calls[1].size() - 5), "4 MID");
        EXPECT_EQ(std::filesystem::file_size(carried), bytesBefore);
        // The grid point stays at its UTM metres converted to map units.
        EXPECT_NEAR(redraw.marks[3].easting, toMapUnits(612345.5, c.mapUnits), 0.0005);
        EXPECT_NEAR(redraw.marks[3].northing, toMapUnits(5432100.25, c.mapUnits), 0.0005);
        // The move started the survey box afresh: the files' positions widen it again.
        ASSERT_EQ(moved.box.size(), 4u);
        EXPECT_NEAR(moved.box[0].easting, redraw.marks[0].easting, 1e-9);
        // A second move back carries them home again.
        f.context.gpsFix.moveIntoZone(c.zone, {});
        f.files.followSurveyZone(moved);
        RecordingCanvas home;
        home.reach = 1e9;
        f.files.drawAll(home);
        int oldZone = c.zone;
        const UtmCoordinates first = geodeticToUtm(c.latitude, longitudes[0], oldZone, true);
        EXPECT_NEAR(home.marks[0].easting, toMapUnits(first.easting, c.mapUnits), 0.003);
        EXPECT_NEAR(home.marks[0].northing, toMapUnits(first.northing, c.mapUnits), 0.003);
    }
}

// The same file is loaded BACKGROUND_FILE_MAX times, each load with its own temporary file. The
// next attempt is refused before the load dialog, so the dialog count stays at the maximum.
TEST(BackgroundCommands, TenFilesAtMost) {
    CommandFixture f;
    f.host.picked = f.write("p.txt", "1,1\n");
    for (int i = 0; i < BACKGROUND_FILE_MAX; ++i) f.files.enter();
    EXPECT_EQ(f.files.list().count(), BACKGROUND_FILE_MAX);
    EXPECT_EQ(f.tempFiles(), static_cast<std::size_t>(BACKGROUND_FILE_MAX));
    f.files.enter();
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"INFORMATION: Maximum 10 background files already loaded"}));
    EXPECT_EQ(f.host.loadDialogs, BACKGROUND_FILE_MAX);
}

// The third constructor argument appears as the count label, and the positions list opens at the
// style saved in the settings.
TEST(BackgroundLoadDialog, TheTypeDecidesWhatCanBeChosen) {
    test::TempDataRoot root;
    SurveyConfig config;
    config.backgroundFileType = BACKGROUND_DATA_FILE;
    config.backgroundPositionsDisplay = 11;
    BackgroundLoadForm velox({InstrumentType::Em61Lx2, ProductLine::Velox}, config, 3);
    DialogForm& form = velox.form();
    EXPECT_EQ(form.templateName, "BACKGROUNDFILELOADVL");
    EXPECT_EQ(form.title, "Load BackGround File");
    EXPECT_EQ(form.find(IDC_BG_COUNT)->label, "3");
    EXPECT_EQ(form.find(IDC_BG_FILE_TYPE)->items.size(), 3u);
    EXPECT_EQ(form.find(IDC_BG_POSITIONS)->items.size(), 12u);
    EXPECT_EQ(form.find(IDC_BG_POSITIONS)->items[4], "Display Positions as Separate Medium Squares");
    EXPECT_EQ(form.selection(IDC_BG_POSITIONS), 11);
    // Builds one flag per control in this order: coordinates, easting, northing, delimiter,
    // labels.
    const auto enabled = [&] {
        std::string states;
        for (int id : {IDC_BG_COORDINATES, IDC_BG_EASTING, IDC_BG_NORTHING, IDC_BG_DELIMITER, IDC_BG_LABELS})
            states += form.find(id)->enabled ? '1' : '0';
        return states;
    };
    // The data-file type disables all five controls. Labelled ASCII enables all five and shows the
    // datum note, and plain ASCII disables only the labels column.
    EXPECT_EQ(enabled(), "00000");
    EXPECT_EQ(form.find(IDC_BG_TYPE_HINT)->label, "(files H31, T31, H61, P61, GXY, etc., V2.0 & later)");
    EXPECT_EQ(form.find(IDC_BG_DATUM_NOTE)->label, "");
    form.select(IDC_BG_FILE_TYPE, BACKGROUND_ASCII_LABELS);
    velox.changed(IDC_BG_FILE_TYPE);
    EXPECT_EQ(enabled(), "11111");
    EXPECT_EQ(form.find(IDC_BG_TYPE_HINT)->label, "(files ASC, TXT, DAT, and XYZ)");
    EXPECT_EQ(form.find(IDC_BG_DATUM_NOTE)->label, "Coordinates in ASCII file must be in WGS1984 Datum");
    form.select(IDC_BG_FILE_TYPE, BACKGROUND_ASCII);
    velox.changed(IDC_BG_FILE_TYPE);
    EXPECT_EQ(enabled(), "11110");
    form.select(IDC_BG_LABELS, 5);
    form.select(IDC_BG_EASTING, 2);
    RecordingMessages messages;
    // Accepting writes the type and the chosen columns back into the same settings object.
    EXPECT_TRUE(velox.accept(messages).accepted);
    EXPECT_EQ(config.backgroundFileType, BACKGROUND_ASCII);
    EXPECT_EQ(config.backgroundEastingColumn, 2);
    EXPECT_EQ(config.backgroundLabelsColumn, 5);

    // The Orv line: two types, four styles, no labels column, which keeps its value.
    BackgroundLoadForm orv({InstrumentType::Em61Lx2, ProductLine::Orv}, config, 0);
    EXPECT_EQ(orv.form().templateName, "BACKGROUNDFILELOAD");
    EXPECT_EQ(orv.form().find(IDC_BG_FILE_TYPE)->items.size(), 2u);
    EXPECT_EQ(orv.form().find(IDC_BG_POSITIONS)->items.size(), 4u);
    EXPECT_FALSE(orv.form().has(IDC_BG_LABELS));
    EXPECT_TRUE(orv.accept(messages).accepted);
    EXPECT_EQ(config.backgroundLabelsColumn, 5);
}

}  // namespace
}  // namespace velox

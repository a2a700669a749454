// The importers of background files: ASCII coordinate lists and earlier data
// files become 38-byte records in map units, breaks and labels included.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "background/ascii_import.h"
#include "background/background_list.h"
#include "background/background_record.h"
#include "background/background_zone.h"
#include "background/data_file_import.h"
#include "geo/utm.h"
#include "logging/data_file.h"
#include "test_support.h"

namespace velox {
namespace {

// Unit tests feed the background importers in-memory text and check the fixed-length records they
// write. Output is parsed back chunk by chunk and compared point by point, with a break-valued
// easting standing for an expected break. The ASCII tests vary the delimiter, the columns, labels,
// units and zones. Other tests cover the temporary-file list and carrying records between zones.
// The data-file tests build family files byte by byte from padded records and sentence groups,
// then run family detection and import on them; only the last test writes its file through
// DataFile.
struct Point {
    double easting;
    double northing;
    std::string label;
};

// Cuts the bytes into BACKGROUND_RECORD_LENGTH chunks and parses each one. A trailing partial
// chunk is never parsed by the loop, but the size check above reports it. A chunk that fails to
// parse is reported with its raw text and left out, so the result can be shorter than the chunk
// count.
std::vector<BackgroundRecord> recordsOf(const std::string& bytes) {
    std::vector<BackgroundRecord> records;
    EXPECT_EQ(bytes.size() % BACKGROUND_RECORD_LENGTH, 0u);
    for (std::size_t at = 0; at + BACKGROUND_RECORD_LENGTH <= bytes.size(); at += BACKGROUND_RECORD_LENGTH) {
        const auto r = parseBackgroundRecord(std::string_view(bytes).substr(at, BACKGROUND_RECORD_LENGTH), true);
        EXPECT_TRUE(r.has_value()) << bytes.substr(at, BACKGROUND_RECORD_LENGTH);
        if (r) records.push_back(*r);
    }
    return records;
}

// Runs the ASCII importer from a string into a string and hands the counts back when asked. It
// also checks that the reported record count times the record length equals the number of bytes
// written, so a short or partial write fails here.
std::vector<BackgroundRecord> importAscii(const std::string& file, const AsciiImportOptions& options,
                                          ImportCounts* counts = nullptr) {
    std::istringstream in(file);
    std::ostringstream out;
    const ImportCounts c = importAsciiBackground(in, options, out);
    if (counts) *counts = c;
    EXPECT_EQ(c.records * BACKGROUND_RECORD_LENGTH, out.str().size());
    return recordsOf(out.str());
}

// ASSERT_EQ on the sizes returns from this helper before any index can run past the end. Labels
// are compared exactly and coordinates within the given tolerance.
void expectPoints(const std::vector<BackgroundRecord>& records, const std::vector<Point>& expected, double tolerance,
                  const std::string& name) {
    ASSERT_EQ(records.size(), expected.size()) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A row whose easting is the break value only checks that the record is a break; its
        // northing and label are never compared.
        if (expected[i].easting == BACKGROUND_BREAK_VALUE) {
            EXPECT_TRUE(records[i].isBreak()) << name << " record " << i;
            continue;
        }
        EXPECT_FALSE(records[i].isBreak()) << name << " record " << i;
        EXPECT_NEAR(records[i].easting, expected[i].easting, tolerance) << name << " record " << i;
        EXPECT_NEAR(records[i].northing, expected[i].northing, tolerance) << name << " record " << i;
        EXPECT_EQ(records[i].label, expected[i].label) << name << " record " << i;
    }
}

// The short name keeps the case tables readable; break rows put it in both coordinates.
constexpr double BREAK = BACKGROUND_BREAK_VALUE;

TEST(BackgroundRecord, IsThirtyEightBytesOfFixedFields) {
    // Each field is 14 characters, right-aligned with three decimals, so 14+1+14+1+1+1+5+1 gives
    // 38 bytes. The single digit is the label length, 5 for "BRIDG" and 0 for an empty label. The
    // label is padded to five characters.
    EXPECT_EQ(*formatBackgroundRecord(500000.0, 4100000.25, "BRIDG"), "    500000.000,   4100000.250,5,BRIDG\n");
    EXPECT_EQ(*formatBackgroundRecord(-12.5, 3.0), "       -12.500,         3.000,0,     \n");
    // A break stores -99999.000 in both coordinate fields and carries an empty label.
    EXPECT_EQ(backgroundBreakRecord(), "    -99999.000,    -99999.000,0,     \n");
    // A label with the delimiter of the record in it is read back by its length.
    const auto withComma = parseBackgroundRecord(*formatBackgroundRecord(1.0, 2.0, "a,b"), true);
    // The length digit 3 lets the parser take "a,b" whole instead of splitting it at its comma.
    ASSERT_TRUE(withComma);
    EXPECT_EQ(withComma->label, "a,b");
    // A point at a negative easting of a local grid is no break.
    EXPECT_FALSE(parseBackgroundRecord(*formatBackgroundRecord(-12.5, 3.0), false)->isBreak());
    // Values wider than the field cannot be stored.
    EXPECT_FALSE(formatBackgroundRecord(1e10, 0.0));
    // A NaN northing is refused like an overwide value; the optional comes back empty.
    EXPECT_FALSE(formatBackgroundRecord(0.0, std::nan("")));
}

TEST(BackgroundAscii, ColumnsSplitAlongTheDelimiter) {
    using Columns = std::vector<std::string_view>;
    // With a comma delimiter, empty fields are kept: "1,,2" gives three columns.
    EXPECT_EQ(splitColumns("1,,2", ','), (Columns{"1", "", "2"}));
    // With a space delimiter, runs of spaces count as one separator, and leading and trailing
    // spaces produce no empty columns.
    EXPECT_EQ(splitColumns("  500100.5    4100200.25  ", ' '), (Columns{"500100.5", "4100200.25"}));
    EXPECT_EQ(splitColumns("1\t 2 \t3", '\t'), (Columns{"1", "2", "3"}));
    // Spaces around a column are trimmed for the other delimiters too.
    EXPECT_EQ(splitColumns(" a ; b", ';'), (Columns{"a", "b"}));
    struct Case {
        std::string_view column;
        std::optional<double> value;
    };
    // coordinateValue accepts an optional sign, digits and at most one decimal point, and a
    // leading point is allowed. Exponents, hex, an inner minus sign, a doubled sign, a lone sign
    // or point, and the empty string all give no value.
    for (const Case& c : std::vector<Case>{{"-12.5", -12.5}, {"+3", 3.0}, {"4100000", 4100000.0}, {".5", 0.5},
                                           {"1e5", {}}, {"12-3", {}}, {"", {}}, {"-", {}}, {".", {}},
                                           {"1.2.3", {}}, {"+-1", {}}, {"0x10", {}}})
        EXPECT_EQ(coordinateValue(c.column), c.value) << c.column;
}

TEST(BackgroundAscii, LinesBecomeRecords) {
    // The default options split on commas. The delimiter indices the tests use are 0 for space, 2
    // for tab and 3 for semicolon.
    const AsciiImportOptions comma{};
    AsciiImportOptions space = comma;
    space.delimiter = 0;
    AsciiImportOptions tab = comma;
    tab.delimiter = 2;
    AsciiImportOptions semicolon = comma;
    semicolon.delimiter = 3;
    AsciiImportOptions swapped = comma;  // northing first, easting in column 3
    // Column indices start at zero: the northing is read from the first column and the easting
    // from the third.
    swapped.northingColumn = 0;
    swapped.eastingColumn = 2;
    AsciiImportOptions labels = comma;
    labels.labels = true;
    // Switching labels back off leaves the same settings as comma. The case using it shows that a
    // third column is then ignored.
    AsciiImportOptions labelsAsType1 = labels;
    labelsAsType1.labels = false;
    struct Case {
        std::string name;
        AsciiImportOptions options;
        std::string file;
        std::vector<Point> points;
    };
    // The rows below expect the following. A line starting with b or B is a break, a line starting
    // with / is a comment, and empty lines vanish. CRLF endings and a final line without an ending
    // still import. Labels are cut to five characters ("BRIDGE" becomes "BRIDG") and trimmed (" a
    // b " becomes "a b"). A line whose easting or northing column is missing or unparsable writes
    // nothing.
    const std::vector<Case> cases{
        {"breaks, comments and empty lines", comma, "b\n500000,4100000\n/comment\n\n500010,4100010\n",
         {{BREAK, BREAK, ""}, {500000, 4100000, ""}, {500010, 4100010, ""}}},
        {"line feeds alone keep every digit", comma, "500000,4100000\n500001,4100001\n",
         {{500000, 4100000, ""}, {500001, 4100001, ""}}},
        {"carriage return and line feed", comma, "500000,4100000\r\n\r\nB\r\n500001,4100001\r\n",
         {{500000, 4100000, ""}, {BREAK, BREAK, ""}, {500001, 4100001, ""}}},
        {"a last line without its line end", comma, "500000,4100000\n500001,4100001", {{500000, 4100000, ""}, {500001, 4100001, ""}}},
        {"spaces", space, "  500100.5    4100200.25  \n", {{500100.5, 4100200.25, ""}}},
        {"tabs", tab, "500100.5\t4100200.25\n", {{500100.5, 4100200.25, ""}}},
        {"semicolons", semicolon, "500100.5; 4100200.25;x\n", {{500100.5, 4100200.25, ""}}},
        {"signs", comma, "-12.5,+3\n", {{-12.5, 3, ""}}},
        {"unusable columns write nothing", comma, "1e5,2\n12-3,2\n,2\n1,\n7\n5,6\n", {{5, 6, ""}}},
        {"columns in any order", swapped, "4100000,x,500000\n", {{500000, 4100000, ""}}},
        {"labels", labels, "1,2,BRIDGE\n3,4,\n5,6\n7,8, a b \n", {{1, 2, "BRIDG"}, {3, 4, ""}, {5, 6, ""}, {7, 8, "a b"}}},
        {"no labels for the plain type", labelsAsType1, "1,2,BRIDGE\n", {{1, 2, ""}}},
    };
    // A tolerance of 0.0005 is half a unit of the third decimal that the record format keeps.
    for (const Case& c : cases) expectPoints(importAscii(c.file, c.options), c.points, 0.0005, c.name);
}

TEST(BackgroundAscii, OverlongLinesAreSkippedAndCounted) {
    // Each long line is 2 + 300 + 1 characters, well past the limit.
    const std::string longLine = "1," + std::string(300, '5') + "\n";
    ImportCounts counts;
    expectPoints(importAscii(longLine + "3,4\n" + longLine, {}, &counts), {{3, 4, ""}}, 0.0005, "long lines");
    EXPECT_EQ(counts.tooLong, 2);
    // 255 characters are taken, carriage return aside.
    const std::string longest = "1," + std::string(253, '0') + "\r\n";
    EXPECT_EQ(importAscii(longest, {}, &counts).size(), 1u);
    EXPECT_EQ(counts.tooLong, 0);
}

TEST(BackgroundAscii, CoordinatesConvertToMapUnits) {
    struct Case {
        int coordinatesType;
        int mapUnits;
        double value;
        double expected;
    };
    // mapUnits 0, 1 and 2 are metres, international feet (0.3048 m) and US survey feet
    // (0.304800609601219 m). For example, 1000 international feet is 304.8 m, and 1000 metres is
    // 1000 / 0.3048, about 3280.84 international feet.
    const std::vector<Case> cases{
        {COORDINATES_UTM_METRES, 0, 1000, 1000},
        {COORDINATES_UTM_METRES, 1, 1000, 1000 / 0.3048},
        {COORDINATES_UTM_METRES, 2, 1000, 1000 / 0.304800609601219},
        {COORDINATES_UTM_FEET, 0, 1000, 304.8},
        {COORDINATES_UTM_FEET, 1, 1000, 1000},
        {COORDINATES_UTM_FEET, 2, 1000, 999.99803149994},
        {COORDINATES_UTM_US_FEET, 0, 1000, 304.800609601219},
        {COORDINATES_UTM_US_FEET, 1, 1000, 1000 / 0.99999803149994},
        {COORDINATES_UTM_US_FEET, 2, 1000, 1000},
    };
    for (const Case& c : cases) {
        AsciiImportOptions options;
        options.coordinatesType = c.coordinatesType;
        options.mapUnits = c.mapUnits;
        const auto records = importAscii("1000,1000\n", options);
        ASSERT_EQ(records.size(), 1u);
        // The tolerance 0.0006 allows for the three-decimal rounding of the stored record.
        EXPECT_NEAR(records[0].easting, c.expected, 0.0006) << c.coordinatesType << " on " << c.mapUnits;
    }
}

TEST(BackgroundAscii, GeodeticPointsTakeTheSurveyZone) {
    AsciiImportOptions options;
    options.coordinatesType = COORDINATES_GEODETIC;
    // Longitude in column 1, latitude in column 2.
    expectPoints(importAscii("9,45\n", options), {{500000.0, 4982950.40, ""}}, 0.0006, "zone 32 by itself");
    options.mapUnits = 1;
    // Dividing by 0.3048 also scales the projection error, hence the wider tolerance.
    expectPoints(importAscii("9,45\n", options), {{500000.0 / 0.3048, 4982950.40 / 0.3048, ""}}, 0.003, "feet");
    options.mapUnits = 0;
    // The survey's zone 31 holds for a point of zone 32.
    options.surveyZone = 31;
    // Zone 31's central meridian is 3°, so at the equator 6.5° lies 3.5° east of it, giving an
    // easting of about 889706. That is far beyond the 500000 a point takes in its own zone.
    expectPoints(importAscii("6.5,0\n", options), {{889706.45, 0.0, ""}}, 0.006, "locked zone");
    // Without a survey zone the file's first point fixes one for all its points.
    options.surveyZone = UTM_ZONE_NOT_FIXED;
    const auto straddling = importAscii("5.9999,0\n6.0001,0\n", options);
    ASSERT_EQ(straddling.size(), 2u);
    // Projected in one zone, the 0.0002° gap at the equator comes out as about 22.29 m. Switching
    // zones at the 6° boundary would instead make the easting jump by hundreds of kilometres.
    EXPECT_NEAR(straddling[1].easting - straddling[0].easting, 22.29, 0.01);
    // Degrees beyond the globe are no position.
    EXPECT_TRUE(importAscii("9,95\n190,45\n", options).empty());
}

TEST(BackgroundAscii, ColumnChecksApplyToTheColumnsUsed) {
    struct Case {
        int fileType;
        int coordinatesType;
        int easting, northing, labels;
        ProductLine line;
        std::optional<std::string> message;
    };
    // Every message names Longitude, Latitude and Label, even for UTM columns. A label column is
    // compared only for BACKGROUND_ASCII_LABELS, and a data-file import compares no columns at
    // all.
    const std::vector<Case> cases{
        {BACKGROUND_ASCII, COORDINATES_UTM_METRES, 1, 1, 2, ProductLine::Velox,
         "Same column selected for UTM coordinates. Please correct."},
        {BACKGROUND_ASCII, COORDINATES_GEODETIC, 1, 1, 2, ProductLine::Velox,
         "Same column selected for Longitude and Latitude. Please correct."},
        {BACKGROUND_ASCII_LABELS, COORDINATES_UTM_METRES, 2, 1, 2, ProductLine::Velox,
         "Same column selected for Longitude and Label. Please correct."},
        {BACKGROUND_ASCII_LABELS, COORDINATES_UTM_METRES, 0, 2, 2, ProductLine::Velox,
         "Same column selected for Latitude and Label. Please correct."},
        // Unused columns are not compared.
        {BACKGROUND_ASCII, COORDINATES_UTM_METRES, 2, 1, 2, ProductLine::Velox, {}},
        {BACKGROUND_ASCII, COORDINATES_UTM_METRES, 2, 1, 2, ProductLine::Orv, {}},
        {BACKGROUND_DATA_FILE, COORDINATES_UTM_METRES, 1, 1, 1, ProductLine::Velox, {}},
    };
    // backgroundColumnConflict returns the message to show, or no value when the chosen columns
    // are distinct.
    for (const Case& c : cases)
        EXPECT_EQ(backgroundColumnConflict(c.fileType, c.coordinatesType, c.easting, c.northing, c.labels, c.line),
                  c.message)
            << c.fileType << " " << c.easting << c.northing << c.labels;
}

// --- the list and its temporary files

TEST(BackgroundList, TemporaryNamesAreFreeAndSafe) {
    test::TempDataRoot root;
    BackgroundFileList list(root.path());
    // The directory is dropped, dots and spaces are removed, and ".$" plus a two-digit number is
    // appended. A name of ".." leaves nothing, so "BACKGROUND" is used.
    EXPECT_EQ(list.freeTempName("/data/LINE1.TXT"), "LINE1TXT.$00");
    EXPECT_EQ(list.freeTempName("/data/a"), "a.$00");
    EXPECT_EQ(list.freeTempName("/data/.."), "BACKGROUND.$00");
    EXPECT_EQ(list.freeTempName("/data/my survey.points.csv"), "mysurveypointscsv.$00");
    // Both the temporary name and the display name of a 200-character file name stay within
    // BACKGROUND_NAME_MAX.
    EXPECT_LE(list.freeTempName("/data/" + std::string(200, 'x') + ".TXT").size(), BACKGROUND_NAME_MAX);
    EXPECT_EQ(backgroundDisplayName("/data/" + std::string(200, 'x')).size(), BACKGROUND_NAME_MAX);
    // Loaded files and files already in the folder keep their names.
    for (int i = 0; i < 3; ++i) list.add({u"LINE1.TXT", list.freeTempName("/data/LINE1.TXT"), BACKGROUND_ASCII, 1});
    EXPECT_EQ(list.entries()[2].tempName, "LINE1TXT.$02");
    std::array<bool, BACKGROUND_FILE_MAX> marked{};
    marked[0] = marked[1] = true;
    // One file is written per entry so that remove has files on disk to delete.
    for (const auto& entry : list.entries()) std::ofstream(list.tempPath(entry)) << "x";
    // remove returns how many marked entries it removed and deletes their temporary files.
    EXPECT_EQ(list.remove(marked), 2);
    EXPECT_FALSE(std::filesystem::exists(root.path() / "LINE1TXT.$00"));
    ASSERT_EQ(list.count(), 1);
    // The kept file holds "$02"; the next entry would be "$01": free, but "$02" is not.
    std::ofstream(root.path() / "LINE1TXT.$01") << "left over";
    // $00 is free again but is not chosen. Counting up from $01, the search passes the leftover
    // file on disk and the kept entry's $02, and lands on $03.
    EXPECT_EQ(list.freeTempName("/data/LINE1.TXT"), "LINE1TXT.$03");
    // deleteAll empties the list and also removes the kept entry's file from the folder.
    list.deleteAll();
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(std::filesystem::exists(root.path() / "LINE1TXT.$02"));
}

TEST(BackgroundList, RemovalKeepsTheOrderAndFieldsOfTheOthers) {
    test::TempDataRoot root;
    BackgroundFileList list(root.path());
    for (int i = 0; i < 4; ++i)
        list.add({u"F" + std::u16string(1, u'0' + i), "F" + std::to_string(i), i % 3, i + 5});
    std::array<bool, BACKGROUND_FILE_MAX> marked{};
    marked[0] = marked[1] = true;
    list.remove(marked);
    ASSERT_EQ(list.count(), 2);
    // After entries 0 and 1 go, entry 2 moves to the front with type 2 and positionsDisplay 7
    // intact.
    EXPECT_EQ(list.entries()[0].displayName, u"F2");
    EXPECT_EQ(list.entries()[0].fileType, 2);
    EXPECT_EQ(list.entries()[0].positionsDisplay, 7);
    EXPECT_EQ(list.entries()[1].displayName, u"F3");
    EXPECT_EQ(list.entries()[1].positionsDisplay, 8);
}

// Carrying records into another zone touches only the coordinates of the
// positions: breaks, labels and bytes that are not records stay, and a
// position that no latitude and longitude projects to becomes a break.
TEST(BackgroundZone, CarryingKeepsAllButThePositions) {
    int zone = 31;
    // The zone is passed by reference and comes back set by the projection. At 5.99° the point
    // lies just inside zone 31, near the 6° boundary.
    const UtmCoordinates a = geodeticToUtm(47.5, 5.99, zone, true);
    // The input is a labelled record, a break, a point 10 m east, and a record at 9e9 easting that
    // no latitude and longitude project to. It ends with 38 bytes that are not a record and a
    // 3-byte cut-off tail.
    std::string in = *formatBackgroundRecord(a.easting, a.northing, "AB") + backgroundBreakRecord() +
                     *formatBackgroundRecord(a.easting + 10.0, a.northing, "") +
                     *formatBackgroundRecord(9e9, 5e6, "FAR") + "not a record of ours, 38 bytes long  \n" + "cut";
    std::istringstream input(in);
    std::ostringstream output;
    carryRecordsIntoZone(input, output, 31, 32, false, 0);
    const std::string out = output.str();
    // Records are rewritten in place, so the output keeps the input's length byte for byte.
    ASSERT_EQ(out.size(), in.size());
    const std::size_t L = BACKGROUND_RECORD_LENGTH;
    const auto records = recordsOf(out.substr(0, 4 * L));
    ASSERT_EQ(records.size(), 4u);
    int zone32 = 32;
    const UtmCoordinates ground = geodeticToUtm(47.5, 5.99, zone32, true);
    EXPECT_NEAR(records[0].easting, ground.easting, 0.001);
    EXPECT_NEAR(records[0].northing, ground.northing, 0.001);
    EXPECT_EQ(records[0].label, "AB");
    // Bytes 30 to 37 follow the two 14-character fields and their commas: the label length, a
    // comma, the label and the line feed. These stay untouched.
    EXPECT_EQ(out.substr(30, 8), in.substr(30, 8));
    EXPECT_TRUE(records[1].isBreak());
    // Over a 10 m distance the change of zone keeps the spacing within a centimetre.
    EXPECT_NEAR(std::hypot(records[2].easting - records[0].easting, records[2].northing - records[0].northing), 10.0,
                0.01);
    EXPECT_TRUE(records[3].isBreak());
    EXPECT_EQ(out.substr(4 * L), in.substr(4 * L));
    // Garbage gives no position rather than a wrong one.
    EXPECT_FALSE(utmToGeodetic({std::nan(""), 500000.0}, 31, false));
}

// --- data files

// Records of length `length`: the text, padded with spaces, ended by a line feed.
std::string record(std::string text, std::size_t length = 27) {
    // Text longer than length − 1 is cut and shorter text is padded, so every record is exactly
    // length bytes including its line feed.
    text.resize(length - 1, ' ');
    return text + '\n';
}

// A sentence as a GPS group: "@", "#" pieces and the "!" trailer.
std::string sentenceGroup(const std::string& sentence, std::size_t length = 27) {
    // Each piece leaves room for the marker byte and the line feed. With length 27, a 46-character
    // sentence becomes "@" plus 25 characters, then "#" plus the remaining 21, padded.
    const std::size_t piece = length - 2;
    std::string group;
    for (std::size_t at = 0; at < sentence.size(); at += piece)
        group += record((at == 0 ? "@" : "#") + sentence.substr(at, piece), length);
    // The "!" trailer record closes the group.
    return group + record("!000001       1234", length);
}

// A file of the family: tag, name and set-up record (offsets, kind and units digits), then the groups.
std::string familyFile(const std::string& tag, double cross, double along, char kind, char units,
                       const std::vector<std::string>& sentences, std::size_t length = 27, int family = 3) {
    char setup[40];
    // The setup record is "G" followed by two width-7 fields: cross −0.5 prints as " -0.500". That
    // makes 15 characters, padded to 20 below.
    std::snprintf(setup, sizeof setup, "G%7.3f%7.3f", cross, along);
    std::string g = setup;
    g.resize(20, ' ');
    // Family 1 keeps the kind digit at byte 17 and the units at byte 19; the other families swap
    // them.
    g[family == 1 ? 17 : 19] = kind;
    g[family == 1 ? 19 : 17] = units;
    // The order is tag record, name record, setup record, then one group per sentence.
    std::string bytes = record(tag, length) + record("Hname", length) + record(g, length);
    for (const std::string& s : sentences) bytes += sentenceGroup(s, length);
    return bytes;
}

TEST(BackgroundDataFile, FamilyAndRecordLengthFromTheStart) {
    struct Case {
        std::string name;
        std::string start;
        std::optional<int> family;
        std::size_t length;
    };
    // ORV tags give family 2, VLX tags family 3, EM and PRO family 0, and ML family 1. The record
    // length is taken from the first line feed, 27 or 24 here. No line feed within 36 bytes, a
    // record over 30 bytes, a record of 12 bytes, fewer than 8 bytes or empty input all give no
    // family.
    const std::vector<Case> cases{
        {"Orv tag", familyFile("ORVMK2  W", 0, 0, '1', ' ', {}), 2, 27},
        {"Velox tag", familyFile("VLXLX2  W", 0, 0, '1', ' ', {}), 3, 27},
        {"short records", familyFile("ORV31   W", 0, 0, '1', ' ', {}, 24), 2, 24},
        {"EM", record("EM61MK2 "), 0, 27},
        {"PRO", record("XPRO    "), 0, 27},
        {"ML", record("ML61    "), 1, 27},
        {"unknown tag", record("ABCDEFGH"), {}, 0},
        {"no line feed in 36 bytes", std::string(36, 'V') + "\n", {}, 0},
        {"record longer than 30 bytes", record("VLXLX2  W", 31), {}, 0},
        {"record too short for the digits", record("VLXLX2  W", 12), {}, 0},
        {"fewer than 8 bytes", "VLX\n", {}, 0},
        {"empty", "", {}, 0},
    };
    for (const Case& c : cases) {
        const auto found = detectDataFileFamily(c.start);
        ASSERT_EQ(found.has_value(), c.family.has_value()) << c.name;
        if (!found) continue;
        EXPECT_EQ(found->family, *c.family) << c.name;
        EXPECT_EQ(found->recordLength, c.length) << c.name;
        // In these cases the offsets apply to families 2 and 3 only.
        EXPECT_EQ(found->offsetsApply, *c.family >= 2) << c.name;
    }
    // The offsets are read back from the setup record's two fixed-width fields.
    const auto offsets = detectDataFileFamily(familyFile("VLXLX2  W", -0.5, 1.25, '1', ' ', {}));
    ASSERT_TRUE(offsets);
    EXPECT_DOUBLE_EQ(offsets->crossOffset, -0.5);
    EXPECT_DOUBLE_EQ(offsets->alongOffset, 1.25);
}

TEST(BackgroundDataFile, EverySentenceKindGivesItsPosition) {
    int zone = UTM_ZONE_NOT_FIXED;
    // 45.5° and 9.25° are 45°30' and 9°15', which the sentences below write as 4530.0000 and
    // 00915.0000.
    const UtmCoordinates utm = geodeticToUtm(45.5, 9.25, zone, false);
    struct Case {
        std::string name;
        SentenceFormat format;
        int mapUnits;
        std::string text;
        std::optional<MapPoint> expected;
    };
    const MapPoint geodetic{utm.easting, utm.northing};
    // The first number of the format picks the sentence kind, and the tag must match it. Kinds 7
    // and 9 carry grid values rather than degrees. For kind 7, 100 m converted to a feet map is
    // 100 / 0.3048, about 328.084; 1000 ft is 304.8 m and 1000 US ft is 304.8006 m. For kind 9,
    // 37= is the northing and 38= the easting. Units 3 gives nothing.
    const std::vector<Case> cases{
        {"GGA", {1, 0}, 0, "$GPGGA,101010.00,4530.0000,N,00915.0000,E,4,10,0.9,100.0,M,47.0,M,,*5B", geodetic},
        {"GGA kind 0", {0, 0}, 0, "$GPGGA,101010.00,4530.0000,N,00915.0000,E,1", geodetic},
        {"GGA bad hemisphere", {1, 0}, 0, "$GPGGA,1,4530.0000,X,00915.0000,E,1", std::nullopt},
        {"GGA missing longitude", {1, 0}, 0, "$GPGGA,1,4530.0000,N,,E,1", std::nullopt},
        {"POS", {2, 0}, 0, "$PTNL,POS,1,2,3,4530.0000,N,00915.0000,E,1", geodetic},
        {"GLL", {5, 0}, 0, "$GPGLL,4530.0000,N,00915.0000,E,101010,A*2C", geodetic},
        {"GLL kind 8", {8, 0}, 0, "$GPGLL,4530.0000,N,00915.0000,E", geodetic},
        {"GGK", {6, 0}, 0, "$PTNL,GGK,101010,121212,4530.0000,N,00915.0000,E,3", geodetic},
        {"LLK", {3, 0}, 0, "$GPLLK,1,2,500100.5,M,4100200.25,M,3", MapPoint{500100.5, 4100200.25}},
        {"LLQ on feet", {4, 0}, 1, "$GPLLQ,1,2,304.8,M,609.6,M", MapPoint{1000, 2000}},
        {"pseudo-GGA metres on feet", {7, 1}, 1, "$GPGGA,1,100.0,N,200.0,E,1,5,1,0,M", MapPoint{656.168, 328.084}},
        {"pseudo-GGA feet on metres", {7, 0}, 0, "$GPGGA,1,1000,N,2000,E,1,5,1,0,F", MapPoint{609.6, 304.8}},
        {"pseudo-GGA US feet on metres", {7, 1}, 0, "$GPGGA,1,1000,N,1000,E,1,5,1,0,F",
         MapPoint{304.800609601219, 304.800609601219}},
        {"pseudo-GGA other units unchanged", {7, 4}, 0, "$GPGGA,1,1000,N,2000,E,1,5,1,0,F", MapPoint{2000, 1000}},
        {"labelled", {9, 0}, 0, ">A,37=4100200.5,38=500100.25,X", MapPoint{500100.25, 4100200.5}},
        {"labelled feet, value at the end", {9, 1}, 0, ">A,38=1000,37=2000", MapPoint{304.8, 609.6}},
        {"labelled without 38=", {9, 0}, 0, ">A,37=4100200.5", std::nullopt},
        {"labelled other units", {9, 3}, 0, ">A,37=1,38=2", std::nullopt},
        {"without the tag", {1, 0}, 0, "$GPGLL,4530.0000,N,00915.0000,E", std::nullopt},
        {"not a number", {3, 0}, 0, "$GPLLK,1,2,nan,M,inf,M", std::nullopt},
    };
    for (const Case& c : cases) {
        int z = UTM_ZONE_NOT_FIXED;
        // The zone is passed by reference and may be fixed by the first geodetic position.
        const auto p = sentencePosition(c.text, c.format, c.mapUnits, z);
        ASSERT_EQ(p.has_value(), c.expected.has_value()) << c.name;
        if (!p) continue;
        EXPECT_NEAR(p->easting, c.expected->easting, 0.001) << c.name;
        EXPECT_NEAR(p->northing, c.expected->northing, 0.001) << c.name;
    }
    int southZone = UTM_ZONE_NOT_FIXED;
    // S and W negate the degrees. At 9.25°W the point falls in zone 29, and the southern false
    // northing puts 45.5°S at about 4.96 million.
    const auto south = sentencePosition("$GPGGA,1,4530.0000,S,00915.0000,W,1", {1, 0}, 0, southZone);
    ASSERT_TRUE(south);
    EXPECT_EQ(southZone, 29);
    EXPECT_GT(south->northing, 4000000.0);
}

// The points are fed in order to one AntennaOffsets. Only the calls that return a position add to
// the path, so in these tests the first point never appears.
std::vector<MapPoint> offsetPath(double cross, double along, const std::vector<MapPoint>& in) {
    AntennaOffsets offsets(cross, along);
    std::vector<MapPoint> out;
    for (const MapPoint& p : in)
        if (const auto q = offsets.next(p)) out.push_back(*q);
    return out;
}

void expectPath(const std::vector<MapPoint>& got, const std::vector<MapPoint>& expected, const std::string& name) {
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].easting, expected[i].easting, 1e-9) << name << " point " << i;
        EXPECT_NEAR(got[i].northing, expected[i].northing, 1e-9) << name << " point " << i;
    }
}

TEST(BackgroundDataFile, AntennaOffsetsFollowThePath) {
    std::vector<MapPoint> north;  // walking north, 0.5 apart
    for (int i = 0; i < 6; ++i) north.push_back({0.0, 0.5 * i});
    // Without offsets every position is returned unchanged, but only once a previous position
    // gives a direction.
    expectPath(offsetPath(0, 0, north), {north.begin() + 1, north.end()}, "no offsets: all but the first");
    // Behind by 1.0: two positions of lag; before 1.0 of path, back along the first step.
    expectPath(offsetPath(0, 1.0, north), {{0, -0.5}, {0, 0}, {0, 0.5}, {0, 1.0}, {0, 1.5}}, "behind");
    // Ahead by 1.0 of each position along its last step.
    expectPath(offsetPath(0, -1.0, north), {{0, 1.5}, {0, 2.0}, {0, 2.5}, {0, 3.0}, {0, 3.5}}, "ahead");
    // A positive cross offset lies to the left of the direction of travel: west when walking north.
    expectPath(offsetPath(2.0, 0, {{0, 0}, {0, 1}}), {{-2.0, 1}}, "left");
    // A repeated position has no direction: passed over, also in the path history.
    expectPath(offsetPath(1.0, 0, {{0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 2}}), {{-1.0, 1}, {-1.0, 2}}, "repeated");
    // The repeated (0,0.5) gives no output and adds no history, so (0,1.0) still reaches back 1.0
    // to (0,0).
    expectPath(offsetPath(0, 1.0, {{0, 0}, {0, 0.5}, {0, 0.5}, {0, 1.0}}), {{0, -0.5}, {0, 0}}, "repeated, behind");
    // Around a corner the point behind is measured along the path.
    expectPath(offsetPath(0, 1.5, {{0, 0}, {0, 1}, {1, 1}, {2, 1}}), {{0, -0.5}, {0, 0.5}, {0.5, 1}}, "corner");
    // A long walk keeps a bounded history and stays on the path.
    std::vector<MapPoint> longWalk;
    for (int i = 0; i < 500; ++i) longWalk.push_back({0.25 * i, 0.0});
    const auto walked = offsetPath(0, 2.0, longWalk);
    ASSERT_EQ(walked.size(), 499u);
    // The last point is at 0.25 × 499 = 124.75, so 2.0 behind it is 122.75.
    EXPECT_NEAR(walked.back().easting, 0.25 * 499 - 2.0, 1e-9);
}

// The bytes must carry a known family: its record length drives the reader. No survey zone is set,
// so the first geodetic position fixes one.
std::vector<BackgroundRecord> importDataFile(const std::string& bytes, int mapUnits = 0,
                                             ImportCounts* counts = nullptr) {
    const auto family = detectDataFileFamily(bytes);
    EXPECT_TRUE(family);
    if (!family) return {};
    const DataFileReader reader = DataFileReader::fromBytes(bytes, family->recordLength);
    std::ostringstream out;
    const ImportCounts c = importDataFileBackground(reader, *family, {mapUnits, UTM_ZONE_NOT_FIXED}, out);
    if (counts) *counts = c;
    return recordsOf(out.str());
}

TEST(BackgroundDataFile, SentenceGroupsAreReassembled) {
    const std::string lla = "$GPLLQ,1,2,500100.0,M,4100200.0,M,3,9,1.2,M*4F";
    const std::string llb = "$GPLLQ,1,2,500110.0,M,4100200.0,M,3,9,1.2,M*4F";
    // Sentences split over several records; a raw line between them; a group whose text lacks the tag.
    std::string bytes = familyFile("ML61    ", 0, 0, '4', ' ', {lla}, 27, 1);
    // A raw line, a quoted line and a stray trailer sit between groups and give no position.
    bytes += record("?garbage line") + record("\"more") + record("!000002       1");
    // A GSA group is not the LLQ kind, so it writes nothing.
    bytes += sentenceGroup("$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*39");
    bytes += sentenceGroup(llb);
    bytes += record("X$STARTED");
    // Ten bytes are too few for a 27-byte record; the cut-off tail writes nothing.
    bytes += std::string(10, 'T');  // a cut-off last record
    expectPoints(importDataFile(bytes), {{500100.0, 4100200.0, ""}, {500110.0, 4100200.0, ""}}, 0.0005, "family 1");
    // Family 2 and 3 files apply the offsets (in map units) and lose the first position.
    const std::string velox = familyFile("VLXLX2  W", 1.0, 0.0, '4', ' ', {lla, llb});
    // From lla to llb the path heads east, so the cross offset of 1.0 to its left adds 1.0 to the
    // northing. Only llb's position is written.
    expectPoints(importDataFile(velox), {{500110.0, 4100201.0, ""}}, 0.0005, "offsets in metres");
    // The offset northing of 4100201 is divided by 0.3048 along with the easting.
    expectPoints(importDataFile(velox, 1), {{500110.0 / 0.3048, (4100200.0 + 1.0) / 0.3048, ""}}, 0.0005,
                 "offsets on a feet map");
    // A kind the family has no row for gives nothing.
    EXPECT_TRUE(importDataFile(familyFile("VLXLX2  W", 0, 0, '8', ' ', {lla, llb})).empty());
    EXPECT_TRUE(importDataFile(familyFile("VLXLX2  W", 0, 0, 'x', ' ', {lla, llb})).empty());
    // An over-long sentence is skipped and counted.
    ImportCounts counts;
    // About 330 characters long, this sentence spans more than a dozen 27-byte records.
    const std::string longSentence = "$GPLLQ,1,2,500100.0,M,4100200.0,M" + std::string(300, ' ') + ",x";
    EXPECT_EQ(importDataFile(familyFile("ML61    ", 0, 0, '4', ' ', {longSentence, llb}, 27, 1), 0, &counts).size(),
              1u);
    // Only the overlong sentence is counted; llb still gives the one record.
    EXPECT_EQ(counts.tooLong, 1);
    EXPECT_EQ(counts.geodeticZone, UTM_ZONE_NOT_FIXED);  // grid positions: nothing to carry into another zone
}

TEST(BackgroundDataFile, OurOwnDataFilesImport) {
    test::TempDataRoot root;
    const Variant lx2{InstrumentType::Em61Lx2, ProductLine::Velox};
    const std::filesystem::path path = root.path() / "240315_1.RX2";
    {
        // The file is written through DataFile with its Em61Lx2 Velox variant rather than built by
        // hand. Its GPS groups use the same "@", "#" and "!" markers that sentenceGroup uses.
        DataFile file(lx2);
        ASSERT_TRUE(file.open(path));
        SurveyConfig config;
        config.nmeaData = 1;
        config.gpsInput = 1;
        config.gpsOffsetX = 0.0;
        HeaderValues values;
        values.workingGpsOffsetY = 0.0;
        file.writeHeader(false, config, values);
        // The four GGA sentences step the latitude from 45°30' to 45°33' at longitude 9°15'.
        for (int i = 0; i < 4; ++i) {
            const std::string minutes = std::to_string(30 + i);
            file.writeGpsSentence("$GPGGA,101010.00,45" + minutes + ".0000,N,00915.0000,E,4,10,0.9,100.0,M,47.0,M,,*5B",
                                  1000 + i, '@', '#', '!', 'p', i);
        }
        file.close();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ImportCounts counts;
    const auto records = importDataFile(bytes, 0, &counts);
    ASSERT_EQ(records.size(), 3u);  // the first position only starts the path
    // 9.25° lies in zone 32, which the import reports as the zone of its geodetic positions.
    EXPECT_EQ(counts.geodeticZone, 32);  // its latitudes and longitudes were projected in their own zone
    int zone = UTM_ZONE_NOT_FIXED;
    // 45 + 33/60 is the last sentence's latitude, 45°33'.
    const UtmCoordinates last = geodeticToUtm(45 + 33 / 60.0, 9.25, zone, false);
    EXPECT_NEAR(records.back().easting, last.easting, 0.001);
    EXPECT_NEAR(records.back().northing, last.northing, 0.001);
}

}  // namespace
}  // namespace velox

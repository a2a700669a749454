// Continuing an existing data file: every refusal against a file that differs
// from the settings in that one respect, the zone rules and the survey scan.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data_file_test_support.h"
#include "logging/append_check.h"
#include "logging/data_file.h"
#include "logging/data_file_reader.h"

namespace velox {
namespace {

using namespace test;

// The settings of a survey that a file written with them can be continued with.
SurveyConfig settingsOf(InstrumentType type) {
    // Every family gets the same three mode fields set to 1 on top of the sample settings, and
    // only the EM61-MK2 also gets instrumentModel 1. The "model" refusal case later changes that
    // model to 3.
    SurveyConfig c = sampleConfig();
    c.dipoleMode = 1;
    c.component = 1;
    c.conductivityModel = 1;
    if (type == InstrumentType::Em61Mk2) c.instrumentModel = 1;
    return c;
}

// Zone 33 is the file's zone unless a case overrides it. The "zones apart" refusal compares it
// with a current zone of 31, two zones away.
HeaderValues headerOf() {
    HeaderValues v = sampleHeaderValues();
    v.utmZone = 33;
    return v;
}

// The run values copy what the header holds: the same working Y offset, a valid fix already
// received, and the same zone. With these, the run differs from the file in nothing unless a case
// changes one field.
AppendRunValues runOf(const HeaderValues& header) {
    return {header.workingGpsOffsetY, true, header.utmZone};
}

// The header group of a new file written by this program with `config`.
std::string headerBytes(const Variant& variant, const SurveyConfig& config, const HeaderValues& values) {
    // The local time source returns a fixed time, so the header bytes come out the same on every
    // call. EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's ASSERT macros can only be
    // used in functions returning void. The file gets its header and a line-start record and is
    // closed before its bytes are read back.
    TempDataRoot root;
    const auto path = root.path() / "file";
    DataFile file(variant);
    file.setLocalTimeSource([] { return kLocalTime; });
    EXPECT_TRUE(file.open(path));
    file.writeHeader(false, config, values);
    file.writeLineStart(config, sampleLineStartValues());
    file.close();
    return readFile(path);
}

// The bytes are split into records of the variant's own record length. The settings and run values
// are passed on unchanged to the compatibility check.
AppendVerdict check(const Variant& variant, const std::string& bytes, const SurveyConfig& config,
                    const AppendRunValues& run) {
    return checkAppendCompatibility(DataFileReader::fromBytes(bytes, recordLength(variant)), variant, config, run);
}

// Each instrument family writes a file with its own settings and continues it with the same
// settings. Because the zones match, adoptZone must hold no value.
TEST(AppendCheck, AFileOfTheSameSettingsIsAcceptedByEveryFamily) {
    for (const InstrumentType type : kAllInstruments) {
        const Variant variant{type, ProductLine::Velox};
        const SurveyConfig config = settingsOf(type);
        const HeaderValues header = headerOf();
        const AppendVerdict verdict = check(variant, headerBytes(variant, config, header), config, runOf(header));
        EXPECT_TRUE(verdict.accepted) << instrumentName(type) << ": " << verdict.refusal;
        EXPECT_FALSE(verdict.adoptZone);
    }
}

// The first record must carry a whole product tag of the variant: the
// EM38's "VLX38   W" and the EM38-MK2's "VLX38MK2W" begin alike but neither
// program continues the other's files; a continuation tag (first letter
// lower-case) is still the product's.
TEST(AppendCheck, TheFirstRecordMustCarryAWholeTagOfTheProduct) {
    using enum InstrumentType;
    // One product tag written over the start of the first record, for one family, and whether that
    // family must accept it.
    struct Case {
        InstrumentType type;
        std::string tag;
        bool accepted;
    };
    const Case cases[] = {
        {Em38, "VLX38   W", true},   {Em38, "vLX38   W", true},   {Em38, "VLX38MK2W", false},
        {Em38, "vLX38MK2W", false},  {Em38, "ORV38   W", false},  {Em38Mk2, "VLX38MK2W", true},
        {Em38Mk2, "vLX38MK2W", true}, {Em38Mk2, "VLX38   W", false}, {Em38Mk2, "ORV382  W", false},
        {Em61Lx2, "VLXLX2N W", true}, {Em61Lx2, "VLXLX9  W", false}, {Em31Mk2, "VLX31  XW", false},
    };
    // Every tag is nine characters, so replacing the first tag.size() bytes changes only the tag
    // and keeps the record length.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + " " + instrumentName(c.type));
        const Variant variant{c.type, ProductLine::Velox};
        const SurveyConfig config = settingsOf(c.type);
        const HeaderValues header = headerOf();
        std::string bytes = headerBytes(variant, config, header);
        bytes.replace(0, c.tag.size(), c.tag);
        const AppendVerdict verdict = check(variant, bytes, config, runOf(header));
        EXPECT_EQ(verdict.accepted, c.accepted) << verdict.refusal;
        if (!c.accepted) {
            // Every rejected tag, whether another product, a prefix of one or an older line, gives
            // the same record-1 message.
            EXPECT_EQ(verdict.refusal, "Invalid File Format.\r\nFile Record # 1 invalid.\r\nThe file will be closed.");
        }
    }
}

// One difference between the file and the settings, and the message it gives.
struct Refusal {
    // Label shown when the case fails.
    const char* what;
    InstrumentType type;
    // Changes the copy of the settings and run values that the check compares against the file.
    std::function<void(SurveyConfig&, AppendRunValues&)> now;  // the settings now
    // Changes the written bytes before the check reads them.
    std::function<void(std::string&)> file;                  // the file (bytes of its records)
    // Exact refusal text expected, line breaks included.
    std::string text;
};

// Writes one character at an offset inside a record. For example, record 2 with offset 20 writes
// byte 2 * RECORD_LENGTH + 20.
void setByte(std::string& bytes, std::size_t record, std::size_t at, char c) { bytes[record * RECORD_LENGTH + at] = c; }

// keep and same are the no-op halves, so each case changes either the file or the settings, never
// both.
TEST(AppendCheck, EachMismatchIsRefusedWithItsMessage) {
    const auto keep = [](SurveyConfig&, AppendRunValues&) {};
    const auto same = [](std::string&) {};
    // Cut to 2 * RECORD_LENGTH + 5 bytes, the third record is incomplete, so the refusal names
    // record 3. A 0.01 change in the X offset is refused, while the test further down accepts
    // 0.009.
    const Refusal cases[] = {
        {"another product", InstrumentType::Em61Lx2, keep, [](std::string& b) { setByte(b, 0, 3, 'M'); },
         "Invalid File Format.\r\nFile Record # 1 invalid.\r\nThe file will be closed."},
        {"a first version", InstrumentType::Em61Mk2, keep, [](std::string& b) { setByte(b, 0, 9, '1'); },
         "Append file option is not avaiable\r\nfor files created with Version 1.xx\r\nThe file will be closed."},
        {"instrument disabled now", InstrumentType::Em61Lx2, [](SurveyConfig& c, AppendRunValues&) { c.instrumentEnabled = 0; },
         same,
         " EM61-LX2 State in the file: ENABLED\r\n EM61-LX2 State  Selected: DISABLED\r\n Please adjust the configuration. "},
        {"instrument disabled in the file", InstrumentType::Em61Mk2, keep,
         [](std::string& b) { setByte(b, 0, 21, '0'); },
         " EM61-MK2 State in the file: DISABLED\r\n EM61-MK2 State  Selected: ENABLED\r\n Please adjust the configuration. "},
        {"sensor count", InstrumentType::Em61Lx2, [](SurveyConfig& c, AppendRunValues&) { c.sensorCountIndex = 0; },
         same,
         " Number of sensors in the file: 2\r\n Number of sensors Selected: 1\r\n Please adjust the configuration. "},
        {"sensor size", InstrumentType::Em61Mk2, [](SurveyConfig& c, AppendRunValues&) { c.sensorSize = 2; }, same,
         " Selected Sensor Size:  1 x 1 m\r\n Sensor Size in the file:  1 x 0.5 m\r\n Please adjust the configuration. "},
        {"name record", InstrumentType::Em61Lx2, keep, [](std::string& b) { setByte(b, 1, 0, 'Q'); },
         "Invalid File Format.\r\nFile Record # 2 invalid.\r\nThe file will be closed."},
        {"GPS set-up record", InstrumentType::Em61Lx2, keep, [](std::string& b) { setByte(b, 2, 0, 'Q'); },
         "Invalid File Format.\r\nFile Record # 3 invalid.\r\nThe file will be closed."},
        {"UTM record", InstrumentType::Em61Lx2, keep, [](std::string& b) { setByte(b, 3, 0, 'Q'); },
         "Invalid File Format.\r\nFile Record # 4 invalid.\r\nThe file will be closed."},
        {"a cut-off file", InstrumentType::Em61Lx2, keep, [](std::string& b) { b.resize(2 * RECORD_LENGTH + 5); },
         "Invalid File Format.\r\nFile Record # 3 invalid.\r\nThe file will be closed."},
        {"model", InstrumentType::Em61Mk2, [](SurveyConfig& c, AppendRunValues&) { c.instrumentModel = 3; }, same,
         " Selected EM61-MK2 Type:  HP N.C.C.\r\n EM61-MK2 Type in the file:  High Power\r\n Please adjust the configuration. "},
        {"GPS disabled now", InstrumentType::Em61Lx2, [](SurveyConfig& c, AppendRunValues&) { c.gpsInput = 0; }, same,
         " Selected GPS state: DISABLED \r\n GPS state in the file: ENABLED\r\n Please adjust the configuration. "},
        {"GPS disabled in the file", InstrumentType::Em61Lx2, keep, [](std::string& b) { setByte(b, 2, 20, '0'); },
         " Selected GPS state: ENABLED\r\n GPS state in the file: DISABLED\r\n Please adjust the configuration. "},
        {"no valid fix yet", InstrumentType::Em61Lx2, [](SurveyConfig&, AppendRunValues& r) { r.validFixReceived = false; },
         same, "Valid GPS position must be \r\nreceived to append file.\r\nCheck settings and GPS performance."},
        {"map units", InstrumentType::Em61Lx2, [](SurveyConfig& c, AppendRunValues&) { c.mapUnits = 1; }, same,
         " Map units in the file:  Meters\r\n  Select the same units in the program"},
        {"X offset by a centimetre", InstrumentType::Em61Lx2,
         [](SurveyConfig& c, AppendRunValues&) { c.gpsOffsetX += 0.01; }, same,
         " GPS antenna offsets in the file: \r\n  X=0.50 Y=-1.25\r\nGPS antenna offsets specified: \r\n  X=0.51 Y=-1.25\r\n"
         "Please adjust offsets or create the new data file. "},
        {"NMEA data", InstrumentType::Em61Lx2, [](SurveyConfig& c, AppendRunValues&) { c.nmeaData = 5; }, same,
         "GPS NMEA Data in the file: GGA\r\nSelected in the program: GLL\r\nPlease select GGA\r\nto append file."},
        {"zones apart", InstrumentType::Em61Lx2, [](SurveyConfig&, AppendRunValues& r) { r.utmZone = 31; }, same,
         "Distance between gps current position and position\r\nin the file is greater than 6 degrees longitude.\r\n"
         "Therefore the program cannot append this file.\r\nThe file will be closed."},
    };
    // The file is written with one set of settings and then changed. The current settings start as
    // a copy of those written, so the only difference is the one the case makes.
    for (const Refusal& c : cases) {
        const Variant variant{c.type, ProductLine::Velox};
        const SurveyConfig written = settingsOf(c.type);
        const HeaderValues header = headerOf();
        std::string bytes = headerBytes(variant, written, header);
        c.file(bytes);
        SurveyConfig now = written;
        AppendRunValues run = runOf(header);
        c.now(now, run);
        const AppendVerdict verdict = check(variant, bytes, now, run);
        EXPECT_FALSE(verdict.accepted) << c.what;
        EXPECT_EQ(verdict.refusal, c.text) << c.what;
    }
}

// The X offset comes from the settings, but the Y offset compared is the run's working offset.
// Moving each by 0.009, under the 0.01 step that the refusal case shows, is still accepted.
TEST(AppendCheck, OffsetsJustUnderACentimetreApartAreAccepted) {
    const Variant variant{InstrumentType::Em61Lx2, ProductLine::Velox};
    SurveyConfig config = settingsOf(variant.instrumentType);
    const HeaderValues header = headerOf();
    const std::string bytes = headerBytes(variant, config, header);
    config.gpsOffsetX += 0.009;
    AppendRunValues run = runOf(header);
    run.workingGpsOffsetY -= 0.009;
    EXPECT_TRUE(check(variant, bytes, config, run).accepted);
}

// Zones 60 and 1 count as neighbours across the wrap, and so do 32 and 33; in both cases the
// verdict adopts the file's zone. Zones two apart are refused under nmeaData 1 but accepted under
// 3. A file zone of 0, or the same zone, is accepted and adopts nothing.
TEST(AppendCheck, ZoneRules) {
    const struct {
        int fileZone, nowZone, nmeaData;
        bool accepted;
        std::optional<int> adopted;
    } cases[] = {
        {60, 1, 1, true, 60}, {1, 60, 1, true, 1}, {32, 33, 1, true, 32}, {31, 33, 1, false, std::nullopt},
        {31, 33, 3, true, std::nullopt},  // LLK: local coordinates, no zone
        {0, 33, 1, true, std::nullopt},   // the file knew no zone
        {33, 33, 1, true, std::nullopt},
    };
    const Variant variant{InstrumentType::Em61Lx2, ProductLine::Velox};
    for (const auto& c : cases) {
        SurveyConfig config = settingsOf(variant.instrumentType);
        // nmeaData is set before the file is written, so the file and the settings agree on it and
        // only the zones differ.
        config.nmeaData = c.nmeaData;
        HeaderValues header = headerOf();
        header.utmZone = c.fileZone;
        AppendRunValues run = runOf(header);
        run.utmZone = c.nowZone;
        const AppendVerdict verdict = check(variant, headerBytes(variant, config, header), config, run);
        EXPECT_EQ(verdict.accepted, c.accepted) << c.fileZone << " now " << c.nowZone;
        EXPECT_EQ(verdict.adoptZone, c.adopted) << c.fileZone << " now " << c.nowZone;
    }
    // Only the 60 and 1 pair wraps, so 2 and 60 are not neighbours.
    EXPECT_TRUE(utmZonesAdjacent(1, 2));
    EXPECT_FALSE(utmZonesAdjacent(2, 60));
}

// Edges written: one all-zero edge and three at eastings -5 to 3 and -6 to 3, with northings 10 to
// 40. Only three positions count, and the minimum northing of 10 shows that the all-zero edge does
// not pull the box to 0,0. The point {1,20} lies inside the expected box, so these checks do not
// show whether it would widen the box.
TEST(AppendCheck, TheSurveyScanWidensTheBoxByTheEdgesAndCountsPositions) {
    TempDataRoot root;
    const Variant variant{InstrumentType::Em61Lx2, ProductLine::Velox};
    DataFile file(variant);
    ASSERT_TRUE(file.open(root.path() / "f"));
    file.writeSwathEdge(0, 0, 0, 0, 0);
    file.writeSwathEdge(1, -5, 10, 3, 10);
    file.writeSwathEdge(2, -5, 12, 3, 40);
    file.writeSwathEdge(2, -6, 14, 3, 14);
    file.close();
    const AppendSurveyScan scan =
        scanAppendSurvey(DataFileReader(root.path() / "f", RECORD_LENGTH), MapPoint{1, 20});
    EXPECT_EQ(scan.positions, 3);
    EXPECT_DOUBLE_EQ(scan.box.minEasting, -6);
    EXPECT_DOUBLE_EQ(scan.box.maxEasting, 3);
    EXPECT_DOUBLE_EQ(scan.box.minNorthing, 10);
    EXPECT_DOUBLE_EQ(scan.box.maxNorthing, 40);
    // The count is right-aligned in a fixed-width field and followed by CRLF.
    EXPECT_EQ(appendPositionsText(3), "Total Number of GPS Positions:       3\r\n");
}

}  // namespace
}  // namespace velox

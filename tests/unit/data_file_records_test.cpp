// The bytes of every record type and of every variant difference.

#include <functional>

#include "data_file_test_support.h"

namespace velox::test {
namespace {

// Record layout and tag depend on both the instrument and the product line. Orv EM31 records are
// 24 bytes with the line feed, while the other variants' records shown here are 27.
constexpr Variant kLx2{InstrumentType::Em61Lx2, ProductLine::Velox};
constexpr Variant kOrvLx2{InstrumentType::Em61Lx2, ProductLine::Orv};
constexpr Variant kMk2{InstrumentType::Em61Mk2, ProductLine::Velox};
constexpr Variant kOrvMk2{InstrumentType::Em61Mk2, ProductLine::Orv};
constexpr Variant kGrad{InstrumentType::Grad601, ProductLine::Velox};
constexpr Variant kEm31{InstrumentType::Em31Mk2, ProductLine::Velox};
constexpr Variant kOrvEm31{InstrumentType::Em31Mk2, ProductLine::Orv};
constexpr Variant kEm38{InstrumentType::Em38, ProductLine::Velox};
constexpr Variant kEm34{InstrumentType::Em34_3, ProductLine::Velox};
constexpr Variant kEm38Mk2{InstrumentType::Em38Mk2, ProductLine::Velox};
constexpr Variant kOrvEm38Mk2{InstrumentType::Em38Mk2, ProductLine::Orv};

// Closes records whose expected text is built from pieces, such as those ending in kTickText.
const std::string kLf = "\n";
const std::string kTickText = "    123456";  // kTick, "%10lu"

using Configure = std::function<void(SurveyConfig&)>;
using Write = std::function<void(DataFile&, const SurveyConfig&)>;

// One scenario: the variant, a change to the sample config, the writes to perform and the exact
// records expected.
struct RecordCase {
    const char* name;
    Variant variant;
    // Runs on a fresh sampleConfig before writing, so cases never affect one another.
    Configure configure;
    Write write;
    std::vector<std::string> expected;  // whole records, line feed included
};

// Leaves the sample config unchanged.
void none(SurveyConfig&) {}
// The two header writers differ only in the continuing flag. The flag makes the tag's first letter
// lower-case for the LX2, while the Orv MK2 tag stays upper-case.
void writeNewHeader(DataFile& f, const SurveyConfig& c) { f.writeHeader(false, c, sampleHeaderValues()); }
void writeContinuingHeader(DataFile& f, const SurveyConfig& c) { f.writeHeader(true, c, sampleHeaderValues()); }

// Lengths as named: 25 characters fill exactly one 27-byte record after its type letter, and 60
// characters need three.
const std::string kSentence25 = "$GPGSA,A,3,04,05,,09,12,*";
const std::string kSentence60 = "$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M*7";
// An EM61 frame as the handler leaves it: letter, gain, four words (one of
// them holding 0x0A), mean current 3000.50 A, three zero bytes.
const std::string kEm61Bytes = std::string("T\x05\x01\x02\x0A\x0A\x05\x06\x07\x08\x0B\xB8\x32\x00\x00\x00", 16);

// Each case writes into a new file at the same path and lists every record produced. The wheel
// case, for example, differs from the plain header only in the H record's 0.250 against 0.200 and
// in the tag digits "00101" against "00001".
std::vector<RecordCase> recordCases() {
    return {
        // ---- the new-file header group of the reference build, record by record
        {"lx2 header", kLx2, none, writeNewHeader,
         {"VLXLX2  W108GPS00001 11   \n", "H240315_007  0.200     0  \n", "G  0.500 -1.250 70011     \n",
          "G    500123.456 33        \n", "G   5200000.500           \n", "O     1.50                \n",
          "O    -2.25                \n", "O     0.00                \n", "O   100.00                \n",
          "I   310.00      0.00     1\n", "I   250.50      0.00     1\n"}},
        {"lx2 continuing header has a lower-case tag", kLx2, none,
         [](DataFile& f, const SurveyConfig& c) { f.writeHeader(true, c, sampleHeaderValues()); },
         {"vLXLX2  W108GPS00001 11   \n", "H240315_007  0.200     0  \n", "G  0.500 -1.250 70011     \n",
          "G    500123.456 33        \n", "G   5200000.500           \n", "O     1.50                \n",
          "O    -2.25                \n", "O     0.00                \n", "O   100.00                \n",
          "I   310.00      0.00     1\n", "I   250.50      0.00     1\n"}},
        {"instrument disabled: no offsets, GRD without GPS", kLx2,
         [](SurveyConfig& c) {
             // With both switched off, the tag reads GRD instead of GPS and one settings digit
             // drops from 1 to 0. The first G record also shows zero offsets and ends in 0 instead
             // of 1.
             c.instrumentEnabled = 0;
             c.gpsInput = 0;
         },
         writeNewHeader,
         {"VLXLX2  W108GRD00001 01   \n", "H240315_007  0.200     0  \n", "G  0.000  0.000 70010     \n",
          "G    500123.456 33        \n", "G   5200000.500           \n", "O     1.50                \n",
          "O    -2.25                \n", "O     0.00                \n", "O   100.00                \n",
          "I   310.00      0.00     1\n", "I   250.50      0.00     1\n"}},
        // ---- the "H" record's period or increment by survey mode
        {"wheel mode name record", kLx2, [](SurveyConfig& c) { c.surveyMode = SURVEY_WHEEL; },
         [](DataFile& f, const SurveyConfig& c) { f.writeHeader(false, c, sampleHeaderValues()); },
         {"VLXLX2  W108GPS00101 11   \n", "H240315_007  0.250     0  \n", "G  0.500 -1.250 70011     \n",
          "G    500123.456 33        \n", "G   5200000.500           \n", "O     1.50                \n",
          "O    -2.25                \n", "O     0.00                \n", "O   100.00                \n",
          "I   310.00      0.00     1\n", "I   250.50      0.00     1\n"}},
        // ---- header groups of the other variants
        {"orv mk2 high power: no UTM records, continuing tag stays upper-case", kOrvMk2,
         [](SurveyConfig& c) { c.instrumentModel = 3; }, writeContinuingHeader,
         {"ORVMK2H W220GPS0003  1    \n", "H240315_007  0.200     0  \n", "G  0.500 -1.250170011     \n",
          "O     1.50                \n", "O    -2.25                \n", "O     0.00                \n",
          "O   100.00                \n"}},
        {"grad601 header", kGrad, none, writeNewHeader,
         {"VLX601 AW101GPS0 0 111    \n", "H240315_007 1.00       0  \n", "G  0.500 -1.250 70011     \n",
          "G    500123.456 33        \n", "G   5200000.500           \n"}},
        {"em31 manual header names samples per reading", kEm31, [](SurveyConfig& c) { c.surveyMode = SURVEY_MANUAL; },
         writeNewHeader,
         {"VLX31   W226GPS01223 1    \n", "H240315_007     10     0  \n", "G  0.500 -1.250 70011     \n",
          "G    500123.456 33        \n", "G   5200000.500           \n"}},
        {"orv em31: 24-byte records", kOrvEm31, none, writeNewHeader,
         {"ORV31   W216GPS01023   \n", "H240315_007  0.200     \n", "G  0.500 -1.250 70011  \n"}},
        {"em38-mk2 header: model 0 written as 2, calibration records", kEm38Mk2, none, writeNewHeader,
         {"VLX38MK2W228GPS01022 1    \n", "H240315_007  0.200     0  \n", "G  0.500 -1.250 70011     \n",
          "G    500123.456 33        \n", "G   5200000.500           \n", "O1     1.000      0.500   \n",
          "O2     2.000      0.000   \n", "O3    -3.500      0.000   \n", "O4     4.250      0.000   \n",
          "O5     5.000      0.000   \n", "O6     6.000     -1.000   \n"}},
        // ---- line start
        {"lx2 line start", kLx2, none,
         [](DataFile& f, const SurveyConfig& c) { f.writeLineStart(c, sampleLineStartValues()); },
         {"L1                        \n", "B       0.00              \n", "AN            1.000       \n",
          "Z15032024 09:05:07        \n", "O     1.50      0.50     1\n", "O    -2.25      0.00     1\n",
          "O     0.00      0.00     1\n", "O   100.00      0.00     1\n", "I   310.00    300.00     1\n",
          "I   250.50    250.50     1\n"}},
        {"mk2 line start: no filter records, no marks", kMk2,
         [](SurveyConfig& c) {
             c.lineDirection = 0;
             c.startStation = -12.5;
         },
         [](DataFile& f, const SurveyConfig& c) {
             LineStartValues v = sampleLineStartValues();
             // A negative increment is written as is, "-0.500" beside the direction letter.
             v.stationIncrement = -0.5;
             f.writeLineStart(c, v);
         },
         {"L1                        \n", "B     -12.50              \n", "AW           -0.500       \n",
          "Z15032024 09:05:07        \n", "O     1.50      0.50      \n", "O    -2.25      0.00      \n",
          "O     0.00      0.00      \n", "O   100.00      0.00      \n"}},
        {"em31 line start", kEm31, [](SurveyConfig& c) { c.lineDirection = 3; },
         [](DataFile& f, const SurveyConfig& c) { f.writeLineStart(c, sampleLineStartValues()); },
         {"L1                        \n", "B       0.00              \n", "AE            1.000       \n",
          "Z15032024 09:05:07        \n"}},
        // ---- marks and events
        {"time mark", kLx2, none, [](DataFile& f, const SurveyConfig&) { f.writeTimeMark(); },
         {"*09:05:07.042   " + kTickText + kLf}},
        {"station mark", kLx2, none, [](DataFile& f, const SurveyConfig&) { f.writeStationMark(12.5); },
         {"S      12.50  09:05:07.042\n"}},
        {"event", kLx2, none, [](DataFile& f, const SurveyConfig&) { f.writeEvent(u"$STARTED"); },
         {"X$STARTED       " + kTickText + kLf}},
        {"connection break event", kLx2, none, [](DataFile& f, const SurveyConfig&) { f.writeEvent(u"3CONN BRK 3"); },
         {"X3CONN BRK 3    " + kTickText + kLf}},
        {"26-character comment keeps 11", kLx2, none,
         [](DataFile& f, const SurveyConfig&) { f.writeEvent(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", REC_COMMENT); },
         {"CABCDEFGHIJK    " + kTickText + kLf}},
        {"empty comment is 11 spaces", kLx2, none,
         [](DataFile& f, const SurveyConfig&) { f.writeEvent(u"", REC_COMMENT); },
         {"C               " + kTickText + kLf}},
        {"24-byte event: one space before the tick", kOrvEm31, none,
         [](DataFile& f, const SurveyConfig&) { f.writeEvent(u"PAUSED"); }, {"XPAUSED      " + kTickText + kLf}},
        {"24-byte time mark", kOrvEm31, none, [](DataFile& f, const SurveyConfig&) { f.writeTimeMark(); },
         {"*09:05:07.042" + kTickText + kLf}},
        // ---- GPS sentence groups
        {"25-character sentence: one record and the trailer", kLx2, none,
         [](DataFile& f, const SurveyConfig&) {
             // 25 characters fit one '@' record: 1 + 25 + line feed = 27. The '!' trailer carries
             // 7 as "000007", then the ' ' flag, then the tick in ten columns.
             f.writeGpsSentence(kSentence25, kTick, REC_GPS_FIRST, REC_GPS_CONTINUATION, REC_GPS_TRAILER, ' ', 7);
         },
         {"@" + kSentence25 + kLf, "!000007         " + kTickText + kLf}},
        {"60-character sentence: @ # # and the trailer", kLx2, none,
         [](DataFile& f, const SurveyConfig&) {
             // 60 characters split 25, 25 and 10 into '@', '#' and '#' records, the last padded
             // with spaces. The trailer puts the flag 'p' right after "000042".
             f.writeGpsSentence(kSentence60, kTick, REC_GPS_FIRST, REC_GPS_CONTINUATION, REC_GPS_TRAILER, 'p', 42);
         },
         {"@$GPGGA,092750.000,5321.68\n", "#02,N,00630.3372,W,1,8,1.0\n", "#3,61.7,M*7               \n",
          "!000042p        " + kTickText + kLf}},
        {"other sentence: one X record, no trailer", kLx2, none,
         [](DataFile& f, const SurveyConfig&) {
             // With REC_EVENT as the first type, only the first 25 characters are written, in one
             // X record. No continuation records and no trailer follow.
             f.writeGpsSentence(kSentence60, kTick, REC_EVENT, REC_GPS_CONTINUATION, REC_GPS_TRAILER, ' ', 1);
         },
         {"X$GPGGA,092750.000,5321.68\n"}},
        {"raw line group", kLx2, none,
         [](DataFile& f, const SurveyConfig&) {
             // The raw types start the group with '?' and continue with '"'. 30 characters split
             // 25 and 5, followed by the same trailer.
             f.writeGpsSentence("GPGGA,garbage,without,a,dollar", kTick, REC_RAW_GPS_FIRST, REC_RAW_GPS_CONTINUATION,
                                REC_GPS_TRAILER, ' ', 3);
         },
         {"?GPGGA,garbage,without,a,d\n", "\"ollar                    \n", "!000003         " + kTickText + kLf}},
        {"24-byte sentence pieces are 22 characters", kOrvEm31, none,
         [](DataFile& f, const SurveyConfig&) {
             // 24-byte records hold 22 characters per piece, so 25 splits into 22 and 3. The
             // trailer keeps six spaces before the ten-column tick.
             f.writeGpsSentence(kSentence25, kTick, REC_GPS_FIRST, REC_GPS_CONTINUATION, REC_GPS_TRAILER, ' ', 7);
         },
         {"@$GPGSA,A,3,04,05,,09,1\n", "#2,*                   \n", "!000007      " + kTickText + kLf}},
        {"sentence older than the start of logging is not written", kLx2, none,
         [](DataFile& f, const SurveyConfig&) {
             // Setting the start one tick later makes the sentence older than the start. Neither
             // the group nor the single X record is written, leaving the file empty.
             f.setLoggingStartTick(kTick + 1);
             f.writeGpsSentence(kSentence25, kTick, REC_GPS_FIRST, REC_GPS_CONTINUATION, REC_GPS_TRAILER, ' ', 7);
             f.writeGpsSentence(kSentence25, kTick, REC_EVENT, REC_GPS_CONTINUATION, REC_GPS_TRAILER, ' ', 7);
         },
         {}},
        {"start of logging compared across the tick wrap", kLx2, none,
         [](DataFile& f, const SurveyConfig&) {
             // The start is 16 ticks below 2^32, so tick 5 lies 21 ticks after it modulo 2^32 and
             // is written. A plain comparison would rank 5 before the start.
             f.setLoggingStartTick(0xFFFFFFF0u);
             f.writeGpsSentence(kSentence25, 5, REC_GPS_FIRST, REC_GPS_CONTINUATION, REC_GPS_TRAILER, ' ', 7);
         },
         {"@" + kSentence25 + kLf, "!000007                  5\n"}},
        // ---- readings
        {"em61 reading holding 0x0A is stored unchanged", kLx2, none,
         [](DataFile& f, const SurveyConfig&) { f.writeReading(kEm61Bytes, kTick); }, {kEm61Bytes + kTickText + kLf}},
        {"7-character em38 reading is space-padded", kEm38, none,
         [](DataFile& f, const SurveyConfig&) { f.writeReading("T 12.34", 99); },
         {"T 12.34                 99\n"}},
        {"24-byte reading: tick from byte 13", kOrvEm31, none,
         [](DataFile& f, const SurveyConfig&) { f.writeReading("T123456789AB", kTick); },
         {"T123456789AB " + kTickText + kLf}},
        {"em34-3 manual station readings written together", kEm34, none,
         [](DataFile& f, const SurveyConfig&) {
             // Each reading gets its own record, padded with spaces and closed by its own tick.
             const ReadingRecord readings[] = {{"2 12.5,3.25", 10}, {"3 13.5,3.75", 11}};
             f.writeReadings(readings);
         },
         {"2 12.5,3.25             10\n", "3 13.5,3.75             11\n"}},
        {"grad601 reading", kGrad, none,
         [](DataFile& f, const SurveyConfig&) { f.writeReading("T$P,-12.5,003.1 ", kTick); },
         {"T$P,-12.5,003.1 " + kTickText + kLf}},
        // ---- null offsets, filter factors, calibration values, swath
        {"null offsets after nulling", kLx2, none,
         [](DataFile& f, const SurveyConfig&) { f.writeNullOffsets({1, 2, 3, 4}, {5, 6, 7, 8}); },
         {"O     1.00      5.00     1\n", "O     2.00      6.00     1\n", "O     3.00      7.00     1\n",
          "O     4.00      8.00     1\n"}},
        {"filter factors", kLx2, none,
         [](DataFile& f, const SurveyConfig&) { f.writeFilterFactors(400.0, 0.0, 310.0, 0.0); },
         {"I   400.00    310.00     1\n", "I     0.00      0.00     1\n"}},
        {"calibration values", kEm38Mk2, none,
         [](DataFile& f, const SurveyConfig&) {
             // Six pairs go into records O1 to O6, each value with three decimals.
             f.writeCalibrationValues({1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6});
         },
         {"O1     1.000     -1.000   \n", "O2     2.000     -2.000   \n", "O3     3.000     -3.000   \n",
          "O4     4.000     -4.000   \n", "O5     5.000     -5.000   \n", "O6     6.000     -6.000   \n"}},
        {"swath start", kLx2, none, [](DataFile& f, const SurveyConfig&) { f.writeSwathEdge(0, 1, 2, 3, 4); },
         {"{0         0.000          \n"}},
        {"first swath edge a-d", kLx2, none,
         [](DataFile& f, const SurveyConfig&) { f.writeSwathEdge(1, 10.0, -20.5, 1234567.891, 0.0); },
         {"{a        10.000          \n", "{b       -20.500          \n", "{c   1234567.891          \n",
          "{d         0.000          \n"}},
        {"next swath edge e-h and third bar i-l", kLx2, none,
         [](DataFile& f, const SurveyConfig&) {
             // Edge n uses four letters starting at 'a' + 4 × (n − 1): 1 gives a to d, 2 gives e
             // to h and 3 gives i to l. Each value goes in its own record with three decimals.
             // Edge 0 writes the single "{0" record shown in the swath start case.
             f.writeSwathEdge(2, 1, 2, 3, 4);
             f.writeSwathEdge(3, 1, 2, 3, 4);
             f.writeSwathEdge(4, 1, 2, 3, 4);  // no such edge: nothing written
         },
         {"{e         1.000          \n", "{f         2.000          \n", "{g         3.000          \n",
          "{h         4.000          \n", "{i         1.000          \n", "{j         2.000          \n",
          "{k         3.000          \n", "{l         4.000          \n"}},
        {"a value wider than its field shifts, the record keeps its length", kLx2, none,
         [](DataFile& f, const SurveyConfig&) { f.writeStationMark(123456789012.25); },
         {"S123456789012.25  09:05:07\n"}},
    };
}

// All cases share one file path in a temporary root.
class DataFileRecords : public ::testing::Test {
protected:
    TempDataRoot root;
    ManualClock clock{kTick};
    std::filesystem::path path = root.path() / "240315_007.RX2";

    // Opens the file with the base name 240315_007 and a fixed local time. These are the name in
    // the H record and the "09:05:07" times in the Z, S and time-mark records. It then runs the
    // writes and returns every byte.
    std::string write(const RecordCase& c) {
        SurveyConfig config = sampleConfig();
        c.configure(config);
        DataFile file(c.variant);
        file.setLocalTimeSource([] { return kLocalTime; });
        file.setBaseName("240315_007");
        EXPECT_TRUE(file.open(path));
        c.write(file, config);
        file.close();
        return readFile(path);
    }
};

TEST_F(DataFileRecords, EveryRecordTypeAndVariantDifference) {
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        // Removed so each case reads only the records it wrote itself.
        std::filesystem::remove(path);
        const std::size_t length = recordLength(c.variant);
        // Checks each expectation's length first, so a mistyped expected record fails with its own
        // message rather than as a mismatch.
        for (const std::string& record : c.expected) ASSERT_EQ(record.size(), length) << "bad expectation: " << record;
        const std::string bytes = write(c);
        // Records are split by fixed length, not at line feeds, because a reading may hold 0x0A
        // bytes, as in the EM61 case.
        EXPECT_EQ(splitRecords(bytes, length), c.expected);
    }
}

// The tag record opens every header: product tag, format version and the
// settings digits, which differ by variant.
TEST_F(DataFileRecords, TagRecordOfEveryVariant) {
    struct TagCase {
        const char* name;
        Variant variant;
        Configure configure;
        std::string expected;
    };
    // One sensor turns "LX2" into "LX1" and the last digit into 0. Orv model 1 adds "N" after
    // "LX2" and sets a settings digit to 1.
    const TagCase cases[] = {
        {"lx2 one sensor", kLx2, [](SurveyConfig& c) { c.sensorCountIndex = 0; },
         "VLXLX1  W108GPS00001 10   \n"},
        {"lx2 orv new model", kOrvLx2, [](SurveyConfig& c) { c.instrumentModel = 1; },
         "ORVLX2N W100GPS00011 11   \n"},
        {"mk2 velox", kMk2, none, "VLXMK2  W227GPS0000  1    \n"},
        {"em38", kEm38, none, "VLX38   W211GPS01023 1    \n"},
        {"em34-3 uses its reference in byte 19", kEm34, none, "VLX343  W214GPS01024 1    \n"},
        {"orv em38-mk2 keeps instrumentEnabled", kOrvEm38Mk2, [](SurveyConfig& c) { c.em38Mk2Model = 1; },
         "ORV382  W216GPS01021 1    \n"},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        // Reuses write with the new-file header and no expected list, and compares only the tag
        // record.
        const std::string bytes = write({c.name, c.variant, c.configure, writeNewHeader, {}});
        // RECORD_LENGTH fits every case here, since none uses the 24-byte Orv EM31 layout.
        EXPECT_EQ(bytes.substr(0, RECORD_LENGTH), c.expected);
    }
}

TEST_F(DataFileRecords, NameOverflowCarriesCharacters11To20IntoEveryLineRecord) {
    struct Case {
        std::string baseName;
        std::string nameField;  // bytes 1-10 of "H"
        std::string overflow;
    };
    // The H record keeps the first 10 characters of the name. Characters 11 to 20 are carried into
    // L records, so a 25-character name loses its last five. A name of 10 or fewer characters
    // leaves nothing to carry.
    const Case cases[] = {
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJ", "KLMNO"},
        {"ABCDEFGHIJ", "ABCDEFGHIJ", ""},
        {"SHORT", "SHORT     ", ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJ", "KLMNOPQRST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseName);
        std::filesystem::remove(path);
        SurveyConfig config = sampleConfig();
        config.surveyLine = u"LINE-0123456789";  // longer than the 12 characters kept
        DataFile file(kLx2);
        file.setLocalTimeSource([] { return kLocalTime; });
        file.setBaseName(c.baseName);
        ASSERT_TRUE(file.open(path));
        file.writeHeader(false, config, sampleHeaderValues());
        // Two line starts prove the carried characters appear in every L record, not only the
        // first.
        file.writeLineStart(config, sampleLineStartValues());
        file.writeLineStart(config, sampleLineStartValues());
        file.close();

        const auto records = splitRecords(readFile(path), RECORD_LENGTH);
        // 11 header records, then 10 records for each of the two line starts.
        ASSERT_EQ(records.size(), 11u + 10u + 10u);
        EXPECT_EQ(records[1].substr(1, 10), c.nameField);
        // The L record holds the first 12 characters of the survey line, then the carried name
        // characters.
        std::string expectedLine = "LLINE-0123456" + c.overflow;
        // Pads with spaces to one less than the record length, leaving the last byte for the line
        // feed.
        expectedLine.resize(RECORD_LENGTH - 1, ' ');
        EXPECT_EQ(records[11], expectedLine + kLf);
        EXPECT_EQ(records[21], expectedLine + kLf);
        // Reports true only when the base name had characters beyond the tenth.
        EXPECT_EQ(file.nameOverflowInUse(), !c.overflow.empty());
    }
}

}  // namespace
}  // namespace velox::test

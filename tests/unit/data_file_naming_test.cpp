// Proposing a data file name, recognising existing files, and creating a
// data file through a scripted save-file dialog.

#include <deque>

#include "data_file_test_support.h"
#include "logging/data_file_naming.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace velox::test {
namespace {

// Both variants use the same instrument but different product lines. The Velox one yields the
// ".RX2" extension and the product name "Velox61LX2". The Orv one yields ".TX2".
constexpr Variant kLx2{InstrumentType::Em61Lx2, ProductLine::Velox};
constexpr Variant kOrvLx2{InstrumentType::Em61Lx2, ProductLine::Orv};

// Creates or overwrites the file with the given bytes, empty by default. This is enough to make a
// name count as taken in its folder.
void touch(const std::filesystem::path& path, const std::string& bytes = "") { writeFile(path, bytes); }

// Proposed names are a six-digit date from the local time, an underscore and a three-digit number.
// With kLocalTime the date part is 240315.
TEST(DataFileNaming, ProposesTheFirstFreeNumberOfTheDay) {
    TempDataRoot root;
    const std::filesystem::path folder = root.path() / "data";
    const DataFileKind kind = dataFileKind(kLx2, 1);

    // The folder does not exist before this call. The proposal creates it and, finding no files,
    // proposes number 000.
    EXPECT_EQ(proposeDataFileName(folder, kind, kLocalTime), "240315_000");
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the data folder is created";

    // Only names with the same date and the kind's extension block a number. 240315_002.T61 has
    // another extension and 240314_002.RX2 another date, so 002 stays free while 000, 001, 003 and
    // 004 are taken.
    for (const char* name : {"240315_000.RX2", "240315_001.RX2", "240315_003.RX2", "240315_004.RX2",
                             "240315_002.T61", "240314_002.RX2"})
        touch(folder / name);
    EXPECT_EQ(proposeDataFileName(folder, kind, kLocalTime), "240315_002") << "a gap is filled, not skipped";

    // A new date restarts the numbering. Year 2031, month 1, day 2 gives the date part 310102, and
    // none of the 240315 or 240314 files block it.
    const LocalTime newYear{2031, 1, 2, 0, 0, 0, 0};
    EXPECT_EQ(proposeDataFileName(folder, kind, newYear), "310102_000");
}

TEST(DataFileNaming, PositionsOnlyNamesCountInEitherCase) {
    TempDataRoot root;
    // With instrumentEnabled 0 the kind's extension is lower-case ".gxy", but the dialog's default
    // extension is "GXY", as the table in DialogFiltersAndExtensionsByVariant shows. A file can
    // therefore appear under either case.
    const DataFileKind kind = dataFileKind(kLx2, 0);
    touch(root.path() / "240315_000.GXY");  // as the dialog's default extension names it
    // 000 upper-case and 001 lower-case both count as taken, so the first free number is 002.
    touch(root.path() / "240315_001.gxy");
    EXPECT_EQ(proposeDataFileName(root.path(), kind, kLocalTime), "240315_002");
}

TEST(DataFileNaming, WhenAllNamesOfTheDayAreTakenOnlyTheDateIsProposed) {
    TempDataRoot root;
    // 32 bytes hold "240315_999.RX2" and its terminator with room to spare.
    char name[32];
    // Takes all thousand numbers of the day, 000 through 999.
    for (int n = 0; n <= 999; ++n) {
        std::snprintf(name, sizeof name, "240315_%03d.RX2", n);
        touch(root.path() / name);
    }
    // With no number left, the proposal is the date and the underscore with no number after them.
    EXPECT_EQ(proposeDataFileName(root.path(), dataFileKind(kLx2, 1), kLocalTime), "240315_");
}

// Each pair of variant and instrumentEnabled value decides four dialog fields. The EM38 case has
// an empty filter text and pattern. The instrumentEnabled 0 case pairs a lower-case extension with
// an upper-case pattern and default extension.
TEST(DataFileNaming, DialogFiltersAndExtensionsByVariant) {
    struct Case {
        Variant variant;
        int instrumentEnabled;
        DataFileKind expected;
    };
    const Case cases[] = {
        {kLx2, 1, {".RX2", "VLX61LX2 Files (*.RX2)", "*.RX2", "RX2"}},
        {kOrvLx2, 1, {".TX2", "Orv61LX2 Files (*.TX2)", "*.TX2", "TX2"}},
        {{InstrumentType::Em31Mk2, ProductLine::Orv}, 1, {".H31", "Orv31 Files (*.H31)", "*.H31", "H31"}},
        {{InstrumentType::Em34_3, ProductLine::Velox}, 1, {".T34", "VLX34-3 Files (*.T34)", "*.T34", "T34"}},
        {{InstrumentType::Em38, ProductLine::Velox}, 1, {".T38", "", "", "T38"}},
        {{InstrumentType::Grad601, ProductLine::Orv}, 1, {".601", "Orv601 Files (*.601)", "*.601", "601"}},
        {{InstrumentType::Em38Mk2, ProductLine::Orv}, 0, {".gxy", "VLXGXY Files (*.GXY)", "*.GXY", "GXY"}},
    };
    for (const Case& c : cases) {
        const DataFileKind kind = dataFileKind(c.variant, c.instrumentEnabled);
        // Labels any failure with the expected extension, since the loop otherwise gives no clue
        // which case failed.
        SCOPED_TRACE(c.expected.extension);
        EXPECT_EQ(kind.extension, c.expected.extension);
        EXPECT_EQ(kind.filterText, c.expected.filterText);
        EXPECT_EQ(kind.filterPattern, c.expected.filterPattern);
        EXPECT_EQ(kind.defaultExtension, c.expected.defaultExtension);
    }
}

TEST(DataFileNaming, BaseNameRunsFromTheLastSeparatorToTheFirstDot) {
    EXPECT_EQ(baseName("/home/op/data/240315_007.RX2"), "240315_007");
    // The search for the dot starts after the last separator, so the dots in "field.day.2" are
    // ignored. In "site.A.RX2" the first dot ends the name, giving "site".
    EXPECT_EQ(baseName("/home/op/field.day.2/site.A.RX2"), "site");
    // A name without any dot is the whole last path component.
    EXPECT_EQ(baseName("/home/op/noextension"), "noextension");
    // The two UTF-8 bytes of the u-umlaut become the single byte 0xFC. The result is narrowed to
    // one byte per character, not kept as UTF-8.
    EXPECT_EQ(baseName(u8"/data/Z\u00FCrich.RX2"), "Z\xFCrich") << "one byte per character";
}

// An existing file is the program's when it starts with one of the
// variant's product tags, the whole tag field compared: tags that begin
// alike (the EM38's and the EM38-MK2's) are told apart, and a tag with its
// first letter lower-case (a continuation header) still counts.
TEST(DataFileNaming, ExistingFilesAreRecognisedByTheirWholeProductTag) {
    using enum InstrumentType;
    constexpr ProductLine velox = ProductLine::Velox;
    constexpr ProductLine orv = ProductLine::Orv;
    struct Case {
        Variant variant;
        std::string head;
        bool own;
    };
    // The tag field is nine characters including its last letter. "VLX31" followed by four spaces
    // therefore fails where the same text ending in W passes. The Velox LX2 variant accepts both
    // "VLXLX2  W" and "VLXLX1N W", so one variant can own more than one tag. A leading extra
    // character or nine zero bytes never match.
    const Case cases[] = {
        {{Em38, velox}, "VLX38   W", true},
        {{Em38, velox}, "vLX38   W", true},
        {{Em38, velox}, "VLX38MK2W", false},
        {{Em38, velox}, "vLX38MK2W", false},
        {{Em38Mk2, velox}, "VLX38MK2W", true},
        {{Em38Mk2, velox}, "vLX38MK2W", true},
        {{Em38Mk2, velox}, "VLX38   W", false},
        {{Em38, velox}, "ORV38   W", false},
        {{Em38, orv}, "ORV38   W", true},
        {{Em38, orv}, "ORV382  W", false},
        {{Em38, orv}, "VLX38   W", false},
        {{Em38Mk2, orv}, "ORV382  W", true},
        {{Em38Mk2, orv}, "ORV38   W", false},
        {{Em38Mk2, orv}, "VLX38MK2W", false},
        {{Em61Lx2, velox}, "VLXLX2  W", true},
        {{Em61Lx2, velox}, "VLXLX1N W", true},
        {{Em61Lx2, velox}, "vLXLX2  W", true},
        {{Em61Lx2, velox}, "ORVLX2  W", false},
        {{Em61Lx2, velox}, "XVLXLX2  W", false},  // the tag starts the file
        {{Em61Lx2, velox}, "VLXLX3  W", false},
        {{Em61Lx2, velox}, "VLXMK2  W", false},
        {{Em61Mk2, velox}, "VLXMK2  W", true},
        {{Em61Mk2, orv}, "ORVMK2H W", true},
        {{Em31Mk2, velox}, "VLX31   W", true},
        {{Em31Mk2, velox}, "VLX31    ", false},
        {{Em34_3, velox}, "VLX343  W", true},
        {{Grad601, velox}, "VLX601 AW", true},
        {{Grad601, velox}, std::string(9, '\0'), false},
    };
    for (const Case& c : cases) {
        // Joins the head, the instrument name and the product line so a failing case can be told
        // apart in the loop.
        SCOPED_TRACE(c.head + " " + instrumentName(c.variant.instrumentType) +
                     (c.variant.productLine == velox ? " Velox" : " Orv"));
        EXPECT_EQ(isOwnDataFile(c.variant, c.head), c.own);
        // What follows the tag field does not matter.
        EXPECT_EQ(isOwnDataFile(c.variant, c.head + "211GPS0"), c.own);
    }
}

// The product name joins the product line with an instrument designation, for example "Orv" and
// "34-3" giving "Orv34-3".
TEST(DataFileNaming, NotFromThisProgramNamesTheProduct) {
    EXPECT_EQ(notFromThisProgramMessage(kLx2), "File not from Velox61LX2 program");
    EXPECT_EQ(notFromThisProgramMessage({InstrumentType::Em31Mk2, ProductLine::Velox}), "File not from Velox31 program");
    EXPECT_EQ(notFromThisProgramMessage({InstrumentType::Em34_3, ProductLine::Orv}), "File not from Orv34-3 program");
    EXPECT_EQ(notFromThisProgramMessage({InstrumentType::Grad601, ProductLine::Orv}), "File not from Orv601 program");
}

// Answers the save-file dialog from a script; an empty answer cancels.
class ScriptedPicker : public DataFilePicker {
public:
    // Records every request before answering, so tests can inspect the title, the proposed name
    // and the folder even when the answer cancels.
    std::optional<std::filesystem::path> chooseSaveFile(const SaveFileRequest& request) override {
        requests.push_back(request);
        // Once the script is used up, every further request is cancelled. A scripted entry holding
        // nullopt cancels as well.
        if (answers.empty()) return std::nullopt;
        // Answers are used front first, one per request, so a second dialog gets the second
        // answer.
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<SaveFileRequest> requests;
};

class CreateDataFile : public ::testing::Test {
protected:
    TempDataRoot root;
    ManualClock clock{kTick};
    RecordingMessages messages;
    ScriptedPicker picker;
    // sampleConfig's data folder is replaced in the constructor, so proposals and the dialog's
    // initial folder point into the temporary root.
    SurveyConfig config = sampleConfig();
    std::filesystem::path folder = root.path() / "surveys";
    // A folder distinct from the configured one. This lets tests see whether the folder of the
    // chosen file is remembered.
    std::filesystem::path chosenFolder = root.path() / "site A";

    CreateDataFile() {
        config.dataFolder = fromUtf8(folder.string());
        // Both folders exist before any test, so files can be touched in them and dialog answers
        // can point inside them.
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(chosenFolder);
    }

    // Gives the file and the creation the same fixed local time, so the proposed name and the
    // dated records repeat from run to run. The result is createDataFile's status:
    // DATA_FILE_CREATED, DATA_FILE_NOT_CREATED or DATA_FILE_CONTINUE.
    int create(const Variant& variant, DataFile& file) {
        file.setLocalTimeSource([] { return kLocalTime; });
        DataFileCreation creation{variant, config, file, picker, messages, sampleHeaderValues(),
                                  sampleLineStartValues(), [] { return kLocalTime; }};
        return createDataFile(creation);
    }
};

TEST_F(CreateDataFile, ANewFileGetsItsHeaderGroupTheSettingsAreSavedAndTheFileStaysOpen) {
    // The typed name has no extension. The created path gets ".RX2" from the kind, as the check on
    // the created file shows.
    picker.answers = {chosenFolder / "240315_000"};  // typed without extension
    DataFile file(kLx2, &messages);
    EXPECT_EQ(create(kLx2, file), DATA_FILE_CREATED);

    ASSERT_EQ(picker.requests.size(), 1u);
    const SaveFileRequest& request = picker.requests[0];
    EXPECT_EQ(request.title, "Create Data File");
    EXPECT_EQ(request.proposedName, "240315_000");
    // The dialog opens in the configured folder, not in the one the answer later picks.
    EXPECT_EQ(request.initialFolder, folder);
    EXPECT_EQ(request.kind.filterText, "VLX61LX2 Files (*.RX2)");
    EXPECT_EQ(request.kind.defaultExtension, "RX2");

    const std::filesystem::path created = chosenFolder / "240315_000.RX2";
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.path(), created);
    EXPECT_EQ(file.baseName(), "240315_000");
    // After a successful creation, config.dataFolder holds the folder of the chosen file.
    EXPECT_EQ(toUtf8(config.dataFolder), chosenFolder.string()) << "the chosen folder is remembered";
    EXPECT_TRUE(std::filesystem::exists(settingsFilePath(settingsStem(kLx2))));

    file.writeEvent(u"$STARTED");  // the reopened file appends at its end
    file.close();
    const auto records = splitRecords(readFile(created), RECORD_LENGTH);
    // The file holds 11 header records, 10 line-start records and one time mark, all written by
    // createDataFile, then the event written here. So index 11 starts the line group, 21 is the
    // time mark and 22 is the event.
    ASSERT_EQ(records.size(), 11u + 10u + 1u + 1u);
    EXPECT_EQ(records[0].substr(0, 9), "VLXLX2  W");
    EXPECT_EQ(records[1].substr(0, 11), "H240315_000");
    EXPECT_EQ(records[11][0], REC_LINE);
    EXPECT_EQ(records[21][0], REC_TIME_MARK);
    EXPECT_EQ(records[22].substr(0, 9), "X$STARTED");
    EXPECT_TRUE(messages.shown().empty());
}

// No answers are scripted, so the first request is cancelled. Nothing opens and no message is
// shown.
TEST_F(CreateDataFile, CancellingOpensNothing) {
    DataFile file(kLx2, &messages);
    EXPECT_EQ(create(kLx2, file), DATA_FILE_NOT_CREATED);
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(CreateDataFile, ExistingFilesAreContinuedOnlyWhenTheyAreThisProducts) {
    struct Case {
        const char* name;
        std::string contents;
        int result;
        bool reported;
    };
    // A nine-byte head carrying the Velox LX2 tag is continued, and so is the three-byte "VLX". A
    // CSV file, and a file tagged for the EM61-MK2, are refused with one information message.
    const Case cases[] = {
        {"own file", "VLXLX2  W108GPS00001 11   \n", DATA_FILE_CONTINUE, false},
        {"shorter than the prefix: left to the continuation check", "VLX", DATA_FILE_CONTINUE, false},
        {"another program's file", "Station,Easting,Northing\n1,2,3\n", DATA_FILE_NOT_CREATED, true},
        {"another instrument's file", "VLXMK2  W227GPS0000  1    \n", DATA_FILE_NOT_CREATED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's messages and picker answers persist across loop passes, so both are reset
        // for each case.
        messages.clear();
        const std::filesystem::path existing = chosenFolder / "old.RX2";
        touch(existing, c.contents);
        picker.answers = {existing};
        DataFile file(kLx2, &messages);
        EXPECT_EQ(create(kLx2, file), c.result);
        EXPECT_EQ(readFile(existing), c.contents) << "nothing is written into an existing file here";
        // Only a continued file is left open. A refused one is never opened.
        EXPECT_EQ(file.isOpen(), c.result == DATA_FILE_CONTINUE);
        if (c.reported) {
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_EQ(messages.shown()[0].title, "INFORMATION");
            EXPECT_EQ(messages.shown()[0].text, "File not from Velox61LX2 program");
        } else {
            EXPECT_TRUE(messages.shown().empty());
            // A continued file takes its base name from the chosen path, "old.RX2" giving "old".
            EXPECT_EQ(file.baseName(), "old");
        }
    }
}

// The Orv line never continues an existing file. It warns and asks again, and the new request
// proposes 240315_001 because 000 is taken in the configured folder.
TEST_F(CreateDataFile, OrvLineRefusesAnExistingFileAndAsksAgainWithAFreshProposal) {
    touch(folder / "240315_000.TX2", "ORVLX2  W100GPS00001 11   \n");
    picker.answers = {folder / "240315_000.TX2", folder / "240315_001.TX2"};
    DataFile file(kOrvLx2, &messages);
    EXPECT_EQ(create(kOrvLx2, file), DATA_FILE_CREATED);

    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, "WARNING");
    EXPECT_EQ(messages.shown()[0].text, "The file already exisits. Please enter another name");
    ASSERT_EQ(picker.requests.size(), 2u);
    EXPECT_EQ(picker.requests[1].proposedName, "240315_001");
    EXPECT_EQ(file.path(), folder / "240315_001.TX2");
    // The refused file is left byte for byte as it was.
    EXPECT_EQ(readFile(folder / "240315_000.TX2"), "ORVLX2  W100GPS00001 11   \n");
}

TEST_F(CreateDataFile, AFileThatCannotBeOpenedIsReportedNotPretended) {
    // The parent folder does not exist, so opening fails. The result is DATA_FILE_NOT_CREATED and
    // a single message titled "Data File".
    picker.answers = {root.path() / "no such folder" / "240315_000.RX2"};
    DataFile file(kLx2, &messages);
    EXPECT_EQ(create(kLx2, file), DATA_FILE_NOT_CREATED);
    EXPECT_FALSE(file.isOpen());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, "Data File");
}

}  // namespace
}  // namespace velox::test

// How groups reach the file: one group never interleaves with another
// thread's, and a failed write leaves whole records, counts what was lost
// and tells the operator once.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "data_file_test_support.h"
#include "file_size_limit.h"

namespace velox::test {
namespace {

constexpr Variant kLx2{InstrumentType::Em61Lx2, ProductLine::Velox};
const std::string kSentence60 = "$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M*7";

class DataFileWrites : public ::testing::Test {
protected:
    TempDataRoot root;
    ManualClock clock{kTick};
    RecordingMessages messages;
    std::filesystem::path path = root.path() / "240315_000.RX2";

    void writeGpsGroup(DataFile& file, long count) {
        file.writeGpsSentence(kSentence60, clock.tick, REC_GPS_FIRST, REC_GPS_CONTINUATION, REC_GPS_TRAILER, ' ',
                              count);
    }
};

// Sets or clears the append-only attribute of a file (its end can then not be
// cut off); false where the file system or the user cannot.
bool setAppendOnly(const std::filesystem::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// The record types that follow the first record of each group, in order.
const std::map<char, std::string> kGroupTails = {
    {REC_GPS_FIRST, "##!"},
    {REC_LINE, "BAZOOOOII"},
    {REC_EVENT, ""},
    {'T', ""},
};

TEST_F(DataFileWrites, TwoThreadsWritingAtFullSpeedNeverInterleaveInsideAGroup) {
    constexpr int kGroupsPerThread = 3000;
    DataFile file(kLx2, &messages);
    ASSERT_TRUE(file.open(path));
    const SurveyConfig config = sampleConfig();

    std::thread gps([&] {
        for (int i = 0; i < kGroupsPerThread; ++i) writeGpsGroup(file, i);
    });
    const std::string reading(16, 'T');
    for (int i = 0; i < kGroupsPerThread; ++i) {
        if (i % 10 == 0) {
            file.writeLineStart(config, sampleLineStartValues());
        } else if (i % 10 == 1) {
            file.writeEvent(u"PAUSED");
        } else {
            file.writeReading(reading, clock.tick);
        }
    }
    gps.join();
    file.close();

    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size() % RECORD_LENGTH, 0u);
    const auto records = splitRecords(bytes, RECORD_LENGTH);
    std::map<char, int> groups;
    for (std::size_t i = 0; i < records.size();) {
        ASSERT_EQ(records[i].back(), '\n') << "record " << i;
        const char type = records[i][0];
        const auto tail = kGroupTails.find(type);
        ASSERT_NE(tail, kGroupTails.end()) << "record " << i << " starts no group: " << records[i];
        ++groups[type];
        for (std::size_t k = 0; k < tail->second.size(); ++k) {
            ASSERT_LT(i + 1 + k, records.size());
            ASSERT_EQ(records[i + 1 + k][0], tail->second[k]) << "group at record " << i << " broken";
        }
        i += 1 + tail->second.size();
    }
    EXPECT_EQ(groups[REC_GPS_FIRST], kGroupsPerThread);
    EXPECT_EQ(groups[REC_LINE], kGroupsPerThread / 10);
    EXPECT_EQ(groups[REC_EVENT], kGroupsPerThread / 10);
    EXPECT_EQ(groups['T'], kGroupsPerThread * 8 / 10);
    EXPECT_FALSE(file.writeHealth().failing);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(DataFileWrites, AFullDiskIsDetectedTheFileEndsOnAWholeRecordAndTheOperatorIsToldOnce) {
    DataFile file(kLx2, &messages);
    ASSERT_TRUE(file.open(path));
    file.writeEvent(u"$STARTED");
    const std::uintmax_t whole = std::filesystem::file_size(path);
    {
        FileSizeLimit full(whole + 20);  // 20 bytes of a group get in before the disk is full
        writeGpsGroup(file, 1);
        EXPECT_EQ(std::filesystem::file_size(path), whole) << "the part of the group that got in is cut off";
        WriteHealth health = file.writeHealth();
        EXPECT_TRUE(health.failing);
        EXPECT_EQ(health.lostRecords, 4u);
        EXPECT_FALSE(health.lastError.empty());
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].title, "Data File");
        EXPECT_NE(messages.shown()[0].text.find("Records are being lost"), std::string::npos);
        EXPECT_LE(messages.shown()[0].text.size(), 255u);

        file.writeEvent(u"PAUSED");
        file.writeEvent(u"$STARTED");
        EXPECT_EQ(messages.shown().size(), 1u) << "one message per failure episode, not per record";
        EXPECT_EQ(file.writeHealth().lostRecords, 6u);
    }
    file.writeEvent(u"$STARTED");
    WriteHealth health = file.writeHealth();
    EXPECT_FALSE(health.failing) << "a successful write ends the episode";
    EXPECT_EQ(health.lostRecords, 6u);

    {
        FileSizeLimit full(std::filesystem::file_size(path));
        file.writeEvent(u"PAUSED");
    }
    EXPECT_EQ(messages.shown().size(), 2u) << "a new episode is reported again";
    file.close();

    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 2 * RECORD_LENGTH);
    EXPECT_EQ(bytes.substr(0, 9), "X$STARTED");
    EXPECT_EQ(bytes.substr(RECORD_LENGTH, 9), "X$STARTED");
}

TEST_F(DataFileWrites, AFailureOnTheGpsThreadIsShownLaterOnTheCreatingThread) {
    DataFile file(kLx2, &messages);
    ASSERT_TRUE(file.open(path));
    {
        FileSizeLimit full(0);
        std::thread gps([&] { writeGpsGroup(file, 1); });
        gps.join();
    }
    EXPECT_TRUE(file.writeHealth().failing);
    EXPECT_TRUE(messages.shown().empty()) << "a reader thread never opens a dialog";
    file.reportPendingFailure();
    EXPECT_EQ(messages.shown().size(), 1u);
    file.reportPendingFailure();
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(DataFileWrites, ReopenKeepsAppendingAndTheFileIsNotShared) {
    DataFile file(kLx2, &messages);
    ASSERT_TRUE(file.open(path));
    file.writeEvent(u"$STARTED");

    DataFile other(kLx2);
    EXPECT_FALSE(other.open(path)) << "a second logger must not write into the open file";

    ASSERT_TRUE(file.reopen());
    file.writeEvent(u"PAUSED");
    file.close();
    EXPECT_FALSE(file.isOpen());
    file.writeEvent(u"LOST");  // no file open: nothing happens

    const auto records = splitRecords(readFile(path), RECORD_LENGTH);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].substr(0, 9), "X$STARTED");
    EXPECT_EQ(records[1].substr(0, 7), "XPAUSED");
    EXPECT_TRUE(other.open(path)) << "closed files can be opened again";
}

}  // namespace
}  // namespace velox::test

namespace velox::test {
namespace {

std::vector<std::string> recordTypes(const std::filesystem::path& path) {
    std::vector<std::string> out;
    for (const std::string& r : splitRecords(readFile(path), RECORD_LENGTH)) out.push_back(r.substr(0, 9));
    return out;
}

// The file's path cannot be opened (the file moved aside and a folder in its
// place) when the file is closed and opened again at a pause: it stays the
// survey's file, every group is counted as lost, and once the path is back
// writing resumes at the end of the same file.
TEST_F(DataFileWrites, AFileThatCannotBeOpenedAgainStaysTheSurveysAndCountsWhatItLoses) {
    DataFile file(kLx2, &messages);
    ASSERT_TRUE(file.open(path));
    file.writeEvent(u"$STARTED");
    const std::filesystem::path aside = root.path() / "aside.RX2";
    std::filesystem::rename(path, aside);
    std::filesystem::create_directory(path);

    EXPECT_FALSE(file.reopen());
    EXPECT_TRUE(file.isOpen()) << "still the survey's file";
    EXPECT_FALSE(file.writable());
    EXPECT_EQ(file.path(), path);
    writeGpsGroup(file, 1);
    file.writeEvent(u"PAUSED");
    WriteHealth health = file.writeHealth();
    EXPECT_TRUE(health.failing);
    EXPECT_EQ(health.lostRecords, 5u) << "the GPS group's four records and the event";
    EXPECT_NE(health.lastError.find("could not be opened again"), std::string::npos) << health.lastError;
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_FALSE(file.recover()) << "the path is still taken";
    EXPECT_EQ(messages.shown().size(), 1u) << "one message for the whole episode";

    std::filesystem::remove(path);
    std::filesystem::rename(aside, path);
    EXPECT_TRUE(file.recover());
    EXPECT_TRUE(file.writable());
    file.writeEvent(u"$STARTED");
    file.close();
    EXPECT_FALSE(file.writeHealth().failing);
    EXPECT_EQ(file.writeHealth().lostRecords, 5u);
    EXPECT_EQ(recordTypes(path), (std::vector<std::string>{"X$STARTED", "X$STARTED"}));
}

// A short write whose part cannot be cut off (the file is append-only): the
// file takes nothing more, since every record after the part would be out of
// step; the groups are counted as lost until the end is repaired, and the
// repaired file ends on whole records again.
TEST_F(DataFileWrites, AGroupWhosePartCannotBeCutOffStopsTheFileUntilItsEndIsRepaired) {
    DataFile file(kLx2, &messages);
    ASSERT_TRUE(file.open(path));
    file.writeEvent(u"$STARTED");
    const std::uintmax_t whole = std::filesystem::file_size(path);
    if (!setAppendOnly(path, true)) GTEST_SKIP() << "no append-only attribute on this file system";
    {
        FileSizeLimit full(whole + 20);
        writeGpsGroup(file, 1);
    }
    EXPECT_EQ(std::filesystem::file_size(path), whole + 20) << "the part stays: it could not be cut off";
    EXPECT_FALSE(file.writable());
    EXPECT_NE(file.writeHealth().lastError.find("could not be repaired"), std::string::npos);
    ASSERT_EQ(messages.shown().size(), 1u);
    file.writeEvent(u"PAUSED");
    EXPECT_EQ(std::filesystem::file_size(path), whole + 20) << "nothing is appended after the part";
    EXPECT_EQ(file.writeHealth().lostRecords, 5u);
    EXPECT_FALSE(file.recover());

    ASSERT_TRUE(setAppendOnly(path, false));
    EXPECT_TRUE(file.recover());
    EXPECT_EQ(std::filesystem::file_size(path), whole);
    file.writeEvent(u"$STARTED");
    file.close();
    EXPECT_EQ(recordTypes(path), (std::vector<std::string>{"X$STARTED", "X$STARTED"}));
    EXPECT_EQ(messages.shown().size(), 1u);
}

// The GPS thread writes its groups at full speed while logging pauses: each
// group is either before the pause's event or not written at all, until
// logging starts again.
TEST_F(DataFileWrites, NoGpsGroupFollowsThePauseEvent) {
    DataFile file(kLx2, &messages);
    ASSERT_TRUE(file.open(path));
    std::atomic<bool> stop{false};
    std::atomic<long> groups{0};
    std::thread gps([&] {
        while (!stop) {
            writeGpsGroup(file, groups++);
            file.writeReaderEvent(u"GPS CONN BRK");
        }
    });
    while (groups < 50) std::this_thread::yield();
    file.refuseGpsGroups();
    file.writeEvent(u"PAUSED");
    const long atPause = groups;
    while (groups < atPause + 50) std::this_thread::yield();
    file.writeEvent(u"$STARTED");
    file.acceptGpsGroups();
    const long atStart = groups;
    while (groups < atStart + 50) std::this_thread::yield();
    stop = true;
    gps.join();
    file.close();

    const std::vector<std::string> types = recordTypes(path);
    const auto paused = std::find(types.begin(), types.end(), "XPAUSED  ");
    const auto started = std::find(types.begin(), types.end(), "X$STARTED");
    ASSERT_NE(paused, types.end());
    ASSERT_NE(started, types.end());
    EXPECT_GT(paused - types.begin(), 0) << "groups before the pause are written";
    EXPECT_EQ(started - paused, 1) << "nothing of the GPS thread between the pause and the new start";
    EXPECT_GT(types.end() - started, 1) << "groups after the new start are written";
}

}  // namespace
}  // namespace velox::test

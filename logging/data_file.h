#pragma once
// The open survey data file and its record writers.
//
// Each writer composes its whole record group in memory and appends it with
// one write() on a descriptor opened with O_APPEND, so the GPS reader thread
// and the user-interface thread never interleave inside a group. A write that
// fails or stops short is detected: the file is cut back to where the group
// began (so it still ends on a whole record), the lost records are counted,
// and the operator is told once per failure episode. Closing the file, and
// the close-and-reopen after a header group or a pause, flush it to the disk.
//
// A file once opened stays the survey's file until it is closed, even while
// it cannot be written: when it could not be opened again, or its end could
// not be cut back (appending then would misalign every record after it),
// each group is counted as lost instead, and recover() tries to open and
// repair it so that writing resumes at the last whole group.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

#include "config/survey_config.h"
#include "acquisition/survey_record_sink.h"
#include "config/variant.h"
#include "logging/data_file_format.h"
#include "platform/clock.h"

namespace velox {

class OperatorMessages;

// Local wall-clock time, used only for the date and time records.
struct LocalTime {
    int year = 2000;  // four digits
    int month = 1;    // 1-12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};
LocalTime localTimeNow();
using LocalTimeSource = std::function<LocalTime()>;

// Run-time values recorded in a header besides the settings.
struct HeaderValues {
    double workingGpsOffsetY = 0.0;
    int handshakeMode = -1;  // EM61-MK2 only
    double referenceEasting = 0.0;
    double referenceNorthing = 0.0;
    int utmZone = 0;
    std::array<double, 6> previousCalibration{};  // EM38-MK2: values in force before the last calibration
};

// Run-time values recorded at the start of a line besides the settings.
struct LineStartValues {
    double stationIncrement = 1.0;
    std::array<double, 4> previousNullValues{};
    double previousFilterFactorLeft = 0.0;
    double previousFilterFactorRight = 0.0;
};

// One reading record: the variant's reading bytes (everything before the
// tick; space-padded when shorter, cut when longer) and its tick.
struct ReadingRecord {
    std::string_view bytes;
    Tick tick = 0;
};

// What the logging screen shows about the file's writes. `failing` stays
// set from a failed write until a write succeeds again.
struct WriteHealth {
    bool failing = false;
    uint64_t lostRecords = 0;  // since the file was opened
    std::string lastError;     // empty until a write has failed
    // Readings read while logging that never reached a writer, since the
    // file was opened: the program did not take them in time.
    uint64_t readingsLost = 0;
    // Manual readings whose closing position did not come before the pause.
    uint64_t unclosedManualReadings = 0;
};

inline constexpr std::string_view WRITE_FAILURE_TITLE = "Data File";
inline constexpr std::string_view READINGS_LOST_TEXT =
    "The program fell behind the instrument:\r\nreadings taken while logging were not written.\r\n"
    "The number lost stays on the logging screen.";

class DataFile final : public SurveyRecordSink {
public:
    // The variant fixes the record length and the records of each group.
    // `messages` (may be null) is how write failures reach the operator; it
    // is called only on the thread that created the DataFile.
    explicit DataFile(const Variant& variant, OperatorMessages* messages = nullptr);
    ~DataFile() override;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Opens (creating when missing) for reading and appending, no sharing:
    // fails when another program holds the file. Clears the write health.
    bool open(const std::filesystem::path& path);
    // Flushes to the disk and closes; the survey has no file afterwards.
    void close();
    // Flushes to the disk, closes and opens again at the end: after each
    // header group and at each pause, so that what was written is on disk.
    // When it cannot be opened again the file stays the survey's (see above).
    bool reopen();
    // A survey file that cannot be written is opened again and its end
    // repaired; true when the file can be written (at once when it could).
    bool recover();
    // A file continued after a power cut may end in part of a record: its end
    // is cut back to the last whole record, so that what is appended stays in
    // step with the records. When it cannot be cut, the file takes nothing
    // until recover() repairs it, as after a group that could not be cut off.
    void cutToWholeRecords();
    // The survey has a file (opened and not closed), writable or not.
    bool isOpen() const;
    // The file takes groups now.
    bool writable() const;
    // For readers of the open file (review, append check); -1 when closed
    // or not open again yet.
    int descriptor() const;

    const std::filesystem::path& path() const { return path_; }
    const std::string& baseName() const { return baseName_; }
    void setBaseName(std::string name) { baseName_ = std::move(name); }
    // Characters 11 to 20 of the base name when it is longer than 10; set by writeHeader.
    const std::string& nameOverflow() const { return nameOverflow_; }
    bool nameOverflowInUse() const { return !nameOverflow_.empty(); }
    std::size_t recordLength() const { return recordLength_; }
    const Variant& variant() const { return variant_; }

    // The logging window: readings time-stamped from its start (Go) up to,
    // not including, its end (the millisecond of Pause or of the limit of
    // positions) belong to the survey, however late the window comes to
    // them; what was read in the pause's own millisecond counts as after it.
    // Readings and GPS sentences time-stamped before the start are not
    // written. Setting the start opens the window.
    void setLoggingStartTick(Tick tick);
    void closeLoggingWindow(Tick end);
    // True when `tick` lies in the current or last logging window.
    bool inLoggingWindow(Tick tick) const override;
    // GPS groups (and the GPS link-break event) are taken only between these
    // two: a group that a reader thread is writing when logging pauses is
    // either in the file before the pause's own event, or not written.
    void acceptGpsGroups();
    void refuseGpsGroups();
    Tick loggingStartTick() const { return loggingStartTick_.load(); }
    // True when `tick` is not earlier than the last start of logging
    // (compared across the wrap of the tick counter).
    bool isAtOrAfterLoggingStart(Tick tick) const override;

    // The record writers. Each appends one group with one write; none
    // writes when no file is open.
    void writeHeader(bool continuing, const SurveyConfig& config, const HeaderValues& values);
    void writeLineStart(const SurveyConfig& config, const LineStartValues& values);
    void writeTimeMark();
    void writeStationMark(double stationValue);
    void writeEvent(std::u16string_view text, char type = REC_EVENT);
    // An event of a reader thread: written only while GPS groups are taken.
    void writeReaderEvent(std::u16string_view text) override;
    // False when the group was not taken (before the start of logging, or
    // while GPS groups are refused).
    bool writeGpsSentence(std::string_view sentence, Tick tick, char firstType, char continuationType, char trailerType,
                          char status, long sentenceCount);
    // A GPS group of the readers, in the records of its kind.
    bool writeGpsGroup(std::string_view sentence, Tick tick, GpsGroupKind kind, char status,
                       long sentenceCount) override;
    void writeReading(std::string_view readingBytes, Tick tick) override;
    // Several readings written together (an EM38-MK2 burst, the readings of an EM34-3 Manual station).
    void writeReadings(std::span<const ReadingRecord> readings);
    void writeNullOffsets(const std::array<double, 4>& offsets, const std::array<double, 4>& previousOffsets);
    void writeFilterFactors(double left, double right, double previousLeft, double previousRight);
    void writeCalibrationValues(const std::array<double, 6>& values, const std::array<double, 6>& previousValues);
    void writeSwathEdge(int n, double leftX, double leftY, double rightX, double rightY);

    // Readings read while logging that never reached a writer: counted,
    // told once per file and kept on screen (any thread).
    void countReadingsLost(uint64_t readings) override;
    // A Manual reading's closing position did not come before the pause.
    void countUnclosedManualReading();

    WriteHealth writeHealth() const;
    // Shows the write-failure message if a failure on another thread has
    // not been reported yet. Call on the creating thread (the logging timer
    // does); writers on that thread do it themselves.
    void reportPendingFailure();

    void setLocalTimeSource(LocalTimeSource source) { localTime_ = std::move(source); }

private:
    std::string composeHeader(bool continuing, const SurveyConfig& config, const HeaderValues& values);
    std::string tagRecord(bool continuing, const SurveyConfig& config) const;
    std::string nameRecord(const SurveyConfig& config) const;
    std::string gpsSetupRecord(const SurveyConfig& config, const HeaderValues& values) const;
    std::string nullOffsetRecords(const std::array<double, 4>& offsets, const std::array<double, 4>* previous) const;
    std::string filterFactorRecords(double left, double right, double previousLeft, double previousRight) const;
    std::string calibrationRecords(const std::array<double, 6>& values, const std::array<double, 6>& previous) const;
    std::string timeMarkRecord() const;
    std::string readingRecord(std::string_view bytes, Tick tick) const;
    std::string timeOfDay() const;

    enum class GroupKind { Any, Gps };
    // Appends a composed group; detects and repairs a failed or short write.
    // False when the group was refused (no file, GPS groups refused).
    bool appendGroup(const std::string& group, GroupKind kind = GroupKind::Any);
    void writeLocked(const std::string& group);
    void noteWriteFailure(std::size_t lostBytes, const std::string& error);
    void noteWriteSuccess();
    bool openLocked(const std::filesystem::path& path);
    void closeLocked();
    // Opens the survey's file again and cuts off a group that could not be
    // cut back before; false (and the file not writable) when either fails.
    bool reopenLocked();
    std::string eventRecord(std::u16string_view text, char type) const;

    Variant variant_;
    std::size_t recordLength_;
    OperatorMessages* messages_;
    std::thread::id ownerThread_;
    LocalTimeSource localTime_;

    mutable std::mutex writeMutex_;  // guards the descriptor while a group is written or the file reopened
    int fd_ = -1;
    bool attached_ = false;     // the survey has this file, writable or not
    bool misaligned_ = false;   // a group's part could not be cut off: nothing may follow it
    off_t wholeEnd_ = 0;        // where the last whole group ends
    bool gpsGroupsTaken_ = true;
    std::filesystem::path path_;
    std::string baseName_;
    std::string nameOverflow_;
    std::atomic<Tick> loggingStartTick_{0};
    std::atomic<Tick> loggingEndTick_{0};
    enum class Window { None, Open, Closed };
    std::atomic<Window> window_{Window::None};

    mutable std::mutex healthMutex_;
    WriteHealth health_;
    std::atomic<bool> failing_{false};
    std::atomic<bool> noticePending_{false};
    std::atomic<bool> lossNoticePending_{false};
};

}  // namespace velox

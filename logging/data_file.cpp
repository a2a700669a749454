/*
 * Writes a logger's data file as fixed-length records. Each writer builds one or more records with
 * RecordBuilder into a single group string and passes it to appendGroup, which writes the whole
 * group under writeMutex_ to a descriptor opened for appending and held with an exclusive flock.
 * wholeEnd_ marks the end of the last fully written group. A partial write is cut back to it, and
 * if that cut fails, misaligned_ blocks all writes until reopen or recover truncates the file.
 * Lost records and readings are counted in health_ under healthMutex_, and operator notices are
 * shown only from the thread that constructed the object.
 */
#include "logging/data_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/operator_messages.h"
#include "platform/text.h"

namespace velox {

namespace {

// "%1d" is a minimum width, not a limit, so a value of 12 gives "12" and pushes every later field
// in the record one byte to the right.
std::string digit(int value) { return formatText("%1d", value); }
// Right-aligned in ten characters, so a tick of 42 is written as eight spaces followed by "42".
std::string tickText(Tick tick) { return formatText("%10lu", static_cast<unsigned long>(tick)); }

// Composes one record: fields are appended in order, so a value wider than
// its field shifts what follows; finish() pads with spaces, cuts whatever
// runs past the last text byte and ends the record with the line feed.
class RecordBuilder {
public:
    // length_ includes the record end byte, so finish() keeps length_ - 1 bytes of text before
    // that byte.
    explicit RecordBuilder(std::size_t length) : length_(length) {}
    RecordBuilder& add(std::string_view text) {
        text_.append(text);
        return *this;
    }
    RecordBuilder& add(char c) {
        text_.push_back(c);
        return *this;
    }
    // Space-padded or cut to exactly `width` characters.
    RecordBuilder& field(std::string_view text, std::size_t width) {
        // A field of width 10 given "ABC" becomes "ABC" plus seven spaces. Given twelve
        // characters, it keeps only the first ten.
        text_.append(text.substr(0, width));
        if (text.size() < width) text_.append(width - text.size(), ' ');
        return *this;
    }
    RecordBuilder& spaces(std::size_t count) {
        text_.append(count, ' ');
        return *this;
    }
    // Spaces up to (not including) byte `position`; nothing when already past it.
    RecordBuilder& padTo(std::size_t position) {
        if (text_.size() < position) text_.append(position - text_.size(), ' ');
        return *this;
    }
    std::string finish() {
        // Pads or truncates to one byte less than the record length. With a length of 32, text of
        // 40 bytes loses its last 9 bytes before the end byte is added.
        text_.resize(length_ - 1, ' ');
        text_.push_back(RECORD_END);
        // Moves the text out, so each builder composes exactly one record.
        return std::move(text_);
    }

private:
    std::size_t length_;
    std::string text_;
};

// Direction values 0 to 3 map to W, S, N and E in that order. Any other value is written as '?'.
char directionLetter(int lineDirection) {
    static constexpr char letters[] = {'W', 'S', 'N', 'E'};
    return lineDirection >= 0 && lineDirection < 4 ? letters[lineDirection] : '?';
}

// Returns a nine-character tag whose prefix depends on the product line. For the EM61-LX2, a
// nonzero sensorCountIndex sets byte 5 to '2' and a nonzero instrumentModel sets byte 6 to 'N', so
// "VLXLX1  W" with both set becomes "VLXLX2N W".
std::string productTag(const Variant& v, const SurveyConfig& config) {
    const bool velox = v.productLine == ProductLine::Velox;
    switch (v.instrumentType) {
    case InstrumentType::Em61Lx2: {
        std::string tag = velox ? "VLXLX1  W" : "ORVLX1  W";
        if (config.sensorCountIndex != 0) tag[5] = '2';
        if (config.instrumentModel != 0) tag[6] = 'N';
        return tag;
    }
    case InstrumentType::Em61Mk2:
        if (velox) return "VLXMK2  W";
        return config.instrumentModel == 1 || config.instrumentModel == 3 ? "ORVMK2H W" : "ORVMK2  W";
    case InstrumentType::Grad601: return velox ? "VLX601 AW" : "ORV601 AW";
    case InstrumentType::Em31Mk2: return velox ? "VLX31   W" : "ORV31   W";
    case InstrumentType::Em38: return velox ? "VLX38   W" : "ORV38   W";
    case InstrumentType::Em34_3: return velox ? "VLX343  W" : "ORV343  W";
    case InstrumentType::Em38Mk2: return velox ? "VLX38MK2W" : "ORV382  W";
    }
    // Reached only for an instrumentType outside the cases above.
    return "VLXLX2  W";
}

// Looks up the version for the finished upper-case tag. If recogniseProductTag does not know the
// tag, "000" is used.
std::string_view formatVersion(std::string_view tag) {
    const auto recognised = recogniseProductTag(tag);
    return recognised ? recognised->tag->version : std::string_view("000");
}

std::string errorText(int error) { return std::strerror(error); }

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, hence the offsets. Milliseconds come from the
// nanosecond part of the same clock reading.
LocalTime localTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts{};
    localtime_r(&now.tv_sec, &parts);
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                     parts.tm_min,        parts.tm_sec,     static_cast<int>(now.tv_nsec / 1000000)};
}

// Records the constructing thread, because reportPendingFailure shows messages only on that
// thread. localTime_ is the clock used for every date and time written.
DataFile::DataFile(const Variant& variant, OperatorMessages* messages)
    : variant_(variant),
      recordLength_(velox::recordLength(variant)),
      messages_(messages),
      ownerThread_(std::this_thread::get_id()),
      localTime_(localTimeNow) {}

// Closing syncs the file to disk, and any failure is reported from here when this is the owner
// thread.
DataFile::~DataFile() { close(); }

// ---- opening and closing

bool DataFile::openLocked(const std::filesystem::path& path) {
    // With O_APPEND every write lands at the current end of the file. A missing file is created.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // LOCK_NB makes the call fail at once instead of waiting for the other holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // another logger has it open
        ::close(fd);
        return false;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    // While misaligned_ is set, wholeEnd_ keeps the end of the last whole group, so reopenLocked
    // can truncate back to it rather than to the damaged size.
    if (!misaligned_) wholeEnd_ = info.st_size;
    return true;
}

void DataFile::closeLocked() {
    if (fd_ < 0) return;
    const bool synced = ::fsync(fd_) == 0;
    // errno is saved before close can change it.
    const int syncError = errno;
    ::close(fd_);
    fd_ = -1;
    // Zero lost bytes add nothing to lostRecords: (0 + length - 1) / length is 0.
    if (!synced) noteWriteFailure(0, "flush to disk failed: " + errorText(syncError));
}

// Closes and reopens the same path. If a failed cut left the file misaligned, it then truncates to
// the saved wholeEnd_ and clears the flag.
bool DataFile::reopenLocked() {
    closeLocked();
    if (!openLocked(path_)) {
        noteWriteFailure(0, "the file could not be opened again: " + errorText(errno));
        return false;
    }
    if (misaligned_) {
        if (::ftruncate(fd_, wholeEnd_) != 0) {
            noteWriteFailure(0, "the end of the file could not be repaired: " + errorText(errno));
            return false;
        }
        misaligned_ = false;
    }
    return true;
}

// misaligned_ is cleared before openLocked so that wholeEnd_ is taken from the new file's size. A
// failed open leaves the object detached.
bool DataFile::open(const std::filesystem::path& path) {
    {
        std::lock_guard lock(writeMutex_);
        closeLocked();
        attached_ = false;
        misaligned_ = false;
        if (!openLocked(path)) return false;
        attached_ = true;
        gpsGroupsTaken_ = true;
    }
    {
        std::lock_guard lock(healthMutex_);
        health_ = WriteHealth{};
    }
    // The failure flags and pending notices belong to the previous file, so they are cleared for
    // the new one.
    failing_ = false;
    noticePending_ = false;
    lossNoticePending_ = false;
    return true;
}

void DataFile::close() {
    {
        std::lock_guard lock(writeMutex_);
        closeLocked();
        attached_ = false;
        misaligned_ = false;
    }
    reportPendingFailure();
}

// Returns false without acting when no file is attached.
bool DataFile::reopen() {
    bool reopened;
    {
        std::lock_guard lock(writeMutex_);
        if (!attached_) return false;
        reopened = reopenLocked();
    }
    reportPendingFailure();
    return reopened;
}

// Succeeds without touching the file when the descriptor is open and aligned. Otherwise it tries a
// full reopen.
bool DataFile::recover() {
    bool recovered;
    {
        std::lock_guard lock(writeMutex_);
        if (!attached_) return false;
        recovered = (fd_ >= 0 && !misaligned_) || reopenLocked();
    }
    reportPendingFailure();
    return recovered;
}

// Drops a trailing partial record. With a record length of 32 and wholeEnd_ at 1000, 1000 % 32 is
// 8, so the file is cut to 992.
void DataFile::cutToWholeRecords() {
    {
        std::lock_guard lock(writeMutex_);
        if (!attached_ || fd_ < 0 || misaligned_) return;
        const off_t whole = wholeEnd_ - wholeEnd_ % static_cast<off_t>(recordLength_);
        if (whole == wholeEnd_) return;
        if (::ftruncate(fd_, whole) != 0) {
            misaligned_ = true;
            noteWriteFailure(0, "the cut-off last record could not be removed: " + errorText(errno));
        }
        // This is set even when the cut failed, so a later reopenLocked truncates to the
        // whole-record boundary.
        wholeEnd_ = whole;
    }
    reportPendingFailure();
}

// Still true after a failed reopen left no descriptor. Use writable() to ask whether writes can
// succeed.
bool DataFile::isOpen() const {
    std::lock_guard lock(writeMutex_);
    return attached_;
}

bool DataFile::writable() const {
    std::lock_guard lock(writeMutex_);
    return attached_ && fd_ >= 0 && !misaligned_;
}

int DataFile::descriptor() const {
    std::lock_guard lock(writeMutex_);
    return fd_;
}

// The difference is read as a signed 32-bit value, so a start of 0xFFFFFFF0 and a tick of 0x10
// give 32, which counts as at or after the start.
bool DataFile::isAtOrAfterLoggingStart(Tick tick) const {
    return static_cast<int32_t>(tick - loggingStartTick_.load()) >= 0;
}

void DataFile::setLoggingStartTick(Tick tick) {
    loggingStartTick_.store(tick);
    // The start tick is stored before the window opens, so a reader that sees Open also sees the
    // new start.
    window_ = Window::Open;
}

void DataFile::closeLoggingWindow(Tick end) {
    loggingEndTick_.store(end);
    window_ = Window::Closed;
}

// None never matches, and ticks before the start never match. An open window accepts every later
// tick, while a closed one excludes the end tick itself.
bool DataFile::inLoggingWindow(Tick tick) const {
    const Window window = window_.load();
    if (window == Window::None || !isAtOrAfterLoggingStart(tick)) return false;
    return window == Window::Open || static_cast<int32_t>(tick - loggingEndTick_.load()) < 0;
}

void DataFile::acceptGpsGroups() {
    std::lock_guard lock(writeMutex_);
    gpsGroupsTaken_ = true;
}

void DataFile::refuseGpsGroups() {
    std::lock_guard lock(writeMutex_);
    gpsGroupsTaken_ = false;
}

// ---- writing and its failures

bool DataFile::appendGroup(const std::string& group, GroupKind kind) {
    // An empty group is refused without being counted as lost.
    if (group.empty()) return false;
    {
        std::lock_guard lock(writeMutex_);
        // A detached file or a refused GPS group returns false and counts nothing. From here on,
        // true means the group belonged to this file, not that it reached the disk.
        if (!attached_ || (kind == GroupKind::Gps && !gpsGroupsTaken_)) return false;
        if (fd_ < 0 || misaligned_) {
            // The survey's file, but it cannot take this group: counted as lost.
            noteWriteFailure(group.size(), {});
        } else {
            writeLocked(group);
        }
    }
    reportPendingFailure();
    return true;
}

// Advances wholeEnd_ only when every byte of the group was written.
void DataFile::writeLocked(const std::string& group) {
    std::size_t written = 0;
    int error = 0;
    // Under the lock a short write can be continued without another
    // thread's group slipping in between.
    while (written < group.size()) {
        const ssize_t n = ::write(fd_, group.data() + written, group.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that makes no progress is treated as a full disk so the loop cannot spin.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
    }
    if (written == group.size()) {
        wholeEnd_ += static_cast<off_t>(written);
        noteWriteSuccess();
        return;
    }
    std::string message = errorText(error);
    // Cut off the part of the group that did reach the file, so the file
    // ends on the last whole record written before it.
    if (written > 0 && ::ftruncate(fd_, wholeEnd_) != 0) {
        // Whatever came after would be out of step with the records: the
        // file takes nothing more until its end is repaired.
        misaligned_ = true;
        message += "; the end of the file could not be repaired: " + errorText(errno);
    }
    // The whole group counts as lost, rounded up to records. A 96-byte group of three 32-byte
    // records counts 3.
    noteWriteFailure(group.size(), message);
}

// The lock-free check keeps the common success path cheap. Clearing failing ends the episode, so
// the next failure raises a new notice.
void DataFile::noteWriteSuccess() {
    if (!failing_.load()) return;
    std::lock_guard lock(healthMutex_);
    health_.failing = false;
    failing_ = false;
}

// An empty `error` keeps the one that made the file unwritable.
void DataFile::noteWriteFailure(std::size_t lostBytes, const std::string& error) {
    std::lock_guard lock(healthMutex_);
    // Partial records round up: 33 lost bytes with a record length of 32 count as 2 records.
    health_.lostRecords += (lostBytes + recordLength_ - 1) / recordLength_;
    if (!error.empty()) health_.lastError = error;
    if (!health_.failing) noticePending_ = true;  // a new failure episode
    health_.failing = true;
    failing_ = true;
}

// The notice is raised only when the count leaves zero. Because open resets health_, that happens
// at most once per opened file.
void DataFile::countReadingsLost(uint64_t readings) {
    if (readings == 0) return;
    {
        std::lock_guard lock(healthMutex_);
        if (health_.readingsLost == 0) lossNoticePending_ = true;
        health_.readingsLost += readings;
    }
    reportPendingFailure();
}

// Only counted. No operator notice is raised for it.
void DataFile::countUnclosedManualReading() {
    std::lock_guard lock(healthMutex_);
    ++health_.unclosedManualReadings;
}

WriteHealth DataFile::writeHealth() const {
    std::lock_guard lock(healthMutex_);
    return health_;
}

// exchange(false) makes each pending notice show once. The lost-readings notice comes before the
// write-failure notice, and the error text is cut to 120 characters.
void DataFile::reportPendingFailure() {
    // A reader thread shows nothing: its failures wait for the creating thread.
    if (std::this_thread::get_id() != ownerThread_ || messages_ == nullptr) return;
    if (lossNoticePending_.exchange(false))
        messages_->tell(std::string(WRITE_FAILURE_TITLE), std::string(READINGS_LOST_TEXT));
    if (!noticePending_.exchange(false)) return;
    const std::string error = writeHealth().lastError;
    const std::string text = "Cannot write to the data file (" + error.substr(0, 120) +
                             ").\r\nRecords are being lost. Check the disk.";
    messages_->tell(std::string(WRITE_FAILURE_TITLE), text);
}

// ---- composing records

std::string DataFile::timeOfDay() const {
    // Gives a form like "09:05:03.042".
    const LocalTime t = localTime_();
    return formatText("%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
}

// Starts with the product tag, its version and "GPS" or "GRD", followed by the family's settings
// as single digits. A continued Velox file lowercases the first tag letter, so "VLX..." becomes
// "vLX...", while the version comes from the upper-case form.
std::string DataFile::tagRecord(bool continuing, const SurveyConfig& config) const {
    std::string tag = productTag(variant_, config);
    const std::string_view version = formatVersion(tag);
    if (continuing && variant_.productLine == ProductLine::Velox) tag[0] = static_cast<char>(tag[0] - 'A' + 'a');

    RecordBuilder r(recordLength_);
    r.add(tag).add(version).add(config.gpsInput != 0 ? "GPS" : "GRD");
    const auto d = [](int value) { return digit(value); };
    switch (variant_.instrumentType) {
    case InstrumentType::Em61Lx2:
        r.add(d(config.mapUnits)).add(d(config.sensorSize)).add(d(config.surveyMode)).add(d(config.instrumentModel));
        r.add(d(config.softMarkerKey)).spaces(1).add(d(config.instrumentEnabled)).add(d(config.sensorCountIndex));
        break;
    case InstrumentType::Em61Mk2:
        r.add(d(config.mapUnits)).add(d(config.sensorSize)).add(d(config.surveyMode)).add(d(config.instrumentModel));
        r.spaces(2).add(d(config.instrumentEnabled));
        break;
    case InstrumentType::Grad601:
        r.add(d(config.mapUnits)).spaces(1).add(d(config.surveyMode)).spaces(1);
        r.add(d(config.sensorCountIndex)).add(d(config.softMarkerKey)).add(d(config.instrumentEnabled));
        break;
    case InstrumentType::Em31Mk2:
    case InstrumentType::Em38:
    case InstrumentType::Em34_3:
    case InstrumentType::Em38Mk2: {
        // This digit holds conductivityModel by default, em34Reference for the EM34-3, or
        // em38Mk2Model for the EM38-MK2, where a model of 0 is written as 2.
        int byte19 = config.conductivityModel;
        if (variant_.instrumentType == InstrumentType::Em34_3) byte19 = config.em34Reference;
        if (variant_.instrumentType == InstrumentType::Em38Mk2) byte19 = config.em38Mk2Model == 0 ? 2 : config.em38Mk2Model;
        r.add(d(config.mapUnits)).add(d(config.dipoleMode)).add(d(config.surveyMode)).add(d(config.component));
        r.add(d(byte19));
        // Only Velox files and the EM38-MK2 carry instrumentEnabled, written in two characters.
        if (variant_.productLine == ProductLine::Velox || variant_.instrumentType == InstrumentType::Em38Mk2)
            r.add(formatText("%2d", config.instrumentEnabled));
        break;
    }
    }
    return r.finish();
}

// Holds the first ten characters of the base name, followed by one value that depends on the
// survey. That value is the sensor separation for the Grad601, the samples per reading for a
// manual conductivity survey, or otherwise the reading period or station increment for the survey
// mode.
std::string DataFile::nameRecord(const SurveyConfig& config) const {
    RecordBuilder r(recordLength_);
    r.add(REC_NAME).field(baseName_, 10);
    if (isGrad601(variant_.instrumentType)) {
        r.add(formatText("%5.2f", config.sensorSeparation)).spaces(2);
    } else if (config.surveyMode == SURVEY_MANUAL && isConductivityMeter(variant_.instrumentType)) {
        r.add(formatText("%7d", config.samplesPerReading));
    } else {
        double value = config.readingPeriod;
        if (config.surveyMode == SURVEY_WHEEL) value = config.stationIncrementWheel;
        if (config.surveyMode == SURVEY_MANUAL) value = config.stationIncrementManual;
        r.add(formatText("%7.3f", value));
    }
    r.spaces(2).add(formatText("%4d", 0));
    return r.finish();
}

// Both offsets are written as zero while the instrument is disabled. Velox files add two more
// records holding the reference easting and northing, with the zone as two digits, so zone 7
// becomes "07".
std::string DataFile::gpsSetupRecord(const SurveyConfig& config, const HeaderValues& values) const {
    const bool instrumentOn = config.instrumentEnabled != 0;
    RecordBuilder setup(recordLength_);
    setup.add(REC_GPS_SETUP)
        .add(formatText("%7.3f", instrumentOn ? config.gpsOffsetX : 0.0))
        .add(formatText("%7.3f", instrumentOn ? values.workingGpsOffsetY : 0.0));
    if (variant_.instrumentType == InstrumentType::Em61Mk2) {
        setup.add(digit(values.handshakeMode));
    } else {
        setup.spaces(1);
    }
    setup.add('7').add(digit(config.rtsUnits)).add(digit(config.pseudoGgaSlam)).add(digit(config.nmeaData));
    setup.add(digit(config.gpsInput));
    std::string group = setup.finish();

    if (variant_.productLine == ProductLine::Velox) {
        RecordBuilder easting(recordLength_);
        easting.add(REC_GPS_SETUP).add(formatText("%14.3f", values.referenceEasting)).spaces(1);
        easting.add(formatText("%02d", values.utmZone));
        RecordBuilder northing(recordLength_);
        northing.add(REC_GPS_SETUP).add(formatText("%14.3f", values.referenceNorthing));
        group += easting.finish() + northing.finish();
    }
    return group;
}

// Header form (no previous values): bytes 11-25 are spaces. Line-start and
// nulling form: the previous offset follows, and the EM61-LX2 marks the
// record with "1" in byte 25.
std::string DataFile::nullOffsetRecords(const std::array<double, 4>& offsets,
                                        const std::array<double, 4>* previous) const {
    std::string group;
    // Writes one record per channel, four in all.
    for (std::size_t channel = 0; channel < offsets.size(); ++channel) {
        RecordBuilder r(recordLength_);
        r.add(REC_NULL_OFFSET).add(formatText("%9.2f", offsets[channel]));
        if (previous != nullptr) {
            r.spaces(1).add(formatText("%9.2f", (*previous)[channel])).spaces(5);
            if (variant_.instrumentType == InstrumentType::Em61Lx2) r.add('1');
        }
        group += r.finish();
    }
    return group;
}

// Writes two records, left then right. Each carries the new and previous factor and ends with '1'
// after five spaces.
std::string DataFile::filterFactorRecords(double left, double right, double previousLeft, double previousRight) const {
    std::string group;
    for (const auto& [factor, previous] : {std::pair{left, previousLeft}, std::pair{right, previousRight}}) {
        RecordBuilder r(recordLength_);
        r.add(REC_FILTER_FACTOR).add(formatText("%9.2f", factor)).spaces(1).add(formatText("%9.2f", previous));
        r.spaces(5).add('1');
        group += r.finish();
    }
    return group;
}

// Writes six records. Each uses the null-offset type followed by a digit from '1' to '6' naming
// the value, then the new and previous value.
std::string DataFile::calibrationRecords(const std::array<double, 6>& values,
                                         const std::array<double, 6>& previous) const {
    std::string group;
    for (std::size_t i = 0; i < values.size(); ++i) {
        RecordBuilder r(recordLength_);
        r.add(REC_NULL_OFFSET).add(static_cast<char>('1' + i));
        r.add(formatText("%10.3f", values[i])).spaces(1).add(formatText("%10.3f", previous[i]));
        group += r.finish();
    }
    return group;
}

std::string DataFile::composeHeader(bool continuing, const SurveyConfig& config, const HeaderValues& values) {
    // Also stores the name's characters 10 to 19 for writeLineStart's line record. A 14-character
    // base name leaves characters 10 to 13 here, so the header must be composed before the first
    // line start.
    nameOverflow_ = baseName_.size() > 10 ? baseName_.substr(10, 10) : std::string();

    std::string group = tagRecord(continuing, config) + nameRecord(config) + gpsSetupRecord(config, values);
    // The header form has no previous null values, and its filter factors give 0 as the previous
    // values.
    if (isEm61(variant_.instrumentType)) group += nullOffsetRecords(config.lastNullValues, nullptr);
    if (variant_.instrumentType == InstrumentType::Em38Mk2)
        group += calibrationRecords(config.em38Mk2Calibration, values.previousCalibration);
    if (variant_.instrumentType == InstrumentType::Em61Lx2)
        group += filterFactorRecords(config.filterFactorLeft, config.filterFactorRight, 0.0, 0.0);
    return group;
}

std::string DataFile::timeMarkRecord() const {
    RecordBuilder r(recordLength_);
    // Padding to tickOffset puts the tick at the same position in every record, whatever the
    // length of the time text.
    r.add(REC_TIME_MARK).add(timeOfDay()).padTo(tickOffset(recordLength_)).add(tickText(tickNow()));
    return r.finish();
}

std::string DataFile::readingRecord(std::string_view bytes, Tick tick) const {
    RecordBuilder r(recordLength_);
    // Reading bytes are cut or padded to tickOffset so the tick follows at its fixed position.
    r.field(bytes, tickOffset(recordLength_)).add(tickText(tick));
    return r.finish();
}

// ---- the writers

void DataFile::writeHeader(bool continuing, const SurveyConfig& config, const HeaderValues& values) {
    appendGroup(composeHeader(continuing, config, values));
}

// All records of a line start go in one group, so they are written whole or counted lost together.
// The date is written as day, month, year.
void DataFile::writeLineStart(const SurveyConfig& config, const LineStartValues& values) {
    RecordBuilder line(recordLength_);
    line.add(REC_LINE).field(toStoredBytes(config.surveyLine), 12).add(nameOverflow_);

    RecordBuilder station(recordLength_);
    station.add(REC_START_STATION).add(formatText("%11.2f", config.startStation));

    RecordBuilder direction(recordLength_);
    direction.add(REC_DIRECTION).add(directionLetter(config.lineDirection)).spaces(6);
    direction.add(formatText("%11.3f", values.stationIncrement));

    // The clock is read once so the date and the time come from the same instant.
    const LocalTime t = localTime_();
    RecordBuilder date(recordLength_);
    date.add(REC_DATE).add(formatText("%02d%02d%04d", t.day, t.month, t.year)).spaces(1);
    date.add(formatText("%02d:%02d:%02d", t.hour, t.minute, t.second));

    std::string group = line.finish() + station.finish() + direction.finish() + date.finish();
    if (isEm61(variant_.instrumentType)) group += nullOffsetRecords(config.lastNullValues, &values.previousNullValues);
    if (variant_.instrumentType == InstrumentType::Em61Lx2) {
        group += filterFactorRecords(config.filterFactorLeft, config.filterFactorRight, values.previousFilterFactorLeft,
                                     values.previousFilterFactorRight);
    }
    appendGroup(group);
}

void DataFile::writeTimeMark() { appendGroup(timeMarkRecord()); }

void DataFile::writeStationMark(double stationValue) {
    RecordBuilder r(recordLength_);
    r.add(REC_STATION).add(formatText("%11.2f", stationValue)).spaces(2).add(timeOfDay());
    appendGroup(r.finish());
}

// The text is converted to stored bytes and cut or padded to eleven characters before the tick.
std::string DataFile::eventRecord(std::u16string_view text, char type) const {
    RecordBuilder r(recordLength_);
    r.add(type).field(toStoredBytes(text), 11).padTo(tickOffset(recordLength_)).add(tickText(tickNow()));
    return r.finish();
}

void DataFile::writeEvent(std::u16string_view text, char type) { appendGroup(eventRecord(text, type)); }

void DataFile::writeReaderEvent(std::u16string_view text) {
    // Sent as a GPS group, so it is dropped while GPS groups are refused.
    appendGroup(eventRecord(text, REC_EVENT), GroupKind::Gps);
}

// Sentences timed before logging start are dropped with false. Otherwise the sentence is split
// into pieces: with a piece length of 20, a 45-character sentence gives a first record,
// continuations for characters 20 to 39 and 40 to 44, and then the trailer.
bool DataFile::writeGpsSentence(std::string_view sentence, Tick tick, char firstType, char continuationType,
                                char trailerType, char status, long sentenceCount) {
    if (!isAtOrAfterLoggingStart(tick)) return false;
    const std::size_t piece = sentencePieceLength(recordLength_);

    RecordBuilder first(recordLength_);
    first.add(firstType).field(sentence, piece);
    std::string group = first.finish();
    if (firstType == REC_EVENT)  // an "other" sentence: its first piece only, no trailer
        return appendGroup(group, GroupKind::Gps);
    for (std::size_t start = piece; start < sentence.size(); start += piece) {
        RecordBuilder more(recordLength_);
        more.add(continuationType).field(sentence.substr(start), piece);
        group += more.finish();
    }
    RecordBuilder trailer(recordLength_);
    // The count is zero-padded to six digits, so 42 is written as "000042", followed by the
    // status.
    trailer.add(trailerType).add(formatText("%06ld", sentenceCount)).add(status);
    trailer.padTo(tickOffset(recordLength_)).add(tickText(tick));
    return appendGroup(group + trailer.finish(), GroupKind::Gps);
}

// Chooses the record types for the kind of group. Sentence leaves the switch and uses the regular
// GPS types.
bool DataFile::writeGpsGroup(std::string_view sentence, Tick tick, GpsGroupKind kind, char status,
                             long sentenceCount) {
    switch (kind) {
        case GpsGroupKind::RawLine:
            return writeGpsSentence(sentence, tick, REC_RAW_GPS_FIRST, REC_RAW_GPS_CONTINUATION, REC_GPS_TRAILER,
                                    status, sentenceCount);
        case GpsGroupKind::OtherSentence:
            return writeGpsSentence(sentence, tick, REC_EVENT, REC_GPS_CONTINUATION, REC_GPS_TRAILER, status,
                                    sentenceCount);
        case GpsGroupKind::Sentence: break;
    }
    return writeGpsSentence(sentence, tick, REC_GPS_FIRST, REC_GPS_CONTINUATION, REC_GPS_TRAILER, status,
                            sentenceCount);
}

void DataFile::writeReading(std::string_view readingBytes, Tick tick) {
    appendGroup(readingRecord(readingBytes, tick));
}

// All readings form one group, so a failed write counts every one of their records as lost.
void DataFile::writeReadings(std::span<const ReadingRecord> readings) {
    std::string group;
    for (const ReadingRecord& reading : readings) group += readingRecord(reading.bytes, reading.tick);
    appendGroup(group);
}

void DataFile::writeNullOffsets(const std::array<double, 4>& offsets, const std::array<double, 4>& previousOffsets) {
    appendGroup(nullOffsetRecords(offsets, &previousOffsets));
}

void DataFile::writeFilterFactors(double left, double right, double previousLeft, double previousRight) {
    appendGroup(filterFactorRecords(left, right, previousLeft, previousRight));
}

void DataFile::writeCalibrationValues(const std::array<double, 6>& values, const std::array<double, 6>& previousValues) {
    appendGroup(calibrationRecords(values, previousValues));
}

// n of 0 writes one record with '0' and a zero value. n from 1 to 3 writes four records whose type
// character code is 93 + 4n + k, ranging from 97 for n=1, k=0 up to 108 for n=3, k=3.
void DataFile::writeSwathEdge(int n, double leftX, double leftY, double rightX, double rightY) {
    if (n == 0) {
        RecordBuilder r(recordLength_);
        r.add(REC_SWATH).add('0').add(formatText("%14.3f", 0.0));
        appendGroup(r.finish());
        return;
    }
    // Any other n writes nothing.
    if (n < 1 || n > 3) return;
    const double values[] = {leftX, leftY, rightX, rightY};
    std::string group;
    for (int k = 0; k < 4; ++k) {
        RecordBuilder r(recordLength_);
        r.add(REC_SWATH).add(static_cast<char>(93 + 4 * n + k)).add(formatText("%14.3f", values[k]));
        group += r.finish();
    }
    appendGroup(group);
}

}  // namespace velox

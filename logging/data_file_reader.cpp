/*
 * Reads survey data files as fixed-length records and decodes them. The source is a file opened by
 * path, a borrowed descriptor, or bytes in memory. A record layout (instrument, product line,
 * record length) is found from the first record's product tag, the file extension or a program
 * name. decodeRecord turns one record into a DataRecord by its type byte and that layout. Damaged
 * fields never stop decoding: each one adds a note to the record's problem text. RecordBlocks
 * caches runs of whole records for scans in either direction. RecordScanner walks records one by
 * one, joining GPS sentence groups and flagging group records found outside a group.
 */
#include "logging/data_file_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logging/data_file_format.h"

namespace velox {

namespace {

// The EM61-MK2 wheel reader also frames these letters; the handler keeps
// them in the record as received.
constexpr std::string_view EM61_MK2_WHEEL_LETTERS = "JKjk";
// EM34-3 Manual stations write their second to sixth readings with these.
constexpr std::string_view EM34_STATION_LETTERS = "23456";
// Sentence lines are at most 200 characters; a group with more pieces than
// this is not one the program wrote.
constexpr std::size_t MAX_GPS_PIECES = 12;

// Bytes from..to (inclusive) of a record, cut at its end.
std::string_view bytesAt(std::string_view record, std::size_t from, std::size_t to) {
    // `to` is clamped to the last byte, and an empty view is returned when `from` lies past the
    // end. In a 27-byte record, bytes 20 to 40 yield bytes 20 to 26, seven bytes.
    if (from >= record.size() || to < from) return {};
    return record.substr(from, std::min(to, record.size() - 1) - from + 1);
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// An empty field counts as all spaces. That makes an absent optional field read as blank.
bool allSpaces(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number printed with a "%w.pf" or "%wd" format: padding spaces, then the
// whole rest of the field must be the number.
std::optional<double> parseNumber(std::string_view field) {
    // from_chars accepts neither leading spaces nor a '+', so the padding is trimmed first. The
    // whole rest must parse, and "inf" or "nan" are rejected. "  12.50" gives 12.5. "12.5x" gives
    // nothing.
    field = trim(field);
    if (field.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "%10lu" (or a shorter field of digits right-aligned in spaces).
std::optional<Tick> parseTick(std::string_view field) {
    // Leading spaces are skipped, but any later space or other non-digit rejects the field. The
    // value is checked after each digit, so a long run of digits cannot overflow. Anything above
    // 4294967295 is refused: "      1234" gives 1234, "12 34" gives nothing.
    const std::size_t firstDigit = field.find_first_not_of(' ');
    if (firstDigit == std::string_view::npos) return std::nullopt;
    field.remove_prefix(firstDigit);
    std::uint64_t value = 0;
    for (char c : field) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<Tick>(value);
}

// The two bytes are read high byte first as a two's-complement value. Bytes 0xFF 0xFE give -2. The
// caller must have at + 1 inside the record.
std::int16_t signed16(std::string_view record, std::size_t at) {
    const auto high = static_cast<std::uint8_t>(record[at]);
    const auto low = static_cast<std::uint8_t>(record[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

// Several problems of one record are joined with "; " in the order found.
void addProblem(DataRecord& r, std::string_view problem) {
    if (!r.problem.empty()) r.problem += "; ";
    r.problem += problem;
}

// Takes a number into `values`, or notes that the field is damaged.
void takeNumber(DataRecord& r, std::string_view field, std::string_view name) {
    if (const auto value = parseNumber(field))
        r.values.push_back(*value);
    else
        addProblem(r, std::string("unreadable ") + std::string(name));
}

// The tick occupies the ten bytes before the line feed. In a 27-byte record that is bytes 16 to
// 25, with byte 26 the line feed. In a 24-byte record it is bytes 13 to 22.
void takeTick(DataRecord& r, std::string_view record, std::size_t recordLength) {
    r.tick = parseTick(bytesAt(record, tickOffset(recordLength), recordLength - 2));
    if (!r.tick) addProblem(r, "unreadable tick");
}

bool isTickRecordTail(std::string_view record, std::size_t recordLength) {
    return parseTick(bytesAt(record, tickOffset(recordLength), recordLength - 2)).has_value();
}

// An "X" record is an event when its text is followed by the gap and a tick
// and holds no comma; a sentence copied from the GPS port runs on through
// those bytes and has a comma after its address field.
bool isEventRecord(std::string_view record, std::size_t recordLength) {
    // The gap runs from byte 12 up to the tick. That is bytes 12 to 15 in a 27-byte record but
    // byte 12 alone in a 24-byte one.
    const std::string_view text = bytesAt(record, 1, 11);
    const std::string_view gap = bytesAt(record, 12, tickOffset(recordLength) - 1);
    return text.find(',') == std::string_view::npos && allSpaces(gap) && isTickRecordTail(record, recordLength);
}

// The layout is turned into a Variant only to reuse the shared tag check, which compares just
// instrument and product line.
bool isProductTagOf(const RecordLayout& layout, std::string_view record) {
    return isProductTagOf(Variant{layout.instrument, layout.line}, record);
}

// Bytes 0 to 8 are the tag, and they serve as both type and text. Bytes 9 to 11 are the version.
// Everything from byte 12 up to the line feed, with trailing spaces dropped, is kept as the
// settings text.
void decodeTag(DataRecord& r, std::string_view record, bool continuing) {
    r.kind = continuing ? RecordKind::ContinuationTag : RecordKind::ProductTag;
    r.type = std::string(bytesAt(record, 0, PRODUCT_TAG_LENGTH - 1));
    r.text = r.type;
    r.version = std::string(bytesAt(record, 9, 11));
    r.settings = std::string(trimRight(bytesAt(record, 12, record.size() - 2)));
}

void decodeName(DataRecord& r, std::string_view record, const RecordLayout& layout) {
    r.kind = RecordKind::Name;
    r.text = std::string(trimRight(bytesAt(record, 1, 10)));
    // The Grad601 name record carries a five-byte sensor separation at bytes 11 to 15. Other
    // instruments carry a seven-byte reading period or increment at bytes 11 to 17.
    if (isGrad601(layout.instrument))
        takeNumber(r, bytesAt(record, 11, 15), "sensor separation");
    else
        takeNumber(r, bytesAt(record, 11, 17), "reading period or increment");
}

// The GPS set-up record carries the fixed character "7" at byte 16; the first
// UTM reference record has its zone ("%02d", at most 60) there, and the
// second holds only spaces after its northing.
void decodeGpsRecord(DataRecord& r, std::string_view record) {
    const std::string_view tail = bytesAt(record, 15, record.size() - 2);
    // The set-up test comes first. A zone printed "%02d" up to 60 puts '0' to '6' at byte 16, so
    // an easting record never matches it.
    if (record.size() > 16 && record[16] == '7') {
        r.kind = RecordKind::GpsSetup;
        takeNumber(r, bytesAt(record, 1, 7), "X offset");
        takeNumber(r, bytesAt(record, 8, 14), "Y offset");
        r.settings = std::string(bytesAt(record, 15, 20));
    } else if (allSpaces(tail)) {
        r.kind = RecordKind::UtmNorthing;
        takeNumber(r, bytesAt(record, 1, 14), "northing");
    } else {
        r.kind = RecordKind::UtmEasting;
        takeNumber(r, bytesAt(record, 1, 14), "easting");
        const auto zone = parseNumber(bytesAt(record, 16, 17));
        if (zone)
            r.zone = static_cast<int>(*zone);
        else
            addProblem(r, "unreadable zone");
    }
}

// The value sits at bytes 1 to 9. A blank previous-value field at bytes 11 to 19 adds nothing, so
// `values` holds one number or two.
void decodeOffsetOrFactor(DataRecord& r, std::string_view record, RecordKind kind) {
    r.kind = kind;
    takeNumber(r, bytesAt(record, 1, 9), "value");
    const std::string_view previous = bytesAt(record, 11, 19);
    if (!allSpaces(previous)) takeNumber(r, previous, "previous value");
}

// The type keeps both bytes ("O1" to "O6"), so the six calibration records stay apart. Each
// carries two ten-byte values.
void decodeCalibration(DataRecord& r, std::string_view record) {
    r.kind = RecordKind::Calibration;
    r.type = std::string(bytesAt(record, 0, 1));
    takeNumber(r, bytesAt(record, 2, 11), "first value");
    takeNumber(r, bytesAt(record, 13, 22), "second value");
}

void decodeLine(DataRecord& r, std::string_view record) {
    r.kind = RecordKind::Line;
    r.text = std::string(trimRight(bytesAt(record, 1, 12)));
    // Whatever follows the twelve-byte line name, up to the line feed, is kept as the name's
    // overflow when it is not blank.
    const std::string_view overflow = trimRight(bytesAt(record, 13, record.size() - 2));
    if (!overflow.empty()) r.nameOverflow = std::string(overflow);
}

void decodeStation(DataRecord& r, std::string_view field) {
    if (const auto station = parseNumber(field)) {
        r.station = station;
        r.values.push_back(*station);
    } else {
        addProblem(r, "unreadable station");
    }
}

void decodeDirection(DataRecord& r, std::string_view record) {
    r.kind = RecordKind::Direction;
    // One letter at byte 1 among W, S, N and E. Any other letter leaves the direction unset and
    // notes a problem, but the increment at bytes 8 to 18 is still read.
    const char letter = record[1];
    if (letter == 'W' || letter == 'S' || letter == 'N' || letter == 'E')
        r.direction = letter;
    else
        addProblem(r, "unknown direction");
    takeNumber(r, bytesAt(record, 8, 18), "station increment");
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!isDigit(c)) return false;
    return true;
}

// The layout is "DDMMYYYY" at bytes 1 to 8, then "hh:mm:ss" at bytes 10 to 17. The output is
// "YYYY-MM-DD hh:mm:ss". Only the digit and colon shape is checked.
void decodeDate(DataRecord& r, std::string_view record) {
    r.kind = RecordKind::Date;
    const std::string_view day = bytesAt(record, 1, 2), month = bytesAt(record, 3, 4), year = bytesAt(record, 5, 8);
    const std::string_view clock = bytesAt(record, 10, 17);
    const bool clockOk = clock.size() == 8 && allDigits(clock.substr(0, 2)) && clock[2] == ':' &&
                         allDigits(clock.substr(3, 2)) && clock[5] == ':' && allDigits(clock.substr(6, 2));
    if (allDigits(day) && day.size() == 2 && allDigits(month) && month.size() == 2 && allDigits(year) &&
        year.size() == 4 && clockOk)
        r.time = std::string(year) + "-" + std::string(month) + "-" + std::string(day) + " " + std::string(clock);
    else
        addProblem(r, "unreadable date");
}

void decodeEventOrSentence(DataRecord& r, std::string_view record, std::size_t recordLength) {
    // The event test decides between a short event with its tick and a GPS sentence copied whole,
    // which keeps all bytes up to the line feed as text.
    if (isEventRecord(record, recordLength)) {
        r.kind = RecordKind::Event;
        r.text = std::string(trimRight(bytesAt(record, 1, 11)));
        takeTick(r, record, recordLength);
    } else {
        r.kind = RecordKind::OtherSentence;
        r.text = std::string(trimRight(bytesAt(record, 1, recordLength - 2)));
    }
}

void decodeTrailer(DataRecord& r, std::string_view record, std::size_t recordLength) {
    r.kind = RecordKind::GpsTrailer;
    // The sentence count at bytes 1 to 6 must be a non-negative number. The status is byte 7 taken
    // as it stands, and the tick closes the record.
    if (const auto count = parseNumber(bytesAt(record, 1, 6)); count && *count >= 0)
        r.sentenceCount = static_cast<long>(*count);
    else
        addProblem(r, "unreadable sentence count");
    r.status = record[7];
    takeTick(r, record, recordLength);
}

void decodeSwath(DataRecord& r, std::string_view record) {
    r.type = std::string(bytesAt(record, 0, 1));
    // Sub-type '0' starts a swath and 'a' to 'l' are its twelve edges. An unknown sub-type leaves
    // the kind unset, but the value at bytes 2 to 15 is still taken.
    const char sub = record[1];
    if (sub == '0')
        r.kind = RecordKind::SwathStart;
    else if (sub >= 'a' && sub <= 'l')
        r.kind = RecordKind::SwathEdge;
    else
        addProblem(r, "unknown swath record");
    takeNumber(r, bytesAt(record, 2, 15), "swath value");
}

// The words are read big-endian from byte 2 on. The mean current is a whole part at bytes 10 to 11
// plus byte 12 in hundredths: 0x00 0x05 and 25 give 5.25. The marker is set for the marker letters
// and for the EM61-MK2 wheel letters 'K' and 'k'. Only the EM61-MK2 carries the current word at
// bytes 13 to 14 and the battery byte at 15.
void decodeEm61Reading(DataRecord& r, std::string_view record, const RecordLayout& layout) {
    LoggedEm61Reading em;
    em.letter = record[0];
    em.gain = static_cast<std::uint8_t>(record[1]);
    for (std::size_t i = 0; i < em.words.size(); ++i) em.words[i] = signed16(record, 2 + 2 * i);
    em.meanCurrent = signed16(record, 10) + static_cast<std::uint8_t>(record[12]) / 100.0;
    em.marker = EM61_MARKER_LETTERS.find(em.letter) != std::string_view::npos || em.letter == 'K' || em.letter == 'k';
    if (layout.instrument == InstrumentType::Em61Mk2) {
        em.currentWord = signed16(record, 13);
        em.battery = static_cast<std::uint8_t>(record[15]);
    }
    r.em61 = em;
}

// Grad601: "T$P" and the sentence from its comma on: ",value,value".
void decodeGrad601Values(DataRecord& r, std::string_view text) {
    // The text starts at the record's byte 1, so it begins "$P". Skipping two characters leaves
    // ",12.3,-4.5", which gives 12.3 and -4.5. An empty field, as in "$P,,1", is noted as
    // unreadable and scanning continues.
    std::string_view rest = text.substr(2);
    while (!rest.empty() && rest.front() == ',') {
        rest.remove_prefix(1);
        const std::size_t comma = rest.find(',');
        const std::string_view field = rest.substr(0, comma);
        if (const auto value = parseNumber(field))
            r.values.push_back(*value);
        else
            addProblem(r, "unreadable gradiometer value");
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma);
    }
}

// The EM61 readings are binary and decoded field by field. The Grad601 keeps its sentence text.
// The EM31-MK2, EM38 and EM34-3 keep bytes 0 to 11 as text. The EM38-MK2 keeps only its tick.
void decodeReading(DataRecord& r, std::string_view record, const RecordLayout& layout) {
    r.kind = RecordKind::Reading;
    if (isEm61(layout.instrument)) {
        decodeEm61Reading(r, record, layout);
    } else if (isGrad601(layout.instrument)) {
        const std::string_view text = trimRight(bytesAt(record, 1, 15));
        r.text = std::string(text);
        decodeGrad601Values(r, text);
    } else if (layout.instrument != InstrumentType::Em38Mk2) {
        r.text = std::string(trimRight(bytesAt(record, 0, 11)));
    }
    takeTick(r, record, layout.recordLength);
}

}  // namespace

RecordLayout layoutOf(InstrumentType instrument, ProductLine line) {
    return RecordLayout{instrument, line, recordLength(instrument, line)};
}

// A lower-case continuation tag yields the same layout as the upper-case tag of a new file.
std::optional<RecordLayout> layoutFromProductTag(std::string_view firstRecord) {
    const auto tag = recogniseProductTag(firstRecord);
    if (!tag) return std::nullopt;
    return layoutOf(tag->tag->instrument, tag->tag->line);
}

std::optional<RecordLayout> layoutFromExtension(const std::filesystem::path& path) {
    // The extension is upper-cased and compared with every variant's, so ".rx2" matches ".RX2".
    // The positions-only ".gxy" matches no variant and yields nothing.
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (InstrumentType instrument : kAllInstruments)
        for (ProductLine line : {ProductLine::Velox, ProductLine::Orv})
            if (extension == dataFileExtension(instrument, line)) return layoutOf(instrument, line);
    return std::nullopt;
}

std::optional<RecordLayout> layoutFromProgramName(std::string_view name) {
    for (InstrumentType instrument : kAllInstruments)
        for (ProductLine line : {ProductLine::Velox, ProductLine::Orv})
            if (programName(Variant{instrument, line, {}}) == name) return layoutOf(instrument, line);
    return std::nullopt;
}

// --- transport

DataFileReader::DataFileReader(const std::filesystem::path& path, std::size_t recordLength)
    : recordLength_(recordLength) {
    // Non-blocking so that a named pipe given by mistake cannot hang the open.
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor_ < 0) {
        // Only a missing file is told apart. Every other open failure, such as a permission error,
        // is reported as unreadable.
        openError_ = errno == ENOENT ? OpenError::Missing : OpenError::Unreadable;
        return;
    }
    ownsDescriptor_ = true;
    struct stat info {};
    // A directory, pipe or device is closed again and reported as not a file. The reader is then
    // left with no descriptor.
    if (::fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) {
        openError_ = OpenError::NotAFile;
        ::close(descriptor_);
        descriptor_ = -1;
        ownsDescriptor_ = false;
    }
}

// The descriptor is used but not owned. The destructor leaves it open for whoever passed it in.
DataFileReader DataFileReader::onDescriptor(int descriptor, std::size_t recordLength) {
    DataFileReader reader;
    reader.descriptor_ = descriptor;
    reader.recordLength_ = recordLength;
    return reader;
}

DataFileReader DataFileReader::fromBytes(std::string bytes, std::size_t recordLength) {
    DataFileReader reader;
    reader.memory_ = std::move(bytes);
    reader.inMemory_ = true;
    reader.recordLength_ = recordLength;
    return reader;
}

DataFileReader::DataFileReader(DataFileReader&& other) noexcept { *this = std::move(other); }

// The descriptor this reader owns is closed before it takes over the other's. The other is left
// owning nothing, so its destructor closes nothing.
DataFileReader& DataFileReader::operator=(DataFileReader&& other) noexcept {
    if (this != &other) {
        if (ownsDescriptor_) ::close(descriptor_);
        descriptor_ = other.descriptor_;
        ownsDescriptor_ = other.ownsDescriptor_;
        memory_ = std::move(other.memory_);
        inMemory_ = other.inMemory_;
        recordLength_ = other.recordLength_;
        openError_ = other.openError_;
        other.descriptor_ = -1;
        other.ownsDescriptor_ = false;
    }
    return *this;
}

DataFileReader::~DataFileReader() {
    if (ownsDescriptor_) ::close(descriptor_);
}

// The size is read anew on each call, so bytes appended while the reader is in use count at once.
// A failed fstat reads as an empty file.
std::uint64_t DataFileReader::sizeInBytes() const {
    if (inMemory_) return memory_.size();
    if (descriptor_ < 0) return 0;
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0 || info.st_size < 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

// Only whole records are counted. A 100-byte file of 27-byte records has 3 records and 19 trailing
// bytes.
std::size_t DataFileReader::recordCount() const {
    if (recordLength_ == 0) return 0;
    return static_cast<std::size_t>(sizeInBytes() / recordLength_);
}

std::size_t DataFileReader::trailingBytes() const {
    if (recordLength_ == 0) return 0;
    return static_cast<std::size_t>(sizeInBytes() % recordLength_);
}

// EINTR and EAGAIN are retried, and end of file stops the loop early. Any other error sets
// `failed` and returns what was read before it. In memory, the copy is cut at the end of the
// bytes.
std::size_t DataFileReader::readAt(std::uint64_t offset, char* buffer, std::size_t count, bool& failed) const {
    failed = false;
    if (inMemory_) {
        if (offset >= memory_.size()) return 0;
        const std::size_t n = std::min<std::uint64_t>(count, memory_.size() - offset);
        memory_.copy(buffer, n, static_cast<std::size_t>(offset));
        return n;
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(descriptor_, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

RecordRead DataFileReader::record(std::size_t index) const {
    RecordRead result;
    if (recordLength_ == 0 || (!inMemory_ && descriptor_ < 0)) return result;
    const std::uint64_t size = sizeInBytes();
    // The bound admits the index just past the last whole record, so a cut-off tail can be read.
    // In a 100-byte file, index 3 reads 19 bytes at offset 81 and comes back Short.
    if (index >= size / recordLength_ + 1) return result;
    const std::uint64_t offset = static_cast<std::uint64_t>(index) * recordLength_;
    if (offset >= size) return result;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(recordLength_, size - offset));
    result.bytes.resize(wanted);
    bool failed = false;
    const std::size_t got = readAt(offset, result.bytes.data(), wanted, failed);
    result.bytes.resize(got);
    if (failed)
        result.status = RecordStatus::Error;
    else if (got < recordLength_)
        result.status = got == 0 ? RecordStatus::End : RecordStatus::Short;
    else
        result.status = RecordStatus::Ok;
    return result;
}

RecordRead DataFileReader::recordFromEnd(std::size_t back) const {
    // Counted from the last whole record: a cut-off tail never shifts the
    // records read backwards out of their framing.
    const std::size_t count = recordCount();
    // Back 0 is the last whole record. Asking past the first record returns a default RecordRead.
    if (back >= count) return {};
    return record(count - 1 - back);
}

std::size_t DataFileReader::readRecords(std::size_t first, std::size_t count, std::string& into,
                                       bool& failed) const {
    failed = false;
    into.clear();
    // Only whole records are kept. Asking for 4 records with 2.5 left returns 2 and leaves 54
    // bytes in `into` when records are 27 bytes.
    if (recordLength_ == 0 || count == 0 || (!inMemory_ && descriptor_ < 0)) return 0;
    into.resize(count * recordLength_);
    const std::size_t got = readAt(static_cast<std::uint64_t>(first) * recordLength_, into.data(), into.size(), failed);
    const std::size_t whole = got / recordLength_;
    into.resize(whole * recordLength_);
    return whole;
}

// A block holds at least one record. The record count is taken once here, so records appended
// later are not reached through this object.
RecordBlocks::RecordBlocks(const DataFileReader& reader, std::size_t blockRecords)
    : reader_(reader),
      recordLength_(reader.recordLength()),
      blockRecords_(std::max<std::size_t>(blockRecords, 1)),
      count_(reader.recordCount()) {}

// The view points into the cached block. The next call may load another block and leave earlier
// views dangling.
std::string_view RecordBlocks::record(std::size_t index) {
    if (index >= count_) return {};
    if (index < first_ || index >= first_ + loaded_) load(index);
    if (index < first_ || index >= first_ + loaded_) return {};
    return std::string_view(block_).substr((index - first_) * recordLength_, recordLength_);
}

// The block holding `index`: starting at it when reading on from the block
// before, ending at it when reading back from the block after.
void RecordBlocks::load(std::size_t index) {
    // Read backwards, the block ends at `index`. With 100-record blocks, moving to index 250 from
    // a block starting at 300 loads 151 to 250. Index 49 loads from 0. On the first load, or read
    // forwards, the block starts at `index`.
    const bool backwards = loaded_ > 0 && index < first_;
    std::size_t first = index;
    if (backwards) first = index + 1 >= blockRecords_ ? index + 1 - blockRecords_ : 0;
    const std::size_t count = std::min(blockRecords_, count_ - first);
    bool failed = false;
    loaded_ = reader_.readRecords(first, count, block_, failed);
    first_ = first;
    // The count shrinks to what was read, so later calls return empty views rather than records
    // past a read error or past the end of a shortened file.
    if (failed) {
        failed_ = true;
        // Nothing at or after the failure is trusted.
        count_ = std::min(count_, first_ + loaded_);
    } else if (loaded_ < count) {
        count_ = first_ + loaded_;  // the file shrank
    }
}

// --- meaning

std::string_view recordKindName(RecordKind kind) {
    switch (kind) {
        case RecordKind::ProductTag: return "tag";
        case RecordKind::ContinuationTag: return "continuation tag";
        case RecordKind::Name: return "name";
        case RecordKind::GpsSetup: return "GPS setup";
        case RecordKind::UtmEasting: return "UTM easting";
        case RecordKind::UtmNorthing: return "UTM northing";
        case RecordKind::NullOffset: return "null offset";
        case RecordKind::Calibration: return "calibration";
        case RecordKind::FilterFactor: return "filter factor";
        case RecordKind::Line: return "line";
        case RecordKind::StartStation: return "start station";
        case RecordKind::Direction: return "direction";
        case RecordKind::Date: return "date";
        case RecordKind::TimeMark: return "time mark";
        case RecordKind::Station: return "station";
        case RecordKind::Event: return "event";
        case RecordKind::Comment: return "comment";
        case RecordKind::OtherSentence: return "other sentence";
        case RecordKind::GpsFirst: return "GPS sentence";
        case RecordKind::GpsContinuation: return "GPS continuation";
        case RecordKind::GpsTrailer: return "GPS trailer";
        case RecordKind::SwathStart: return "swath start";
        case RecordKind::SwathEdge: return "swath edge";
        case RecordKind::Reading: return "reading";
        case RecordKind::Unknown: return "unknown";
    }
    // Reached only for a value outside the listed kinds.
    return "unknown";
}

bool isReadingRecord(const RecordLayout& layout, std::string_view record) {
    // A record recognised as a product tag is never a reading, whatever its first letter.
    if (record.empty() || recogniseProductTag(record)) return false;
    const char type = record[0];
    switch (layout.instrument) {
        // The reading letters depend on the instrument. The EM61-MK2 adds its wheel letters. The
        // Grad601 needs "T$P". The EM38-MK2 also takes 't'. The EM34-3 also takes the station
        // letters '2' to '6'.
        case InstrumentType::Em61Lx2: return isEm61ReadingType(type);
        case InstrumentType::Em61Mk2:
            return isEm61ReadingType(type) || EM61_MK2_WHEEL_LETTERS.find(type) != std::string_view::npos;
        case InstrumentType::Grad601: return bytesAt(record, 0, 2) == "T$P";
        case InstrumentType::Em38Mk2: return type == REC_READING || type == 't';
        case InstrumentType::Em34_3:
            return type == REC_READING || EM34_STATION_LETTERS.find(type) != std::string_view::npos;
        case InstrumentType::Em31Mk2:
        case InstrumentType::Em38: return type == REC_READING;
    }
    return false;
}

// Tags are tested before readings, and readings before the type switch. A reading's first byte is
// therefore never decoded as another record type. Every field offset below assumes a record of the
// layout's full length.
DataRecord decodeRecord(const RecordLayout& layout, std::string_view record) {
    DataRecord r;
    r.bytes = std::string(record);
    const std::size_t length = layout.recordLength;
    if (record.empty()) {
        r.problem = "empty record";
        return r;
    }
    r.type = std::string(1, record[0]);
    // Layouts shorter than the fixed fields would make every offset below
    // meaningless; such a length is not one the program writes.
    if (length < SHORT_RECORD_LENGTH || record.size() != length) {
        r.problem = "not a whole record";
        return r;
    }
    // A missing line feed is noted, but decoding goes on because the fields keep their places.
    if (record[length - 1] != RECORD_END) addProblem(r, "no line feed at the end of the record");

    if (const auto tag = recogniseProductTag(record)) {
        decodeTag(r, record, tag->continuing);
        // A tag of another variant is still decoded, so its version and settings stay visible, and
        // it is flagged.
        if (!isProductTagOf(layout, record)) addProblem(r, "product tag of another program");
        return r;
    }
    if (isReadingRecord(layout, record)) {
        decodeReading(r, record, layout);
        return r;
    }
    switch (record[0]) {
        case REC_NAME: decodeName(r, record, layout); break;
        case REC_GPS_SETUP: decodeGpsRecord(r, record); break;
        case REC_NULL_OFFSET:
            // The 'O' records are calibration pairs on the EM38-MK2 and null offsets on every
            // other instrument.
            if (layout.instrument == InstrumentType::Em38Mk2)
                decodeCalibration(r, record);
            else
                decodeOffsetOrFactor(r, record, RecordKind::NullOffset);
            break;
        case REC_FILTER_FACTOR: decodeOffsetOrFactor(r, record, RecordKind::FilterFactor); break;
        case REC_LINE: decodeLine(r, record); break;
        case REC_START_STATION:
            r.kind = RecordKind::StartStation;
            decodeStation(r, bytesAt(record, 1, 11));
            break;
        case REC_DIRECTION: decodeDirection(r, record); break;
        case REC_DATE: decodeDate(r, record); break;
        case REC_TIME_MARK:
            r.kind = RecordKind::TimeMark;
            r.time = std::string(trim(bytesAt(record, 1, 12)));
            // A time-mark record holds its time text at bytes 1 to 12 and a tick at the end.
            takeTick(r, record, length);
            break;
        case REC_STATION:
            r.kind = RecordKind::Station;
            decodeStation(r, bytesAt(record, 1, 11));
            // A station record holds the station value at bytes 1 to 11 and its time text from
            // byte 14 up to the line feed.
            r.time = std::string(trim(bytesAt(record, 14, length - 2)));
            break;
        case REC_EVENT: decodeEventOrSentence(r, record, length); break;
        case REC_COMMENT:
            r.kind = RecordKind::Comment;
            r.text = std::string(trimRight(bytesAt(record, 1, 11)));
            takeTick(r, record, length);
            break;
        case REC_GPS_FIRST:
        case REC_RAW_GPS_FIRST:
            r.kind = RecordKind::GpsFirst;
            // Only this record's piece is decoded here. readGpsGroup joins the pieces into the
            // whole sentence.
            r.text = std::string(trimRight(bytesAt(record, 1, length - 2)));
            break;
        case REC_GPS_CONTINUATION:
        case REC_RAW_GPS_CONTINUATION:
            r.kind = RecordKind::GpsContinuation;
            r.text = std::string(trimRight(bytesAt(record, 1, length - 2)));
            break;
        case REC_GPS_TRAILER: decodeTrailer(r, record, length); break;
        case REC_SWATH: decodeSwath(r, record); break;
        default: addProblem(r, "unknown record type"); break;
    }
    return r;
}

// The continuation letter must match the first record's kind: '#' after '@', '"' after '?'. At
// most twelve further records are read, and the first record of any other type ends the group. A
// group ended by a trailer is complete. A group of twelve continuations and no trailer ends
// incomplete with 13 records. With 27-byte records each piece holds 25 characters, so a
// 60-character sentence needs three pieces.
std::optional<GpsGroup> readGpsGroup(const DataFileReader& reader, std::size_t first) {
    const RecordRead head = reader.record(first);
    const std::size_t length = reader.recordLength();
    if (head.status != RecordStatus::Ok || length < SHORT_RECORD_LENGTH) return std::nullopt;
    const char firstType = head.bytes[0];
    if (firstType != REC_GPS_FIRST && firstType != REC_RAW_GPS_FIRST) return std::nullopt;
    const char continuation = firstType == REC_GPS_FIRST ? REC_GPS_CONTINUATION : REC_RAW_GPS_CONTINUATION;

    GpsGroup group;
    group.first = first;
    group.firstType = firstType;
    group.recordCount = 1;
    // A piece runs from byte 1 for length-2 bytes, which stops just before the line feed.
    std::string joined = head.bytes.substr(1, sentencePieceLength(length));
    for (std::size_t pieces = 1; pieces <= MAX_GPS_PIECES; ++pieces) {
        const RecordRead next = reader.record(first + group.recordCount);
        if (next.status != RecordStatus::Ok) break;
        if (next.bytes[0] == continuation) {
            joined += next.bytes.substr(1, sentencePieceLength(length));
            ++group.recordCount;
            continue;
        }
        if (next.bytes[0] == REC_GPS_TRAILER) {
            DataRecord trailer;
            decodeTrailer(trailer, next.bytes, length);
            group.sentenceCount = trailer.sentenceCount;
            group.status = trailer.status;
            group.tick = trailer.tick;
            group.complete = true;
            ++group.recordCount;
        }
        break;
    }
    group.sentence = std::string(trimRight(joined));
    return group;
}

RecordScanner::RecordScanner(const DataFileReader& reader, const RecordLayout& layout, std::size_t first)
    : reader_(reader), layout_(layout), index_(first) {}

// An unreadable or cut-off record is returned once and then the scan ends. For a cut-off record
// the problem text replaces whatever decodeRecord noted.
std::optional<ScannedRecord> RecordScanner::next() {
    if (finished_) return std::nullopt;
    const RecordRead read = reader_.record(index_);
    ScannedRecord scanned;
    scanned.index = index_;
    switch (read.status) {
        case RecordStatus::End: finished_ = true; return std::nullopt;
        case RecordStatus::Error:
            finished_ = true;
            scanned.record.bytes = read.bytes;
            scanned.record.problem = "the file could not be read here";
            return scanned;
        case RecordStatus::Short:
            finished_ = true;
            scanned.record = decodeRecord(layout_, read.bytes);
            scanned.record.problem = "cut-off last record: " + std::to_string(read.bytes.size()) + " of " +
                                     std::to_string(reader_.recordLength()) + " bytes";
            return scanned;
        case RecordStatus::Ok: break;
    }
    scanned.record = decodeRecord(layout_, read.bytes);
    const RecordKind kind = scanned.record.kind;
    if (kind == RecordKind::GpsFirst) {
        scanned.group = readGpsGroup(reader_, index_);
        if (scanned.group) {
            // The group's records are still returned one by one on later calls. groupEnd_ lets its
            // continuations and trailer pass without being flagged.
            groupEnd_ = index_ + scanned.group->recordCount;
            if (!scanned.group->complete) addProblem(scanned.record, "GPS sentence without its trailer");
        }
    } else if ((kind == RecordKind::GpsContinuation || kind == RecordKind::GpsTrailer) && index_ >= groupEnd_) {
        addProblem(scanned.record, "outside a GPS sentence group");
    }
    ++index_;
    return scanned;
}

// Only the first 300 records are searched, and the search stops at the first record that is not
// whole. The match is on the record's opening bytes, so a "$STARTED" event written as an 'X'
// record is found.
std::optional<std::size_t> findSurveyStart(const DataFileReader& reader) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(START_SEARCH_RECORDS); ++i) {
        const RecordRead r = reader.record(i);
        if (r.status != RecordStatus::Ok) break;
        if (std::string_view(r.bytes).substr(0, START_SEARCH.size()) == START_SEARCH) return i;
    }
    return std::nullopt;
}

FileReport inspectDataFile(const DataFileReader& reader, const RecordLayout& layout) {
    FileReport report;
    report.empty = reader.sizeInBytes() == 0;
    report.records = reader.recordCount();
    report.trailingBytes = reader.trailingBytes();
    const RecordRead first = reader.record(0);
    // A file shorter than the nine-byte tag field cannot show a tag and counts as foreign. An
    // empty file does not.
    report.foreign = !report.empty && !isProductTagOf(layout, first.bytes);
    return report;
}

}  // namespace velox

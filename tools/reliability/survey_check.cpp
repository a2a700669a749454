#include "tools/reliability/survey_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>

namespace velox::reliability {

namespace {

constexpr std::size_t RECORD = 27;
constexpr std::size_t PIECE = RECORD - 2;  // sentence characters behind a record's type byte
constexpr std::size_t TICK_AT = RECORD - 11;
constexpr std::size_t MAX_PROBLEMS = 20;

// The instrument's frame on the line: 13 bytes, then two end bytes 0x7F.
constexpr std::size_t FRAME_WIRE = 15;
constexpr std::size_t FRAME_KEY = 10;  // mode letter, gain and the four gate words: stored as received
constexpr unsigned char FRAME_END = 0x7F;
constexpr std::string_view READING_LETTERS = "TDEFMNPQ";

struct SentFrames {
    std::vector<std::string> keys;
    std::vector<std::size_t> ends;  // where each frame ends on the line
    int lowestCurrent = std::numeric_limits<int>::max();
    int highestCurrent = std::numeric_limits<int>::min();
};

SentFrames framesOf(std::string_view line) {
    SentFrames sent;
    for (std::size_t i = 0; i + FRAME_WIRE <= line.size();) {
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(line[i + k]); };
        if (READING_LETTERS.find(line[i]) == std::string_view::npos || at(13) != FRAME_END || at(14) != FRAME_END) {
            ++i;  // a handshake answer or a frame cut by a power cut
            continue;
        }
        sent.keys.emplace_back(line.substr(i, FRAME_KEY));
        sent.ends.push_back(i + FRAME_WIRE);
        const int current = static_cast<int16_t>((at(10) << 8) | at(11));
        sent.lowestCurrent = std::min(sent.lowestCurrent, current);
        sent.highestCurrent = std::max(sent.highestCurrent, current);
        i += FRAME_WIRE;
    }
    return sent;
}

// The receiver's lines as a reader assembles them: from the last "$" to the
// line feed, without the control characters, spaces, '!', '"' and '#' and
// the bytes from 0x7F up that never reach a sentence.
std::vector<std::string> linesOf(std::string_view line) {
    std::vector<std::string> lines;
    std::string current;
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\n') {
            if (!current.empty()) lines.push_back(current);
            current.clear();
        } else if (c == '$') {
            current = "$";
        } else if (b > '#' && b < 0x7F) {
            current += c;
        }
    }
    return lines;
}

// From when on the program could read each frame: the tick its last byte
// was on the line by, or the end of a stall of the program that tick lies
// in. Unknown (empty) without the times of the writes.
std::vector<std::optional<uint32_t>> readableTicks(const std::vector<std::size_t>& ends, const FrameTimes& times) {
    std::vector<std::pair<uint32_t, std::size_t>> writes;  // (tick, the copy's end after the write)
    for (std::size_t at = 0; at < times.writes.size();) {
        std::size_t end = times.writes.find('\n', at);
        if (end == std::string_view::npos) end = times.writes.size();  // a line cut by a kill
        unsigned long tick = 0, offset = 0;
        char extra = 0;
        if (std::sscanf(std::string(times.writes.substr(at, end - at)).c_str(), "%lu %lu%c", &tick, &offset, &extra) == 2)
            writes.emplace_back(static_cast<uint32_t>(tick), offset);
        at = end + 1;
    }
    std::vector<std::optional<uint32_t>> readable(ends.size());
    if (writes.empty()) return readable;
    std::size_t w = 0;
    for (std::size_t f = 0; f < ends.size(); ++f) {
        while (w < writes.size() && writes[w].second < ends[f]) ++w;
        if (w == writes.size()) break;
        uint32_t tick = writes[w].first;
        for (const TickWindow& stall : times.stalled)
            if (tick >= stall.from && tick <= stall.to) tick = stall.to;
        readable[f] = tick;
    }
    return readable;
}

std::optional<uint32_t> tickOf(std::string_view record) {
    const std::string_view field = record.substr(TICK_AT, 10);
    const std::size_t digits = field.find_first_not_of(' ');
    if (digits == std::string_view::npos) return std::nullopt;
    uint64_t value = 0;
    for (const char c : field.substr(digits)) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(value);
}

bool allSpaces(std::string_view bytes) { return bytes.find_first_not_of(' ') == std::string_view::npos; }

std::string trimmedEnd(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Follows one stream of what was sent (frames or lines) through the file:
// each record must be a later item than the one before, and within one
// stretch of logging the item `every` items on (the program writes every
// n-th frame as a reading), unless the gap lies in a window.
//
// The same bytes may be sent twice (two frames of a quiet instrument), so a
// record may stand for more than one item. Each record keeps the items it
// could be, and the path through them that misses the fewest is taken.
class SentStream {
public:
    SentStream(std::size_t size, const char* what, const std::vector<TickWindow>& excused, SurveyFigures& figures)
        : size_(size), what_(what), excused_(excused), figures_(figures) {}

    // Notes the items after the record before that `matches` could be;
    // false when there is none.
    bool follow(const std::function<bool(std::size_t)>& matches, uint32_t tick, uint64_t stretch,
                std::size_t recordIndex) {
        std::size_t j = next_;
        while (j < size_ && !matches(j)) ++j;
        if (j == size_) return false;
        Record record{{}, tick, stretch, recordIndex};
        for (std::size_t k = j; k < std::min(size_, j + CANDIDATE_SPAN); ++k)
            if (matches(k)) record.candidates.push_back(k);
        records_.push_back(std::move(record));
        next_ = j + 1;
        return true;
    }

    // When each item could first be read (unknown: empty or nullopt); with
    // it, the ends of the stretches that a pause closed are checked too.
    void setReadableTicks(std::vector<std::optional<uint32_t>> ticks) { readable_ = std::move(ticks); }
    // Stretch `stretch` was closed by a pause whose record, at `recordIndex`, carries `tick`.
    void pausedAt(uint64_t stretch, uint32_t tick, std::size_t recordIndex) {
        pauses_.push_back({stretch, tick, recordIndex});
    }

    // Counts what is missing between the records, with the step that
    // records are written at: `every`, or when 0 the step seen most.
    void countMissing(std::size_t every) {
        if (every == 0) every = mostCommonStep();
        const std::vector<std::size_t> items = cheapestPath(every);
        countMissingAtPauses(items, every);
        for (std::size_t r = 1; r < records_.size(); ++r) {
            const Record& a = records_[r - 1];
            const Record& b = records_[r];
            if (a.stretch != b.stretch) continue;
            const std::size_t step = items[r] - items[r - 1];
            const uint64_t missing = missingIn(step, every);
            if (missing == 0) continue;
            if (inWindow(a.tick, b.tick)) {
                figures_.excused += missing;
            } else {
                figures_.lost += missing;
                note(figures_, std::to_string(missing) + " " + what_ + " missing before record " +
                                   std::to_string(b.recordIndex) + " (" + std::to_string(step) + " sent where " +
                                   std::to_string(every) + " were due, ticks " + std::to_string(a.tick) + " to " +
                                   std::to_string(b.tick) + ")");
            }
        }
    }

    // After the last record of a stretch that a pause closed: items that
    // could be read END_SLACK_MS before the pause's record were read before
    // the pause, and the records due among them are missing. A stretch
    // without records is left out: where its steps would fall is unknown.
    void countMissingAtPauses(const std::vector<std::size_t>& items, std::size_t every) {
        if (readable_.empty()) return;
        for (const Pause& pause : pauses_) {
            std::optional<std::size_t> last;
            for (std::size_t r = 0; r < records_.size(); ++r)
                if (records_[r].stretch == pause.stretch) last = r;
            if (!last) continue;
            std::size_t due = 0;
            uint32_t latest = 0;
            for (std::size_t j = items[*last] + 1; j < size_ && j < readable_.size() && readable_[j]; ++j) {
                if (static_cast<int32_t>(pause.tick - *readable_[j]) < static_cast<int32_t>(END_SLACK_MS)) break;
                ++due;
                latest = *readable_[j];
            }
            const uint64_t missing = due / every;
            if (missing == 0) continue;
            const Record& a = records_[*last];
            if (inWindow(a.tick, pause.tick)) {
                figures_.excused += missing;
            } else {
                figures_.lost += missing;
                note(figures_, std::to_string(missing) + " " + what_ + " missing at the end of the stretch before " +
                                   "the pause at record " + std::to_string(pause.recordIndex) + " (tick " +
                                   std::to_string(pause.tick) + "): " + std::to_string(due) +
                                   " sent after record " + std::to_string(a.recordIndex) +
                                   " could be read by tick " + std::to_string(latest) + ", one in " +
                                   std::to_string(every) + " due");
            }
        }
    }

    static void note(SurveyFigures& figures, std::string problem) {
        if (figures.problems.size() < MAX_PROBLEMS) figures.problems.push_back(std::move(problem));
    }

private:
    // How far past its first possible item a record may still stand for a copy.
    static constexpr std::size_t CANDIDATE_SPAN = 256;

    struct Record {
        std::vector<std::size_t> candidates;  // ascending; the first is the earliest possible item
        uint32_t tick;
        uint64_t stretch;
        std::size_t recordIndex;
    };
    struct Pause {
        uint64_t stretch;
        uint32_t tick;
        std::size_t recordIndex;
    };

    static uint64_t missingIn(std::size_t step, std::size_t every) {
        return step <= every ? 0 : (step - every + every - 1) / every;
    }

    // The earliest items form a path, so the cheapest one always exists.
    std::vector<std::size_t> cheapestPath(std::size_t every) const {
        constexpr uint64_t NONE = std::numeric_limits<uint64_t>::max();
        std::vector<std::vector<uint64_t>> cost(records_.size());
        std::vector<std::vector<std::size_t>> from(records_.size());
        for (std::size_t r = 0; r < records_.size(); ++r) {
            const Record& b = records_[r];
            cost[r].assign(b.candidates.size(), r == 0 ? 0 : NONE);
            from[r].assign(b.candidates.size(), 0);
            if (r == 0) continue;
            const Record& a = records_[r - 1];
            for (std::size_t c = 0; c < b.candidates.size(); ++c)
                for (std::size_t p = 0; p < a.candidates.size() && a.candidates[p] < b.candidates[c]; ++p) {
                    if (cost[r - 1][p] == NONE) continue;
                    const uint64_t step =
                        a.stretch == b.stretch ? missingIn(b.candidates[c] - a.candidates[p], every) : 0;
                    if (cost[r - 1][p] + step < cost[r][c]) {
                        cost[r][c] = cost[r - 1][p] + step;
                        from[r][c] = p;
                    }
                }
        }
        std::vector<std::size_t> items(records_.size());
        if (records_.empty()) return items;
        std::size_t c = static_cast<std::size_t>(
            std::min_element(cost.back().begin(), cost.back().end()) - cost.back().begin());
        for (std::size_t r = records_.size(); r-- > 0;) {
            items[r] = records_[r].candidates[c];
            c = from[r][c];
        }
        return items;
    }

    // Over the earliest items: a copy sent later rarely lands on the step.
    std::size_t mostCommonStep() const {
        std::map<std::size_t, std::size_t> seen;
        for (std::size_t r = 1; r < records_.size(); ++r)
            if (records_[r].stretch == records_[r - 1].stretch)
                ++seen[records_[r].candidates.front() - records_[r - 1].candidates.front()];
        const auto most = std::max_element(seen.begin(), seen.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        return most == seen.end() ? 1 : most->first;
    }

    bool inWindow(uint32_t from, uint32_t to) const {
        return std::any_of(excused_.begin(), excused_.end(),
                           [&](const TickWindow& w) { return from <= w.to && to >= w.from; });
    }

    std::size_t size_;
    std::string what_;
    const std::vector<TickWindow>& excused_;
    SurveyFigures& figures_;
    std::size_t next_ = 0;
    std::vector<Record> records_;
    std::vector<std::optional<uint32_t>> readable_;
    std::vector<Pause> pauses_;
};

class FileCheck {
public:
    FileCheck(std::string_view file, std::string_view sentEm, std::string_view sentGps,
              const std::vector<TickWindow>& excused, const FrameTimes& frameTimes)
        : file_(file),
          frames_(framesOf(sentEm)),
          lines_(linesOf(sentGps)),
          readings_(frames_.keys.size(), "readings", excused, figures_),
          sentences_(lines_.size(), "GPS lines", excused, figures_) {
        readings_.setReadableTicks(readableTicks(frames_.ends, frameTimes));
    }

    SurveyFigures run() {
        count_ = file_.size() / RECORD;
        figures_.records = count_;
        if (file_.size() % RECORD != 0) corrupt(count_, "a cut-off last record of " + std::to_string(file_.size() % RECORD) + " bytes");
        nearTicks();
        for (std::size_t i = 0; i < count_;) i = checkRecord(i);
        // Readings are every n-th frame (n set by the reading period); every
        // GPS line is written.
        readings_.countMissing(0);
        sentences_.countMissing(1);
        return figures_;
    }

private:
    std::string_view record(std::size_t i) const { return file_.substr(i * RECORD, RECORD); }

    void corrupt(std::size_t i, const std::string& why) {
        ++figures_.corrupt;
        SentStream::note(figures_, "record " + std::to_string(i) + ": " + why);
    }

    // The tick of each record, or of the next record that carries one: a
    // gap before a record without a tick is placed up to that one.
    void nearTicks() {
        ticks_.assign(count_, 0);
        uint32_t next = std::numeric_limits<uint32_t>::max();
        for (std::size_t i = count_; i-- > 0;) {
            const std::string_view r = record(i);
            const char type = r[0];
            if (READING_LETTERS.find(type) != std::string_view::npos || type == '!' || (type == 'X' && r[1] != '$') ||
                r.substr(1, 8) == "$STARTED" || r.substr(1, 9) == "$CONN END")
                if (const auto t = tickOf(r)) next = *t;
            ticks_[i] = next;
        }
    }

    // Checks the record at `i` (with its group); returns the index after it.
    std::size_t checkRecord(std::size_t i) {
        const std::string_view r = record(i);
        if (r.back() != '\n') {
            corrupt(i, "no line feed at its end");
            return i + 1;
        }
        const char type = r[0];
        if (READING_LETTERS.find(type) != std::string_view::npos) {
            checkReading(i, r);
        } else if (type == '@' || type == '?') {
            return checkGpsGroup(i);
        } else if (type == 'X') {
            checkEvent(i, r);
        } else if (type == 'V' || type == 'v') {
            if (r.substr(1, 4) != "LXLX") corrupt(i, "a product tag of another program");
            logging_ = false;
            ++stretch_;
        } else if (std::string_view("HGOILBAZ*SC{").find(type) == std::string_view::npos) {
            corrupt(i, std::string("no record the program writes (type 0x") + hex(type) + ")");
        }
        return i + 1;
    }

    static std::string hex(char c) {
        static const char digits[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(c);
        return {digits[b >> 4], digits[b & 15]};
    }

    void whileLogging(std::size_t i, const char* what) {
        if (!logging_) corrupt(i, std::string(what) + " written while logging was paused");
    }

    void checkReading(std::size_t i, std::string_view r) {
        whileLogging(i, "a reading");
        const auto tick = tickOf(r);
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(r[k]); };
        const double current = static_cast<int16_t>((b(10) << 8) | b(11)) + b(12) / 100.0;
        if (!tick) return corrupt(i, "a reading without its tick");
        if (b(12) > 99 || b(13) != 0 || b(14) != 0 || b(15) != 0) return corrupt(i, "a reading with damaged bytes 12-15");
        if (current < frames_.lowestCurrent - 0.005 || current > frames_.highestCurrent + 0.005)
            return corrupt(i, "a mean current of " + std::to_string(current) + " that the instrument never sent");
        if (lastReadingTick_ && *tick < *lastReadingTick_) return corrupt(i, "a reading older than the one before");
        lastReadingTick_ = tick;
        const std::string_view key = r.substr(0, FRAME_KEY);
        if (!readings_.follow([&](std::size_t j) { return frames_.keys[j] == key; }, *tick, stretch_, i))
            return corrupt(i, "a reading that is no frame the instrument sent (after the last one matched)");
        ++figures_.readings;
    }

    std::size_t checkGpsGroup(std::size_t first) {
        const char type = record(first)[0];
        const char continuation = type == '@' ? '#' : '"';
        std::string sentence(record(first).substr(1, PIECE));
        std::size_t i = first + 1;
        while (i < count_ && record(i)[0] == continuation) sentence += record(i++).substr(1, PIECE);
        if (i == count_ || record(i)[0] != '!') {
            corrupt(first, "a GPS group without its trailer");
            return i;
        }
        const std::string_view trailer = record(i);
        const auto tick = tickOf(trailer);
        const bool countDigits = std::all_of(trailer.begin() + 1, trailer.begin() + 7, [](char c) { return c >= '0' && c <= '9'; });
        if (!tick || !countDigits || (trailer[7] != ' ' && trailer[7] != 'p') || !allSpaces(trailer.substr(8, 8))) {
            corrupt(i, "a damaged GPS trailer");
            return i + 1;
        }
        whileLogging(first, "a GPS group");
        sentence = trimmedEnd(sentence);
        if (lastGpsTick_ && *tick < *lastGpsTick_) corrupt(i, "a GPS group older than the one before");
        lastGpsTick_ = tick;
        const bool whole = type == '@';
        const bool matched = sentences_.follow(
            [&](std::size_t j) { return whole ? lines_[j] == sentence : endsWith(lines_[j], sentence); }, *tick, stretch_, first);
        if (!matched)
            corrupt(first, "a GPS group that is no line the receiver sent: \"" + sentence + "\"");
        else if (whole)
            ++figures_.sentences;
        else
            ++figures_.fragments;
        return i + 1;
    }

    void checkEvent(std::size_t i, std::string_view r) {
        const std::string text = trimmedEnd(r.substr(1, 11));
        const auto tick = tickOf(r);
        const bool eventLayout = allSpaces(r.substr(12, 4)) && tick.has_value();
        if (text == "$STARTED") {
            ++figures_.segments;
            logging_ = true;
            ++stretch_;
        } else if (text == "PAUSED" || text == "PAUSED BMP") {
            if (logging_ && tick) readings_.pausedAt(stretch_, *tick, i);
            logging_ = false;
            ++stretch_;
        } else if (text.size() == 11 && text.substr(1, 9) == "CONN BRK " && text[0] == text[10] && text[0] >= '0' &&
                   text[0] <= '9') {
            ++figures_.connectionBreaks;
        } else if (text == "GPS CONN BR") {
            ++figures_.gpsBreaks;
        } else if (text == "$CONN END") {
        } else if (r[1] == '$') {
            // The first characters of a sentence that is neither position nor status.
            whileLogging(i, "a GPS sentence");
            const std::string start = trimmedEnd(r.substr(1, PIECE));
            if (sentences_.follow([&](std::size_t j) { return lines_[j].compare(0, start.size(), start) == 0; },
                                  ticks_[i], stretch_, i))
                ++figures_.sentences;
            else
                corrupt(i, "a sentence record that is no line the receiver sent");
            return;
        } else {
            return corrupt(i, "an event the program never writes: \"" + text + "\"");
        }
        if (!eventLayout) corrupt(i, "an event record with damaged bytes 12-25");
    }

    std::string_view file_;
    SentFrames frames_;
    std::vector<std::string> lines_;
    SurveyFigures figures_;
    SentStream readings_;
    SentStream sentences_;
    std::size_t count_ = 0;
    std::vector<uint32_t> ticks_;
    bool logging_ = false;
    uint64_t stretch_ = 0;  // counts every start and end of logging: gaps count only within one
    std::optional<uint32_t> lastReadingTick_;
    std::optional<uint32_t> lastGpsTick_;
};

}  // namespace

uint32_t tickNow() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

std::string SurveyFigures::summary() const {
    return "records=" + std::to_string(records) + " readings=" + std::to_string(readings) +
           " sentences=" + std::to_string(sentences) + " fragments=" + std::to_string(fragments) +
           " segments=" + std::to_string(segments) + " breaks=" + std::to_string(connectionBreaks) +
           " gps_breaks=" + std::to_string(gpsBreaks) + " lost=" + std::to_string(lost) +
           " excused=" + std::to_string(excused) + " corrupt=" + std::to_string(corrupt);
}

SurveyFigures checkSurvey(std::string_view file, std::string_view sentEm, std::string_view sentGps,
                          const std::vector<TickWindow>& excused, const FrameTimes& frameTimes) {
    return FileCheck(file, sentEm, sentGps, excused, frameTimes).run();
}

}  // namespace velox::reliability

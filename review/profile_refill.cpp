/*
 * Walks the data file backwards from its last record to gather the newest readings of the current
 * line for the profile panes. BackwardRefill holds a RecordBlocks view of the reader, the layout
 * taken from the tag in record 0, and a RecordedEm61Decoder that starts from the configuration's
 * values. run() decodes each reading record into result_ and marks points at station records and
 * instrument breaks. A null-offset group or filter-factor pair met on the way hands the decoder
 * the earlier values stored in it, so readings further back decode with the values of their time.
 * Points are gathered newest first and reversed at the end.
 */
#include "review/profile_refill.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "logging/data_file_format.h"

namespace velox {

namespace {

// An "O" group is four consecutive records and an "I" group two; from each record only its second
// value is taken.
constexpr std::size_t NULL_OFFSET_GROUP = 4;
constexpr std::size_t FILTER_FACTOR_GROUP = 2;
// "%1dCONN BRK %1d": an instrument connection break (the GPS one reads "GPS CONN BRK").
constexpr std::string_view CONNECTION_BREAK = "CONN BRK";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Matches an event such as "1CONN BRK": a digit at index 1, then "CONN BRK" from index 2. The size
// test guarantees both indexes exist. "GPS CONN BRK" has a letter at index 1, so it never matches.
bool isInstrumentBreak(std::string_view record) {
    return record.size() > 1 + CONNECTION_BREAK.size() && isDigit(record[1]) &&
           record.substr(2, CONNECTION_BREAK.size()) == CONNECTION_BREAK;
}

class BackwardRefill {
public:
    BackwardRefill(const DataFileReader& reader, const SurveyConfig& config, std::size_t points)
        : blocks_(reader), layout_(refillLayout(reader)), decoder_(layout_, config), wanted_(points) {
        // Record 0 is the file's tag. For an EM61-LX2 it sets the sensor count before any reading
        // is decoded.
        decoder_.takeTag(blocks_.record(0));
    }

    ProfileRefill run() {
        // `index` counts the records not yet visited; record(index - 1) is the next one back.
        std::size_t index = blocks_.recordCount();
        while (index > 0 && result_.points.size() < wanted_) {
            const std::string_view record = blocks_.record(index - 1);
            // An empty record is treated as a read error: the refill ends with the points
            // collected so far.
            if (record.empty()) break;
            if (isReadingRecord(layout_, record)) {
                collect(record);
                --index;
                continue;
            }
            const char type = record[0];
            if (type == REC_DATE) break;  // the start of the current line
            if (type == REC_STATION || (type == REC_EVENT && isInstrumentBreak(record)))
                markNewest();
            // A whole group is consumed at once: the index jumps past all its records, so the
            // decoder takes the group's values once.
            if (type == REC_NULL_OFFSET) {
                index = takePreviousOffsets(index);
                continue;
            }
            if (type == REC_FILTER_FACTOR) {
                index = takePreviousFactors(index);
                continue;
            }
            --index;
        }
        // Points were pushed newest first; reversing gives the oldest-first order that
        // ProfileRefill keeps.
        std::reverse(result_.points.begin(), result_.points.end());
        result_.sensorCount = decoder_.sensorCount();
        return std::move(result_);
    }

private:
    static RecordLayout refillLayout(const DataFileReader& reader) {
        const auto layout = layoutFromProductTag(reader.record(0).bytes);
        // Only an EM61-MK2 tag keeps its own layout. Any other tag, or an unreadable one, falls
        // back to the EM61-LX2 layout.
        if (layout && layout->instrument == InstrumentType::Em61Mk2) return *layout;
        return layoutOf(InstrumentType::Em61Lx2, ProductLine::Velox);
    }

    void collect(std::string_view record) {
        if (auto reading = decoder_.decode(record)) result_.points.push_back({std::move(*reading), false});
    }

    // The mark belongs to the reading logged right after it, which is the
    // last one collected on the way back.
    void markNewest() {
        if (!result_.points.empty()) result_.points.back().mark = true;
    }

    // The previous values of a group of `size` records of `type` ending at
    // record `end` - 1; nothing when the group is not whole or lacks them.
    std::optional<std::array<double, 4>> previousValues(std::size_t end, std::size_t size, char type) {
        // Example: end = 10 and size 4 read records 6 to 9, and value k goes to slot k. A pair
        // fills only slots 0 and 1.
        if (end < size) return std::nullopt;
        std::array<double, 4> values{};
        for (std::size_t k = 0; k < size; ++k) {
            const std::string_view record = blocks_.record(end - size + k);
            if (record.empty() || record[0] != type) return std::nullopt;
            const DataRecord decoded = decodeRecord(layout_, record);
            if (decoded.damaged() || decoded.values.size() < 2) return std::nullopt;
            values[k] = decoded.values[1];
        }
        return values;
    }

    std::size_t takePreviousOffsets(std::size_t end) {
        // On a whole group, the decoder switches to the earlier offsets and the walk resumes
        // before the group. Otherwise only this record is skipped, and the offsets in force stay.
        if (const auto previous = previousValues(end, NULL_OFFSET_GROUP, REC_NULL_OFFSET)) {
            decoder_.setOffsets(*previous);
            return end - NULL_OFFSET_GROUP;
        }
        return end - 1;
    }

    std::size_t takePreviousFactors(std::size_t end) {
        if (const auto previous = previousValues(end, FILTER_FACTOR_GROUP, REC_FILTER_FACTOR)) {
            decoder_.setFilterFactors((*previous)[0], (*previous)[1]);
            return end - FILTER_FACTOR_GROUP;
        }
        return end - 1;
    }

    RecordBlocks blocks_;
    RecordLayout layout_;
    RecordedEm61Decoder decoder_;
    std::size_t wanted_;
    ProfileRefill result_;
};

}  // namespace

// Example: a 210-pixel pane gives (210 - 10) / 2 = 100 points. A width of 10 or less gives none,
// which also keeps the subtraction from going negative.
std::size_t profilePointCount(int paneWidth) { return paneWidth > 10 ? static_cast<std::size_t>(paneWidth - 10) / 2 : 0; }

ProfileRefill refillProfiles(const DataFileReader& reader, const SurveyConfig& config, std::size_t points) {
    return BackwardRefill(reader, config, points).run();
}

}  // namespace velox

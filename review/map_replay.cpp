#include "review/map_replay.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "acquisition/em61_handler.h"
#include "display/swath.h"
#include "logging/data_file_format.h"
#include "platform/clock.h"
#include "review/recorded_readings.h"

namespace velox {

namespace {

constexpr int NULL_OFFSET_GROUP = 4;
constexpr int FILTER_FACTOR_GROUP = 2;
constexpr std::string_view PAUSE_EVENT = "PAUSED";  // also "PAUSED BMP"

// One swath edge as recorded: left x, left y, right x, right y.
struct Edge {
    std::array<double, 4> values{};
    unsigned present = 0;  // bit k: value k was read
    bool complete() const { return present == 0xF; }
};

// The colour entries of the readings since the last edge, bounded like a
// live colour row so that the replay colours a strip as the live map did.
class ReplayCollector : public ColourSwathInput {
public:
    explicit ReplayCollector(const ColourScale& scale) : scale_(scale) {}
    bool collecting() const override { return collecting_; }
    int colourIndexOf(double value) const override { return scale_.colourIndexOf(value, false); }
    void colourBufferAppend(int entry) override {
        if (collecting_ && entries_.size() < COLOUR_ROW_LENGTH) entries_.push_back(entry);
    }
    void setCollecting(bool on) { collecting_ = on; }
    void clear() { entries_.clear(); }
    std::span<const int> entries() const { return entries_; }

private:
    const ColourScale& scale_;
    bool collecting_ = false;
    std::vector<int> entries_;
};

class MapReplay {
public:
    MapReplay(const DataFileReader& reader, const SurveyConfig& config, const ColourScale& scale,
              SwathSurface& surface)
        : blocks_(reader), config_(config), collector_(scale), layout_(replayLayout(reader)),
          decoder_(layout_, config) {
        chain_.setSurface(&surface);
    }

    MapReplayResult run(const ReplayProgress& progress) {
        MapReplayResult result;
        const auto start = findSurveyStart(blocks_);
        result.startFound = start.has_value();
        const std::size_t headerEnd = start ? *start : static_cast<std::size_t>(START_SEARCH_RECORDS);
        for (std::size_t i = 0; i < headerEnd;) {
            const std::string_view record = blocks_.record(i);
            if (record.empty()) break;
            i = takeHeaderValue(i, decodeRecord(layout_, record));
        }

        Tick lastProgress = tickNow();
        for (std::size_t i = headerEnd + (start ? 1 : 0);;) {
            if (progress && ticksSince(lastProgress) >= REPLAY_PROGRESS_MS) {
                progress();
                lastProgress = tickNow();
            }
            const std::string_view record = blocks_.record(i);
            if (record.empty()) break;
            i = handle(i, record);
        }
        result.edges = edges_;
        result.box = box_;
        return result;
    }

private:
    // The EM61 variant the file names (an EM61-MK2 file is replayed as one),
    // else the EM61-LX2 of this program.
    static RecordLayout replayLayout(const DataFileReader& reader) {
        const RecordRead first = reader.record(0);
        const auto layout = layoutFromProductTag(first.bytes);
        if (layout && (layout->instrument == InstrumentType::Em61Lx2 || layout->instrument == InstrumentType::Em61Mk2))
            return *layout;
        return layoutOf(InstrumentType::Em61Lx2, ProductLine::Velox);
    }

    static std::optional<std::size_t> findSurveyStart(RecordBlocks& blocks) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(START_SEARCH_RECORDS); ++i) {
            const std::string_view record = blocks.record(i);
            if (record.empty()) break;
            if (record.starts_with(START_SEARCH)) return i;
        }
        return std::nullopt;
    }

    std::optional<DataRecord> decoded(std::size_t index) {
        const std::string_view record = blocks_.record(index);
        if (record.empty()) return std::nullopt;
        return decodeRecord(layout_, record);
    }

    // Header records before the survey start: the sensor count of the tag
    // and the offsets and filter factors in force. Returns the next index.
    std::size_t takeHeaderValue(std::size_t index, const DataRecord& record) {
        switch (record.kind) {
            case RecordKind::ProductTag:
            case RecordKind::ContinuationTag: decoder_.takeTag(record.bytes); return index + 1;
            case RecordKind::NullOffset: return takeNullOffsets(index);
            case RecordKind::FilterFactor: return takeFilterFactors(index);
            default: return index + 1;
        }
    }

    // Most records are readings and GPS groups: the readings are decoded
    // straight from their bytes and the GPS records skipped unparsed.
    std::size_t handle(std::size_t index, std::string_view bytes) {
        if (isReadingRecord(layout_, bytes)) {
            collect(bytes);
            return index + 1;
        }
        if (std::string_view("@#!?\"*").find(bytes[0]) != std::string_view::npos) return index + 1;
        const DataRecord record = decodeRecord(layout_, bytes);
        switch (record.kind) {
            case RecordKind::SwathStart: startSegment(); break;
            case RecordKind::SwathEdge: takeEdgeValue(record); break;
            case RecordKind::NullOffset: return takeNullOffsets(index);
            case RecordKind::FilterFactor: return takeFilterFactors(index);
            case RecordKind::ContinuationTag:
                decoder_.takeTag(record.bytes);
                closeSegment();
                break;
            case RecordKind::Event:
                if (record.text && record.text->starts_with(PAUSE_EVENT)) closeSegment();
                break;
            case RecordKind::Comment:
            case RecordKind::Line:
            case RecordKind::Station: collector_.setCollecting(false); break;
            default: break;
        }
        return index + 1;
    }

    // A whole group of consecutive records of `kind`, each with its value; a
    // broken group changes nothing and replay goes on at the record that broke it.
    std::optional<std::vector<double>> group(std::size_t index, RecordKind kind, int size, std::size_t& next) {
        std::vector<double> values;
        for (int k = 0; k < size; ++k) {
            const auto record = decoded(index + k);
            if (!record || record->kind != kind || record->values.empty()) {
                next = index + std::max(k, 1);
                return std::nullopt;
            }
            values.push_back(record->values.front());
        }
        next = index + size;
        return values;
    }

    std::size_t takeNullOffsets(std::size_t index) {
        std::size_t next = index;
        if (const auto values = group(index, RecordKind::NullOffset, NULL_OFFSET_GROUP, next))
            decoder_.setOffsets({(*values)[0], (*values)[1], (*values)[2], (*values)[3]});
        return next;
    }

    std::size_t takeFilterFactors(std::size_t index) {
        std::size_t next = index;
        if (const auto values = group(index, RecordKind::FilterFactor, FILTER_FACTOR_GROUP, next))
            decoder_.setFilterFactors((*values)[0], (*values)[1]);
        return next;
    }

    void startSegment() {
        segmentOpen_ = true;
        first_ = {};
        current_ = {};
        chain_.startSegment();
        collector_.clear();
        collector_.setCollecting(true);
    }

    void closeSegment() {
        segmentOpen_ = false;
        collector_.setCollecting(false);
    }

    void takeEdgeValue(const DataRecord& record) {
        if (record.bytes.size() < 2) return;
        const char sub = record.bytes[1];
        if (sub >= 'a' && sub <= 'd') {
            takeInto(first_, sub - 'a', record);
            if (sub == 'd') openChain();
        } else if (sub >= 'e' && sub <= 'h') {
            takeInto(current_, sub - 'e', record);
            if (sub == 'h') closeStrip();
        }
    }

    // The four values of an edge come in order; a missing or unreadable one
    // spoils the edge rather than mixing it with an older one.
    static void takeInto(Edge& edge, int k, const DataRecord& record) {
        if (k == 0) edge = {};
        const bool inOrder = k == 0 || (edge.present & (1u << (k - 1))) != 0;
        if (record.values.empty() || !inOrder) {
            edge = {};
            return;
        }
        edge.values[k] = record.values.front();
        edge.present |= 1u << k;
    }

    // The first edge of a segment starts the chain of strips.
    void openChain() {
        chain_.startSegment();
        if (!first_.complete()) return;
        widenBox(first_);
        chain_.addBar(barOf(first_), {}, style());
        edges_ += colourView() ? 0 : 1;
    }

    // Each next edge closes the strip from the previous one. A damaged edge
    // breaks the chain: the next strip would otherwise be drawn from an
    // older edge across two intervals.
    void closeStrip() {
        if (current_.complete()) {
            widenBox(current_);
            const bool joins = chain_.hasPrevious();
            chain_.addBar(barOf(current_), collector_.entries(), style());
            edges_ += !colourView() || joins ? 1 : 0;
        } else {
            chain_.startSegment();
        }
        current_ = {};
        collector_.clear();
        collector_.setCollecting(segmentOpen_);
    }

    void widenBox(const Edge& edge) {
        for (int end = 0; end < 2; ++end) {
            const double e = edge.values[2 * end];
            const double n = edge.values[2 * end + 1];
            if (!box_) box_ = SurveyBox{e, e, n, n};
            box_->minEasting = std::min(box_->minEasting, e);
            box_->maxEasting = std::max(box_->maxEasting, e);
            box_->minNorthing = std::min(box_->minNorthing, n);
            box_->maxNorthing = std::max(box_->maxNorthing, n);
        }
    }

    static MapBar barOf(const Edge& edge) {
        return {{edge.values[0], edge.values[1]}, {edge.values[2], edge.values[3]}};
    }

    SwathStyle style() const { return {colourView(), decoder_.sensorCount(), config_.positionSize}; }

    void collect(std::string_view bytes) {
        if (!collector_.collecting() || !colourView()) return;
        const auto reading = decoder_.decode(bytes);
        if (!reading) return;
        if (const auto entry = decoder_.colourEntry(*reading, config_.colourMapView, collector_))
            collector_.colourBufferAppend(*entry);
    }

    bool colourView() const { return config_.colourMapView > 0; }

    RecordBlocks blocks_;
    const SurveyConfig& config_;
    ReplayCollector collector_;
    SwathChain chain_;
    RecordLayout layout_;
    RecordedEm61Decoder decoder_;
    bool segmentOpen_ = false;
    Edge first_;    // "{a".."{d": the first edge of a segment
    Edge current_;  // "{e".."{h": each next edge
    std::size_t edges_ = 0;
    std::optional<SurveyBox> box_;
};

}  // namespace

MapReplayResult replayFileToMap(const DataFileReader& reader, const SurveyConfig& config, const ColourScale& scale,
                                SwathSurface& surface, const ReplayProgress& progress) {
    return MapReplay(reader, config, scale, surface).run(progress);
}

}  // namespace velox

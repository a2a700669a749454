// Replays arbitrary bytes as an EM61 data file onto a map that checks what it
// is asked to draw: the replay must stay inside the records, never fail, and
// only ask for colour entries of the palette and sane marks. The same bytes
// go through the backward profile refill, the append checks of every
// instrument family and the append survey scan, and the block reader must
// give the very records of the record-by-record reader, forwards and back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "display/colour_scale.h"
#include "logging/data_file_format.h"
#include "logging/append_check.h"
#include "review/map_replay.h"
#include "review/profile_refill.h"

namespace {

class CheckingSurface : public velox::SwathSurface {
public:
    void drawStrip(const velox::MapBar&, const velox::MapBar&, std::span<const int> entries, int sensorCount) override {
        if (entries.empty() || (sensorCount != 1 && sensorCount != 2)) __builtin_trap();
        for (const int entry : entries)
            if (entry < 0 || entry >= 64 * 64) __builtin_trap();
    }
    void drawPositionDot(velox::MapPoint, int radius) override {
        if (radius < 0 || radius > 3) __builtin_trap();
    }
    void drawPositionLine(velox::MapPoint, velox::MapPoint, int width) override {
        if (width != 1 && width != 2) __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velox;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const DataFileReader reader = DataFileReader::fromBytes(bytes, RECORD_LENGTH);
    for (int view : {0, 1, 3}) {
        SurveyConfig config;
        config.colourMapView = view;
        config.positionSize = view == 0 ? 2 : 5;
        config.sensorCountIndex = view == 1 ? 0 : 1;
        ColourScale scale;
        scale.update(InstrumentType::Em61Lx2, config);
        CheckingSurface surface;
        (void)replayFileToMap(reader, config, scale, surface);
        const ProfileRefill refill = refillProfiles(reader, config, 40);
        if (refill.points.size() > 40) __builtin_trap();
    }

    for (const InstrumentType instrument : kAllInstruments) {
        const Variant variant{instrument, ProductLine::Velox, {}};
        const AppendVerdict verdict = checkAppendCompatibility(reader, variant, SurveyConfig{}, AppendRunValues{});
        if (verdict.accepted != verdict.refusal.empty()) __builtin_trap();
    }
    const AppendSurveyScan scan = scanAppendSurvey(reader, MapPoint{});
    if (scan.positions < 0 || scan.box.minEasting > scan.box.maxEasting) __builtin_trap();

    RecordBlocks forwards(reader, 3);
    RecordBlocks backwards(reader, 5);
    const std::size_t count = reader.recordCount();
    if (forwards.recordCount() != count) __builtin_trap();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string expected = reader.record(i).bytes;
        if (forwards.record(i) != expected || backwards.record(count - 1 - i) != reader.record(count - 1 - i).bytes)
            __builtin_trap();
    }
    if (!forwards.record(count).empty()) __builtin_trap();
    return 0;
}

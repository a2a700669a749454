// Replays arbitrary bytes as an EM61-LX2 data file onto a map that checks
// what it is asked to draw: the replay must stay inside the records, never
// fail, and only ask for colour entries of the palette and sane marks.

#include <cstddef>
#include <cstdint>
#include <string>

#include "display/colour_scale.h"
#include "logging/data_file_format.h"
#include "review/map_replay.h"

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
    }
    return 0;
}

// Reads arbitrary bytes as a background data file: the family detection, the
// sentence scan and the antenna offsets must write only whole records that
// read back, and never fail.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "background/background_record.h"
#include "background/data_file_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velox;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto family = detectDataFileFamily(bytes);
    if (!family) return 0;
    if (family->recordLength < BACKGROUND_DATA_RECORD_MIN || family->recordLength > BACKGROUND_DATA_RECORD_MAX)
        __builtin_trap();
    const DataFileReader reader = DataFileReader::fromBytes(bytes, family->recordLength);
    for (int mapUnits = 0; mapUnits < 3; ++mapUnits) {
        std::ostringstream out;
        const ImportCounts counts = importDataFileBackground(reader, *family, {mapUnits, mapUnits == 1 ? 31 : -9}, out);
        const std::string records = out.str();
        if (records.size() != static_cast<std::size_t>(counts.records) * BACKGROUND_RECORD_LENGTH) __builtin_trap();
        for (std::size_t at = 0; at < records.size(); at += BACKGROUND_RECORD_LENGTH)
            if (!parseBackgroundRecord(std::string_view(records).substr(at, BACKGROUND_RECORD_LENGTH), false))
                __builtin_trap();
    }
    return 0;
}

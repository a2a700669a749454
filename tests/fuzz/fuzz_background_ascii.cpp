// Reads arbitrary bytes as an ASCII background file under every delimiter,
// coordinates type and labels choice: the importer must write only whole
// records that read back, and never fail.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "background/ascii_import.h"
#include "background/background_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velox;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int delimiter = 0; delimiter < 4; ++delimiter) {
        AsciiImportOptions options;
        options.delimiter = delimiter;
        options.coordinatesType = delimiter;  // each type once
        options.labels = delimiter % 2 == 0;
        options.mapUnits = delimiter % 3;
        options.eastingColumn = delimiter;
        options.northingColumn = (delimiter + 1) % 4;
        options.labelsColumn = 23;
        std::istringstream in(bytes);
        std::ostringstream out;
        const ImportCounts counts = importAsciiBackground(in, options, out);
        const std::string records = out.str();
        if (records.size() != static_cast<std::size_t>(counts.records) * BACKGROUND_RECORD_LENGTH) __builtin_trap();
        for (std::size_t at = 0; at < records.size(); at += BACKGROUND_RECORD_LENGTH)
            if (!parseBackgroundRecord(std::string_view(records).substr(at, BACKGROUND_RECORD_LENGTH), true))
                __builtin_trap();
    }
    return 0;
}

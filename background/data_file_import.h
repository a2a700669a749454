#pragma once
// Earlier survey data files as background records: the GPS sentences logged
// in a data file of this product family (or of related programs) give the
// positions, moved from the antenna to the sensor centre by the antenna
// offsets of the file's header.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "acquisition/gps_state.h"
#include "background/ascii_import.h"
#include "logging/data_file_reader.h"

namespace velox {

// Records of a background data file are 21 to 30 bytes long.
inline constexpr std::size_t BACKGROUND_DATA_RECORD_MIN = 21;
inline constexpr std::size_t BACKGROUND_DATA_RECORD_MAX = 30;
// Bytes of the file's start that the family detection looks at: three records.
inline constexpr std::size_t FAMILY_DETECTION_BYTES = 3 * BACKGROUND_DATA_RECORD_MAX;
// Longest sentence taken; a longer one is skipped and counted.
inline constexpr std::size_t BACKGROUND_SENTENCE_MAX = 255;

struct DataFileFamily {
    int family = 0;  // 0 "EM"/"PRO", 1 "ML", 2 "ORV", 3 "VL"
    std::size_t recordLength = 27;
    bool offsetsApply = false;
    double crossOffset = 0.0;  // metres, to the left of the direction of travel
    double alongOffset = 0.0;  // metres, behind the antenna when positive
};

// The family of a file from its first bytes (at least FAMILY_DETECTION_BYTES
// where the file has them); nothing when it is not a data file of the family.
std::optional<DataFileFamily> detectDataFileFamily(std::string_view start);

// How the positions are written in the file's sentences.
struct SentenceFormat {
    int kind = 1;   // the kind digit of the GPS set-up record
    int units = 0;  // its units digit (a space counts as 0)
};
// The kind and units of a family's file, from its first record that begins
// with "G"; nothing when there is none or the kind is not one of the
// family's.
std::optional<SentenceFormat> sentenceFormatOf(const DataFileReader& reader, const DataFileFamily& family);

// The position a complete sentence gives, in map units; nothing when it has
// none. `zone` is the UTM zone in force (UTM_ZONE_NOT_FIXED: taken from
// this position and kept).
std::optional<MapPoint> sentencePosition(std::string_view text, const SentenceFormat& format, int mapUnits,
                                         int& zone);
// The tag a sentence of the kind must contain.
std::string_view sentenceTag(int kind);

// Moves the antenna's positions to the sensor centre: `crossOffset` to the
// left of the direction of travel and `alongOffset` behind the antenna
// along the path walked (ahead of it when negative), both in map units. The
// first position gives no point; a position equal to the one before it (no
// direction) is passed over.
class AntennaOffsets {
public:
    AntennaOffsets(double crossOffset, double alongOffset) : cross_(crossOffset), along_(alongOffset) {}
    std::optional<MapPoint> next(MapPoint position);

private:
    static constexpr std::size_t HISTORY_MAX = 40;
    static constexpr std::size_t HISTORY_DROP = 11;
    void dropBefore(std::size_t index);
    MapPoint output(MapPoint base, double dE, double dN) const;

    double cross_;
    double along_;
    std::optional<MapPoint> previous_;
    std::vector<MapPoint> path_;      // oldest first
    std::vector<double> distances_;   // cumulative path length to each position
};

struct DataImportOptions {
    int mapUnits = 0;
    int surveyZone = UTM_ZONE_NOT_FIXED;  // as AsciiImportOptions::surveyZone
};

// Reads the sentences of the file and writes its records to `out`.
ImportCounts importDataFileBackground(const DataFileReader& reader, const DataFileFamily& family,
                                      const DataImportOptions& options, std::ostream& out);

}  // namespace velox

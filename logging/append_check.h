#pragma once
// Whether an existing data file of this product can be continued with the
// settings now in force: its first four records are compared with them, and
// the first mismatch is named in the operator's message. Also the scan of the
// file's swath records that tells whether its survey fits the map.
//
// Qt-free and read-only: the caller shows the message, closes a refused file
// and writes the continuation header only after every check passed, so that
// a refused file stays exactly as it was.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "acquisition/gps_state.h"
#include "config/survey_config.h"
#include "config/variant.h"
#include "logging/data_file_reader.h"

namespace velox {

inline constexpr const char* APPEND_WARNING_TITLE = "WARNING";

// What is in force now besides the settings.
struct AppendRunValues {
    double workingGpsOffsetY = 0.0;  // the Y offset in force
    bool validFixReceived = false;   // since logging began
    int utmZone = 0;                 // the survey's zone; 0 while none is fixed
};

struct AppendVerdict {
    bool accepted = false;
    std::string refusal;           // the message text (title APPEND_WARNING_TITLE), lines joined by "\r\n"
    std::optional<int> adoptZone;  // accepted in the adjacent zone of the file: the survey takes it
};

// One check per instrument family (the EM34-3 has none: always accepted).
AppendVerdict checkAppendCompatibility(const DataFileReader& reader, const Variant& variant,
                                       const SurveyConfig& config, const AppendRunValues& run);

// UTM zones that touch: they differ by one, or are 1 and 60.
bool utmZonesAdjacent(int a, int b);

// The survey of the file: the box of its swath edges, started at the survey
// origin, and the GPS positions it holds (each "{d" and "{h" counts one).
struct AppendSurveyScan {
    SurveyBox box;
    long positions = 0;
};
// `progress` (may be empty) is called about every 750 ms while scanning.
AppendSurveyScan scanAppendSurvey(const DataFileReader& reader, MapPoint origin,
                                  const std::function<void()>& progress = {});

inline constexpr const char* APPEND_INFORMATION_TITLE = "INFORMATION";
// "Total Number of GPS Positions:      " and the count.
std::string appendPositionsText(long positions);
inline constexpr const char* APPEND_FULL_TEXT = "Number of GPS Positions in the file has reached its maximum";
inline constexpr const char* APPEND_MAP_TOO_SMALL_TEXT =
    "Map Size too small to accommodate the data file.\r\nPlease increase map size in Map Size option\r\n"
    "then select the file again";

}  // namespace velox

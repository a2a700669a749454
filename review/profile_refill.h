#pragma once
// Refills the profile panes from the open data file after they were drawn
// afresh (map-size, alarm or audio change, review left): the file is read
// backwards from its end, one record at a time, and each reading is decoded
// with the null offsets and filter factors that were in force when it was
// logged — an "O" group or "I" pair met on the way back hands over the
// previous values it recorded. Station records and instrument connection
// breaks mark the profile point where they happened. The refill stops at
// the start of the current line ("Z"), or when the profiles are full.

#include <cstddef>
#include <vector>

#include "config/survey_config.h"
#include "logging/data_file_reader.h"
#include "review/recorded_readings.h"

namespace velox {

struct RefillPoint {
    RecordedEm61Reading reading;
    bool mark = false;  // a station or a connection break just before this reading
};

struct ProfileRefill {
    int sensorCount = 2;              // of the file's tag (EM61-LX2)
    std::vector<RefillPoint> points;  // oldest first, at most the number asked for
};

// Profile points of a pane `paneWidth` pixels wide: the newest point is ten
// pixels from the right edge and every point takes two pixels.
std::size_t profilePointCount(int paneWidth);

// The last `points` readings of the current line, each with the values in
// force when it was logged. `config` gives the values in force at the end of
// the file. A read error ends the refill with what was collected.
ProfileRefill refillProfiles(const DataFileReader& reader, const SurveyConfig& config, std::size_t points);

}  // namespace velox

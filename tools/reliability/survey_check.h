#pragma once
// Checks an EM61-LX2 data file against what the device stand-in put on its
// lines (velox-sim --sent-copy): every record whole, every reading a frame
// the instrument sent and every GPS group a line the receiver sent, in the
// order they were sent, and no reading or line missing between two records
// of one stretch of logging unless the gap falls in a window where losses
// are expected (a full disk, an unplugged port). The program writes every
// n-th frame as a reading; n is the step seen most between readings.
//
// When the times the frames were sent are known, the end of each stretch
// that a pause closes is checked too: a frame whose last byte was on the
// line END_SLACK_MS before the pause's own record, while the program ran,
// was read before the pause, and the readings due among such frames after
// the stretch's last one are missing.
//
// Written from the instrument's and the receiver's side of the line, with
// nothing from the program's own readers, so that a fault there cannot hide
// itself in the check.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velox::reliability {

// Milliseconds of the monotonic clock, as the program stamps its records.
uint32_t tickNow();

// Ticks between which records may be missing. A window that runs past the
// wrap of the 32-bit tick is not supported (the tick wraps after 49 days).
struct TickWindow {
    uint32_t from = 0;
    uint32_t to = 0;
};

// How long before the tick of a "PAUSED" record a frame must have been sent
// to count as read before the pause: the line and the reader's wake-up, and
// the handling of what waited for the window, which the pause does between
// its own tick and writing its record.
inline constexpr uint32_t END_SLACK_MS = 250;

// When the instrument's frames went on the line, for the check of the end
// of each stretch.
struct FrameTimes {
    // velox-sim's --sent-copy times of the instrument's line: "TICK OFFSET"
    // lines, the tick once the copy reached OFFSET bytes. Empty: unknown,
    // and the ends of stretches are not checked.
    std::string_view writes;
    // Ticks in which the whole program stood still (stopped by a signal):
    // a frame sent then can be read only from the end of the window on.
    std::vector<TickWindow> stalled;
};

struct SurveyFigures {
    uint64_t records = 0;          // whole records in the file
    uint64_t readings = 0;         // reading records matched with a frame sent
    uint64_t sentences = 0;        // GPS groups and single records matched with a line sent
    uint64_t fragments = 0;        // "?" groups: the end of a line the reader caught mid-way
    uint64_t segments = 0;         // stretches of logging ("$STARTED" to a pause or the end)
    uint64_t connectionBreaks = 0; // instrument break events
    uint64_t gpsBreaks = 0;        // GPS break events
    uint64_t lost = 0;             // readings and lines missing outside every window
    uint64_t excused = 0;          // readings and lines missing inside a window
    uint64_t corrupt = 0;          // records that are no record the program writes, or not what was sent
    std::vector<std::string> problems;  // the first ones, for the operator of the campaign

    bool sound() const { return lost == 0 && corrupt == 0; }
    // "records=… readings=… …" on one line, for the campaign scripts.
    std::string summary() const;
};

// `file` the data file's bytes; `sentEm` and `sentGps` what the stand-in
// sent on each line (either may be empty when that device was off).
SurveyFigures checkSurvey(std::string_view file, std::string_view sentEm, std::string_view sentGps,
                          const std::vector<TickWindow>& excused, const FrameTimes& frameTimes = {});

}  // namespace velox::reliability

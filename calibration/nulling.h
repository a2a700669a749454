#pragma once
// EM61 nulling: the mean of a fixed number of frames taken with no target
// under the coils becomes the null offsets that every later reading is
// corrected by.

#include <array>
#include <string>

namespace velox {

inline constexpr int NULLING_SAMPLES_LX2 = 100;
inline constexpr int NULLING_SAMPLES_MK2 = 50;

using NullValues = std::array<double, 4>;

// What accumulateNull did with a frame.
enum class NullProgress {
    Started,   // first frame: the offsets in force were saved and zeroed; the frame is unused
    Counting,  // the frame was summed
    Done,      // the last frame was summed: the offsets hold the mean
};

// One frame of a nulling over `samples` frames. `phaseCount` counts the
// frames seen, the first (unused) one included; `nullSums` holds the sums.
// `values` are the frame's four channels decoded with the offsets in force
// (zero after the first call). The first call copies `offsets` to `saved`
// and zeroes them; after `samples` more frames `offsets` becomes the mean
// of their values.
NullProgress accumulateNull(int& phaseCount, NullValues& nullSums, const NullValues& values, int samples,
                            NullValues& offsets, NullValues& saved);

// The notice lines while the offsets are measured: nulling on its own
// ("Nulling:", "%2d of %2d") and the in-air part of the filter calibration
// ("Offset", "Nulling:", "%3d of %3d").
std::array<std::string, 2> nullingNotice(int phaseCount, int samples);
std::array<std::string, 3> inAirNotice(int phaseCount, int samples);

}  // namespace velox

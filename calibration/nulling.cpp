/*
 * Accumulates the nulling frames into mean offsets and formats the progress notices. For 100
 * samples, the call with phaseCount 0 saves and zeroes the offsets, and the calls that find 1
 * through 100 sum their frames, 100 in all, with the last one returning Done.
 */
#include "calibration/nulling.h"

#include "platform/text.h"

namespace velox {

NullProgress accumulateNull(int& phaseCount, NullValues& nullSums, const NullValues& values, int samples,
                            NullValues& offsets, NullValues& saved) {
    if (phaseCount == 0) {
        saved = offsets;
        offsets = {};
        nullSums = {};
        phaseCount = 1;
        return NullProgress::Started;
    }
    for (size_t i = 0; i < values.size(); ++i) nullSums[i] += values[i];
    if (phaseCount < samples) {
        ++phaseCount;
        return NullProgress::Counting;
    }
    for (size_t i = 0; i < offsets.size(); ++i) offsets[i] = nullSums[i] / samples;
    return NullProgress::Done;
}

std::array<std::string, 2> nullingNotice(int phaseCount, int samples) {
    return {"Nulling:", formatText("%2d of %2d", phaseCount, samples)};
}

std::array<std::string, 3> inAirNotice(int phaseCount, int samples) {
    return {"Offset", "Nulling:", formatText("%3d of %3d", phaseCount, samples)};
}

}  // namespace velox

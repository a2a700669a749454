/*
 * Builds the byte frames the simulated EM61 instrument sends. encodeEm61Frame runs each of the
 * four gate values through rangeFor, which picks a word and a two-bit range code. It packs the
 * four codes into the gain byte f[1] and writes the words high byte first at bytes 2 to 9. The
 * current follows at 10 to 11, the battery at 12, and the two end bytes at 13 and 14.
 */
#include "tools/sim/em61_encoder.h"

#include <algorithm>
#include <cmath>

namespace velox::sim {

namespace {
// The limit is symmetric, so a negative count is only accepted down to -32767, even though the
// word could hold -32768.
constexpr int WORD_LIMIT = 32767;

void putWord(uint8_t* at, int value) {
    // The value is clamped, then cast through int16_t, which gives the two's complement bit
    // pattern, and sent high byte first: -1 becomes 0xFFFF, so the bytes are FF FF.
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(value, -32768, 32767)));
    at[0] = static_cast<uint8_t>(u >> 8);
    at[1] = static_cast<uint8_t>(u & 0xFF);
}
}  // namespace

// Only the low two bits of `code` count. Code 2 gives divisor 1 for word index 3 and 10 for the
// others.
int rangeDivisor(uint8_t code, int wordIndex) {
    switch (code & 3) {
    case 0: return 1;
    case 1: return 10;
    case 2: return wordIndex == 3 ? 1 : 10;
    default: return 100;
    }
}

// The finest step is tried first: code 3 (divisor 100), then code 1 (divisor 10), and only then
// code 0, clamped. Example at 20 mV per count: 50 mV gives 50*100/20 = 250 counts, so code 3.
// 10000 mV gives 50000 counts under code 3, which is too many, so code 1 is used with 5000 counts.
RangedWord rangeFor(double millivolts, double millivoltsPerCount) {
    for (const uint8_t code : {uint8_t{3}, uint8_t{1}}) {
        const double counts = std::round(millivolts * rangeDivisor(code, 0) / millivoltsPerCount);
        if (std::abs(counts) <= WORD_LIMIT) return {static_cast<int16_t>(counts), code};
    }
    const double counts = std::clamp(std::round(millivolts / millivoltsPerCount), -double(WORD_LIMIT), double(WORD_LIMIT));
    return {static_cast<int16_t>(counts), 0};
}

std::array<uint8_t, EM61_WIRE_BYTES> encodeEm61Frame(const Em61FrameContent& content, double millivoltsPerCount) {
    std::array<uint8_t, EM61_WIRE_BYTES> f{};
    f[0] = static_cast<uint8_t>(content.letter);
    uint8_t gain = 0;
    for (int i = 0; i < 4; ++i) {
        const RangedWord w = rangeFor(content.millivolts[i], millivoltsPerCount);
        // Gate 0's code goes in bits 7-6 and gate 3's in bits 1-0.
        gain |= static_cast<uint8_t>(w.code << (6 - 2 * i));
        putWord(&f[2 + 2 * i], w.word);
    }
    f[1] = gain;
    putWord(&f[10], content.currentCounts);
    f[12] = static_cast<uint8_t>(std::clamp(content.batteryCounts, 0, 255));
    f[13] = EM61_END;
    f[14] = EM61_END;
    return f;
}

std::string wireBytes(const std::array<uint8_t, EM61_WIRE_BYTES>& frame) {
    return std::string(reinterpret_cast<const char*>(frame.data()), frame.size());
}

// Any letter other than T, D, E or F comes back unchanged.
char markerLetter(char mode) {
    switch (mode) {
    case 'T': return 'M';
    case 'D': return 'N';
    case 'E': return 'P';
    case 'F': return 'Q';
    default: return mode;
    }
}

}  // namespace velox::sim

#pragma once
// The temporary record of a background file: 38 bytes of text, easting and
// northing in map units, the label's length and a label of up to five
// characters, ended by a line feed. A break record (a gap in a joined line)
// holds the break value as both coordinates.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velox {

inline constexpr std::size_t BACKGROUND_RECORD_LENGTH = 38;
inline constexpr std::size_t BACKGROUND_LABEL_MAX = 5;
inline constexpr double BACKGROUND_BREAK_VALUE = -99999.0;

struct BackgroundRecord {
    double easting = 0.0;
    double northing = 0.0;
    std::string label;  // at most five characters, without the padding
    // Only the break value marks a break: a point of a local grid may lie at a negative easting.
    bool isBreak() const { return easting <= BACKGROUND_BREAK_VALUE + 0.5; }
};

// "%14.3f,%14.3f,%1d," and the label padded to five characters, then the
// line feed. Nothing when a coordinate does not fit its 14 characters (or
// is not a number): such a point cannot be stored.
std::optional<std::string> formatBackgroundRecord(double easting, double northing, std::string_view label = {});
std::string backgroundBreakRecord();
// A record read back; nothing when the bytes are not one of ours.
std::optional<BackgroundRecord> parseBackgroundRecord(std::string_view bytes, bool withLabel);

}  // namespace velox

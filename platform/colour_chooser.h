#pragma once
// The platform's colour chooser, as the display option dialogs ask for it.

#include <cstdint>
#include <optional>

namespace velox {

class ColourChooser {
public:
    virtual ~ColourChooser() = default;
    // A colour 0x00BBGGRR, nothing when the operator cancelled. `preset`: the
    // colour it opens with; none opens on any colour. The row of custom
    // colours starts empty each time, or is kept for the run
    // (`keepCustomColours`).
    virtual std::optional<int32_t> chooseColour(std::optional<int32_t> preset, bool keepCustomColours) = 0;
};

}  // namespace velox

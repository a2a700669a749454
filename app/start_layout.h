#pragma once
// Geometry of the start window: where the ten start buttons, the frame, the
// texts and the geometry box go (its size, place and orientation are the
// screen metrics of display/screen_metrics.h). Pure arithmetic, so that
// every screen size can be checked without a display.

#include <array>

#include "config/variant.h"
#include "display/screen_metrics.h"

namespace velox {

inline constexpr int kStartButtonCount = 10;

int layoutColumnWidth(bool large);

struct ButtonLayout {
    std::array<Rect, kStartButtonCount> buttons{};
    int buttonX = 0;
    int buttonY = 0;
    int buttonWidth = 0;
    int buttonHeight = 0;
};

enum class ButtonArrangement { OneColumn, TwoColumns, PortraitGrid };

ButtonArrangement buttonArrangement(int clientWidth, int clientHeight, int portrait);
ButtonLayout layoutStartButtons(int clientWidth, int clientHeight, int portrait);

// Where the settings summary ends on the right, and the geometry box below it.
int summaryRightLimit(int clientWidth, int portrait, const ButtonLayout& buttons);
Rect geometryBox(int clientWidth, int clientHeight, int portrait, const ButtonLayout& buttons, int summaryTop);

}  // namespace velox

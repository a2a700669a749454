/*
 * Places the ten start buttons in one of three arrangements chosen from the window size and
 * orientation, then derives the right edge of the settings summary and the geometry box from that
 * placement. Landscape windows up to 1024 pixels wide use one column and wider ones two columns of
 * five; portrait uses a grid in the lower part unless the height is under 110. Button heights
 * share the space left below fixed margins but never fall under 36 pixels.
 */
#include "app/start_layout.h"

#include <algorithm>

namespace velox {

namespace {

constexpr int kButtonGap = 3;
constexpr int kMinButtonHeight = 36;
constexpr int kButtonTop = 30;
// A 1024-pixel-wide window keeps one column of buttons: two columns of a
// sixth of the width each would squeeze the settings summary beside them.
constexpr int kOneColumnMaxWidth = 1024;

// With 590 pixels for 10 rows each button is 59 high; with 300 it would be 30, which is raised to
// 36.
int buttonHeight(int available, int rows) { return std::max(kMinButtonHeight, available / rows); }

ButtonLayout oneColumn(int clientWidth, int clientHeight) {
    ButtonLayout layout;
    layout.buttonWidth = 170;
    layout.buttonX = clientWidth - 200;
    layout.buttonY = kButtonTop;
    // An 800-high window gives (800 - 207) / 10 = 59-pixel buttons, placed 62 pixels apart with
    // the gap.
    layout.buttonHeight = buttonHeight(clientHeight - 207, 10);
    for (int i = 0; i < kStartButtonCount; ++i) {
        layout.buttons[i] = {layout.buttonX, kButtonTop + i * (layout.buttonHeight + kButtonGap), layout.buttonWidth,
                             layout.buttonHeight};
    }
    return layout;
}

ButtonLayout twoColumns(int clientWidth, int clientHeight) {
    ButtonLayout layout;
    layout.buttonWidth = clientWidth / 6;
    layout.buttonX = clientWidth - 2 * layout.buttonWidth - 33;
    layout.buttonY = kButtonTop;
    layout.buttonHeight = buttonHeight(clientHeight - 172, 5);
    for (int i = 0; i < kStartButtonCount; ++i) {
        // Buttons 0-4 fill the left column and buttons 5-9 the right one.
        const int column = i / 5;
        const int row = i % 5;
        layout.buttons[i] = {layout.buttonX + column * (layout.buttonWidth + kButtonGap),
                             kButtonTop + row * (layout.buttonHeight + kButtonGap), layout.buttonWidth,
                             layout.buttonHeight};
    }
    return layout;
}

// Four columns in the lower part: rows of buttons 1-4 and 5-8, then "E&xit"
// under the first column and "&Logging" across the other three.
ButtonLayout portraitGrid(int clientWidth, int clientHeight) {
    ButtonLayout layout;
    layout.buttonWidth = (clientWidth - 49) / 4;
    layout.buttonX = 20;
    layout.buttonY = static_cast<int>(0.55 * clientHeight);
    layout.buttonHeight = buttonHeight(clientHeight - layout.buttonY - 36, 3);
    const int w = layout.buttonWidth;
    const int h = layout.buttonHeight;
    auto columnX = [&](int c) { return layout.buttonX + c * (w + kButtonGap); };
    auto rowY = [&](int r) { return layout.buttonY + r * (h + kButtonGap); };
    // Buttons 1-8 take the first two rows; 9 and 0 are placed after the loop. In a 1000-wide
    // window each button is (1000 - 49) / 4 = 237 wide, and button 0 is 3 * 237 + 6 = 717 wide.
    for (int i = 1; i <= 8; ++i) layout.buttons[i] = {columnX((i - 1) % 4), rowY((i - 1) / 4), w, h};
    layout.buttons[9] = {columnX(0), rowY(2), w, h};
    layout.buttons[0] = {columnX(1), rowY(2), 3 * w + 2 * kButtonGap, h};
    return layout;
}

}  // namespace

int layoutColumnWidth(bool large) { return large ? 160 : 140; }

ButtonArrangement buttonArrangement(int clientWidth, int clientHeight, int portrait) {
    // In portrait the width plays no part in the choice.
    if (portrait) return clientHeight < 110 ? ButtonArrangement::OneColumn : ButtonArrangement::PortraitGrid;
    return clientWidth <= kOneColumnMaxWidth ? ButtonArrangement::OneColumn : ButtonArrangement::TwoColumns;
}

ButtonLayout layoutStartButtons(int clientWidth, int clientHeight, int portrait) {
    switch (buttonArrangement(clientWidth, clientHeight, portrait)) {
        case ButtonArrangement::OneColumn: return oneColumn(clientWidth, clientHeight);
        case ButtonArrangement::TwoColumns: return twoColumns(clientWidth, clientHeight);
        case ButtonArrangement::PortraitGrid: return portraitGrid(clientWidth, clientHeight);
    }
    return {};
}

int summaryRightLimit(int clientWidth, int portrait, const ButtonLayout& buttons) {
    return portrait ? clientWidth - 24 : buttons.buttonX - 20;
}

Rect geometryBox(int clientWidth, int clientHeight, int portrait, const ButtonLayout& buttons, int summaryTop) {
    const int left = 20;
    const int right = summaryRightLimit(clientWidth, portrait, buttons);
    int top = 250;
    int bottom = clientHeight - 20;
    if (portrait) {
        // In portrait the box starts below the summary, 140 pixels down on windows up to 899 high
        // and 200 on taller ones, and ends 20 pixels above the buttons.
        top = summaryTop + (clientHeight <= 899 ? 140 : 200);
        bottom = buttons.buttonY - 20;
    }
    // The width and height are clamped to zero when the edges cross, as when the summary pushes
    // the top below the buttons.
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

}  // namespace velox

#pragma once
// The screen metrics every window of the program lays itself out by: the
// main window's size and place on the screen, the orientation, whether the
// screen counts as large, the text line height, and the rectangle type of
// the layout arithmetic. Pure arithmetic, so that every screen size can be
// checked without a display.

#include "config/variant.h"

namespace velox {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr int kTaskBarHeight = 38;

struct WindowPlacement {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int portraitScreen = 0;
};

// Orientation from the screen size, before any clamping.
int portraitScreen(int screenWidth, int screenHeight);
// The main window's size (clamped to the sizes the layouts are made for) and
// its position, centred above the task bar.
WindowPlacement placeStartWindow(int screenWidth, int screenHeight);

bool largeScreen(int clientWidth, int clientHeight, int portrait);
// Lh: the text height plus 2, one less on a narrow portrait EM61-LX2 screen.
int lineHeight(int textHeight, InstrumentType type, int portrait, int clientWidth);

}  // namespace velox

#pragma once
// The screens the logging screen is laid out for, shared by the layout,
// read-out and widget tests: each screen with a line height its fonts give,
// and the client area the main window gets on it.

#include <string>
#include <vector>

#include "display/screen_metrics.h"

namespace velox::test {

struct ScreenSize {
    const char* name;
    int screenWidth;
    int screenHeight;
    int lineHeight;  // Lh
    WindowPlacement window() const { return placeStartWindow(screenWidth, screenHeight); }
    int clientWidth() const { return window().width; }
    int clientHeight() const { return window().height; }
    bool portrait() const { return window().portraitScreen != 0; }
    std::string describe() const {
        return std::string(name) + " (" + std::to_string(clientWidth()) + "x" + std::to_string(clientHeight()) +
               ", Lh " + std::to_string(lineHeight) + ")";
    }
};

inline constexpr ScreenSize kScreenSizes[] = {
    {"800x600", 800, 600, 16},      // the smallest landscape window, 800 x 562
    {"800x600", 800, 600, 18},
    {"1024x762", 1024, 762, 18},    // a 1024 x 724 client
    {"1024x768", 1024, 768, 18},
    {"1024x768", 1024, 768, 16},
    {"1280x768", 1280, 768, 21},
    {"1366x768", 1366, 768, 18},    // clamped to 1280 x 762
    {"1920x1080", 1920, 1080, 18},  // clamped to 1280 x 762
    {"800x800", 800, 800, 18},      // landscape, hardly wider than high
    {"600x1024", 600, 1024, 15},    // the smallest portrait window, 640 x 986
    {"768x1024", 768, 1024, 18},
    {"768x1062", 768, 1062, 18},    // a 768 x 1024 client
    {"768x1062", 768, 1062, 20},
    {"800x1280", 800, 1280, 20},
    {"1080x1920", 1080, 1920, 20},  // clamped to 800 x 1242
};

// The distinct screens (the first line height of each), for tests that run
// the real window and its real fonts.
inline std::vector<ScreenSize> distinctScreens(bool portrait) {
    std::vector<ScreenSize> out;
    for (const ScreenSize& s : kScreenSizes) {
        if (s.portrait() != portrait) continue;
        bool seen = false;
        for (const ScreenSize& o : out) seen |= o.screenWidth == s.screenWidth && o.screenHeight == s.screenHeight;
        if (!seen) out.push_back(s);
    }
    return out;
}

}  // namespace velox::test

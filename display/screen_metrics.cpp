/*
 * Works out where the main window goes and how big it is from the screen size, plus the
 * large-screen test and the text line height that layouts use. placeStartWindow takes its
 * orientation from portraitScreen before any clamping.
 */
#include "display/screen_metrics.h"

#include <algorithm>

namespace velox {

int portraitScreen(int screenWidth, int screenHeight) {
    // Portrait when the height left above the task bar is at least the width: 800x1280 gives 1242
    // >= 800, so 1.
    return screenHeight - kTaskBarHeight >= screenWidth ? 1 : 0;
}

WindowPlacement placeStartWindow(int screenWidth, int screenHeight) {
    WindowPlacement p;
    p.width = screenWidth;
    p.height = screenHeight - kTaskBarHeight;
    p.portraitScreen = portraitScreen(screenWidth, screenHeight);
    // Both dimensions are replaced together when either is out of range.
    auto clamp = [&p](int maxW, int maxH, int minW, int minH) {
        if (p.width > maxW || p.height > maxH) p.width = maxW, p.height = maxH;
        if (p.width < minW || p.height < minH) p.width = minW, p.height = minH;
    };
    // A 1920x1080 landscape screen first gives 1920x1042, which is over the maximum, so the window
    // becomes 1280x762 and is placed at (320, 140).
    if (p.portraitScreen) clamp(800, 1242, 640, 986);
    else clamp(1280, 762, 800, 562);
    p.x = std::max(0, (screenWidth - p.width) / 2);
    p.y = std::max(0, (screenHeight - p.height - kTaskBarHeight) / 2);
    return p;
}

bool largeScreen(int clientWidth, int clientHeight, int portrait) {
    return portrait ? clientHeight > 1000 : (clientWidth > 1024 || clientHeight > 900);
}

int lineHeight(int textHeight, InstrumentType type, int portrait, int clientWidth) {
    if (type == InstrumentType::Em61Lx2 && portrait && clientWidth < 640) return textHeight - 1;
    return textHeight + 2;
}

}  // namespace velox

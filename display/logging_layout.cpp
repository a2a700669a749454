/*
 * Computes the rectangles of the logging screen from a LoggingLayoutInput using integer
 * arithmetic. layoutLoggingScreen picks layoutPortrait or layoutLandscape. Each of those starts
 * from base, places the numbers pane, bar area, profile area, map, speed bar and buttons, and ends
 * with finish. finish must run last: it splits profileArea and barArea into the instrument's panes
 * through paneSetOf, hangs the channel selectors off the numbers pane's final position, and
 * right-aligns the map size caption to the map. stateButtonSlot and paneSetOf are shared by both
 * orientations and by callers outside this file.
 */
#include "display/logging_layout.h"

#include <algorithm>

namespace velox {

namespace {

// Pixels between neighbouring buttons and between the two halves of a split bar area.
constexpr int kGap = 2;
constexpr int kSelectorOffset = 17;  // selector left of the numbers pane
constexpr int kNumbersRight = 130;   // numbers pane and bar area: x = Wc - 130
constexpr int kMapSideOverhead = 20 + 8 + 16;  // top margin, speed bar, status band
// A map so large that the panes beside or below it vanish leaves the operator
// without buttons or profile: the map gives way first.
constexpr int kMinProfileWidth = 100;
// The information block's lines in the column left of the portrait map view
// buttons: line, station, time, positions, lamps and quality, dilution, and
// the two coordinates.
constexpr int kPortraitInformationLines = 8;

// True only for the two instruments that can carry a second sensor, and only when one is fitted. A
// single-sensor unit gets one profile over the decay pane.
bool twoSensorPanes(InstrumentType t, int sensorCount) {
    return (t == InstrumentType::Em61Lx2 || isGrad601(t)) && sensorCount >= 2;
}

int barAreaLineFactorTimes2(InstrumentType t) {
    // m = 1 for the EM61-LX2 and Grad601, 3.5 otherwise (kept in halves).
    return (t == InstrumentType::Em61Lx2 || isGrad601(t)) ? 2 : 7;
}

int barAreaGap(const LoggingLayoutInput& in) {
    return in.lineHeight * barAreaLineFactorTimes2(in.instrument) / 2;
}

// With lineHeight 18, an EM61-LX2 or Grad601 gets 18 * 6 + 10 = 118 pixels and the other
// instruments get 18 * 4 + 10 = 82.
int numbersFullHeight(const LoggingLayoutInput& in) { return in.lineHeight * numbersPaneLines(in.instrument) + 10; }

void placeNumbers(LoggingLayout& l, const LoggingLayoutInput& in, int y) {
    // The Grad601 draws only the top half of the pane. numbersFullHeight keeps the full value, so
    // everything stacked below the pane is placed as if it were full height.
    const int height = isGrad601(in.instrument) ? l.numbersFullHeight / 2 : l.numbersFullHeight;
    l.numbers = {in.clientWidth - kNumbersRight, y, kNumbersPaneWidth, height};
}

void placePanes(LoggingLayout& l, const LoggingLayoutInput& in) {
    // Every pane is cut from profileArea or barArea, so both must be final before this runs. Panes
    // missing from the set keep their default rectangles.
    const PaneSet set = paneSetOf(in.instrument, in.sensorCount);
    const Rect& p = l.profileArea;
    if (set.profileC) {
        // Two stacked profiles each get half the height less 2, with C starting 4 pixels below B's
        // bottom. In a 200 pixel area each is 98 high.
        const int half = p.height / 2 - 2;
        l.profileB = {p.x, p.y, p.width, half};
        l.profileC = {p.x, l.profileB.bottom() + 4, p.width, half};
    } else if (set.profileB) {
        l.profileB = p;
    } else {
        l.profileA = p;
    }
    const Rect& b = l.barArea;
    // The decay pane takes the whole bar area. paneSetOf never sets decay together with barQ, so
    // the two do not overlap.
    if (set.decay) l.decay = b;
    if (set.barQ && set.barI) {
        // Two bars share the width less one gap. With width 110 each bar is 54 wide and barI
        // starts 56 pixels right of barQ.
        const int half = (b.width - kGap) / 2;
        l.barQ = {b.x, b.y, half, b.height};
        l.barI = {b.x + half + kGap, b.y, half, b.height};
    } else if (set.barQ) {
        l.barQ = b;
    }
}

// The 2 x 2 grid of the command set: slots 0 and 1 on the left column, 2 and 3 on the right.
void placeGrid(LoggingLayout& l, int x0, int y0, int columnWidth, int rightColumnX, int buttonHeight) {
    // slot % 2 picks the upper or lower row of a column. The inner loop finds, through
    // stateButtonSlot, the state button that belongs in this slot.
    for (int slot = 0; slot < 4; ++slot) {
        const int x = slot < 2 ? x0 : rightColumnX;
        const int y = y0 + (slot % 2) * (buttonHeight + kGap);
        for (int i = 0; i < 4; ++i)
            if (stateButtonSlot(i) == slot) l.stateButtons[i] = {x, y, columnWidth, buttonHeight};
    }
}

void placePauseBelow(LoggingLayout& l, const LoggingLayoutInput& in, int x0, int y0, int width) {
    // The height from y0 down to the status band, less 4, is split into thirds, and the pause
    // button takes the lower two plus a gap. With clientHeight 480 and y0 300: ph = 160 / 3 = 53,
    // and the button starts at 480 - 16 - 106 - 2 = 356, is 108 high and ends on the status band.
    const int ph = (in.clientHeight - y0 - 4 - kStatusBand) / 3;
    l.pauseButton = {x0, in.clientHeight - kStatusBand - 2 * ph - kGap, width, 2 * ph + kGap};
}

// The map view buttons below the profile; `commandWidth` is the width of the zoom column at x0.
void placeMapButtons(LoggingLayout& l, const LoggingLayoutInput& in, int xl, int nw, int x0, int y0,
                     int commandWidth) {
    const bool orv = in.productLine == ProductLine::Orv;
    const int h = in.clientHeight;
    // The Orv line has only the two pan rows, so the height is halved. Otherwise it is split into
    // thirds, and the top third holds the review row at y0.
    const int nh = orv ? (h - y0 - 2 - kStatusBand) / 2 : (h - y0 - 4 - kStatusBand) / 3;
    auto& b = l.mapButtons;
    // Left and Right sit on the upper pan row and Up and Down on the lower. Each is an nw-wide
    // button with one gap between the pair.
    const int panTop = h - kStatusBand - 2 * nh - kGap;
    const int panBottom = h - kStatusBand - nh;
    b[MAP_LEFT] = {xl, panTop, nw, nh};
    b[MAP_RIGHT] = {xl + nw + kGap, panTop, nw, nh};
    b[MAP_UP] = {xl, panBottom, nw, nh};
    b[MAP_DOWN] = {xl + nw + kGap, panBottom, nw, nh};
    // Zoom in, zoom out and fit all are consecutive enum values, stacked downward from y0 in the
    // command column. On the Orv line they are still laid out, only marked unusable.
    for (int k = 0; k < 3; ++k) b[MAP_ZOOM_IN + k] = {x0, y0 + k * (nh + kGap), commandWidth, nh};
    l.mapButtonsShown = true;
    l.zoomButtonsUsable = !orv;
    // On the Orv line the two pan rows fill the height: there is no room and no use for review.
    l.reviewButtonsUsable = !orv;
    // Enter and exit review share one rectangle spanning both pan columns. On the Orv line both
    // keep their default rectangles.
    if (!orv) b[MAP_ENTER_REVIEW] = b[MAP_EXIT_REVIEW] = {xl, y0, 2 * nw + kGap, nh};
}

void placeSelectors(LoggingLayout& l, const LoggingLayoutInput& in) {
    // Each selector sits kSelectorOffset pixels left of the numbers pane, level with its read-out
    // row, so the numbers pane must already be placed. Row 2 with lineHeight 18 puts the top at
    // numbers.y + 46.
    auto add = [&](int id, int channel, int row) {
        const Rect rect{l.numbers.x - kSelectorOffset, l.numbers.y + row * in.lineHeight + 10, kSelectorSide,
                        kSelectorSide};
        l.selectors.push_back({id, channel, row, rect});
    };
    switch (in.instrument) {
        case InstrumentType::Em61Mk2:
            // The EM61-MK2 has one selector per read-out row 0-3, for channels 1-4.
            for (int k = 0; k < 4; ++k) add(480 + k, k + 1, k);
            break;
        case InstrumentType::Em61Lx2:
            for (int k = 0; k < 3; ++k) add(480 + k, k + 1, k);
            for (int k = 0; k < 3; ++k) add(480 + k, k + 1, 3 + k);  // second sensor
            break;
        case InstrumentType::Grad601:
            for (int k = 0; k < 3; ++k) add(480 + k, k + 1, k);  // created, never shown
            break;
        case InstrumentType::Em38Mk2:
            // The 1 m pair beside rows 2 and 3, the 0.5 m pair beside rows 0 and 1.
            add(480, 1, 2);
            add(481, 2, 3);
            add(482, 3, 0);
            add(483, 4, 1);
            break;
        default:  // EM31-MK2, EM38, EM34-3: conductivity and in-phase on rows 2 and 3
            add(480, 1, 2);
            add(481, 2, 3);
            break;
    }
}

void placeTopLine(LoggingLayout& l, const LoggingLayoutInput& in) {
    // The top line spans the client width less 21 pixels on each side, one line high.
    l.topLine = {21, 1, in.clientWidth - 42, in.lineHeight};
    // The caption is measured from l.map, so without a map it keeps its default rectangle.
    if (l.mapShown)
        l.mapSizeCaption = {l.map.right() - in.mapSizeCaptionWidth, 1, in.mapSizeCaptionWidth, in.lineHeight};
}

LoggingLayout base(const LoggingLayoutInput& in) {
    LoggingLayout l;
    l.lineHeight = in.lineHeight;
    l.portrait = in.portrait;
    l.clientWidth = in.clientWidth;
    l.clientHeight = in.clientHeight;
    l.numbersFullHeight = numbersFullHeight(in);
    // Both flags start cleared on the Orv line. placeMapButtons sets them the same way when the
    // map buttons are laid out.
    l.zoomButtonsUsable = l.reviewButtonsUsable = in.productLine != ProductLine::Orv;
    return l;
}

void finish(LoggingLayout& l, const LoggingLayoutInput& in) {
    if (l.mapShown) {
        // Each map tile is the map less 2 pixels in each direction: a 300 pixel map gives 298
        // square tiles.
        l.tileWidth = l.map.width - 2;
        l.tileHeight = l.map.height - 2;
    }
    placePanes(l, in);
    placeSelectors(l, in);
    placeTopLine(l, in);
}

}  // namespace

int stateButtonSlot(int buttonIndex) {
    // Button 460 + i takes kSlots[i]. Indexes outside 0..3 are clamped, so -1 behaves like 0 (slot
    // 3) and 9 like 3 (slot 2).
    static constexpr int kSlots[4] = {3, 1, 0, 2};
    return kSlots[std::clamp(buttonIndex, 0, 3)];
}

PaneSet paneSetOf(InstrumentType instrument, int sensorCount) {
    PaneSet set;
    // For the EM61-LX2 and Grad601, a second sensor replaces the decay pane with profiles B and C
    // and the split Q/I bars. With one sensor they show profile B over the decay pane. Every other
    // instrument uses profile A, with bars or, for the EM61-MK2, the decay pane.
    const bool two = twoSensorPanes(instrument, sensorCount);
    switch (instrument) {
        case InstrumentType::Em61Lx2:
        case InstrumentType::Grad601:
            set.profileB = true;
            set.profileC = two;
            set.decay = !two;
            set.barQ = set.barI = two;
            break;
        case InstrumentType::Em61Mk2:
            set.profileA = set.decay = true;
            break;
        case InstrumentType::Em34_3:
            set.profileA = set.barQ = true;
            break;
        default:
            set.profileA = set.barQ = set.barI = true;
            break;
    }
    return set;
}

int numbersPaneLines(InstrumentType instrument) {
    return (instrument == InstrumentType::Em61Lx2 || isGrad601(instrument)) ? 6 : 4;
}

LoggingLayout layoutLandscape(const LoggingLayoutInput& in) {
    LoggingLayout l = base(in);
    const int wc = in.clientWidth;
    const int hc = in.clientHeight;
    const int lh = in.lineHeight;
    // upper is the row at 60 % of the client height: the numbers pane ends there and the map-mode
    // buttons start a line below it. With hc 600 it is 360.
    l.upper = static_cast<int>(0.6 * hc);
    const int g = 5 * lh - 10;
    // Screens narrower than 1001 pixels leave two g below the profile instead of one. With hc 600
    // and lh 18, g is 80 and profileRow is 180 rather than 260.
    const int profileRow = wc < 1001 ? l.upper - 2 * g - 20 : l.upper - g - 20;
    placeNumbers(l, in, l.upper - l.numbersFullHeight);
    // The bar area runs from y 20 to barAreaGap above the numbers pane. With upper 360,
    // numbersFullHeight 82 and lh 18 on a 3.5-line instrument, that is 360 - 82 - 20 - 63 = 195.
    l.barArea = {wc - kNumbersRight, 20, kNumbersPaneWidth, l.upper - l.numbersFullHeight - 20 - barAreaGap(in)};

    if (in.mapViewActive) {
        // The map square is limited by the height left after the margin, speed bar, status band
        // and one line. It is also limited by the width that leaves 176 pixels plus
        // kMinProfileWidth. At 800 x 600 with lh 18 this is min(538, 524) = 524.
        const int side = std::min(hc - kMapSideOverhead - lh, wc - 176 - kMinProfileWidth);
        l.mapShown = l.speedBarShown = true;
        l.map = {20, 20, side, side};
        l.speedBar = {20, 20 + side + lh + 2, side, 8};
        // Profile and bar areas share the smaller of the two heights so that their bottoms line
        // up.
        const int height = std::min(profileRow, l.barArea.height);
        // The profile starts 6 pixels right of the map and ends at wc - 150, short of the numbers
        // column.
        l.profileArea = {26 + side, 20, wc - 170 - side - 6, height};
        l.barArea.height = height;

        // The button band is a third of the profile width on screens narrower than 801 pixels and
        // half of it otherwise. bw adds the numbers column's 110 pixels, so the buttons run from
        // x0 to 2 pixels short of the numbers pane's right edge.
        const int band = l.profileArea.width / (wc < 801 ? 3 : 2);
        const int bw = 110 + band - 2;
        const int x0 = wc - 130 - band;
        const int y0 = l.upper + lh - 2;
        // Two button rows share the height between y0 and the status band, less one line.
        const int bh = (hc - l.upper - lh - kStatusBand) / 2;
        placeGrid(l, x0, y0, bw / 2, x0 + bw / 2 + 2, bh);
        placePauseBelow(l, in, x0, y0, bw);
        l.buttonArea = {x0, y0, bw, 2 * bh + kGap};
        placeMapButtons(l, in, l.profileArea.x, (l.profileArea.width - band) / 2 + 6, x0, y0, bw);
    } else {
        // Without the map the profile fills everything left of the numbers column. Below it stay
        // g, the speed bar, the status band, a line and margins.
        l.profileArea = {20, 20, wc - 170, hc - 20 - g - 8 - kStatusBand - lh - 8};
        l.speedBar = {20, hc - g - 32, wc - 170, 8};
        l.speedBarShown = in.gpsInput;
        // The numbers pane's bottom meets the profile's bottom. The next line then shortens the
        // bar area so it ends barAreaGap above the numbers pane.
        placeNumbers(l, in, 20 + l.profileArea.height - l.numbersFullHeight);
        l.barArea.height = l.numbers.y - 20 - barAreaGap(in);

        // Without the map the state buttons form one row of four equal buttons in the right half,
        // each placed by its slot. The pause button lies over the span of slots 2 and 3.
        const int y0 = hc - kStatusBand - 5 * lh + 8;
        const int height = 5 * lh - 8;
        const int x0 = 40 + (wc - 170) / 2;
        const int bw = (wc - 20 - x0 - 6) / 4;
        for (int i = 0; i < 4; ++i) l.stateButtons[i] = {x0 + stateButtonSlot(i) * (bw + kGap), y0, bw, height};
        l.pauseButton = {wc - 20 - 2 * bw, y0, 2 * bw, height};
        l.buttonArea = {x0, y0, wc - 20 - x0, height};
    }
    finish(l, in);
    return l;
}

LoggingLayout layoutPortrait(const LoggingLayoutInput& in) {
    LoggingLayout l = base(in);
    const int wc = in.clientWidth;
    const int hc = in.clientHeight;
    const int lh = in.lineHeight;
    // upper sits at 80 % of the height in portrait.
    l.upper = static_cast<int>(0.8 * hc);
    // Below the square come the speed bar, a row of panes down to the numbers
    // pane's bottom and the buttons; the square gives way when the map view
    // buttons (three rows) would get less than one line of text, or the
    // information block in the narrow column beside them less than its lines.
    const int belowSquare = 28 + 6 * lh + l.numbersFullHeight;
    // With lh 18 the information block's 8 lines (144) exceed three button rows (58), so 144 is
    // reserved.
    const int buttonRows = std::max(3 * lh + 4, kPortraitInformationLines * lh);
    const int side = std::min(wc - 40, hc - belowSquare - (buttonRows + kStatusBand));
    const Rect square{20, 20, side, side};
    l.speedBar = {20, 20 + side + lh + 2, side, 8};
    const int rowTop = l.speedBar.y + 8 + lh - 2;
    // r is the width of the column left of the map view buttons. The pan buttons start r + 10
    // right of the profile's left edge, and the state button widths subtract r.
    const int r = in.largeScreen ? 160 : 140;

    if (in.mapViewActive) {
        l.mapShown = l.speedBarShown = true;
        l.map = square;
        // The numbers pane starts three lines below the pane row. Bar and profile areas reach down
        // to its full-height bottom.
        placeNumbers(l, in, rowTop + 3 * lh);
        const int height = l.numbers.y + l.numbersFullHeight - rowTop;
        l.barArea = {wc - 270, rowTop, kNumbersPaneWidth, height};
        l.profileArea = {20, rowTop, l.barArea.x - 50, height};
    } else {
        l.profileArea = square;
        l.speedBarShown = in.gpsInput;
        placeNumbers(l, in, l.speedBar.y + 8 + 4 * lh - 2);
        l.barArea = {wc - 270, rowTop, kNumbersPaneWidth, l.numbers.y + l.numbersFullHeight - rowTop};
    }

    // The command grid starts one line below the numbers pane's full height, with two rows down to
    // the status band.
    const int y0 = l.numbers.y + l.numbersFullHeight + lh;
    const int bh = (hc - y0 - 2 - kStatusBand) / 2;
    int x0 = 0;
    int bw = 0;
    if (in.mapViewActive) {
        // With the map, the width less r is split into four columns. The state buttons take the
        // two rightmost, ending 20 pixels from the right edge, and the map buttons fill the space
        // to their left.
        bw = (wc - 4 - r) / 4;
        x0 = wc - 2 * bw - 2 - 20;
    } else {
        x0 = 20;
        // Without the map the two button columns together span the profile square's width.
        bw = (l.profileArea.width - 2) / 2;
    }
    placeGrid(l, x0, y0, bw, x0 + bw + 2, bh);
    placePauseBelow(l, in, x0, y0, 2 * bw + 2);
    l.buttonArea = {x0, y0, 2 * bw + 2, 2 * bh + kGap};
    if (in.mapViewActive) placeMapButtons(l, in, l.profileArea.x + r + 10, (x0 - r - 2 - 40) / 2, x0, y0, 2 * bw + 2);
    finish(l, in);
    return l;
}

LoggingLayout layoutLoggingScreen(const LoggingLayoutInput& in) {
    return in.portrait ? layoutPortrait(in) : layoutLandscape(in);
}

// These counts do not follow placeSelectors: the Grad601 falls to the default and shows none of
// its three, and an EM38-MK2 shows four only for model 0.
int shownSelectorCount(InstrumentType instrument, int sensorCount, int em38Mk2Model) {
    switch (instrument) {
        case InstrumentType::Em61Mk2: return 4;
        case InstrumentType::Em61Lx2: return sensorCount >= 2 ? 6 : 3;
        case InstrumentType::Em31Mk2:
        case InstrumentType::Em34_3: return 2;
        case InstrumentType::Em38Mk2: return em38Mk2Model == 0 ? 4 : 2;
        default: return 0;
    }
}

}  // namespace velox

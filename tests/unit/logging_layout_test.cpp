// The logging screen's geometry for every instrument, orientation and map
// view: the stated sizes, panes and buttons that stay on the screen and off
// each other, and the Orv line's map buttons.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/logging_layout.h"
#include "display/readouts.h"
#include "screen_sizes.h"

using namespace velox;

namespace {

LoggingLayoutInput input(int w, int h, bool portrait, int lh, InstrumentType type, int sensors, bool map) {
    LoggingLayoutInput in;
    in.clientWidth = w;
    in.clientHeight = h;
    in.portrait = portrait;
    in.largeScreen = portrait ? h > 1000 : (w > 1024 || h > 900);
    in.lineHeight = lh;
    in.instrument = type;
    in.sensorCount = sensors;
    in.mapViewActive = map;
    in.mapSizeCaptionWidth = 150;
    return in;
}

LoggingLayoutInput input(const test::ScreenSize& s, InstrumentType type, int sensors, bool map) {
    return input(s.clientWidth(), s.clientHeight(), s.portrait(), s.lineHeight, type, sensors, map);
}

bool empty(const Rect& r) { return r.width <= 0 || r.height <= 0; }
bool inside(const Rect& r, int w, int h) { return r.x >= 0 && r.y >= 0 && r.right() <= w && r.bottom() <= h; }
bool overlap(const Rect& a, const Rect& b) {
    return !empty(a) && !empty(b) && a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

struct Named {
    std::string name;
    Rect rect;
};

// Everything shown at once while not in review: panes, state buttons, pan and review buttons.
std::vector<Named> shownTogether(const LoggingLayout& l) {
    std::vector<Named> all{{"profileA", l.profileA}, {"profileB", l.profileB}, {"profileC", l.profileC},
                           {"decay", l.decay},       {"barQ", l.barQ},         {"barI", l.barI},
                           {"numbers", l.numbers}};
    if (l.mapShown) all.push_back({"map", l.map});
    if (l.speedBarShown) all.push_back({"speed", l.speedBar});
    for (int i = 0; i < 4; ++i) all.push_back({"button" + std::to_string(460 + i), l.stateButtons[i]});
    if (l.mapButtonsShown) {
        for (int i : {MAP_LEFT, MAP_RIGHT, MAP_UP, MAP_DOWN})
            all.push_back({"map button " + std::to_string(470 + i), l.mapButtons[i]});
        if (l.reviewButtonsUsable) all.push_back({"map button 477", l.mapButtons[MAP_ENTER_REVIEW]});
    }
    return all;
}

}  // namespace

TEST(LoggingLayout, StatedSizes) {
    const LoggingLayout landscape = layoutLandscape(input(1024, 724, false, 18, InstrumentType::Em61Lx2, 2, true));
    EXPECT_EQ(landscape.map, (Rect{20, 20, 662, 662}));
    EXPECT_EQ(landscape.tileWidth, 660);
    EXPECT_EQ(landscape.tileHeight, 660);
    EXPECT_EQ(landscape.speedBar, (Rect{20, 20 + 662 + 18 + 2, 662, 8}));
    EXPECT_EQ(landscape.profileArea.x, 26 + 662);
    EXPECT_EQ(landscape.numbers, (Rect{1024 - 130, 434 - 118, 110, 118}));
    EXPECT_EQ(landscape.barArea.height, landscape.profileArea.height);

    // Portrait: the map spans the width where the panes, buttons and
    // information block below it have their room...
    const LoggingLayout portrait = layoutPortrait(input(800, 1242, true, 20, InstrumentType::Em61Lx2, 2, true));
    EXPECT_EQ(portrait.map, (Rect{20, 20, 760, 760}));
    EXPECT_EQ(portrait.barArea.x, 800 - 270);
    EXPECT_EQ(portrait.profileArea.width, portrait.barArea.x - 50);
    // ... and gives way on a screen not much taller than wide.
    const LoggingLayout small = layoutPortrait(input(768, 1024, true, 18, InstrumentType::Em61Mk2, 1, true));
    EXPECT_EQ(small.map.x, 20);
    EXPECT_EQ(small.map.y, 20);
    EXPECT_EQ(small.map.width, small.map.height);
    EXPECT_LE(small.map.width, 728);
}

// The four buttons of a command set: "E&xit" in slot 0, the second button
// in slot 1, "&Menu" in slot 2 and "&File"/"&Go" in slot 3. With the map (and
// in portrait) the slots form a 2 x 2 grid, 0 and 1 on the left; the
// landscape profile view puts them in one row, slot 0 first. The set and the
// pause button end on the status band; the pause button covers the set.
TEST(LoggingLayout, CommandButtonsInTheirSlots) {
    enum { FILE_GO, SECOND, EXIT, MENU };
    for (const test::ScreenSize& s : test::kScreenSizes) {
        for (const bool map : {true, false}) {
            const LoggingLayout l = layoutLoggingScreen(input(s, InstrumentType::Em61Lx2, 1, map));
            const std::string where = s.describe() + (map ? " map" : " no map");
            const auto& b = l.stateButtons;
            const int bandTop = s.clientHeight() - kStatusBand;
            for (const Rect& button : b) {
                EXPECT_EQ(button.width, b[EXIT].width) << where;
                EXPECT_EQ(button.height, b[EXIT].height) << where;
            }
            // The (lower) row ends on the band, give or take the rounding of the halves.
            EXPECT_GE(b[FILE_GO].bottom(), bandTop - 1) << where;
            EXPECT_LE(b[FILE_GO].bottom(), bandTop) << where;
            if (!s.portrait() && !map) {
                EXPECT_EQ(b[SECOND].x, b[EXIT].right() + 2) << where;
                EXPECT_EQ(b[MENU].x, b[SECOND].right() + 2) << where;
                EXPECT_EQ(b[FILE_GO].x, b[MENU].right() + 2) << where;
                for (const Rect& button : b) EXPECT_EQ(button.y, b[EXIT].y) << where;
                // The pause button stands alone at the right end of the row.
                EXPECT_EQ(l.pauseButton.y, b[EXIT].y) << where;
                EXPECT_EQ(l.pauseButton.right(), s.clientWidth() - kLoggingMargin) << where;
                EXPECT_GE(l.pauseButton.width, 2 * b[EXIT].width) << where;
                continue;
            }
            EXPECT_EQ(b[SECOND].x, b[EXIT].x) << where;
            EXPECT_EQ(b[FILE_GO].x, b[MENU].x) << where;
            EXPECT_EQ(b[MENU].x, b[EXIT].right() + 2) << where;
            EXPECT_EQ(b[MENU].y, b[EXIT].y) << where;
            EXPECT_EQ(b[FILE_GO].y, b[SECOND].y) << where;
            EXPECT_EQ(b[SECOND].y, b[EXIT].bottom() + 2) << where;
            EXPECT_EQ(l.pauseButton.x, b[EXIT].x) << where;
            EXPECT_LE(std::abs(l.pauseButton.right() - b[MENU].right()), 2) << where;
            EXPECT_EQ(l.pauseButton.bottom(), bandTop) << where;
            EXPECT_GT(l.pauseButton.height, b[EXIT].height) << where;
        }
    }
}

// The map view buttons under the profile: "&Lf" and "&Rt" side by side, "U&p"
// and "&Dn" under them on the status band, "Enter Rev&iew" across both at the
// top of the button rows; the zoom column over the command set.
TEST(LoggingLayout, MapViewButtonsInTheirRows) {
    for (const test::ScreenSize& s : test::kScreenSizes) {
        const LoggingLayout l = layoutLoggingScreen(input(s, InstrumentType::Em61Lx2, 1, true));
        const std::string where = s.describe();
        const auto& m = l.mapButtons;
        ASSERT_TRUE(l.mapButtonsShown) << where;
        EXPECT_EQ(m[MAP_RIGHT].x, m[MAP_LEFT].right() + 2) << where;
        EXPECT_EQ(m[MAP_UP].x, m[MAP_LEFT].x) << where;
        EXPECT_EQ(m[MAP_DOWN].x, m[MAP_RIGHT].x) << where;
        EXPECT_EQ(m[MAP_RIGHT].y, m[MAP_LEFT].y) << where;
        EXPECT_EQ(m[MAP_UP].y, m[MAP_LEFT].bottom() + 2) << where;
        EXPECT_EQ(m[MAP_DOWN].bottom(), s.clientHeight() - kStatusBand) << where;
        const Rect& review = m[MAP_ENTER_REVIEW];
        EXPECT_EQ(review.x, m[MAP_LEFT].x) << where;
        EXPECT_EQ(review.right(), m[MAP_RIGHT].right()) << where;
        EXPECT_EQ(review.y, l.buttonArea.y) << where;
        EXPECT_LE(review.bottom() + 2, m[MAP_LEFT].y) << where;
        EXPECT_EQ(m[MAP_EXIT_REVIEW], review) << where;
        for (int k = MAP_ZOOM_IN; k <= MAP_FIT_ALL; ++k) {
            EXPECT_EQ(m[k].x, l.buttonArea.x) << where;
            EXPECT_EQ(m[k].width, l.buttonArea.width) << where;
            if (k > MAP_ZOOM_IN) {
                EXPECT_EQ(m[k].y, m[k - 1].bottom() + 2) << where;
            }
        }
        EXPECT_LE(m[MAP_RIGHT].right(), l.buttonArea.x) << where;
    }
}

TEST(LoggingLayout, PaneSetPerInstrument) {
    struct Case {
        InstrumentType type;
        int sensors;
        const char* panes;  // A B C d(ecay) Q I
    };
    const Case cases[] = {
        {InstrumentType::Em61Lx2, 1, "Bd"},  {InstrumentType::Em61Lx2, 2, "BCQI"}, {InstrumentType::Em61Mk2, 1, "Ad"},
        {InstrumentType::Grad601, 1, "Bd"},  {InstrumentType::Grad601, 2, "BCQI"}, {InstrumentType::Em31Mk2, 1, "AQI"},
        {InstrumentType::Em38Mk2, 1, "AQI"}, {InstrumentType::Em38, 1, "AQI"},     {InstrumentType::Em34_3, 1, "AQ"},
    };
    for (const Case& c : cases) {
        for (const bool portrait : {false, true}) {
            const LoggingLayout l = layoutLoggingScreen(
                input(portrait ? 800 : 1024, portrait ? 1242 : 724, portrait, 18, c.type, c.sensors, true));
            std::string shown;
            if (!empty(l.profileA)) shown += 'A';
            if (!empty(l.profileB)) shown += 'B';
            if (!empty(l.profileC)) shown += 'C';
            if (!empty(l.decay)) shown += 'd';
            if (!empty(l.barQ)) shown += 'Q';
            if (!empty(l.barI)) shown += 'I';
            EXPECT_EQ(shown, c.panes) << instrumentName(c.type) << " sensors " << c.sensors;
        }
    }
    const LoggingLayout two = layoutLandscape(input(1024, 724, false, 18, InstrumentType::Em61Lx2, 2, true));
    EXPECT_EQ(two.profileC.y, two.profileB.bottom() + 4);
    EXPECT_EQ(two.profileB.height, two.profileArea.height / 2 - 2);
    EXPECT_EQ(two.barQ.width, (two.barArea.width - 2) / 2);
    EXPECT_EQ(two.barI.x, two.barQ.right() + 2);
}

// Every instrument, orientation, map view and screen size the window can have:
// everything on the screen, above the status band, and nothing shown at once
// overlapping; the speed caption ("Speed: 88.56 ft/s", about 110 pixels) included.
TEST(LoggingLayout, EverythingFitsWithoutOverlap) {
    constexpr int kSpeedCaptionWidth = 110;
    for (const test::ScreenSize& s : test::kScreenSizes) {
        const int w = s.clientWidth();
        const int h = s.clientHeight();
        for (const InstrumentType type : kAllInstruments) {
            for (const int sensors : {1, 2}) {
                for (const bool map : {true, false}) {
                    for (const ProductLine line : {ProductLine::Velox, ProductLine::Orv}) {
                        LoggingLayoutInput in = input(s, type, sensors, map);
                        in.productLine = line;
                        const LoggingLayout l = layoutLoggingScreen(in);
                        const std::string where = s.describe() + " " + instrumentName(type) + " sensors " +
                                                  std::to_string(sensors) + (map ? " map" : " no map");
                        auto all = shownTogether(l);
                        if (l.speedBarShown) all.push_back({"speed caption", speedCaptionRect(l, kSpeedCaptionWidth)});
                        for (std::size_t i = 0; i < all.size(); ++i) {
                            if (empty(all[i].rect)) continue;
                            EXPECT_TRUE(inside(all[i].rect, w, h)) << where << ": " << all[i].name;
                            if (all[i].name == "speed caption") {
                                EXPECT_TRUE(inside(all[i].rect, w, h - kStatusBand)) << where;
                            }
                            int least = s.lineHeight;
                            if (all[i].name == "speed") least = 8;
                            // In portrait the line under the bar is Lh - 2 high.
                            if (all[i].name == "speed caption") least = s.lineHeight - 2;
                            EXPECT_GE(all[i].rect.height, least)
                                << where << ": " << all[i].name;
                            for (std::size_t j = i + 1; j < all.size(); ++j)
                                EXPECT_FALSE(overlap(all[i].rect, all[j].rect))
                                    << where << ": " << all[i].name << " / " << all[j].name;
                        }
                        EXPECT_TRUE(inside(l.pauseButton, w, h - kStatusBand)) << where;
                        for (const ChannelSelector& sel : l.selectors) EXPECT_TRUE(inside(sel.rect, w, h)) << where;
                        EXPECT_GE(l.profileArea.width, 100) << where;
                    }
                }
            }
        }
    }
}

// A portrait screen not much taller than wide would leave the buttons no
// height under a full-width map; the map gives way so that every button keeps
// a line of text.
TEST(LoggingLayout, MapGivesWayToButtons) {
    for (const bool map : {true, false}) {
        const LoggingLayout l = layoutPortrait(input(768, 986, true, 18, InstrumentType::Em61Lx2, 2, map));
        EXPECT_LT(l.speedBar.width, 728);
        for (const Rect& button : l.stateButtons) EXPECT_GE(button.height, 27);
        EXPECT_EQ(l.stateButtons[0].bottom(), 986 - kStatusBand);
    }
    const LoggingLayout l = layoutPortrait(input(768, 986, true, 18, InstrumentType::Em61Lx2, 2, true));
    for (const Rect& button : l.mapButtons) EXPECT_GE(button.height, 18);
}

// The Orv line has no zoom, fit or review: its two rows of pan buttons take
// the whole height of the button rows.
TEST(LoggingLayout, OrvMapButtons) {
    for (const test::ScreenSize& s : test::kScreenSizes) {
        LoggingLayoutInput in = input(s, InstrumentType::Em61Lx2, 1, true);
        const LoggingLayout velox = layoutLoggingScreen(in);
        in.productLine = ProductLine::Orv;
        const LoggingLayout orv = layoutLoggingScreen(in);
        const std::string where = s.describe();
        EXPECT_TRUE(velox.zoomButtonsUsable) << where;
        EXPECT_FALSE(orv.zoomButtonsUsable) << where;
        EXPECT_TRUE(velox.reviewButtonsUsable) << where;
        EXPECT_FALSE(orv.reviewButtonsUsable) << where;
        EXPECT_GT(orv.mapButtons[MAP_LEFT].height, velox.mapButtons[MAP_LEFT].height) << where;
        EXPECT_GE(orv.mapButtons[MAP_LEFT].y, orv.buttonArea.y) << where;
        EXPECT_LE(orv.mapButtons[MAP_LEFT].y, orv.buttonArea.y + 1) << where;
        EXPECT_EQ(orv.mapButtons[MAP_DOWN].bottom(), s.clientHeight() - kStatusBand) << where;
    }
}

// Each selector stands just left of the numbers pane, beside the read-out
// line of its channel: rows one line height apart, inside the pane's height.
TEST(LoggingLayout, ChannelSelectors) {
    struct Case {
        InstrumentType type;
        int sensors;
        std::vector<int> rows;  // by selector, in creation order
    };
    const Case cases[] = {
        {InstrumentType::Em61Mk2, 1, {0, 1, 2, 3}},         {InstrumentType::Em61Lx2, 2, {0, 1, 2, 3, 4, 5}},
        {InstrumentType::Em31Mk2, 1, {2, 3}},               {InstrumentType::Em34_3, 1, {2, 3}},
        {InstrumentType::Em38Mk2, 1, {2, 3, 0, 1}},
    };
    for (const test::ScreenSize& s : test::kScreenSizes) {
        for (const Case& c : cases) {
            const LoggingLayout l = layoutLoggingScreen(input(s, c.type, c.sensors, true));
            const std::string where = s.describe() + " " + instrumentName(c.type);
            ASSERT_EQ(l.selectors.size(), c.rows.size()) << where;
            const Rect& first = l.selectors[0].rect;
            for (std::size_t i = 0; i < c.rows.size(); ++i) {
                const Rect& r = l.selectors[i].rect;
                EXPECT_EQ(l.selectors[i].row, c.rows[i]) << where;
                EXPECT_EQ(r.width, kSelectorSide) << where;
                EXPECT_EQ(r.height, kSelectorSide) << where;
                EXPECT_LE(r.right(), l.numbers.x) << where;
                EXPECT_GE(r.right(), l.numbers.x - 5) << where;
                EXPECT_GE(r.y, l.numbers.y) << where;
                EXPECT_LE(r.bottom(), l.numbers.bottom()) << where;
                EXPECT_EQ(r.y - first.y, (c.rows[i] - c.rows[0]) * s.lineHeight) << where;
            }
        }
    }
    EXPECT_EQ(shownSelectorCount(InstrumentType::Em61Lx2, 1, 0), 3);
    EXPECT_EQ(shownSelectorCount(InstrumentType::Em38Mk2, 1, 1), 2);
    EXPECT_EQ(shownSelectorCount(InstrumentType::Em38, 1, 0), 0);
    EXPECT_EQ(shownSelectorCount(InstrumentType::Grad601, 2, 0), 0);
}

TEST(LoggingLayout, MapSizeCaptionEndsAtTheMapsRightEdge) {
    const LoggingLayout l = layoutLandscape(input(1024, 724, false, 18, InstrumentType::Em61Lx2, 1, true));
    EXPECT_EQ(l.mapSizeCaption.right(), l.map.right());
    EXPECT_EQ(l.mapSizeCaption.width, 150);
    EXPECT_LE(l.mapSizeCaption.bottom(), l.map.y);
}

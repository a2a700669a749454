// The map's arithmetic: pixels and tiles, the follow rule and re-anchoring,
// pan, zoom, fit all, the grid lines of a tile and the map-size decision.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "display/map_geometry.h"

using namespace velox;

namespace {

// Width and height differ, so a test that swaps the two axes fails.
constexpr TileSize kTile{100, 80};

// Where a map pixel appears in the window of `view`.
PixelPoint windowPosition(const MapViewport& view, PixelPoint pixel, TileSize size) {
    // Finds the pixel's tile and in-tile index, then measures from the view's corner. Columns add
    // a tile width for each tile east of the view's tile. Rows add a tile height for each tile the
    // view's tile lies north of it, since tile rows count northward while window rows count down.
    // E.g. column 10 of tile 1001, with the view at tile 1000 and offset 50, gives x = 10 - 50 +
    // 100 = 60.
    const TileLocation at = mapPixelToTile(pixel, size);
    return {at.ix - view.offsetX + (at.tileX - view.tileX) * size.width,
            at.iy - view.offsetY + (view.tileY - at.tileY) * size.height};
}

// A map state after its first fix at the origin, `scale` pixels per unit.
MapState startedMap(double scale = 1.0, int band = 15) {
    // The window is two pixels larger than a tile each way, and the origin equals the first fix,
    // so that fix lands on map pixel 0,0.
    MapState state;
    state.tiles = kTile;
    state.cursorBandPixels = band;
    startSurveyState(state, kTile.width + 2, kTile.height + 2, 40);
    state.scale = scale;
    state.originEasting = 500.0;
    state.originNorthing = 7000.0;
    state.extendSurveyBox(500.0, 7000.0);
    placeFirstFix(state, 500.0, 7000.0);
    return state;
}

// One fix `dx`, `dy` pixels on from the previous one (scale 1).
FixPlacement walk(MapState& state, int dx, int dy) {
    // At scale 1 a unit is a pixel, so adding dx units to the last position moves the fix exactly
    // dx pixels; finishFix completes the fix before the next one is placed.
    const double e = state.originEasting + state.lastPixelX + dx;
    const double n = state.originNorthing + state.lastPixelY + dy;
    FixPlacement placement = placeLaterFix(state, e, n);
    finishFix(state, placement.pixel);
    return placement;
}

// Fails when the cursor position stored in the state differs from where windowPosition puts the
// pixel under the live view.
void expectCursorConsistent(const MapState& state, PixelPoint pixel) {
    const PixelPoint shown = windowPosition(state.liveView, pixel, state.tiles);
    EXPECT_EQ(shown.x, state.cursorScreenX) << "at pixel " << pixel.x << "," << pixel.y;
    EXPECT_EQ(shown.y, state.cursorScreenY) << "at pixel " << pixel.x << "," << pixel.y;
}

}  // namespace

// From the table, tile 1000 holds x from -w+1 to 0 and y from 0 to h-1, with map y = 0 on its
// bottom row (iy = h-1). So pixel 1,0 is already column 0 of tile 1001, and pixel 0,-1 is row 0 of
// tile 999.
TEST(MapPixels, TileTableCases) {
    const int w = kTile.width;
    const int h = kTile.height;
    struct Case {
        PixelPoint pixel;
        TileLocation expected;
    };
    const Case cases[] = {
        {{0, 0}, {1000, 1000, w - 1, h - 1}},  {{1, 0}, {1001, 1000, 0, h - 1}},
        {{0, -1}, {1000, 999, w - 1, 0}},      {{w, h - 1}, {1001, 1000, w - 1, 0}},
        {{w + 1, h}, {1002, 1001, 0, h - 1}},  {{-w + 1, 0}, {1000, 1000, 0, h - 1}},
        {{-w, -h}, {999, 999, w - 1, h - 1}},  {{-w - 1, -h - 1}, {999, 998, w - 2, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(mapPixelToTile(c.pixel, kTile), c.expected) << c.pixel.x << "," << c.pixel.y;
}

TEST(MapPixels, EveryPixelHasExactlyOnePlaceAndNeighboursAreAdjacent) {
    // Walks the diagonal over six tile widths, crossing several seams on both axes. Each pixel
    // must land in range and survive the round trip through mapPixelInTile, and a step east or
    // north must move exactly one column or row, even across a seam.
    for (int px = -3 * kTile.width; px <= 3 * kTile.width; ++px) {
        const TileLocation at = mapPixelToTile({px, px}, kTile);
        ASSERT_GE(at.ix, 0);
        ASSERT_LT(at.ix, kTile.width);
        ASSERT_GE(at.iy, 0);
        ASSERT_LT(at.iy, kTile.height);
        const PixelPoint back = mapPixelInTile({px, px}, at.tileX, at.tileY, kTile);
        ASSERT_EQ(back, (PixelPoint{at.ix, at.iy}));
        // The pixel east of it is one column on (or column 0 of the next tile); north is one row up.
        const TileLocation east = mapPixelToTile({px + 1, px}, kTile);
        ASSERT_EQ(east.ix + (east.tileX - at.tileX) * kTile.width, at.ix + 1);
        const TileLocation north = mapPixelToTile({px, px + 1}, kTile);
        ASSERT_EQ(north.iy - (north.tileY - at.tileY) * kTile.height, at.iy - 1);
    }
}

TEST(MapPixels, WorldToPixelTruncatesTowardZeroAndHoldsWildValuesOutside) {
    const double scale = 16.5;
    struct Case {
        double unitsFromOrigin;
        int expected;
    };
    // 10 units at 16.5 pixels per unit give 165; values too large in either sign clamp to plus or
    // minus PIXEL_LIMIT, and NaN goes to the positive limit.
    const Case cases[] = {{0.0, 0},           {0.4 / scale, 0},    {0.5 / scale, 1},       {-0.5 / scale, 0},
                          {-1.7 / scale, -1}, {-2.6 / scale, -2},  {10.0, 165},            {1e300, PIXEL_LIMIT},
                          {-1e300, -PIXEL_LIMIT}, {NAN, PIXEL_LIMIT}};
    for (const Case& c : cases) {
        const PixelPoint pixel =
            mapWorldToPixel(100.0 + c.unitsFromOrigin, 50.0 + c.unitsFromOrigin, 100.0, 50.0, scale);
        EXPECT_EQ(pixel.x, c.expected) << c.unitsFromOrigin;
        EXPECT_EQ(pixel.y, c.expected) << c.unitsFromOrigin;
    }
    // With one-pixel tiles a clamped pixel maps to a tile outside the index space, which
    // tileInIndexSpace reports.
    const TileLocation far = mapPixelToTile({PIXEL_LIMIT, -PIXEL_LIMIT}, {1, 1});
    EXPECT_FALSE(tileInIndexSpace(far.tileX, far.tileY));
}

TEST(MapFollow, FirstFixCentresTheWindow) {
    const MapState state = startedMap();
    // Offsets of half a tile, 50 and 40, put the first fix in the middle of the window.
    EXPECT_EQ(state.liveView, (MapViewport{1000, 1000, 50, 40}));
    EXPECT_EQ(state.tileRange, (TileRange{false, 1000, 1001, 999, 1000}));
    EXPECT_TRUE(state.mapInitialised);
    expectCursorConsistent(state, {0, 0});
}

TEST(MapFollow, CursorStaysInsideTheBandAndOnItsPositionWhileWalking) {
    struct Walk {
        const char* name;
        int dx;
        int dy;
    };
    const Walk walks[] = {{"east", 3, 0}, {"west", -4, 0}, {"north", 0, 5}, {"south", 0, -2},
                          {"north-east", 7, 6}, {"south-west", -9, -11}, {"zigzag", 13, -1}};
    // Each walk starts from a fresh map and places 400 fixes, enough to cross many tile seams.
    for (const Walk& w : walks) {
        MapState state = startedMap();
        for (int fix = 0; fix < 400; ++fix) {
            // The zigzag reverses its north step for fixes 10 to 19 of every 20.
            const int dy = std::string(w.name) == "zigzag" && fix % 20 >= 10 ? -w.dy : w.dy;
            const FixPlacement placed = walk(state, w.dx, dy);
            ASSERT_FALSE(placed.refused) << w.name;
            expectCursorConsistent(state, placed.pixel);
            const int band = state.cursorBandPixels;
            // The bounds let the cursor go one fix step plus one pixel past the band, and one more
            // pixel in y.
            ASSERT_GE(state.cursorScreenX, band - std::abs(w.dx) - 1) << w.name << " fix " << fix;
            ASSERT_LE(state.cursorScreenX, kTile.width - band + std::abs(w.dx)) << w.name << " fix " << fix;
            ASSERT_GE(state.cursorScreenY, band - std::abs(w.dy) - 2) << w.name << " fix " << fix;
            ASSERT_LE(state.cursorScreenY, kTile.height - band + std::abs(w.dy)) << w.name << " fix " << fix;
            // The offset stays between 0 and a tile size, both ends included.
            ASSERT_GE(state.liveView.offsetX, 0);
            ASSERT_LE(state.liveView.offsetX, kTile.width);
            ASSERT_GE(state.liveView.offsetY, 0);
            ASSERT_LE(state.liveView.offsetY, kTile.height);
        }
    }
}

TEST(MapFollow, StandingInsideTheWindowLeavesTheViewAlone) {
    MapState state = startedMap();
    const MapViewport before = state.liveView;
    // Steps alternate between 3 and -3 pixels, staying well inside the band around the centre.
    for (int fix = 0; fix < 5; ++fix) EXPECT_FALSE(walk(state, fix % 2 ? 3 : -3, 0).viewChanged);
    EXPECT_EQ(state.liveView, before);
}

TEST(MapFollow, JumpOfManyTilesKeepsTheWindowOnThePosition) {
    MapState state = startedMap();
    walk(state, 45, 0);  // into the band: the view follows from here on
    // A jump of 713 pixels east and 403 south crosses 7 tile columns and about 5 rows in one fix.
    const FixPlacement jumped = walk(state, 7 * kTile.width + 13, -5 * kTile.height - 3);
    ASSERT_FALSE(jumped.refused);
    expectCursorConsistent(state, jumped.pixel);
    EXPECT_GE(state.liveView.offsetX, 0);
    EXPECT_LE(state.liveView.offsetX, kTile.width);
}

TEST(MapFollow, ReanchorKeepsTheCrossHairWhereItWas) {
    MapState state = startedMap();
    // 60 fixes of 3,2 move the position 180 pixels east and 120 north of the start.
    for (int fix = 0; fix < 60; ++fix) walk(state, 3, 2);
    const int screenX = state.cursorScreenX;
    const int screenY = state.cursorScreenY;
    // A new map size: the same position now lies elsewhere in map pixels.
    const double e = state.originEasting + state.lastPixelX;
    const double n = state.originNorthing + state.lastPixelY;
    // The new scale moves the same world position to other map pixels. With reanchorPending set,
    // placeLaterFix has to clear the flag and leave the cursor on the same screen spot.
    state.scale = 0.37;
    state.reanchorPending = true;
    const FixPlacement placed = placeLaterFix(state, e, n);
    EXPECT_FALSE(state.reanchorPending);
    EXPECT_EQ(state.cursorScreenX, screenX);
    EXPECT_EQ(state.cursorScreenY, screenY);
    expectCursorConsistent(state, placed.pixel);
}

TEST(MapFull, RangeBeyondTheLimitsMarksTheMapFull) {
    MapState state = startedMap();
    // With four-pixel tiles, a one-pixel band and 4-pixel steps, each fix enters a new tile
    // column. The 10000 cap ends the loop if the map never fills.
    state.tiles = {4, 4};
    state.liveView = {1000, 1000, 2, 2};
    state.viewLeft = -1;
    state.viewRight = 2;
    state.viewBottom = -1;
    state.viewTop = 2;
    state.cursorScreenX = state.cursorScreenY = 1;
    state.cursorBandPixels = 1;
    int fixes = 0;
    while (state.mapFullState == 0 && fixes++ < 10000) walk(state, 4, 0);
    EXPECT_EQ(state.mapFullState, 1);
    // The range passes TILE_LIMIT_HIGH, which sets the full state, yet stays inside the index
    // space.
    EXPECT_GT(state.tileRange.lastTileX, TILE_LIMIT_HIGH);
    EXPECT_LT(state.tileRange.lastTileX, TILE_INDEX_COUNT);
}

TEST(MapFull, PositionBeyondTheIndexSpaceIsRefusedAndTheViewStays) {
    MapState state = startedMap();
    walk(state, 45, 0);
    const MapViewport before = state.liveView;
    // 2000 tiles east is 200000 pixels, beyond the index space. The fix is refused, the view stays
    // as it was and the map is marked full.
    const FixPlacement far = walk(state, 2000 * kTile.width, 0);
    EXPECT_TRUE(far.refused);
    EXPECT_FALSE(far.viewChanged);
    EXPECT_EQ(state.liveView, before);
    EXPECT_EQ(state.mapFullState, 1);
    EXPECT_TRUE(viewportInIndexSpace(state.liveView));
}

TEST(MapPan, StepsWithinAndAcrossTilesAndRefusesToLeaveTheRange) {
    // panStep(76) gives the 7-pixel step used in every case below.
    EXPECT_EQ(panStep(76), 7);
    const TileRange range{false, 998, 1001, 998, 1001};
    struct Case {
        const char* name;
        MapViewport start;
        PanDirection direction;
        bool moves;
        MapViewport expected;
    };
    // Crossing a seam carries the overflow into the neighbour tile. Right from offset 95 by 7
    // gives 102, column 2 of the next tile; left from 3 gives -4, offset 96 of the previous tile.
    // Up from row 3 gives row 76 of the tile to the north (tileY + 1), and down from 78 gives 85,
    // row 5 of the tile to the south. A refused pan returns false and leaves the view untouched.
    const Case cases[] = {
        {"right inside", {1000, 1000, 10, 10}, PanDirection::Right, true, {1000, 1000, 17, 10}},
        {"right to next column", {999, 1000, 95, 10}, PanDirection::Right, true, {1000, 1000, 2, 10}},
        {"right at last column", {1000, 1000, 95, 10}, PanDirection::Right, false, {1000, 1000, 95, 10}},
        {"left to previous column", {1000, 1000, 3, 10}, PanDirection::Left, true, {999, 1000, 96, 10}},
        {"left at first column", {998, 1000, 3, 10}, PanDirection::Left, false, {998, 1000, 3, 10}},
        {"up to the row north", {1000, 1000, 10, 3}, PanDirection::Up, true, {1000, 1001, 10, 76}},
        {"up at the top row", {1000, 1001, 10, 3}, PanDirection::Up, false, {1000, 1001, 10, 3}},
        {"down to the row south", {1000, 1000, 10, 78}, PanDirection::Down, true, {1000, 999, 10, 5}},
        {"down at the bottom rows", {1000, 999, 10, 78}, PanDirection::Down, false, {1000, 999, 10, 78}},
    };
    for (const Case& c : cases) {
        MapViewport view = c.start;
        EXPECT_EQ(panViewport(view, c.direction, 7, kTile, range), c.moves) << c.name;
        EXPECT_EQ(view, c.expected) << c.name;
    }
}

TEST(MapZoom, StepsOfFivePercentAlwaysChangeTheSize) {
    struct Case {
        long size;
        bool in;
        long expected;
    };
    // Five percent of 40 is 2, giving 38 and 42; at 10 the step is 1, giving 9 and 11. Size 1
    // can't shrink and MAP_SIZE_MAX can't grow, and these are the only cases left unchanged.
    const Case cases[] = {{1, true, 1},   {10, true, 9},   {10, false, 11}, {40, true, 38},
                          {40, false, 42}, {2, true, 1},    {1, false, 2},   {MAP_SIZE_MAX, false, MAP_SIZE_MAX}};
    for (const Case& c : cases) EXPECT_EQ(zoomedMapSize(c.size, c.in), c.expected) << c.size << (c.in ? " in" : " out");
}

TEST(MapFitAll, SizeFromTheSurveyBoxAndTheWholeBoxInTheWindow) {
    MapState state = startedMap();
    state.tiles = {600, 600};
    // Around the origin, the box spans 100 units east (440 to 540) and 30 north (6990 to 7020).
    state.extendSurveyBox(500.0 - 60.0, 7000.0 - 10.0);
    state.extendSurveyBox(500.0 + 40.0, 7000.0 + 20.0);
    const std::optional<FitAll> fit = fitAllView(state, state.surveyBox, 1);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->mapSize, 120);  // (int)(100.5 * 1.1 + 10)
    // 600 window pixels over a map size of 120 units give 5 pixels per unit.
    EXPECT_DOUBLE_EQ(fit->scale, 5.0);
    // Both corners of the box have to land inside the 600-pixel review window.
    for (const auto& [e, n] : {std::pair{440.0, 6990.0}, std::pair{540.0, 7020.0}}) {
        const PixelPoint pixel = mapWorldToPixel(e, n, 500.0, 7000.0, fit->scale);
        const PixelPoint shown = windowPosition(fit->reviewView, pixel, state.tiles);
        EXPECT_GE(shown.x, 0);
        EXPECT_LE(shown.x, state.tiles.width);
        EXPECT_GE(shown.y, 0);
        EXPECT_LE(shown.y, state.tiles.height);
    }
    EXPECT_FALSE(fitAllView(MapState{}, std::nullopt, 1));  // no position yet
}

TEST(MapGrid, LinesOfEachKindAndSpacing) {
    const TileSize size{200, 200};
    struct Case {
        const char* name;
        int gridType;
        double angle;
        bool vertical;
        bool horizontal;
        bool slanted;
    };
    const Case cases[] = {{"square grid", 0, -20.0, true, true, false},
                          {"parallel at 0", 1, 0.0, true, false, false},
                          {"parallel at 90", 1, 90.0, false, true, false},
                          {"parallel at -20", 1, -20.0, false, false, true}};
    // Grid type 0 draws both directions whatever the angle. Type 1 draws one family of lines whose
    // direction follows the angle: vertical at 0, horizontal at 90 and slanted otherwise.
    for (const Case& c : cases) {
        // 2-unit interval, map size 40 on 200 pixels: 10 pixels apart.
        const GridLayout grid = computeGridLayout(c.gridType, c.angle, 2.0, size.width, 40);
        const std::vector<GridLine> lines = gridLinesOfTile(grid, 1003, 997, size);
        ASSERT_FALSE(lines.empty()) << c.name;
        std::set<int> columns;
        std::set<int> rows;
        bool slanted = false;
        for (const GridLine& line : lines) {
            // Lines are classed by shape: equal x is vertical, equal y is horizontal, anything
            // else is slanted.
            if (line.x1 == line.x2) columns.insert(line.x1);
            else if (line.y1 == line.y2) rows.insert(line.y1);
            else slanted = true;
        }
        EXPECT_EQ(!columns.empty(), c.vertical) << c.name;
        EXPECT_EQ(!rows.empty(), c.horizontal) << c.name;
        EXPECT_EQ(slanted, c.slanted) << c.name;
        for (const std::set<int>* set : {&columns, &rows}) {
            if (set->empty()) continue;
            // 200 pixels at 10-pixel spacing give about 20 lines, and the first two sorted
            // positions must be 10 apart.
            EXPECT_NEAR(double(set->size()), 20.0, 1.0) << c.name;
            EXPECT_EQ(*std::next(set->begin()) - *set->begin(), 10) << c.name;
        }
    }
}

TEST(MapGrid, SlantedLinesCarryOnIntoTheNeighbourTile) {
    const TileSize size{150, 150};
    const GridLayout grid = computeGridLayout(1, 30.0, 3.0, size.width, 40);
    EXPECT_EQ(grid.gridMode, 1);
    // A line's row at the tile's east edge (local x = W) is where it enters the next tile at x = 0.
    std::set<int> entering;
    for (const GridLine& line : gridLinesOfTile(grid, 1001, 1000, size)) {
        // Rows per column of the line. Evaluating at x = 5 in the east tile and at x = W + 5 in
        // the west tile hits the same map column, so matching rows show the line carries on; one
        // row either way allows for rounding.
        const double slopeRows = double(line.y2 - line.y1) / (line.x2 - line.x1);
        entering.insert(static_cast<int>(std::lround(line.y1 + slopeRows * 5)));
    }
    int matched = 0;
    for (const GridLine& line : gridLinesOfTile(grid, 1000, 1000, size)) {
        const double slopeRows = double(line.y2 - line.y1) / (line.x2 - line.x1);
        const int rowAtSeam = static_cast<int>(std::lround(line.y1 + slopeRows * (size.width + 5)));
        // West-tile lines that are above or below the tile at the seam are skipped.
        if (rowAtSeam < 0 || rowAtSeam >= size.height) continue;
        EXPECT_TRUE(entering.count(rowAtSeam) || entering.count(rowAtSeam - 1) || entering.count(rowAtSeam + 1))
            << rowAtSeam;
        ++matched;
    }
    EXPECT_GT(matched, 0);
}

TEST(MapGrid, TinySpacingIsCappedAndNoSpacingDrawsNothing) {
    const TileSize size{600, 600};
    // At MAP_SIZE_MAX a 0.5-unit interval is less than a pixel, so the square grid stops at
    // GRID_LINE_CAP lines per direction.
    const GridLayout dense = computeGridLayout(0, 0.0, 0.5, size.width, MAP_SIZE_MAX);
    EXPECT_EQ(gridLinesOfTile(dense, 1500, 500, size).size(), 2u * GRID_LINE_CAP);
    // An angle just off 0 gives near-vertical lines with a huge slope; the count must stay within
    // the cap and the endpoints within 100 tile heights.
    const GridLayout steep = computeGridLayout(1, 0.0001, 0.5, size.width, 40);
    const std::vector<GridLine> steepLines = gridLinesOfTile(steep, 1000, 1000, size);
    EXPECT_LE(steepLines.size(), size_t(GRID_LINE_CAP));
    for (const GridLine& line : steepLines) EXPECT_LT(std::abs(line.y1), 100 * size.height);
    // A zero interval draws no lines at all.
    EXPECT_TRUE(gridLinesOfTile(computeGridLayout(0, 0.0, 0.0, size.width, 40), 1000, 1000, size).empty());
}

TEST(MapTiles, LineWalkFindsEveryTileItCrossesOnly) {
    const TileSize size{10, 10};
    // With 10-pixel tiles, the line's x range spans tiles from -19..-10 to 21..30 and its y range
    // spans tiles from -10..-1 to 10..19, a 5 by 3 box.
    const auto tiles = tilesAlongLine({-15, -3}, {25, 14}, 0, size);
    std::set<std::pair<int, int>> found;
    for (const TileIndex t : tiles) found.insert({t.tileX, t.tileY});
    // Every pixel of the line lies in a listed tile.
    for (int i = 0; i <= 400; ++i) {
        // 401 evenly spaced points along the line, each rounded to a pixel, must fall in a listed
        // tile.
        const double t = i / 400.0;
        const PixelPoint p{static_cast<int>(std::lround(-15 + 40 * t)), static_cast<int>(std::lround(-3 + 17 * t))};
        const TileLocation at = mapPixelToTile(p, size);
        EXPECT_TRUE(found.count({at.tileX, at.tileY})) << p.x << "," << p.y;
    }
    EXPECT_LT(found.size(), 12u);  // not the whole 5 x 3 box
    // Drawn wide, a steep line reaches the tiles beside it over its whole length.
    std::set<std::pair<int, int>> wide;
    // Width 8 here; the checks below sample 8 pixels left and right of the centre line.
    for (const TileIndex t : tilesAlongLine({3, -20}, {-2, 25}, 8, size)) wide.insert({t.tileX, t.tileY});
    for (int i = 0; i <= 100; ++i)
        for (int side : {-8, 8}) {
            const PixelPoint p{static_cast<int>(std::lround(3 - 5 * i / 100.0)) + side,
                               static_cast<int>(std::lround(-20 + 45 * i / 100.0))};
            const TileLocation at = mapPixelToTile(p, size);
            EXPECT_TRUE(wide.count({at.tileX, at.tileY})) << p.x << "," << p.y;
        }
    // Ends far outside the index space: only tiles of the index space, bounded work.
    const auto clipped = tilesAlongLine({-PIXEL_LIMIT, 5}, {PIXEL_LIMIT, 5}, 1, size);
    for (const TileIndex t : clipped) EXPECT_TRUE(tileInIndexSpace(t.tileX, t.tileY));
    // The bound of two tiles per index column shows the walk is clipped to the index space, not
    // stepped along the whole pixel length.
    EXPECT_LE(clipped.size(), 2u * TILE_INDEX_COUNT);
}

TEST(MapSizeText, TypedValues) {
    struct Case {
        const char* text;
        long size;
        bool notPositive;
    };
    // Fractions truncate (12.9 gives 12). Zero and negatives give 1 and are flagged as not
    // positive, while text that isn't a number also gives 1 but isn't flagged. 1e20 clamps to
    // MAP_SIZE_MAX, and surrounding spaces are accepted.
    const Case cases[] = {{"40", 40, false}, {"12.9", 12, false}, {"0", 1, true},   {"-5", 1, true},
                          {"abc", 1, false}, {"", 1, false},      {"-", 1, false},  {"1e20", MAP_SIZE_MAX, false},
                          {" 25 ", 25, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(mapSizeFromText(c.text), c.size) << c.text;
        EXPECT_EQ(mapSizeTextNotPositive(c.text), c.notPositive) << c.text;
    }
    // Unit index 0 is m, 1 is ft and 2 is US-ft; the number is right-aligned in a field after the
    // label.
    EXPECT_EQ(mapSizeCaption(40, 0), "Map Size:   40 m");
    EXPECT_EQ(mapSizeCaption(120, 1), "Map Size:  120 ft");
    EXPECT_EQ(mapSizeCaption(7, 2), "Map Size:    7 US-ft");
    EXPECT_EQ(cursorBandPixelsFor(1, 510), 76);
}

TEST(MapSizeDecision, RefusesTooSmallRaisesTheIntervalAndNotesChanges) {
    // Scale 100/40 gives 2.5 pixels per unit, map size 40 on the 100-pixel tile.
    MapState state = startedMap(100.0 / 40.0);
    state.extendSurveyBox(500.0 + 3000.0, 7000.0 - 500.0);  // 3 km east: 7500 px at size 40
    const MapSizeSettings before{40, 2.0, 1};
    struct Case {
        const char* name;
        MapSizeSettings entered;
        MapSizeVerdict verdict;
        MapSizeSettings kept;
        bool sizeChanged;
        bool intervalRaised;
    };
    // A refusal keeps before entirely, dropping any interval and band edits made with it. A 0.3
    // interval is raised to 0.5 and flagged, and a band-only edit is accepted without sizeChanged.
    const Case cases[] = {
        {"unchanged", {40, 2.0, 1}, MapSizeVerdict::Unchanged, before, false, false},
        {"too small", {1, 2.0, 1}, MapSizeVerdict::Refused, before, false, false},
        {"too small with other changes", {1, 0.2, 4}, MapSizeVerdict::Refused, before, false, false},
        {"larger", {80, 2.0, 1}, MapSizeVerdict::Accepted, {80, 2.0, 1}, true, false},
        {"band only", {40, 2.0, 3}, MapSizeVerdict::Accepted, {40, 2.0, 3}, false, false},
        {"interval too small", {40, 0.3, 1}, MapSizeVerdict::Accepted, {40, 0.5, 1}, false, true},
    };
    for (const Case& c : cases) {
        const MapSizeDecision decision = decideMapSize(before, c.entered, state);
        EXPECT_EQ(decision.verdict, c.verdict) << c.name;
        EXPECT_EQ(decision.settings, c.kept) << c.name;
        EXPECT_EQ(decision.sizeChanged, c.sizeChanged) << c.name;
        EXPECT_EQ(decision.intervalRaised, c.intervalRaised) << c.name;
    }
    // Without any position every size fits.
    MapState empty;
    empty.tiles = kTile;
    // Size 1 is accepted here though it was refused above, so the refusal depends on the survey
    // box.
    EXPECT_EQ(decideMapSize(before, {1, 2.0, 1}, empty).verdict, MapSizeVerdict::Accepted);
}

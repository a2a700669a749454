/*
 * Converts survey coordinates into map pixels, and map pixels into fixed-size tiles numbered
 * around ORIGIN_TILE. The map view's live window follows the survey position across those tiles.
 * Pixel x grows east and y north, while tile-local y counts down from a tile's north row. A
 * MapState holds the follow window's edges, a live viewport of 2 x 2 tiles given by its north-west
 * tile and offsets, the tile ranges visited and the survey box. placeFirstFix initialises that
 * state, placeLaterFix moves it for each later position, and finishFix records the pixel
 * afterwards as the last one. Grid lines per tile, tile lists for lines and boxes, clipping,
 * panning, zoom, fit-all and map-size entry all work in the same pixel and tile coordinates.
 */
#include "display/map_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace velox {

namespace {

// Values at or above PIXEL_LIMIT, and NaN (every comparison with NaN is false), give PIXEL_LIMIT.
// Values at or below -PIXEL_LIMIT give -PIXEL_LIMIT. Anything else truncates toward zero.
int pixelOf(double value) {
    if (!(value < PIXEL_LIMIT)) return PIXEL_LIMIT;  // also a non-number
    if (value <= -PIXEL_LIMIT) return -PIXEL_LIMIT;
    return static_cast<int>(value);
}

// Column boundaries fall after multiples of width. With width 100: px 100 is ORIGIN_TILE + 1, px
// 101 is + 2, px 0 and -99 are ORIGIN_TILE, and px -100 is ORIGIN_TILE - 1.
int tileColumnOf(int px, int width) { return px > 0 ? (px - 1) / width + ORIGIN_TILE + 1 : px / width + ORIGIN_TILE; }

// Rows start at multiples of height. The (py + 1) shift makes truncating division round down for
// negatives. With height 100: py -1 and -100 give ORIGIN_TILE - 1, and py -101 gives ORIGIN_TILE -
// 2.
int tileRowOf(int py, int height) { return py >= 0 ? py / height + ORIGIN_TILE : (py + 1) / height + ORIGIN_TILE - 1; }

bool indexInSpace(int index) { return index >= 0 && index < TILE_INDEX_COUNT; }

int clampIndex(int index) { return std::clamp(index, 0, TILE_INDEX_COUNT - 1); }

// Clamping first brings infinities and huge values into range. NaN passes std::clamp unchanged,
// and pixelOf then maps it to PIXEL_LIMIT.
int clampedPixel(double value) { return pixelOf(std::clamp(value, -double(PIXEL_LIMIT), double(PIXEL_LIMIT))); }

// Local row of a map py in a tile whose bottom row is `bottom`, as the slanted grid lines place it.
double slantedRow(double y, int bottom, int height) { return height - (y - bottom) + 0.5; }

// Lines fall on multiples of spacing in map pixels, starting with the first one not west of the
// tile. Each runs 5 pixels past the top and bottom. With spacing 30 and left -99, the first is at
// -90, which is local x 9.
void addVerticalLines(std::vector<GridLine>& lines, double spacing, int left, int right, int height) {
    const double first = std::ceil(left / spacing);
    for (int n = 0; n < GRID_LINE_CAP; ++n) {
        const double at = (first + n) * spacing;
        if (at > right) break;
        const int x = static_cast<int>(at - left + 0.5);
        lines.push_back({x, -5, x, height + 5});
    }
}

// Local y counts down from the tile's top row, so a line at map row at is drawn at top - at,
// rounded.
void addHorizontalLines(std::vector<GridLine>& lines, double spacing, int bottom, int top, int width) {
    const double first = std::ceil(bottom / spacing);
    for (int n = 0; n < GRID_LINE_CAP; ++n) {
        const double at = (first + n) * spacing;
        if (at > top) break;
        const int y = static_cast<int>(top - at + 0.5);
        lines.push_back({-5, y, width + 5, y});
    }
}

// Lines y = x * slope + k * spacing across one tile, from local x -5 to W + 4. Very steep lines are cut to a
// band around the tile so that their rows stay in range; the part inside the tile is the same line.
void addSlantedLines(std::vector<GridLine>& lines, const GridLayout& grid, int left, int bottom, TileSize size) {
    const double slope = grid.linesSlope;
    const double spacing = grid.gridSpacingPixels;
    const double xWest = left - 5.0;
    const double xEast = left + size.width - 1 + 5.0;
    const double yAtWest = xWest * slope;
    const double yAtEast = xEast * slope;
    // low and high bound the intercepts whose line meets the tile, widened by 5 pixels, at either
    // end x. The loop starts at the first multiple of spacing at or above low and stops past high.
    const double low = bottom - 5.0 - std::max(yAtWest, yAtEast);
    const double high = bottom + size.height - 1 + 5.0 - std::min(yAtWest, yAtEast);
    const double first = std::ceil(low / spacing);
    const double band = 4.0 * (size.width + size.height);
    for (int n = 0; n < GRID_LINE_CAP; ++n) {
        const double k = first + n;
        if (k * spacing > high) break;
        double x1 = xWest;
        double x2 = xEast;
        double y1 = yAtWest + k * spacing;
        double y2 = yAtEast + k * spacing;
        const double yLow = bottom - band;
        const double yHigh = bottom + size.height + band;
        // When an end lies more than band pixels from the tile's bottom, both ends slide along the
        // same line to y values clamped into the band. A zero slope never needs this and would
        // divide by zero.
        if (std::max(std::abs(y1 - bottom), std::abs(y2 - bottom)) > band && slope != 0.0) {
            const auto xAt = [&](double y) { return (y - k * spacing) / slope; };
            const double yFrom = std::clamp(y1, yLow, yHigh);
            const double yTo = std::clamp(y2, yLow, yHigh);
            x1 = xAt(yFrom);
            x2 = xAt(yTo);
            y1 = yFrom;
            y2 = yTo;
        }
        // x is rounded to nearest by flooring after adding 0.5. Rows truncate, because slantedRow
        // already adds 0.5.
        lines.push_back({static_cast<int>(std::floor(x1 - left + 0.5)),
                         static_cast<int>(slantedRow(y1, bottom, size.height)),
                         static_cast<int>(std::floor(x2 - left + 0.5)),
                         static_cast<int>(slantedRow(y2, bottom, size.height))});
    }
}

}  // namespace

PixelPoint mapWorldToPixel(double easting, double northing, double originEasting, double originNorthing,
                           double scale) {
    // Adding 0.5 before the truncation in pixelOf rounds non-negative results to nearest, while
    // negative results end up truncated toward zero. With scale 2, an easting 1.2 east of the
    // origin gives pixel 2, and 1.2 west gives -1.
    return {pixelOf((easting - originEasting) * scale + 0.5), pixelOf((northing - originNorthing) * scale + 0.5)};
}

TileLocation mapPixelToTile(PixelPoint pixel, TileSize size) {
    TileLocation at;
    at.tileX = tileColumnOf(pixel.x, size.width);
    at.tileY = tileRowOf(pixel.y, size.height);
    const PixelPoint local = mapPixelInTile(pixel, at.tileX, at.tileY, size);
    at.ix = local.x;
    at.iy = local.y;
    return at;
}

// This is the inverse of tileColumnOf and tileRowOf at the tile's north-west pixel. With size 100,
// tile (ORIGIN_TILE + 1, ORIGIN_TILE) has corner x 1 and y 99.
PixelPoint tileNorthWestPixel(int tileX, int tileY, TileSize size) {
    return {(tileX - ORIGIN_TILE - 1) * size.width + 1, (tileY - ORIGIN_TILE) * size.height + size.height - 1};
}

PixelPoint mapPixelInTile(PixelPoint pixel, int tileX, int tileY, TileSize size) {
    const PixelPoint corner = tileNorthWestPixel(tileX, tileY, size);
    return {pixel.x - corner.x, corner.y - pixel.y};
}

bool tileInIndexSpace(int tileX, int tileY) { return indexInSpace(tileX) && indexInSpace(tileY); }

bool viewportInIndexSpace(const MapViewport& view) {
    // The view covers columns tileX..tileX + 1 and rows tileY - 1..tileY, so checking the two
    // opposite corners covers all four tiles.
    return tileInIndexSpace(view.tileX, view.tileY) && tileInIndexSpace(view.tileX + 1, view.tileY - 1);
}

void TileRange::include(int tileX, int tileY) {
    // The first tile turns an empty range into just that tile. Later tiles only widen the bounds.
    if (empty) {
        *this = {false, tileX, tileX, tileY, tileY};
        return;
    }
    firstTileX = std::min(firstTileX, tileX);
    lastTileX = std::max(lastTileX, tileX);
    firstTileY = std::min(firstTileY, tileY);
    lastTileY = std::max(lastTileY, tileY);
}

void TileRange::includeViewport(const MapViewport& view) {
    include(view.tileX, view.tileY);
    include(view.tileX + 1, view.tileY - 1);
}

bool TileRange::beyondLimits() const {
    // An empty range never counts as beyond the limits.
    return !empty && (firstTileX < TILE_LIMIT_LOW || firstTileY < TILE_LIMIT_LOW || lastTileX > TILE_LIMIT_HIGH ||
                      lastTileY > TILE_LIMIT_HIGH);
}

void MapState::extendSurveyBox(double easting, double northing) {
    // The first point after the box is cleared starts it. Later points widen each bound.
    if (!surveyBoxSet) {
        surveyBox.startAt({easting, northing});
        surveyBoxSet = true;
        return;
    }
    surveyBox.minEasting = std::min(surveyBox.minEasting, easting);
    surveyBox.maxEasting = std::max(surveyBox.maxEasting, easting);
    surveyBox.minNorthing = std::min(surveyBox.minNorthing, northing);
    surveyBox.maxNorthing = std::max(surveyBox.maxNorthing, northing);
}

GridLayout computeGridLayout(int gridType, double linesAngle, double gridInterval, int tileWidth, long mapSize) {
    GridLayout grid;
    // Pixels per map unit are tileWidth per mapSize, with a mapSize below 1 counted as 1.
    const double pixelsPerUnit = double(tileWidth) / double(std::max(1L, mapSize));
    if (gridType == 0 || linesAngle == 0.0) {
        // Grid type 0 gives mode 0, a square grid. Any other type with a zero angle gives mode 2,
        // vertical lines only.
        grid.gridMode = gridType == 0 ? 0 : 2;
        grid.gridSpacingPixels = gridInterval * pixelsPerUnit;
        return grid;
    }
    const double radians = linesAngle * std::numbers::pi / 180.0;
    grid.gridMode = linesAngle > 0 ? 1 : -1;
    // The slope is tan(90° - angle), so the angle is measured from north: 45° gives slope 1 and
    // 90° gives 0. The spacing between intercepts is the perpendicular interval over sin(angle),
    // so 10 units at 30° becomes 20.
    grid.linesSlope = std::tan(std::numbers::pi / 2 - radians);
    grid.gridSpacingPixels = std::abs(gridInterval / std::sin(radians) * pixelsPerUnit);
    return grid;
}

std::vector<GridLine> gridLinesOfTile(const GridLayout& grid, int tileX, int tileY, TileSize size) {
    std::vector<GridLine> lines;
    const double spacing = grid.gridSpacingPixels;
    // Zero, negative, NaN or infinite spacing, or a non-finite slope, yields no lines.
    if (!(spacing > 0.0) || !std::isfinite(spacing) || !std::isfinite(grid.linesSlope)) return lines;
    // These are the tile's west column and south row in map pixels, matching tileNorthWestPixel.
    // With size 100, tile (ORIGIN_TILE + 1, ORIGIN_TILE) spans x 1..100 and y 0..99.
    const int left = (tileX - ORIGIN_TILE) * size.width - (size.width - 1);
    const int right = left + size.width - 1;
    const int bottom = (tileY - ORIGIN_TILE) * size.height;
    const int top = bottom + size.height - 1;
    if (grid.gridMode == 0 || grid.gridMode == 2) addVerticalLines(lines, spacing, left, right, size.height);
    if (grid.gridMode == 0) addHorizontalLines(lines, spacing, bottom, top, size.width);
    if (grid.gridMode == 1 || grid.gridMode == -1) addSlantedLines(lines, grid, left, bottom, size);
    return lines;
}

std::vector<TileIndex> tilesAlongLine(PixelPoint from, PixelPoint to, int margin, TileSize size) {
    const PixelPoint west = from.x <= to.x ? from : to;
    const PixelPoint east = from.x <= to.x ? to : from;
    std::vector<TileIndex> tiles;
    // Each column in the line's x span, widened by margin, is visited once, and every row between
    // the line's lowest and highest y in that column, widened by margin, is added. A tile
    // therefore appears at most once.
    const int firstColumn = tileColumnOf(std::max(west.x - margin, -PIXEL_LIMIT), size.width);
    const int lastColumn = tileColumnOf(std::min(east.x + margin, PIXEL_LIMIT), size.width);
    const double dx = double(east.x) - west.x;
    const double dy = double(east.y) - west.y;
    const auto yAt = [&](double x) {
        if (dx == 0.0) return double(west.y);
        return west.y + (std::clamp(x, double(west.x), double(east.x)) - west.x) * dy / dx;
    };
    for (int column = std::max(firstColumn, 0); column <= std::min(lastColumn, TILE_INDEX_COUNT - 1); ++column) {
        // The part of the line within `margin` of the column, and its rows.
        const int columnLeft = tileNorthWestPixel(column, ORIGIN_TILE, size).x;
        const double x0 = std::max(double(columnLeft) - margin, double(west.x));
        const double x1 = std::min(double(columnLeft) + size.width - 1 + margin, double(east.x));
        double yLow = std::min(yAt(x0), yAt(x1));
        double yHigh = std::max(yAt(x0), yAt(x1));
        if (dx == 0.0) {
            yLow = std::min(west.y, east.y);
            yHigh = std::max(west.y, east.y);
        }
        const int rowLow = clampIndex(tileRowOf(clampedPixel(std::floor(yLow) - margin), size.height));
        const int rowHigh = clampIndex(tileRowOf(clampedPixel(std::ceil(yHigh) + margin), size.height));
        for (int row = rowLow; row <= rowHigh; ++row) tiles.push_back({column, row});
    }
    return tiles;
}

namespace {

// The map pixels of the index space: columns 0 .. TILE_INDEX_COUNT - 1, rows likewise.
struct PixelBox {
    double xLow, xHigh, yLow, yHigh;
};
PixelBox indexSpacePixels(TileSize size) {
    // The north-west corner of the index space is tile (0, TILE_INDEX_COUNT - 1) and the
    // south-east corner is tile (TILE_INDEX_COUNT - 1, 0), because rows grow northward.
    const PixelPoint northWest = tileNorthWestPixel(0, TILE_INDEX_COUNT - 1, size);
    const PixelPoint southEast = tileNorthWestPixel(TILE_INDEX_COUNT - 1, 0, size);
    return {double(northWest.x), double(southEast.x + size.width - 1), double(southEast.y - size.height + 1),
            double(northWest.y)};
}

}  // namespace

bool inIndexSpace(RealPixel p, TileSize size) {
    const PixelBox box = indexSpacePixels(size);
    return p.x >= box.xLow && p.x <= box.xHigh && p.y >= box.yLow && p.y <= box.yHigh;
}

// This is Liang–Barsky clipping, starting from the segment's ends at t = 0 and 1. Each box side
// gives t = q / p: sides the segment enters through raise enter, and sides it leaves through lower
// leave. A segment parallel to a side and outside it, or one whose enter passes leave, misses the
// box. Non-finite input gives nothing.
std::optional<std::pair<RealPixel, RealPixel>> clipToIndexSpace(RealPixel a, RealPixel b, TileSize size) {
    const PixelBox box = indexSpacePixels(size);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;
    double enter = 0.0;
    double leave = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.xLow, box.xHigh - a.x, a.y - box.yLow, box.yHigh - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    if (enter > leave) return std::nullopt;
    // Clamped, so that rounding cannot put an end back outside.
    const auto at = [&](double t) {
        return RealPixel{std::clamp(a.x + t * dx, box.xLow, box.xHigh), std::clamp(a.y + t * dy, box.yLow, box.yHigh)};
    };
    return std::pair{at(enter), at(leave)};
}

std::vector<TileIndex> tilesOfBox(PixelPoint a, PixelPoint b, TileSize size) {
    std::vector<TileIndex> tiles;
    // Columns and rows are clamped, so a box wholly outside the index space still yields its
    // nearest edge tiles.
    const int columnLow = clampIndex(tileColumnOf(std::min(a.x, b.x), size.width));
    const int columnHigh = clampIndex(tileColumnOf(std::max(a.x, b.x), size.width));
    const int rowLow = clampIndex(tileRowOf(std::min(a.y, b.y), size.height));
    const int rowHigh = clampIndex(tileRowOf(std::max(a.y, b.y), size.height));
    for (int column = columnLow; column <= columnHigh; ++column)
        for (int row = rowLow; row <= rowHigh; ++row) tiles.push_back({column, row});
    return tiles;
}

void startSurveyState(MapState& state, int paneWidth, int paneHeight, long mapSize) {
    // The tile range restarts at the live view's tile, and the survey range and survey box are
    // cleared. Scale is tiles.width pixels per mapSize unit. The follow window spans the pane from
    // 0, and the map is marked uninitialised.
    state.tileRange = {};
    state.tileRange.include(state.liveView.tileX, state.liveView.tileY);
    state.surveyRange = {};
    state.scale = double(state.tiles.width) / double(std::max(1L, mapSize));
    state.viewLeft = 0;
    state.viewRight = paneWidth - 1;
    state.viewBottom = 0;
    state.viewTop = paneHeight - 1;
    state.mapInitialised = false;
    state.reanchorPending = false;
    state.mapFullState = 0;
    state.clearSurveyBox();
}

PixelPoint placeFirstFix(MapState& state, double easting, double northing) {
    const int w = state.tiles.width;
    const int h = state.tiles.height;
    // This centres the follow window on pixel 0: with width 100 it runs from -49 to 50. The live
    // view sits at the origin tile, offset by half a tile.
    state.viewLeft = -(w / 2) + 1;
    state.viewRight = w / 2;
    state.viewBottom = -(h / 2) + 1;
    state.viewTop = h / 2;
    state.liveView = {ORIGIN_TILE, ORIGIN_TILE, w / 2, h / 2};
    const PixelPoint pixel = state.toPixel(easting, northing);
    state.extendSurveyBox(easting, northing);
    // Screen y counts down from viewTop, so the row at viewTop is screen row -1.
    state.cursorScreenX = pixel.x - state.viewLeft;
    state.cursorScreenY = state.viewTop - pixel.y - 1;
    state.lastPixelX = pixel.x;
    state.lastPixelY = pixel.y;
    state.tileRange = {};
    // Both ranges become the view's four tiles.
    state.tileRange.includeViewport(state.liveView);
    state.surveyRange = state.tileRange;
    state.mapInitialised = true;
    return pixel;
}

namespace {

// Keeps the tile of the position inside the 2 x 2 window, moving the view tile with its offsets (one tile
// width or height per tile moved, so that the window still shows the same place).
void keepTileInWindow(MapViewport& view, const TileLocation& at, TileSize size) {
    bool kept = false;
    if (at.tileY > view.tileY) {
        // A position two rows above the view tile, with height 100, raises tileY by 2 and offsetY
        // by 200, so the window keeps showing the same place.
        view.offsetY += (at.tileY - view.tileY) * size.height;
        view.tileY = at.tileY;
        kept = true;
    } else if (at.tileY < view.tileY - 1) {
        view.offsetY -= (view.tileY - (at.tileY + 1)) * size.height;
        view.tileY = at.tileY + 1;
        kept = true;
    }
    if (at.tileX < view.tileX) {
        view.offsetX += (view.tileX - at.tileX) * size.width;
        view.tileX = at.tileX;
        kept = true;
    } else if (at.tileX > view.tileX + 1) {
        view.offsetX -= (at.tileX - 1 - view.tileX) * size.width;
        view.tileX = at.tileX - 1;
        kept = true;
    }
    if (kept) return;
    // Offsets are folded back by one tile only when no move was needed for the tile.
    if (view.offsetY < 0) {
        view.tileY += 1;
        view.offsetY += size.height;
    } else if (view.offsetY > size.height) {
        view.tileY -= 1;
        view.offsetY -= size.height;
    }
    if (view.offsetX < 0) {
        view.tileX -= 1;
        view.offsetX += size.width;
    } else if (view.offsetX > size.width) {
        view.tileX += 1;
        view.offsetX -= size.width;
    }
}

// After a jump of more than a tile the offsets can still lie beyond one tile: move the view tile by whole
// tiles until they are back in 0..W and 0..H, which shows the same place.
void bringOffsetsIntoTile(MapViewport& view, TileSize size) {
    const auto whole = [](int offset, int extent) {
        // Counts the whole tiles to move. With extent 100: -1 gives -1, -101 gives -2, 250 gives 2
        // and 100 gives 0. Offsets end in 0..extent inclusive. Rows are subtracted from tileY
        // because tileY grows north while offsetY grows south.
        if (offset < 0) return -((-offset + extent - 1) / extent);
        if (offset > extent) return (offset - 1) / extent;
        return 0;
    };
    const int columns = whole(view.offsetX, size.width);
    const int rows = whole(view.offsetY, size.height);
    view.tileX += columns;
    view.offsetX -= columns * size.width;
    view.tileY -= rows;
    view.offsetY -= rows * size.height;
}

bool followAxis(int pixel, int lastPixel, int low, int high, int band) {
    // Moving toward lower pixels, or not moving, follows only within band of the low edge. Moving
    // higher follows only within band of the high edge.
    return pixel <= lastPixel ? pixel < low + band : pixel > high - band;
}

void follow(MapState& state, PixelPoint pixel, const TileLocation& at, FixPlacement& placement) {
    const int band = state.cursorBandPixels;
    const bool followX = followAxis(pixel.x, state.lastPixelX, state.viewLeft, state.viewRight, band);
    const bool followY = followAxis(pixel.y, state.lastPixelY, state.viewBottom, state.viewTop, band);
    if (!followX && !followY) return;
    // When either axis needs following, the window shifts by the full movement on both axes, so
    // the cursor keeps its screen place. offsetY moves opposite to y because it counts down.
    const int dx = pixel.x - state.lastPixelX;
    const int dy = pixel.y - state.lastPixelY;
    state.viewLeft += dx;
    state.viewRight += dx;
    state.liveView.offsetX += dx;
    state.viewBottom += dy;
    state.viewTop += dy;
    state.liveView.offsetY -= dy;
    keepTileInWindow(state.liveView, at, state.tiles);
    bringOffsetsIntoTile(state.liveView, state.tiles);
    placement.viewChanged = true;
}

// The live view placed so that the position keeps its window position.
void reanchor(MapState& state, PixelPoint pixel, const TileLocation& at, FixPlacement& placement) {
    const TileSize size = state.tiles;
    state.viewLeft = pixel.x - state.cursorScreenX;
    state.viewRight = state.viewLeft + size.width;
    state.viewTop = pixel.y + state.cursorScreenY + 1;
    state.viewBottom = state.viewTop - size.height;
    // Here offset means screen position less tile position. A value of zero or more means the
    // window starts in the tile west or north of the position's tile, so the view tile steps back
    // one and the offset loses a tile. For example, cursorScreenX 50 and ix 30 give tileX - 1 and
    // offsetX 80.
    int offsetX = state.cursorScreenX - at.ix;
    int offsetY = state.cursorScreenY - at.iy;
    MapViewport& view = state.liveView;
    view.tileX = at.tileX;
    if (offsetX >= 0) {
        view.tileX = at.tileX - 1;
        offsetX -= size.width;
    }
    view.tileY = at.tileY;
    if (offsetY >= 0) {
        view.tileY = at.tileY + 1;
        offsetY -= size.height;
    }
    view.offsetX = -offsetX;
    view.offsetY = -offsetY;
    state.reanchorPending = false;
    placement.viewChanged = true;
}

}  // namespace

FixPlacement placeLaterFix(MapState& state, double easting, double northing) {
    FixPlacement placement;
    placement.pixel = state.toPixel(easting, northing);
    state.extendSurveyBox(easting, northing);
    const TileLocation at = mapPixelToTile(placement.pixel, state.tiles);
    // The state is copied before the view moves. If the moved view leaves the index space, the
    // whole copy is restored except the survey box, which keeps this position. The placement is
    // reported refused, and mapFullState goes from 0 to 1.
    const MapState before = state;
    if (state.reanchorPending)
        reanchor(state, placement.pixel, at, placement);
    else
        follow(state, placement.pixel, at, placement);
    if (placement.viewChanged && !viewportInIndexSpace(state.liveView)) {
        const MapState extended = state;
        state = before;
        state.surveyBox = extended.surveyBox;
        state.surveyBoxSet = extended.surveyBoxSet;
        placement.viewChanged = false;
        placement.refused = true;
        if (state.mapFullState == 0) state.mapFullState = 1;
    }
    // Only an accepted move widens the tile and survey ranges.
    if (placement.viewChanged) {
        state.tileRange.includeViewport(state.liveView);
        state.surveyRange.includeViewport(state.liveView);
    }
    // The cursor's screen position is recomputed either way. lastPixel is left for finishFix.
    state.cursorScreenX = placement.pixel.x - state.viewLeft;
    state.cursorScreenY = state.viewTop - placement.pixel.y - 1;
    return placement;
}

void finishFix(MapState& state, PixelPoint pixel) {
    // Any nonzero mapFullState is left as it is.
    if (state.surveyRange.beyondLimits() && state.mapFullState == 0) state.mapFullState = 1;
    state.lastPixelX = pixel.x;
    state.lastPixelY = pixel.y;
}

int panStep(int cursorBandPixels) { return static_cast<int>((1 + PAN_FACTOR) * cursorBandPixels * 0.1 - 0.5); }

// A step that stays inside 0..W or 0..H only moves the offset. A step crossing an edge moves the
// view tile by one and wraps the offset, but only while the new view stays within the range's
// tiles. Otherwise it returns false and leaves the view unchanged. The sign of step is ignored,
// and direction alone decides.
bool panViewport(MapViewport& view, PanDirection direction, int step, TileSize size, const TileRange& range) {
    if (range.empty) return false;
    const int s = std::abs(step);
    switch (direction) {
    case PanDirection::Left:
        if (view.offsetX - s >= 0) {
            view.offsetX -= s;
        } else {
            if (view.tileX <= range.firstTileX) return false;
            view.tileX -= 1;
            view.offsetX = view.offsetX - s + size.width;
        }
        return true;
    case PanDirection::Right:
        if (view.offsetX + s <= size.width) {
            view.offsetX += s;
        } else {
            if (view.tileX + 1 >= range.lastTileX) return false;
            view.tileX += 1;
            view.offsetX = view.offsetX + s - size.width;
        }
        return true;
    case PanDirection::Up:
        if (view.offsetY - s >= 0) {
            view.offsetY -= s;
        } else {
            if (view.tileY >= range.lastTileY) return false;
            view.tileY += 1;
            view.offsetY = view.offsetY - s + size.height;
        }
        return true;
    case PanDirection::Down:
        if (view.offsetY + s <= size.height) {
            view.offsetY += s;
        } else {
            if (view.tileY - 1 <= range.firstTileY) return false;
            view.tileY -= 1;
            view.offsetY = view.offsetY + s - size.height;
        }
        return true;
    }
    return false;
}

// lastPixel moves with the window edges, so the next followAxis test and movement are measured
// from the shifted window. Up raises both vertical edges by the step.
void shiftFollowWindow(MapState& state, PanDirection direction, int step) {
    const int s = std::abs(step);
    switch (direction) {
    case PanDirection::Left:
    case PanDirection::Right: {
        const int signedStep = direction == PanDirection::Left ? -s : s;
        state.viewLeft += signedStep;
        state.viewRight += signedStep;
        state.lastPixelX += signedStep;
        break;
    }
    case PanDirection::Up:
    case PanDirection::Down: {
        const int signedStep = direction == PanDirection::Up ? -s : s;
        state.viewBottom -= signedStep;
        state.viewTop -= signedStep;
        state.lastPixelY -= signedStep;
        break;
    }
    }
}

long zoomedMapSize(long mapSize, bool zoomIn) {
    const long old = std::clamp(mapSize, 1L, MAP_SIZE_MAX);
    const double factor = zoomIn ? 1 - ZOOM_STEP : 1 + ZOOM_STEP;
    // The clamped size is scaled by 1 - ZOOM_STEP or 1 + ZOOM_STEP and rounded. If rounding leaves
    // it unchanged it moves by one, so each zoom changes the size until a clamp limit holds it.
    long size = static_cast<long>(factor * double(old) + 0.5);
    if (size == old) size += zoomIn ? -1 : 1;
    return std::clamp(size, 1L, MAP_SIZE_MAX);
}

std::optional<FitAll> fitAllView(const MapState& state, const std::optional<SurveyBox>& fitted,
                                 int cursorBandIndex) {
    if (!fitted) return std::nullopt;
    const SurveyBox& box = *fitted;
    const double span = std::max(box.maxEasting - box.minEasting, box.maxNorthing - box.minNorthing);
    // The box's larger side is widened by 5 % per band index above 5 %, then 10 is added. With
    // span 100 and index 1: 100.5 * 1.10 + 10 = 120.55, truncated to 120.
    const double widened = (span + 0.5) * ((cursorBandIndex + 1) * 5 / 100.0 + 1) + 10;
    FitAll fit;
    fit.mapSize = widened < double(MAP_SIZE_MAX) ? static_cast<long>(widened) : MAP_SIZE_MAX;
    // If truncation left the size no larger than the span, 10 more is added.
    if (span < double(MAP_SIZE_MAX) && fit.mapSize <= static_cast<long>(span)) fit.mapSize += 10;
    fit.mapSize = std::clamp(fit.mapSize, 1L, MAP_SIZE_MAX);
    const int w = state.tiles.width;
    const int h = state.tiles.height;
    fit.scale = double(w) / double(fit.mapSize);
    const auto corner = [&](double e, double n) {
        return mapWorldToPixel(e, n, state.originEasting, state.originNorthing, fit.scale);
    };
    const PixelPoint low = corner(box.minEasting, box.minNorthing);
    const PixelPoint high = corner(box.maxEasting, box.maxNorthing);
    // These margins centre the box in the w x h window. With w 300 and a box 200 pixels wide, mx
    // is 50.
    const int mx = (w - (high.x - low.x)) / 2;
    const int my = (h - (high.y - low.y)) / 2;
    fit.viewLeft = low.x - mx;
    fit.viewRight = fit.viewLeft + w;
    fit.viewBottom = low.y - my;
    fit.viewTop = fit.viewBottom + h;
    fit.reviewView = {ORIGIN_TILE, ORIGIN_TILE, w - (mx - low.x), h - (my + high.y)};
    return fit;
}

std::string mapSizeCaption(long mapSize, int mapUnits) {
    // Unit 1 gives feet, 2 gives US feet, and anything else gives metres. The size is padded to
    // five characters.
    const char* unit = mapUnits == 1 ? "ft" : mapUnits == 2 ? "US-ft" : "m";
    char text[64];
    std::snprintf(text, sizeof text, "Map Size:%5ld %s", mapSize, unit);
    return text;
}

int cursorBandPixelsFor(int cursorBandIndex, int paneWidth) {
    // The band is 10 % of the pane width plus 5 % per index: index 2 in a 400 pixel pane gives 80
    // pixels.
    return static_cast<int>((cursorBandIndex * 5 + 10) * 0.01 * paneWidth);
}

// strtod skips leading white space, and only spaces or tabs may follow the number. Empty text,
// other trailing characters, infinities and NaN give nothing.
std::optional<double> numberFromText(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Sizes of 5 and up give 9. Sizes 0..4 give 3..7, and negative sizes count as 0.
int crossHairArm(int cursorSize) { return cursorSize >= 5 ? 9 : std::max(cursorSize, 0) + 3; }

long mapSizeFromText(const std::string& text) {
    const std::optional<double> value = numberFromText(text);
    // Unreadable text and values below 1 give 1, values at or above MAP_SIZE_MAX give
    // MAP_SIZE_MAX, and other values truncate: 12.9 gives 12.
    if (!value || *value < 1.0) return 1;
    if (*value >= double(MAP_SIZE_MAX)) return MAP_SIZE_MAX;
    return static_cast<long>(*value);
}

bool mapSizeTextNotPositive(const std::string& text) {
    const std::optional<double> value = numberFromText(text);
    // Unreadable text is not counted as not positive.
    return value && *value <= 0.0;
}

TileRange boxTileRange(const SurveyBox& box, const MapState& state, double scale) {
    TileRange range;
    // Pixels and tiles grow with easting and northing, so the tiles of the south-west and
    // north-east corners bound every tile of the box.
    const std::pair<double, double> corners[] = {{box.minEasting, box.minNorthing}, {box.maxEasting, box.maxNorthing}};
    for (const auto& [e, n] : corners) {
        const TileLocation at =
            mapPixelToTile(mapWorldToPixel(e, n, state.originEasting, state.originNorthing, scale), state.tiles);
        range.include(at.tileX, at.tileY);
    }
    return range;
}

MapSizeDecision decideMapSize(const MapSizeSettings& before, const MapSizeSettings& entered, const MapState& state) {
    MapSizeDecision decision;
    decision.settings = before;
    // Unchanged settings return before any verdict is set, with the old settings.
    if (entered == before) return decision;
    if (state.surveyBoxSet) {
        const double scale = double(state.tiles.width) / double(std::max(1L, entered.mapSize));
        decision.boxTiles = boxTileRange(state.surveyBox, state, scale);
        // At the entered size's scale, a survey box reaching past the tile limits refuses the
        // change and keeps the old settings.
        if (decision.boxTiles.beyondLimits()) {
            decision.verdict = MapSizeVerdict::Refused;
            return decision;
        }
    }
    decision.verdict = MapSizeVerdict::Accepted;
    decision.settings = entered;
    decision.sizeChanged = entered.mapSize != before.mapSize;
    // The negated comparison also catches NaN, so a NaN interval is raised to GRID_INTERVAL_MIN
    // too.
    if (!(entered.gridInterval >= GRID_INTERVAL_MIN)) {
        decision.settings.gridInterval = GRID_INTERVAL_MIN;
        decision.intervalRaised = true;
    }
    return decision;
}

}  // namespace velox

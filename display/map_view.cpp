/*
 * Keeps two layers of map shapes, base (grid and background) and survey (strips, position lines
 * and dots), each with a cache of 16-bit tile images drawn from those shapes on demand. The RGB32
 * window shows a 2 × 2 tile view, live or review. Changes mark parts of the window stale in
 * `pending_`, and `window()` composes only those parts when asked. Drawing calls add a shape, file
 * it under its tiles, paint it into tiles already cached and mark its window area. Changes of
 * scale, size or palette go through `rebuild`, which clears the window, refiles every shape and
 * asks the host to replay what must be drawn anew.
 */
#include "display/map_view.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "display/fonts.h"

namespace velox {

namespace {

// Two bytes per pixel, half of what the RGB32 window uses.
constexpr QImage::Format TILE_FORMAT = QImage::Format_RGB16;
const QColor MESSAGE_GREY(0xA0, 0xA0, 0xA0);
constexpr uint16_t WHITE_565 = 0xFFFF;

// RGB565 to 32-bit, as Qt widens it (the top bits repeated), so that white stays white.
const std::array<uint32_t, 65536>& widenedColours() {
    // The table is built once, on first use. Example: 0xFFFF gives r = 31 → 248 | 7 = 255, and
    // likewise for g and b, so 0xFFFFFFFF. 0x07E0 gives 0xFF00FF00.
    static const std::array<uint32_t, 65536> table = [] {
        std::array<uint32_t, 65536> colours{};
        for (uint32_t c = 0; c < colours.size(); ++c) {
            const uint32_t r = (c >> 11) & 0x1F;
            const uint32_t g = (c >> 5) & 0x3F;
            const uint32_t b = c & 0x1F;
            colours[c] = 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
        }
        return colours;
    }();
    return table;
}

// The 4 x 4 tiles around a view's 2 x 2 window: what it shows and what it may show next.
void addTilesAround(const MapViewport& view, std::unordered_set<int>& keys) {
    // The window shows tiles x and x + 1, y and y − 1, so this adds one tile on every side.
    // Example: view (10, 20) gives x 9..12 and y 18..21, 16 keys less any outside the index space.
    for (int x = view.tileX - 1; x <= view.tileX + 2; ++x)
        for (int y = view.tileY - 2; y <= view.tileY + 1; ++y)
            if (tileInIndexSpace(x, y)) keys.insert(tileKeyOf(x, y));
}

}  // namespace

MapView::MapView(SurveyConfig& config, SurveyContext& context, const Palette& palette, QFont messageFont,
                 QFont labelFont)
    : config_(config), context_(context), palette_(palette), messageFont_(std::move(messageFont)),
      painter_(palette, std::move(labelFont)) {
    // `window_` is still null here, so the size check below does not return early and the window
    // is created.
    setPaneSize(paneWidth_, paneHeight_);
}

void MapView::setPaneSize(int width, int height) {
    // A floor of 3 keeps tiles at least 1 × 1, since tiles are the pane less 2.
    width = std::max(width, 3);
    height = std::max(height, 3);
    context_.derived.mapPaneWidth = width;
    context_.derived.cursorBandPixels = cursorBandPixelsFor(config_.cursorBandIndex, width);
    state_.cursorBandPixels = context_.derived.cursorBandPixels;
    // The cursor band is refreshed even when the size is unchanged.
    if (width == paneWidth_ && height == paneHeight_ && !window_.isNull()) return;
    paneWidth_ = width;
    paneHeight_ = height;
    state_.tiles = {width - 2, height - 2};
    setScaleFromMapSize();
    window_ = QImage(width, height, QImage::Format_RGB32);
    window_.fill(Qt::white);
    pending_ = {};
    recomputeGrid();
    // Before anything is drawn or placed there is nothing to redraw.
    if (baseShapes_.size() == 0 && surveyShapes_.size() == 0 && !state_.mapInitialised) return;
    // Tiles of another size cannot be reused: everything is drawn again at the new scale.
    if (state_.mapInitialised) state_.reanchorPending = true;
    rebuild({});
}

void MapView::setScaleFromMapSize() {
    // Pixels per map unit across one tile side. Example: a tile 398 wide and map size 200 give
    // 1.99. The clamp keeps the divisor at least 1.
    state_.scale = double(state_.tiles.width) / double(std::clamp(config_.mapSize, 1L, MAP_SIZE_MAX));
}

void MapView::syncCursorBand() { state_.cursorBandPixels = context_.derived.cursorBandPixels; }

void MapView::recomputeGrid() {
    state_.grid = computeGridLayout(config_.gridType, config_.linesAngle, config_.gridInterval, state_.tiles.width,
                                    std::clamp(config_.mapSize, 1L, MAP_SIZE_MAX));
    // Base tiles carry the grid in their pixels, so a new grid makes them stale.
    baseTiles_.clear();
}

void MapView::mapFullWarned() {
    // Only a full map that has not yet been warned about moves on; other states are kept.
    if (state_.mapFullState == MAP_FULL) state_.mapFullState = MAP_FULL_WARNED;
}

// --- tiles

void MapView::paintGrid(QImage& tile, int tileX, int tileY) const {
    tile.fill(Qt::white);
    const PixelPoint northWest = tileNorthWestPixel(tileX, tileY, state_.tiles);
    const uint16_t grey = rgb565(palette_.gridPen.color());
    // Map pixel y grows north, so tile row y is map y = northWest.y − y.
    const auto mapPixel = [&](int x, int y) { return PixelPoint{northWest.x + x, northWest.y - y}; };
    for (const GridLine& line : gridLinesOfTile(state_.grid, tileX, tileY, state_.tiles))
        rasterLine(tile, northWest, mapPixel(line.x1, line.y1), mapPixel(line.x2, line.y2), 1, grey);
}

bool MapView::hasContent(MapLayer layer, int key) const {
    return layer == MapLayer::Base ? baseShapes_.hasShapes(key) : surveyShapes_.hasShapes(key);
}

const QImage* MapView::tileImage(MapLayer layer, int tileX, int tileY) {
    const int key = tileKeyOf(tileX, tileY);
    TileCache& cache = tilesOf(layer);
    if (QImage* held = cache.find(key)) return held;
    // A null result means the caller shows the grid alone (base) or white; no image is made for an
    // empty tile.
    if (!hasContent(layer, key)) return nullptr;
    QImage tile = cache.takeSpare();
    // A spare is reused only if it has the current tile size.
    if (tile.width() != state_.tiles.width || tile.height() != state_.tiles.height)
        tile = QImage(state_.tiles.width, state_.tiles.height, TILE_FORMAT);
    if (tile.isNull()) return nullptr;  // out of memory: the tile shows blank
    if (layer == MapLayer::Base)
        paintGrid(tile, tileX, tileY);
    else
        tile.fill(Qt::white);
    // Shapes are painted in the order they were filed, which is drawing order.
    shapesOf(layer).forEachShapeOf(key, [&](uint32_t number) {
        painter_.paint(tile, {tileX, tileY}, shapesOf(layer).shape(number), state_);
    });
    return &cache.insert(key, std::move(tile));
}

void MapView::pinViews() {
    std::unordered_set<int> keys;
    if (state_.mapInitialised) addTilesAround(state_.liveView, keys);
    if (reviewActive()) addTilesAround(state_.reviewView, keys);
    baseTiles_.pin(keys);
    // Both caches get the same keys: base a copy, survey the moved set.
    surveyTiles_.pin(std::move(keys));
}

bool MapView::prefetchPending() const {
    for (const MapLayer layer : {MapLayer::Survey, MapLayer::Base}) {
        const TileCache& cache = layer == MapLayer::Base ? baseTiles_ : surveyTiles_;
        for (const int key : cache.pinned())
            if (hasContent(layer, key) && !cache.holds(key)) return true;
    }
    return false;
}

// At most one tile is drawn per call, survey before base, so the caller can spread the work. The
// result tells whether more remain. The key is split back into x and y, the inverse of tileKeyOf
// for keys that are not negative.
bool MapView::prefetchTile() {
    for (const MapLayer layer : {MapLayer::Survey, MapLayer::Base}) {
        TileCache& cache = tilesOf(layer);
        for (const int key : cache.pinned()) {
            if (!hasContent(layer, key) || cache.holds(key)) continue;
            tileImage(layer, key / TILE_INDEX_COUNT, key % TILE_INDEX_COUNT);
            return prefetchPending();
        }
    }
    return false;
}

std::size_t MapView::tileBytes() const {
    return baseTiles_.bytes() + surveyTiles_.bytes() + baseShapes_.bytes() + surveyShapes_.bytes();
}

// --- shapes

void MapView::placeShape(MapLayer layer, uint32_t number) {
    MapShapes& shapes = shapesOf(layer);
    const MapShape shape = shapes.shape(number);
    const std::vector<TileIndex> tiles = painter_.tilesOf(shape, state_);
    // The shape stays stored, so a later refile at another scale can still place it.
    if (tiles.empty()) return;  // beyond the index space: kept for another scale, drawn nowhere
    shapes.file(number, tiles);
    TileCache& cache = tilesOf(layer);
    for (const TileIndex tile : tiles) {
        state_.tileRange.include(tile.tileX, tile.tileY);
        if (layer == MapLayer::Survey) state_.surveyRange.include(tile.tileX, tile.tileY);
        // Cached tiles get the shape painted in place; tiles not in the cache will pick it up from
        // the shapes when next drawn.
        if (QImage* image = cache.find(tileKeyOf(tile.tileX, tile.tileY))) painter_.paint(*image, tile, shape, state_);
    }
    if (windowShowsView_) invalidate(windowRectOf(*painter_.extentOf(shape, state_), shownView()));
}

void MapView::drawStrip(const MapBar& from, const MapBar& to, std::span<const int> entries, int sensorCount) {
    // A strip without entries is not stored at all.
    if (entries.empty()) return;
    placeShape(MapLayer::Survey, surveyShapes_.addStrip(from, to, entries, sensorCount));
}

void MapView::drawPositionLine(MapPoint from, MapPoint to, int width) {
    placeShape(MapLayer::Survey, surveyShapes_.add(LineShape{from, to, std::clamp(width, 1, 2), ShapePen::Position}));
}

void MapView::drawLongLine(MapPoint from, MapPoint to, int width) {
    placeShape(MapLayer::Base, baseShapes_.add(LineShape{from, to, std::clamp(width, 1, 3), ShapePen::Background}));
}

void MapView::drawMark(MapPoint at, int markType, const QString& label) {
    // Mark types outside 0..8 are ignored.
    if (markType < 0 || markType > 8) return;
    placeShape(MapLayer::Base, baseShapes_.add(MarkShape{at, markType, label}));
}

void MapView::drawDot(MapLayer layer, MapPoint centre, int radius) {
    const ShapePen pen = layer == MapLayer::Survey ? ShapePen::Position : ShapePen::Background;
    // The pen follows the layer: survey dots use the position pen, base dots the background pen.
    placeShape(layer, shapesOf(layer).add(DotShape{centre, std::clamp(radius, 0, 64), pen}));
}

// --- the window

const MapViewport& MapView::shownView() const { return reviewActive() ? state_.reviewView : state_.liveView; }

// Review shows no cross-hair.
bool MapView::crossHairShown() const { return state_.mapInitialised && !reviewActive(); }

QRect MapView::windowRectOf(const PixelExtent& extent, const MapViewport& view) const {
    const PixelPoint corner = tileNorthWestPixel(view.tileX, view.tileY, state_.tiles);
    const int left = corner.x + view.offsetX;
    const int top = corner.y - view.offsetY;
    // Window column is map x − left and row is top − map y, so the extent's high y becomes the top
    // row.
    const QRect rect(QPoint(extent.low.x - left, top - extent.high.y), QPoint(extent.high.x - left, top - extent.low.y));
    return rect & window_.rect();
}

QRect MapView::crossHairRect() const {
    const int arm = crossHairArm(config_.cursorSize) + 1;
    // One more pixel on each side of the drawn arm.
    return QRect(state_.cursorScreenX - arm, state_.cursorScreenY - arm, 2 * arm + 1, 2 * arm + 1) & window_.rect();
}

void MapView::notifyWindow(const QRect& rect) {
    if (windowListener_ && !rect.isEmpty()) windowListener_(rect);
}

void MapView::invalidate(const QRegion& region) {
    // Only the part inside the window is kept; the listener gets its bounding rectangle.
    const QRegion inside = region & window_.rect();
    if (inside.isEmpty()) return;
    pending_ += inside;
    notifyWindow(inside.boundingRect());
}

void MapView::invalidateView() {
    windowShowsView_ = true;
    invalidate(window_.rect());
}

QRect MapView::coveredBy(const MapViewport& view) const {
    // The four tiles start at (−offsetX, −offsetY) and span twice the tile size; window parts
    // outside are filled white when composed.
    return QRect(-view.offsetX, -view.offsetY, 2 * state_.tiles.width, 2 * state_.tiles.height) & window_.rect();
}

namespace {

// Moves every pixel of the image by `shift`; what moves in from outside keeps its old pixels.
void scrollImage(QImage& image, QPoint shift) {
    // Four bytes per pixel are assumed, which matches the RGB32 window. Rows are walked against
    // the direction of the shift so each source row is read before it is overwritten; memmove
    // handles the overlap within a row. Example: shift (5, −3) fills row y from row y + 3, moving
    // width − 5 pixels to start at column 5.
    const int width = image.width() - std::abs(shift.x());
    const int height = image.height();
    const std::size_t bytes = static_cast<std::size_t>(width) * 4;
    const int from = std::max(0, -shift.x()) * 4;
    const int to = std::max(0, shift.x()) * 4;
    const auto moveRow = [&](int y) {
        const int source = y - shift.y();
        if (source < 0 || source >= height) return;
        std::memmove(image.scanLine(y) + to, image.constScanLine(source) + from, bytes);
    };
    if (shift.y() > 0)
        for (int y = height - 1; y >= 0; --y) moveRow(y);
    else
        for (int y = 0; y < height; ++y) moveRow(y);
}

}  // namespace

void MapView::followView(const MapViewport& before, const QRect& crossHairBefore) {
    const MapViewport& after = state_.liveView;
    // In review, or while a message is shown, the whole window is composed again instead of
    // scrolled.
    if (!windowShowsView_ || reviewActive()) return invalidateView();
    const auto origin = [&](const MapViewport& view) {
        const PixelPoint corner = tileNorthWestPixel(view.tileX, view.tileY, state_.tiles);
        return QPoint(corner.x + view.offsetX, corner.y - view.offsetY);
    };
    // Example: the view moving 10 map pixels east and 4 north gives moved (10, 4) and shift (−10,
    // 4): the picture moves 10 left and 4 down.
    const QPoint moved = origin(after) - origin(before);
    const QPoint shift(-moved.x(), moved.y());  // map pixels grow north, window rows south
    if (std::abs(shift.x()) >= window_.width() || std::abs(shift.y()) >= window_.height()) return invalidateView();
    scrollImage(window_, shift);
    pending_.translate(shift);
    // Only pixels covered by tiles both before and after are valid after the scroll; everything
    // else becomes stale.
    const QRegion kept = QRegion(coveredBy(before).translated(shift)) & coveredBy(after);
    pending_ += QRegion(window_.rect()) - kept;
    // The old cross-hair was drawn into the window and moved with it, so its new place must be
    // composed over.
    pending_ += crossHairBefore.translated(shift);
    pending_ &= window_.rect();
    notifyWindow(window_.rect());
}

const QImage& MapView::window() {
    // While a message is shown, stale parts wait instead of overwriting it.
    if (windowShowsView_ && !pending_.isEmpty()) {
        const QRegion region = pending_;
        // `pending_` is emptied before composing, so marks made during composing are not lost.
        pending_ = {};
        for (const QRect& rect : region) composeRect(shownView(), rect);
        // Composing overwrites the cross-hair pixels, so it is drawn again wherever the region
        // touched it.
        if (crossHairShown() && region.intersects(crossHairRect()))
            drawCrossHair(state_.cursorScreenX, state_.cursorScreenY);
    }
    return window_;
}

void MapView::clearWindow() {
    window_.fill(Qt::white);
    pending_ = {};
}

// One tile placed at window position (windowX, windowY), within `clip`: the base layer copied, the survey
// layer combined with it by AND. A base tile of grid only has no image: the grid lines are combined into the
// window by AND directly. Beyond the index space (or without memory for a tile) the area stays white.
void MapView::blitTile(int tileX, int tileY, int windowX, int windowY, const QRect& clip) {
    const QRect area = QRect(windowX, windowY, state_.tiles.width, state_.tiles.height) & clip;
    if (area.isEmpty()) return;
    const int count = area.width();
    const auto blank = [&] {
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(window_.scanLine(y)) + area.left(), count, 0xFFFFFFFFu);
    };
    // Tiles beyond the index space stay white.
    if (!tileInIndexSpace(tileX, tileY)) return blank();
    state_.tileRange.include(tileX, tileY);
    const QImage* base = tileImage(MapLayer::Base, tileX, tileY);
    const QImage* survey = tileImage(MapLayer::Survey, tileX, tileY);
    const auto& widen = widenedColours();
    const auto row = [&](const QImage* tile, int y) {
        return reinterpret_cast<const uint16_t*>(tile->constScanLine(y - windowY)) + (area.left() - windowX);
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* out = reinterpret_cast<uint32_t*>(window_.scanLine(y)) + area.left();
        if (base && survey) {
            const uint16_t* baseRow = row(base, y);
            const uint16_t* surveyRow = row(survey, y);
            for (int i = 0; i < count; ++i)
                out[i] = surveyRow[i] == WHITE_565 ? widen[baseRow[i]] : widen[baseRow[i]] & widen[surveyRow[i]];
        } else if (base || survey) {
            const uint16_t* only = row(base ? base : survey, y);
            for (int i = 0; i < count; ++i) out[i] = widen[only[i]];
        } else {
            std::fill_n(out, count, 0xFFFFFFFFu);
        }
    }
    // A base image already has the grid in it.
    if (base) return;
    const PixelPoint northWest = tileNorthWestPixel(tileX, tileY, state_.tiles);
    const int left = northWest.x - windowX;  // map x of window column 0
    const int top = northWest.y + windowY;    // map y of window row 0
    // The clip area in map pixels: the bottom row has the lowest map y.
    const PixelBox inArea{left + area.left(), left + area.right(), top - area.bottom(), top - area.top()};
    const uint32_t grey = widen[rgb565(palette_.gridPen.color())];
    uchar* const bits = window_.bits();
    const qsizetype stride = window_.bytesPerLine();
    for (const GridLine& line : gridLinesOfTile(state_.grid, tileX, tileY, state_.tiles)) {
        const PixelPoint from{northWest.x + line.x1, northWest.y - line.y1};
        const PixelPoint to{northWest.x + line.x2, northWest.y - line.y2};
        forLinePixels(from, to, 1, inArea, [&](int64_t x, int64_t y) {
            // Map pixel (x, y) is window row top − y and column x − left.
            reinterpret_cast<uint32_t*>(bits + (top - y) * stride)[x - left] &= grey;
        });
    }
}

void MapView::composeRect(const MapViewport& view, const QRect& rect) {
    const QRect clip = rect & window_.rect();
    if (clip.isEmpty()) return;
    const int w = state_.tiles.width;
    const int h = state_.tiles.height;
    // Window parts not covered by the four tiles are filled white.
    for (const QRect& uncovered : QRegion(clip) - QRegion(coveredBy(view)))
        for (int y = uncovered.top(); y <= uncovered.bottom(); ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(window_.scanLine(y)) + uncovered.left(), uncovered.width(),
                        0xFFFFFFFFu);
    // Tile y falls southward, so tileY − 1 sits below. Example: w = h = 100 and offset (30, 40)
    // place the tiles at (−30, −40), (70, −40), (−30, 60) and (70, 60).
    blitTile(view.tileX, view.tileY, -view.offsetX, -view.offsetY, clip);
    blitTile(view.tileX + 1, view.tileY, w - view.offsetX, -view.offsetY, clip);
    blitTile(view.tileX, view.tileY - 1, -view.offsetX, h - view.offsetY, clip);
    blitTile(view.tileX + 1, view.tileY - 1, w - view.offsetX, h - view.offsetY, clip);
}

void MapView::composeView(const MapViewport& view) {
    windowShowsView_ = true;
    // The whole window is composed now, so marks made earlier are dropped.
    pending_ = {};
    composeRect(view, window_.rect());
    notifyWindow(window_.rect());
}

void MapView::showLiveView() {
    if (!state_.mapInitialised || !mapShown()) return;
    pinViews();
    invalidateView();
}

// --- survey and view operations

void MapView::mapStartSurvey() {
    // Everything from a previous survey is dropped before the state is reset.
    baseShapes_.clear();
    surveyShapes_.clear();
    baseTiles_.clear();
    surveyTiles_.clear();
    syncCursorBand();
    startSurveyState(state_, paneWidth_, paneHeight_, config_.mapSize);
    // Recorded so that leaving review can restore the live size and scale.
    liveMapSize_ = config_.mapSize;
    liveScale_ = state_.scale;
    recomputeGrid();
    pinViews();
    if (context_.run.gpsEnabled) showMapMessage(MAP_MESSAGE_WAITING_FOR_GPS);
}

// Stored shapes are read back against the current origin, so changing it moves shapes already
// added. The survey box restarts at the origin point.
void MapView::setOrigin(double easting, double northing) {
    state_.originEasting = easting;
    state_.originNorthing = northing;
    baseShapes_.setOrigin({easting, northing});
    surveyShapes_.setOrigin({easting, northing});
    state_.clearSurveyBox();
    state_.extendSurveyBox(easting, northing);
}

void MapView::extendSurveyBox(MapPoint p) {
    state_.extendSurveyBox(p.easting, p.northing);
    // The box is copied to the context after each change.
    context_.gpsFix.surveyBox = state_.surveyBox;
}

void MapView::mapOnFix(bool loggingActive, double northing, double easting, double distanceMoved) {
    // Fixes are ignored while review shows its own view.
    if (reviewActive()) return;
    syncCursorBand();
    if (!state_.mapInitialised) {
        // The first fix only places the map; no window is scrolled.
        placeFirstFix(state_, easting, northing);
        context_.gpsFix.surveyBox = state_.surveyBox;
        if (mapShown()) showLiveView();
        pinViews();
        return;
    }
    // Both are taken before the fix moves the view, so followView can scroll from them.
    const QRect crossHairBefore = crossHairRect();
    const MapViewport viewBefore = state_.liveView;
    const FixPlacement placement = placeLaterFix(state_, easting, northing);
    context_.gpsFix.surveyBox = state_.surveyBox;
    // The window follows first, so that what the strip changes is marked where it is shown.
    if (mapShown()) {
        if (!(state_.liveView == viewBefore))
            followView(viewBefore, crossHairBefore);
        else if (!windowShowsView_)
            invalidateView();
        else
            invalidate(crossHairBefore);
    }
    // The strip is drawn only while logging and after actual movement; `swath_` may be null.
    if (loggingActive && distanceMoved > 0 && swath_) swath_->swathStep(northing, easting);
    // The cross-hair's new place is marked after the strip, so it is drawn over it.
    if (mapShown()) invalidate(crossHairRect());
    finishFix(state_, placement.pixel);
    pinViews();
}

void MapView::mapPan(PanDirection direction) {
    const bool review = reviewActive();
    MapViewport& view = review ? state_.reviewView : state_.liveView;
    syncCursorBand();
    const int step = panStep(state_.cursorBandPixels);
    // A pan that cannot move leaves everything as it was.
    if (!panViewport(view, direction, step, state_.tiles, state_.tileRange)) return;
    // In live view the follow window moves with the view.
    if (!review) shiftFollowWindow(state_, direction, step);
    pinViews();
    invalidateView();
}

void MapView::refileAtScale(const MapViewport& view) {
    baseTiles_.clear();
    surveyTiles_.clear();
    state_.tileRange = {};
    state_.surveyRange = {};
    const SurveyBox& box = state_.surveyBox;
    // The ranges start from the survey box corners and the view, then grow with every tile the
    // refiled shapes reach.
    if (state_.surveyBoxSet) {
        const PixelPoint corners[] = {state_.toPixel(box.minEasting, box.minNorthing),
                                      state_.toPixel(box.maxEasting, box.maxNorthing)};
        for (const PixelPoint corner : corners) {
            const TileLocation at = mapPixelToTile(corner, state_.tiles);
            if (tileInIndexSpace(at.tileX, at.tileY)) state_.tileRange.include(at.tileX, at.tileY);
        }
    }
    if (viewportInIndexSpace(view)) state_.tileRange.includeViewport(view);
    // At this point `surveyRange` matches `tileRange`; after that only survey shapes extend it.
    state_.surveyRange = state_.tileRange;
    for (const MapLayer layer : {MapLayer::Base, MapLayer::Survey}) {
        MapShapes& shapes = shapesOf(layer);
        shapes.refile([this](const MapShape& shape) { return painter_.tilesOf(shape, state_); });
        shapes.forEachFiledTile([&](int key) {
            state_.tileRange.include(key / TILE_INDEX_COUNT, key % TILE_INDEX_COUNT);
            if (layer == MapLayer::Survey) state_.surveyRange.include(key / TILE_INDEX_COUNT, key % TILE_INDEX_COUNT);
        });
    }
}

void MapView::rebuild(MapRedraw redraw) {
    // The window is cleared before anything else, so a half-drawn picture is never shown as the
    // view.
    clearWindow();
    windowShowsView_ = false;
    if (mapShown()) showMapMessage(MAP_MESSAGE_PLEASE_WAIT);
    recomputeGrid();
    painter_.paletteChanged();
    // Shapes already stored are refiled at the new scale before the host may clear and replay a
    // layer.
    refileAtScale(shownView());
    if (redraw.background) {
        baseShapes_.clear();
        if (host_) host_->drawBackground(*this);
    }
    if (redraw.survey) {
        surveyShapes_.clear();
        if (host_) host_->replaySurvey(*this);
    }
    pinViews();
    // The window is composed again only when there is a view to show.
    if (reviewActive() || state_.mapInitialised) invalidateView();
}

void MapView::mapZoom(bool zoomIn) {
    // Zoom and fit-all act only in review.
    if (!reviewActive()) return;
    config_.mapSize = zoomedMapSize(config_.mapSize, zoomIn);
    setScaleFromMapSize();
    if (host_) host_->mapSizeChanged();
    rebuild({});
}

void MapView::mapFitAll() {
    if (!reviewActive()) return;
    const std::optional<FitAll> fit = fitAllView(state_, fitAllBox(), config_.cursorBandIndex);
    // Nothing changes when no fit is found.
    if (!fit) return;
    config_.mapSize = fit->mapSize;
    state_.scale = fit->scale;
    state_.viewLeft = fit->viewLeft;
    state_.viewRight = fit->viewRight;
    state_.viewBottom = fit->viewBottom;
    state_.viewTop = fit->viewTop;
    state_.reviewView = fit->reviewView;
    if (host_) host_->mapSizeChanged();
    rebuild({});
}

std::optional<SurveyBox> MapView::fitAllBox() const {
    if (!state_.surveyBoxSet) return std::nullopt;
    return state_.surveyBox;
}

bool MapView::boxFitsTileLimits(const SurveyBox& box, MapPoint origin) const {
    // A copy of the state with another origin, so the test changes nothing.
    MapState around = state_;
    around.originEasting = origin.easting;
    around.originNorthing = origin.northing;
    return !boxTileRange(box, around, state_.scale).beyondLimits();
}

void MapView::mapEnterReview() {
    // The live settings are kept so leaving review can restore them.
    liveMapSize_ = config_.mapSize;
    liveScale_ = state_.scale;
    liveColourMapView_ = config_.colourMapView;
    state_.reviewView = state_.liveView;
    // The same picture without the cross-hair: review shows the survey, not the operator.
    invalidateView();
}

void MapView::mapLeaveReview() {
    // The survey is replayed only if the colour view was changed during review.
    const bool coloursChanged = config_.colourMapView != liveColourMapView_;
    config_.mapSize = liveMapSize_;
    state_.scale = liveScale_;
    config_.colourMapView = liveColourMapView_;
    if (host_) host_->mapSizeChanged();
    state_.reanchorPending = true;
    rebuild({.survey = coloursChanged});
}

void MapView::applyMapSize(const MapSizeDecision& decision, MapRedraw redraw) {
    // Only an accepted decision is applied; any other verdict leaves everything unchanged.
    if (decision.verdict != MapSizeVerdict::Accepted) return;
    const MapSizeSettings& kept = decision.settings;
    config_.mapSize = kept.mapSize;
    config_.gridInterval = kept.gridInterval;
    config_.cursorBandIndex = kept.cursorBandIndex;
    context_.derived.cursorBandPixels = cursorBandPixelsFor(kept.cursorBandIndex, paneWidth_);
    syncCursorBand();
    setScaleFromMapSize();
    state_.mapFullState = MAP_HAS_ROOM;
    if (decision.sizeChanged) {
        liveMapSize_ = config_.mapSize;
        liveScale_ = state_.scale;
        // Reanchoring is asked for only once the map is placed.
        state_.reanchorPending = state_.mapInitialised;
    }
    if (host_) host_->mapSizeChanged();
    rebuild(redraw);
    // Added after rebuild, because its refile resets the tile ranges.
    if (!decision.boxTiles.empty) {
        state_.tileRange.include(decision.boxTiles.firstTileX, decision.boxTiles.firstTileY);
        state_.tileRange.include(decision.boxTiles.lastTileX, decision.boxTiles.lastTileY);
    }
}

// --- drawing on the window

void MapView::drawCrossHair(int x, int y) {
    const int arm = crossHairArm(config_.cursorSize);
    // Painted straight into the window, so composing over it erases it.
    QPainter painter(&window_);
    painter.setPen(palette_.crossHairPen);
    painter.drawLine(x - arm, y, x + arm, y);
    painter.drawLine(x, y - arm, x, y + arm);
}

void MapView::showMapMessage(const QString& text) {
    clearWindow();
    // Marks the window as not showing the view, so `window()` leaves the message alone.
    windowShowsView_ = false;
    progressDot_ = -1;
    // On a small pane the message font is made smaller until the text fits.
    const QFont font = fittedFont(messageFont_, {text}, state_.tiles.width - 4);
    QPainter painter(&window_);
    painter.setFont(font);
    painter.setPen(MESSAGE_GREY);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(font);
    // Centred on the tile's middle, since the pane is the tile size plus 2.
    const int x = (state_.tiles.width - 1) / 2 - metrics.horizontalAdvance(text) / 2;
    const int top = (state_.tiles.height - 1) / 2;
    painter.drawText(QPoint(x, top + metrics.ascent()), text);
    notifyWindow(window_.rect());
}

void MapView::advanceProgress() {
    // Dot positions are computed on first use, while all are still zero.
    if (progressDots_ == std::array<QPoint, 5>{}) {
        const int below = QFontMetrics(messageFont_).height() + 16;
        const QPoint centre((state_.tiles.width - 1) / 2, (state_.tiles.height - 1) / 2 + below);
        for (int i = 0; i < 5; ++i) progressDots_[i] = centre + QPoint((i - 2) * 16, 0);
    }
    // From −1 after a message the first call fills dot 0. After five calls all dots are filled;
    // the sixth goes back to dot 0 alone.
    progressDot_ = (progressDot_ + 1) % 5;
    QPainter painter(&window_);
    painter.setPen(MESSAGE_GREY);
    for (int i = 0; i < 5; ++i) {
        painter.setBrush(i <= progressDot_ ? QBrush(MESSAGE_GREY) : QBrush(Qt::white));
        painter.drawEllipse(progressDots_[i], 4, 4);
    }
    notifyWindow(window_.rect());
}

}  // namespace velox

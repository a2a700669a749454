/*
 * Draws a layer's shapes (swath strips, lines, dots and marks) into RGB565 tile images. For each
 * shape, extentOf finds its box of map pixels or refuses it when it leaves the tile index space;
 * tilesOf lists the tiles it reaches; paint then draws it into one such tile. Positions are
 * converted to tile-local pixels by subtracting the tile's north-west map pixel. Lines and strips
 * go through the integer rasteriser and write 16-bit pixels directly. Dots and marks are painted
 * once as ARGB stamps and copied in with QPainter; dot stamps are cached per radius and pen until
 * paletteChanged clears them.
 */
#include "display/map_render.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/swath.h"

namespace velox {

namespace {

// Width of each strip line in pixels, and the margin that extentOf and tilesOf add around a strip.
constexpr int STRIP_LINE_WIDTH = 2;

// The position pen maps to positionPen1's colour; every other pen maps to the first background
// pen's colour.
QColor penColour(const Palette& palette, ShapePen pen) {
    return pen == ShapePen::Position ? palette.positionPen1.color() : palette.backgroundPens[0].color();
}

MapPoint midpoint(MapPoint a, MapPoint b) { return {(a.easting + b.easting) / 2, (a.northing + b.northing) / 2}; }

double pixelLength(RealPixel a, RealPixel b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

// Keeps the top 5 bits of red, 6 of green and 5 of blue; for example (255, 128, 0) gives (31 <<
// 11) | (32 << 5) | 0 = 0xFC00.
uint16_t rgb565(const QColor& colour) {
    return static_cast<uint16_t>(((colour.red() >> 3) << 11) | ((colour.green() >> 2) << 5) | (colour.blue() >> 3));
}

void rasterLine(QImage& tile, PixelPoint northWest, PixelPoint from, PixelPoint to, int width, uint16_t colour) {
    // The tile's map pixels: x runs east across the width, and y runs down from northWest.y
    // because map y grows north. For example, a 200x200 tile with north-west corner (400, 599)
    // covers x 400..599 and y 400..599.
    const PixelBox area{northWest.x, northWest.x + tile.width() - 1, northWest.y - tile.height() + 1, northWest.y};
    uchar* const bits = tile.bits();
    const qsizetype stride = tile.bytesPerLine();
    forLinePixels(from, to, width, area, [&](int64_t x, int64_t y) {
        // Row northWest.y - y because image rows run south. Pixels are written as uint16_t, so the
        // tile must be a 16-bit image; forLinePixels plots only inside area, so the index stays in
        // the image.
        reinterpret_cast<uint16_t*>(bits + (northWest.y - y) * stride)[x - northWest.x] = colour;
    });
}

ShapePainter::ShapePainter(const Palette& palette, QFont labelFont)
    : palette_(palette), labelFont_(std::move(labelFont)) {
    // Fills paletteColours_ before any strip can be painted.
    paletteChanged();
}

void ShapePainter::paletteChanged() {
    // Dot stamps are drawn with palette pens and brushes, so the cache is dropped; mark stamps are
    // not cached and need nothing here.
    for (int i = 0; i < PALETTE_SIZE; ++i) paletteColours_[i] = rgb565(palette_.colourPens[i].color());
    dotStamps_.clear();
}

std::optional<std::pair<PixelPoint, PixelPoint>> ShapePainter::lineEnds(const LineShape& line,
                                                                        const MapState& map) const {
    // Clipping works on unrounded pixels, so far-off ends are cut back to the index space before
    // they become ints.
    const auto clipped = clipToIndexSpace(map.toRealPixel(line.from), map.toRealPixel(line.to), map.tiles);
    if (!clipped) return std::nullopt;
    return std::pair{truncated(clipped->first), truncated(clipped->second)};
}

PixelExtent ShapePainter::markExtent(const MarkShape& mark, PixelPoint at) const {
    const MarkLayout layout = markLayout(mark);
    // Stamp rows run south: the top row is at.y + centre.y and the left column is at.x - centre.x.
    // A 9x9 stamp centred at (4, 4) placed at (100, 100) spans (96, 96) to (104, 104).
    const PixelPoint low{at.x - layout.centre.x, at.y + layout.centre.y - layout.size.height() + 1};
    return {low, {low.x + layout.size.width() - 1, at.y + layout.centre.y}};
}

std::optional<PixelExtent> ShapePainter::extentOf(const MapShape& shape, const MapState& map) const {
    const auto around = [](PixelPoint p, int reach) {
        return PixelExtent{{p.x - reach, p.y - reach}, {p.x + reach, p.y + reach}};
    };
    if (const auto* strip = std::get_if<StripShape>(&shape)) {
        const RealPixel corners[] = {map.toRealPixel(strip->from.left), map.toRealPixel(strip->from.right),
                                     map.toRealPixel(strip->to.left), map.toRealPixel(strip->to.right)};
        // One corner outside the index space refuses the whole strip.
        for (const RealPixel& corner : corners)
            if (!inIndexSpace(corner, map.tiles)) return std::nullopt;
        // A strip too long to paint is left out altogether.
        if (!(std::max(pixelLength(corners[0], corners[2]), pixelLength(corners[1], corners[3])) < MAX_STRIP_LINES))
            return std::nullopt;
        // Seeded with the first corner grown by the line width, then widened over all four
        // corners.
        PixelExtent extent = around(truncated(corners[0]), STRIP_LINE_WIDTH);
        for (const RealPixel& corner : corners) {
            const PixelPoint p = truncated(corner);
            extent.low = {std::min(extent.low.x, p.x - STRIP_LINE_WIDTH), std::min(extent.low.y, p.y - STRIP_LINE_WIDTH)};
            extent.high = {std::max(extent.high.x, p.x + STRIP_LINE_WIDTH),
                           std::max(extent.high.y, p.y + STRIP_LINE_WIDTH)};
        }
        return extent;
    }
    if (const auto* line = std::get_if<LineShape>(&shape)) {
        // A bar line of the survey lies wholly on the map or is refused; a background line is clipped.
        if (line->pen == ShapePen::Position &&
            (!inIndexSpace(map.toRealPixel(line->from), map.tiles) || !inIndexSpace(map.toRealPixel(line->to), map.tiles)))
            return std::nullopt;
        // A background line reaching here is clipped to the index space; nothing is returned when
        // it misses the space entirely.
        const auto ends = lineEnds(*line, map);
        if (!ends) return std::nullopt;
        const auto [a, b] = *ends;
        // The end-point box widened by the line width on each side.
        return PixelExtent{{std::min(a.x, b.x) - line->width, std::min(a.y, b.y) - line->width},
                           {std::max(a.x, b.x) + line->width, std::max(a.y, b.y) + line->width}};
    }
    if (const auto* dot = std::get_if<DotShape>(&shape)) {
        const RealPixel centre = map.toRealPixel(dot->centre);
        if (!inIndexSpace(centre, map.tiles)) return std::nullopt;
        // The same radius clamp and +3 reach that dotStamp uses; radius 5 at (10, 10) gives (2, 2)
        // to (18, 18).
        return around(truncated(centre), std::clamp(dot->radius, 0, 64) + 3);
    }
    const auto& mark = std::get<MarkShape>(shape);
    const RealPixel at = map.toRealPixel(mark.at);
    if (!inIndexSpace(at, map.tiles)) return std::nullopt;
    return markExtent(mark, truncated(at));
}

std::vector<TileIndex> ShapePainter::tilesOf(const MapShape& shape, const MapState& map) const {
    const std::optional<PixelExtent> extent = extentOf(shape, map);
    if (!extent) return {};
    if (const auto* line = std::get_if<LineShape>(&shape)) {
        // extentOf succeeded, so lineEnds has a value here; the margin is one pixel wider than the
        // line.
        const auto [a, b] = *lineEnds(*line, map);
        return tilesAlongLine(a, b, line->width + 1, map.tiles);
    }
    // A strip runs along its centre line, as wide as its bars.
    if (const auto* strip = std::get_if<StripShape>(&shape)) {
        const PixelPoint from = truncated(map.toRealPixel(midpoint(strip->from.left, strip->from.right)));
        const PixelPoint to = truncated(map.toRealPixel(midpoint(strip->to.left, strip->to.right)));
        const auto halfBar = [&](const MapBar& bar) {
            return pixelLength(map.toRealPixel(bar.left), map.toRealPixel(bar.right)) / 2;
        };
        // Half the longer bar plus the line width plus one; bars 20 and 30 pixels long give 15 + 2
        // + 1 = 18.
        const int margin = static_cast<int>(std::max(halfBar(strip->from), halfBar(strip->to))) + STRIP_LINE_WIDTH + 1;
        return tilesAlongLine(from, to, margin, map.tiles);
    }
    // Dots and marks reach exactly the tiles of their extent box.
    return tilesOfBox(extent->low, extent->high, map.tiles);
}

void ShapePainter::paint(QImage& tile, TileIndex at, const MapShape& shape, const MapState& map) {
    const PixelPoint northWest = tileNorthWestPixel(at.tileX, at.tileY, map.tiles);
    if (const auto* strip = std::get_if<StripShape>(&shape)) {
        paintStrip(tile, northWest, *strip, map);
    } else if (const auto* line = std::get_if<LineShape>(&shape)) {
        const auto ends = lineEnds(*line, map);
        if (!ends) return;
        // Matches the 1..3 widths that forLinePixels accepts.
        const int width = std::clamp(line->width, 1, 3);
        const QColor colour = penColour(palette_, line->pen);
        rasterLine(tile, northWest, ends->first, ends->second, width, rgb565(colour));
    } else if (const auto* dot = std::get_if<DotShape>(&shape)) {
        // The cached stamp is looked up with the same clamped radius that extentOf used, so the
        // drawing stays within the reported extent.
        stamp(tile, northWest, dotStamp(std::clamp(dot->radius, 0, 64), dot->pen), map.toPixel(dot->centre.easting,
                                                                                              dot->centre.northing));
    } else {
        const auto& mark = std::get<MarkShape>(shape);
        stamp(tile, northWest, markStamp(mark), map.toPixel(mark.at.easting, mark.at.northing));
    }
}

void ShapePainter::paintStrip(QImage& tile, PixelPoint northWest, const StripShape& strip,
                              const MapState& map) const {
    const auto pixel = [&](MapPoint p) { return map.toPixel(p.easting, p.northing); };
    const SwathBar from{pixel(strip.from.left), pixel(strip.from.right)};
    const SwathBar to{pixel(strip.to.left), pixel(strip.to.right)};
    // drawSwathStrip passes back palette indices, and each is turned into its precomputed RGB565
    // colour.
    drawSwathStrip([&](PixelPoint a, PixelPoint b, int colour) {
        rasterLine(tile, northWest, a, b, STRIP_LINE_WIDTH, paletteColours_[static_cast<size_t>(colour)]);
    }, from, to, strip.entries, strip.sensorCount);
}

const ShapePainter::Stamp& ShapePainter::dotStamp(int radius, ShapePen pen) {
    const auto key = std::tuple{radius, pen};
    // A cache hit returns the stored stamp; std::map keeps the reference valid until
    // paletteChanged clears the cache.
    if (const auto found = dotStamps_.find(key); found != dotStamps_.end()) return found->second;
    const int reach = radius + 3;
    // A square of side 2 * reach + 1 centred at (reach, reach); radius 2 gives reach 5, an 11x11
    // image centred at (5, 5).
    Stamp stamp{QImage(2 * reach + 1, 2 * reach + 1, QImage::Format_ARGB32_Premultiplied), {reach, reach}};
    stamp.image.fill(Qt::transparent);
    QPainter painter(&stamp.image);
    painter.setPen(pen == ShapePen::Position ? palette_.positionPen1 : palette_.backgroundPens[0]);
    painter.setBrush(pen == ShapePen::Position ? palette_.positionBrush : palette_.backgroundBrush);
    // The ellipse box starts radius + 1 left of and above the centre and is 2 * radius + 2 wide.
    painter.drawEllipse(QRect(reach - radius - 1, reach - radius - 1, 2 * radius + 2, 2 * radius + 2));
    painter.end();
    return dotStamps_.emplace(key, std::move(stamp)).first->second;
}

// Circles for types 0-2, squares for 3-5 and upward triangles for 6-8, in
// three sizes; the label after the mark, its top level with the position.
ShapePainter::MarkLayout ShapePainter::markLayout(const MarkShape& mark) const {
    MarkLayout layout;
    // Out-of-range types are clamped; type 7 gives shape 2 (triangle), size step 1 and radius 3.
    const int type = std::clamp(mark.markType, 0, 8);
    layout.shape = type / 3;
    layout.sizeStep = type % 3;
    // Circles get radius step + 1; squares and triangles get step + 2.
    layout.radius = layout.shape == 0 ? layout.sizeStep + 1 : layout.sizeStep + 2;
    const QFontMetrics metrics(labelFont_);
    const int labelWidth = mark.label.isEmpty() ? 0 : metrics.horizontalAdvance(mark.label) + 2;
    const int labelHeight = mark.label.isEmpty() ? 0 : metrics.height() + 1;
    const int reach = layout.radius + 3;
    // Width is the mark plus the label. Height is the rows down to the centre plus the larger of
    // the mark's lower reach and the label height, since the label hangs below the centre row.
    layout.size = QSize(2 * reach + 1 + labelWidth, reach + 1 + std::max(reach, labelHeight));
    layout.centre = {reach, reach};
    layout.ascent = metrics.ascent();
    return layout;
}

ShapePainter::Stamp ShapePainter::markStamp(const MarkShape& mark) const {
    const MarkLayout layout = markLayout(mark);
    Stamp stamp{QImage(layout.size, QImage::Format_ARGB32_Premultiplied), layout.centre};
    stamp.image.fill(Qt::transparent);
    QPainter painter(&stamp.image);
    const QPoint c(layout.centre.x, layout.centre.y);
    const int r = layout.radius;
    painter.setPen(palette_.backgroundPens[0]);
    painter.setBrush(palette_.backgroundBrush);
    if (layout.shape == 0) {
        painter.drawEllipse(QRect(c.x() - r - 1, c.y() - r - 1, 2 * r + 2, 2 * r + 2));
    } else if (layout.shape == 1) {
        painter.drawRect(QRect(c.x() - r, c.y() - r, 2 * r, 2 * r));
    } else {
        painter.drawPolygon(QPolygon({QPoint(c.x(), c.y() - r), QPoint(c.x() + r, c.y() + r), QPoint(c.x() - r, c.y() + r)}));
    }
    if (!mark.label.isEmpty()) {
        painter.setFont(labelFont_);
        painter.setBackgroundMode(Qt::TransparentMode);
        // The baseline sits one ascent below the centre row; x starts 1 + sizeStep pixels right of
        // the centre.
        painter.drawText(QPoint(c.x() + 1 + layout.sizeStep, c.y() + layout.ascent), mark.label);
    }
    painter.end();
    return stamp;
}

void ShapePainter::stamp(QImage& tile, PixelPoint northWest, const Stamp& stamp, PixelPoint at) {
    // Tile-local top-left of the stamp; at (105, 95) with centre (5, 5) and north-west corner
    // (100, 199), left is 0 and top is 99.
    const int left = at.x - stamp.centre.x - northWest.x;
    const int top = northWest.y - (at.y + stamp.centre.y);
    // Skips stamps lying wholly outside the tile; partial overlaps are clipped by QPainter.
    if (left >= tile.width() || top >= tile.height() || left + stamp.image.width() <= 0 ||
        top + stamp.image.height() <= 0)
        return;
    QPainter painter(&tile);
    painter.drawImage(left, top, stamp.image);
}

}  // namespace velox

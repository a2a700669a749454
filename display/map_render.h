#pragma once
// Drawing a layer's shapes into one 16-bit (RGB565) tile image. Every shape
// is placed in map pixels and drawn by the same arithmetic in each tile it
// reaches, so its pieces meet exactly at the seams: lines by an integer
// rasteriser, dots and marks as one stamp copied into each tile.

#include <QFont>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <optional>
#include <tuple>
#include <vector>

#include "display/map_shapes.h"
#include "display/palette.h"

namespace velox {

// A colour as an RGB565 pixel (each component truncated).
uint16_t rgb565(const QColor& colour);

// Map pixels x in [xLow, xHigh], y in [yLow, yHigh].
struct PixelBox {
    int64_t xLow, xHigh, yLow, yHigh;
};

// The pixels of a line `width` (1..3) pixels wide between two map pixels that
// lie in `area`, each given to plot(x, y): every pixel of the longer axis from
// end to end, the one nearest the line (halves up), widened along the shorter
// axis. Whole numbers throughout, so a line is the same pixels in every tile.
template <typename Plot>
void forLinePixels(PixelPoint from, PixelPoint to, int width, const PixelBox& area, Plot plot) {
    width = width < 1 ? 1 : width > 3 ? 3 : width;
    const int widenFrom = -(width - 1) / 2;
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // u runs along the longer axis, from its lower end; v along the other.
    if ((xMajor ? dx : dy) < 0) std::swap(from, to);
    const int64_t ua = xMajor ? from.x : from.y;
    const int64_t va = xMajor ? from.y : from.x;
    const int64_t du = xMajor ? int64_t(to.x) - from.x : int64_t(to.y) - from.y;
    const int64_t dv = xMajor ? int64_t(to.y) - from.y : int64_t(to.x) - from.x;
    const int64_t vLow = xMajor ? area.yLow : area.xLow;
    const int64_t vHigh = xMajor ? area.yHigh : area.xHigh;
    const int64_t vMin = (dv < 0 ? va + dv : va) + widenFrom;
    const int64_t vMax = (dv < 0 ? va : va + dv) + widenFrom + width - 1;
    if (vMax < vLow || vMin > vHigh) return;
    const int64_t u0 = std::max(ua, xMajor ? area.xLow : area.yLow);
    const int64_t u1 = std::min(ua + du, xMajor ? area.xHigh : area.yHigh);
    if (u0 > u1) return;
    // v(u) = va + floor((2 (u - ua) dv + du) / 2 du), stepped on from u0.
    const int64_t twoDu = std::max<int64_t>(2 * du, 1);
    const int64_t numerator = 2 * (u0 - ua) * dv + du;
    int64_t q = numerator / twoDu;
    if (numerator % twoDu != 0 && numerator < 0) --q;
    int64_t r = numerator - q * twoDu;
    for (int64_t u = u0; u <= u1; ++u) {
        for (int j = 0; j < width; ++j) {
            const int64_t v = va + q + widenFrom + j;
            if (v < vLow || v > vHigh) continue;
            if (xMajor)
                plot(u, v);
            else
                plot(v, u);
        }
        r += 2 * dv;
        if (r >= twoDu) {
            r -= twoDu;
            ++q;
        } else if (r < 0) {
            r += twoDu;
            --q;
        }
    }
}

// The line drawn into the tile whose north-west corner is map pixel `northWest`.
void rasterLine(QImage& tile, PixelPoint northWest, PixelPoint from, PixelPoint to, int width, uint16_t colour);

// The smallest rectangle of map pixels (both corners included) holding everything a shape draws.
struct PixelExtent {
    PixelPoint low;
    PixelPoint high;
};

class ShapePainter {
public:
    ShapePainter(const Palette& palette, QFont labelFont);

    // The pens changed (position colour): stamps are made anew.
    void paletteChanged();

    // Where the shape draws at the map's present scale; nothing when it lies
    // (for a line: wholly) outside the tile index space.
    std::optional<PixelExtent> extentOf(const MapShape& shape, const MapState& map) const;
    // The tiles the shape reaches.
    std::vector<TileIndex> tilesOf(const MapShape& shape, const MapState& map) const;
    // Draws the shape into the tile (tileX, tileY).
    void paint(QImage& tile, TileIndex at, const MapShape& shape, const MapState& map);

private:
    struct Stamp {
        QImage image;      // premultiplied ARGB, transparent around the shape
        PixelPoint centre;  // the stamp pixel that lies on the shape's position
    };
    // Where a mark and its label lie on its stamp.
    struct MarkLayout {
        int shape = 0;     // circle, square, triangle
        int sizeStep = 0;  // small, medium, large
        int radius = 1;
        QSize size;
        PixelPoint centre;
        int ascent = 0;  // of the label font
    };
    const Stamp& dotStamp(int radius, ShapePen pen);
    MarkLayout markLayout(const MarkShape& mark) const;
    Stamp markStamp(const MarkShape& mark) const;
    PixelExtent markExtent(const MarkShape& mark, PixelPoint at) const;
    std::optional<std::pair<PixelPoint, PixelPoint>> lineEnds(const LineShape& line, const MapState& map) const;
    void paintStrip(QImage& tile, PixelPoint northWest, const StripShape& strip, const MapState& map) const;
    static void stamp(QImage& tile, PixelPoint northWest, const Stamp& stamp, PixelPoint at);

    const Palette& palette_;
    QFont labelFont_;
    std::array<uint16_t, PALETTE_SIZE> paletteColours_{};
    std::map<std::tuple<int, ShapePen>, Stamp> dotStamps_;
};

}  // namespace velox

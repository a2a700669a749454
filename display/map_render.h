#pragma once
// Drawing a layer's shapes into one 16-bit (RGB565) tile image. Every shape
// is placed in map pixels and drawn by the same arithmetic in each tile it
// reaches, so its pieces meet exactly at the seams: lines by an integer
// rasteriser, dots and marks as one stamp copied into each tile.

#include <QFont>
#include <QImage>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "display/map_shapes.h"
#include "display/palette.h"

namespace velox {

// A colour as an RGB565 pixel (each component truncated).
uint16_t rgb565(const QColor& colour);

// A line `width` (1..3) pixels wide between two map pixels, drawn into the
// tile whose north-west corner is map pixel `northWest`: every pixel of the
// longer axis from end to end, widened along the shorter axis.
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
    void paint(QImage& tile, TileIndex at, const MapShape& shape, const MapShapes& layer, const MapState& map);

private:
    struct Stamp {
        QImage image;      // premultiplied ARGB, transparent around the shape
        PixelPoint centre;  // the stamp pixel that lies on the shape's position
    };
    const Stamp& dotStamp(int radius, ShapePen pen);
    Stamp markStamp(const MarkShape& mark) const;
    PixelExtent markExtent(const MarkShape& mark, PixelPoint at) const;
    std::optional<std::pair<PixelPoint, PixelPoint>> lineEnds(const LineShape& line, const MapState& map) const;
    void paintStrip(QImage& tile, PixelPoint northWest, const StripShape& strip, const MapShapes& layer,
                    const MapState& map) const;
    static void stamp(QImage& tile, PixelPoint northWest, const Stamp& stamp, PixelPoint at);

    const Palette& palette_;
    QFont labelFont_;
    std::array<uint16_t, PALETTE_SIZE> paletteColours_{};
    std::map<std::tuple<int, ShapePen>, Stamp> dotStamps_;
};

}  // namespace velox

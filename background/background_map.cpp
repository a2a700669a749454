/*
 * Adapts the BackgroundCanvas drawing calls to the MapView. Marks, dots and lines go into the map,
 * and placeable refuses points whose tile lies outside the tile limits.
 */
#include "background/background_map.h"

#include "platform/text.h"

namespace velox {

bool MapBackgroundCanvas::placeable(MapPoint p) const {
    const MapState& state = map_.state();
    // The point goes to a pixel under the current map state, then to its tile. Both tile indices
    // must lie within the inclusive limits.
    const TileLocation at = mapPixelToTile(state.toPixel(p.easting, p.northing), state.tiles);
    const auto within = [](int index) { return index >= TILE_LIMIT_LOW && index <= TILE_LIMIT_HIGH; };
    return within(at.tileX) && within(at.tileY);
}

void MapBackgroundCanvas::mark(MapPoint p, int markType, const std::string& label) {
    // The stored label bytes are turned back into text before drawing.
    map_.drawMark(p, markType, QString::fromStdU16String(fromStoredBytes(label)));
}

void MapBackgroundCanvas::dot(MapPoint p) { map_.drawDot(MapLayer::Base, p, 1); }

void MapBackgroundCanvas::line(MapPoint from, MapPoint to, int width) { map_.drawLongLine(from, to, width); }

}  // namespace velox

#pragma once
// What a map layer holds: the shapes drawn on it, in map units, in the
// order they were drawn, filed under every tile they reach at the current
// scale. Any tile can be drawn again from them, so the tile images are only
// a cache: a change of scale files the shapes anew, and a tile that left the
// cache is drawn again when a view comes back to it.
//
// The survey layer holds the swath's strips and the position marks; the
// base layer the shapes of the background files.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "display/map_geometry.h"

namespace velox {

// Which pens and brush draw a line, dot or mark.
enum class ShapePen : uint8_t { Position, Background };

struct StripShape {
    MapBar from;
    MapBar to;
    uint32_t firstEntry = 0;  // the colour entries in the layer's entry list
    uint32_t entryCount = 0;
    int sensorCount = 1;
};
struct LineShape {
    MapPoint from;
    MapPoint to;
    int width = 1;
    ShapePen pen = ShapePen::Position;
};
struct DotShape {
    MapPoint centre;
    int radius = 0;
    ShapePen pen = ShapePen::Position;
};
// markType 0..8: small, medium, large circles; squares; triangles; with an optional label.
struct MarkShape {
    MapPoint at;
    int markType = 0;
    QString label;
};
using MapShape = std::variant<StripShape, LineShape, DotShape, MarkShape>;

inline int tileKeyOf(int tileX, int tileY) { return tileX * TILE_INDEX_COUNT + tileY; }

class MapShapes {
public:
    // Adds a shape with the tiles it reaches (none when it lies outside the index space). Returns its number.
    std::size_t add(MapShape shape, const std::vector<TileIndex>& tiles);
    // The colour entries of a strip, stored with the layer.
    uint32_t addEntries(std::span<const int> entries);
    std::span<const uint16_t> entries(const StripShape& strip) const;
    // Files every shape again under the tiles `tilesOf` gives (after a change of scale).
    template <typename TilesOf>
    void refile(TilesOf tilesOf) {
        byTile_.clear();
        for (std::size_t i = 0; i < shapes_.size(); ++i) file(i, tilesOf(shapes_[i]));
    }
    void clear();

    const MapShape& shape(std::size_t number) const { return shapes_[number]; }
    std::size_t size() const { return shapes_.size(); }
    // The shapes of a tile, in the order they were drawn.
    std::span<const uint32_t> shapesOf(int tileKey) const;
    bool hasShapes(int tileKey) const { return byTile_.count(tileKey) != 0; }
    template <typename Visit>
    void forEachFiledTile(Visit visit) const {
        for (const auto& [key, numbers] : byTile_) visit(key);
    }
    // Memory held, roughly: shapes, entries and the tile lists.
    std::size_t bytes() const;

private:
    void file(std::size_t number, const std::vector<TileIndex>& tiles);

    std::vector<MapShape> shapes_;
    std::vector<uint16_t> entries_;
    std::unordered_map<int, std::vector<uint32_t>> byTile_;
};

}  // namespace velox

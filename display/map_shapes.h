#pragma once
// What a map layer holds: the shapes drawn on it, in map units, in the
// order they were drawn, filed under every tile they reach at the current
// scale. Any tile can be drawn again from them, so the tile images are only
// a cache: a change of scale files the shapes anew, and a tile that left the
// cache is drawn again when a view comes back to it.
//
// The survey layer holds the swath's strips and the position marks; the
// base layer the shapes of the background files. A strip costs about 50
// bytes (its bar, shared with the next strip, in single precision from the
// origin; its colour entries; its place in the order), so the layer stays
// small beside the tile images however long the survey.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "display/map_geometry.h"

namespace velox {

// Which pens and brush draw a line, dot or mark.
enum class ShapePen : uint8_t { Position, Background };

struct StripShape {
    MapBar from;
    MapBar to;
    std::span<const uint16_t> entries;  // held by the layer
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
    // Positions are kept relative to the survey's origin.
    void setOrigin(MapPoint origin) { origin_ = origin; }
    // Adds a strip (at most 65535 entries are kept) or another shape; returns its number.
    uint32_t addStrip(const MapBar& from, const MapBar& to, std::span<const int> entries, int sensorCount);
    uint32_t add(MapShape shape);
    // Files a shape under the tiles it reaches.
    void file(uint32_t number, const std::vector<TileIndex>& tiles);
    // Files every shape again under the tiles `tilesOf` gives (after a change of scale).
    template <typename TilesOf>
    void refile(TilesOf tilesOf) {
        byTile_.clear();
        for (uint32_t number = 0; number < order_.size(); ++number) file(number, tilesOf(shape(number)));
    }
    void clear();

    MapShape shape(uint32_t number) const;
    std::size_t size() const { return order_.size(); }
    // The shapes of a tile, in the order they were drawn.
    template <typename Visit>
    void forEachShapeOf(int tileKey, Visit visit) const {
        const auto found = byTile_.find(tileKey);
        if (found == byTile_.end()) return;
        for (const auto& [first, last] : found->second)
            for (uint32_t number = first; number <= last; ++number) visit(number);
    }
    bool hasShapes(int tileKey) const { return byTile_.count(tileKey) != 0; }
    template <typename Visit>
    void forEachFiledTile(Visit visit) const {
        for (const auto& [key, ranges] : byTile_) visit(key);
    }
    // Memory held: shapes, entries and the tile lists.
    std::size_t bytes() const;

private:
    struct StoredPoint {
        float easting = 0.0f;  // from the origin
        float northing = 0.0f;
        friend bool operator==(const StoredPoint&, const StoredPoint&) = default;
    };
    struct StoredBar {
        StoredPoint left;
        StoredPoint right;
        friend bool operator==(const StoredBar&, const StoredBar&) = default;
    };
    struct StoredStrip {
        uint32_t fromBar = 0;  // the strip runs to the next bar
        uint32_t firstEntry = 0;
        uint16_t entryCount = 0;
        uint8_t sensorCount = 1;
    };
    static constexpr uint32_t OTHER_SHAPE = 0x80000000u;  // in `order_`: not a strip
    static constexpr std::size_t ENTRY_CHUNK = 1u << 16;

    StoredPoint stored(MapPoint p) const;
    MapPoint mapPoint(StoredPoint p) const;
    uint32_t storeBar(const MapBar& bar);
    uint32_t storeEntries(std::span<const int> entries);
    std::span<const uint16_t> entriesAt(uint32_t first, std::size_t count) const;

    MapPoint origin_;
    std::deque<StoredBar> bars_;
    std::deque<StoredStrip> strips_;
    std::deque<MapShape> others_;
    std::deque<uint32_t> order_;  // shape number -> strip index, or OTHER_SHAPE | index of `others_`
    // Colour entries in chunks, so that no chunk ever moves; a strip's entries lie in one chunk.
    std::vector<std::unique_ptr<uint16_t[]>> entryChunks_;
    uint32_t entryCount_ = 0;
    // Per tile, runs of consecutive shape numbers.
    std::unordered_map<int, std::vector<std::pair<uint32_t, uint32_t>>> byTile_;
};

}  // namespace velox

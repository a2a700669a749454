/*
 * Packs a layer's shapes compactly. Strips become two float bars relative to the origin plus a run
 * of 16-bit colour entries in fixed chunks; other shapes are kept whole; `order_` maps each shape
 * number to one or the other by its top bit. `shape` rebuilds a full MapShape from this, using the
 * current origin and an entry span that points into a chunk. `file` keeps, per tile key, runs of
 * consecutive shape numbers, so a tile lists the shapes that reach it in drawing order.
 */
#include "display/map_shapes.h"

#include <algorithm>

namespace velox {

MapShapes::StoredPoint MapShapes::stored(MapPoint p) const {
    // The difference is taken before narrowing, so the float holds only the offset from the
    // origin, not the full coordinate.
    return {static_cast<float>(p.easting - origin_.easting), static_cast<float>(p.northing - origin_.northing)};
}

MapPoint MapShapes::mapPoint(StoredPoint p) const {
    // The current origin is added back, so changing the origin after shapes are stored moves them.
    return {origin_.easting + p.easting, origin_.northing + p.northing};
}

// A strip usually starts at the bar the previous one ended at: that bar is kept once.
uint32_t MapShapes::storeBar(const MapBar& bar) {
    const StoredBar value{stored(bar.left), stored(bar.right)};
    bars_.push_back(value);
    return static_cast<uint32_t>(bars_.size() - 1);
}

// An entry is 0..49, or left + 64 × right (at most 3185) with two sensors: 16 bits hold it.
uint32_t MapShapes::storeEntries(std::span<const int> entries) {
    // The cap of 65535 keeps the count within the strip's 16-bit field, so a run never fills a
    // whole chunk.
    const std::size_t count = std::min(entries.size(), ENTRY_CHUNK - 1);
    // Example: with 65500 slots of chunk 0 used, 100 more would end at 65600, so entryCount_ jumps
    // to 65536, chunk 1 is added and the run starts at its first slot. The tail of chunk 0 stays
    // unused. With no chunks yet, the first test is true.
    if (entryCount_ / ENTRY_CHUNK >= entryChunks_.size() || entryCount_ % ENTRY_CHUNK + count > ENTRY_CHUNK) {
        entryCount_ = static_cast<uint32_t>(entryChunks_.size() * ENTRY_CHUNK);
        entryChunks_.push_back(std::make_unique<uint16_t[]>(ENTRY_CHUNK));
    }
    const uint32_t first = entryCount_;
    uint16_t* out = entryChunks_[first / ENTRY_CHUNK].get() + first % ENTRY_CHUNK;
    // Values outside 0..65535 saturate at the nearer end.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(std::clamp(entries[i], 0, 0xFFFF));
    entryCount_ += static_cast<uint32_t>(count);
    return first;
}

std::span<const uint16_t> MapShapes::entriesAt(uint32_t first, std::size_t count) const {
    // An empty run touches no chunk, so it works even while none exists.
    if (count == 0) return {};
    return {entryChunks_[first / ENTRY_CHUNK].get() + first % ENTRY_CHUNK, count};
}

uint32_t MapShapes::addStrip(const MapBar& from, const MapBar& to, std::span<const int> entries, int sensorCount) {
    const StoredBar start{stored(from.left), stored(from.right)};
    uint32_t fromBar = 0;
    // The bar is shared only when it is equal, after conversion to float, to the last bar stored.
    if (!bars_.empty() && bars_.back() == start)
        fromBar = static_cast<uint32_t>(bars_.size() - 1);
    else
        fromBar = storeBar(from);
    // `to` always lands at fromBar + 1, which is where `shape` looks for it.
    storeBar(to);
    const uint32_t firstEntry = storeEntries(entries);
    strips_.push_back({fromBar, firstEntry, static_cast<uint16_t>(std::min<std::size_t>(entries.size(), ENTRY_CHUNK - 1)),
                       static_cast<uint8_t>(sensorCount == 2 ? 2 : 1)});
    order_.push_back(static_cast<uint32_t>(strips_.size() - 1));
    return static_cast<uint32_t>(order_.size() - 1);
}

uint32_t MapShapes::add(MapShape shape) {
    others_.push_back(std::move(shape));
    order_.push_back(OTHER_SHAPE | static_cast<uint32_t>(others_.size() - 1));
    return static_cast<uint32_t>(order_.size() - 1);
}

void MapShapes::file(uint32_t number, const std::vector<TileIndex>& tiles) {
    for (const TileIndex tile : tiles) {
        auto& ranges = byTile_[tileKeyOf(tile.tileX, tile.tileY)];
        // Example: numbers 4, 5 and 6 filed to one tile give the single run (4, 6); then 9 starts
        // a new run (9, 9).
        if (!ranges.empty() && ranges.back().second + 1 == number)
            ranges.back().second = number;
        else
            ranges.emplace_back(number, number);
    }
}

MapShape MapShapes::shape(uint32_t number) const {
    const uint32_t where = order_[number];
    // The top bit marks an index into `others_`; the stored shape is returned as a copy.
    if (where & OTHER_SHAPE) return others_[where & ~OTHER_SHAPE];
    const StoredStrip& strip = strips_[where];
    const StoredBar& from = bars_[strip.fromBar];
    const StoredBar& to = bars_[strip.fromBar + 1];
    return StripShape{{mapPoint(from.left), mapPoint(from.right)},
                      {mapPoint(to.left), mapPoint(to.right)},
                      entriesAt(strip.firstEntry, strip.entryCount),
                      strip.sensorCount};
}

void MapShapes::clear() {
    bars_.clear();
    strips_.clear();
    others_.clear();
    order_.clear();
    entryChunks_.clear();
    entryCount_ = 0;
    byTile_.clear();
}

std::size_t MapShapes::bytes() const {
    std::size_t total = bars_.size() * sizeof(StoredBar) + strips_.size() * sizeof(StoredStrip) +
                        others_.size() * sizeof(MapShape) + order_.size() * sizeof(uint32_t) +
                        entryChunks_.size() * ENTRY_CHUNK * sizeof(uint16_t);
    // Each run is a pair of uint32_t, 8 bytes; capacity counts reserved slots too.
    for (const auto& [key, ranges] : byTile_) total += sizeof(key) + sizeof(ranges) + ranges.capacity() * 8;
    return total;
}

}  // namespace velox

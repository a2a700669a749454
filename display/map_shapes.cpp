#include "display/map_shapes.h"

#include <algorithm>

namespace velox {

std::size_t MapShapes::add(MapShape shape, const std::vector<TileIndex>& tiles) {
    shapes_.push_back(std::move(shape));
    file(shapes_.size() - 1, tiles);
    return shapes_.size() - 1;
}

// An entry is 0..49, or left + 64 × right (at most 3185) with two sensors: 16 bits hold it.
uint32_t MapShapes::addEntries(std::span<const int> entries) {
    const auto first = static_cast<uint32_t>(entries_.size());
    for (const int entry : entries) entries_.push_back(static_cast<uint16_t>(std::clamp(entry, 0, 0xFFFF)));
    return first;
}

std::span<const uint16_t> MapShapes::entries(const StripShape& strip) const {
    return std::span<const uint16_t>(entries_).subspan(strip.firstEntry, strip.entryCount);
}

void MapShapes::file(std::size_t number, const std::vector<TileIndex>& tiles) {
    for (const TileIndex tile : tiles) byTile_[tileKeyOf(tile.tileX, tile.tileY)].push_back(static_cast<uint32_t>(number));
}

void MapShapes::clear() {
    shapes_.clear();
    entries_.clear();
    byTile_.clear();
}

std::span<const uint32_t> MapShapes::shapesOf(int tileKey) const {
    const auto found = byTile_.find(tileKey);
    if (found == byTile_.end()) return {};
    return found->second;
}

std::size_t MapShapes::bytes() const {
    std::size_t total = shapes_.capacity() * sizeof(MapShape) + entries_.capacity() * sizeof(uint16_t);
    for (const auto& [key, numbers] : byTile_) total += sizeof(key) + sizeof(numbers) + numbers.capacity() * 4;
    return total;
}

}  // namespace velox

/*
 * Keeps tile images under a byte budget: `uses_` orders keys from most to least recently used, and
 * each Entry holds its own node in that list, so a hit moves to the front in constant time.
 * Inserting and pinning both trim from the old end, pass over pinned keys, and keep the last image
 * dropped as a spare.
 */
#include "display/tile_cache.h"

#include <utility>

namespace velox {

QImage* TileCache::find(int key) {
    const auto found = images_.find(key);
    if (found == images_.end()) return nullptr;
    // splice relinks the node without invalidating it, so the iterator stored in the Entry stays
    // valid.
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return &found->second.image;
}

QImage& TileCache::insert(int key, QImage image) {
    // A replaced image is first taken out of the byte count and the use list, so the key is never
    // counted or listed twice.
    if (const auto found = images_.find(key); found != images_.end()) {
        bytes_ -= static_cast<std::size_t>(found->second.image.sizeInBytes());
        uses_.erase(found->second.use);
        images_.erase(found);
    }
    bytes_ += static_cast<std::size_t>(image.sizeInBytes());
    uses_.push_front(key);
    Entry& entry = images_[key];
    entry.image = std::move(image);
    entry.use = uses_.begin();
    keepWithinBudget();
    // The trim never drops the front node, which is this key, so the lookup finds it.
    return images_.at(key).image;
}

void TileCache::clear() {
    images_.clear();
    uses_.clear();
    bytes_ = 0;
    // The spare goes too, so clear leaves no image memory held.
    spare_ = QImage();
}

QImage TileCache::takeSpare() { return std::exchange(spare_, QImage()); }

// The set is replaced, not merged: a key left out is no longer protected and may be dropped at
// once if the cache is over budget.
void TileCache::pin(std::unordered_set<int> keys) {
    pinned_ = std::move(keys);
    keepWithinBudget();
}

// The least recently used tiles go first; the newest stays even when it is
// not pinned, so that the image just made can be drawn into.
void TileCache::keepWithinBudget() {
    auto use = uses_.end();
    while (bytes_ > budget_ && use != uses_.begin()) {
        --use;
        // Breaking here, before any erase, keeps the front node; when every older tile is pinned
        // the walk reaches it and the cache stays over budget.
        if (use == uses_.begin()) break;
        const int key = *use;
        if (pinned_.count(key)) continue;
        const auto found = images_.find(key);
        bytes_ -= static_cast<std::size_t>(found->second.image.sizeInBytes());
        // Only the last image dropped in one trim survives as the spare; each earlier one is
        // overwritten.
        spare_ = std::move(found->second.image);
        images_.erase(found);
        use = uses_.erase(use);
    }
}

}  // namespace velox

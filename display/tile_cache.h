#pragma once
// The tile images of one map layer, kept only near the views: a tile can
// always be drawn again from what its layer holds, so the cache drops the
// least recently used images once it holds more than its budget, never one
// that a view needs (pinned).

#include <QImage>
#include <cstddef>
#include <list>
#include <unordered_map>
#include <unordered_set>

namespace velox {

class TileCache {
public:
    explicit TileCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // The tile's image, or null when it is not held; a found tile counts as just used.
    QImage* find(int key);
    bool holds(int key) const { return images_.count(key) != 0; }
    // Holds `image` as the tile's (replacing any), then keeps within the budget.
    QImage& insert(int key, QImage image);
    void clear();

    // Tiles that must stay whatever the budget.
    void pin(std::unordered_set<int> keys);
    const std::unordered_set<int>& pinned() const { return pinned_; }

    std::size_t bytes() const { return bytes_; }
    std::size_t count() const { return images_.size(); }

    // An image the cache let go, to be drawn over rather than allocated anew; null when there is none.
    QImage takeSpare();

private:
    struct Entry {
        QImage image;
        std::list<int>::iterator use;
    };
    void keepWithinBudget();

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::unordered_map<int, Entry> images_;
    std::list<int> uses_;  // most recently used first
    std::unordered_set<int> pinned_;
    QImage spare_;
};

}  // namespace velox

#pragma once
// What a reader thread hands to the user-interface thread besides the
// message itself: the frame or sentence, with the tick it arrived at. The
// reader pushes and posts its message without waiting; the handler of each
// message takes the oldest item. So a user-interface thread that is busy (a
// long redraw, a dialog) never holds a reader off its port: the reader goes
// on reading and stamping, and the items wait here in order.
//
// The queue is bounded: when the user-interface thread has not taken the
// items of a long stall, the oldest is dropped, so that a hung window cannot
// exhaust the memory. A dropped item is counted when the judge set for it
// says it mattered (a reading read while logging), judged when it is dropped.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace velox {

template <typename Item>
class HandOverQueue {
public:
    using Judge = std::function<bool(const Item&)>;

    explicit HandOverQueue(std::size_t capacity) : capacity_(capacity) {}

    // Which dropped items count; every one when none is set. It runs on the
    // pushing thread, under the queue's lock.
    void countDropsWhen(Judge judge) {
        std::lock_guard lock(mutex_);
        judge_ = std::move(judge);
    }

    // The reader's side; never waits for the taker.
    void push(Item item) {
        std::lock_guard lock(mutex_);
        if (items_.size() >= capacity_) {
            if (!judge_ || judge_(items_.front())) ++dropped_;
            items_.pop_front();
        }
        items_.push_back(std::move(item));
    }

    // The taker's side: the oldest item, nothing when none waits.
    std::optional<Item> pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        Item item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // Items dropped for want of room, and counted, since the last call.
    uint64_t takeDropped() {
        std::lock_guard lock(mutex_);
        return std::exchange(dropped_, 0);
    }

    // Forgets every waiting item (a new run of the reader starts empty).
    void clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
        dropped_ = 0;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<Item> items_;
    std::size_t capacity_;
    uint64_t dropped_ = 0;
    Judge judge_;
};

}  // namespace velox

#include "platform/handover.h"

#include <algorithm>

namespace velox {

namespace {

// Handlers running on this thread (more than one only while a handler
// handles what was read before a pause or a limit).
thread_local int handlersRunning = 0;

// Counts a handler as running for as long as it is in scope.
class RunningHandler {
public:
    RunningHandler() { ++handlersRunning; }
    ~RunningHandler() { --handlersRunning; }
    RunningHandler(const RunningHandler&) = delete;
    RunningHandler& operator=(const RunningHandler&) = delete;
};

// Compared across the wrap of the tick counter.
bool readBefore(Tick tick, Tick bound) { return static_cast<int32_t>(tick - bound) < 0; }

}  // namespace

bool HandOverChannel::handlerRunning() { return handlersRunning > 0; }

void HandOverChannel::setWakeUp(WakeUp wakeUp) {
    std::lock_guard lock(mutex_);
    wakeUp_ = std::move(wakeUp);
    wakePending_ = false;
}

void HandOverChannel::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void HandOverChannel::setSource(std::initializer_list<int> messages, std::size_t capacity) {
    std::lock_guard lock(mutex_);
    Source source;
    source.messages.assign(messages.begin(), messages.end());
    source.capacity = std::max<std::size_t>(capacity, 1);
    sources_.push_back(std::move(source));
}

HandOverChannel::Source& HandOverChannel::sourceOfLocked(int message) {
    for (std::size_t i = 1; i < sources_.size(); ++i)
        if (std::find(sources_[i].messages.begin(), sources_[i].messages.end(), message) != sources_[i].messages.end())
            return sources_[i];
    return sources_.front();
}

HandOverChannel::Source* HandOverChannel::oldestLocked() {
    Source* oldest = nullptr;
    for (Source& source : sources_)
        if (!source.waiting.empty() &&
            (!oldest || source.waiting.front().sequence < oldest->waiting.front().sequence))
            oldest = &source;
    return oldest;
}

// Called with the mutex held, so that a wake-up is never delivered to a
// pump that has already been destroyed. The wake-up only queues an event,
// and one outstanding is enough: its dispatch takes every message waiting.
void HandOverChannel::wakeLocked() {
    if (wakePending_ || !wakeUp_) return;
    wakePending_ = true;
    wakeUp_();
}

void HandOverChannel::post(int message, Tick tick) {
    std::lock_guard lock(mutex_);
    if (released_) return;
    Source& source = sourceOfLocked(message);
    if (source.waiting.size() >= source.capacity) source.waiting.pop_front();
    source.waiting.push_back({nextSequence_++, message, tick});
    wakeLocked();
}

void HandOverChannel::dispatchPending() {
    std::unique_lock lock(mutex_);
    // The wake-up has arrived: the next message posted asks for another.
    wakePending_ = false;
    // Called again from a dialog's event loop inside a handler: the messages
    // wait for the dispatch that runs that handler.
    if (handlerRunning()) return;
    dispatchLocked(lock, std::nullopt);
}

void HandOverChannel::dispatchReadBefore(Tick tick) {
    std::unique_lock lock(mutex_);
    dispatchLocked(lock, tick);
}

void HandOverChannel::dispatchLocked(std::unique_lock<std::mutex>& lock, std::optional<Tick> bound) {
    while (!released_) {
        Source* source = oldestLocked();
        if (!source) return;
        const Pending next = source->waiting.front();
        if (bound && !readBefore(next.tick, *bound)) return;
        source->waiting.pop_front();
        Handler handler = handler_;
        lock.unlock();
        {
            RunningHandler running;
            if (handler) handler(next.message);
        }
        lock.lock();
    }
}

std::size_t HandOverChannel::pendingCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Source& source : sources_) count += source.waiting.size();
    return count;
}

void HandOverChannel::release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    for (Source& source : sources_) source.waiting.clear();
}

void HandOverChannel::reopen() {
    std::lock_guard lock(mutex_);
    released_ = false;
}

bool HandOverChannel::released() const {
    std::lock_guard lock(mutex_);
    return released_;
}

}  // namespace velox

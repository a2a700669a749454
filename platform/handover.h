#pragma once
// Hand-over from the reader threads to the user-interface thread. A reader
// puts its item (a frame, a sentence) into its own HandOverQueue and posts a
// message with the item's tick; it never waits. The user-interface thread
// drains the channel from its event loop and runs the handler of each
// message, in the order the messages were posted; each handler takes the
// oldest item of its queue.
//
// Bounded while the window hangs: the messages that share one queue share
// its bound and give way oldest first, as the queue's items do, and only one
// wake-up is outstanding at a time, however many messages wait.
//
// Stopping: `release` refuses further messages and forgets the waiting ones
// until `reopen`.
//
// Handlers never nest: a dialog's event loop that runs while a handler is
// busy does not dispatch the next message; it waits until that handler has
// returned (so a handler never finds another one half done under it).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/clock.h"

namespace velox {

class HandOverChannel {
public:
    using Handler = std::function<void(int message)>;
    using WakeUp = std::function<void()>;

    // Messages of no declared source wait up to this many.
    static constexpr std::size_t DEFAULT_CAPACITY = 65536;

    // `wakeUp` is called (from any thread, under the channel's lock) when
    // messages wait and no wake-up is outstanding; it must only arrange for
    // the user-interface thread to call dispatchPending soon, never call into
    // the channel itself.
    void setWakeUp(WakeUp wakeUp);
    // The handler runs on the user-interface thread; set it before readers start.
    void setHandler(Handler handler);
    // The messages whose items share one hand-over queue of `capacity` items:
    // at most that many of them wait, so that the messages stay in step with
    // the items when the queue gives way. Declare before readers start.
    void setSource(std::initializer_list<int> messages, std::size_t capacity);

    // Queues a message for an item read at `tick`, without waiting; dropped
    // while released.
    void post(int message, Tick tick);

    // On the user-interface thread: runs the handler for every waiting message.
    void dispatchPending();
    // On the user-interface thread: runs, in order, the handlers of the
    // waiting messages whose items were read before `tick` (an earlier
    // millisecond), and stops at the first one read later. Also from inside a handler that has done its
    // own work (what was read before a pause or a limit is handled before the
    // pause or the limit takes effect).
    void dispatchReadBefore(Tick tick);

    // Messages waiting now.
    std::size_t pendingCount() const;

    void release();
    void reopen();
    bool released() const;

    // True on a thread that is running a handler of any channel: nothing
    // there may wait for the operator.
    static bool handlerRunning();

private:
    struct Pending {
        uint64_t sequence = 0;
        int message = 0;
        Tick tick = 0;
    };
    struct Source {
        std::vector<int> messages;
        std::size_t capacity = DEFAULT_CAPACITY;
        std::deque<Pending> waiting;
    };
    Source& sourceOfLocked(int message);
    // The oldest waiting message of all sources; null when none waits.
    Source* oldestLocked();
    void dispatchLocked(std::unique_lock<std::mutex>& lock, std::optional<Tick> bound);
    void wakeLocked();

    mutable std::mutex mutex_;
    std::vector<Source> sources_{Source{}};  // the first: messages of no declared source
    uint64_t nextSequence_ = 0;
    Handler handler_;
    WakeUp wakeUp_;
    bool wakePending_ = false;
    bool released_ = false;
};

}  // namespace velox

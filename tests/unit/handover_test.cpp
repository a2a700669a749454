#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/handover.h"
#include "platform/handover_queue.h"
#include "platform/operator_messages.h"

namespace velox {
namespace {

using namespace std::chrono_literals;

// A user-interface thread stand-in that drains the channel when woken.
class UiLoop {
public:
    explicit UiLoop(HandOverChannel& channel) : channel_(channel) {
        channel_.setWakeUp([this] { woken_ = true; });
        thread_ = std::thread([this] {
            while (!stop_) {
                if (woken_.exchange(false)) channel_.dispatchPending();
                std::this_thread::sleep_for(100us);
            }
        });
    }
    ~UiLoop() {
        stop_ = true;
        thread_.join();
    }

private:
    HandOverChannel& channel_;
    std::atomic<bool> woken_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Messages posted by two readers are handled on the user-interface thread,
// every one, in the order they were posted, whatever the readers' pace.
TEST(HandOver, TwoReadersAtFullSpeedAreHandledInPostingOrder) {
    HandOverChannel channel;
    std::mutex orderMutex;
    std::vector<int> posted;  // the order the messages went in
    std::vector<int> handled;
    std::thread::id handlerThread;
    channel.setHandler([&](int message) {
        handlerThread = std::this_thread::get_id();
        handled.push_back(message);
    });
    {
        UiLoop ui(channel);
        auto reader = [&](int base) {
            for (int i = 0; i < 2000; ++i) {
                std::lock_guard lock(orderMutex);  // the posting order, as the channel saw it
                posted.push_back(base + i);
                channel.post(base + i, 0);
            }
        };
        std::thread a(reader, 0);
        std::thread b(reader, 10000);
        a.join();
        b.join();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (channel.pendingCount() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(handled, posted);
    EXPECT_NE(handlerThread, std::this_thread::get_id());
}

TEST(HandOver, ReleaseForgetsTheWaitingMessagesAndRefusesNewOnes) {
    HandOverChannel channel;
    int handled = 0;
    channel.setHandler([&](int) { ++handled; });
    channel.post(3, 0);
    channel.release();
    EXPECT_EQ(channel.pendingCount(), 0u);
    channel.post(4, 0);
    channel.dispatchPending();
    EXPECT_EQ(handled, 0);

    channel.reopen();
    channel.post(5, 0);
    channel.dispatchPending();
    EXPECT_EQ(handled, 1);
}

TEST(HandOver, ReleaseFromInsideAHandlerStopsTheRest) {
    HandOverChannel channel;
    int handled = 0;
    channel.setHandler([&](int message) {
        ++handled;
        if (message == 1) channel.release();
    });
    channel.post(1, 0);
    channel.post(2, 0);
    channel.dispatchPending();
    EXPECT_EQ(handled, 1);
}

// A handler that opens a dialog runs an event loop of its own, which drains
// the channel again: the next message waits until the handler has returned,
// so no handler ever runs inside another.
TEST(HandOver, HandlersNeverNest) {
    HandOverChannel channel;
    std::vector<std::string> order;
    EXPECT_FALSE(HandOverChannel::handlerRunning());
    channel.setHandler([&](int message) {
        EXPECT_TRUE(HandOverChannel::handlerRunning());
        order.push_back("begin " + std::to_string(message));
        if (message == 1) channel.dispatchPending();  // the dialog's event loop
        order.push_back("end " + std::to_string(message));
    });
    channel.post(1, 0);
    channel.post(2, 0);
    channel.dispatchPending();
    EXPECT_EQ(order, (std::vector<std::string>{"begin 1", "end 1", "begin 2", "end 2"}));
    EXPECT_FALSE(HandOverChannel::handlerRunning());
}

// Items handed over wait in order and never make the reader wait; a taker
// that did not come for a long time finds the newest ones and the count of
// those that gave way.
TEST(HandOver, QueueKeepsOrderAndCountsWhatGaveWay) {
    HandOverQueue<int> queue(3);
    for (int i = 1; i <= 5; ++i) queue.push(i);
    EXPECT_EQ(queue.takeDropped(), 2u);
    EXPECT_EQ(queue.takeDropped(), 0u);
    std::vector<int> taken;
    while (const auto item = queue.pop()) taken.push_back(*item);
    EXPECT_EQ(taken, (std::vector<int>{3, 4, 5}));
    queue.push(6);
    queue.clear();
    EXPECT_FALSE(queue.pop());

    // Only what the judge says mattered is counted (readings read while logging).
    queue.countDropsWhen([](int item) { return item % 2 == 0; });
    for (int i = 1; i <= 8; ++i) queue.push(i);
    EXPECT_EQ(queue.takeDropped(), 2u) << "2 and 4 of the five that gave way";
}

// What was read before a pause goes into the file before it: the pause
// handles, in order, the messages read before its millisecond, from inside a
// handler too, and leaves those of its own millisecond and later waiting.
TEST(HandOver, DispatchReadBeforeHandlesWhatWasReadUntilThenInOrder) {
    HandOverChannel channel;
    std::vector<int> order;
    channel.setHandler([&](int message) {
        order.push_back(message);
        if (message == 1) channel.dispatchReadBefore(121);  // the limit reached while handling message 1
    });
    const std::pair<int, Tick> posted[] = {{1, 100}, {2, 110}, {3, 120}, {4, 121}, {5, 130}};
    for (const auto& [message, tick] : posted) channel.post(message, tick);
    channel.dispatchReadBefore(100);
    EXPECT_TRUE(order.empty()) << "read in the pause's own millisecond";
    channel.dispatchReadBefore(101);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(channel.pendingCount(), 2u);
    channel.dispatchPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));

    // Across the wrap of the tick counter.
    order.clear();
    channel.post(6, 0xFFFFFFF0u);
    channel.post(7, 0x10u);
    channel.dispatchReadBefore(0x05u);
    EXPECT_EQ(order, std::vector<int>{6});
    channel.dispatchPending();
}

// A window that hangs for an hour holds memory flat: the messages of each
// queue give way with its items, oldest first, and however many wait, one
// wake-up is outstanding. Two hours of an instrument at 20 Hz and a
// receiver sending two sentences at 20 Hz, never handled.
TEST(HandOver, AHungWindowHoldsMemoryFlat) {
    constexpr std::size_t kFrames = 4096;
    constexpr std::size_t kSentences = 1024;
    HandOverChannel channel;
    channel.setSource({10, 11}, kFrames);
    channel.setSource({20, 21}, kSentences);
    HandOverQueue<Tick> frames(kFrames);
    HandOverQueue<Tick> sentences(kSentences);
    int wakeUps = 0;
    channel.setWakeUp([&wakeUps] { ++wakeUps; });
    std::size_t mostWaiting = 0;
    const Tick hours = 2 * 3600 * 1000;
    for (Tick t = 0; t < hours; t += 50) {
        frames.push(t);
        channel.post(t % 100 == 0 ? 10 : 11, t);
        sentences.push(t);
        channel.post(20, t);
        sentences.push(t + 1);
        channel.post(21, t + 1);
        mostWaiting = std::max(mostWaiting, channel.pendingCount());
    }
    EXPECT_EQ(wakeUps, 1);
    EXPECT_EQ(mostWaiting, kFrames + kSentences);
    EXPECT_EQ(frames.size(), kFrames);
    EXPECT_EQ(sentences.size(), kSentences);

    // The window comes back: each message finds its own item, the newest of the
    // stall, in order, and nothing is left over on either side.
    std::vector<Tick> frameTicks;
    std::vector<Tick> sentenceTicks;
    channel.setHandler([&](int message) {
        if (message < 20) frameTicks.push_back(*frames.pop());
        else sentenceTicks.push_back(*sentences.pop());
    });
    channel.dispatchPending();
    EXPECT_EQ(channel.pendingCount(), 0u);
    EXPECT_EQ(frames.size(), 0u);
    EXPECT_EQ(sentences.size(), 0u);
    ASSERT_EQ(frameTicks.size(), kFrames);
    EXPECT_EQ(frameTicks.front(), hours - 50 * kFrames);
    EXPECT_EQ(frameTicks.back(), hours - 50);
    EXPECT_TRUE(std::is_sorted(sentenceTicks.begin(), sentenceTicks.end()));
    channel.post(10, hours);
    EXPECT_EQ(wakeUps, 2) << "the next message after the dispatch asks for another";
}

// A question where nobody may wait for its answer is a fault of the caller:
// a debug build stops there; otherwise the answer is "No", never "Yes".
TEST(OperatorMessagesDeathTest, AQuestionWhereNobodyMayWaitIsRefused) {
    EXPECT_DEBUG_DEATH(EXPECT_EQ(refuseQuestion("Confirm Exit", "Exit Logging?"), 0), "");
}

}  // namespace
}  // namespace velox

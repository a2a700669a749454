#pragma once
// The recording fakes every test shares: a sound player and an operator
// message dialog that record what they were asked (from any thread), and a
// clock that moves only as the test says.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/operator_messages.h"
#include "platform/sound_player.h"

namespace velox::test {

class RecordingSounds final : public SoundPlayer {
public:
    struct Call {
        std::string name;  // empty for stopSound
        bool interrupting = false;
        bool operator==(const Call&) const = default;
    };
    void playSound(std::string_view name, bool interrupting) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({std::string(name), interrupting});
    }
    void stopSound() override {
        std::lock_guard lock(mutex_);
        calls_.push_back({"", false});
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The sounds asked for, in order; "!" marks an interrupting request.
    std::vector<std::string> played() const {
        std::vector<std::string> out;
        for (const Call& call : calls())
            if (!call.name.empty()) out.push_back(call.name + (call.interrupting ? "!" : ""));
        return out;
    }
    // The names of the sounds asked for, in order.
    std::vector<std::string> taken() const {
        std::vector<std::string> out;
        for (const Call& call : calls())
            if (!call.name.empty()) out.push_back(call.name);
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// Records every message instead of showing it, from any thread, and answers
// with the first button (1) unless `answers` scripts another answer for the
// message's title.
class RecordingMessages final : public OperatorMessages {
public:
    struct Shown {
        std::string title;
        std::string text;
        MessageButtons buttons = MessageButtons::Ok;
    };
    int show(const std::string& title, const std::string& text, MessageButtons buttons) override {
        std::lock_guard lock(mutex_);
        shown_.push_back({title, text, buttons});
        const auto answer = answers.find(title);
        return answer == answers.end() ? 1 : answer->second;
    }
    std::vector<Shown> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Shown& s : shown()) out.push_back(s.text);
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        shown_.clear();
    }
    // Set before the code under test runs.
    std::map<std::string, int> answers;

private:
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
};

// Stands in for the system clock while it lives. It moves only when the
// test moves it, when a busy wait passes on it (a little more than the wait,
// as the real one ends), and by `step` each time it is read.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Tick start = 0, uint32_t step = 0) : tick(start), step(step) { setClock(this); }
    ~ManualClock() override { setClock(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    Tick now() override { return tick += step; }
    void wait(uint32_t ms) override {
        {
            std::lock_guard lock(mutex_);
            waits_.push_back(ms);
        }
        tick += ms + 1;
    }
    void advance(uint32_t ms) { tick += ms; }
    // The busy waits asked of the clock, in order.
    std::vector<uint32_t> waits() const {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    void clearWaits() {
        std::lock_guard lock(mutex_);
        waits_.clear();
    }

    std::atomic<Tick> tick;
    std::atomic<uint32_t> step;

private:
    mutable std::mutex mutex_;
    std::vector<uint32_t> waits_;
};

}  // namespace velox::test

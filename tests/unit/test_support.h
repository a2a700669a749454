#pragma once
// Shared fixtures of the unit tests.

#include <atomic>
#include <filesystem>

#include "platform/clock.h"

namespace velox::test {

// Points PROGRAMDATA (and HOME) at a fresh temporary folder for the life of
// the object, and removes the folder afterwards.
class TempDataRoot {
public:
    TempDataRoot();
    ~TempDataRoot();
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A clock that moves only when the test says so; installed for the life of the object.
class SteppedClock final : public Clock {
public:
    explicit SteppedClock(Tick start = 1'000'000) : tick_(start) { setClock(this); }
    ~SteppedClock() override { setClock(nullptr); }
    Tick now() override { return tick_; }
    void wait(uint32_t ms) override { tick_ += ms + 1; }
    void advance(uint32_t ms) { tick_ += ms; }

private:
    std::atomic<Tick> tick_;
};

}  // namespace velox::test

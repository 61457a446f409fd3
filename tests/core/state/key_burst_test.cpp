#include "core/state/key_burst.h"
#include "support/fake_scheduler.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane::test {

using namespace std::chrono_literals;

// Keys are told apart by when they were pressed where both keys carry a
// time, and by when they were handled otherwise: a key's time and the time
// it is handled come from different clocks and never meet.
TEST(KeyBurstTest, TellsAScannersKeysByWhenTheyWerePressed) {
    struct Key {
        std::chrono::milliseconds handledAfter; // since the key before
        quint64 pressedAt;                      // 0: the key carries no time
    };
    const struct {
        const char* name;
        std::vector<Key> keys;
        bool lastInBurst;
    } cases[] = {
        {"pressed 6 ms apart, handled 100 ms apart", {{0ms, 1000}, {100ms, 1006}}, true},
        {"pressed 49 ms apart", {{0ms, 1000}, {0ms, 1049}}, true},
        {"pressed 50 ms apart, handled at once", {{0ms, 1000}, {0ms, 1050}}, false},
        {"pressed 800 ms apart, handled at once", {{0ms, 1000}, {0ms, 1800}}, false},
        {"pressed before the key before", {{0ms, 1000}, {0ms, 990}}, false},
        {"no times, handled 10 ms apart", {{0ms, 0}, {10ms, 0}}, true},
        {"no times, handled 60 ms apart", {{0ms, 0}, {60ms, 0}}, false},
        {"a time after none, handled 10 ms apart", {{0ms, 0}, {10ms, 5000}}, true},
        {"a time after none, handled 60 ms apart", {{0ms, 0}, {60ms, 5000}}, false},
        {"none after a time, handled 10 ms apart", {{0ms, 1000}, {10ms, 0}}, true},
        {"none after a time, handled 60 ms apart", {{0ms, 1000}, {60ms, 0}}, false},
        {"the first key", {{0ms, 1000}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeScheduler scheduler(clock);
        KeyBurst keys(scheduler);
        bool burst = false;
        for (const Key& key : c.keys) {
            scheduler.advance(key.handledAfter);
            burst = keys.key(key.pressedAt, nullptr);
        }
        EXPECT_EQ(burst, c.lastInBurst);
    }
}

// The pause is timed from when the last key was handled; a forgotten burst
// lets the next key start one of its own, whatever its time.
TEST(KeyBurstTest, PausesByTheHandledTimeAndForgets) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    KeyBurst keys(scheduler);
    int paused = 0;
    keys.key(1000, nullptr, [&] { ++paused; });
    scheduler.advance(KeyBurst::kGap - 1ms);
    keys.key(1006, nullptr, [&] { ++paused; });
    scheduler.advance(KeyBurst::kGap - 1ms);
    EXPECT_EQ(paused, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(paused, 1);
    keys.forget();
    EXPECT_FALSE(keys.key(1012, nullptr));
}

} // namespace quorvane::test

// Waiting between the plant's steps on a host whose exact sleep takes no window events (the
// sdl host sleeps a wait shorter than 2 ms without asking the window system): the events are
// still taken about once a millisecond, and no more often.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/keyboard.h"

namespace {

// A key waits in the window system's queue from `key_at` on; only a pump takes it.
class ExactSleepBackend final : public pc::detail::Backend {
  public:
    int64_t key_at = -1;
    int pumps = 0;
    bool has_display() const override { return true; }
    bool headless() const override { return false; }
    void pump() override {
        ++pumps;
        if (key_at >= 0 && int64_t(pc::usec_now64()) >= key_at) {
            pc::detail::kb_push('7');
            key_at = -1;
        }
    }
    void sleep_until(int64_t deadline) override {
        const int64_t now = int64_t(pc::usec_now64());
        if (deadline > now) pc::detail::clock_advance(uint64_t(deadline - now));
    }
    void present(bool) override {}
};

TEST(HostWait, StepsShorterThanTwoMillisecondsStillTakeTheWindowsEvents) {
    // Simulation rates of 0.5, 1 and 1.9 ms: the main loop's passes, each asking for its next
    // step and reading the keyboard, as the idle tick and the toolkit do.
    for (const int64_t step : {500, 1000, 1900}) {
        auto b = std::make_unique<ExactSleepBackend>();
        ExactSleepBackend* host = b.get();
        pc::detail::host_start_with(std::move(b));
        const int64_t key_at = 20000;
        host->key_at = key_at;
        int64_t read_at = -1;
        for (int pass = 0; pass < 100000 && int64_t(pc::usec_now64()) < 100000; ++pass) {
            pc::host_wake_after(step);
            pc::host_wait();
            if (read_at < 0 && pc::kb_getch() == '7') read_at = int64_t(pc::usec_now64());
        }
        if (read_at < 0) {
            ADD_FAILURE() << "step " << step << " us: the key was never taken";
            continue;
        }
        EXPECT_LE(read_at - key_at, step + 1000) << "step " << step << " us";
        // 100 ms of passes: a pump a millisecond at most, as for a busy program.
        EXPECT_LE(host->pumps, 101) << "step " << step << " us";
        EXPECT_GE(host->pumps, 100000 / (step + 1000)) << "step " << step << " us";
    }
    pc::headless_start();
}

} // namespace

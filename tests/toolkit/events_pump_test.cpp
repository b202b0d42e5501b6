// Mouse events taken from a host that delivers its window system's events only when pumped:
// whatever a pump brings, press, release and move reach the program in the order they
// happened, and a pass of the main loop pumps once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "events_test_util.h"
#include "platform/backend.h"
#include "platform/internal.h"

namespace {
using namespace tktest;

// Hands out one prepared batch of host events per pump, as a window system's queue would.
class BatchBackend final : public pc::detail::Backend {
  public:
    std::vector<std::function<void()>> batches;
    size_t next = 0;
    int pumps = 0;
    bool has_display() const override { return true; }
    bool headless() const override { return false; }
    void pump() override {
        ++pumps;
        if (next < batches.size()) batches[next++]();
    }
    void sleep_until(int64_t) override {}
    void present(bool) override {}
};

class PumpedEvents : public ToolkitTest {
  protected:
    BatchBackend* host = nullptr;
    void SetUp() override {
        w_closeall();
        auto b = std::make_unique<BatchBackend>();
        host = b.get();
        pc::detail::host_start_with(std::move(b));
        reset_toolkit();
        korval_setup();
        ASSERT_EQ(s_open(), 0);
        Mouse_State m{};
        while (s_keyready())
            s_getclick(&m); // where the pointer starts
    }
    // Batches for the coming pumps: `quiet` empty ones, then `events`.
    void deliver_after(int quiet, std::function<void()> events) {
        host->batches.assign(host->next, nullptr);
        for (int i = 0; i < quiet; ++i)
            host->batches.push_back([] {});
        host->batches.push_back(std::move(events));
    }
    // Main-loop passes a millisecond apart: the codes read and the pumps made on the way.
    std::vector<Uword> passes(int n, int* pumps) {
        std::vector<Uword> codes;
        const int before = host->pumps;
        Mouse_State m{};
        for (int i = 0; i < n; ++i) {
            pc::headless_advance(1000);
            if (k_ready() || s_keyready()) codes.push_back(s_getkey(&m));
            while (s_keyready())
                codes.push_back(s_getkey(&m)); // the rest, in the same pass
        }
        *pumps = host->pumps - before;
        return codes;
    }
};

TEST_F(PumpedEvents, PressReleaseAndMoveOfOnePumpArriveInOrder) {
    // Wherever in the run the pump falls that brings the click, the events come in order and
    // each pass pumps once: the mouse's queries answer from that pump.
    for (int quiet = 0; quiet < 4; ++quiet) {
        deliver_after(quiet, [] {
            pc::detail::mouse_host_move(cx(10), cy(5));
            pc::detail::mouse_host_button(0, true);
            pc::detail::mouse_host_button(0, false);
            pc::detail::mouse_host_move(cx(30), cy(12));
        });
        int pumps = 0;
        const std::vector<Uword> codes = passes(6, &pumps);
        EXPECT_EQ(codes, (std::vector<Uword>{EV_LPRESS, EV_LRELEASE, EV_MOVE}))
            << "after " << quiet << " quiet pumps";
        EXPECT_EQ(pumps, 6) << "after " << quiet << " quiet pumps";
    }
}

TEST_F(PumpedEvents, EventsSpreadOverPumpsKeepTheirOrderAndPlaces) {
    deliver_after(0, [] {
        pc::detail::mouse_host_move(cx(10), cy(5));
        pc::detail::mouse_host_button(1, true);
    });
    host->batches.push_back([] { pc::detail::mouse_host_move(cx(20), cy(5)); });
    host->batches.push_back([] {
        pc::detail::mouse_host_button(1, false);
        pc::detail::mouse_host_move(cx(25), cy(7));
    });
    std::vector<Mouse_State> seen;
    Mouse_State m{};
    for (int i = 0; i < 5; ++i) {
        pc::headless_advance(1000);
        while (k_ready() || s_keyready()) {
            s_getkey(&m);
            seen.push_back(m);
        }
    }
    std::vector<Uword> codes;
    for (const Mouse_State& s : seen)
        codes.push_back(s.event_code);
    ASSERT_EQ(codes, (std::vector<Uword>{EV_RPRESS, EV_RDRAG, EV_RRELEASE, EV_MOVE}));
    EXPECT_EQ(seen[0].x, cx(10)); // the press where it happened
    EXPECT_EQ(seen[1].x, cx(20)); // the drag with the right button held
    EXPECT_EQ(seen[1].buttons, 2);
    EXPECT_EQ(seen[2].x, cx(20)); // the release where it happened
    EXPECT_EQ(seen[3].x, cx(25));
    EXPECT_EQ(seen[3].y, cy(7));
}

TEST_F(PumpedEvents, PumpsAtMostOnceAMillisecondHoweverOftenTheProgramPolls) {
    deliver_after(0, [] {});
    const int before = host->pumps;
    for (int i = 0; i < 50; ++i) {
        k_ready();
        s_keyready();
        Mouse_State m{};
        s_getstate(&m);
    }
    EXPECT_EQ(host->pumps - before, 1);
    pc::headless_advance(1000);
    k_ready();
    EXPECT_EQ(host->pumps - before, 2);
}

} // namespace

// The headless backend: the screen in memory only, time on the virtual clock.
//   full screen   none (no window)
//   screenshots   by the script's `shot` and `text` lines, through host.cpp
//   frame cap     none: nothing is presented
//   surface       none: the adapter's framebuffer is the only picture
//   X error guard none: no display connection
#include <memory>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/internal.h"

namespace pc::detail {
namespace {
class HeadlessBackend final : public Backend {
  public:
    bool has_display() const override { return true; }
    bool headless() const override { return true; }
    void pump() override {}
    void sleep_until(int64_t deadline) override {
        int64_t now = int64_t(usec_now64());
        if (deadline > now) clock_advance(uint64_t(deadline - now));
    }
    void present(bool) override {}
};
} // namespace
std::unique_ptr<Backend> make_headless_backend() {
    return std::make_unique<HeadlessBackend>();
}
} // namespace pc::detail

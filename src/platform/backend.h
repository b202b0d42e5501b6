// What each host backend provides to the shared host logic in host.cpp.
#pragma once
#include <cstdint>
#include <memory>

namespace pc::detail {

class Backend {
  public:
    virtual ~Backend() = default;
    virtual bool has_display() const = 0;
    virtual bool headless() const = 0;
    // Takes waiting host events into the keyboard and mouse; never blocks.
    virtual void pump() = 0;
    // Blocks until a host event, the absolute time `deadline` (usec_now64; -1: none) or
    // the next due presentation, whichever is first.
    virtual void sleep_until(int64_t deadline) = 0;
    // Presents when the screen changed and the rate allows; `force` ignores the rate.
    virtual void present(bool force) = 0;
};

std::unique_ptr<Backend> make_headless_backend();
// Null when SDL cannot open a display.
std::unique_ptr<Backend> make_sdl_backend();

// A backend's wait has taken the window system's events (as a pump does): the host need not
// pump again within the next millisecond. An exact sleep that asked for no events must not
// say so, or a program waking every millisecond would never see its input.
void host_events_taken();

// Ends the program the way closing the window does.
void host_request_quit();

// Starts the host afresh on `backend`, with the virtual clock: tests drive a backend of
// their own through the shared host logic.
void host_start_with(std::unique_ptr<Backend> backend);

} // namespace pc::detail

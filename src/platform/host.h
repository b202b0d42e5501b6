// The host backend that shows the adapter's screen and feeds keys and mouse events:
// `sdl` (a desktop window) or `headless` (memory only, virtual clock, script input).
#pragma once
#include <cstdint>
#include <string>

namespace pc {
// Chooses the backend from KORVAL_VIDEO and starts it; loads KORVAL_SCRIPT when set.
// Returns false when no display can be opened (the adapter then reports none).
bool host_start();
void host_stop();
bool host_has_display();
bool host_is_headless();

// Takes pending host input into the keyboard and mouse (never blocks). Keyboard and mouse
// reads call this themselves.
void host_poll();
// Blocks until input arrives, the wake-up time passes, or the screen is due to be presented.
// Never spins. Returns at once when input is already waiting. This is where an input script
// hands over its next line: only here, and only when every earlier scripted input was read.
void host_wait();
// When the program next needs to run without input: microseconds from now (0: at once, i.e.
// the program is busy and host_wait must not sleep), or -1 for "only on input".
void host_wake_after(int64_t usec);
// Presents the framebuffer if it changed (at most 60 per second in the sdl backend).
void host_present();

// Called when the user closes the window or a headless script ends: the program ends as Exit.
void host_set_quit_hook(void (*hook)());

// The script command `score FILE` hands FILE to this hook, which the program installs (the
// host knows nothing of scores). It returns false when FILE cannot be written; a script then
// stops as for a screenshot that cannot be written. Without a hook the command is an error.
void host_set_score_hook(bool (*hook)(const std::string& path));

// Screenshots: the 640x350 (current mode size) screen as PNG; the cells as 25 lines of UTF-8.
bool host_write_png(const std::string& path);
bool host_write_text(const std::string& path);

// Seed for the pseudo-random generator: KORVAL_SEED when set, else the calendar time.
uint32_t host_random_seed();
} // namespace pc

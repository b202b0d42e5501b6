// Keeps the sdl host in charge when its X window or X connection disappears under it.
// Without this, Xlib's default handlers end the process on the spot and Exit never runs.
#pragma once

struct SDL_Window;

namespace pc::detail {
// Watches `window` when SDL shows it through X11 (does nothing on other video drivers).
void x11_guard_install(SDL_Window* window);
// Another client destroyed the window: errors about it are swallowed from then on.
bool x11_window_gone();
// The connection to the X server broke (the client was killed, or the server ended): no SDL
// call may be made any more.
bool x11_display_lost();
}  // namespace pc::detail

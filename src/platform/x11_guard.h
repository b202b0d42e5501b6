// Keeps the sdl host in charge when its X window or X connection disappears under it.
// Without this, Xlib's default handlers end the process on the spot and Exit never runs.
#pragma once

struct SDL_Window;

namespace pc::detail {
// Before SDL starts: our error handler goes first, so SDL keeps it as the one to restore and
// to pass errors on to (it would otherwise put back Xlib's, which ends the process).
void x11_guard_prepare();
// Watches `window` when SDL shows it through X11 (does nothing on other video drivers).
void x11_guard_install(SDL_Window* window);
// We are closing the window ourselves: late errors about it (a wake-up SDL sent it from its
// second connection just before, say) are harmless from now on.
void x11_guard_closing();
// Another client destroyed the window: errors about it are swallowed from then on.
bool x11_window_gone();
// The connection to the X server broke (the client was killed, or the server ended): no SDL
// call may be made any more.
bool x11_display_lost();
} // namespace pc::detail

// What the X desktop offers the sdl host's window beyond SDL: whether a window manager runs,
// and placing the window directly where none does.
#pragma once

struct SDL_Window;

namespace pc::detail {
// True when `window` is shown through X11 and no window manager (one that announces itself
// as the desktop standard asks) looks after it. SDL's full screen is a request to that
// manager; without one the window stays as it was while SDL takes it for full screen.
bool x11_without_window_manager(SDL_Window* window);
// The window's place and size as the X server has them; false when not on X11.
bool x11_window_rect(SDL_Window* window, int* x, int* y, int* w, int* h);
// Moves and sizes the window at once; without a window manager the server does just that.
bool x11_place_window(SDL_Window* window, int x, int y, int w, int h);
} // namespace pc::detail

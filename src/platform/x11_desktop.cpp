/*
 * Looks past SDL to the X server for a host window: whether a window manager is present, where the
 * window sits, and moving it directly. Each function first takes the display and window id from
 * SDL and returns false if SDL has no X11 window to give. Builds without X11 support get versions
 * that just return false.
 */
#include "platform/x11_desktop.h"

#include <SDL.h>

#if defined(KORVAL_HAVE_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace pc::detail {

#if defined(KORVAL_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
namespace {
bool x11_of(SDL_Window* window, Display** display, ::Window* xwindow) {
    SDL_SysWMinfo info;
    // SDL reads the version out of the struct, so it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display != nullptr;
}
} // namespace

bool x11_without_window_manager(SDL_Window* window) {
    Display* d = nullptr;
    ::Window w = 0;
    if (!x11_of(window, &d, &w)) return false;
    // A manager keeps the id of a window of its own in this root property, and that window
    // carries the same property (a stale id left by a manager that has gone does not count).
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    // With True the atom is only looked up: None means that no client has ever named it here.
    if (check == None) return true;
    auto child_of = [&](::Window on, ::Window* out) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        const int rc = XGetWindowProperty(d, on, check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                          &after, &data);
        // Format 32 data arrives as an array of longs, which is why the cast to a Window id fits.
        const bool ok = rc == Success && type == XA_WINDOW && format == 32 && n == 1 && data;
        if (ok) *out = *reinterpret_cast<::Window*>(data);
        if (data) XFree(data);
        return ok;
    };
    ::Window wm = 0, again = 0;
    if (!child_of(DefaultRootWindow(d), &wm)) return true;
    return !child_of(wm, &again) || again != wm;
}

bool x11_window_rect(SDL_Window* window, int* x, int* y, int* w, int* h) {
    Display* d = nullptr;
    ::Window win = 0;
    if (!x11_of(window, &d, &win)) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, win, &a)) return false;
    ::Window child = 0;
    int rx = a.x, ry = a.y;
    // The attributes give a position relative to the parent, which may be a manager's frame, so
    // the window's origin is translated to root coordinates.
    XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
    *x = rx;
    *y = ry;
    *w = a.width;
    *h = a.height;
    return true;
}

bool x11_place_window(SDL_Window* window, int x, int y, int w, int h) {
    Display* d = nullptr;
    ::Window win = 0;
    if (!x11_of(window, &d, &win) || w <= 0 || h <= 0) return false;
    XMoveResizeWindow(d, win, x, y, unsigned(w), unsigned(h));
    XRaiseWindow(d, win);
    // Sends the queued requests now; true does not mean they have taken effect.
    XFlush(d);
    return true;
}
#else
bool x11_without_window_manager(SDL_Window*) {
    return false;
}
bool x11_window_rect(SDL_Window*, int*, int*, int*, int*) {
    return false;
}
bool x11_place_window(SDL_Window*, int, int, int, int) {
    return false;
}
#endif

} // namespace pc::detail

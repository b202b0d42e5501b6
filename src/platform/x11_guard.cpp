#include "platform/x11_guard.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"

#if defined(KORVAL_HAVE_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace pc::detail {
namespace {
bool window_gone = false;
bool display_lost = false;
bool closing = false;

#if defined(KORVAL_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
unsigned long guarded_window = 0;
int (*previous_error_handler)(Display*, XErrorEvent*) = nullptr;

// Errors naming our window once it may have gone are the sign that it has; anything else
// goes to the handler that was there before.
int on_error(Display* d, XErrorEvent* e) {
    if (guarded_window && e->resourceid == guarded_window) {
        if (closing) return 0;
        if (e->error_code == BadWindow || e->error_code == BadDrawable || window_gone) {
            window_gone = true;
            return 0;
        }
    }
    return previous_error_handler ? previous_error_handler(d, e) : 0;
}

// Xlib does not let the program carry on after this returns, so the quit hook runs here
// (drawing and presenting are no-ops by now) and the program ends as Exit would.
int on_io_error(Display*) {
    if (!display_lost) {
        display_lost = true;
        host_request_quit();
    }
    std::fflush(stdout);
    std::exit(0);
}
#endif
} // namespace

void x11_guard_prepare() {
    window_gone = false;
    display_lost = false;
    closing = false;
#if defined(KORVAL_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    guarded_window = 0;
    int (*prev)(Display*, XErrorEvent*) = XSetErrorHandler(on_error);
    if (prev != on_error) previous_error_handler = prev;
#endif
}

void x11_guard_install(SDL_Window* window) {
#if defined(KORVAL_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    guarded_window = info.info.x11.window;
    XSetIOErrorHandler(on_io_error);
#else
    (void)window;
#endif
}

void x11_guard_closing() {
    closing = true;
}

bool x11_window_gone() {
    return window_gone;
}
bool x11_display_lost() {
    return display_lost;
}

} // namespace pc::detail

// What the live window test needs of X beyond xdotool:
//   xwin close WINDOW-ID        asks the window to close as a window manager's close button
//                               does (a WM_DELETE_WINDOW client message)
//   xwin pixel WINDOW-ID X Y... prints the colour shown at each window position as RRGGBB
// Exit status 1 on failure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int close_window(Display* d, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    Status ok = XSendEvent(d, w, False, NoEventMask, &ev);
    XSync(d, False);
    return ok ? 0 : 1;
}

int print_pixels(Display* d, Window w, int n, char** xy) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 1;
    XImage* img = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return 1;
    for (int i = 0; i + 1 < n; i += 2) {
        int x = std::atoi(xy[i]), y = std::atoi(xy[i + 1]);
        if (x < 0 || y < 0 || x >= a.width || y >= a.height) {
            std::printf("outside\n");
            continue;
        }
        unsigned long p = XGetPixel(img, x, y);
        auto part = [&](unsigned long mask) {
            if (!mask) return 0ul;
            int shift = 0;
            while (!((mask >> shift) & 1))
                ++shift;
            unsigned long v = (p & mask) >> shift, max = mask >> shift;
            return v * 255 / max;
        };
        std::printf("%02lX%02lX%02lX\n", part(img->red_mask), part(img->green_mask),
                    part(img->blue_mask));
    }
    XDestroyImage(img);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: xwin close WINDOW-ID | xwin pixel WINDOW-ID X Y...\n");
        return 1;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xwin: no display\n");
        return 1;
    }
    Window w = Window(std::strtoul(argv[2], nullptr, 0));
    int rc = 1;
    if (std::strcmp(argv[1], "close") == 0)
        rc = close_window(d, w);
    else if (std::strcmp(argv[1], "pixel") == 0)
        rc = print_pixels(d, w, argc - 3, argv + 3);
    XCloseDisplay(d);
    return rc;
}

// The desktop window: the adapter's screen at 4:3, keys and mouse from SDL.
//   full screen   Alt-Enter toggles it (placed by hand when no window manager does it)
//   screenshots   PrtSc writes korval001.png, korval002.png, ... into the current directory
//   frame cap     presents only a changed screen, at most 60 times a second
//   surface       the window surface by default; a renderer with KORVAL_RENDER=gpu or when
//                 the window has no 32-bit surface
//   X error guard x11_guard.cpp: the program stays in charge when its window or X connection
//                 vanishes (Xlib's own handlers would end the process)
#include <SDL.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/keymap.h"
#include "platform/mouse.h"
#include "platform/present.h"
#include "platform/video.h"
#include "platform/x11_desktop.h"
#include "platform/x11_guard.h"

namespace pc::detail {
namespace {

constexpr int64_t kFrameUsec = 1000000 / 60;

// The pointer: an arrow, '#' outline (black), '.' fill (white); hot spot at the tip.
constexpr const char* kArrow[] = {
    "#",        "##",       "#.#",       "#..#",       "#...#",       "#....#",
    "#.....#",  "#......#", "#.......#", "#........#", "#.....#####", "#..#..#",
    "#.# #..#", "##  #..#", "#    #..#", "      ##",
};

class SdlBackend;
SdlBackend* sdl_backend = nullptr;

// Sends what is written to standard error to /dev/null while it lives.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

// How the picture reaches the window. The window surface is the default: SDL hands over the
// window system's own image (shared memory on X11), we scale into it and send only the
// changed rectangles. On a desktop without a GPU an accelerated renderer runs on software
// GL, which costs a third of a core for a 39-per-second picture; KORVAL_RENDER=gpu asks for
// the renderer anyway (worth it only with a real GPU and a very large full-screen window).
enum class Path { Surface, Renderer };

class SdlBackend final : public Backend {
  public:
    bool open() {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0"); // nearest neighbour
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        const char* want = std::getenv("KORVAL_RENDER");
        path_ = want && std::strcmp(want, "gpu") == 0 ? Path::Renderer : Path::Surface;
        // Without this SDL would back the window surface with a GL texture of its own.
        if (path_ == Path::Surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        x11_guard_prepare();
        // The kernel may let a sleep run on by up to its timer slack (50 us by default) to
        // bunch wake-ups; the simulation's steps are paced by these sleeps, so ask for exact
        // ones. The wake-ups stay as few as before.
        prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
        bool started;
        {
            // The libraries SDL tries in turn print their own complaints (no Wayland runtime
            // directory, X authorisation); a failed start is the program's to report.
            QuietStderr quiet;
            started = SDL_Init(SDL_INIT_VIDEO) == 0;
        }
        if (!started) return false;
        // With no desktop to show on, SDL falls back to drivers that draw nowhere; that is no
        // display, and the program must say so instead of running unseen.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
            SDL_Quit();
            return false;
        }
        if (!create_window()) return false;
        if (path_ == Path::Surface) {
            SDL_Surface* s = SDL_GetWindowSurface(win_);
            if (!s || s->format->BytesPerPixel != 4) {
                // No native window image (or not 32-bit): a fresh window with a renderer.
                SDL_DestroyWindow(win_);
                win_ = nullptr;
                path_ = Path::Renderer;
                if (!create_window()) return false;
            }
        }
        if (path_ == Path::Renderer) {
            ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_ACCELERATED);
            if (!ren_) ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
            if (!ren_) return fail();
        }
        SDL_ShowCursor(SDL_DISABLE); // the driver's own pointer is drawn instead
        SDL_StartTextInput();
        x11_guard_install(win_);
        return true;
    }
    ~SdlBackend() override {
        if (sdl_backend == this) sdl_backend = nullptr;
        if (x11_display_lost()) return; // every SDL call would go to a dead connection
        x11_guard_closing();
        if (tex_) SDL_DestroyTexture(tex_);
        if (ren_) SDL_DestroyRenderer(ren_);
        if (win_) SDL_DestroyWindow(win_);
        SDL_Quit(); // also lets go of the desktop bus SDL opened
    }

    bool has_display() const override { return true; }
    bool headless() const override { return false; }

    void pump() override {
        if (x11_display_lost()) return;
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            handle(ev);
        check_gone();
    }

    void sleep_until(int64_t deadline) override {
        if (x11_display_lost()) return;
        int64_t now = int64_t(usec_now64());
        int64_t until = deadline;
        if (dirty()) {
            int64_t due = last_present_ + kFrameUsec;
            if (until < 0 || due < until) until = due;
        }
        SDL_Event ev;
        int got = 0;
        if (until < 0) {
            got = SDL_WaitEvent(&ev);
            host_events_taken();
        } else {
            // SDL waits for input in whole milliseconds: wait all but the last one for input,
            // then sleep the rest exactly, so a step due in 25.0 ms comes after 25.0 ms and
            // not after 26.
            int64_t left = until - now;
            if (left >= 2000) {
                got = SDL_WaitEventTimeout(&ev, int(std::min<int64_t>(left / 1000 - 1, 1000000)));
                host_events_taken();
            }
            if (!got) {
                const int64_t start = int64_t(usec_now64());
                left = until - start;
                if (left > 0) {
                    // Less the wake-up latency the system has shown, but never nothing: a
                    // wake-up that comes early is followed by another real sleep.
                    const int64_t ask = left > latency_ ? left - latency_ : left;
                    std::this_thread::sleep_for(std::chrono::microseconds(ask));
                    learn_latency(int64_t(usec_now64()) - start - ask);
                }
            }
        }
        if (got) {
            handle(ev);
            pump();
        }
        check_gone();
        // A wake-up of the program that has come due goes first: its step is not held up by
        // a presentation, which the next wait makes.
        if (deadline < 0 || int64_t(usec_now64()) < deadline) present(false);
    }

    void present(bool force) override {
        if (x11_window_gone() || x11_display_lost() || !dirty()) return;
        int64_t now = int64_t(usec_now64());
        if (!force && shown_ && now - last_present_ < kFrameUsec) return;
        // A touched screen whose pixels came out the same costs no presentation.
        if (draw()) last_present_ = now;
        shown_ = true;
    }

    // Takes the screen with its pointer and cursor, paints what changed since the last call
    // and (with `show`) sends it to the window. True when anything was painted.
    bool draw(bool show = true) {
        int w = 0, h = 0;
        render_screen(&cur_, &w, &h);
        gen_ = video_generation();
        mouse_pointer(&ptr_x_, &ptr_y_, &ptr_vis_);
        if (!video_is_graphics()) overlay_text_cursor(w, h);
        if (ptr_vis_) overlay_pointer(w, h);

        uint32_t rgb[16];
        bool two = video_get_mode() == 0x11;
        // From the adapter's colour registers: a changed register repaints the whole screen.
        for (int i = 0; i < 16; ++i)
            rgb[i] = video_palette_rgb(two ? (i ? 15 : 0) : i);
        if (w != prev_w_ || h != prev_h_ || std::memcmp(rgb, rgb_, sizeof rgb) != 0) full_ = true;
        std::memcpy(rgb_, rgb, sizeof rgb);
        prev_w_ = w;
        prev_h_ = h;

        bool painted =
            path_ == Path::Surface ? paint_surface(w, h, show) : paint_renderer(w, h, show);
        prev_.swap(cur_);
        return painted;
    }

    const char* path_name() const {
        static std::string name;
        SDL_RendererInfo info;
        if (path_ == Path::Surface) return "window surface";
        name = std::string("renderer ") +
               (ren_ && SDL_GetRendererInfo(ren_, &info) == 0 ? info.name : "?");
        return name.c_str();
    }

  private:
    // How late the sleeps wake (tens of microseconds in a virtual machine, more under load),
    // kept near the low end of what is seen: down at once, up slowly, so that early wake-ups
    // stay rare.
    void learn_latency(int64_t late) {
        late = std::clamp<int64_t>(late, 0, 1000);
        if (late < latency_)
            latency_ = (latency_ + late) / 2;
        else
            latency_ += (late - latency_) / 16;
    }

    // A window destroyed by another client ends the program as closing it does.
    void check_gone() {
        if (!x11_window_gone() || gone_reported_) return;
        gone_reported_ = true;
        host_request_quit();
    }

    // Alt-Enter. A window manager makes the window full screen when SDL asks it; without one
    // SDL would take the window for full screen while it stays as it was (its picture then
    // drawn for the larger size, off centre and cut), so the window is placed over the whole
    // display directly, and put back where it was on the next Alt-Enter.
    void toggle_full_screen() {
        if (own_full_) {
            own_full_ = false;
            x11_place_window(win_, saved_.x, saved_.y, saved_.w, saved_.h);
            return;
        }
        const bool full = SDL_GetWindowFlags(win_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_Rect b;
        if (!full && x11_without_window_manager(win_) &&
            x11_window_rect(win_, &saved_.x, &saved_.y, &saved_.w, &saved_.h) &&
            SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(win_), 0), &b) == 0 &&
            x11_place_window(win_, b.x, b.y, b.w, b.h)) {
            own_full_ = true;
            return;
        }
        SDL_SetWindowFullscreen(win_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    bool create_window() {
        int w = 1280, h = 960;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (usable.w < w || usable.h < h)) {
            // Smaller desktop: the largest 4:3 window that fits, leaving room for decorations.
            int aw = usable.w * 95 / 100, ah = usable.h * 90 / 100;
            w = std::min(aw, ah * 4 / 3);
            h = w * 3 / 4;
        }
        win_ = SDL_CreateWindow("KORVAL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(w, 320), std::max(h, 240),
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!win_) return fail();
        SDL_SetWindowMinimumSize(win_, 320, 240);
        return true;
    }

    bool fail() {
        if (ren_) SDL_DestroyRenderer(ren_);
        if (win_) SDL_DestroyWindow(win_);
        ren_ = nullptr;
        win_ = nullptr;
        return false;
    }

    bool dirty() const {
        int px, py;
        bool vis;
        mouse_pointer(&px, &py, &vis);
        return !shown_ || full_ || gen_ != video_generation() || vis != ptr_vis_ ||
               (vis && (px != ptr_x_ || py != ptr_y_));
    }

    // The parts of the screen to paint: everything after a change of size, colours or
    // window, otherwise the rows that differ from what the window shows.
    void changed_bands(int w, int h) {
        if (full_ || prev_.size() != cur_.size()) {
            bands_.assign(1, Band{0, h, 0, w});
        } else {
            diff_bands(prev_.data(), cur_.data(), w, h, &bands_);
        }
    }

    bool paint_surface(int w, int h, bool show) {
        // Asked for every frame: SDL makes a new surface after a resize, the same one otherwise.
        SDL_Surface* s = SDL_GetWindowSurface(win_);
        if (!s || s->format->BytesPerPixel != 4) {
            full_ = true; // nothing reached the window; try again whole next time
            return false;
        }
        if (s != surf_ || s->w != surf_w_ || s->h != surf_h_) {
            surf_ = s;
            surf_w_ = s->w;
            surf_h_ = s->h;
            full_ = true;
        }
        Rect f = letterbox(s->w, s->h);
        if (!scaler_.configured_for(f, w, h)) {
            scaler_.configure(f, w, h);
            full_ = true;
        }
        changed_bands(w, h);
        uint32_t lut[16];
        for (int i = 0; i < 16; ++i)
            lut[i] = SDL_MapRGB(s->format, rgb_[i] >> 16, (rgb_[i] >> 8) & 0xFF, rgb_[i] & 0xFF);
        bool locked = SDL_MUSTLOCK(s);
        if (locked && SDL_LockSurface(s) != 0) {
            full_ = true;
            return false;
        }
        if (full_) {
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0)); // the letterbox bars
            pending_full_ = true;
        }
        for (const Band& b : bands_) {
            Rect r = scaler_.paint(b, cur_.data(), lut, static_cast<uint8_t*>(s->pixels), s->pitch);
            if (r.w > 0 && r.h > 0) pending_.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
        }
        if (pending_.size() > 64) {
            pending_.clear();
            pending_full_ = true;
        }
        if (locked) SDL_UnlockSurface(s);
        full_ = false;
        bool painted = pending_full_ || !pending_.empty();
        if (!show) return painted;
        if (pending_full_) {
            SDL_UpdateWindowSurface(win_);
        } else if (!pending_.empty()) {
            SDL_UpdateWindowSurfaceRects(win_, pending_.data(), int(pending_.size()));
        }
        pending_.clear();
        pending_full_ = false;
        return painted;
    }

    bool paint_renderer(int w, int h, bool show) {
        if (!tex_ || w != tex_w_ || h != tex_h_) {
            if (tex_) SDL_DestroyTexture(tex_);
            tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w,
                                     h);
            tex_w_ = w;
            tex_h_ = h;
            full_ = true;
            if (!tex_) return false;
        }
        changed_bands(w, h);
        full_ = false;
        if (bands_.empty() && !show_pending_) return false;
        argb_.resize(size_t(w) * h);
        uint32_t lut[16];
        for (int i = 0; i < 16; ++i)
            lut[i] = 0xFF000000u | rgb_[i];
        for (const Band& b : bands_) {
            for (int y = b.y0; y < b.y1; ++y) {
                const uint8_t* s = &cur_[size_t(y) * w];
                uint32_t* d = &argb_[size_t(y) * w];
                for (int x = b.x0; x < b.x1; ++x)
                    d[x] = lut[s[x] & 15];
            }
            SDL_Rect r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
            SDL_UpdateTexture(tex_, &r, &argb_[size_t(b.y0) * w + b.x0], w * 4);
        }
        show_pending_ = true;
        if (!show) return true;
        SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
        SDL_RenderClear(ren_);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(ren_, &ow, &oh);
        Rect f = letterbox(ow, oh);
        SDL_Rect dst{f.x, f.y, f.w, f.h};
        SDL_RenderCopy(ren_, tex_, nullptr, &dst);
        SDL_RenderPresent(ren_);
        show_pending_ = false;
        return true;
    }

    // Window coordinates to screen pixels, held on the screen.
    void to_screen(int wx, int wy, int* x, int* y) const {
        int ww = 1, wh = 1, ow = 1, oh = 1;
        SDL_GetWindowSize(win_, &ww, &wh);
        // The window's size now, not the surface's: a click can come in the same batch of
        // events as the resize, before the surface has been fetched again.
        if (path_ == Path::Renderer) {
            SDL_GetRendererOutputSize(ren_, &ow, &oh);
        } else {
#if SDL_VERSION_ATLEAST(2, 26, 0)
            SDL_GetWindowSizeInPixels(win_, &ow, &oh);
#else
            ow = ww;
            oh = wh;
#endif
        }
        double ox = (wx + 0.5) * ow / std::max(ww, 1), oy = (wy + 0.5) * oh / std::max(wh, 1);
        output_to_source(letterbox(ow, oh), video_width(), video_height(), ox, oy, x, y);
    }

    void overlay_pointer(int w, int h) {
        for (int r = 0; r < int(std::size(kArrow)); ++r) {
            int y = ptr_y_ + r;
            if (y < 0 || y >= h) continue;
            for (int c = 0; kArrow[r][c]; ++c) {
                int x = ptr_x_ + c;
                if (x < 0 || x >= w || kArrow[r][c] == ' ') continue;
                cur_[size_t(y) * w + x] = kArrow[r][c] == '#' ? 0 : 15;
            }
        }
    }

    void overlay_text_cursor(int w, int h) {
        int first, last, col, row;
        video_get_cursor_shape(&first, &last);
        video_get_cursor_pos(&col, &row);
        if (first & 0x20) return;
        int ch = video_text_rows() > 0 ? h / video_text_rows() : 16;
        uint8_t attr = 7;
        video_get_cell(col, row, nullptr, &attr);
        for (int line = std::min(first, ch - 1); line <= std::min(last, ch - 1); ++line) {
            int y = row * ch + line;
            if (y < 0 || y >= h || col < 0 || col * 8 + 8 > w) continue;
            std::memset(&cur_[size_t(y) * w + col * 8], attr & 15, 8);
        }
    }

    void screenshot() {
        for (int n = 1; n < 1000; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "korval%03d.png", n);
            std::error_code ec;
            if (std::filesystem::exists(name, ec)) continue;
            if (!host_write_png(name)) std::fprintf(stderr, "korval: cannot write %s\n", name);
            return;
        }
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
        case SDL_QUIT:
            host_request_quit();
            break;
        case SDL_WINDOWEVENT:
            // Only what can spoil or resize the picture; focus and pointer crossings cannot.
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                full_ = true;
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN: {
            KeyTranslation t = translate_sdl_key(ev.key.keysym.sym, ev.key.keysym.mod);
            drop_text_ = t.drop_text;
            if (t.code == kHostFullScreen) {
                toggle_full_screen();
                full_ = true;
            } else if (t.code == kHostScreenshot) {
                screenshot();
            } else if (t.code > 0) {
                kb_push(t.code);
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (drop_text_) {
                drop_text_ = false;
                break;
            }
            // Character by character, so one unknown character loses only itself.
            const char* s = ev.text.text;
            for (size_t i = 0; s[i];) {
                size_t n = 1;
                while (s[i + n] && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
                    ++n;
                std::vector<uint8_t> cp;
                if (utf8_to_cp437(std::string(s + i, n), &cp))
                    for (uint8_t c : cp)
                        if (c >= 32) kb_push(c);
                i += n;
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            int x, y;
            to_screen(ev.motion.x, ev.motion.y, &x, &y);
            mouse_host_move(x, y);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = ev.button.button == SDL_BUTTON_LEFT     ? 0
                    : ev.button.button == SDL_BUTTON_RIGHT  ? 1
                    : ev.button.button == SDL_BUTTON_MIDDLE ? 2
                                                            : -1;
            int x, y;
            to_screen(ev.button.x, ev.button.y, &x, &y);
            mouse_host_move(x, y);
            if (b >= 0) mouse_host_button(b, ev.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        default:
            break;
        }
    }

    Path path_ = Path::Surface;
    SDL_Window* win_ = nullptr;
    SDL_Renderer* ren_ = nullptr;
    SDL_Texture* tex_ = nullptr;
    int tex_w_ = 0, tex_h_ = 0;
    SDL_Surface* surf_ = nullptr;
    int surf_w_ = 0, surf_h_ = 0;
    Scaler scaler_;
    std::vector<uint8_t> cur_, prev_; // the screen now and as the window shows it
    std::vector<Band> bands_;
    std::vector<SDL_Rect> pending_; // painted but not yet sent (only a benchmark holds back)
    std::vector<uint32_t> argb_;
    uint32_t rgb_[16] = {};
    int prev_w_ = 0, prev_h_ = 0;
    uint64_t gen_ = 0;
    int ptr_x_ = -1, ptr_y_ = -1;
    bool ptr_vis_ = false, shown_ = false, full_ = true, pending_full_ = false;
    bool show_pending_ = false, drop_text_ = false, gone_reported_ = false;
    int64_t last_present_ = 0;
    int64_t latency_ = 0;   // microseconds
    bool own_full_ = false; // full screen placed by us (no window manager)
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } saved_; // the window before that
};

} // namespace

std::unique_ptr<Backend> make_sdl_backend() {
    auto b = std::make_unique<SdlBackend>();
    if (!b->open()) return nullptr;
    sdl_backend = b.get();
    return b;
}

bool sdl_draw_frame(bool show) {
    if (!sdl_backend || host_is_headless()) return false;
    sdl_backend->draw(show);
    return true;
}

const char* sdl_renderer_name() {
    return sdl_backend ? sdl_backend->path_name() : "";
}

} // namespace pc::detail

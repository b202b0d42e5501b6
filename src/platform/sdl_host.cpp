// The desktop window: the adapter's screen at 4:3, keys and mouse from SDL.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/keymap.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace pc::detail {
namespace {

constexpr int64_t kFrameUsec = 1000000 / 60;

// The pointer: an arrow, '#' outline (black), '.' fill (white); hot spot at the tip.
constexpr const char* kArrow[] = {
    "#",          "##",         "#.#",        "#..#",       "#...#",      "#....#",
    "#.....#",    "#......#",   "#.......#",  "#........#", "#.....#####", "#..#..#",
    "#.# #..#",   "##  #..#",   "#    #..#",  "      ##",
};

class SdlBackend;
SdlBackend* g_sdl = nullptr;

class SdlBackend final : public Backend {
public:
    bool open() {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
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
        ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_ACCELERATED);
        if (!ren_) ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
        if (!ren_) return fail();
        SDL_ShowCursor(SDL_DISABLE);  // the driver's own pointer is drawn instead
        SDL_StartTextInput();
        return true;
    }
    ~SdlBackend() override {
        if (g_sdl == this) g_sdl = nullptr;
        if (tex_) SDL_DestroyTexture(tex_);
        if (ren_) SDL_DestroyRenderer(ren_);
        if (win_) SDL_DestroyWindow(win_);
        SDL_Quit();  // also lets go of the desktop bus SDL opened
    }

    bool has_display() const override { return true; }
    bool headless() const override { return false; }

    void pump() override {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
    }

    void sleep_until(int64_t deadline) override {
        int64_t now = int64_t(usec_now64());
        int64_t until = deadline;
        if (dirty()) {
            int64_t due = last_present_ + kFrameUsec;
            if (until < 0 || due < until) until = due;
        }
        SDL_Event ev;
        int got;
        if (until < 0) {
            got = SDL_WaitEvent(&ev);
        } else {
            // Rounded up, so a wake-up less than a millisecond away is not a busy loop.
            int64_t ms = until > now ? (until - now + 999) / 1000 : 0;
            got = SDL_WaitEventTimeout(&ev, int(std::min<int64_t>(ms, 1000000)));
        }
        if (got) {
            handle(ev);
            pump();
        }
        present(false);
    }

    void present(bool force) override {
        if (!dirty()) return;
        int64_t now = int64_t(usec_now64());
        if (!force && shown_ && now - last_present_ < kFrameUsec) return;
        draw();
        last_present_ = now;
        shown_ = true;
    }

    // Converts the screen, uploads it and (with `show`) scales it into the window.
    void draw(bool show = true) {
        int w = 0, h = 0;
        render_screen(&idx_, &w, &h);
        if (!tex_ || w != tex_w_ || h != tex_h_) {
            if (tex_) SDL_DestroyTexture(tex_);
            tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
            tex_w_ = w;
            tex_h_ = h;
            if (!tex_) return;
        }
        uint32_t lut[16];
        bool two = video_get_mode() == 0x11;
        for (int i = 0; i < 16; ++i) lut[i] = 0xFF000000u | (two ? (i ? kPalette[15] : 0) : kPalette[i]);
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(tex_, nullptr, &pixels, &pitch) != 0) return;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch);
            const uint8_t* src = &idx_[size_t(y) * w];
            for (int x = 0; x < w; ++x) row[x] = lut[src[x] & 15];
        }
        int px, py;
        bool vis;
        mouse_pointer(&px, &py, &vis);
        if (!video_is_graphics()) draw_text_cursor(pixels, pitch, w, h, lut);
        if (vis) draw_pointer(pixels, pitch, w, h, px, py);
        SDL_UnlockTexture(tex_);
        if (!show) return;
        SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
        SDL_RenderClear(ren_);
        SDL_Rect dst = frame();
        SDL_RenderCopy(ren_, tex_, nullptr, &dst);
        SDL_RenderPresent(ren_);
        gen_ = video_generation();
        ptr_x_ = px;
        ptr_y_ = py;
        ptr_vis_ = vis;
        exposed_ = false;
    }

    SDL_Renderer* renderer() const { return ren_; }

private:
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
        return !shown_ || exposed_ || gen_ != video_generation() || vis != ptr_vis_ ||
               (vis && (px != ptr_x_ || py != ptr_y_));
    }

    // The 4:3 picture, centred in the window with black bars (output pixels).
    SDL_Rect frame() const {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(ren_, &ow, &oh);
        SDL_Rect r;
        if (int64_t(ow) * 3 > int64_t(oh) * 4) {
            r.h = oh;
            r.w = oh * 4 / 3;
        } else {
            r.w = ow;
            r.h = ow * 3 / 4;
        }
        r.x = (ow - r.w) / 2;
        r.y = (oh - r.h) / 2;
        return r;
    }

    // Window coordinates to screen pixels, held on the screen.
    void to_screen(int wx, int wy, int* x, int* y) const {
        int ww = 1, wh = 1, ow = 1, oh = 1;
        SDL_GetWindowSize(win_, &ww, &wh);
        SDL_GetRendererOutputSize(ren_, &ow, &oh);
        SDL_Rect f = frame();
        int sw = video_width(), sh = video_height();
        double ox = double(wx) * ow / std::max(ww, 1), oy = double(wy) * oh / std::max(wh, 1);
        int px = f.w > 0 ? int((ox - f.x) * sw / f.w) : 0;
        int py = f.h > 0 ? int((oy - f.y) * sh / f.h) : 0;
        *x = std::clamp(px, 0, std::max(sw - 1, 0));
        *y = std::clamp(py, 0, std::max(sh - 1, 0));
    }

    void draw_pointer(void* pixels, int pitch, int w, int h, int px, int py) {
        for (int r = 0; r < int(std::size(kArrow)); ++r) {
            int y = py + r;
            if (y < 0 || y >= h) continue;
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch);
            for (int c = 0; kArrow[r][c]; ++c) {
                int x = px + c;
                if (x < 0 || x >= w || kArrow[r][c] == ' ') continue;
                row[x] = kArrow[r][c] == '#' ? 0xFF000000u : 0xFFFFFFFFu;
            }
        }
    }

    void draw_text_cursor(void* pixels, int pitch, int w, int h, const uint32_t* lut) {
        int first, last, col, row;
        video_get_cursor_shape(&first, &last);
        video_get_cursor_pos(&col, &row);
        if (first & 0x20) return;
        int ch = video_text_rows() > 0 ? h / video_text_rows() : 16;
        uint8_t attr = 7;
        video_get_cell(col, row, nullptr, &attr);
        for (int line = std::min(first, ch - 1); line <= std::min(last, ch - 1); ++line) {
            int y = row * ch + line;
            if (y < 0 || y >= h || col * 8 + 8 > w) continue;
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch);
            for (int x = 0; x < 8; ++x) out[col * 8 + x] = lut[attr & 15];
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
                exposed_ = true;
                break;
            case SDL_KEYDOWN: {
                KeyTranslation t = translate_sdl_key(ev.key.keysym.sym, ev.key.keysym.mod);
                drop_text_ = t.drop_text;
                if (t.code == kHostFullScreen) {
                    bool full = SDL_GetWindowFlags(win_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                    SDL_SetWindowFullscreen(win_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    exposed_ = true;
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
                    while (s[i + n] && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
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
                int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
                      : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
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

    SDL_Window* win_ = nullptr;
    SDL_Renderer* ren_ = nullptr;
    SDL_Texture* tex_ = nullptr;
    int tex_w_ = 0, tex_h_ = 0;
    std::vector<uint8_t> idx_;
    uint64_t gen_ = 0;
    int ptr_x_ = -1, ptr_y_ = -1;
    bool ptr_vis_ = false, shown_ = false, exposed_ = true, drop_text_ = false;
    int64_t last_present_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend() {
    auto b = std::make_unique<SdlBackend>();
    if (!b->open()) return nullptr;
    g_sdl = b.get();
    return b;
}

bool sdl_draw_frame(bool show) {
    if (!g_sdl || host_is_headless()) return false;
    g_sdl->draw(show);
    return true;
}

const char* sdl_renderer_name() {
    SDL_RendererInfo info;
    if (!g_sdl || !g_sdl->renderer() || SDL_GetRendererInfo(g_sdl->renderer(), &info) != 0) return "";
    return info.name;
}

}  // namespace pc::detail

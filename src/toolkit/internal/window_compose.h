// Geometry, composition and repaint helpers shared by the windows*.cpp files only.
#pragma once
#include "toolkit/internal/window.h"
#include <cstdint>

namespace tkwin {

inline constexpr Uword kNoBorder = 0xFFFF;

// Geometry (windows_geometry.cpp).
bool has_border(const WindowRec* w);
uint8_t shadow_type(const WindowRec* w);
bool inside(const TkRect& r, int x, int y);
bool meet(const TkRect& a, const TkRect& b);
TkRect extent_of(int col, int row, int width, int height, bool border);
TkRect full_of(const TkRect& e, uint8_t shadow);
TkRect view_rect(const WindowRec* w);
bool fits(int col, int row, int width, int height, bool border, uint8_t shadow);
// How window u covers screen cell (x, y).
enum Cover { C_NONE, C_OPAQUE, C_SHADE, C_SHADECHAR, C_CLEAR };
Cover cover(const WindowRec* u, int x, int y, uint8_t* shadow_char = nullptr);
uint16_t shade(const WindowRec* u, uint16_t cell);

// Levels and repaint (windows_compose.cpp).
void compute_levels();
// Structural changes made while a batch is open repaint once at its end.
extern int batch_depth;
extern bool flush_pending;
struct Batch {
    bool on;
    explicit Batch(bool enable = true) : on(enable) {
        if (on) ++batch_depth;
    }
    ~Batch() {
        if (on && --batch_depth == 0 && flush_pending) {
            flush_pending = false;
            tk_repaint_all();
        }
    }
};
void need_repaint();
void show_window(WindowRec* w);
void hide_window(WindowRec* w);

} // namespace tkwin

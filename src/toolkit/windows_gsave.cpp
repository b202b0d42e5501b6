// Windows: graphics saves, the pixels under a window kept in strips for g_restore.
#include "toolkit/windows.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/graphics.h"
#include "toolkit/events.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/reset.h"
#include "toolkit/internal/window.h"
#include "toolkit/screen.h"

// One horizontal strip of a save, in pixels. Strips are chained from top to bottom, and the first
// one is the handle given to the caller.
struct GraphSaveRec {
    GraphSaveRec* next;
    unsigned size;
    int16_t width, height, left, top;
    uint8_t* data;
};

// ---------------------------------------------------------------- graphics save

namespace {
// Holds only the first strip of each chain.
std::vector<GraphSaveRec*> live_saves; // live graphics saves
void free_strips(GraphSaveRec* s) {
    while (s) {
        GraphSaveRec* n = s->next;
        delete[] s->data;
        delete s;
        s = n;
    }
}
// Compares pointers without reading through them, so a handle that was already freed can be
// tested.
bool registered(GraphSaveRec* s) {
    return s && std::find(live_saves.begin(), live_saves.end(), s) != live_saves.end();
}
// Image coordinates count from the viewport's corner, so the full screen is set while pixels are
// copied. The destructor puts the old viewport back on every return path.
struct FullViewport {
    viewporttype saved;
    FullViewport() {
        getviewsettings(&saved);
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
    }
    ~FullViewport() { setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip); }
};
} // namespace

void tk_reset_graph_saves() {
    for (GraphSaveRec* s : live_saves)
        free_strips(s);
    std::vector<GraphSaveRec*>().swap(live_saves);
}

Graph_Save g_save_all(Window w) {
    TkOp op(OP_G_SAVE_ALL);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW), nullptr;
    if (!ex_gmode || !ex_font) return tk_fail(E_GRAPHICS_MODE), nullptr;
    TkRect f = tk_full_extent(w);
    // Cells become pixels, clipped to the screen: with a font 8 wide, columns 9..31 are pixels
    // 72..255.
    const int fw = ex_font->width, fh = ex_font->height;
    const int x0 = std::max(0, f.left * fw), y0 = std::max(0, f.top * fh);
    const int x1 = std::min(ex_hdots - 1, (f.right + 1) * fw - 1);
    const int y1 = std::min(ex_vdots - 1, (f.bottom + 1) * fh - 1);
    if (x1 < x0 || y1 < y0) return tk_fail(E_GRAPHICS_MODE), nullptr;
    FullViewport full;
    // Rows per strip: as many as keep one image below 32,767 bytes.
    const unsigned one = imagesize(x0, y0, x1, y0);
    // The sizes of one and two rows give the bytes per row and the fixed header. With 320 per row
    // and a header of 6, a strip gets 32760 / 320 = 102 rows.
    const unsigned per_row = imagesize(x0, y0, x1, y0 + 1) - one;
    const unsigned header = one - per_row;
    int strip_rows = per_row ? int((32766 - header) / per_row) : 1;
    // At least one row, or the loop below would not advance.
    strip_rows = std::max(1, strip_rows);
    GraphSaveRec* first = nullptr;
    GraphSaveRec** tail = &first;
    for (int y = y0; y <= y1; y += strip_rows) {
        const int ye = std::min(y1, y + strip_rows - 1);
        GraphSaveRec* s = new (std::nothrow) GraphSaveRec{};
        if (!s) {
            free_strips(first);
            return tk_fail(E_NO_MEMORY), nullptr;
        }
        s->size = imagesize(x0, y, x1, ye);
        s->data = new (std::nothrow) uint8_t[s->size];
        if (!s->data) {
            // This strip is not linked yet, so free_strips would miss it.
            delete s;
            free_strips(first);
            return tk_fail(E_NO_BUFFER_MEMORY), nullptr;
        }
        s->width = int16_t(x1 - x0 + 1);
        s->height = int16_t(ye - y + 1);
        s->left = int16_t(x0);
        s->top = int16_t(y);
        getimage(x0, y, x1, ye, s->data);
        *tail = s;
        tail = &s->next;
    }
    // Registered only once complete, so g_restore never meets a partial chain.
    live_saves.push_back(first);
    return first;
}

// Puts the pixels back where they were taken, even if the window has moved since. The save stays
// registered and can be restored again.
int16_t g_restore(Graph_Save save) {
    TkOp op(OP_G_RESTORE);
    if (!registered(save)) return tk_fail(E_RESTORE_SAVE);
    FullViewport full;
    s_hidepointer();
    for (GraphSaveRec* s = save; s; s = s->next)
        putimage(s->left, s->top, s->data, COPY_PUT);
    s_showpointer();
    return 0;
}

int16_t g_free(Graph_Save save) {
    TkOp op(OP_G_FREE);
    if (!registered(save)) return tk_fail(E_NOT_REGISTERED);
    // Unregistered before the strips are freed, so live_saves keeps no pointer to freed memory.
    live_saves.erase(std::find(live_saves.begin(), live_saves.end(), save));
    free_strips(save);
    return 0;
}

// Hot keys: handlers that take a key before the program reads it, for the whole program or
// while a window has the focus.
#include <algorithm>
#include <vector>

#include "toolkit/events.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/region.h"
#include "toolkit/internal/reset.h"

namespace {

enum : int16_t { OP_K_ACTIVATE = 304, OP_K_DEACTIVATE = 305 };

struct HotKey {
    Uword key;
    int16_t busy;
    K_Handler handler;
    WindowRec* window;
};
std::vector<HotKey> hotkeys; // sorted by key
bool hotkeys_on = false;

} // namespace

bool tk_hotkey_take(Uword key) {
    if (!hotkeys_on) return false;
    auto it = std::lower_bound(hotkeys.begin(), hotkeys.end(), key,
                               [](const HotKey& h, Uword k) { return h.key < k; });
    for (; it != hotkeys.end() && it->key == key; ++it) {
        if (it->busy) continue;
        // A window-bound hot key works while its window or one of its ancestors has the focus.
        if (it->window && !(ex_focus && tk_within(it->window, ex_focus))) continue;
        const size_t index = size_t(it - hotkeys.begin());
        K_Handler handler = it->handler;
        ++it->busy;
        handler(key);
        // The handler may have added or removed hot keys; find this one again by its place.
        if (index < hotkeys.size() && hotkeys[index].key == key &&
            hotkeys[index].handler == handler)
            --hotkeys[index].busy;
        return true;
    }
    return false;
}

void tk_hotkeys_forget(WindowRec* w) {
    hotkeys.erase(std::remove_if(hotkeys.begin(), hotkeys.end(),
                                 [w](const HotKey& h) { return h.window == w && h.busy == 0; }),
                  hotkeys.end());
    for (HotKey& h : hotkeys)
        if (h.window == w) h.window = nullptr; // running now: unbind, it goes with its handler
}

int16_t k_activate(int key, K_Handler handler, Window window) {
    TkOp op(OP_K_ACTIVATE);
    if (key == -1) {
        hotkeys_on = true;
        return 0;
    }
    if (!handler) return tk_fail(E_NO_FUNCTION);
    if (window && !tk_valid(window)) return tk_fail(E_NOT_WINDOW);
    const HotKey h{Uword(key), 0, handler, window};
    auto it = std::upper_bound(hotkeys.begin(), hotkeys.end(), h.key,
                               [](Uword k, const HotKey& x) { return k < x.key; });
    try {
        hotkeys.insert(it, h);
    } catch (...) {
        return tk_fail(E_NO_MEMORY);
    }
    return 0;
}

int16_t k_deactivate(int key, Window window) {
    TkOp op(OP_K_DEACTIVATE);
    if (key == -1) {
        hotkeys_on = false;
        return 0;
    }
    const size_t before = hotkeys.size();
    hotkeys.erase(std::remove_if(hotkeys.begin(), hotkeys.end(),
                                 [&](const HotKey& h) {
                                     return h.key == Uword(key) && h.busy == 0 &&
                                            (!window || h.window == window);
                                 }),
                  hotkeys.end());
    return hotkeys.size() < before ? 0 : -1;
}

// Hot keys bound to a window went with it; the rest go here.
void tk_reset_hotkeys() {
    std::vector<HotKey>().swap(hotkeys);
    hotkeys_on = false;
}

// Mouse regions, hot keys and scroll bars shared inside the toolkit.
#pragma once
#include <cstdint>

#include "toolkit/events.h"
#include "toolkit/internal/window.h"

// A mouse region of a window (list newest first). Coordinates are buffer cells; values from
// 0x7000 up are anchored to the far edges (0x7FFF the buffer width or height, 0x7FFE the view's
// last column or row, 0x7FFD the one before, ...).
struct RegionRec {
    RegionRec* next;
    int16_t left, top, right, bottom;
    Uword code;        // event code it answers
    int16_t busy;      // raised while its handler runs
    void* item;        // copied into Mouse_State::control
    S_Handler handler; // one of the two handlers, or neither
    S_IntHandler ihandler;
    int16_t borderpos; // 1..7: a border glyph of s_button (the rectangle is unused)
    uint32_t serial;   // tells a region apart from a later one at the same address
};

// Adds a region (coordinates stored as given, anchors and swaps applied). Null handlers are
// allowed here (a region that only names its item). 0, or -1 with E_NO_MEMORY.
int16_t tk_region_add(WindowRec* w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                      Uword code, S_Handler handler, S_IntHandler ihandler, void* item);
// Removes every region of the window that names the item.
void tk_region_remove_item(WindowRec* w, const void* item);
// Offers an event to the regions of its window: fills `control` from a matching region and
// runs its handler (when the focus allows). True when a handler ran and so consumed it.
bool tk_region_offer(Mouse_State* state);
// Window and buffer cell under screen pixel (x, y), as events are located.
void tk_locate(int x, int y, Window* window, int16_t* col, int16_t* row);
// Pixels of a character cell (never below 1).
int16_t tk_cellw();
int16_t tk_cellh();
// Present pointer: pixels and buttons.
void tk_pointer(int* x, int* y, int* buttons);
// Waits without spinning until input arrives or `usec` passes (-1: only input).
void tk_wait(int64_t usec);
// True when `w` is `ancestor` or one of its sub-windows (at any depth).
bool tk_within(const WindowRec* w, const WindowRec* ancestor);
// Forgets the scroll-bar records of a window that is closing (as bar or as owner).
void tk_scrollbars_forget(WindowRec* w);
// Hands a key to its hot key: true when one took it (its handler ran).
bool tk_hotkey_take(Uword key);
// A closing window's hot keys go (a running one is unbound and goes with its handler).
void tk_hotkeys_forget(WindowRec* w);
// Deletes every region of a closing window.
void tk_regions_free(WindowRec* w);

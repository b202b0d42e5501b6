// Keyboard and mouse events: the key ring, the idle hook, hot keys, the mouse, the event queue,
// mouse regions, window dragging and scroll bars. All input reaches the program as one stream
// of 16-bit codes: keys (character, or scan code * 256), mouse events (0xF000 and above) and
// codes posted by controls.
#pragma once
#include <cstdint>

#include "toolkit/keys.h"
#include "toolkit/settings.h"
#include "toolkit/windows.h"

// The event record that s_getkey fills for every code it returns.
struct Mouse_State {
    uint16_t event_code; // the code
    Window window;       // mouse: topmost window under the pointer; key: the focus window
    void* control;       // item named by the mouse region that matched (a Control), else null
    int16_t x, y;        // pointer in pixels (key: x = -1, y = 0)
    int16_t col, row;    // pointer cell in the window's buffer (-1 when no window; key: 0)
    int16_t buttons;     // button state: bit 0 left, bit 1 right, bit 2 middle
    int16_t count;       // press / release events: the driver's count since last asked
    uint32_t time;       // milliseconds since midnight when the event was taken
};
using mouse_state = Mouse_State;

// Idle hook: called with the key and event counters whenever the keyboard is polled empty.
typedef void (*K_Idle)(long keycount, long eventcount);
// Hot-key handler: called with the key it takes.
typedef void (*K_Handler)(Uword key);
// Mouse-region and scroll-bar handler: called with the event it consumes.
typedef void (*S_Handler)(Mouse_State* state);
// Handlers that answer a result (s_wmove, s_wsize) may be installed as regions too.
typedef int16_t (*S_IntHandler)(Mouse_State* state);

// Mouse driver state of the toolkit (the cell size is ex_cell_width / ex_cell_height).
struct Mouse_Info {
    int16_t buttons;          // number of mouse buttons, 0 before s_open
    int16_t lastcol, lastrow; // screen cell of the last queued event (-1: none)
    int16_t visible;          // pointer-visible count (negative: hidden)
    int16_t on;               // mouse input switched on
};

extern uint32_t ex_keycount;   // keys read from the system
extern uint32_t ex_eventcount; // mouse events queued
extern K_Idle ex_idle;
extern Window ex_focus;
extern Mouse_Info ex_mouse;

// Keyboard.
int16_t k_ready();              // 1 when a key waits (after hot keys); runs the idle hook
Uword k_getkey();               // waits for the next key no hot key takes
int16_t k_ungetkey(Uword code); // in front of the ring; E_KEYRING_FULL when full
int16_t k_addkey(Uword code);   // at the end of the ring; E_KEYRING_FULL when full
int16_t k_flush();              // empties the ring and drops every key the system holds
K_Idle k_idle(K_Idle function); // installs the idle hook (null removes); returns the old one
// Adds a hot key; key -1 switches hot keys on. Errors E_NO_FUNCTION, E_NOT_WINDOW,
// E_NO_MEMORY.
int16_t k_activate(int key, K_Handler handler, Window window);
// Removes the hot keys with that code for that window (null: for any window); -1 switches
// hot keys off again.
int16_t k_deactivate(int key, Window window = nullptr);

// Mouse and the event stream.
int16_t s_open(); // -1 when no mouse driver answers
int16_t s_close();
int16_t s_on();
int16_t s_off();
int16_t s_keyready();                 // polls the mouse, queues its events; 1 when an event waits
Uword s_getkey(Mouse_State* state);   // next code of the stream, record filled
Uword s_getclick(Mouse_State* state); // the same without region handling
// Waits for a key and returns it; the mouse events that come meanwhile are dropped. What a
// "[Press Any Key]" box waits for: a click is no key, and one left queued behind the box acted
// on the screen beneath once a key had closed it.
Uword s_waitkey();
int s_ungetkey(Mouse_State* state);                 // in front of the queue: its code, -1 when full
int s_send_message(Uword code, Mouse_State* state); // at the end: the code, -1 when full
void s_showpointer();
void s_hidepointer();
int16_t s_wlimit(Window window); // confine the pointer to the view (null: whole screen)

// Mouse regions (buffer cells; 0x7000 and above anchor to the far edges, see region.h).
int16_t s_activate(Window window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   S_Handler handler, Uword event_code);
int16_t s_activate(Window window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   S_IntHandler handler, Uword event_code);
int16_t s_activate(Window window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   decltype(nullptr) handler, Uword event_code);
// Removes the region with that rectangle and code (code 0: every region with the rectangle).
int16_t s_deactivate(Window window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                     Uword event_code);

Window s_setfocus(Window window);               // returns the previous focus
Window s_getwindow(int16_t* col, int16_t* row); // window and buffer cell under the pointer
int16_t s_dblclick(Mouse_State* press, uint32_t limit_ms);
int16_t s_getstate(Mouse_State* state);
int16_t s_setpos(int16_t col, int16_t row); // screen cell
int16_t s_wmove(Mouse_State* press);        // drags the press's window while held
int16_t s_wsize(Mouse_State* press);        // resizes its view while held
// What the program draws in pixels under its windows lives in no cell, so a window dragged
// off it would leave a hole: after each step of a drag s_wmove calls `repaint` to draw it
// again, then draws the dragged window anew over whatever that drew. Null: no such drawing.
void s_pixelrepaint(void (*repaint)());
// While held with the pointer outside the press's window view, scrolls it a line towards the
// pointer.
int16_t s_outside_scroll(Mouse_State* press);

// Scroll bars: a one-cell sub-window on the right (vertical 1) or bottom (0) border.
Window s_scrollbar(Window window, int16_t vertical, S_Handler handler);
// The bar's thumb cell (from 1) for a track of n cells and a range of r lines.
int16_t s_thumbcell(int16_t position, int16_t n, int16_t r);
// The scroll position a pointed bar cell (from the bar's first cell) stands for.
int16_t s_thumbpos(int16_t cell, int16_t n, int16_t r);
// Redraws the window's scroll bars after its scroll position changed.
void s_scrollbar_update(Window window);

// A clickable glyph on the border: position 1 top-left, 2 top-right, 3 bottom-right,
// 4 bottom-left, 5 first top cell, 6 second-to-last top cell, 7 last top cell. Colour
// negative: the border colour. A press with event_code (0: a left press) on it calls the
// handler. Errors E_NO_BORDER, E_BORDER_POSITION, E_NO_FUNCTION.
int16_t s_button(Window window, int16_t position, int16_t character, int16_t colour,
                 Uword event_code, S_Handler handler);

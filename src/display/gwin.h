// The program's frame: the screen settings, the main window, the graphics area inside it and
// the area's pixel edges. Start-up and the tests that need the program's screen share these.
#pragma once
#include <cstdint>

#include "toolkit/settings.h"
#include "toolkit/windows.h"

extern Window mainwin, gwindow;
// Settings saved while the borderless graphics area is opened.
extern Defaults tmpdef;
// Pixel edges of the graphics area, set by initgwin.
extern int16_t oleft, otop, oright, obottom;

// The toolkit's screen settings of the program, before the mouse is started: graphics mode 6
// (640x350) drawn with the 8x14 ROM font, fast hide, and the 80x50 text geometry.
void screensettings();
// Opens the main window `mainwin` and, inside it, the borderless graphics area `gwindow`; the
// settings are as before afterwards. False when either window does not open.
bool openframe();
// Records the graphics area's pixel edges and restarts the trend traces.
void initgwin();

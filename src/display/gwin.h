// The main window, the graphics area inside it and the area's pixel edges.
#pragma once
#include <cstdint>

#include "toolkit/windows.h"
#include "toolkit/settings.h"

extern Window mainwin, gwindow;
// Settings saved while the borderless graphics area is opened.
extern Defaults tmpdef;
// Pixel edges of the graphics area, set by initgwin.
extern int16_t oleft, otop, oright, obottom;

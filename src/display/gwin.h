// The main window, the graphics area inside it and the area's pixel edges.
#pragma once
#include <cstdint>

#if __has_include("toolkit/windows.h")
#include "toolkit/windows.h"
#else
typedef struct WindowRec* Window;
#endif
#if __has_include("toolkit/settings.h")
#include "toolkit/settings.h"
#else
struct Defaults;
#endif

extern Window mainwin, gwindow;
// Settings saved while the borderless graphics area is opened.
extern Defaults tmpdef;
// Pixel edges of the graphics area, set by initgwin.
extern int16_t oleft, otop, oright, obottom;

#include "display/gwin.h"

Window mainwin = nullptr;
Window gwindow = nullptr;
Defaults tmpdef;
int16_t oleft = 0, otop = 0, oright = 0, obottom = 0;

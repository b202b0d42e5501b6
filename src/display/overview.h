// The plant overview picture and the mouse handler of the graphics area.
#pragma once

#if __has_include("sim/plant.h")
#include "sim/plant.h"
#else
struct plantdef;
#endif
#if __has_include("toolkit/events.h")
#include "toolkit/events.h"
#else
struct Mouse_State;
#endif

void setoview(plantdef* plant);
void updoview(plantdef* plant);
void updnums(plantdef* plant);
void drawpump(int x, int y, int state);
void drawvalve(int x, int y, int state);
void mcursor();
void mshow(Mouse_State* state);
void mcur(int x, int y);

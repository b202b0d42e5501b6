// The plant overview picture and the mouse handler of the graphics area.
#pragma once

#include "sim/plant.h"
#include "toolkit/events.h"

void setoview(plantdef* plant);
void updoview(plantdef* plant);
void updnums(plantdef* plant);
void drawpump(int x, int y, int state);
void drawvalve(int x, int y, int state);
void mcursor();
void mshow(Mouse_State* state);
void mcur(int x, int y);

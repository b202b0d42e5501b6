// The mouse driver: positions in screen pixels, buttons 0 left, 1 right, 2 middle.
#pragma once

namespace pc {
// Reset: returns true when a mouse is installed (false with KORVAL_MOUSE=none) and stores the
// button count. Hides the pointer (counter -1), centres it, ranges = whole screen.
bool mouse_reset(int* buttons);
void mouse_show();    // counter + 1 (not above 0); the pointer is drawn at 0
void mouse_hide();    // counter - 1
bool mouse_visible(); // counter == 0
// Position and button bits (1 left, 2 right, 4 middle).
void mouse_get(int* x, int* y, int* buttons);
void mouse_set_pos(int x, int y);
// Press (or release) information for one button: current button bits; count of presses
// (releases) since last asked, reset by the call; position at the last one.
int mouse_press_info(int button, int* count, int* x, int* y);
int mouse_release_info(int button, int* count, int* x, int* y);
// Confinement: reported positions are held inside [min, max]. A press counts only where the
// host's pointer lies within the press area, which each range call makes the range itself.
void mouse_set_xrange(int min, int max);
void mouse_set_yrange(int min, int max);
// Widens the press area beyond the ranges: a range of cells ends at its last cell's first pixel,
// its area at the cell's last pixel.
void mouse_set_press_area(int xmin, int xmax, int ymin, int ymax);
// Motion counters since last asked.
void mouse_motion(int* dx, int* dy);
} // namespace pc

// The graphics library: lines, shapes, fills, text and images on the adapter's framebuffer.
// Coordinates are relative to the viewport and clipped to it when clipping is on; end points
// and corners are inclusive; text's top-left corner is at the given point, 8x8 per character.
#pragma once
#include <cstdint>

// Drivers and modes.
enum { DETECT = 0, EGA = 3, VGA = 9, HERCMONO = 7, MCGA = 2 };
enum { EGALO = 0, EGAHI = 1, VGALO = 0, VGAMED = 1, VGAHI = 2, HERCMONOHI = 0, MCGAHI = 5 };
enum { grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grInvalidMode = -10 };
enum { EMPTY_FILL = 0, SOLID_FILL = 1 };
enum { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };

struct viewporttype {
    int left, top, right, bottom;
    int clip;
};

// Registers the built-in EGA/VGA driver; returns its driver number (>= 0).
int register_egavga_driver();
// Starts the library: sets the adapter's graphics mode for driver/mode, viewport = screen,
// colour 15, solid fill in colour 15. `path` is the driver directory (unused: the driver is
// built in). Result in graphresult().
void initgraph(int* driver, int* mode, const char* path);
int graphresult(); // last result, reset to grOk when read
void closegraph();
int getmaxx();
int getmaxy();

void setviewport(int left, int top, int right, int bottom, int clip);
void getviewsettings(viewporttype* vp);
void clearviewport();
void cleardevice();

void setcolor(int color);
int getcolor();
void setbkcolor(int color);
int getbkcolor();
void setfillstyle(int pattern, int color);

void putpixel(int x, int y, int color);
int getpixel(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom); // fill only, no outline
void circle(int x, int y, int radius);
// Degrees counter-clockwise from three o'clock.
void arc(int x, int y, int stangle, int endangle, int radius);
// numpoints points as x,y pairs: numpoints - 1 segments.
void drawpoly(int numpoints, const int* polypoints);
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);  // 8 per character
int textheight(const char* text); // 8

// Image save: header (width - 1, height - 1 as 16-bit words) then one byte per pixel.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

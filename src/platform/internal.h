// Shared state between the platform's parts; nothing above the platform includes this.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc::detail {

// Fresh state for a new host run (tests start every host afresh).
void video_reset();
void graphics_reset();
void keyboard_reset();
void mouse_reset_state();
void clock_reset(bool virtual_time);

// Clock: virtual time only moves through clock_advance.
bool clock_is_virtual();
void clock_advance(uint64_t usec);

// Keyboard ring filled by the hosts; PC codes (character, or scan code * 256).
void kb_push(int code);
bool kb_empty();

// Every key or mouse event the hosts deliver raises this serial.
uint64_t input_serial();
void note_input();

// Mouse events from the hosts, in screen pixels.
void mouse_host_move(int x, int y);
void mouse_host_button(int button, bool down);
// A scripted mouse event counts as read once the program has asked the driver anything.
bool mouse_unread();
void mouse_set_unread(bool unread);
void mouse_on_mode_change();
void mouse_pointer(int* x, int* y, bool* visible);

void host_ensure_started();

// The whole screen as colour indices (text modes rendered with the font), and its size.
void render_screen(std::vector<uint8_t>* pixels, int* width, int* height);
// The cell grid as the screen shows it (text memory in text modes, remembered cells in
// graphics modes), for text dumps.
void screen_cells(std::vector<uint16_t>* cells, int* columns, int* rows);

bool write_png(const std::string& path, const std::vector<uint8_t>& indices, int width, int height,
               bool two_colour);

} // namespace pc::detail

namespace pc::detail {
// The sdl host's frame path, for its benchmark: converts and uploads the screen and, with
// `show`, scales it into the window and presents. False when the sdl host is not running.
bool sdl_draw_frame(bool show);
// How the sdl host shows its picture: "window surface" or "renderer <name>".
const char* sdl_renderer_name();
} // namespace pc::detail

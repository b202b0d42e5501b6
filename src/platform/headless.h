// Direct control of the headless host, for tests: no environment variables needed.
#pragma once
#include <cstdint>
#include <string>

namespace pc {
// Stops any running host and starts the headless one with fresh state: adapter in mode 3,
// graphics library closed, empty keyboard, mouse reset and centred, virtual clock at 0,
// no script, no wake-up time, no quit hook.
void headless_start();
// Queues one key: its character, or scan code * 256 for an extended key (F1 = 0x3B00).
void headless_key(int pc_code);
// Moves the mouse to screen pixel (x, y), then sets the buttons (bit 0 left, 1 right,
// 2 middle): each change is a press or release there.
void headless_mouse(int x, int y, int buttons);
// Moves the virtual clock forward.
void headless_advance(uint64_t usec);
// Loads a script from text, to be taken line by line as the program polls for input.
// False with a message (naming the line) when a line is malformed; nothing is loaded then.
bool headless_load_script(const std::string& text, std::string* error);
// True when every line of the loaded script has been taken and its input read.
bool headless_script_done();
// Lines of the script taken so far.
int headless_script_lines_taken();
} // namespace pc

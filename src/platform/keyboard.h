// Console keyboard: reads without waiting.
#pragma once
#include <cstdint>

namespace pc {
bool kb_hit(); // a key is waiting
// Next key: its character, or 0 and then (on the next call) the scan code for an extended key;
// -1 when nothing waits.
int kb_getch();
// Time of day in BIOS ticks since midnight (18.2065 per second), from the clock below.
uint32_t kb_ticks();
} // namespace pc

// Code page 437 <-> Unicode, for text dumps of the screen and typed script text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {
extern const uint16_t kCp437Unicode[256];
// The code page 437 character of a Unicode code point; -1 when it has none.
int unicode_to_cp437(uint32_t cp);
std::string cp437_to_utf8(uint8_t ch);
// False when the text is not valid UTF-8 or holds a character code page 437 lacks.
bool utf8_to_cp437(const std::string& text, std::vector<uint8_t>* out);
} // namespace pc

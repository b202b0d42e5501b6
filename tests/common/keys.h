// Keys typed into the headless host, as a user at the keyboard would.
#pragma once
#include <initializer_list>
#include <string>

#include "platform/headless.h"

namespace testutil {

// Each code: a character, or a scan code times 256 for an extended key.
inline void keys(std::initializer_list<int> codes) {
    for (int c : codes)
        pc::headless_key(c);
}
// Each character of the text as a key.
inline void type(const std::string& text) {
    for (char c : text)
        pc::headless_key(static_cast<unsigned char>(c));
}

} // namespace testutil

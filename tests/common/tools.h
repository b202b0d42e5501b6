// Whether a program the live tests drive is installed.
#pragma once
#include <cstdlib>
#include <string>

namespace testutil {

inline bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

} // namespace testutil

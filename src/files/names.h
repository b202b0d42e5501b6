// Names held either as fixed char arrays or as std::string: one way to read and set them.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

namespace files_detail {
inline const char* cstr(const char* s) {
    return s;
}
inline const char* cstr(const std::string& s) {
    return s.c_str();
}

template <std::size_t N> inline void setname(char (&dst)[N], const char* src) {
    std::strncpy(dst, src, N - 1);
    dst[N - 1] = '\0';
}
inline void setname(std::string& dst, const char* src) {
    dst = src;
}
} // namespace files_detail

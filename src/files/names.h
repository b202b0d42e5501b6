// Names held either as fixed char arrays or as std::string: one way to read and set them.
#pragma once
#include <cctype>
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

// Whether `name` ends in the extension `ext` (such as ".csv"), letters in either case.
inline bool hasextension(const char* name, const char* ext) {
    const std::size_t n = std::strlen(name), e = std::strlen(ext);
    if (n < e) return false;
    for (std::size_t k = 0; k < e; ++k) {
        const unsigned char a = static_cast<unsigned char>(name[n - e + k]);
        const unsigned char b = static_cast<unsigned char>(ext[k]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

template <std::size_t N> inline void setname(char (&dst)[N], const char* src) {
    std::strncpy(dst, src, N - 1);
    dst[N - 1] = '\0';
}
inline void setname(std::string& dst, const char* src) {
    dst = src;
}
} // namespace files_detail

// Reading the program's text dumps: one UTF-8 character per screen cell.
#pragma once
#include <cstddef>
#include <string>

namespace testutil {

// Cells c .. c + n - 1 of a UTF-8 row of a text dump, as UTF-8.
inline std::string cells(const std::string& row, int c, int n) {
    std::string out;
    int cell = 0;
    for (size_t i = 0; i < row.size(); ++cell) {
        size_t len = 1;
        const unsigned char b = static_cast<unsigned char>(row[i]);
        if (b >= 0xF0)
            len = 4;
        else if (b >= 0xE0)
            len = 3;
        else if (b >= 0xC0)
            len = 2;
        if (cell >= c && cell < c + n) out += row.substr(i, len);
        i += len;
    }
    return out;
}

} // namespace testutil

// Runs the korval binary headless in a fresh directory and reads back its screenshots.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../common/text.h"

struct KorvalRun {
    int status = -1; // exit status of the program
    std::string out; // what it printed
    std::string dir; // its working directory, holding the screenshots
    // The directory runkorval made, removed with the last copy of the run.
    std::shared_ptr<const void> owned;
    std::string file(const std::string& name) const; // contents of a file it wrote
    // The 25 rows of a text dump, each as UTF-8.
    std::vector<std::string> text(const std::string& name) const;
};

// Runs korval with `script` (lines of the input script) and arguments, seed 1. `files` are
// (name, contents) pairs put into the directory first.
KorvalRun runkorval(const std::string& script, const std::vector<std::string>& args = {},
                    const std::vector<std::pair<std::string, std::string>>& files = {},
                    const std::vector<std::string>& env = {});

// A screenshot as colour indices 0..15 (matched against the standard palette).
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    bool ok() const { return width > 0; }
    int at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    // Number of pixels of colour c in the rectangle (inclusive).
    int count(int left, int top, int right, int bottom, int c) const;
    // Reads text drawn in the 8x8 graphics font at (x, y) in colour c, n characters; '?' for
    // a cell that matches no glyph.
    std::string read(int x, int y, int n, int c) const;
};
Shot readshot(const std::string& path);

// The cells of row r from column c, n cells, of a text dump row (UTF-8 aware).
using testutil::cells;

// Script lines that drive the program as a user would.
// A click in the middle of the button whose frame starts at window cell (col, row).
inline std::string clickbutton(int col, int row) {
    return "click " + std::to_string((col + 1) * 8 + 12) + " " +
           std::to_string((row + 1) * 14 + 7) + "\n";
}
// n presses of the Down key: the focus moves n fields on.
inline std::string downs(int n) {
    std::string s;
    for (int k = 0; k < n; ++k)
        s += "key Down\n";
    return s;
}
// Starts editing the focused field, types `text` from its first position and ends the edit.
inline std::string edit(const std::string& text) {
    return "key Space\nkey Ctrl-Home\ntype " + text + "\nkey Enter\n";
}
// The Save command: writes the plant's image to NAME.dat.
inline std::string save(const std::string& name) {
    return clickbutton(14, 22) + "type " + name + "\nkey Enter\nkey Enter\n";
}
// Names of the image fields in which two configuration images differ, except the trend
// bookkeeping (plotx, gbuffndx) that restarting the traces rewrites.
std::string differing(const std::string& x, const std::string& y);
// Whether any row of a text dump holds `text`.
inline bool shows(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

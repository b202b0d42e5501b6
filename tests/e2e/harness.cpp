/*
 * Starts the korval binary through the shell and turns what it leaves behind into values tests can
 * compare. runkorval fills a temporary directory, runs the program there and returns a KorvalRun,
 * whose shared owner keeps that directory alive while its files are read. Screenshots from it go
 * through readshot, which maps pixels to palette indices for Shot's queries.
 */
#include "harness.h"

#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../common/files.h"
#include "../common/font8x8.h"
#include "../common/tempdir.h"
#include "platform/fonts.h"
#include "platform/video.h"
#include "sim/image.h"

namespace {
using testutil::read_file;
using testutil::write_file;

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string shellquoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}
} // namespace

std::string KorvalRun::file(const std::string& name) const {
    return read_file(dir + "/" + name);
}

std::vector<std::string> KorvalRun::text(const std::string& name) const {
    std::vector<std::string> rows;
    std::stringstream s(file(name));
    std::string line;
    while (std::getline(s, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(line);
    }
    // Pads a short dump with empty rows and cuts a long one, so rows[0] to rows[24] can be indexed
    // whatever was written.
    rows.resize(25);
    return rows;
}

KorvalRun runkorval(const std::string& script, const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& files,
                    const std::vector<std::string>& env) {
    KorvalRun run;
    auto made = std::make_shared<const testutil::TempDir>("korval_e2e");
    if (!made->ok()) return run;
    run.dir = made->str();
    run.owned = made;
    write_file(run.dir + "/script.txt", script);
    for (const auto& [name, data] : files)
        write_file(run.dir + "/" + name, data);
    // A run that hangs is stopped and fails on its status (124) instead of holding the suite.
    std::string cmd = "cd " + shellquoted(run.dir) +
                      " && timeout -k 5 300 env KORVAL_VIDEO=headless KORVAL_SCRIPT=script.txt"
                      " KORVAL_SEED=1";
    // These follow the defaults on env's command line, where a later assignment wins, so
    // KORVAL_SEED=2 here replaces the seed 1.
    for (const std::string& e : env)
        cmd += " " + shellquoted(e);
    cmd += " " + shellquoted(KORVAL_BINARY);
    for (const std::string& a : args)
        cmd += " " + shellquoted(a);
    cmd += " > out.txt 2>&1 < /dev/null";
    const int rc = std::system(cmd.c_str());
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    run.out = run.file("out.txt");
    return run;
}

std::string differing(const std::string& x, const std::string& y) {
    std::string names;
    for (const imagefield& f : imagefields()) {
        const std::string name = f.name;
        if (name.ends_with(".plotx") || name.ends_with(".gbuffndx")) continue;
        // Size in bytes: an f64 field with count 3 compares 24. An offset beyond the end of x or y
        // makes compare throw std::out_of_range.
        const std::size_t len = (f.type == imagetype::f64 ? 8u : 2u) * f.count;
        if (x.compare(f.offset, len, y, f.offset, len) != 0) names += name + " ";
    }
    return names;
}

Shot readshot(const std::string& path) {
    Shot shot;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return shot;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // The size is set only after this succeeds, so a failed read leaves width 0 and ok() false.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return shot;
    shot.width = static_cast<int>(image.width);
    shot.height = static_cast<int>(image.height);
    shot.px.resize(static_cast<size_t>(shot.width) * shot.height);
    for (size_t i = 0; i < shot.px.size(); ++i) {
        const uint32_t c =
            (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
        // 255 marks a colour outside the palette.
        int found = 255;
        for (int k = 0; k < 16; ++k)
            if (pc::kPalette[k] == c) found = k;
        shot.px[i] = static_cast<uint8_t>(found);
    }
    return shot;
}

// Coordinates beyond the picture count as no match; the bounds test must precede at(), which
// checks nothing.
int Shot::count(int left, int top, int right, int bottom, int c) const {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (x >= 0 && y >= 0 && x < width && y < height && at(x, y) == c) ++n;
    return n;
}

std::string Shot::read(int x, int y, int n, int c) const {
    return testutil::read8x8([this](int px, int py) { return at(px, py); }, width, height, x, y, n,
                             c);
}

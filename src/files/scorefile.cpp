#include "files/scorefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "sim/plant.h"

using korval::responsefigures;
using korval::responsestart;

const char* const scoreheader =
    "time_s,tag,start,iae,ise,overshoot_pct,rise_s,settle_s,peak_dev,recovery_s,travel";

namespace {
// Fixed decimals and a '.' whatever the locale; a value that is not finite stays empty.
void field(std::string& line, bool present, double v, int decimals = 4) {
    line += ',';
    if (!present || !std::isfinite(v)) return;
    char text[400]; // the largest number in fixed notation takes 309 digits and its decimals
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) line.append(text, r.ptr);
}

bool writeall(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
// An empty file, or one that begins as score files and CSV logs do; lines added to another
// (a configuration named by mistake) would spoil it. One that cannot be read is taken as before.
bool takesscores(const char* path, const struct stat& st) {
    if (st.st_size == 0) return true;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    static const char kStart[] = "time_s,";
    char head[sizeof kStart - 1] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    return n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kStart, sizeof head) == 0;
}
} // namespace

std::string scoreline(double now, const char* tag, const responsefigures& f) {
    std::string line;
    // A time past every number (a huge rate from a damaged file) is written as the largest one.
    field(line, true, std::isinf(now) ? std::copysign(DBL_MAX, now) : now, 3);
    line.erase(0, 1); // no separator before the first field
    line += ',';
    line += tag;
    line += ',';
    line += korval::responsestartname(f.start);
    const bool any = f.start != responsestart::none;
    const bool step = f.start == responsestart::setpoint || f.start == responsestart::output;
    const bool load = f.start == responsestart::load;
    field(line, any, f.iae);
    field(line, any, f.ise);
    field(line, step, f.overshoot_pct);
    field(line, step && f.has_rise, f.rise_s);
    field(line, step && f.has_settle, f.settle_s);
    field(line, load, f.peak_dev);
    field(line, load && f.has_recovery, f.recovery_s);
    field(line, any, f.travel);
    return line;
}

bool appendscores(const char* path, double now, const korval::responsetracker& tracker) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !takesscores(path, st)) {
        ::close(fd);
        return false;
    }
    std::string text;
    if (st.st_size == 0) text = std::string(scoreheader) + "\n";
    for (int n = 0; n < 3; ++n)
        text += scoreline(now, looptags[n], tracker.figures(n)) + "\n";
    bool ok = writeall(fd, text);
    if (!ok) {
        // A short write (a full disk) is taken back, so the file keeps whole lines only.
        const int undone = ::ftruncate(fd, st.st_size);
        (void)undone;
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}

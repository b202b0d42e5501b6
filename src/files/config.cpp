#include "files/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "files/names.h"
#include "platform/files.h"
#include "sim/globals.h"
#include "sim/image.h"
#include "sim/plant.h"

static_assert(kConfigBytes == imagesize);

ConfigResult readconfig(const char* name) {
    if (!name || pc::search_path(name).empty()) return CONFIG_NOT_FOUND;
    // Opened without waiting: the name found may be another file than the one opened (a FIFO
    // here, a file of that name along PATH), and opening a FIFO would wait for a writer.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return CONFIG_UNREADABLE;
    // A directory (or a device) of that name opens, but holds no configuration.
    struct stat st{};
    std::FILE* f = nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(f = ::fdopen(fd, "rb"))) {
        ::close(fd);
        return CONFIG_UNREADABLE;
    }
    uint8_t image[kConfigBytes];
    std::size_t got = 0;
    while (got < kConfigBytes) {
        std::size_t n = std::fread(image + got, 1, kConfigBytes - got, f);
        if (n == 0) break;
        got += n;
    }
    // A short file is a short configuration; a read that failed is not one.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return CONFIG_UNREADABLE;
    // A short file changes only the bytes it holds, down to a part of one number.
    decodeimage(image, got);
    files_detail::setname(fname, name);
    return CONFIG_OK;
}

void loadcmdfile(const char* fnam) { readconfig(fnam); }

bool writeimage(std::FILE* f) {
    uint8_t image[kConfigBytes];
    encodeimage(image);
    if (std::fwrite(image, 1, kConfigBytes, f) != kConfigBytes) return false;
    return std::fflush(f) == 0 && !std::ferror(f);
}

ConfigResult saveconfig(const char* name) {
    // A typed name names a file in the current directory, never a path.
    if (!name || !*name || std::strchr(name, pc::kPathSep) || std::strchr(name, '\\'))
        return CONFIG_UNWRITABLE;

    // The new image goes to a temporary file beside the target and replaces the target only
    // once all of it is on the disk, so a failed save leaves the old file whole.
    std::string tmpl = std::string(".") + name + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return CONFIG_UNWRITABLE;
    struct stat st{};
    mode_t mode;
    if (::stat(name, &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ok = false;
    } else {
        ok = writeimage(f) && ok;
        ok = ::fsync(fd) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) ok = std::rename(tmpl.c_str(), name) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return CONFIG_UNWRITABLE;
    }
    files_detail::setname(fname, name);
    return CONFIG_OK;
}

std::string savename(const char* field) {
    std::string base;
    for (const char* p = field; *p && *p != '.' && *p != ' '; ++p) base += *p;
    return base + ".dat";
}

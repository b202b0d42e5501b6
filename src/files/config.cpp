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

ConfigResult readconfig(const char* name, bool* whole) {
    if (!name || !*name) return CONFIG_NOT_FOUND;
    // A name that exists but is no regular file (a directory, a FIFO, a device, a link to
    // one) or that its mode does not let this user read is there and cannot be read.
    struct stat named {};
    if (::stat(name, &named) == 0) {
        if (!S_ISREG(named.st_mode) || !pc::may_read(name)) return CONFIG_UNREADABLE;
    } else if (pc::search_path(name).empty()) {
        return CONFIG_NOT_FOUND;
    }
    // Opened without waiting: the name found may be another file than the one opened (a FIFO
    // here, a file of that name along PATH), and opening a FIFO would wait for a writer.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return CONFIG_UNREADABLE;
    // A directory (or a device) of that name opens, but holds no configuration.
    struct stat st {};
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
    if (whole) *whole = st.st_size == static_cast<off_t>(kConfigBytes);
    return CONFIG_OK;
}

void loadcmdfile(const char* fnam) {
    readconfig(fnam);
}

namespace {
struct KeptPlant {
    bool kept = false;
    uint8_t image[kConfigBytes];
    char name[fnamesize];
} exerciseplant;
} // namespace

void keepexerciseplant() {
    encodeimage(exerciseplant.image);
    files_detail::setname(exerciseplant.name, fname);
    exerciseplant.kept = true;
}

bool restoreexerciseplant() {
    if (!exerciseplant.kept) return false;
    decodeimage(exerciseplant.image, kConfigBytes);
    files_detail::setname(fname, exerciseplant.name);
    return true;
}

bool writeimage(std::FILE* f) {
    uint8_t image[kConfigBytes];
    encodeimage(image);
    if (std::fwrite(image, 1, kConfigBytes, f) != kConfigBytes) return false;
    return std::fflush(f) == 0 && !std::ferror(f);
}

namespace {
// A typed name names a file in the current directory: never a path, never "." or "..", and
// never a name whose base is empty (".dat" would be a hidden file).
bool savable(const char* name) {
    return name && *name && *name != '.' && !std::strchr(name, pc::kPathSep) &&
           !std::strchr(name, '\\');
}

mode_t newfilemode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
} // namespace

ConfigResult saveconfig(const char* name) {
    if (!savable(name)) return CONFIG_UNWRITABLE;
    // Through a symbolic link the link's target receives the configuration and the link
    // stays; everything below works on the target and its directory.
    const std::string target = pc::link_target(name);
    if (target.empty()) return CONFIG_UNWRITABLE;
    const size_t slash = target.rfind(pc::kPathSep);
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // A file there that is not a plain file (a FIFO, a device, a directory) or that its mode
    // protects is left alone, for root too; so is a folder the user may not write.
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || !pc::may_write(target.c_str())))
        return CONFIG_UNWRITABLE;
    if (!pc::may_write(dir.c_str())) return CONFIG_UNWRITABLE;

    // The new image goes to a temporary file beside the target and replaces the target only
    // once all of it is on the disk, so a failed save leaves the old file whole.
    std::string tmpl = dir + pc::kPathSep + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return CONFIG_UNWRITABLE;
    // The replacement keeps the old file's mode, and its owner where the saver may give it
    // away (root); otherwise the new file is the saver's.
    bool ok = !exists || ::fchown(fd, old.st_uid, old.st_gid) == 0 || errno == EPERM;
    ok = ::fchmod(fd, exists ? (old.st_mode & 07777) : newfilemode()) == 0 && ok;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ok = false;
    } else {
        ok = writeimage(f) && ok;
        ok = ::fsync(fd) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) ok = std::rename(tmpl.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return CONFIG_UNWRITABLE;
    }
    files_detail::setname(fname, name);
    return CONFIG_OK;
}

std::string savename(const char* field) {
    std::string base;
    for (const char* p = field; *p && *p != '.' && *p != ' '; ++p)
        base += *p;
    return base + ".dat";
}

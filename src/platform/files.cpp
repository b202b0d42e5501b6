// File-system services on POSIX: directory search, directories, PATH search.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

// Names are compared without case the way the C locale does it: ASCII letters only. Inline,
// as a large directory's sort and wildcard tests make millions of these.
inline int lower(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

// '*' any run of characters, '?' exactly one, compared without case.
bool glob(const char* p, const char* n) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '?' || (*p && *p != '*' && lower(*p) == lower(*n))) {
            ++p;
            ++n;
        } else if (*p == '*') {
            star = p++;
            resume = n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == 0;
}

bool has_dot(const char* s) {
    return std::strchr(s, '.') != nullptr;
}

bool fill(ffblk* blk) {
    if (blk->next_ >= blk->names_.size()) return false;
    blk->ff_name = blk->names_[blk->next_];
    blk->ff_attrib = blk->attrs_[blk->next_];
    blk->ff_fsize = blk->sizes_[blk->next_];
    ++blk->next_;
    return true;
}

// Whether this program may write the entry, from its status where that tells: on a read-only
// file system nothing, as root everything, as the owner the owner's write bit. Only other
// people's entries need the system's own test (group membership, access lists).
bool writable(int dirfd, const char* name, const struct stat& st, bool read_only_fs) {
    if (read_only_fs) return false;
    const uid_t me = geteuid();
    if (me == 0) return true;
    if (st.st_uid == me) return (st.st_mode & S_IWUSR) != 0;
    return faccessat(dirfd, name, W_OK, AT_EACCESS) == 0;
}

uint8_t attributes(int dirfd, const char* name, const struct stat& st, bool read_only_fs) {
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FA_DIREC;
    else if (!S_ISREG(st.st_mode))
        a |= FA_SYSTEM; // devices, pipes, sockets
    // Dot files are what Linux hides.
    if (name[0] == '.' && name[1] != '\0' && std::strcmp(name, "..") != 0) a |= FA_HIDDEN;
    if (!writable(dirfd, name, st, read_only_fs)) a |= FA_RDONLY;
    return a;
}

// Names without case first, then byte by byte; no copies.
int compare_names(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (int d = lower(a[i]) - lower(b[i])) return d;
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Entries whose directory record says they are no directory: a search for directories only
// need not look them up.
bool surely_not_directory(unsigned char type) {
    return type == DT_REG || type == DT_FIFO || type == DT_CHR || type == DT_BLK || type == DT_SOCK;
}

int search(const char* pathname, ffblk* blk, int attrib, bool directories_only) {
    if (!pathname || !blk) return -1;
    *blk = ffblk{};
    std::string path = pathname;
    size_t slash = path.rfind(kPathSep);
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty()) return -1;
    // Only a volume-label search: Linux volumes have none here.
    if (attrib == FA_LABEL) return -1;
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    const int fd = dirfd(d);
    struct statvfs vfs;
    const bool read_only_fs = fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
    struct Entry {
        std::string name;
        uint8_t attr;
        uint32_t size;
    };
    std::vector<Entry> found;
    bool root = dir == "/";
    while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        // The root lists no "." or "..": there is nothing above it to go to.
        if (root && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)) continue;
        if (directories_only && surely_not_directory(e->d_type)) continue;
        if (!wildcard_match(pattern.c_str(), name)) continue;
        struct stat st;
        if (fstatat(fd, name, &st, 0) != 0 && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (directories_only && !S_ISDIR(st.st_mode)) continue;
        uint8_t a = attributes(fd, name, st, read_only_fs);
        // Normal files always match; hidden, system and directory entries only on request.
        if (a & (FA_HIDDEN | FA_SYSTEM | FA_DIREC) & ~attrib) continue;
        uint32_t size = S_ISREG(st.st_mode)
                            ? uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX))
                            : 0;
        found.push_back({name, a, size});
    }
    closedir(d);
    // Directory order differs between file systems; a sorted list is the same everywhere.
    auto rank = [](const std::string& s) { return s == "." ? 0 : s == ".." ? 1 : 2; };
    std::sort(found.begin(), found.end(), [&](const Entry& a, const Entry& b) {
        const int ra = rank(a.name), rb = rank(b.name);
        if (ra != rb) return ra < rb;
        return compare_names(a.name, b.name) < 0;
    });
    blk->names_.reserve(found.size());
    blk->attrs_.reserve(found.size());
    blk->sizes_.reserve(found.size());
    for (auto& e : found) {
        blk->names_.push_back(std::move(e.name));
        blk->attrs_.push_back(e.attr);
        blk->sizes_.push_back(e.size);
    }
    return fill(blk) ? 0 : -1;
}

} // namespace

// Besides '*' and '?': "*.*" matches every name; "NAME.*" also matches NAME without an
// extension, and a pattern ending in '.' matches only names without one.
bool wildcard_match(const char* pattern, const char* name) {
    if (!pattern || !name) return false;
    if (std::strcmp(pattern, "*.*") == 0) return true;
    size_t n = std::strlen(pattern);
    if (n >= 2 && pattern[n - 2] == '.' && pattern[n - 1] == '*' && !has_dot(name)) {
        std::string stem(pattern, n - 2);
        if (glob(stem.c_str(), name)) return true;
    }
    if (n >= 1 && pattern[n - 1] == '.' && (n < 2 || pattern[n - 2] != '.')) {
        if (has_dot(name)) return false;
        std::string stem(pattern, n - 1);
        return glob(stem.c_str(), name);
    }
    return glob(pattern, name);
}

int findfirst(const char* pathname, ffblk* blk, int attrib) {
    return search(pathname, blk, attrib, false);
}

int finddirs(const char* pathname, ffblk* blk, int attrib) {
    return search(pathname, blk, attrib | FA_DIREC, true);
}

int findnext(ffblk* blk) {
    return blk && fill(blk) ? 0 : -1;
}

std::string current_dir() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return "/";
    std::string s = buf;
    while (s.size() > 1 && s.back() == kPathSep)
        s.pop_back();
    return s;
}

bool change_dir(const char* path) {
    return path && *path && chdir(path) == 0;
}

int current_drive() {
    return -1;
}
bool drive_present(int) {
    return false;
}

std::string search_path(const char* name) {
    if (!name || !*name) return "";
    auto is_file = [](const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    if (is_file(name)) return name;
    if (std::strchr(name, kPathSep)) return "";
    const char* env = std::getenv("PATH");
    std::string list = env ? env : "";
    size_t at = 0;
    while (at <= list.size()) {
        size_t colon = list.find(':', at);
        size_t len = colon == std::string::npos ? list.size() - at : colon - at;
        // An empty entry is the current directory.
        std::string full = len == 0 ? std::string("./") : list.substr(at, len);
        if (full.back() != kPathSep) full.push_back(kPathSep);
        full.append(name);
        if (is_file(full)) return full;
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    return "";
}

namespace {
bool may(const char* path, int how, mode_t bits) {
    if (!path || !*path || ::faccessat(AT_FDCWD, path, how, AT_EACCESS) != 0) return false;
    if (::geteuid() != 0) return true;
    struct stat st;
    return ::stat(path, &st) == 0 && (st.st_mode & bits) != 0;
}
} // namespace

bool may_read(const char* path) {
    return may(path, R_OK, 0444);
}
bool may_write(const char* path) {
    return may(path, W_OK, 0222);
}

std::string link_target(const char* name) {
    if (!name) return "";
    std::string path = name;
    // As many links as the system itself follows in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n <= 0 || size_t(n) >= to.size()) return "";
        to.resize(size_t(n));
        if (to[0] != kPathSep) {
            // A relative link is relative to the directory that holds it.
            const size_t slash = path.rfind(kPathSep);
            if (slash != std::string::npos) to = path.substr(0, slash + 1) + to;
        }
        path = to;
    }
    return "";
}

} // namespace pc

// Scratch directories for the file tests: a fresh temporary directory that becomes the
// current one, and (as root) small tmpfs mounts for full and read-only file systems.
#pragma once
#include <dirent.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../common/files.h"
#include "../common/tempdir.h"

namespace scratch {
namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
    return testutil::read_file(p);
}
inline void spit(const fs::path& p, const std::string& bytes) {
    testutil::write_file(p, bytes);
}
inline std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(dir))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// Everything under `root` without following links, by path relative to it: mode, the text
// of a link, the size and a hash of a file's contents (so a difference reads short).
inline void snapshot(const std::string& root, const std::string& rel,
                     std::map<std::string, std::string>& all) {
    DIR* d = ::opendir((root + "/" + rel).c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string r = rel.empty() ? name : rel + "/" + name;
        const std::string p = root + "/" + r;
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) continue;
        std::string what = std::to_string(st.st_mode);
        if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(p).string();
        if (S_ISREG(st.st_mode)) {
            const std::string bytes = slurp(p);
            what += " " + std::to_string(bytes.size()) + " bytes #" +
                    std::to_string(std::hash<std::string>{}(bytes));
        }
        all[r] = what;
        if (S_ISDIR(st.st_mode)) snapshot(root, r, all);
    }
    ::closedir(d);
}
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> all;
    snapshot(root.string(), "", all);
    return all;
}

// A new empty directory, current while the object lives.
class Dir : public testutil::TempDir {
  public:
    Dir() : TempDir("korval-files", true) {}
};

// A tmpfs of `bytes` bytes mounted on a new directory; ok() is false when mounting is not
// possible here (not root), and the test then skips.
class Tmpfs {
  public:
    explicit Tmpfs(const fs::path& where, size_t bytes) : path_(where) {
        fs::create_directory(path_);
        std::string opt = "size=" + std::to_string(bytes);
        ok_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, opt.c_str()) == 0;
    }
    ~Tmpfs() {
        if (ok_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool ok() const { return ok_; }
    bool make_readonly() {
        return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
    bool ok_ = false;
};

// A limit on the size of any file this process writes, with SIGXFSZ ignored as the program
// ignores it, so a write past the limit fails instead of ending the process. Both are put
// back when the object goes. ok() is false when the limit cannot be set.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        if (old_.rlim_max != RLIM_INFINITY && old_.rlim_max < bytes) return;
        oldsig_ = std::signal(SIGXFSZ, SIG_IGN);
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
        if (!ok_) std::signal(SIGXFSZ, oldsig_);
    }
    ~FileSizeLimit() {
        if (!ok_) return;
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldsig_);
    }
    bool ok() const { return ok_; }

  private:
    rlimit old_{};
    void (*oldsig_)(int) = SIG_DFL;
    bool ok_ = false;
};
} // namespace scratch

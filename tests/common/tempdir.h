// A fresh directory under the temporary folder ($TMPDIR, else /tmp) that goes with the object.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testutil {

class TempDir {
  public:
    // A new empty directory named `prefix` and six random characters; with `enter`, it is the
    // current directory while the object lives (the one before comes back at the end).
    explicit TempDir(const std::string& prefix = "korval_test", bool enter = false) {
        std::string t = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (mkdtemp(t.data())) path_ = t;
        if (enter && !path_.empty()) {
            std::error_code ec;
            old_ = std::filesystem::current_path(ec);
            std::filesystem::current_path(path_, ec);
        }
    }
    ~TempDir() {
        std::error_code ec;
        if (!old_.empty()) std::filesystem::current_path(old_, ec);
        // Leaving a directory that is current would keep it (and the process) in a removed place.
        else if (!path_.empty() && std::filesystem::current_path(ec) == path_)
            std::filesystem::current_path("/", ec);
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_, old_;
};

} // namespace testutil

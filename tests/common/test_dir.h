// Directories that last as long as the running test: for tests whose program keeps working in
// the directory it was started in until the test ends.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testutil {
namespace detail {
inline std::vector<std::filesystem::path>& test_dirs() {
    static std::vector<std::filesystem::path> dirs;
    return dirs;
}
// Removes them when a test ends; not at process exit, where a death test's child would take
// its parent's directory away.
class RemoveTestDirs : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        std::error_code ec;
        const std::filesystem::path here = std::filesystem::current_path(ec);
        for (const auto& d : test_dirs()) {
            if (!here.empty() && here.native().rfind(d.native(), 0) == 0)
                std::filesystem::current_path("/", ec);
            std::filesystem::remove_all(d, ec);
        }
        test_dirs().clear();
    }
};
inline const bool test_dirs_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new RemoveTestDirs);
    return true;
}();
} // namespace detail

// A new empty directory `prefix`_XXXXXX under the temporary folder ($TMPDIR, else /tmp),
// removed with everything in it when the running test ends; empty when it cannot be made.
inline std::string test_dir(const std::string& prefix) {
    std::string t = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (!mkdtemp(t.data())) return {};
    detail::test_dirs().push_back(t);
    return t;
}

} // namespace testutil

// The program started in the headless host in a fresh temporary directory, for tests that
// look at its screens and state in-process.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../common/screen.h"
#include "../common/test_dir.h"
#include "app/app.h"
#include "platform/video.h"

namespace apptest {

// Runs the program's start-up (no command-line arguments); `dir` receives the directory,
// which goes when the test ends.
inline void start_program(std::string* dir = nullptr) {
    const std::string made = testutil::test_dir("korval_app");
    ASSERT_FALSE(made.empty());
    ASSERT_EQ(chdir(made.c_str()), 0);
    if (dir) *dir = made;
    setenv("KORVAL_VIDEO", "headless", 1);
    unsetenv("KORVAL_SCRIPT");
    char name[] = "korval";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(startup(1, argv), -1);
}

// Every pixel of the screen, as colour indices; the colour of one.
inline std::vector<uint8_t> screen() {
    return testutil::framebuffer();
}
using testutil::pixel;

} // namespace apptest

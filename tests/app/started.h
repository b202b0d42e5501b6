// The program started in the headless host in a fresh temporary directory, for tests that
// look at its screens and state in-process.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "platform/video.h"

namespace apptest {

// Runs the program's start-up (no command-line arguments); `dir` receives the directory.
inline void start_program(std::string* dir = nullptr) {
    char tmpl[] = "/tmp/korval_app_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    ASSERT_EQ(chdir(tmpl), 0);
    if (dir) *dir = tmpl;
    setenv("KORVAL_VIDEO", "headless", 1);
    unsetenv("KORVAL_SCRIPT");
    char name[] = "korval";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(startup(1, argv), -1);
}

// Colour of one screen pixel.
inline int pixel(int x, int y) { return pc::video_framebuffer()[y * pc::video_width() + x]; }

}  // namespace apptest

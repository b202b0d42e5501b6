// The message box on a started program: it waits for a key and puts back what lay under it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "display/trend.h"
#include "platform/headless.h"
#include "platform/video.h"
#include "sim/globals.h"
#include "started.h"
#include "toolkit/events.h"

namespace {
using apptest::screen;

void start() {
    apptest::start_program();
}
} // namespace

TEST(WaitMessage, RestoresTheGraphicsUnderTheBox) {
    start();
    curview = 0; // the trend view: frame and labels under the box
    clrgwin();
    showgraph();
    const std::vector<uint8_t> before = screen();
    pc::headless_key(KEY_ENTER);
    waitmessage("File Not Found!");
    EXPECT_EQ(screen(), before);
}

TEST(WaitMessage, MouseClicksDoNotEndTheWait) {
    start();
    const std::vector<uint8_t> before = screen();
    pc::headless_mouse(320, 170, 1);
    pc::headless_mouse(320, 170, 0);
    pc::headless_key('x');
    waitmessage("Error Reading File!");
    EXPECT_EQ(screen(), before);
    // The key ended the wait: nothing is left for the next reader.
    pc::headless_key('y');
    EXPECT_EQ(k_getkey(), 'y');
}

// Shared set-up for the toolkit's screen and window tests: a fresh headless host and toolkit.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../common/screen.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/video.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/window.h"
#include "toolkit/reset.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "toolkit/windows.h"

namespace tktest {

struct Cell {
    uint8_t ch, attr;
};
inline Cell cell(int col, int row) {
    Cell c{};
    pc::video_get_cell(col, row, &c.ch, &c.attr);
    return c;
}
inline std::string row_text(int row, int from, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += char(cell(from + i, row).ch);
    return s;
}
using testutil::pixel;

// Fresh host and toolkit settings; TearDown closes whatever a test left open.
class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tk_reset();
        pc::headless_start();
    }
    // The whole toolkit back to its start values (tests may share a process).
    static void reset_toolkit() { tk_reset(); }
    void TearDown() override { tk_reset(); }
    // The program's own start-up order: VGA, mode 6 with the 8x14 font, fast hide.
    void korval_setup() {
        ASSERT_EQ(d_vidtype(), 5);
        d_change(D_SYSWRTMODE, 6);
        d_change(D_SYSFAST, 1);
        ASSERT_NE(d_biosfont(14), nullptr);
        d_textmode(80, 50);
        ASSERT_EQ(g_init(6), 0);
    }
};

} // namespace tktest

// Shared set-up for the event, field and control tests: the program's screen with the mouse
// started, and helpers that feed and read the event stream.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/mouse.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/fields.h"
#include "windows_test_util.h"

namespace tktest {

// Pixel inside screen cell (column, row) of the 8x14 cells.
inline int cx(int col) {
    return col * 8 + 3;
}
inline int cy(int row) {
    return row * 14 + 5;
}

inline void click(int x, int y, int buttons = 1) {
    pc::headless_mouse(x, y, buttons);
    pc::headless_mouse(x, y, 0);
}

// Every code s_getkey returns before the key `sentinel` (which the caller has queued last:
// events come before keys, so everything before it has been dealt with).
inline std::vector<Uword> codes_until(Uword sentinel) {
    std::vector<Uword> out;
    Mouse_State m{};
    for (Uword c; (c = s_getkey(&m)) != sentinel;)
        out.push_back(c);
    return out;
}

class EventTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        korval_setup();
        ASSERT_EQ(s_open(), 0);
        // The first poll after s_open reports where the pointer is.
        Mouse_State m{};
        while (s_keyready())
            s_getclick(&m);
    }
};

} // namespace tktest

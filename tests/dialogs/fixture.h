// Headless screen, toolkit and plant for driving the dialogs with queued keys and clicks.
// Every TEST runs in its own process, so the globals start fresh in each.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "../common/keys.h"
#include "../common/tempdir.h"
#include "display/gwin.h"
#include "display/shell.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/video.h"
#include "sim/globals.h"
#include "sim/image.h"
#include "sim/plant.h"
#include "toolkit/toolkit.h"

namespace dlgtest {

// What the help hook saw: the page asked for and the screen's 25 text rows at that moment.
struct HelpVisit {
    int page;
    std::vector<std::string> rows;
};
inline std::vector<HelpVisit>& helpvisits() {
    static std::vector<HelpVisit> v;
    return v;
}
inline int& resets() {
    static int n = 0;
    return n;
}

inline std::vector<std::string> screenrows() {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
        std::string s;
        for (int c = 0; c < 80; ++c) {
            uint8_t ch = ' ', attr = 0;
            pc::video_get_cell(c, r, &ch, &attr);
            s.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : '#');
        }
        rows.push_back(s);
    }
    return rows;
}

// Attribute of one screen cell.
inline int cellattr(int col, int row) {
    uint8_t ch = 0, attr = 0;
    pc::video_get_cell(col, row, &ch, &attr);
    return attr;
}

// F1 inside a dialog calls this: the test sees the dialog as the user does at that moment.
// With KORVAL_DIALOG_PNG set, each visit also writes a screenshot for a person to look at.
inline void helphook(int page) {
    helpvisits().push_back({page, screenrows()});
    if (const char* dir = std::getenv("KORVAL_DIALOG_PNG")) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        pc::host_write_png(std::string(dir) + "/" + info->test_suite_name() + "_" + info->name() +
                           "_" + std::to_string(helpvisits().size()) + ".png");
    }
}

using testutil::keys;
using testutil::type;
// Focus moves from the first control to control n.
inline void tabs(int n) {
    for (int k = 0; k < n; ++k)
        pc::headless_key(KEY_TAB);
}
// Starts editing the focused field, clears it, types the text and ends with Enter.
inline void retype(const std::string& s) {
    keys({KEY_SPACE, KEY_CTRL_HOME});
    type(s);
    keys({KEY_ENTER});
}

inline std::vector<uint8_t> image() {
    std::vector<uint8_t> b(imagesize);
    encodeimage(b.data());
    return b;
}

class Headless : public ::testing::Test {
  protected:
    void SetUp() override {
        tk_reset();
        pc::headless_start();
        d_vidtype();
        screensettings();
        ASSERT_NE(s_open(), -1);
        g_init(6);
        d_change(D_FCHECK, 1);
        d_change(D_FBEEPERR, 0);
        initsim(1);
        ASSERT_TRUE(openframe());
        initgwin();
        shell.showhelp = helphook;
        shell.resetsimtime = [] { ++resets(); };
        helpvisits().clear();
        resets() = 0;
    }
    void TearDown() override {
        s_close();
        tk_reset();
        mainwin = gwindow = nullptr;
        pc::host_stop();
    }
};

// A fresh working directory for tests that make files.
class InTempDir : public Headless {
  protected:
    void SetUp() override {
        Headless::SetUp();
        made_ = std::make_unique<testutil::TempDir>("korval_dialogs", true);
        dir_ = made_->path();
    }
    void TearDown() override {
        made_.reset();
        Headless::TearDown();
    }
    std::unique_ptr<testutil::TempDir> made_;
    std::filesystem::path dir_;
};

} // namespace dlgtest

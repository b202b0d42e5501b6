#include "files/filebox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "../common/keys.h"
#include "../toolkit/windows_test_util.h"
#include "platform/headless.h"
#include "scratch.h"
#include "toolkit/events.h"
#include "toolkit/internal/menu.h"

namespace {
namespace fs = std::filesystem;
using tktest::cell;

// A fresh toolkit on the headless host, inside a scratch directory.
class FileBox : public tktest::ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        korval_setup();
        ASSERT_EQ(s_open(), 0);
        k_flush();
        d = dir.path().string();
    }
    void TearDown() override {
        k_idle(nullptr);
        ToolkitTest::TearDown();
    }
    static void touch(const fs::path& p) { scratch::spit(p, "x"); }
    static void keys(std::initializer_list<int> codes) { testutil::keys(codes); }
    static void type(const char* text) { testutil::type(text); }
    // Runs the box on `pattern` with an empty name; the strings it leaves are kept.
    unsigned run(const std::string& pattern, const std::string& name = "") {
        std::strcpy(directory, pattern.c_str());
        std::strcpy(filename, name.c_str());
        return file_box(directory, filename, 20, 5);
    }
    static std::vector<std::string> texts(Menu m) {
        std::vector<std::string> v;
        for (MenuItemRec* it = m ? m->first : nullptr; it; it = it->next)
            v.push_back(it->text);
        return v;
    }
    scratch::Dir dir;
    std::string d;
    char directory[kFbxLen] = {}, filename[kFbxLen] = {};
};

TEST_F(FileBox, PatternsAreNormalised) {
    fs::create_directory("TEMP");
    const struct {
        std::string in, out;
    } cases[] = {
        {"", d + "/*.*"},
        {d + "/TEMP", d + "/TEMP/*.*"},
        {d + "/TEMP/", d + "/TEMP/*.*"},
        {"TEMP", "TEMP/*.*"},
        {d + "/*.dat", d + "/*.dat"},
        {d + "/T?MP", d + "/T?MP"},
        {d + "/nosuch", d + "/nosuch"},
        {"/", "/*.*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        char buf[kFbxLen];
        std::strcpy(buf, c.in.c_str());
        fbx_setup_dir(buf);
        EXPECT_EQ(std::string(buf), c.out);
    }
}

TEST_F(FileBox, FocusStepsAndFileParts) {
    const struct {
        unsigned key;
        int step;
    } steps[] = {{KEY_TAB, 1},   {KEY_RIGHT, 1}, {KEY_DOWN, 1}, {KEY_SHIFT_TAB, -1}, {KEY_UP, -1},
                 {KEY_LEFT, -1}, {KEY_ENTER, 0}, {KEY_ESC, 0},  {EV_LPRESS, 0}};
    for (const auto& s : steps)
        EXPECT_EQ(fbx_istab(s.key), s.step) << std::hex << s.key;
    char a[] = "/a/b/*.dat", b[] = "*.dat";
    EXPECT_STREQ(fbx_filepart(a), "/*.dat");
    EXPECT_EQ(fbx_filepart(b), b);
}

TEST_F(FileBox, ChangingDirectoryFollowsThePathRules) {
    fs::create_directories("A/B");
    fs::create_directories("A/[A:]");
    touch("A/B/one.dat");
    Window box = w_open(20, 5, 30, 17);
    ASSERT_NE(box, nullptr);
    const struct {
        std::string from, to, want;
    } cases[] = {
        {d + "/A/B/*.dat", "..", d + "/A/*.dat"},
        {d + "/A/*.dat", "B", d + "/A/B/*.dat"},
        {d + "/A/*.dat", "", d + "/A/*.dat"},
        {"/*.dat", "..", "/*.dat"},
        {"*.dat", "..", dir.path().parent_path().string() + "/*.dat"},
        // No drives on this host: a directory of that name is just a directory.
        {d + "/A/*.dat", "[A:]", d + "/A/[A:]/*.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " + " + c.to);
        char pat[kFbxLen], target[kFbxLen];
        std::strcpy(pat, c.from.c_str());
        std::strcpy(target, c.to.c_str());
        Menu fm = nullptr, dm = nullptr;
        ASSERT_TRUE(fbx_newdir(box, &fm, &dm, pat, target));
        EXPECT_EQ(std::string(pat), c.want);
        if (c.want == d + "/A/B/*.dat") {
            EXPECT_EQ(texts(fm), std::vector<std::string>{"one.dat     "});
            EXPECT_EQ(texts(dm), std::vector<std::string>{"..          "});
        }
        m_free(fm);
        m_free(dm);
    }
}

TEST_F(FileBox, ListsHoldMatchingFilesInByteOrderAndSubdirectories) {
    for (const char* f :
         {"b.dat", "A.dat", "a~b.dat", "c.txt", ".hidden.dat", "abcdefghijklmnopqrstuvwxyz.dat"})
        touch(f);
    fs::create_directory("sub.dat");
    fs::create_directory("zz");
    Window box = w_open(20, 5, 30, 17);
    ASSERT_NE(box, nullptr);
    d_change(D_HOTKEYCODE, 0); // as the box runs its lists
    std::string pat = d + "/*.dat";
    Menu fm = fbx_file_menu(box, pat.data());
    Menu dm = fbx_dir_menu(box, pat.data());
    // Names are shown as they are ('~' is no mark); a name the file field cannot hold is left out.
    EXPECT_EQ(texts(fm),
              (std::vector<std::string>{"A.dat       ", "a~b.dat     ", "b.dat       "}));
    EXPECT_EQ(texts(dm),
              (std::vector<std::string>{"..          ", "sub.dat     ", "zz          "}));
    EXPECT_EQ(w_get_parent(m_getwindow(fm)), box);
    EXPECT_EQ(w_info(m_getwindow(fm), WI_COLUMN), 21);
    EXPECT_EQ(w_info(m_getwindow(dm), WI_COLUMN), 36);
    EXPECT_EQ(w_info(m_getwindow(dm), WI_ROW), 11);
    m_free(fm);
    m_free(dm);
}

// A list's window holds fewer than 32,751 cells, so a large directory shows only as many names
// as fit: those must be the first ones in byte order, one after the other.
TEST_F(FileBox, ALargeDirectoryListsTheFirstNamesInOrder) {
    const struct {
        const char* extra; // one more file, or none
        size_t shown;      // rows that fit beside the widest name
    } cases[] = {
        {nullptr, 32750 / 12},
        {"0123456789abcdefgh.dat", 32750 / 22}, // the widest name the list takes
    };
    Window box = w_open(20, 5, 30, 17);
    ASSERT_NE(box, nullptr);
    d_change(D_HOTKEYCODE, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra ? c.extra : "12-column names only");
        scratch::Dir big;
        std::vector<std::string> all;
        // Upper case sorts before lower case in byte order; created out of order.
        for (int k = 0; k < 3000; ++k) {
            char name[16];
            const int n = (k * 7919) % 3000;
            std::snprintf(name, sizeof name, n < 2000 ? "F%04d.dat" : "e%04d.dat", n);
            touch(name);
            all.push_back(name);
        }
        if (c.extra) {
            touch(c.extra);
            all.push_back(c.extra);
        }
        std::sort(all.begin(), all.end());
        std::string pat = big.path().string() + "/*.dat";
        Menu fm = fbx_file_menu(box, pat.data());
        ASSERT_NE(fm, nullptr);
        const std::vector<std::string> got = texts(fm);
        ASSERT_EQ(got.size(), c.shown);
        for (size_t k = 0; k < got.size(); ++k) {
            std::string want = all[k];
            want.resize(std::max<size_t>(want.size(), 12), ' ');
            ASSERT_EQ(got[k], want) << "entry " << k;
        }
        EXPECT_EQ(w_info(m_getwindow(fm), WI_BHEIGHT), static_cast<int16_t>(c.shown));
        m_free(fm);
    }
}

TEST_F(FileBox, OkReturnsTheFieldTextAfterTheDirectoryPart) {
    type("MYFILE.DAT");
    keys({KEY_ENTER, KEY_TAB, KEY_TAB, KEY_TAB, KEY_ENTER}); // field, dir field, files, dirs, OK
    EXPECT_EQ(run(d + "/*.dat"), 0xE002u);
    EXPECT_EQ(std::string(filename), d + "/MYFILE.DAT");
    EXPECT_EQ(std::string(directory), d + "/*.dat");
    // A pattern without a separator gives the field text alone.
    type("MYFILE.DAT");
    keys({KEY_SHIFT_TAB, KEY_SHIFT_TAB, KEY_ENTER}); // CANCEL, then OK
    EXPECT_EQ(run("*.dat"), 0xE002u);
    EXPECT_STREQ(filename, "MYFILE.DAT");
    // A path from the root is the file's whole name, whatever the box's directory.
    type("/tmp/P.DAT");
    keys({KEY_ENTER, KEY_TAB, KEY_TAB, KEY_TAB, KEY_ENTER});
    EXPECT_EQ(run(d + "/*.dat"), 0xE002u);
    EXPECT_STREQ(filename, "/tmp/P.DAT");
}

TEST_F(FileBox, APathTypedIntoTheDirectoryFieldReplacesTheOneShown) {
    // Typed over the longer path shown, the old one's tail stayed behind the new one.
    fs::create_directories("A/B");
    touch("A/one.dat");
    keys({KEY_TAB});
    type((d + "/A/*.dat").c_str());
    keys({KEY_ENTER, KEY_TAB, KEY_TAB, KEY_ENTER}); // the files, the directories, OK
    EXPECT_EQ(run(d + "/A/B/*.dat"), 0xE002u);
    EXPECT_EQ(std::string(directory), d + "/A/*.dat");
}

TEST_F(FileBox, APathTooLongToHandBackWholeIsNoName) {
    const std::string deep = "/" + std::string(240, 'a') + "/"; // 242 characters
    type("AB.DAT");
    keys({KEY_ENTER, KEY_TAB, KEY_TAB, KEY_TAB, KEY_ENTER});
    EXPECT_EQ(run(deep + "*.dat"), 0xE002u);
    EXPECT_EQ(std::string(filename), deep + "AB.DAT");
    // 242 + 20 characters do not fit the 255 a name can hold: cut, it would name another file.
    type("ABCDEFGHIJKLMNOP.DAT");
    keys({KEY_ENTER, KEY_TAB, KEY_TAB, KEY_TAB, KEY_ENTER});
    EXPECT_EQ(run(deep + "*.dat"), 0xE002u);
    EXPECT_STREQ(filename, "");
}

TEST_F(FileBox, EnterOnAFileEntryFillsTheFieldAndKeepsTheBoxOpen) {
    touch("A.dat");
    touch("B.dat");
    keys({KEY_TAB, KEY_TAB, KEY_DOWN, KEY_ENTER, KEY_TAB, KEY_TAB, KEY_ENTER});
    EXPECT_EQ(run(d + "/*.dat"), 0xE002u);
    EXPECT_EQ(std::string(filename), d + "/B.dat");
}

TEST_F(FileBox, TabWrapsFromCancelToTheFileField) {
    keys({KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB});
    type("NEW.DAT");
    keys({KEY_SHIFT_TAB, KEY_SHIFT_TAB, KEY_ENTER});
    EXPECT_EQ(run(d + "/*.dat"), 0xE002u);
    EXPECT_EQ(std::string(filename), d + "/NEW.DAT");
}

TEST_F(FileBox, CancelEscAndAClickOutsideChangeNothing) {
    keys({KEY_SHIFT_TAB, KEY_ENTER});
    EXPECT_EQ(run(d + "/*.dat", "keep"), 0xE003u);
    EXPECT_STREQ(filename, "keep");
    EXPECT_EQ(std::string(directory), d + "/*.dat");
    keys({KEY_TAB, KEY_TAB, KEY_ESC});
    EXPECT_EQ(run(d + "/*.dat", "keep"), 27u);
    EXPECT_STREQ(filename, "keep");
    pc::headless_mouse(4, 340, 1);
    pc::headless_mouse(4, 340, 0);
    EXPECT_EQ(run(d + "/*.dat", "keep"), 27u);
    EXPECT_STREQ(filename, "keep");
}

TEST_F(FileBox, ChoosingADirectoryEntryMovesThePattern) {
    fs::create_directory("sub");
    touch("sub/X.dat");
    keys({KEY_TAB, KEY_TAB, KEY_TAB, KEY_DOWN, KEY_ENTER, KEY_TAB, KEY_ENTER});
    EXPECT_EQ(run(d + "/*.dat"), 0xE002u);
    EXPECT_EQ(std::string(directory), d + "/sub/*.dat");
    EXPECT_EQ(std::string(filename), d + "/sub/");
}

TEST_F(FileBox, ClickingAFileEntryChoosesIt) {
    touch("A.dat");
    touch("B.dat");
    // The files list shows its entries from screen row 11, column 21 (box at 20, 5).
    pc::headless_mouse(22 * 8 + 4, 12 * 14 + 7, 1);
    pc::headless_mouse(22 * 8 + 4, 12 * 14 + 7, 0);
    keys({KEY_TAB, KEY_TAB, KEY_ENTER});
    EXPECT_EQ(run(d + "/*.dat"), 0xE002u);
    EXPECT_EQ(std::string(filename), d + "/B.dat");
}

TEST_F(FileBox, AQuickClickOnEitherButtonWorksWhileAFieldIsInEditing) {
    // Press and release in one instant, as a touchpad tap sends them: the release is queued
    // before the code the button posts. The box opens with the name field in editing; Tab
    // puts the directory field in editing instead. Box at (20, 5): OK at screen cell (27, 20),
    // CANCEL at (40, 20).
    struct Case {
        const char* what;
        bool dirfield;
        int x;
        unsigned code;
    } cases[] = {
        {"OK, name field", false, 27 * 8, 0xE002u},
        {"CANCEL, name field", false, 40 * 8, 0xE003u},
        {"OK, directory field", true, 27 * 8, 0xE002u},
        {"CANCEL, directory field", true, 40 * 8, 0xE003u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A script, so the click comes after the keys have been read.
        const std::string click =
            "click " + std::to_string(c.x) + " " + std::to_string(20 * 14 + 7);
        ASSERT_TRUE(pc::headless_load_script(std::string("type QUICK.DAT\n") +
                                                 (c.dirfield ? "key Tab\n" : "") + click + "\n",
                                             nullptr));
        EXPECT_EQ(run(d + "/*.dat", "keep"), c.code);
        EXPECT_EQ(std::string(filename), c.code == 0xE002u ? d + "/QUICK.DAT" : "keep");
        EXPECT_FALSE(k_ready()); // nothing left over for whoever reads next
    }
}

// What the screen shows the first time the box waits for input; then the user presses Esc.
// The key comes through the host, as a typed key would: the box is waiting on the host.
int seen_corner = -1, seen_side = -1, seen_right = -1;
void look_then_leave(long, long) {
    if (seen_corner >= 0) return;
    seen_corner = cell(45, 4).ch;
    seen_side = cell(45, 5).ch;
    seen_right = cell(76, 4).ch;
    pc::headless_key(KEY_ESC);
}

TEST_F(FileBox, ABoxThatDoesNotFitIsMovedOntoTheScreen) {
    k_idle(look_then_leave);
    std::strcpy(directory, (d + "/*.dat").c_str());
    EXPECT_EQ(file_box(directory, filename, 60, 5), 27u);
    // Column 60 leaves no room for 30 columns, a border and a shadow: the box opens at 46.
    EXPECT_EQ(seen_corner, 213); // double top, single sides
    EXPECT_EQ(seen_side, 179);
    EXPECT_EQ(seen_right, 184);
    // Everything the box opened is closed and its settings are back.
    EXPECT_EQ(ex_listhead, nullptr);
    EXPECT_EQ(ex_defaults.hotkeycode, 126);
    EXPECT_EQ(ex_defaults.wbrdtype, 0);
}
} // namespace

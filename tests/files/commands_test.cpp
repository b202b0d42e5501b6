// The Read and Save commands, driven by keys on the headless host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../common/image.h"
#include "../common/keys.h"
#include "../toolkit/windows_test_util.h"
#include "display/gwin.h"
#include "display/shell.h"
#include "files/config.h"
#include "platform/headless.h"
#include "scratch.h"
#include "sim/globals.h"
#include "sim/image.h"
#include "sim/model.h"
#include "sim/plant.h"
#include "toolkit/events.h"

namespace {
namespace fs = std::filesystem;

std::vector<std::string> messages;
int resets = 0;
void record_message(const char* text) {
    messages.push_back(text);
}
void count_reset() {
    ++resets;
}

using testutil::image_now;

class Commands : public tktest::ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        korval_setup();
        ASSERT_EQ(s_open(), 0);
        k_flush();
        initsim(1);
        std::strcpy(fname, "Default");
        messages.clear();
        resets = 0;
        shell.waitmessage = record_message;
        shell.resetsimtime = count_reset;
        mainwin = w_open(1, 1, 78, 23);
        ASSERT_NE(mainwin, nullptr);
        w_putsat(mainwin, 7, 0, fname);
    }
    static void keys(std::initializer_list<int> codes) { testutil::keys(codes); }
    static void type(const char* text) { testutil::type(text); }
    scratch::Dir dir;
};

TEST_F(Commands, SaveWritesTheTypedBaseNameAndShowsIt) {
    plant.loop[1].sp = 71.5;
    type("MYPLANT");
    keys({KEY_ENTER, KEY_ENTER}); // the first ends the edit, the second is OK
    altwritefile();
    ASSERT_TRUE(fs::exists("MYPLANT.dat")) << scratch::names(dir.path()).size() << " files; fname "
                                           << fname << "; messages " << messages.size();
    EXPECT_EQ(scratch::slurp("MYPLANT.dat"), image_now());
    EXPECT_STREQ(fname, "MYPLANT.dat");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(tktest::row_text(1, 8, 12), "MYPLANT.dat ");
    EXPECT_EQ(ex_listtail, mainwin); // the dialog is gone
}

TEST_F(Commands, SaveRefusesAPathAndCancelWritesNothing) {
    fs::create_directory("sub");
    type("sub/x");
    keys({KEY_ENTER, KEY_ENTER});
    altwritefile();
    EXPECT_EQ(messages, std::vector<std::string>{"Error Writing File!"});
    EXPECT_TRUE(fs::is_empty("sub"));
    EXPECT_STREQ(fname, "Default");
    type("OTHER");
    keys({KEY_ENTER, KEY_ESC});
    altwritefile();
    EXPECT_FALSE(fs::exists("OTHER.dat"));
    EXPECT_STREQ(fname, "Default");
}

TEST_F(Commands, ReadLoadsTheChosenFileAndRestartsTheClock) {
    plant.loop[0].status = 0;
    plant.tanknowvol = 444.5;
    const std::string saved = image_now();
    ASSERT_EQ(saveconfig("R.dat"), CONFIG_OK);
    initsim(1);
    std::strcpy(fname, "Default");
    korval::identified[2].valid = true; // a bump test's model does not outlive a Read
    // Into the files list, Enter on its only entry, then on to OK.
    keys({KEY_TAB, KEY_TAB, KEY_ENTER, KEY_TAB, KEY_TAB, KEY_ENTER});
    altreadfile();
    EXPECT_FALSE(korval::identified[2].valid);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(image_now(), saved);
    EXPECT_EQ(std::string(fname), (dir.path() / "R.dat").string());
    EXPECT_EQ(resets, 1);
}

TEST_F(Commands, ReadOfAMissingNameSaysSoAndChangesNothing) {
    const std::string before = image_now();
    korval::identified[0].valid = true; // a failed Read keeps it
    type("NOPE.DAT");
    keys({KEY_SHIFT_TAB, KEY_SHIFT_TAB, KEY_ENTER});
    altreadfile();
    EXPECT_EQ(messages, std::vector<std::string>{"File Not Found!"});
    EXPECT_TRUE(korval::identified[0].valid);
    EXPECT_EQ(image_now(), before);
    EXPECT_STREQ(fname, "Default");
    EXPECT_EQ(resets, 0);
    // Leaving the box without OK says nothing.
    keys({KEY_ESC});
    altreadfile();
    EXPECT_EQ(messages.size(), 1u);
}
TEST_F(Commands, ReadOfAFileThatCannotBeReadSaysSoAndChangesNothing) {
    // A regular file that opens but answers every read with an I/O error: the memory of this
    // process at address 0. The box starts in the current directory, so go there.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/%d", static_cast<int>(::getpid()));
    if (::access((std::string(self) + "/mem").c_str(), R_OK) != 0 || ::chdir(self) != 0)
        GTEST_SKIP() << "no readable " << self << "/mem here";
    const std::string before = image_now();
    type("mem");
    keys({KEY_SHIFT_TAB, KEY_SHIFT_TAB, KEY_ENTER}); // to CANCEL, back to OK, OK
    altreadfile();
    fs::current_path(dir.path());
    EXPECT_EQ(messages, std::vector<std::string>{"Error Reading File!"});
    EXPECT_EQ(image_now(), before);
    EXPECT_STREQ(fname, "Default");
    EXPECT_EQ(resets, 0);
}
} // namespace

TEST_F(Commands, ReadWorksInADirectoryTooDeepForTheBoxPattern) {
    fs::path deep =
        dir.path() / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c');
    fs::create_directories(deep);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    plant.tanknowvol = 321.0;
    const std::string saved = image_now();
    ASSERT_EQ(saveconfig("R.dat"), CONFIG_OK);
    initsim(1);
    // The files list's only entry, then OK.
    keys({KEY_TAB, KEY_TAB, KEY_ENTER, KEY_TAB, KEY_TAB, KEY_ENTER});
    altreadfile();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(image_now(), saved);
    EXPECT_STREQ(fname, "R.dat");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

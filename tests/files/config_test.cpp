#include "files/config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "../common/image.h"
#include "../toolkit/windows_test_util.h"
#include "display/gwin.h"
#include "display/overview.h"
#include "display/trend.h"
#include "scratch.h"
#include "sim/globals.h"
#include "sim/image.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "toolkit/events.h"

namespace {
namespace fs = std::filesystem;

using testutil::image_now;

// A configuration unlike the defaults in many places, loops in MANL included.
void distinctive_state() {
    initsim(7);
    plant.tloop = 0.5;
    plant.pump2 = 0;
    plant.tanknowvol = 612.3; // low bytes not zero, so a cut inside it shows
    plant.loop[0].status = 0;
    plant.loop[1].p = 123.0625;
    plant.loop[2].cv[57] = 3.5; // a table entry that no valve curve would give
    plant.loop[2].gbuffndx = 320;
    vlv[4] = {1, 2, 4, 8, 16, 32, 48, 64, 80, 90};
}

class Config : public ::testing::Test {
  protected:
    void SetUp() override {
        initsim(1);
        std::strcpy(fname, "Default");
    }
    scratch::Dir dir;
};

TEST_F(Config, SaveThenReadRestoresEveryByte) {
    distinctive_state();
    const std::string saved = image_now();
    ASSERT_EQ(saveconfig("RT.dat"), CONFIG_OK);
    EXPECT_EQ(fs::file_size("RT.dat"), 3364u);
    EXPECT_EQ(scratch::slurp("RT.dat"), saved);
    EXPECT_STREQ(fname, "RT.dat");

    initsim(2);
    std::strcpy(fname, "Default");
    ASSERT_NE(image_now(), saved);
    ASSERT_EQ(readconfig("RT.dat"), CONFIG_OK);
    EXPECT_EQ(image_now(), saved);
    EXPECT_STREQ(fname, "RT.dat");
    EXPECT_EQ(plant.loop[0].status, 0);
    EXPECT_EQ(plant.loop[2].cv[57], 3.5); // taken from the file, not rebuilt
}

TEST_F(Config, SaveNamesFollowTheBaseNameRule) {
    const struct {
        const char* field;
        const char* file;
    } cases[] = {
        {"MYPLANT ", "MYPLANT.dat"}, {"AB.TXT  ", "AB.dat"},       {"A B     ", "A.dat"},
        {"        ", ".dat"},        {"12345678", "12345678.dat"}, {".HIDDEN ", ".dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string name = savename(c.field);
        EXPECT_EQ(name, c.file);
        // A name whose base is empty would be a hidden ".dat": refused, fname kept.
        const bool empty_base = name == ".dat";
        const std::string before = fname;
        ASSERT_EQ(saveconfig(name.c_str()), empty_base ? CONFIG_UNWRITABLE : CONFIG_OK);
        EXPECT_EQ(fs::exists(dir.path() / c.file), !empty_base);
        EXPECT_EQ(std::string(fname), empty_base ? before : std::string(c.file));
    }
    // Only the named files exist: no temporary file is left behind.
    EXPECT_EQ(scratch::names(dir.path()),
              (std::vector<std::string>{"12345678.dat", "A.dat", "AB.dat", "MYPLANT.dat"}));
}

TEST_F(Config, ShortAndLongFilesReplaceOnlyTheBytesTheyHold) {
    distinctive_state();
    const std::string other = image_now();
    initsim(1);
    const std::string before = image_now();
    // Lengths that end inside a number, inside a loop, at the plant's end, past the image.
    for (size_t len :
         {size_t{0}, size_t{34}, size_t{1200}, size_t{3284}, size_t{3364}, size_t{5000}}) {
        SCOPED_TRACE(len);
        initsim(1);
        std::string file = other;
        file.resize(len, 'Z');
        scratch::spit("part.dat", file);
        ASSERT_EQ(readconfig("part.dat"), CONFIG_OK);
        const size_t n = std::min(len, kConfigBytes);
        std::string expect = other.substr(0, n) + before.substr(n);
        EXPECT_EQ(image_now(), expect);
        EXPECT_STREQ(fname, "part.dat");
    }
}

TEST_F(Config, MissingOrUnreadableChangesNothing) {
    const std::string before = image_now();
    EXPECT_EQ(readconfig("nothere.dat"), CONFIG_NOT_FOUND);
    // A directory of that name holds no configuration.
    fs::create_directory("adir.dat");
    EXPECT_NE(readconfig("adir.dat"), CONFIG_OK);
    // Found along PATH, but only the name itself is opened.
    fs::create_directory("bin");
    scratch::spit("bin/onpath.dat", std::string(kConfigBytes, 'x'));
    const std::string oldpath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path() / "bin").c_str(), 1);
    EXPECT_EQ(readconfig("onpath.dat"), CONFIG_UNREADABLE);
    setenv("PATH", oldpath.c_str(), 1);
    if (geteuid() != 0) {
        scratch::spit("locked.dat", std::string(kConfigBytes, 'x'));
        chmod("locked.dat", 0);
        EXPECT_EQ(readconfig("locked.dat"), CONFIG_UNREADABLE);
    }
    EXPECT_EQ(image_now(), before);
    EXPECT_STREQ(fname, "Default");
}

TEST_F(Config, AFileThatExistsButCannotBeOpenedIsUnreadable) {
    ASSERT_EQ(saveconfig("there.dat"), CONFIG_OK);
    initsim(4);
    const std::string before = image_now();
    // Every descriptor in use: the file is found but cannot be opened, even by root.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fds;
    for (int fd; (fd = ::dup(0)) >= 0;)
        fds.push_back(fd);
    const ConfigResult r = readconfig("there.dat");
    for (int fd : fds)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(r, CONFIG_UNREADABLE);
    EXPECT_EQ(image_now(), before);
    EXPECT_STREQ(fname, "Default"); // as initsim left it
}

TEST_F(Config, AReadThatFailsLoadsNothing) {
    initsim(4);
    const std::string before = image_now();
    // A regular file that opens but whose first byte cannot be read: this process's memory at
    // address 0 answers every read with an I/O error.
    if (::access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem here";
    EXPECT_EQ(readconfig("/proc/self/mem"), CONFIG_UNREADABLE);
    EXPECT_EQ(image_now(), before);
    EXPECT_STREQ(fname, "Default");
}

TEST_F(Config, AFifoOfTheNameIsRefusedWithoutWaitingForAWriter) {
    // The search finds a regular file along PATH; the name itself is a FIFO nobody writes to.
    fs::create_directory("bin");
    scratch::spit("bin/pipe.dat", std::string(kConfigBytes, 'x'));
    ASSERT_EQ(::mkfifo("pipe.dat", 0600), 0);
    const std::string oldpath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path() / "bin").c_str(), 1);
    // Should the open wait after all, a writer comes after a while and ends the wait, so a
    // fault shows as a slow answer instead of a hung test.
    std::atomic<bool> done{false};
    std::thread rescue([&] {
        for (int k = 0; k < 300 && !done; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            const int fd = ::open("pipe.dat", O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    });
    const auto t0 = std::chrono::steady_clock::now();
    const ConfigResult r = readconfig("pipe.dat");
    const auto took = std::chrono::steady_clock::now() - t0;
    done = true;
    rescue.join();
    setenv("PATH", oldpath.c_str(), 1);
    EXPECT_EQ(r, CONFIG_UNREADABLE);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_STREQ(fname, "Default");
}

TEST_F(Config, CommandLineFilesLoadInOrderAndTheLastWins) {
    distinctive_state();
    ASSERT_EQ(saveconfig("first.dat"), CONFIG_OK);
    initsim(3);
    plant.loop[1].sp = 77.0;
    const std::string second = image_now();
    ASSERT_EQ(saveconfig("second.dat"), CONFIG_OK);
    initsim(1);
    loadcmdfile("first.dat");
    loadcmdfile("missing.dat");
    loadcmdfile("second.dat");
    EXPECT_EQ(image_now(), second);
    EXPECT_STREQ(fname, "second.dat");
}

TEST_F(Config, NamesWithAPathAreRefused) {
    fs::create_directory("sub");
    for (const char* name : {"sub/x.dat", "../x.dat", "/tmp/x.dat", "a\\b.dat", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(saveconfig(name), CONFIG_UNWRITABLE);
    }
    EXPECT_TRUE(fs::is_empty("sub"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "x.dat"));
    EXPECT_STREQ(fname, "Default");
}

TEST(ConfigStream, WriteImageReportsAFullDevice) {
    std::FILE* f = std::fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(writeimage(f));
    std::fclose(f);
}

// The failed save must keep the old file whole, keep fname, and leave no temporary file.
void expect_failed_save_keeps_old(const fs::path& where, const std::string& old) {
    EXPECT_EQ(saveconfig("keep.dat"), CONFIG_UNWRITABLE);
    EXPECT_EQ(scratch::slurp(where / "keep.dat"), old);
    EXPECT_EQ(scratch::names(where), std::vector<std::string>{"keep.dat"});
    EXPECT_STREQ(fname, "Default");
}

TEST_F(Config, SaveIntoAReadOnlyDirectoryKeepsTheOldFile) {
    scratch::Tmpfs mnt(dir.path() / "ro", 1 << 20);
    if (!mnt.ok()) GTEST_SKIP() << "needs root to mount a read-only file system";
    const std::string old(kConfigBytes, 'o');
    scratch::spit(mnt.path() / "keep.dat", old);
    ASSERT_TRUE(mnt.make_readonly());
    fs::current_path(mnt.path());
    distinctive_state();
    std::strcpy(fname, "Default");
    expect_failed_save_keeps_old(mnt.path(), old);
    fs::current_path(dir.path());
}

TEST_F(Config, SaveOntoAFullFileSystemKeepsTheOldFile) {
    // One page: the old file fills it, so the new image cannot be written beside it.
    scratch::Tmpfs mnt(dir.path() / "full", 4096);
    if (!mnt.ok()) GTEST_SKIP() << "needs root to mount a small file system";
    const std::string old(kConfigBytes, 'o');
    scratch::spit(mnt.path() / "keep.dat", old);
    ASSERT_EQ(scratch::slurp(mnt.path() / "keep.dat"), old);
    fs::current_path(mnt.path());
    distinctive_state();
    std::strcpy(fname, "Default");
    expect_failed_save_keeps_old(mnt.path(), old);
    fs::current_path(dir.path());
}

TEST_F(Config, SaveKeepsTheModeOfAReplacedFile) {
    scratch::spit("mode.dat", "old");
    chmod("mode.dat", 0640);
    ASSERT_EQ(saveconfig("mode.dat"), CONFIG_OK);
    struct stat st {};
    ASSERT_EQ(stat("mode.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(fs::file_size("mode.dat"), kConfigBytes);
}

// The graphics area set up as the program starts it, for tests that draw a loaded plant.
class ConfigOnScreen : public tktest::ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        korval_setup();
        ASSERT_EQ(s_open(), 0);
        d_change(D_FCHECK, 1);
        d_change(D_FBEEPERR, 1);
        initsim(1);
        ASSERT_TRUE(openframe());
        initgwin();
    }
    void TearDown() override {
        s_close();
        mainwin = gwindow = nullptr;
        ToolkitTest::TearDown();
    }
    scratch::Dir dir;
};

// Random and mutated images must load, run 1,000 steps and draw both views without touching
// memory outside the records and buffers (the sanitizer build watches that), and a loaded state
// must survive a save and a reload.
TEST_F(ConfigOnScreen, FuzzedImagesLoadRunAndDraw) {
    std::mt19937 rng(20240611);
    const std::string good = image_now();
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::string img;
        if (round % 3 == 0) {
            img.resize(rng() % (kConfigBytes + 64));
            for (auto& c : img)
                c = static_cast<char>(rng());
        } else {
            img = good;
            const int flips = 1 + static_cast<int>(rng() % 40);
            for (int k = 0; k < flips; ++k) {
                size_t at = rng() % img.size();
                img[at] = static_cast<char>(rng() % 4 == 0 ? 0xFF : rng());
            }
            if (round % 3 == 2) img.resize(rng() % img.size());
        }
        initsim(1);
        scratch::spit("fuzz.dat", img);
        ASSERT_EQ(readconfig("fuzz.dat"), CONFIG_OK);
        const std::string loaded = image_now();
        ASSERT_EQ(saveconfig("again.dat"), CONFIG_OK);
        ASSERT_EQ(readconfig("again.dat"), CONFIG_OK);
        EXPECT_EQ(image_now(), loaded);

        // As the program goes on after a load: traces restarted, then steps with a trend sample
        // every `zoom` steps. The live redraw of the view this round shows is kept to the last
        // steps, once the traces have scrolled, so the test stays quick.
        clrgbuff();
        curview = static_cast<int16_t>(round % 2);
        curloop = static_cast<int16_t>(round % 3);
        int bufcnt = 0;
        for (int step = 0; step < 1000; ++step) {
            if (++bufcnt >= plant.zoom) {
                updgbuff(&plant);
                if (step >= 950) {
                    if (curview == 0)
                        updplot();
                    else
                        updoview(&plant);
                }
                bufcnt = 0;
            }
            plantsim();
        }
        // Then both views drawn whole, the trend for every loop.
        for (int view = 0; view < 2; ++view) {
            curview = static_cast<int16_t>(view);
            for (int loop = 0; loop < (view == 0 ? 3 : 1); ++loop) {
                curloop = static_cast<int16_t>(loop);
                clrgwin();
                showgraph();
            }
        }
    }
    curview = 1;
    curloop = 0;
}
} // namespace

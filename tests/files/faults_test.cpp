// Saves, reads and logs meeting files a user can meet: write-protected files and folders,
// FIFOs, devices, directories, symbolic links, empty names and a file-size limit. Each case
// ends with every file that was there byte for byte as it was, unless the operation was meant
// to replace it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "../common/image.h"
#include "display/shell.h"
#include "files/config.h"
#include "files/datalog.h"
#include "scratch.h"
#include "sim/globals.h"
#include "sim/image.h"
#include "sim/plant.h"

namespace {
namespace fs = std::filesystem;

using testutil::image_now;

using scratch::snapshot;

// Makes everything under `root` writable again so the scratch directory can be removed.
void unprotect(const fs::path& root) {
    ::chmod(root.c_str(), 0755);
    // A snapshot entry starts with the file's mode in decimal, and stoul stops at the space after
    // it. Directories are enough here: removing a file takes write permission on its folder, not
    // on the file.
    for (const auto& [name, what] : snapshot(root))
        if (S_ISDIR(std::stoul(what))) ::chmod((root / name).c_str(), 0755);
}

// Copies of the messages in the order shown, so a test can check both their text and that none
// came twice.
std::vector<std::string> messages;
void record(const char* text) {
    messages.push_back(text);
}

// Gives each test a plant, a file name and a message list in a known state. The hooks are saved as
// a whole and put back in TearDown, which also closes the log and lifts the write protection
// before dir is removed.
class Faults : public ::testing::Test {
  protected:
    void SetUp() override {
        initsim(1);
        plant.loop[1].sp = 61.25; // a plant unlike the defaults
        // A successful save puts its own name here, so finding "Default" afterwards shows that the
        // name was not taken over.
        std::strcpy(fname, "Default");
        messages.clear();
        saved_ = shell;
        shell.waitmessage = record;
    }
    void TearDown() override {
        if (lfp) writefooter();
        logdata = 0;
        shell = saved_;
        unprotect(dir.path());
    }
    scratch::Dir dir;
    ShellHooks saved_{};
};

// Runs `op` while a helper stands by to end a wait on the FIFO `fifo` after three seconds
// (by opening its other end), so an operation that wrongly waits fails on its time instead of
// hanging the suite. Returns how long `op` took.
std::chrono::milliseconds unblocked(const char* fifo, int flags, const std::function<void()>& op) {
    // Shared by both threads, so it is atomic; it tells the helper that op has returned and no
    // rescue is needed.
    std::atomic<bool> done{false};
    std::thread rescue([&] {
        // 300 waits of 10 ms make the three seconds, and the flag is checked between them so a
        // quick op is not held up.
        for (int k = 0; k < 300 && !done; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            // flags names the end opposite to the one op opens: O_WRONLY for a read, O_RDONLY for
            // a write. O_NONBLOCK keeps the helper itself from waiting on the FIFO.
            const int fd = ::open(fifo, flags | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    });
    const auto t0 = std::chrono::steady_clock::now();
    op();
    // Taken before the join, so the helper's last sleep is not counted as time spent in op.
    const auto took = std::chrono::steady_clock::now() - t0;
    done = true;
    rescue.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(took);
}

// Filled to kConfigBytes, so an overwritten file may not differ in size; the hash in the snapshot
// tells the contents apart.
const std::string kOld(kConfigBytes, 'o');

TEST_F(Faults, SavesThatMustBeRefusedLeaveEveryFileAsItWas) {
    const struct {
        const char* what;
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"write-protected file", "keep.dat",
         [] {
             // Replacing a file by renaming another over it needs write permission on the folder
             // alone, so the file's own mode has to be respected separately.
             scratch::spit("keep.dat", kOld);
             ::chmod("keep.dat", 0444);
         }},
        {"file in a write-protected folder", "keep.dat",
         [] {
             fs::create_directory("ro");
             scratch::spit("ro/keep.dat", kOld);
             ::chmod("ro", 0555);
             // The save is given a bare name, so the working directory moves into the protected
             // folder to make the name lead there.
             fs::current_path("ro");
         }},
        {"new file in a write-protected folder", "new.dat",
         [] {
             fs::create_directory("ro");
             ::chmod("ro", 0555);
             fs::current_path("ro");
         }},
        {"FIFO", "keep.dat", [] { ASSERT_EQ(::mkfifo("keep.dat", 0644), 0); }},
        {"directory", "keep.dat",
         [] {
             fs::create_directory("keep.dat");
             // With a file inside, the snapshot also shows whether the directory's contents
             // survived.
             scratch::spit("keep.dat/inside", "x");
         }},
        {"link to a device", "keep.dat", [] { fs::create_symlink("/dev/null", "keep.dat"); }},
        {"link to a write-protected file", "keep.dat",
         [] {
             fs::create_directory("sub");
             scratch::spit("sub/t.dat", kOld);
             ::chmod("sub/t.dat", 0444);
             fs::create_symlink("sub/t.dat", "keep.dat");
         }},
        {"link loop", "a.dat",
         [] {
             // a.dat leads to b.dat and back again, so following the links never reaches a file.
             fs::create_symlink("b.dat", "a.dat");
             fs::create_symlink("a.dat", "b.dat");
         }},
        {"link into a missing folder", "keep.dat",
         [] { fs::create_symlink("nodir/x.dat", "keep.dat"); }},
        {"empty name", "", [] { scratch::spit("keep.dat", kOld); }},
        {"dot", ".", [] {}},
        {"dot dot", "..", [] {}},
        {"empty base", ".dat", [] { scratch::spit(".dat", kOld); }},
        {"empty base with more", ".x.dat", [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch::Dir d;
        c.prepare();
        // Taken after prepare, so it holds the case's own files and modes; a leftover temporary
        // file would appear as an extra entry.
        const auto before = snapshot(d.path());
        EXPECT_EQ(saveconfig(c.name), CONFIG_UNWRITABLE);
        EXPECT_EQ(snapshot(d.path()), before);
        EXPECT_STREQ(fname, "Default");
        // d is removed at the end of this round, and TearDown unprotects only the fixture's own
        // directory.
        unprotect(d.path());
    }
}

TEST_F(Faults, SaveOverAFileSizeLimitKeepsTheOldFileAndLeavesNoTemporaryFile) {
    scratch::spit("keep.dat", kOld);
    const auto before = snapshot(dir.path());
    ConfigResult r;
    {
        // The inner block ends the limit before the checks, so it bears on the save alone. The
        // limit must stay below the size of a configuration for the save to fail.
        scratch::FileSizeLimit limit(2048);
        if (!limit.ok()) GTEST_SKIP() << "no file-size limit can be set here";
        r = saveconfig("keep.dat");
    }
    EXPECT_EQ(r, CONFIG_UNWRITABLE);
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_STREQ(fname, "Default");
}

TEST_F(Faults, SaveThroughALinkWritesItsTargetAndKeepsTheLink) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> prepare; // makes keep.dat lead to sub/t.dat
        bool target_exists;
    } cases[] = {
        {"relative link", [](const fs::path&) { fs::create_symlink("sub/t.dat", "keep.dat"); },
         true},
        {"absolute link",
         [](const fs::path& d) { fs::create_symlink(d / "sub/t.dat", "keep.dat"); }, true},
        {"chain of links",
         [](const fs::path&) {
             fs::create_symlink("sub/t.dat", "mid.dat");
             fs::create_symlink("mid.dat", "keep.dat");
         },
         true},
        {"link to a link relative to its own folder",
         [](const fs::path&) {
             // A relative link counts from the folder that holds it. keep.dat leads to other/up,
             // whose ../sub/up is sub/up, whose ../sub/t.dat is sub/t.dat. Taken from the working
             // directory instead, ../sub would lie outside the scratch directory.
             fs::create_symlink("../sub/t.dat", "sub/up");
             fs::create_directory("other");
             fs::create_symlink("../sub/up", "other/up");
             fs::create_symlink("other/up", "keep.dat");
         },
         true},
        {"link to a file not there yet",
         [](const fs::path&) { fs::create_symlink("sub/t.dat", "keep.dat"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch::Dir d;
        // The save in the round before left "keep.dat" here, which would let the check on fname
        // pass without a new save.
        std::strcpy(fname, "Default");
        fs::create_directory("sub");
        if (c.target_exists) {
            scratch::spit("sub/t.dat", kOld);
            ::chmod("sub/t.dat", 0640);
        }
        c.prepare(d.path());
        auto expect = snapshot(d.path());
        ASSERT_EQ(saveconfig("keep.dat"), CONFIG_OK);
        // Only the target changed: it holds the image, with its old mode where it had one.
        struct stat st {};
        // lstat does not follow links, so this shows that the target itself is a plain file.
        ASSERT_EQ(::lstat("sub/t.dat", &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        if (c.target_exists) {
            // The mask drops the file type bits and leaves the permissions.
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        const std::string image = image_now();
        // Rewrites one entry in the snapshot's own format: mode in decimal, size and hash. A plain
        // file with mode 0640 starts with 33184. The links' entries stay as they were, so a link
        // replaced by a file fails the comparison, and a target that was missing is added here.
        expect["sub/t.dat"] = std::to_string(st.st_mode) + " " + std::to_string(image.size()) +
                              " bytes #" + std::to_string(std::hash<std::string>{}(image));
        EXPECT_EQ(snapshot(d.path()), expect);
        EXPECT_STREQ(fname, "keep.dat");
        // And reading the link back gives the plant that was saved.
        const std::string saved = image_now();
        // Replaces the plant in memory, so the match below has to come from reading the file.
        initsim(2);
        ASSERT_EQ(readconfig("keep.dat"), CONFIG_OK);
        EXPECT_EQ(image_now(), saved);
        plant.loop[1].sp = 61.25;
    }
}

TEST_F(Faults, ReadsOfWhatIsThereButUnreadableSayUnreadableAndChangeNothing) {
    const struct {
        const char* what;
        std::function<void()> prepare; // makes x.dat
        // CONFIG_NOT_FOUND is for a name that leads to nothing, a dangling link included;
        // CONFIG_UNREADABLE is for something that is there but cannot be read as a configuration.
        ConfigResult result;
    } cases[] = {
        {"FIFO without a writer", [] { ASSERT_EQ(::mkfifo("x.dat", 0644), 0); }, CONFIG_UNREADABLE},
        {"directory", [] { fs::create_directory("x.dat"); }, CONFIG_UNREADABLE},
        {"link to a device", [] { fs::create_symlink("/dev/zero", "x.dat"); }, CONFIG_UNREADABLE},
        {"link to a directory", [] { fs::create_symlink("/", "x.dat"); }, CONFIG_UNREADABLE},
        {"file whose mode allows no reading",
         [] {
             // The file has the full length, so its size gives no reason for the refusal and the
             // mode has to.
             scratch::spit("x.dat", std::string(kConfigBytes, 'r'));
             ::chmod("x.dat", 0);
         },
         CONFIG_UNREADABLE},
        {"link to nothing", [] { fs::create_symlink("gone.dat", "x.dat"); }, CONFIG_NOT_FOUND},
        {"nothing", [] {}, CONFIG_NOT_FOUND},
    };
    const std::string before = image_now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch::Dir d;
        c.prepare();
        const auto files = snapshot(d.path());
        ConfigResult r = CONFIG_OK;
        // Opening a FIFO for reading normally waits for a writer, so the helper stands by with the
        // writing end.
        const auto took = unblocked("x.dat", O_WRONLY, [&] { r = readconfig("x.dat"); });
        EXPECT_EQ(r, c.result);
        // One second is well below the helper's three, so a read that had to be rescued fails
        // here.
        EXPECT_LT(took.count(), 1000);
        EXPECT_EQ(image_now(), before);
        EXPECT_STREQ(fname, "Default");
        EXPECT_EQ(snapshot(d.path()), files);
    }
}

// Starts a log of `points` rows to `name` as the set-up dialog does.
void startlog(const char* name, int points) {
    std::strcpy(logfname, name);
    numlogpts = static_cast<int16_t>(points);
    logdata = 1;
    writeheader();
}

TEST_F(Faults, LogsThatAreNoPlainWritableFileAreRefusedAtOnceWithoutAWord) {
    const struct {
        const char* what;
        std::function<void()> prepare; // makes x.log
    } cases[] = {
        {"FIFO without a reader", [] { ASSERT_EQ(::mkfifo("x.log", 0644), 0); }},
        {"link to a device", [] { fs::create_symlink("/dev/full", "x.log"); }},
        {"directory", [] { fs::create_directory("x.log"); }},
        {"write-protected file",
         [] {
             // It begins as a log does, so the rule against replacing other files does not explain
             // the refusal; the mode does.
             scratch::spit("x.log", "Date=03/07/24\r\n"); // an old log
             ::chmod("x.log", 0444);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch::Dir d;
        c.prepare();
        const auto files = snapshot(d.path());
        // A log opens its file for writing, which on a FIFO waits for a reader, so the helper
        // offers the reading end.
        const auto took = unblocked("x.log", O_RDONLY, [] { startlog("x.log", 20); });
        EXPECT_LT(took.count(), 1000);
        EXPECT_EQ(logdata, 0);
        EXPECT_EQ(lfp, nullptr);
        EXPECT_EQ(logstopped, 0);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(snapshot(d.path()), files);
    }
}

TEST_F(Faults, AFifoWhoseReaderGoesAwayIsNeverWrittenTo) {
    ASSERT_EQ(::mkfifo("x.log", 0644), 0);
    // O_NONBLOCK lets the reading end open without a writer. With a reader present even a
    // non-blocking open for writing would succeed, so the refusal has to come from the kind of
    // file.
    const int reader = ::open("x.log", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    startlog("x.log", 20);
    ::close(reader);
    // Were the FIFO taken, these rows would go into a pipe without a reader.
    for (int k = 0; k < 5; ++k)
        logstep();
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process, so
    // getting here with the log off matters as much as the values.
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(lfp, nullptr);
    EXPECT_TRUE(messages.empty());
}

const char* const kRow =
    "  1.000,  2.000,  3.000,  2.000,  3.000,  4.000,  3.000,  4.000,  5.000\r\n";

// Sets the plant to the values that kRow spells out; the two must be changed together.
void rows123() {
    for (int k = 0; k < 3; ++k) {
        plant.loop[k].sp = 1 + k, plant.loop[k].pv = 2 + k, plant.loop[k].po = 3 + k;
    }
}

TEST_F(Faults, ALogMeetingAFileSizeLimitKeepsWholeRowsAndSaysItStopped) {
    // 4096 bytes hold the header and some rows; 700 not even the header.
    for (rlim_t bytes : {rlim_t{4096}, rlim_t{700}}) {
        SCOPED_TRACE(bytes);
        messages.clear();
        rows123();
        // With the clock fixed, the header built on the next line is the same text that startlog
        // writes later.
        logclock = [] { return std::time_t{1709820309}; };
        const std::string header = logheader(plant, logtime(), 500);
        int steps = 0;
        {
            // The limit covers both the header and the rows, and ends with this block so that the
            // next log can be written in full.
            scratch::FileSizeLimit limit(bytes);
            if (!limit.ok()) GTEST_SKIP() << "no file-size limit can be set here";
            startlog("big.log", 500);
            while (logdata == 1 && steps < 500) {
                logstep();
                ++steps;
            }
        }
        logclock = nullptr;
        EXPECT_EQ(logdata, 0);
        EXPECT_EQ(lfp, nullptr);
        EXPECT_EQ(logstopped, 1);
        // Comparing the whole list also shows that the message came exactly once.
        EXPECT_EQ(messages, std::vector<std::string>{"Error Writing File!"});
        const std::string text = scratch::slurp("big.log");
        EXPECT_LE(text.size(), bytes);
        if (bytes < header.size()) {
            // The header is taken back whole: the log file is empty.
            EXPECT_EQ(text, "");
            // writeheader had already ended the log, so the loop never ran.
            EXPECT_EQ(steps, 0);
        } else {
            // The file is the header and exactly the rows counted, the last one whole.
            std::string expect = header;
            for (int k = 0; k < ctrlogpts; ++k)
                expect += kRow;
            EXPECT_EQ(text, expect);
            // The header takes a little over 1,100 bytes and a row 73, so about forty rows fit in
            // 4,096 bytes.
            EXPECT_GT(ctrlogpts, 10);
            EXPECT_LT(ctrlogpts, 500);
            EXPECT_EQ(steps, ctrlogpts + 1);
            EXPECT_GT(text.size() + std::strlen(kRow), bytes); // no further row fitted
        }
        // The next log starts afresh.
        startlog("next.log", 1);
        EXPECT_EQ(logdata, 1);
        // Starting a new log clears the mark left by the one that was stopped.
        EXPECT_EQ(logstopped, 0);
        writefooter();
        logdata = 0;
    }
}
} // namespace

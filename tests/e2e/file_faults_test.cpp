// The real program meeting files that fail it: FIFO logs with and without a reader, a
// file-size limit, a full file system, write-protected and linked targets, unreadable files,
// empty names and absolute paths on the command line. Every case ends with the files that
// must stay byte for byte as they were and the program still answering input (its help page
// opens), and with a normal end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "../files/scratch.h"
#include "harness.h"
#include "sim/image.h"
#include "sim/plant.h"

namespace {
namespace fs = std::filesystem;

// A log of 400 points under the offered name korval.log, started in the SIMULATION dialog.
std::string startlog() {
    std::string s = clickbutton(14, 18) + "wait 0.1\n";
    for (int k = 0; k < 15; ++k)
        s += "key Down\n";
    return s + "key Space\nkey Down\nkey Space\nkey Ctrl-Home\ntype 0400\nkey Enter\nkey "
               "Enter\nwait 0.1\n";
}
// Save under NAME (as typed); a message box, if any, is dumped into @/SHOT and closed.
std::string save(const std::string& name, const std::string& shot) {
    return clickbutton(14, 22) + "wait 0.1\n" + (name.empty() ? "" : "type " + name + "\n") +
           "key Enter\nkey Enter\ntext @/" + shot + "\nkey Enter\n";
}
// Read of NAME typed into the file box's name field, then OK; the message box as with save.
std::string read(const std::string& name, const std::string& shot) {
    return clickbutton(14, 20) + "wait 0.1\ntype " + name +
           "\nkey Shift-Tab\nkey Shift-Tab\nkey Enter\ntext @/" + shot + "\nkey Enter\n";
}
// The program still answers: its help page opens and closes.
const std::string kAnswers = "key F1\nwait 0.1\ntext @/help.txt\nkey Esc\ntext @/end.txt\n";

// Where the run's script, output and screen dumps go ("@/" in a script), apart from the
// directory it works in, which may be full or limited.
struct Side {
    Side() {
        std::string t = (fs::temp_directory_path() / "korval_faults_XXXXXX").string();
        path = mkdtemp(t.data()) ? t : "";
    }
    ~Side() {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(path, ec))
            if (e.is_directory(ec)) ::chmod(e.path().c_str(), 0755);
        fs::remove_all(path, ec);
    }
    std::string path;
};

struct Options {
    rlim_t filesize = RLIM_INFINITY; // limit on every file the program writes
    bool stdout_unread = false;      // standard output a pipe nobody reads any more
};

// Runs the program in `work` with `script` (its "@/" naming `side`); the status is 128 + the
// signal when a signal ended it, 124 when it had to be stopped after two minutes.
KorvalRun runin(const std::string& work, const Side& side, std::string script,
                const std::vector<std::string>& args = {}, Options opt = {}) {
    for (size_t at; (at = script.find("@/")) != std::string::npos;)
        script.replace(at, 2, side.path + "/");
    scratch::spit(side.path + "/script.txt", script);
    int pipefd[2] = {-1, -1};
    if (opt.stdout_unread && ::pipe(pipefd) != 0) return {};
    KorvalRun run;
    run.dir = side.path;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The program must stand on its own: no signal disposition is inherited from here.
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        const int out =
            ::open((side.path + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || ::chdir(work.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(opt.stdout_unread ? pipefd[1] : out, 1);
        ::dup2(out, 2);
        if (opt.stdout_unread) ::close(pipefd[0]);
        rlimit lim{};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = opt.filesize;
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(126);
        ::setenv("KORVAL_VIDEO", "headless", 1);
        ::setenv("KORVAL_SEED", "1", 1);
        ::setenv("KORVAL_SCRIPT", (side.path + "/script.txt").c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(KORVAL_BINARY)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KORVAL_BINARY, argv.data());
        ::_exit(127);
    }
    // Nobody reads what the program prints.
    if (opt.stdout_unread) {
        ::close(pipefd[0]);
        ::close(pipefd[1]);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.status = 124;
            run.out = run.file("out.txt");
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = run.file("out.txt");
    return run;
}

// The rows of a log after "[Data]"; false when a line does not end in CR LF or a row is not
// nine numbers.
bool logrows(const std::string& text, std::vector<std::string>& rows) {
    const size_t data = text.find("[Data]\r\n");
    if (data == std::string::npos || text.substr(0, 5) != "Date=") return false;
    std::stringstream s(text.substr(data + 8));
    for (std::string line; std::getline(s, line);) {
        if (line.empty() || line.back() != '\r') return false;
        line.pop_back();
        if (std::count(line.begin(), line.end(), ',') != 8) return false;
        rows.push_back(line);
    }
    return text.back() == '\n';
}

// A configuration unlike the defaults.
std::string someplant() {
    initsim(1);
    plant.loop[0].sp = 55.5;
    plant.loop[2].status = 0;
    plant.tanknowvol = 612.3;
    std::string s(imagesize, '\0');
    encodeimage(reinterpret_cast<uint8_t*>(s.data()));
    return s;
}

// A FIFO reader that reads nothing and goes away once bytes have waited in the FIFO for a
// while without more coming: a writer that took the FIFO is then stuck in a write (the FIFO
// holds one page), and that write meets no reader any more.
struct Reader {
    std::atomic<bool> stop{false};
    std::atomic<long> got{0}; // bytes that were waiting when it went away
    std::thread t;
    void start(const std::string& path) {
        // Not inherited by the program, which would otherwise be a reader itself.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::fcntl(fd, F_SETPIPE_SZ, 4096);
        t = std::thread([this, fd] {
            int last = 0, still = 0;
            while (!stop && fd >= 0) {
                int waiting = 0;
                if (::ioctl(fd, FIONREAD, &waiting) != 0) break;
                still = waiting > 0 && waiting == last ? still + 1 : 0;
                last = waiting;
                if (still >= 20) { // 200 ms without a change
                    got = waiting;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (fd >= 0) ::close(fd);
        });
    }
    ~Reader() {
        stop = true;
        if (t.joinable()) t.join();
    }
};

struct Case {
    const char* what;
    std::function<void(const fs::path& work)> prepare;
    std::string script;
    std::vector<std::string> args;
    Options opt;
    // What the case owes beyond the common ending; `before` is the work directory as it was.
    std::function<void(const fs::path& work, const KorvalRun& run,
                       std::map<std::string, std::string> before)>
        check;
};

// The common ending: a normal end, the help page answered, every file as it was except those
// the check allows to change.
void runcase(const Case& c, const fs::path& work, const Side& side) {
    SCOPED_TRACE(c.what);
    c.prepare(work);
    const auto before = scratch::snapshot(work);
    const KorvalRun run = runin(work.string(), side, c.script + kAnswers, c.args, c.opt);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(shows(run.text("help.txt"), "[ GENERAL HELP ]"));
    EXPECT_FALSE(shows(run.text("end.txt"), "[ GENERAL HELP ]"));
    c.check(work, run, before);
}

const std::string kOld(imagesize, 'o');
const std::string kNoLog(20, ' ');

TEST(FileFaults, LogsThatMayNotBeWrittenEndWithoutHarmAndSaySoWhenTheyStopEarly) {
    auto reader = std::make_shared<Reader>();
    const Case cases[] = {
        {"FIFO log without a reader",
         [](const fs::path& w) { ASSERT_EQ(::mkfifo((w / "korval.log").c_str(), 0644), 0); },
         startlog() + "text @/started.txt\nkey Space\nwait 2\nkey Space\n",
         {},
         {},
         [](const fs::path& w, const KorvalRun& run, auto before) {
             // Refused without a word, as a log that cannot be created.
             EXPECT_EQ(cells(run.text("started.txt")[2], 2, 20), kNoLog);
             EXPECT_EQ(scratch::snapshot(w), before);
         }},
        {"FIFO log whose reader goes away",
         [reader](const fs::path& w) {
             ASSERT_EQ(::mkfifo((w / "korval.log").c_str(), 0644), 0);
             reader->start((w / "korval.log").string());
         },
         startlog() + "key Space\nwait 4\nkey Space\n",
         {},
         {},
         [reader](const fs::path& w, const KorvalRun&, auto before) {
             reader->stop = true;
             reader->t.join();
             EXPECT_EQ(reader->got, 0);
             EXPECT_EQ(scratch::snapshot(w), before);
         }},
        {"file-size limit",
         [](const fs::path&) {},
         startlog() +
             "key Space\nwait 12\ntext @/box.txt\nkey Enter\ntext @/after.txt\nkey Space\n",
         {},
         {8192, false},
         [](const fs::path& w, const KorvalRun& run, auto) {
             EXPECT_TRUE(shows(run.text("box.txt"), "Error Writing File!"));
             EXPECT_EQ(cells(run.text("after.txt")[2], 2, 20), "Logging: stopped    ");
             const std::string text = scratch::slurp(w / "korval.log");
             std::vector<std::string> rows;
             EXPECT_TRUE(logrows(text, rows));
             EXPECT_LE(text.size(), 8192u);
             EXPECT_GT(rows.size(), 50u);
             EXPECT_LT(rows.size(), 400u);
         }},
    };
    for (const Case& c : cases) {
        scratch::Dir work;
        Side side;
        runcase(c, work.path(), side);
    }
}

TEST(FileFaults, AFullFileSystemStopsTheLogAndRefusesASaveOverAnOldFile) {
    scratch::Dir top;
    Side side;
    const fs::path work = top.path() / "small";
    // Four pages: the old configuration takes one, the log the rest. Where no file system
    // can be mounted, a file-size limit below one configuration stands in for it.
    scratch::Tmpfs mnt(work, 16384);
    Options opt;
    if (!mnt.ok()) {
        opt.filesize = 3200;
        rlimit lim{};
        if (::getrlimit(RLIMIT_FSIZE, &lim) != 0 ||
            (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < 3200))
            GTEST_SKIP() << "neither a small file system nor a file-size limit can be set here";
    }
    const Case c{
        mnt.ok() ? "full tmpfs" : "file-size limit in place of a full file system",
        [](const fs::path& w) { scratch::spit(w / "keep.dat", kOld); },
        startlog() +
            "key Space\nwait 12\ntext @/box.txt\nkey Enter\ntext @/after.txt\nkey Space\n" +
            save("keep", "saved.txt"),
        {},
        opt,
        [](const fs::path& w, const KorvalRun& run, auto before) {
            EXPECT_TRUE(shows(run.text("box.txt"), "Error Writing File!"));
            EXPECT_EQ(cells(run.text("after.txt")[2], 2, 20), "Logging: stopped    ");
            EXPECT_TRUE(shows(run.text("saved.txt"), "Error Writing File!"));
            EXPECT_EQ(cells(run.text("end.txt")[1], 2, 14), "File: Default ");
            std::vector<std::string> rows;
            EXPECT_TRUE(logrows(scratch::slurp(w / "korval.log"), rows));
            EXPECT_GT(rows.size(), 10u);
            EXPECT_LT(rows.size(), 400u);
            // The old configuration whole, and no temporary file beside it.
            auto after = scratch::snapshot(w);
            after.erase("korval.log");
            EXPECT_EQ(after, before);
        }};
    runcase(c, work, side);
}

TEST(FileFaults, SavesAndReadsOfFilesThatCannotTakeThemLeaveFilesAndPlantAlone) {
    const Case cases[] = {
        {"write-protected target",
         [](const fs::path& w) {
             scratch::spit(w / "keep.dat", kOld);
             ::chmod((w / "keep.dat").c_str(), 0444);
         },
         save("keep", "msg.txt"),
         {},
         {},
         [](const fs::path& w, const KorvalRun& run, auto before) {
             EXPECT_TRUE(shows(run.text("msg.txt"), "Error Writing File!"));
             EXPECT_EQ(cells(run.text("end.txt")[1], 2, 14), "File: Default ");
             EXPECT_EQ(scratch::snapshot(w), before);
         }},
        {"file-size limit below one configuration",
         [](const fs::path& w) { scratch::spit(w / "keep.dat", kOld); },
         save("keep", "msg.txt"),
         {},
         {3200, false},
         [](const fs::path& w, const KorvalRun& run, auto before) {
             // Not ended by the limit's signal, the old file whole, no temporary file.
             EXPECT_TRUE(shows(run.text("msg.txt"), "Error Writing File!"));
             EXPECT_EQ(cells(run.text("end.txt")[1], 2, 14), "File: Default ");
             EXPECT_EQ(scratch::snapshot(w), before);
         }},
        {"symlink target",
         [](const fs::path& w) {
             fs::create_directory(w / "sub");
             scratch::spit(w / "sub/t.dat", kOld);
             fs::create_symlink("sub/t.dat", w / "keep.dat");
         },
         save("keep", "msg.txt") + save("plain", "plain.txt"),
         {},
         {},
         [](const fs::path& w, const KorvalRun& run, auto before) {
             EXPECT_FALSE(shows(run.text("msg.txt"), "Error Writing File!"));
             // The target holds what a plain save holds; the link stays as it was.
             const std::string saved = scratch::slurp(w / "plain.dat");
             EXPECT_EQ(saved.size(), imagesize);
             EXPECT_TRUE(scratch::slurp(w / "sub/t.dat") == saved);
             auto after = scratch::snapshot(w);
             EXPECT_EQ(after["keep.dat"], before["keep.dat"]);
             after.erase("plain.dat");
             after.erase("sub/t.dat");
             before.erase("sub/t.dat");
             EXPECT_EQ(after, before);
         }},
        {"unreadable files",
         [](const fs::path& w) {
             fs::create_directory(w / "x.dat");
             ASSERT_EQ(::mkfifo((w / "p.dat").c_str(), 0644), 0);
             fs::create_symlink("/dev/zero", w / "z.dat");
         },
         save("before", "b.txt") + read("x.dat", "x.txt") + read("p.dat", "p.txt") +
             read("z.dat", "z.txt") + "text @/read.txt\n" + save("after", "a.txt"),
         {},
         {},
         [](const fs::path& w, const KorvalRun& run, auto before) {
             for (const char* shot : {"x.txt", "p.txt", "z.txt"})
                 EXPECT_TRUE(shows(run.text(shot), "Error Reading File!")) << shot;
             // The name and the plant as they were.
             EXPECT_EQ(cells(run.text("read.txt")[1], 2, 17), "File: before.dat ");
             EXPECT_EQ(scratch::slurp(w / "before.dat").size(), imagesize);
             EXPECT_TRUE(scratch::slurp(w / "after.dat") == scratch::slurp(w / "before.dat"));
             auto after = scratch::snapshot(w);
             after.erase("before.dat");
             after.erase("after.dat");
             EXPECT_EQ(after, before);
         }},
        {"empty names",
         [](const fs::path& w) { scratch::spit(w / "keep.dat", kOld); },
         save("", "empty.txt") + save("..", "dots.txt") + save(".x", "dotx.txt"),
         {},
         {},
         [](const fs::path& w, const KorvalRun& run, auto before) {
             for (const char* shot : {"empty.txt", "dots.txt", "dotx.txt"})
                 EXPECT_TRUE(shows(run.text(shot), "Error Writing File!")) << shot;
             EXPECT_EQ(cells(run.text("end.txt")[1], 2, 14), "File: Default ");
             EXPECT_EQ(scratch::snapshot(w), before);
         }},
    };
    for (const Case& c : cases) {
        scratch::Dir work;
        Side side;
        runcase(c, work.path(), side);
    }
}

// An absolute path to `file` that starts with "/h" or "/l" (through a folder of the root that
// leads back to "/"), or empty when this machine has none.
std::string pathstartingwith(char letter, const fs::path& file) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || std::tolower(static_cast<unsigned char>(name[0])) != letter) continue;
        const fs::path p = fs::path("/") / name / ".." / fs::relative(file, "/");
        if (fs::equivalent(p, file, ec) && !ec) return p.string();
    }
    return "";
}

TEST(FileFaults, AbsolutePathsOnTheCommandLineAreFileNames) {
    scratch::Dir store;
    const std::string image = someplant();
    scratch::spit(store.path() / "plant.dat", image);
    const fs::path file = store.path() / "plant.dat";
    std::vector<std::string> paths = {file.string()};
    for (char letter : {'h', 'l'}) {
        const std::string p = pathstartingwith(letter, file);
        if (!p.empty()) paths.push_back(p);
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        scratch::Dir work;
        Side side;
        const KorvalRun run =
            runin(work.path().string(), side,
                  "text @/start.txt\n" + save("now", "saved.txt") + kAnswers, {path, "/Lx", "/Hx"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, ""); // no help text
        const auto t = run.text("start.txt");
        // Loaded (the status row names it) and not locked: Setup is there.
        const std::string shown = path.size() > 43 ? "..." + path.substr(path.size() - 40) : path;
        EXPECT_EQ(cells(t[1], 8, int(shown.size())), shown);
        EXPECT_EQ(cells(t[19], 15, 7), " Setup ");
        // The plant came from the file (its trend positions restart after a load).
        const std::string now = scratch::slurp(work.path() / "now.dat");
        ASSERT_EQ(now.size(), imagesize);
        plantdef p{};
        vlvdef user{};
        decodeimage(p, user, reinterpret_cast<const uint8_t*>(now.data()), now.size());
        EXPECT_EQ(p.loop[0].sp, 55.5);
        EXPECT_EQ(p.loop[2].status, 0);
        EXPECT_EQ(p.tanknowvol, 612.3);
        EXPECT_TRUE(shows(run.text("help.txt"), "[ GENERAL HELP ]"));
    }
    if (paths.size() < 3)
        std::cout << "note: no folder of / starting with h or l leads back to /\n";
}

// The help cannot reach a pipe whose reader has gone: the program says so with status 1
// instead of dying of SIGPIPE or claiming success.
TEST(FileFaults, HelpIntoAPipeNobodyReadsFailsWithoutASignal) {
    scratch::Dir work;
    Side side;
    Options opt;
    opt.stdout_unread = true;
    const KorvalRun run = runin(work.path().string(), side, "text @/never.txt\n", {"/h"}, opt);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(side.path + "/never.txt"));
}
} // namespace

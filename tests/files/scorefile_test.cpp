// The score file of `score FILE`: its header, one line per loop, empty fields where a figure
// does not apply or is not reached yet, lines whole or not at all, no waiting on a FIFO.
#include "files/scorefile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>

#include "scratch.h"
#include "sim/plant.h"
#include "sim/process.h"

using korval::responsefigures;
using korval::responsestart;

namespace {
responsefigures figures(responsestart start) {
    responsefigures f;
    f.start = start;
    f.iae = 12.5;
    f.ise = 1.0 / 3.0;
    f.overshoot_pct = 7.25;
    f.rise_s = 2.0;
    f.settle_s = 9.75;
    f.peak_dev = 4.5;
    f.recovery_s = 30.0;
    f.travel = 0.125;
    return f;
}
} // namespace

TEST(ScoreFile, LinesByWhatStartedTheResponse) {
    struct Case {
        responsestart start;
        bool rise, settle, recovery;
        const char* line;
    } cases[] = {
        {responsestart::none, true, true, true, "12.250,PIC2000,none,,,,,,,,"},
        {responsestart::setpoint, true, true, false,
         "12.250,PIC2000,setpoint,12.5000,0.3333,7.2500,2.0000,9.7500,,,0.1250"},
        // Not risen nor settled yet: those two stay empty; overshoot is 0 until it goes past.
        {responsestart::output, false, false, false,
         "12.250,PIC2000,output,12.5000,0.3333,7.2500,,,,,0.1250"},
        {responsestart::load, true, true, true,
         "12.250,PIC2000,load,12.5000,0.3333,,,,4.5000,30.0000,0.1250"},
        {responsestart::load, false, false, false,
         "12.250,PIC2000,load,12.5000,0.3333,,,,4.5000,,0.1250"},
    };
    for (const Case& c : cases) {
        responsefigures f = figures(c.start);
        f.has_rise = c.rise;
        f.has_settle = c.settle;
        f.has_recovery = c.recovery;
        EXPECT_EQ(scoreline(12.25, "PIC2000", f), c.line);
    }
    // A figure that is not a number is left empty rather than written as "nan".
    responsefigures bad = figures(responsestart::setpoint);
    bad.iae = std::nan("");
    bad.has_rise = bad.has_settle = true;
    EXPECT_EQ(scoreline(1.0, "LIC1000", bad),
              "1.000,LIC1000,setpoint,,0.3333,7.2500,2.0000,9.7500,,,0.1250");
    // A time past every number (a huge controller rate from a damaged file) is the largest one.
    const std::string late = scoreline(std::numeric_limits<double>::infinity(), "LIC1000", bad);
    EXPECT_NE(late.substr(0, 10), ",LIC1000,s") << late;
    EXPECT_EQ(std::strtod(late.c_str(), nullptr), std::numeric_limits<double>::max());
}

TEST(ScoreFile, HeaderOnceThenThreeLinesPerCall) {
    scratch::Dir dir;
    initsim(1);
    korval::responsetracker tracker;
    tracker.watch(plant);
    ASSERT_TRUE(appendscores("s.csv", 0.0, tracker));
    plant.loop[1].sp = 70.0;
    for (int k = 0; k < 40; ++k) {
        tracker.beforestep(plant, k * 0.25);
        plantsim();
        tracker.afterstep(plant, (k + 1) * 0.25);
    }
    ASSERT_TRUE(appendscores("s.csv", 10.0, tracker));
    const std::string text = scratch::slurp("s.csv");
    const std::string head = std::string(scoreheader) + "\n";
    EXPECT_EQ(std::string(scoreheader),
              "time_s,tag,start,iae,ise,overshoot_pct,rise_s,settle_s,peak_dev,recovery_s,travel");
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::string rest = text.substr(head.size());
    EXPECT_EQ(rest.find(scoreheader), std::string::npos);
    const std::string expect = "0.000,LIC1000,none,,,,,,,,\n0.000,PIC2000,none,,,,,,,,\n"
                               "0.000,FIC3000,none,,,,,,,,\n10.000,LIC1000,none,,,,,,,,\n" +
                               scoreline(10.0, "PIC2000", tracker.figures(1)) +
                               "\n10.000,FIC3000,none,,,,,,,,\n";
    EXPECT_EQ(rest, expect);
    EXPECT_EQ(rest.find("10.000,PIC2000,setpoint,"), expect.find("10.000,PIC2000"));
    // A file that exists but is empty gets its header too.
    scratch::spit("empty.csv", "");
    ASSERT_TRUE(appendscores("empty.csv", 0.0, tracker));
    EXPECT_EQ(scratch::slurp("empty.csv").substr(0, head.size()), head);
}

TEST(ScoreFile, FilesThatCannotTakeTheLinesAreRefusedAndKeptWhole) {
    scratch::Dir dir;
    initsim(1);
    korval::responsetracker tracker;
    EXPECT_FALSE(appendscores("no/such/dir/s.csv", 0.0, tracker));
    std::filesystem::create_directory("adir");
    EXPECT_FALSE(appendscores("adir", 0.0, tracker));
    // A FIFO with no reader would block a plain open: refused at once.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    EXPECT_FALSE(appendscores("pipe", 0.0, tracker));
    EXPECT_FALSE(appendscores("/dev/full", 0.0, tracker));
    // A file of another kind named by mistake (a saved configuration, notes) took the lines on
    // its end and was spoilt: refused as it is. An old score file or a CSV log takes them.
    const struct {
        const char* name;
        std::string text;
        bool takes;
    } kept[] = {
        {"plant.dat", std::string("\0\0\0\0\0\0\xD0?", 8) + std::string(3356, '\1'), false},
        {"notes.csv", "my notes\n", false},
        {"old.csv", std::string(scoreheader) + "\n1.000,LIC1000,none,,,,,,,,\n", true},
        {"log.csv", "time_s,LIC1000_SP,LIC1000_PV\n0.250,100.000,50.000\n", true},
    };
    for (const auto& k : kept) {
        scratch::spit(k.name, k.text);
        EXPECT_EQ(appendscores(k.name, 0.0, tracker), k.takes) << k.name;
        const std::string now = scratch::slurp(k.name);
        if (k.takes)
            EXPECT_EQ(now.substr(0, k.text.size()), k.text) << k.name;
        else
            EXPECT_TRUE(now == k.text) << k.name; // byte for byte
    }

    // A file-size limit that cuts the second set of lines short: the file keeps the first.
    ASSERT_TRUE(appendscores("cut.csv", 0.0, tracker));
    const std::string before = scratch::slurp("cut.csv");
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = before.size() + 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = appendscores("cut.csv", 1.0, tracker);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(scratch::slurp("cut.csv"), before);
}

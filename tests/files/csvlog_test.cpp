// The CSV layout of the data log: its header and rows, 0 points logging until the log is
// finished (past the classic log's 9,999 rows), every row on disk as soon as it is written,
// and a full disk ending the log with whole rows only.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "files/csvlog.h"
#include "files/datalog.h"
#include "scratch.h"
#include "sim/globals.h"
#include "sim/plant.h"

namespace {
const char* const kHeader =
    "time_s,LIC1000_SP,LIC1000_PV,LIC1000_PO,LIC1000_MODE,PIC2000_SP,PIC2000_PV,PIC2000_PO,"
    "PIC2000_MODE,FIC3000_SP,FIC3000_PV,FIC3000_PO,FIC3000_MODE\n";

class CsvLog : public ::testing::Test {
  protected:
    void SetUp() override {
        initsim(1);
        clkcnt = 0;
    }
    void TearDown() override {
        if (lfp) writefooter();
        logdata = 0;
    }
    void start(const char* name, int points) {
        std::strcpy(logfname, name);
        numlogpts = static_cast<int16_t>(points);
        logdata = 1;
        writeheader();
    }
    // As the idle tick: the step's count, then the log's step.
    void step() {
        ++clkcnt;
        logstep();
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> v;
        std::stringstream s(text);
        for (std::string l; std::getline(s, l);)
            v.push_back(l);
        return v;
    }
    scratch::Dir dir;
};
} // namespace

TEST(CsvLogName, OnlyANameEndingInDotCsvIsACsvLog) {
    for (const char* yes : {"a.csv", "RUN.CSV", "x.Csv", ".csv", "dir/log.csv"})
        EXPECT_TRUE(csvlogname(yes)) << yes;
    for (const char* no : {"korval.log", "csv", "a.csv.log", "a_csv", "a.cs", "", "acsv"})
        EXPECT_FALSE(csvlogname(no)) << no;
}

TEST_F(CsvLog, HeaderAndRows) {
    plant.loop[0].sp = 100.0, plant.loop[0].pv = 1234.56789, plant.loop[0].po = -0.0004;
    plant.loop[1].status = 0;
    plant.loop[2].sp = 0.0005, plant.loop[2].pv = 99.9996, plant.loop[2].po = 7.0;
    start("run.csv", 2);
    ASSERT_EQ(logdata, 1);
    step();
    plant.loop[1].status = 1;
    step();
    step(); // closes the log of two rows
    EXPECT_EQ(logdata, 0);
    const std::string row =
        "100.000,1234.568,-0.000,PIC,50.000,0.000,0.000,%s,0.001,100.000,7.000,AUTO\n";
    auto at = [&](const char* t, const char* mode) {
        std::string r = std::string(t) + "," + row;
        r.replace(r.find("PIC"), 3, "AUTO");
        r.replace(r.find("%s"), 2, mode);
        return r;
    };
    EXPECT_EQ(scratch::slurp("run.csv"), kHeader + at("0.250", "MANL") + at("0.500", "AUTO"));
    EXPECT_EQ(csvheader(), kHeader);
}

TEST_F(CsvLog, ZeroPointsLogsUntilTheLogIsFinishedPastTheClassicLimit) {
    start("long.csv", 0);
    for (int k = 0; k < 12000; ++k)
        step();
    EXPECT_EQ(logdata, 1);
    EXPECT_EQ(logrowswritten, 12000);
    EXPECT_EQ(logcounttext(), "12000"); // counting up, not down
    // Every row is on the disk already, the log still open.
    auto rows = lines(scratch::slurp("long.csv"));
    ASSERT_EQ(rows.size(), 12001u);
    EXPECT_EQ(rows.back().substr(0, 9), "3000.000,");
    // Finished as the set-up's cleared box or Exit finishes it: nothing follows the rows.
    logdata = 0;
    writefooter();
    EXPECT_EQ(lines(scratch::slurp("long.csv")).size(), 12001u);
    // The same count in the classic layout logs nothing and ends on the first step.
    start("zero.log", 0);
    step();
    EXPECT_EQ(logdata, 0);
}

TEST_F(CsvLog, AHugeRateKeepsTheTimeColumnANumber) {
    // A damaged file's controller rate of 1e308: the step times pass every number, and the
    // column read inf, then -nan on every row; it now stands at the last time it can hold.
    plant.tloop = 1e308;
    start("huge.csv", 0);
    for (int k = 0; k < 6; ++k)
        step();
    const auto rows = lines(scratch::slurp("huge.csv"));
    ASSERT_EQ(rows.size(), 7u);
    double last = 0.0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const double t = std::strtod(rows[r].c_str(), nullptr);
        EXPECT_TRUE(std::isfinite(t)) << rows[r];
        EXPECT_GE(t, last) << rows[r];
        last = t;
    }
}

TEST_F(CsvLog, ACountGivenLaterTakesInTheRowsAlreadyLogged) {
    // As the set-up dialog gives a new count to the open log: 39 rows without a count, then a
    // count of 10 ends the log at once (it went on to 49), one of 60 after 60 rows in all.
    for (int count : {10, 60}) {
        start("later.csv", 0);
        for (int k = 0; k < 39; ++k)
            step();
        numlogpts = static_cast<int16_t>(count);
        int more = 0;
        while (logdata == 1 && more < 100) {
            step();
            ++more;
        }
        EXPECT_EQ(lines(scratch::slurp("later.csv")).size(), std::max(39, count) + 1u) << count;
    }
    // A count lowered below the rows logged shows none left (it showed -29), then ends the log.
    start("lowered.log", 100);
    for (int k = 0; k < 39; ++k)
        step();
    numlogpts = 10;
    EXPECT_EQ(logcounttext(), "   0");
    step();
    EXPECT_EQ(logdata, 0);
}

// The time column is the simulated time and never turns back: the program's step count
// starts again at every time reset (Reset, Read, a new controller or simulation rate or zoom);
// the rows then carry on from the last, a new controller rate making each later one longer.
TEST_F(CsvLog, TimeIsTheSimulatedTimeAndCarriesOnThroughTimeResets) {
    struct Case {
        const char* what;
        uint32_t stepsbefore; // steps taken before the log starts
        bool reset;           // the time is reset after the third row, as resetsimtime does
        double rate;          // the controller rate from the fourth row on
        const char* times;    // the first six rows' times
    };
    const Case cases[] = {
        {"a log from the start", 0, false, 0.25, "0.250 0.500 0.750 1.000 1.250 1.500"},
        {"a log started mid-run", 100, false, 0.25, "25.250 25.500 25.750 26.000 26.250 26.500"},
        {"a time reset mid-log", 40, true, 0.25, "10.250 10.500 10.750 11.000 11.250 11.500"},
        {"a new rate with its reset", 0, true, 0.5, "0.250 0.500 0.750 1.250 1.750 2.250"},
        {"a new rate, faster", 7, true, 0.1, "2.000 2.250 2.500 2.600 2.700 2.800"},
    };
    // Each case is a new log after the one before: what that one carried on from is gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        initsim(1);
        clkcnt = c.stepsbefore;
        start("t.csv", 0);
        ASSERT_EQ(logdata, 1);
        for (int k = 0; k < 3; ++k)
            step();
        if (c.reset) clkcnt = 0;
        plant.tloop = c.rate;
        for (int k = 0; k < 3; ++k)
            step();
        logdata = 0;
        writefooter();
        const auto rows = lines(scratch::slurp("t.csv"));
        ASSERT_EQ(rows.size(), 7u);
        std::string times;
        for (std::size_t r = 1; r < rows.size(); ++r)
            times += (r > 1 ? " " : "") + rows[r].substr(0, rows[r].find(','));
        EXPECT_EQ(times, c.times);
    }
}

TEST_F(CsvLog, AFullDiskEndsTheLogWithWholeRows) {
    start("/dev/full", 0); // a device is no log: refused at once
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(lfp, nullptr);

    // A file-size limit a little way into the rows: the last row is cut by the limit, the file
    // keeps the rows before it whole, and the next step ends the log.
    start("cut.csv", 0);
    step();
    const std::size_t one = scratch::slurp("cut.csv").size();
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = one + 250;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int steps = 0;
    while (logdata == 1 && steps < 100) {
        step();
        ++steps;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(logstopped, 1); // the status row says the log stopped, as for the classic log
    EXPECT_LT(steps, 10);
    const std::string text = scratch::slurp("cut.csv");
    EXPECT_LE(text.size(), one + 250);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto rows = lines(text);
    ASSERT_GE(rows.size(), 3u); // the header and at least two rows made it
    for (std::size_t r = 1; r < rows.size(); ++r)
        EXPECT_EQ(std::count(rows[r].begin(), rows[r].end(), ','), 12) << rows[r];
}

TEST_F(CsvLog, ASmallFileSystemFillingUpEndsTheLog) {
    scratch::Tmpfs mnt(dir.path() / "small", 8192);
    if (!mnt.ok()) GTEST_SKIP() << "needs root to mount a small file system";
    start((mnt.path() / "big.csv").c_str(), 0);
    ASSERT_EQ(logdata, 1);
    int steps = 0;
    while (logdata == 1 && steps < 5000) {
        step();
        ++steps;
    }
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(logstopped, 1);
    EXPECT_LT(steps, 200);
    const std::string text = scratch::slurp(mnt.path() / "big.csv");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.substr(0, std::strlen(kHeader)), kHeader);
}

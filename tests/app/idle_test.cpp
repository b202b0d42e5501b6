// The idle tick on a started program: pacing, trend sampling, running time and logging.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/text.h"
#include "../files/scratch.h"
#include "app/app.h"
#include "display/shell.h"
#include "files/datalog.h"
#include "platform/host.h"
#include "sim/globals.h"
#include "sim/history.h"
#include "sim/model.h"
#include "sim/plant.h"
#include "started.h"
#include "tune/tracker.h"

namespace {
uclock_t fake_now = 0;
uclock_t fakeclock() {
    return fake_now;
}

using testutil::cells;

class Idle : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("KORVAL_SEED", "1", 1);
        apptest::start_program(&dir);
        fake_now = 1000000;
        clocksource = fakeclock;
    }
    // Calls the idle tick at `us` microseconds after the present fake time.
    void tickafter(uclock_t us) {
        fake_now += us;
        idlefunc(0, 0);
    }
    // Row `row` of the screen's cells.
    std::string screenrow(int row) {
        const std::string path = dir + "/cells.txt";
        EXPECT_TRUE(pc::host_write_text(path));
        std::ifstream in(path);
        std::string line;
        for (int r = 0; r <= row; ++r)
            std::getline(in, line);
        return line;
    }
    // The started program's directory goes with the test, with the files written into it.
    void TearDown() override {
        if (lfp) writefooter();
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};
} // namespace

TEST_F(Idle, RealTimeRunsOnPastTheMicrosecondClocksWrap) {
    // The 32-bit microsecond clock wraps after 71 min 35 s; the real time shown goes on, and
    // a stop and a start in between count only the time it ran.
    togglesim();
    for (int k = 0; k < 40; ++k)
        tickafter(60000000u); // a minute a tick
    togglesim();
    fake_now += 3600000000u; // an hour stopped
    togglesim();
    for (int k = 0; k < 40; ++k)
        tickafter(60000000u);
    togglesim();
    EXPECT_EQ(relapsed, 4800.0);
    EXPECT_EQ(screenrow(1).find("Real Time:  01:20:00") != std::string::npos, true) << screenrow(1);
}

TEST_F(Idle, StoppedDoesNothing) {
    for (int i = 0; i < 5; ++i)
        tickafter(100000);
    EXPECT_EQ(clkcnt, 0u);
    EXPECT_EQ(plant.loop[0].gbuffndx, 0);
}

TEST_F(Idle, OneStepWhenMoreThanTimefacHasPassed) {
    togglesim();
    tickafter(1); // the first step comes at once: the previous one ended long ago
    EXPECT_EQ(clkcnt, 1u);
    const uclock_t end = fake_now;
    struct Case {
        uclock_t after;
        uint32_t steps;
    } cases[] = {
        {0, 1},     // the clock has not moved
        {24999, 1}, // 24.999 ms since the step ended
        {1, 1},     // exactly 25 ms: not more
        {1, 2},     // 25.001 ms
        {25000, 2}, // exactly 25 ms after that step
        {5, 3},
    };
    for (const Case& c : cases) {
        tickafter(c.after);
        EXPECT_EQ(clkcnt, c.steps) << "at " << fake_now - end;
    }
    EXPECT_DOUBLE_EQ(elapsed, 2 * plant.tloop); // the count before this call's step
}

TEST_F(Idle, TimefacZeroStepsWheneverTheClockMoves) {
    plant.timefac = 0;
    togglesim();
    for (int i = 0; i < 10; ++i)
        tickafter(1);
    tickafter(0);
    EXPECT_EQ(clkcnt, 10u);
}

TEST_F(Idle, ZoomTwoSamplesOnTheFirstStepThenEverySecond) {
    ASSERT_EQ(plant.zoom, 2);
    togglesim();
    const int expected[] = {2, 2, 4, 4, 6, 6, 8};
    for (int want : expected) {
        tickafter(30000);
        EXPECT_EQ(plant.loop[0].gbuffndx, want) << "step " << clkcnt;
        EXPECT_EQ(plant.loop[2].gbuffndx, want);
    }
}

TEST_F(Idle, RealTimeContinuesAcrossAStop) {
    togglesim();
    for (int i = 0; i < 100; ++i)
        tickafter(100000); // 10 s running
    EXPECT_DOUBLE_EQ(relapsed, 10.0);
    togglesim();
    fake_now += 60000000u; // a minute stopped
    tickafter(1);
    EXPECT_DOUBLE_EQ(relapsed, 10.0);
    togglesim();
    for (int i = 0; i < 50; ++i)
        tickafter(100000);
    EXPECT_DOUBLE_EQ(relapsed, 15.0);
    EXPECT_NE(screenrow(1).find("Real Time:  00:00:15"), std::string::npos) << screenrow(1);
}

TEST_F(Idle, RealTimeAndPacingGoOnAcrossTheClocksWrap) {
    togglesim();
    tickafter(4294000000u); // 4294 s
    EXPECT_DOUBLE_EQ(relapsed, 4294.0);
    const uint64_t steps = clkcnt;
    tickafter(967296u + 500000u);       // 4294.967296 s + 0.5 s: the 32-bit clock has wrapped
    EXPECT_DOUBLE_EQ(relapsed, 4295.0); // not back at 0
    EXPECT_EQ(clkcnt, steps + 1);       // pacing goes on across the wrap
    tickafter(30000);
    EXPECT_EQ(clkcnt, steps + 2);
}

TEST_F(Idle, ResetZeroesTimesAndTraces) {
    togglesim();
    for (int i = 0; i < 20; ++i)
        tickafter(30000);
    togglesim();
    resetsimtime();
    EXPECT_EQ(clkcnt, 0u);
    EXPECT_EQ(sim_time, 0u);
    EXPECT_DOUBLE_EQ(elapsed, 0.0);
    EXPECT_DOUBLE_EQ(relapsed, 0.0);
    for (const loopdef& loop : plant.loop)
        EXPECT_EQ(loop.gbuffndx, 0);
    EXPECT_NE(screenrow(2).find("Simulation Time:  00:00:00"), std::string::npos) << screenrow(2);
}

TEST_F(Idle, AShorterTimeLeavesNoDigitsOfALongerOne) {
    // After 100 h the rows show 100:00:00; a restart of the clock showed 00:00:000.
    elapsed = relapsed = 360000.0;
    showtimes(true);
    ASSERT_NE(screenrow(2).find("Simulation Time:  100:00:00"), std::string::npos);
    resetsimtime();
    EXPECT_NE(screenrow(1).find("Real Time:  00:00:00  "), std::string::npos) << screenrow(1);
    EXPECT_NE(screenrow(2).find("Simulation Time:  00:00:00  "), std::string::npos) << screenrow(2);
}

TEST_F(Idle, LogOfFiveRowsCountsDownThenEnds) {
    std::strcpy(logfname, (dir + "/five.log").c_str());
    numlogpts = 5;
    logdata = 1;
    writeheader();
    ASSERT_EQ(logdata, 1);
    togglesim();
    for (int row = 1; row <= 5; ++row) {
        tickafter(30000);
        EXPECT_EQ(ctrlogpts, row);
        EXPECT_EQ(logdata, 1);
        char count[16];
        std::snprintf(count, sizeof count, "%4d", 5 - row);
        EXPECT_EQ(cells(screenrow(2), 11, 4), count);
    }
    tickafter(30000);
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(lfp, nullptr);
    std::ifstream in(logfname);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = all.find("[Data]");
    ASSERT_NE(data, std::string::npos);
    int rows = 0;
    for (size_t p = all.find('\n', data); p != std::string::npos && p + 1 < all.size();
         p = all.find('\n', p + 1))
        ++rows;
    EXPECT_EQ(rows, 5);
}

// Each step leaves one history sample per loop, taken after the plant step; the time reset
// and a Read clear it, and a Reset or a Read drops the identified models.
TEST_F(Idle, EveryStepIsRecordedAndATimeResetClearsTheHistory) {
    korval::clearhistory();
    togglesim();
    for (int k = 0; k < 5; ++k)
        tickafter(30000);
    togglesim();
    ASSERT_EQ(clkcnt, 5u);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(korval::history[n].size(), 5u);
        const korval::histsample& s = korval::history[n].at(4);
        EXPECT_DOUBLE_EQ(s.t, 5 * plant.tloop);
        EXPECT_EQ(s.pv, plant.loop[n].pv);
        EXPECT_EQ(s.po, plant.loop[n].po);
        EXPECT_EQ(s.sp, plant.loop[n].sp);
        EXPECT_EQ(s.status, plant.loop[n].status);
    }
    korval::identified[1].valid = true;
    resetsimtime();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(korval::history[n].size(), 0u);
    EXPECT_TRUE(korval::identified[1].valid); // a time reset keeps the model
}

namespace {
std::vector<std::string> shown;
void recordmessage(const char* text) {
    shown.push_back(text);
}
} // namespace

TEST_F(Idle, ALogRowThatCannotBeWrittenStopsTheLogAndTheStatusRowSaysSo) {
    std::strcpy(logfname, (dir + "/stop.log").c_str());
    numlogpts = 50;
    logdata = 1;
    const ShellHooks saved = shell;
    shell.waitmessage = recordmessage;
    shown.clear();
    togglesim();
    {
        // Room for the header and two and a half rows.
        const size_t header = logheader(plant, logtime(), 50).size();
        scratch::FileSizeLimit limit(header + logrow(plant).size() * 5 / 2);
        if (!limit.ok()) GTEST_SKIP() << "no file-size limit can be set here";
        writeheader();
        ASSERT_EQ(logdata, 1);
        tickafter(30000);
        tickafter(30000);
        EXPECT_EQ(ctrlogpts, 2);
        EXPECT_TRUE(shown.empty());
        tickafter(30000);
    }
    shell = saved;
    EXPECT_EQ(shown, std::vector<std::string>{"Error Writing File!"});
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(lfp, nullptr);
    EXPECT_EQ(ctrlogpts, 2);
    EXPECT_EQ(cells(screenrow(2), 2, 20), "Logging: stopped    ");
    // Redrawn, the row still says so; the simulation goes on.
    showmain();
    EXPECT_EQ(cells(screenrow(2), 2, 20), "Logging: stopped    ");
    EXPECT_EQ(simulate, 1);
    const long steps = clkcnt;
    tickafter(30000);
    EXPECT_EQ(clkcnt, steps + 1);
    // The file ends with the last whole row.
    std::ifstream in(logfname, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = all.find("[Data]\r\n");
    ASSERT_NE(data, std::string::npos);
    const std::string rows = all.substr(data + 8);
    EXPECT_EQ(rows.size(), 2 * logrow(plant).size());
    EXPECT_EQ(rows.substr(rows.size() - 2), "\r\n");
}

TEST_F(Idle, SimulatedTimeGoesOnPastFourBillionSteps) {
    // Fast mode takes about 2^32 steps in a few hours: the step count must not wrap, or the
    // simulated time falls back to 0 and SCORE and IDENTIFY see time run backwards.
    togglesim();
    tickafter(30000);
    plant.loop[2].status = 0; // FIC3000 in MANL, an output step just before the count's wrap
    clkcnt = 0xFFFFFFFEu;
    plant.loop[2].po += 10.0;
    const double before = static_cast<double>(0xFFFFFFFEu) * plant.tloop;
    for (int k = 1; k <= 4; ++k) {
        tickafter(30000);
        EXPECT_DOUBLE_EQ(korval::history[2].at(korval::history[2].size() - 1).t,
                         before + k * plant.tloop)
            << "step " << k;
    }
    tickafter(30000);
    EXPECT_DOUBLE_EQ(elapsed, before + 4 * plant.tloop); // the time before the latest step
    const korval::responsefigures f = korval::responses.figures(2);
    EXPECT_DOUBLE_EQ(f.t0, before);
    EXPECT_DOUBLE_EQ(f.duration, 5 * plant.tloop);
    // The status row goes on in days rather than starting again from 00:00:00.
    EXPECT_NE(screenrow(2).find("Simulation Time:  12427d 13h"), std::string::npos) << screenrow(2);
}

/*
 * Runs the classic text log through the program's own calls and compares the finished files byte
 * for byte with text built here. A test fills logfname, numlogpts and logdata, calls writeheader,
 * then calls logstep until the log closes itself or the test calls writefooter. The shared globals
 * logdata, lfp, ctrlogpts and logstopped tell whether a log was refused, finished or cut short.
 * The clock hook and the time zone are pinned, because the header holds the date and time. The
 * last fixture runs the same log with the main window open and reads the countdown off the screen.
 */
#include "files/datalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "../toolkit/windows_test_util.h"
#include "display/gwin.h"
#include "display/shell.h"
#include "files/csvlog.h"
#include "scratch.h"
#include "sim/globals.h"
#include "sim/plant.h"

namespace {
namespace fs = std::filesystem;

// Read by the log through the logclock hook, so it has to be set before writeheader puts the date
// and time in the header.
std::time_t fixed_time = 0;
std::time_t fixed_clock() {
    return fixed_time;
}

// 2024-03-07 14:05:09 UTC and 2025-12-31 23:59:58 UTC.
constexpr std::time_t kFirst = 1709820309;
constexpr std::time_t kSecond = 1767225598;

class DataLog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The expected times are written in UTC; tzset makes the C library take up the changed
        // variable.
        setenv("TZ", "UTC", 1);
        tzset();
        initsim(1);
        logclock = fixed_clock;
        fixed_time = kFirst;
        plant.tloop = 0.25;
        // The limits differ between loops and between SP, PV and PO, so a header that mixed up
        // tags would not match. For k = 1 they are 200, 200.5 and 100 at the top and -1, 0 and
        // 0.125 at the bottom, which come out as PvHi[4] to PvHi[6] and PvLo[4] to PvLo[6].
        for (int k = 0; k < 3; ++k) {
            loopdef& l = plant.loop[k];
            l.sphi = 100 * (k + 1), l.pvhi = 100 * (k + 1) + 0.5, l.pohi = 100;
            l.splo = -k, l.pvlo = 0, l.polo = 0.125;
            // Puts the middle loop in manual, which the header shows as Status[4] to Status[6].
            l.status = k != 1;
        }
    }
    void TearDown() override {
        // lfp is a global, so a log left open by a test would still be open in the next one; dir
        // goes only after this has run.
        if (lfp) writefooter();
    }
    // Sets logdata before calling writeheader, which puts it back to 0 when it refuses the log, so
    // callers check logdata afterwards. The name must fit logfname, since strcpy checks nothing,
    // and the count must fit 16 bits.
    void start(const char* name, int points) {
        std::strcpy(logfname, name);
        numlogpts = static_cast<int16_t>(points);
        logdata = 1;
        writeheader();
    }
    // Fills all nine columns from three numbers by adding the loop's index: set_row(1, 2, 3) logs
    // 1, 2, 3, then 2, 3, 4, then 3, 4, 5.
    void set_row(double a, double b, double c) {
        for (int k = 0; k < 3; ++k) {
            plant.loop[k].sp = a + k, plant.loop[k].pv = b + k, plant.loop[k].po = c + k;
        }
    }
    scratch::Dir dir;
};

// Builds the expected header from the date, time and point count; everything else is fixed text
// that repeats the step time, limits and modes set in SetUp, so the two must be changed together.
std::string header(const char* date, const char* time, int points) {
    std::string s = std::string("Date=") + date + "\r\nTime=" + time +
                    "\r\nClient=KORVAL\r\nNoPts=" + std::to_string(points) + "\r\n";
    s += "Ts=0.250000\r\n"
         "Alias=1.0\r\n"
         "XUnits=sec\r\n"
         " \r\n"
         "Tag[1]=LIC1000SP\r\nTag[2]=LIC1000PV\r\nTag[3]=LIC1000PO\r\n"
         "Tag[4]=PIC2000SP\r\nTag[5]=PIC2000PV\r\nTag[6]=PIC2000PO\r\n"
         "Tag[7]=FIC3000SP\r\nTag[8]=FIC3000PV\r\nTag[9]=FIC3000PO\r\n"
         " \r\n"
         "Desc[1]=Tank Level SP\r\nDesc[2]=Tank Level PV\r\nDesc[3]=Tank Level PO\r\n"
         "Desc[4]=Pressure Loop SP\r\nDesc[5]=Pressure Loop PV\r\nDesc[6]=Pressure Loop PO\r\n"
         "Desc[7]=Flow Loop SP\r\nDesc[8]=Flow Loop PV\r\nDesc[9]=Flow Loop PO\r\n"
         " \r\n"
         "PvHi[1]=100.000000\r\nPvHi[2]=100.500000\r\nPvHi[3]=100.000000\r\n"
         "PvHi[4]=200.000000\r\nPvHi[5]=200.500000\r\nPvHi[6]=100.000000\r\n"
         "PvHi[7]=300.000000\r\nPvHi[8]=300.500000\r\nPvHi[9]=100.000000\r\n"
         " \r\n"
         "PvLo[1]=0.000000\r\nPvLo[2]=0.000000\r\nPvLo[3]=0.125000\r\n"
         "PvLo[4]=-1.000000\r\nPvLo[5]=0.000000\r\nPvLo[6]=0.125000\r\n"
         "PvLo[7]=-2.000000\r\nPvLo[8]=0.000000\r\nPvLo[9]=0.125000\r\n"
         " \r\n"
         "PvUnits[1]=Inches\r\nPvUnits[2]=Inches\r\nPvUnits[3]=Percent\r\n"
         "PvUnits[4]=PSI\r\nPvUnits[5]=PSI\r\nPvUnits[6]=Percent\r\n"
         "PvUnits[7]=GPM\r\nPvUnits[8]=GPM\r\nPvUnits[9]=Percent\r\n"
         " \r\n"
         "Status[1]=Auto\r\nStatus[2]=Auto\r\nStatus[3]=Auto\r\n"
         "Status[4]=Manual\r\nStatus[5]=Manual\r\nStatus[6]=Manual\r\n"
         "Status[7]=Auto\r\nStatus[8]=Auto\r\nStatus[9]=Auto\r\n"
         " \r\n"
         "[Data]\r\n";
    return s;
}

TEST_F(DataLog, HeaderAndRowsByteForByte) {
    start("run.log", 3);
    ASSERT_EQ(logdata, 1);
    EXPECT_EQ(ctrlogpts, 0);
    set_row(100, 50, 0);
    logstep();
    // Numbers are rounded to three decimals and padded to seven characters. 1234.5678 needs eight
    // and widens its column instead of being cut, and 99.9996 rounds up to 100.000.
    set_row(-12.3456, 1234.5678, 99.9996);
    logstep();
    // Rounding to zero keeps the sign: -0.0004 is written as -0.000.
    set_row(0.0004, -0.0004, 5);
    logstep();
    EXPECT_EQ(logdata, 1); // the log is closed on the step after its last row
    EXPECT_EQ(ctrlogpts, 3);
    logstep();
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(lfp, nullptr);
    const std::string expect =
        header("03/07/24", "14:05:09", 3) +
        "100.000, 50.000,  0.000,101.000, 51.000,  1.000,102.000, 52.000,  2.000\r\n"
        "-12.346,1234.568,100.000,-11.346,1235.568,101.000,-10.346,1236.568,102.000\r\n"
        "  0.000, -0.000,  5.000,  1.000,  1.000,  6.000,  2.000,  2.000,  7.000\r\n";
    EXPECT_EQ(scratch::slurp("run.log"), expect);
}

TEST_F(DataLog, ZeroPointLogIsTheHeaderAloneClosedOnTheFirstStep) {
    start("zero.log", 0);
    ASSERT_NE(lfp, nullptr);
    logstep();
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(lfp, nullptr);
    EXPECT_EQ(scratch::slurp("zero.log"), header("03/07/24", "14:05:09", 0));
}

TEST_F(DataLog, TwoLogsInARowEachHoldTheirOwnHeaderAndRows) {
    const struct {
        const char* name;
        int points;
        std::time_t when;
        const char* date;
        const char* time;
    } logs[] = {{"one.log", 2, kFirst, "03/07/24", "14:05:09"},
                {"two.log", 4, kSecond, "12/31/25", "23:59:58"}};
    for (const auto& l : logs) {
        fixed_time = l.when;
        start(l.name, l.points);
        set_row(1, 2, 3);
        int steps = 0;
        // The bound of 100 keeps a log that never closes from hanging the test.
        while (logdata == 1 && steps < 100) {
            logstep();
            ++steps;
        }
        // A log of 2 points takes 3 steps, the last of which writes no row and closes the file.
        EXPECT_EQ(steps, l.points + 1);
    }
    // Both files are read after both logs are done, so anything the second log did to the first
    // file would show.
    for (const auto& l : logs) {
        std::string rows;
        for (int k = 0; k < l.points; ++k)
            rows += "  1.000,  2.000,  3.000,  2.000,  3.000,  4.000,  3.000,  4.000,  5.000\r\n";
        EXPECT_EQ(scratch::slurp(l.name), header(l.date, l.time, l.points) + rows) << l.name;
    }
}

TEST_F(DataLog, AFileThatCannotBeCreatedEndsTheLogSilently) {
    // A marker value: if it is still 5 afterwards, the refused start left the row count alone.
    ctrlogpts = 5;
    start("no/such/dir/x.log", 10);
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(lfp, nullptr);
    EXPECT_EQ(ctrlogpts, 5);
}

// Holds the pointer and not a copy; null means that no message was shown since the last reset.
const char* lastmessage = nullptr;
void keepmessage(const char* m) {
    lastmessage = m;
}

TEST_F(DataLog, AConfigurationsNameIsNoLogName) {
    // A log named after a saved plant replaced it with rows, which Read then loaded as a plant.
    const std::string plantfile = "saved plant bytes";
    scratch::spit("myplant.dat", plantfile);
    const auto before = shell.waitmessage;
    shell.waitmessage = keepmessage;
    // The ending counts in any letter case, and the name alone is enough: new.Dat does not exist
    // and must not be created either.
    for (const char* name : {"myplant.dat", "MYPLANT.DAT", "new.Dat"}) {
        SCOPED_TRACE(name);
        lastmessage = nullptr;
        start(name, 10);
        EXPECT_EQ(logdata, 0);
        EXPECT_EQ(lfp, nullptr);
        ASSERT_NE(lastmessage, nullptr);
        EXPECT_STREQ(lastmessage, "Log not started: .dat files are configurations");
    }
    shell.waitmessage = before;
    EXPECT_EQ(scratch::slurp("myplant.dat"), plantfile);
    EXPECT_FALSE(std::filesystem::exists("new.Dat"));
    start("myplant.log", 10); // any other name logs as always
    EXPECT_EQ(logdata, 1);
}

TEST_F(DataLog, ALogReplacesOnlyALogOrAnEmptyFile) {
    // A log truncated whatever file it was named after: notes, a grader's scores, a picture.
    scratch::spit("notes.txt", "my notes");
    // The opening lines of a classic header are enough for the file to count as an old log.
    scratch::spit("old.log", "Date=03/07/24\r\nTime=14:05:09\r\n");
    scratch::spit("old.csv", csvheader() + "0.250,100.000\n");
    scratch::spit("empty.log", "");
    // A score file's header begins as a CSV log's does.
    scratch::spit("scores.csv", "time_s,tag,start,iae\n899.750,FIC3000,setpoint,710.5\n");
    const auto before = shell.waitmessage;
    shell.waitmessage = keepmessage;
    const struct {
        const char* name;
        bool logs;
    } cases[] = {{"notes.txt", false}, {"scores.csv", false}, {"old.log", true},
                 {"old.csv", true},    {"empty.log", true},   {"new.log", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lastmessage = nullptr;
        start(c.name, 10);
        EXPECT_EQ(logdata, c.logs ? 1 : 0);
        if (c.logs) {
            EXPECT_EQ(lastmessage, nullptr);
            // Closes the accepted log before the next case starts another through the same lfp.
            writefooter();
            logdata = 0;
        } else {
            ASSERT_NE(lastmessage, nullptr);
            EXPECT_STREQ(lastmessage, "Log not started: that file exists and holds no log");
        }
    }
    shell.waitmessage = before;
    EXPECT_EQ(scratch::slurp("notes.txt"), "my notes");
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(scratch::slurp("scores.csv").rfind("time_s,tag,", 0), 0u);
}

TEST_F(DataLog, ADeviceIsNoLogAndIsRefusedAtOnce) {
    ctrlogpts = 5;
    start("/dev/full", 50);
    // Not a plain file: refused as a file that cannot be created, before anything is written.
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(lfp, nullptr);
    EXPECT_EQ(ctrlogpts, 5);
    // logstopped marks a log that ended while being written, not one that was refused.
    EXPECT_EQ(logstopped, 0);
}

TEST_F(DataLog, AFileSystemFillingUpMidLogEndsTheLog) {
    scratch::Tmpfs mnt(dir.path() / "small", 8192);
    if (!mnt.ok()) GTEST_SKIP() << "needs root to mount a small file system";
    // A row takes 73 bytes, so 9,999 of them need far more than the 8,192 bytes of the file
    // system.
    start((mnt.path() / "big.log").c_str(), 9999);
    ASSERT_EQ(logdata, 1);
    set_row(1, 2, 3);
    int steps = 0;
    while (logdata == 1 && steps < 9999) {
        logstep();
        ++steps;
    }
    // About a hundred rows fit; the log must stop at the first row that does not, and say it
    // stopped instead of counting as finished.
    EXPECT_EQ(logdata, 0);
    EXPECT_LT(steps, 400);
    EXPECT_LT(ctrlogpts, numlogpts);
    EXPECT_EQ(logstopped, 1);
    EXPECT_EQ(lfp, nullptr);
    // The file holds the header and exactly the rows counted, each whole.
    const std::string row =
        "  1.000,  2.000,  3.000,  2.000,  3.000,  4.000,  3.000,  4.000,  5.000\r\n";
    std::string expect = header("03/07/24", "14:05:09", 9999);
    for (int k = 0; k < ctrlogpts; ++k)
        expect += row;
    EXPECT_EQ(scratch::slurp(mnt.path() / "big.log"), expect);
    // The step whose row failed is not counted in ctrlogpts, hence the one extra step.
    EXPECT_EQ(steps, ctrlogpts + 1);
}

// The countdown lands in the main window after the "Logging: " label: buffer column 10 of row
// 1, which is screen column 11 of row 2 with the window at (1, 1).
class DataLogStatus : public tktest::ToolkitTest {
  protected:
    // The toolkit has to be up before openframe makes the window that the label is written into.
    void SetUp() override {
        ToolkitTest::SetUp();
        korval_setup();
        initsim(1);
        ASSERT_TRUE(openframe());
        w_putsat(mainwin, 1, 1, "Logging: ");
        w_putcat(mainwin, 14, 1, '|'); // just past the four counter cells
    }
    void TearDown() override {
        if (lfp) writefooter();
        // Cleared before the toolkit is taken down, so it does not go on pointing at the frame
        // window.
        mainwin = nullptr;
        ToolkitTest::TearDown();
    }
    scratch::Dir dir;
};

TEST_F(DataLogStatus, TheCountdownShowsTheRowsStillToCome) {
    // 1000 fills all four counter cells, and the 999 after it must blank the first one again.
    for (int points : {12, 1, 1000}) {
        SCOPED_TRACE(points);
        std::strcpy(logfname, "count.log");
        numlogpts = static_cast<int16_t>(points);
        logdata = 1;
        writeheader();
        ASSERT_NE(lfp, nullptr);
        for (int row = 1; row <= points; ++row) {
            logstep();
            char want[16];
            std::snprintf(want, sizeof want, "%4d", points - row);
            ASSERT_EQ(tktest::row_text(2, 11, 4), want) << "after row " << row;
        }
        // The step that closes the log leaves the last count where it is.
        logstep();
        EXPECT_EQ(logdata, 0);
        // Fourteen cells cover the label, the counter and the bar, so a count that spilled over
        // its four cells would show here.
        EXPECT_EQ(tktest::row_text(2, 2, 14), "Logging:    0|");
    }
}
} // namespace

// Logs a spreadsheet opens, in the real program: a log name ending in ".csv" writes the same
// samples as the classic log of the same run, in CSV; 0 points logs until the log is finished.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {
// LIC1000 to MANL (LOOP, radio index 4), PIC2000's setpoint to 70, then a log of `points`
// named `name` (SIMULATION: box 15, points 16, name 17) and the plant run for `seconds`. The
// four digits fill the points field, which ends its edit by itself.
std::string logrun(const std::string& name, const std::string& points, int seconds) {
    return "click 28 273\n" + downs(4) + "key Space\nkey Enter\n" + "key F3\nclick 28 273\n" +
           edit("70.") + "key Enter\n" + "click 132 273\n" + downs(15) + "key Space\nkey Down\n" +
           "key Space\nkey Ctrl-Home\ntype " + points + "\nkey Down\n" + edit(name) +
           "key Enter\n" + "key Space\nwait " + std::to_string(seconds) +
           "\nkey Space\ntext end.txt\n";
}

std::vector<std::string> lines(const std::string& text, char end = '\n') {
    std::vector<std::string> v;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l, end);)
        v.push_back(l);
    return v;
}
std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> f;
    for (std::string x : lines(row, ',')) {
        while (!x.empty() && x.front() == ' ')
            x.erase(0, 1);
        f.push_back(x);
    }
    return f;
}
} // namespace

TEST(CsvLog, SameSamplesAsTheClassicLogOfTheSameRun) {
    KorvalRun classic = runkorval(logrun("run.log", "0400", 12));
    KorvalRun csv = runkorval(logrun("run.csv", "0400", 12));
    ASSERT_EQ(classic.status, 0) << classic.out;
    ASSERT_EQ(csv.status, 0) << csv.out;
    const std::string text = csv.file("run.csv");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\r'), std::string::npos); // LF line ends
    EXPECT_EQ(text.back(), '\n');                  // and no footer after the last row
    const auto rows = lines(text);
    EXPECT_EQ(rows[0], "time_s,LIC1000_SP,LIC1000_PV,LIC1000_PO,LIC1000_MODE,PIC2000_SP,PIC2000_PV,"
                       "PIC2000_PO,PIC2000_MODE,FIC3000_SP,FIC3000_PV,FIC3000_PO,FIC3000_MODE");
    std::string log = classic.file("run.log");
    const std::size_t data = log.find("[Data]\r\n");
    ASSERT_NE(data, std::string::npos);
    const auto want = lines(log.substr(data + 8), '\r');
    ASSERT_EQ(rows.size(), 401u);
    ASSERT_EQ(want.size(), 401u); // the last piece is the final "\n"
    for (std::size_t k = 1; k <= 400; ++k) {
        const auto c = fields(rows[k]);
        auto w = fields(want[k - 1].substr(want[k - 1].front() == '\n' ? 1 : 0));
        ASSERT_EQ(c.size(), 13u) << rows[k];
        ASSERT_EQ(w.size(), 9u) << want[k - 1];
        char t[32];
        std::snprintf(t, sizeof t, "%.3f", 0.25 * k);
        EXPECT_EQ(c[0], t);
        for (int n = 0; n < 3; ++n) {
            for (int v = 0; v < 3; ++v)
                ASSERT_EQ(c[1 + 4 * n + v], w[3 * n + v]) << "row " << k;
            EXPECT_EQ(c[4 + 4 * n], n == 0 ? "MANL" : "AUTO");
        }
    }
    EXPECT_NE(rows[1], rows[400]); // the pressure moved towards its new setpoint
}

TEST(CsvLog, ZeroPointsLogsUntilFinishedWithNoRowLimit) {
    // 260 simulated seconds... at ten per real second: 10,400 steps, past the classic 9,999.
    KorvalRun run = runkorval(logrun("all.csv", "0000", 260) + "text stopped.txt\nkey Alt-X\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto rows = lines(run.file("all.csv"));
    ASSERT_GT(rows.size(), 10001u);
    const auto last = fields(rows.back());
    ASSERT_EQ(last.size(), 13u);
    // Each row's time is its step's: the rows run without a gap from the first step on.
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", 0.25 * (rows.size() - 1));
    EXPECT_EQ(last[0], t);
    // The status row counts the rows written, up from the first.
    const std::string shown = cells(run.text("stopped.txt")[2], 2, 20);
    EXPECT_EQ(shown.substr(0, 9), "Logging: ");
    EXPECT_EQ(std::stol(shown.substr(9)), static_cast<long>(rows.size() - 1)) << shown;
}

TEST(CsvLog, TheTimeRunsOnThroughEveryCommandThatRestartsTheClock) {
    // Each command restarts the program's simulated time while the log stays open; a new
    // controller rate makes the later rows that much apart. The plant runs two (virtual) real
    // seconds before and after: 80 steps at the simulation rate of 0.025 s.
    struct Case {
        const char* what;
        std::string command;
        double rate;    // controller rate after the command
        int stepsafter; // steps in the two seconds after it
    };
    const std::string setup = clickbutton(14, 18);
    const Case cases[] = {
        {"Reset", clickbutton(51, 20), 0.25, 80},
        {"Read", clickbutton(14, 20) + "type a.dat\nkey Shift-Tab\nkey Shift-Tab\nkey Enter\n",
         0.25, 80},
        {"controller rate", setup + downs(2) + edit("0.5") + "key Enter\n", 0.5, 80},
        {"simulation rate", setup + downs(3) + edit("0.05") + "key Enter\n", 0.25, 40},
        {"zoom", setup + downs(4) + "key Space\nkey Ctrl-Home\ntype 5\nkey Enter\n", 0.25, 80},
    };
    const std::string startlog = save("a") + setup + downs(15) +
                                 "key Space\nkey Down\nkey Space\nkey Ctrl-Home\ntype 0000\n"
                                 "key Down\n" +
                                 edit("t.csv") + "key Enter\n";
    const std::string run2 = "key Space\nwait 2\nkey Space\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KorvalRun run = runkorval(startlog + run2 + c.command + "text after.txt\n" + run2);
        ASSERT_EQ(run.status, 0) << run.out;
        // The command did restart the clock: the simulated time on the status row is 0 again.
        EXPECT_EQ(cells(run.text("after.txt")[2], 69, 8), "00:00:00");
        const auto rows = lines(run.file("t.csv"));
        ASSERT_GE(rows.size(), 2u);
        EXPECT_NEAR(static_cast<double>(rows.size() - 1), 80.0 + c.stepsafter, 2.0);
        // The first row one step in, the rows 0.25 s apart, then the new rate apart: the
        // first gap that is neither is where the time went wrong.
        std::vector<double> gaps;
        double last = 0.0;
        for (std::size_t k = 1; k < rows.size(); ++k) {
            const double t = std::stod(fields(rows[k])[0]);
            gaps.push_back(t - last);
            last = t;
        }
        auto near = [](double a, double b) { return std::abs(a - b) < 1e-9; };
        std::size_t k = 0;
        while (k < gaps.size() && near(gaps[k], 0.25))
            ++k;
        const std::size_t before = k;
        while (k < gaps.size() && near(gaps[k], c.rate))
            ++k;
        EXPECT_EQ(k, gaps.size()) << "row " << k + 1 << ": " << rows[k + 1];
        if (c.rate != 0.25) {
            EXPECT_NEAR(static_cast<double>(before), 80.0, 2.0);
        }
    }
}

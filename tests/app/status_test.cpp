// The status rows on a started program: the configuration name and the logging counter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.h"
#include "files/datalog.h"
#include "platform/host.h"
#include "sim/globals.h"
#include "started.h"

namespace {
class Status : public ::testing::Test {
  protected:
    void SetUp() override { apptest::start_program(&dir); }
    // Interior columns c .. c + n - 1 of status row r (screen row r + 1, column c + 1);
    // the rows hold plain ASCII here.
    std::string cellsat(int c, int r, int n) {
        const std::string path = dir + "/cells.txt";
        EXPECT_TRUE(pc::host_write_text(path));
        std::ifstream in(path);
        std::string line;
        for (int k = 0; k <= r + 1; ++k)
            std::getline(in, line);
        // Skip the border character (three bytes of UTF-8) that starts the row.
        return line.substr(3 + c, n);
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

void setname(const std::string& name) {
    std::snprintf(fname, sizeof fname, "%s", name.c_str());
}
} // namespace

TEST_F(Status, NameFieldNeverKeepsATailOfTheNameBefore) {
    const std::string path40 = "/tmp/korval_e2e_abcdef/configurations.dat";         // 41 characters
    const std::string deep = "/home/user/plants/tanks/level/second/run-twelve.dat"; // 51
    struct Case {
        std::string before, now, shown;
    } cases[] = {
        {"twelve__.dat", "short.dat", "short.dat"},
        {path40, "Default", "Default"},
        {"Default", path40, path40},
        {"x", deep, "..." + deep.substr(deep.size() - 40)},
        {deep, "a.dat", "a.dat"},
    };
    for (const Case& c : cases) {
        setname(c.before);
        showmain();
        setname(c.now);
        showmain();
        const std::string want = c.shown + std::string(43 - c.shown.size(), ' ');
        EXPECT_EQ(cellsat(7, 0, 43), want) << c.before << " -> " << c.now;
        EXPECT_EQ(cellsat(50, 0, 16), "      Real Time:");
    }
}

TEST_F(Status, LoggingLabelAndCountOnlyWhileALogIsOpen) {
    EXPECT_EQ(cellsat(1, 1, 20), std::string(20, ' '));
    logdata = 1;
    numlogpts = 400;
    ctrlogpts = 17;
    showmain();
    EXPECT_EQ(cellsat(1, 1, 13), "Logging:  383");
    logdata = 0;
    showmain();
    EXPECT_EQ(cellsat(1, 1, 20), std::string(20, ' '));
}

TEST_F(Status, ALogThatStoppedEarlySaysSoUntilTheNextLogStarts) {
    logstopped = 1;
    logdata = 0;
    showmain();
    EXPECT_EQ(cellsat(1, 1, 20), "Logging: stopped    ");
    // A new log counts down in the same place.
    logstopped = 0;
    logdata = 1;
    numlogpts = 10;
    ctrlogpts = 3;
    showmain();
    EXPECT_EQ(cellsat(1, 1, 20), "Logging:    7       ");
    logdata = 0;
    showmain();
    EXPECT_EQ(cellsat(1, 1, 20), std::string(20, ' '));
}

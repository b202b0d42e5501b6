// Pure pieces of the program layer: time display, message box width, help and About text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/app.h"

// timetext takes seconds, drops the fraction and changes form as the value grows, which keeps each
// text here within ten characters. Up to 9999:59:59 it shows hours; one second more, 36000000 s,
// is 416 days and 57600 s, so "416d 16:00". From 1000 days the minutes go too: 4e8 s is 4629 days
// and 54400 s, so "4629d 15h".
TEST(TimeText, WholeSecondsAsHoursMinutesSecondsThenDays) {
    // Infinity and 1e300 must stop at the largest text, and NaN must read as zero; NaN fails every
    // ordered comparison, so a plain t < 0 test would let it through.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double t;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},          {0.99, "00:00:00"},
        {59.999, "00:00:59"},     {61.9, "00:01:01"},
        {3599.75, "00:59:59"},    {3600, "01:00:00"},
        {86399, "23:59:59"},      {360000, "100:00:00"},
        {-5, "00:00:00"},         {std::nan(""), "00:00:00"},
        {35999999, "9999:59:59"}, {36000000, "416d 16:00"},
        {86399999, "999d 23:59"}, {86400000, "1000d 00h"},
        {4e8, "4629d 15h"},       {8639999999, "99999d 23h"},
        {inf, "99999d 23h"},      {1e300, "99999d 23h"}, // the most the status rows hold
    };
    for (const Case& c : cases)
        EXPECT_EQ(timetext(c.t), c.text) << c.t;
}

// The width is the length plus 2, except that lengths up to 14 get 18. The expected widths
// therefore dip once: 14 gives 18, 15 gives 17, 16 gives 18 again.
TEST(MessageBox, WidthLeavesRoomForTheLowerBorderText) {
    struct Case {
        int length, width;
    } cases[] = {
        {0, 18}, {10, 18}, {14, 18}, {15, 17}, {16, 18}, {30, 32}, {74, 76},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messagewidth(c.length), c.width) << c.length;
    // Centred on column 40: messagewidth(30) is 32, and 40 - 32 / 2 = 24.
    EXPECT_EQ(40 - messagewidth(30) / 2, 24); // a 30-character message opens at column 24
}

TEST(HelpPages, RowsArePaddedToTheirWidths) {
    const char* titles[] = {"[ GENERAL HELP ]",
                            "[ LOOP HELP ]",
                            "[ TUNING HELP ]",
                            "[ LIMITS HELP ]",
                            "[ SETUP HELP ]",
                            "[ AUTOTUNE HELP FOR 1ST ORDER LOOPS]",
                            "[ AUTOTUNE HELP FOR INTEGRATING LOOPS]"};
    // Pages and rows count from 1, hence titles[page - 1].
    for (int page = 1; page <= 7; ++page) {
        EXPECT_STREQ(helptitle(page), titles[page - 1]);
        for (int row = 1; row <= 15; ++row) {
            const std::string line = helpline(page, row);
            EXPECT_GE(line.size(), 70u) << page << "/" << row;
            EXPECT_LE(line.size(), 72u) << page << "/" << row; // fits a 73-wide window at column 1
        }
    }
    // The exact rows sample each permitted width: this one fills 72 columns, the next is 34
    // characters of text plus 37 blanks, 71 in all, and row 10 of page 2 has 70.
    EXPECT_EQ(helpline(1, 14),
              " A lo alarm for the level loop will turn off the output pump to the tank");
    EXPECT_EQ(helpline(1, 9), " loop which is currently selected." + std::string(37, ' '));
    EXPECT_EQ(helpline(2, 10).size(), 70u);
    EXPECT_EQ(helpline(5, 15).substr(0, 20), " Tank Volume     - s");
    EXPECT_EQ(helpline(7, 4),
              "  Level Variation.  You may enter different values for Lambda, Setpoint");
    EXPECT_EQ(helpline(6, 1), std::string(71, ' '));
}

// An unknown page has a null title but empty rows, so callers must check the title before using it
// as text. Rows 0 and 16 lie just outside the valid 1 to 15.
TEST(HelpPages, UnknownPagesAreEmpty) {
    for (int page : {0, 8, -1, 100}) {
        EXPECT_EQ(helptitle(page), nullptr);
        EXPECT_TRUE(helpline(page, 1).empty());
    }
    EXPECT_TRUE(helpline(1, 0).empty());
    EXPECT_TRUE(helpline(1, 16).empty());
}

TEST(About, FiveLinesOf38) {
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(aboutline(row).size(), 38u) << row;
    EXPECT_EQ(aboutline(1), "                KORVAL                ");
    EXPECT_EQ(aboutline(2), "                 by                   ");
    EXPECT_EQ(aboutline(4), std::string(38, ' '));
    // Rows 3 and 5 need only hold some text; their wording can change as long as they stay 38
    // wide.
    EXPECT_NE(aboutline(3), std::string(38, ' '));
    EXPECT_NE(aboutline(5), std::string(38, ' '));
}

TEST(HelpPages, TheToolsHaveTheirOwnPages) {
    const struct {
        int page;
        const char* title;
        int row;
        const char* text;
    } cases[] = {
        {11, "[ IDENTIFY MODEL HELP ]", 2,
         "  Identify fits a process model to a bump test of the selected loop."},
        {11, "[ IDENTIFY MODEL HELP ]", 13,
         "  model for AutoTune and Compare tunings until the next Read or Reset."},
        {12, "[ COMPARE TUNINGS HELP ]", 13,
         "  OK puts the marked row's settings into the loop; Space marks a row."},
        {13, "[ SCORE HELP ]", 2,
         "  SCORE measures the selected loop's response to its last setpoint"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(helptitle(c.page), c.title);
        const std::string line = helpline(c.page, c.row);
        // Only the start is compared, because helpline pads the row with blanks after the text.
        EXPECT_EQ(line.substr(0, std::string(c.text).size()), c.text);
        for (int row = 1; row <= 15; ++row)
            EXPECT_EQ(helpline(c.page, row).size(), 71u);
    }
    // Page numbers have a gap: 8 to 10 are unused between the two groups, and 13 is the last.
    for (int page : {9, 10, 14})
        EXPECT_EQ(helptitle(page), nullptr);
}

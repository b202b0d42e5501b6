// The overview's hot spots on a started program, edge by edge, and the level picture with a
// level span of zero.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "../common/font8x8.h"
#include "app/app.h"
#include "display/gwin.h"
#include "display/overview.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/video.h"
#include "sim/globals.h"
#include "sim/plant.h"
#include "started.h"

namespace {
using apptest::pixel;
int at(int x, int y) {
    return pixel(x, y);
}

class Overview : public ::testing::Test {
  protected:
    void SetUp() override { apptest::start_program(); }
};
} // namespace

TEST_F(Overview, EachHotSpotTogglesOnlyStrictlyInsideItsSquare) {
    struct Spot {
        const char* what;
        int cx, cy;
        int16_t* state;
    } spots[] = {
        {"inlet pump", oleft + 40, otop + 47, &plant.pump1},
        {"outlet pump", oright - 253, obottom - 18, &plant.pump2},
        {"level valve", oleft + 140, otop + 40, &plant.loop[0].status},
        {"pressure valve", oright - 190, otop + 40, &plant.loop[1].status},
        {"flow valve", oright - 100, obottom - 25, &plant.loop[2].status},
    };
    for (const Spot& s : spots) {
        ASSERT_EQ(*s.state, 1) << s.what;
        // The four edges of the square of +-10 around the centre, and its corners.
        const int edges[][2] = {{-10, 0}, {10, 0}, {0, -10}, {0, 10}, {-10, -10}, {10, 10}};
        for (const auto& e : edges) {
            mcur(s.cx + e[0], s.cy + e[1]);
            EXPECT_EQ(*s.state, 1) << s.what << " edge " << e[0] << "," << e[1];
        }
        // One pixel inside each edge toggles, and toggles back.
        const int inside[][2] = {{-9, 0}, {9, 0}, {0, -9}, {0, 9}, {-9, -9}, {9, 9}};
        for (const auto& i : inside) {
            mcur(s.cx + i[0], s.cy + i[1]);
            EXPECT_EQ(*s.state, 0) << s.what << " inside " << i[0] << "," << i[1];
            mcur(s.cx + i[0], s.cy + i[1]);
            EXPECT_EQ(*s.state, 1) << s.what;
        }
    }
    // A state other than 0 or 1 counts as on: a click turns it off.
    plant.pump1 = 7;
    mcur(oleft + 40, otop + 47);
    EXPECT_EQ(plant.pump1, 0);
    EXPECT_EQ(at(oleft + 50, otop + 47), 4); // redrawn red
}

TEST_F(Overview, ZeroLevelSpanShowsAnEmptyTank) {
    plant.loop[0].pvhi = plant.loop[0].pvlo = 50.0;
    plant.loop[0].pv = 50.0;
    updoview(&plant);
    int green = 0, black = 0;
    for (int y = obottom - 184; y <= obottom - 11; ++y)
        for (int x = oleft + 201; x <= oleft + 349; ++x) {
            green += at(x, y) == 2;
            black += at(x, y) == 0;
        }
    EXPECT_EQ(green, 0);
    EXPECT_EQ(black, 149 * 174);
}

// Pixels of one row band, for comparing a drawing with another.
std::vector<int> band(int left, int top, int right, int bottom) {
    std::vector<int> px;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            px.push_back(at(x, y));
    return px;
}

TEST_F(Overview, LevelsBeyondTheSpanStayInsideTheTank) {
    const std::vector<int> outside_before = band(0, 0, 639, otop + 11); // status rows, pipes
    struct Case {
        double pvlo, pvhi, pv;
        int green_rows;
    } cases[] = {
        {50.0, 200.0, 200.0, 174}, // full at the top of a range starting above 0
        {50.0, 200.0, 50.0, 0},    // empty at its low end (drawn a third full before)
        {0.0, 200.0, 500.0, 174},  // a value past the range
        {0.0, 200.0, -50.0, 0},    // below nothing
        {50.0, 200.0, 20.0, 0},    // below the range
    };
    for (const Case& c : cases) {
        plant.loop[0].pvlo = c.pvlo;
        plant.loop[0].pvhi = c.pvhi;
        plant.loop[0].pv = c.pv;
        updoview(&plant);
        int green = 0;
        for (int y = obottom - 184; y <= obottom - 11; ++y)
            green += at(oleft + 275, y) == 2;
        EXPECT_EQ(green, c.green_rows) << c.pv;
        const std::vector<int> outside = band(0, 0, 639, otop + 11);
        for (size_t i = 0; i < outside.size(); ++i)
            if (outside[i] != outside_before[i]) {
                ADD_FAILURE() << c.pv << ": pixel " << i % 640 << "," << i / 640 << " was "
                              << outside_before[i] << ", is " << outside[i];
                break;
            }
        EXPECT_EQ(at(oleft + 275, obottom - 10), 15) << c.pv; // the tank's bottom line
    }
}

TEST_F(Overview, TheTankShowsTheLevelsShareOfItsRange) {
    // A quarter of 50..200 (87.5 in) fills as much of the picture as a quarter of 0..200.
    auto green = [&](double pvlo, double pv) {
        plant.loop[0].pvlo = pvlo;
        plant.loop[0].pvhi = 200.0;
        plant.loop[0].pv = pv;
        updoview(&plant);
        int rows = 0;
        for (int y = obottom - 184; y <= obottom - 11; ++y)
            rows += at(oleft + 275, y) == 2;
        return rows;
    };
    const int quarter = green(0.0, 50.0);
    EXPECT_GT(quarter, 40);
    EXPECT_LT(quarter, 48);
    EXPECT_EQ(green(50.0, 87.5), quarter);
}

TEST_F(Overview, ANewCapacityReplacesTheOldLabel) {
    const int l = oleft + 240, t = otop + 1, r = oleft + 240 + 8 * 8 - 1, b = otop + 8;
    plant.tankmaxvol = 100.0;
    updoview(&plant);
    const std::vector<int> over_old = band(l, t, r, b);
    // The same label drawn on a cleared place.
    setfillstyle(SOLID_FILL, 0);
    bar(l, t, r, b);
    updoview(&plant);
    EXPECT_EQ(over_old, band(l, t, r, b));
}

// Numbers that no box holds (a damaged file's) change no pixel outside the boxes and the
// capacity label: drawn in full they ran over the tank and past the picture's right edge, onto
// the window's border, where they stayed in every later view.
TEST_F(Overview, NumbersTooWideForTheirBoxesStayInThem) {
    updoview(&plant);
    const std::vector<int> before = band(0, 0, 639, 349);
    struct Box {
        int l, t, r, b;
    };
    const Box boxes[] = {
        {oleft + 120, otop + 80, oleft + 180, otop + 140 + 8},
        {oright - 160, otop + 20, oright - 80, otop + 80 + 8},
        {oright - 80, otop + 100, oright - 20, otop + 155 + 8},
        {oleft + 240, otop + 1, oleft + 240 + 9 * 8 - 1, otop + 8}, // "99999 GAL"
    };
    const struct {
        double v;
        const char* shown;
    } wide[] = {{1e300, "*******"}, {-1e300, "*******"},    {1e7, "*******"},
                {-5e6, "*******"},  {12345.678, "12345.7"}, {-1234.5, "-1234.5"}};
    for (const auto& [v, shown] : wide) {
        for (int n = 0; n < 3; ++n) {
            plant.loop[n].sp = v;
            plant.loop[n].po = v;
            if (n != 0) plant.loop[n].pv = v; // the level's would change the tank's fill
        }
        plant.tankmaxvol = v;
        updoview(&plant);
        EXPECT_EQ(testutil::read8x8(at, pc::video_width(), pc::video_height(), oright - 160,
                                    otop + 20, 7, 14),
                  shown);
        const std::vector<int> after = band(0, 0, 639, 349);
        for (size_t i = 0; i < after.size(); ++i) {
            const int x = static_cast<int>(i % 640), y = static_cast<int>(i / 640);
            bool boxed = false;
            for (const Box& b : boxes)
                boxed = boxed || (b.l <= x && x <= b.r && b.t <= y && y <= b.b);
            if (!boxed && after[i] != before[i]) {
                ADD_FAILURE() << v << ": pixel " << x << "," << y << " was " << before[i] << ", is "
                              << after[i];
                break;
            }
        }
    }
}

// The overview's hot spots on a started program, edge by edge, and the level picture with a
// level span of zero.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "app/app.h"
#include "display/gwin.h"
#include "display/overview.h"
#include "platform/video.h"
#include "sim/globals.h"
#include "sim/plant.h"

namespace {
int at(int x, int y) { return pc::video_framebuffer()[y * pc::video_width() + x]; }

class Overview : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korval_spot_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        ASSERT_EQ(chdir(tmpl), 0);
        setenv("KORVAL_VIDEO", "headless", 1);
        unsetenv("KORVAL_SCRIPT");
        char name[] = "korval";
        char* argv[] = {name, nullptr};
        ASSERT_EQ(startup(1, argv), -1);
    }
};
}  // namespace

TEST_F(Overview, EachHotSpotTogglesOnlyStrictlyInsideItsSquare) {
    struct Spot { const char* what; int cx, cy; int16_t* state; } spots[] = {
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
    EXPECT_EQ(at(oleft + 50, otop + 47), 4);  // redrawn red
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

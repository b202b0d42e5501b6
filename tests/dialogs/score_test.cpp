// SCORE's lines for responses that began late in a long run.
#include "dialogs/score.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/plant.h"
#include "sim/process.h"
#include "tune/tracker.h"

TEST(ScoreLines, TheStartTimeFitsItsRowAtAnyTimeOfALongRun) {
    // An output step in MANL at simulated time t0: hours of fast mode reach a billion seconds.
    const struct {
        double t0;
        const char* shown;
    } cases[] = {
        {3599.75, "00:59:59 (3599.75 s)"},
        {99999999.5, "27777:46:39 (99999999.50 s)"},
        {1073741698.5, "298261:34:58 (1073741698 s)"},
        {3.0e12, "833333333:20:00"}, // the seconds would not fit at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t0);
        initsim(1);
        korval::responsetracker tracker;
        tracker.watch(plant);
        plant.loop[2].status = 0;
        double t = c.t0;
        for (int k = 0; k < 8; ++k) {
            if (k == 0) plant.loop[2].po += 10.0;
            tracker.beforestep(plant, t);
            plantsim();
            t += plant.tloop;
            tracker.afterstep(plant, t);
        }
        const std::vector<std::string> rows = scorelines(2, tracker);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[1], (std::string("At:             ") + c.shown)
                               .append(44 - 16 - std::string(c.shown).size(), ' '));
    }
}

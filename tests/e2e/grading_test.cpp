// The sample exercise's grading script end to end: it runs the real program headless on a
// learner's configuration and grades the flow loop's tuning; a good tuning beats the
// exercise's default one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../common/files.h"
#include "../common/tempdir.h"
#include "harness.h"
#include "sim/image.h"
#include "sim/plant.h"

namespace {
const std::string kExercises = std::string(KORVAL_SOURCE_DIR) + "/exercises";

using testutil::read_file;

struct Graded {
    int status = -1;
    std::string out;         // what the script printed
    std::string scores;      // the scores file it wrote
    bool scoresfile = false; // whether that file is there at all
    double grade = -1.0;
};

// Runs grade.sh on a configuration image in a fresh directory, after `before` (given the
// directory) set up what else should be there; `korval` names the program as KORVAL does.
Graded grade(const std::string& image,
             const std::vector<std::string>& args = {"learner.dat", "out.csv"},
             const std::function<void(const std::string&)>& before = nullptr,
             const std::string& korval = KORVAL_BINARY) {
    Graded g;
    const testutil::TempDir made("korval_grade");
    if (!made.ok()) return g;
    const std::string dir = made.str();
    std::ofstream(dir + "/learner.dat", std::ios::binary) << image;
    if (before) before(dir);
    std::string cmd = "cd '" + dir + "' && KORVAL='" + korval + "' '" + kExercises + "/grade.sh'";
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    cmd += " > printed.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    g.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    g.out = read_file(dir + "/printed.txt");
    g.scoresfile = std::filesystem::exists(dir + "/out.csv");
    if (std::filesystem::is_regular_file(dir + "/out.csv")) g.scores = read_file(dir + "/out.csv");
    const std::size_t at = g.out.find("FIC3000 grade: ");
    if (at != std::string::npos) g.grade = std::atof(g.out.c_str() + at + 15);
    return g;
}

// The image with `change` made to its plant.
std::string edited(const std::string& image, const std::function<void(plantdef&)>& change) {
    plantdef pl{};
    vlvdef user{};
    decodeimage(pl, user, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    change(pl);
    std::string out(imagesize, '\0');
    encodeimage(pl, user, reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

std::string tuned(const std::string& image, double p, double i) {
    return edited(image, [&](plantdef& pl) {
        pl.loop[2].p = p;
        pl.loop[2].i = i;
    });
}

// The grade's line, from "FIC3000 grade:" to its end.
std::string gradeline(const Graded& g) {
    const std::size_t at = g.out.find("FIC3000 grade: ");
    return at == std::string::npos ? "" : g.out.substr(at);
}
} // namespace

TEST(Exercise, TheSampleHasItsUnusualFlowLoop) {
    const std::string image = read_file(kExercises + "/flowex.dat");
    ASSERT_EQ(image.size(), imagesize);
    plantdef pl{};
    vlvdef user{};
    decodeimage(pl, user, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    EXPECT_EQ(pl.loop[2].proctc, 40.0);
    EXPECT_EQ(pl.loop[2].procdb, 4.0);
    EXPECT_EQ(pl.loop[2].valve, 3); // equal-percent
    EXPECT_EQ(pl.loop[2].p, 0.12);  // and the default tuning the learner starts from
    EXPECT_EQ(pl.loop[2].i, 6.0);
}

TEST(Exercise, AGoodTuningGradesAboveTheDefaultOne) {
    const std::string image = read_file(kExercises + "/flowex.dat");
    ASSERT_EQ(image.size(), imagesize);
    const Graded plain = grade(image);
    // Faster than the default on the load and without its half of overshoot on the step:
    // gain 0.6 %/GPM with an integral time of 16 s, found by trying on this plant.
    const Graded good = grade(tuned(image, 0.6, 16.0));
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_EQ(good.status, 0) << good.out;
    EXPECT_GT(good.grade, plain.grade + 20.0) << plain.out << good.out;
    EXPECT_LE(good.grade, 100.0);
    EXPECT_GE(plain.grade, 0.0);
    EXPECT_NE(plain.out.find("overshoot"), std::string::npos);

    // The scores: a header, then three lines after the setpoint step and three after the load.
    std::stringstream s(good.scores);
    std::vector<std::string> lines;
    for (std::string l; std::getline(s, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 7u) << good.scores;
    EXPECT_EQ(lines[0],
              "time_s,tag,start,iae,ise,overshoot_pct,rise_s,settle_s,peak_dev,recovery_s,travel");
    EXPECT_NE(lines[3].find(",FIC3000,setpoint,"), std::string::npos) << lines[3];
    EXPECT_NE(lines[6].find(",FIC3000,load,"), std::string::npos) << lines[6];
}

TEST(Exercise, GradingRefusesWhatItCannotGrade) {
    const Graded none = grade("", {});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.out.find("usage:"), std::string::npos) << none.out;
    const Graded missing = grade("", {"nosuch.dat"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("cannot read nosuch.dat"), std::string::npos) << missing.out;
    const Graded damaged = grade("not a plant");
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(damaged.out.find("is not a KORVAL configuration"), std::string::npos) << damaged.out;
    EXPECT_EQ(damaged.scores, "");
}

TEST(Exercise, TheLearnersChangesToThePlantDoNotCount) {
    // The learner's file has the good tuning and, edited in by hand or through SIMULATION,
    // another plant (the dead time gone would grade 98): the grade is the good tuning's on the
    // exercise's plant all the same.
    const std::string image = read_file(kExercises + "/flowex.dat");
    ASSERT_EQ(image.size(), imagesize);
    const std::string good = tuned(image, 0.6, 16.0);
    const Graded want = grade(good);
    ASSERT_EQ(want.status, 0) << want.out;
    ASSERT_NE(gradeline(want), "");
    initsim(1); // the valve curves that loadcv builds tables from
    const struct {
        const char* what;
        std::function<void(plantdef&)> change;
    } cases[] = {
        {"time constant", [](plantdef& p) { p.loop[2].proctc = 5.0; }},
        {"dead time", [](plantdef& p) { p.loop[2].procdb = 0.0; }},
        {"both",
         [](plantdef& p) {
             p.loop[2].proctc = 1.0;
             p.loop[2].procdb = 0.25;
         }},
        {"a linear valve",
         [](plantdef& p) {
             p.loop[2].valve = 1;
             loadcv(&p.loop[2]);
         }},
        {"the tank", [](plantdef& p) { p.tankmaxvol = 100.0; }},
    };
    for (const auto& c : cases) {
        const Graded g = grade(edited(good, c.change));
        EXPECT_EQ(g.status, 0) << c.what << ": " << g.out;
        EXPECT_EQ(gradeline(g), gradeline(want)) << c.what;
    }
}

TEST(Exercise, EachOfTheLearnersControllerSettingsCounts) {
    const std::string image = read_file(kExercises + "/flowex.dat");
    ASSERT_EQ(image.size(), imagesize);
    const Graded good = grade(tuned(image, 0.6, 16.0));
    ASSERT_EQ(good.status, 0) << good.out;
    // The same controller in band and minutes grades as in gain and seconds: the units come
    // with the settings.
    const Graded band = grade(edited(image, [](plantdef& p) {
        p.loop[2].mode = 0;
        p.loop[2].p = 100.0 / 0.6;
        p.loop[2].i = 16.0 / 60.0;
    }));
    ASSERT_EQ(band.status, 0) << band.out;
    EXPECT_NEAR(band.grade, good.grade, 0.5) << band.out << good.out;
    // A derivative or a deadband on top of the good tuning changes how the loop answers.
    const struct {
        const char* what;
        std::function<void(plantdef&)> change;
    } cases[] = {
        {"derivative", [](plantdef& p) { p.loop[2].d = 4.0; }},
        {"deadband", [](plantdef& p) { p.loop[2].dband = 10.0; }},
    };
    for (const auto& c : cases) {
        const Graded g = grade(edited(tuned(image, 0.6, 16.0), c.change));
        ASSERT_EQ(g.status, 0) << c.what << ": " << g.out;
        EXPECT_LT(g.grade, good.grade - 5.0) << c.what << ": " << g.out;
    }
}

TEST(Exercise, OnlyTheFlowLoopsTuningIsGraded) {
    // The level tuning AutoTune suggests (gain 0.37, integral 379 s) lets the tank run low while
    // the flow starts up, and a level alarm stopped the outlet pump: nothing of FIC3000 was left
    // to grade. The learner's other loops now keep the exercise's tuning.
    const std::string image = read_file(kExercises + "/flowex.dat");
    ASSERT_EQ(image.size(), imagesize);
    const std::string good = tuned(image, 0.6, 16.0);
    const Graded want = grade(good);
    ASSERT_EQ(want.status, 0) << want.out;
    const Graded slowlevel = grade(edited(good, [](plantdef& p) {
        p.loop[0].p = 0.37;
        p.loop[0].i = 379.0;
        p.loop[1].p = 5.0; // and a pressure tuning of any kind
    }));
    EXPECT_EQ(slowlevel.status, 0) << slowlevel.out;
    EXPECT_EQ(gradeline(slowlevel), gradeline(want));
}

TEST(Exercise, TheProgramAndTheScoresFileWhereverTheyAre) {
    const std::string image = read_file(kExercises + "/flowex.dat");
    ASSERT_EQ(image.size(), imagesize);
    // A relative name for the program means the caller's folder, not the script's own.
    const Graded relative = grade(
        image, {"learner.dat", "out.csv"},
        [](const std::string& dir) {
            std::filesystem::create_directory(dir + "/bin");
            std::filesystem::create_symlink(KORVAL_BINARY, dir + "/bin/korval");
        },
        "bin/korval");
    EXPECT_EQ(relative.status, 0) << relative.out;
    EXPECT_NE(gradeline(relative), "") << relative.out;

    // An old scores file whose last line has no end: the new lines start lines of their own.
    const std::string old = "time_s,tag\n1,x";
    const Graded appended = grade(image, {"learner.dat", "out.csv"}, [&](const std::string& dir) {
        std::ofstream(dir + "/out.csv", std::ios::binary) << old;
    });
    ASSERT_EQ(appended.status, 0) << appended.out;
    ASSERT_EQ(appended.scores.rfind(old + "\n", 0), 0u) << appended.scores;
    std::stringstream rest(appended.scores.substr(old.size() + 1));
    std::vector<std::string> rows;
    for (std::string row; std::getline(rest, row);)
        rows.push_back(row);
    ASSERT_EQ(rows.size(), 6u) << appended.scores;
    EXPECT_NE(rows[2].find(",FIC3000,setpoint,"), std::string::npos) << rows[2];
    EXPECT_NE(rows[5].find(",FIC3000,load,"), std::string::npos) << rows[5];

    // Scores that cannot be kept (the name is a folder) are known before the run.
    const Graded folder = grade(image, {"learner.dat", "out.csv"}, [](const std::string& dir) {
        std::filesystem::create_directory(dir + "/out.csv");
    });
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.out.find("cannot write out.csv"), std::string::npos) << folder.out;
    EXPECT_EQ(gradeline(folder), "");

    // A run that fails leaves no empty scores file of its own making behind.
    const Graded failed = grade(image, {"learner.dat", "out.csv"}, nullptr, "/bin/false");
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.out.find("the run failed"), std::string::npos) << failed.out;
    EXPECT_FALSE(failed.scoresfile);
}

TEST(Exercise, ARunOffItsCourseIsNotGraded) {
    // An instructor's copy whose script went wrong (here: the steps cut to 10 s) wrote its
    // score lines at other times and was graded all the same, from the wrong responses.
    const testutil::TempDir made("korval_grade");
    ASSERT_TRUE(made.ok());
    const std::string dir = made.str();
    const std::string script = read_file(kExercises + "/grade.sh");
    const std::string from = "echo \"wait $(tenth \"$run\")\"";
    ASSERT_NE(script.find(from), std::string::npos);
    std::string changed = script;
    for (std::size_t at; (at = changed.find(from)) != std::string::npos;)
        changed.replace(at, from.size(), "echo 'wait 1'");
    std::ofstream(dir + "/grade.sh") << changed;
    std::ofstream(dir + "/flowex.dat", std::ios::binary) << read_file(kExercises + "/flowex.dat");
    const std::string cmd = "cd '" + dir +
                            "' && KORVAL='" KORVAL_BINARY
                            "' sh grade.sh flowex.dat out.csv > printed.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 2);
    const std::string printed = read_file(dir + "/printed.txt");
    EXPECT_NE(printed.find("the run went off its course: scores at 609.750 s and 619.750 s, "
                           "not at 900 s and 1200 s"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("grade:"), std::string::npos) << printed;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.csv")); // nothing kept of such a run
}

TEST(Exercise, GradingTouchesNoFileButTheScores) {
    // A scores name that is a configuration (the learner's own file, or the next learner's when
    // two files were given) had the score lines appended to it, which left it no configuration;
    // a learner's name that is a pipe or a device hung the script on reading its size.
    const std::string image = read_file(kExercises + "/flowex.dat");
    ASSERT_EQ(image.size(), imagesize);
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {"scores into the learner's file", {"learner.dat", "learner.dat"}, "holds no scores"},
        {"scores into another configuration", {"learner.dat", "bob.dat"}, "holds no scores"},
        {"a pipe as the learner", {"pipe.dat", "out.csv"}, "is not a KORVAL configuration"},
        {"a device as the learner", {"zero.dat", "out.csv"}, "is not a KORVAL configuration"},
    };
    for (const auto& c : cases) {
        const testutil::TempDir made("korval_grade");
        ASSERT_TRUE(made.ok());
        const std::string dir = made.str();
        std::ofstream(dir + "/learner.dat", std::ios::binary) << image;
        std::ofstream(dir + "/bob.dat", std::ios::binary) << image;
        ASSERT_EQ(::mkfifo((dir + "/pipe.dat").c_str(), 0600), 0);
        std::filesystem::create_symlink("/dev/zero", dir + "/zero.dat");
        std::string cmd = "cd '" + dir + "' && KORVAL='" KORVAL_BINARY "' timeout 20 '" +
                          kExercises + "/grade.sh'";
        for (const std::string& a : c.args)
            cmd += " '" + a + "'";
        const int rc = std::system((cmd + " > printed.txt 2>&1").c_str());
        const std::string printed = read_file(dir + "/printed.txt");
        EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 2) << c.what << ": " << printed;
        EXPECT_NE(printed.find(c.said), std::string::npos) << c.what << ": " << printed;
        EXPECT_EQ(printed.find("grade:"), std::string::npos) << c.what << ": " << printed;
        EXPECT_TRUE(read_file(dir + "/learner.dat") == image) << c.what; // byte for byte
        EXPECT_TRUE(read_file(dir + "/bob.dat") == image) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir + "/out.csv")) << c.what;
    }
}

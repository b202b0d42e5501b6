// Exercise mode (/X) in the real program: the process dynamics stay hidden and unchangeable,
// the valve curve window stays shut, AutoTune waits for an identified model; everything else
// acts as without the switch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../common/files.h"
#include "../common/tempdir.h"
#include "harness.h"
#include "sim/image.h"
#include "sim/plant.h"

namespace {

const std::string kSetup = clickbutton(14, 18);
bool loadimage(const KorvalRun& run, const std::string& name, plantdef* p) {
    const std::string bytes = run.file(name + ".dat");
    if (bytes.size() != imagesize) return false;
    vlvdef user{};
    decodeimage(*p, user, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

// Each attempt opens SIMULATION, moves to a field, edits it and confirms. Under /X the Enter
// that would end the edit of a hidden field closes the dialog instead; the spare Enter after
// it then reaches the main window, where it does nothing.
struct Attempt {
    const char* moves;
    const char* value;
};
const Attempt kAttempts[] = {
    {"", "9."},           // time constant
    {"key Down\n", "3."}, // dead time
    {"key Up\n", "500."}, // tank capacity, above the first field in focus order
    {"key Down\nkey Down\nkey Down\nkey Down\nkey Down\n", "2."}, // backlash: never hidden
};

std::string attempts() {
    std::string s = kSetup + "text setup.txt\nshot setup.png\nkey Esc\n";
    for (const Attempt& a : kAttempts)
        s += kSetup + a.moves + edit(a.value) + "key Enter\n";
    return s + save("a");
}

// The program started with `args` in a fresh directory that `prepare` fills, its output and
// its error output apart; `scripted`: its script ran (it wrote a text dump).
struct Started {
    int status = -1;
    std::string out, err;
    bool scripted = false;
};
Started startwith(const std::vector<std::string>& args,
                  const std::function<void(const std::filesystem::path&)>& prepare) {
    Started s;
    const testutil::TempDir dir("korval_x");
    if (!dir.ok()) return s;
    prepare(dir.path());
    testutil::write_file(dir.path() / "script.txt", "text a.txt\n");
    std::string cmd = "cd '" + dir.str() +
                      "' && env KORVAL_VIDEO=headless KORVAL_SCRIPT=script.txt KORVAL_SEED=1 '" +
                      KORVAL_BINARY + "'";
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    cmd += " > out.txt 2> err.txt < /dev/null";
    const int rc = std::system(cmd.c_str());
    s.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    s.out = testutil::read_file(dir.path() / "out.txt");
    s.err = testutil::read_file(dir.path() / "err.txt");
    s.scripted = std::filesystem::exists(dir.path() / "a.txt");
    return s;
}

} // namespace

TEST(ExerciseMode, WithoutItsPlantFileItDoesNotStart) {
    // The learner would tune the built-in plant thinking it the exercise: one line on the
    // error output, status 1, and no screen. Without /X a name that does not load is passed
    // over, as it always was, /L or not.
    namespace fs = std::filesystem;
    initsim(1);
    std::string image(imagesize, '\0');
    encodeimage(reinterpret_cast<uint8_t*>(image.data()));
    const auto prepare = [&](const fs::path& d) {
        testutil::write_file(d / "plant.dat", image);
        testutil::write_file(d / "locked.dat", image);
        fs::permissions(d / "locked.dat", fs::perms::none);
        fs::create_directory(d / "dir.dat");
        testutil::write_file(d / "empty.dat", "");
        testutil::write_file(d / "short.dat", image.substr(0, 1000));
        testutil::write_file(d / "long.dat", image + "more");
    };
    const struct {
        std::vector<std::string> args;
        const char* line; // null: it starts
    } cases[] = {
        {{"/X", "missing.dat"}, "Exercise file not found: missing.dat"},
        {{"missing.dat", "/x"}, "Exercise file not found: missing.dat"},
        {{"/X", "plant.dat", "nosuch.dat"}, "Exercise file not found: nosuch.dat"},
        {{"/X", "locked.dat"}, "Exercise file cannot be read: locked.dat"},
        {{"/X", "dir.dat"}, "Exercise file cannot be read: dir.dat"},
        {{"/X", "empty.dat"}, "Exercise file is not a KORVAL configuration: empty.dat"},
        {{"/X", "short.dat"}, "Exercise file is not a KORVAL configuration: short.dat"},
        {{"/X", "long.dat"}, "Exercise file is not a KORVAL configuration: long.dat"},
        {{"short.dat"}, nullptr}, // without /X a short file loads as far as it goes
        {{"/X", "plant.dat"}, nullptr},
        {{"/X"}, nullptr},
        {{"/L", "missing.dat"}, nullptr},
        {{"missing.dat"}, nullptr},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        SCOPED_TRACE(what);
        const Started s = startwith(c.args, prepare);
        EXPECT_EQ(s.out, "");
        if (c.line) {
            EXPECT_EQ(s.status, 1);
            EXPECT_EQ(s.err, std::string(c.line) + "\n");
            EXPECT_FALSE(s.scripted);
        } else {
            EXPECT_EQ(s.status, 0);
            EXPECT_EQ(s.err, "");
            EXPECT_TRUE(s.scripted);
        }
    }
}

TEST(ExerciseMode, SetupShowsTheDynamicsAsStarsAndKeepsThem) {
    initsim(1);
    const plantdef builtin = plant;
    const loopdef& b = builtin.loop[0];
    KorvalRun plain = runkorval(attempts());
    KorvalRun hidden = runkorval(attempts(), {"/X"});
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_EQ(hidden.status, 0) << hidden.out;
    plantdef p{}, x{};
    ASSERT_TRUE(loadimage(plain, "a", &p));
    ASSERT_TRUE(loadimage(hidden, "a", &x));
    // The same keys change all four values without the switch...
    EXPECT_EQ(p.loop[0].proctc, 9.0);
    EXPECT_EQ(p.loop[0].procdb, 3.0);
    EXPECT_EQ(p.tankmaxvol, 500.0);
    EXPECT_EQ(p.loop[0].backlash, 2.0);
    // ...and with it only the one that is not hidden.
    EXPECT_EQ(x.loop[0].proctc, b.proctc);
    EXPECT_EQ(x.loop[0].procdb, b.procdb);
    EXPECT_EQ(x.tankmaxvol, builtin.tankmaxvol);
    EXPECT_EQ(x.loop[0].backlash, 2.0);

    const auto t = hidden.text("setup.txt");
    EXPECT_TRUE(shows(t, "Time Constant:   *****  ")) << t[7];
    EXPECT_TRUE(shows(t, "Deadtime:        *****  ")) << t[8];
    EXPECT_TRUE(shows(t, "Tank Capacity Gal: *****  ")) << t[17];
    EXPECT_TRUE(shows(t, "Controller Rate:   0.25")); // the rest shows its values
    const auto u = plain.text("setup.txt");
    EXPECT_FALSE(shows(u, "*****"));
    EXPECT_TRUE(shows(u, "Tank Capacity Gal: 1000.0"));
}

TEST(ExerciseMode, TheOverviewHidesTheTankCapacityToo) {
    for (const bool x : {false, true}) {
        KorvalRun run = x ? runkorval("shot o.png\n", {"/X"}) : runkorval("shot o.png\n");
        ASSERT_EQ(run.status, 0) << run.out;
        Shot s = readshot(run.dir + "/o.png");
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s.read(8 + 240, 56 + 1, 9, 15),
                  x ? "***** GAL" : " 1000 GAL"); // the graphics area starts at (8, 56)
    }
}

TEST(ExerciseMode, ValveCurveStaysShutAndAutoTuneAsksForAnIdentifiedModel) {
    const std::string script = "text before.txt\nkey Alt-V\ntext curve.txt\nkey Esc\n"
                               "key Alt-A\ntext tune.txt\nkey Esc\ntext after.txt\n";
    KorvalRun plain = runkorval(script);
    KorvalRun hidden = runkorval(script, {"/x"});
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_EQ(hidden.status, 0) << hidden.out;
    EXPECT_TRUE(shows(plain.text("curve.txt"), "[ CURRENT VALVE CURVE ]"));
    EXPECT_TRUE(shows(hidden.text("curve.txt"), "Exercise: the valve curves stay hidden"));
    EXPECT_FALSE(shows(hidden.text("curve.txt"), "[ CURRENT VALVE CURVE ]"));
    EXPECT_TRUE(shows(plain.text("tune.txt"), "[ LAMBDA-TUNE FOR INTEGRATING SYSTEM ]"));
    const auto t = hidden.text("tune.txt");
    EXPECT_TRUE(shows(t, "Exercise: AutoTune needs an identified model"));
    EXPECT_FALSE(shows(t, "LAMBDA"));
    // The messages go with a key and leave the main window as it was.
    EXPECT_EQ(hidden.text("after.txt"), hidden.text("before.txt"));
}

TEST(ExerciseMode, OnlyTheExactSwitchStartsIt) {
    // "/Xtra" is a file name (a path from the root), not the switch: nothing is hidden.
    KorvalRun run = runkorval(kSetup + "text setup.txt\n", {"/Xtra"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_FALSE(shows(run.text("setup.txt"), "*****"));
    EXPECT_TRUE(shows(run.text("setup.txt"), "Tank Capacity Gal: 1000.0"));
}

TEST(ExerciseMode, AutoTuneAndCompareWorkFromAnIdentifiedModelOnly) {
    // FIC3000: AutoTune and Compare before a bump test, then a bump test identified and kept,
    // and both again; Alt-M would switch AutoTune to the configured model.
    const std::string bump = "key Space\nwait 15\nkey Space\nclick 28 273\nkey Down\nkey Down\n"
                             "key Space\nkey Ctrl-Home\ntype 70.\nkey Enter\nkey Down\nkey Down\n"
                             "key Space\nkey Enter\nkey Space\nwait 15\nkey Space\n";
    const std::string script = "key F4\nkey Alt-A\ntext a1.txt\nkey Esc\n"
                               "key Alt-T\nkey Down\nkey Enter\ntext c1.txt\nkey Esc\n" +
                               bump +
                               "key Alt-T\nkey Enter\nkey Enter\n"
                               "key Alt-A\ntext a2.txt\nkey Alt-M\ntext a3.txt\nkey Esc\n"
                               "key Alt-T\nkey Down\nkey Enter\ntext c2.txt\nkey Esc\n";
    KorvalRun hidden = runkorval(script, {"/X"});
    KorvalRun plain = runkorval(script);
    ASSERT_EQ(hidden.status, 0) << hidden.out;
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_TRUE(shows(hidden.text("a1.txt"), "Exercise: AutoTune needs an identified model"));
    EXPECT_TRUE(shows(hidden.text("c1.txt"), "Exercise: Compare needs an identified model"));
    EXPECT_FALSE(shows(hidden.text("c1.txt"), "COMPARE TUNINGS"));
    EXPECT_TRUE(shows(plain.text("a1.txt"), "Model: configured"));
    EXPECT_TRUE(shows(plain.text("c1.txt"), "[ COMPARE TUNINGS FIC3000 ]"));

    EXPECT_TRUE(shows(hidden.text("a2.txt"), "Model: identified at"));
    EXPECT_TRUE(
        shows(hidden.text("a3.txt"), "Model: identified at")); // no way back to the hidden one
    EXPECT_TRUE(shows(plain.text("a3.txt"), "Model: configured"));
    EXPECT_TRUE(shows(hidden.text("c2.txt"), "[ COMPARE TUNINGS FIC3000 ]"));
}

TEST(ExerciseMode, ResetGoesBackToTheExercisesPlant) {
    // The sample exercise beside a default.dat of another plant: the learner tunes, moves the
    // setpoint, changes the controller rate, runs, saves over the exercise's file and Resets.
    const std::string given =
        testutil::read_file(std::string(KORVAL_SOURCE_DIR) + "/exercises/flowex.dat");
    ASSERT_EQ(given.size(), imagesize);
    initsim(1);
    plant.loop[2].proctc = 9.0;
    std::string other(imagesize, '\0');
    encodeimage(reinterpret_cast<uint8_t*>(other.data()));
    const std::string script = "key F4\n" + clickbutton(2, 20) + edit("0.6") + "key Enter\n" +
                               clickbutton(2, 18) + edit("200.") + "key Enter\n" + kSetup +
                               downs(2) + edit("0.5") + "key Enter\n" +
                               "key Space\nwait 2\nkey Space\n" + save("flowex") +
                               clickbutton(51, 20) + "text reset.txt\n" + save("r");
    KorvalRun run =
        runkorval(script, {"/X", "flowex.dat"}, {{"flowex.dat", given}, {"default.dat", other}});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string m = run.file("flowex.dat"), r = run.file("r.dat");
    ASSERT_EQ(m.size(), imagesize);
    ASSERT_EQ(r.size(), imagesize);
    ASSERT_NE(differing(m, given), ""); // the save holds the learner's changes
    EXPECT_EQ(differing(r, given), "");
    EXPECT_EQ(cells(run.text("reset.txt")[1], 2, 16), "File: flowex.dat");
}

TEST(ExerciseMode, TheValveCanNeitherBeSeenNorPickedInSetup) {
    // An exercise whose level valve is the user-defined curve. SIMULATION ticked it, OK then
    // opened the curve's points for editing, and a click picked another valve for the plant.
    initsim(1);
    plant.loop[0].valve = 4;
    vlv[4].p50 = 37.0;
    std::string image(imagesize, '\0');
    encodeimage(reinterpret_cast<uint8_t*>(image.data()));
    const std::string linear = "click 100 " + std::to_string(12 * 14 + 7) + "\n";
    const std::string script = kSetup + "text setup.txt\nkey Enter\ntext after.txt\nkey Esc\n" +
                               kSetup + linear + "key Enter\nkey Esc\n" + save("a");
    const std::vector<std::pair<std::string, std::string>> files = {{"u.dat", image}};
    KorvalRun plain = runkorval(script, {"u.dat"}, files);
    KorvalRun hidden = runkorval(script, {"/X", "u.dat"}, files);
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_EQ(hidden.status, 0) << hidden.out;
    EXPECT_TRUE(shows(plain.text("setup.txt"), "User-Defined Valve"));
    EXPECT_TRUE(shows(plain.text("after.txt"), "[ USER-DEFINED VALVE CURVE ]"));
    plantdef p{}, x{};
    ASSERT_TRUE(loadimage(plain, "a", &p));
    ASSERT_TRUE(loadimage(hidden, "a", &x));
    EXPECT_EQ(p.loop[0].valve, 1); // the click picks the linear valve without the switch

    const auto t = hidden.text("setup.txt");
    int valves = 0;
    for (const std::string& row : t) {
        const std::size_t valve = row.find(" Valve ");
        if (valve == std::string::npos) continue;
        ++valves;
        EXPECT_EQ(row.substr(0, valve).find("(•)"), std::string::npos) << row; // none ticked
    }
    EXPECT_EQ(valves, 5);
    EXPECT_FALSE(shows(hidden.text("after.txt"), "USER-DEFINED VALVE CURVE"));
    EXPECT_EQ(x.loop[0].valve, 4);
}

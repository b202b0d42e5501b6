// The README's examples, run as a reader would run them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"
#include "sim/image.h"
#include "sim/plant.h"

namespace {
std::string readme() {
    std::ifstream in(std::string(KORVAL_SOURCE_DIR) + "/README.md");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The indented block that follows the line starting with `intro`, without its indent.
std::string block_after(const std::string& text, const std::string& intro) {
    std::stringstream in(text);
    std::string line, out;
    bool found = false, inside = false;
    while (std::getline(in, line)) {
        if (!found) {
            found = line.rfind(intro, 0) == 0;
            continue;
        }
        if (line.rfind("    ", 0) == 0) {
            inside = true;
            out += line.substr(4) + "\n";
        } else if (inside) {
            break;
        }
    }
    return out;
}
} // namespace

TEST(Readme, TheSampleScriptWritesItsScreenshotAndConfiguration) {
    const std::string script = block_after(readme(), "A sample, `sample.txt`");
    ASSERT_NE(script.find("shot run.png"), std::string::npos) << script;
    KorvalRun run = runkorval(script);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(readshot(run.dir + "/run.png").ok());
    const std::string bytes = run.file("trial1.dat");
    ASSERT_EQ(bytes.size(), imagesize);
    plantdef p{};
    vlvdef user{};
    decodeimage(p, user, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(p.loop[0].sp, 120.0); // the setpoint typed in the Loop dialog
}

TEST(Readme, SavedAsMyplantItLoadsWithTheLockoutExample) {
    ASSERT_NE(readme().find("`make run ARGS=\"/L myplant.dat\"`"), std::string::npos);
    // Save (132, 329), the name as typed, then the command line of the example.
    KorvalRun save = runkorval("click 28 273\nkey Space\ntype 70\nkey Enter\nkey Enter\n"
                               "click 132 329\ntype myplant\nkey Enter\nkey Enter\n");
    ASSERT_EQ(save.status, 0) << save.out;
    const std::string bytes = save.file("myplant.dat");
    ASSERT_EQ(bytes.size(), imagesize);
    KorvalRun load = runkorval("text a.txt\n", {"/L", "myplant.dat"}, {{"myplant.dat", bytes}});
    ASSERT_EQ(load.status, 0) << load.out;
    const auto rows = load.text("a.txt");
    EXPECT_EQ(cells(rows[1], 2, 17), "File: myplant.dat");
    EXPECT_EQ(cells(rows[19], 15, 7), "       "); // no Setup button
}

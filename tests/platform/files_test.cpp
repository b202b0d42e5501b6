/*
 * Exercises the DOS-style file calls against a real directory tree: wildcard matching without
 * case, attribute searches, the current directory and the PATH lookup. The fixture builds a small
 * tree before a test and deletes it afterwards; its find() runs a whole search through findfirst
 * and findnext and gathers names with attributes. Tests that care about order or sizes walk the
 * search block themselves. The last test changes the working directory and PATH, which belong to
 * the whole process, so it saves both first and puts them back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

TEST(Wildcards, ClassicRulesWithoutCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".", true},
        {"*.dat", "a.dat", true},
        {"*.dat", "B.DAT", true},
        {"*.DAT", "b.dat", true},
        {"*.dat", "a.data", false},
        {"*.dat", "dat", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"k*l.log", "korval.log", true},
        {"noext.*", "noext", true},
        {"noext.*", "noext.txt", true},
        {"noext.*", "noextra", false},
        {"*.", "noext", true},
        {"*.", "a.dat", false},
        {"*", "a.dat", true},
        {"default.dat", "DEFAULT.DAT", true},
        {"", "a", false},
    };
    // The table holds the rules a plain glob would get wrong: "*.*" also takes names without a
    // dot, "*." takes only those, and "noext.*" takes "noext" itself but not "noextra".
    for (const Case& c : cases)
        EXPECT_EQ(pc::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

// Holds one kind of entry for each attribute: plain files, a subdirectory, a dot file that counts
// as hidden and a pipe that counts as a system file.
class FindFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's tree.
        // Tests in one process share the path, so SetUp clears it before building.
        dir = fs::temp_directory_path() / ("korval_find_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        for (const char* n : {"a.dat", "B.DAT", "c.txt", "noext", ".hidden"})
            std::ofstream(dir / n) << "12345";
        // The one file of another length; the small ones hold 5 bytes, so a size taken from the
        // wrong entry shows.
        std::ofstream(dir / "big.dat") << std::string(1000, 'x');
        mkfifo((dir / "pipe").c_str(), 0600);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Collects a whole search by name. The map loses the order and would merge duplicates, so
    // tests about order don't use it.
    std::map<std::string, uint8_t> find(const std::string& pattern, int attrib) {
        std::map<std::string, uint8_t> out;
        pc::ffblk blk;
        std::string path = (dir / pattern).string();
        for (int r = pc::findfirst(path.c_str(), &blk, attrib); r == 0; r = pc::findnext(&blk))
            out[blk.ff_name] = blk.ff_attrib;
        return out;
    }
    fs::path dir;
};

TEST_F(FindFiles, NormalFilesAlwaysOthersOnRequest) {
    using M = std::map<std::string, uint8_t>;
    // Attribute 0 is a plain file. The pattern is lower case, yet B.DAT is found and keeps its own
    // spelling.
    EXPECT_EQ(find("*.dat", pc::FA_NORMAL), (M{{"a.dat", 0}, {"B.DAT", 0}, {"big.dat", 0}}));
    auto all = find("*.*", pc::FA_NORMAL);
    EXPECT_EQ(all.size(), 5u); // no directories, no dot file, no pipe
    EXPECT_FALSE(all.count("sub"));
    EXPECT_FALSE(all.count(".hidden"));

    auto dirs = find("*.*", pc::FA_DIREC);
    EXPECT_EQ(dirs.at("sub"), pc::FA_DIREC);
    EXPECT_EQ(dirs.at(".."), pc::FA_DIREC);
    EXPECT_TRUE(dirs.count("."));
    EXPECT_TRUE(dirs.count("a.dat")); // normal files come too
    EXPECT_FALSE(dirs.count(".hidden"));

    EXPECT_EQ(find("*.*", pc::FA_HIDDEN).at(".hidden"), pc::FA_HIDDEN);
    EXPECT_EQ(find("*.*", pc::FA_SYSTEM).at("pipe"), pc::FA_SYSTEM);
    EXPECT_TRUE(find("*.zzz", pc::FA_DIREC).empty());
    // Asking for a label alone brings nothing, not even the normal files that come with the other
    // attributes.
    EXPECT_TRUE(find("*.*", pc::FA_LABEL).empty());
    pc::ffblk blk;
    EXPECT_EQ(pc::findfirst((dir / "missing" / "*.*").string().c_str(), &blk, 0), -1);
    // After a failed findfirst the block must hold an ended search, so that going on with it fails
    // as well.
    EXPECT_EQ(pc::findnext(&blk), -1);
}

TEST_F(FindFiles, EntriesComeSortedWithSizes) {
    pc::ffblk blk;
    ASSERT_EQ(pc::findfirst((dir / "*.*").string().c_str(), &blk, pc::FA_DIREC), 0);
    EXPECT_EQ(blk.ff_name, ".");
    ASSERT_EQ(pc::findnext(&blk), 0);
    EXPECT_EQ(blk.ff_name, "..");
    ASSERT_EQ(pc::findnext(&blk), 0);
    EXPECT_EQ(blk.ff_name, "a.dat");
    EXPECT_EQ(blk.ff_fsize, 5u);
    ASSERT_EQ(pc::findnext(&blk), 0);
    // Byte order would put B.DAT before a.dat. Without case it falls between a.dat and big.dat,
    // because '.' sorts before 'i'.
    EXPECT_EQ(blk.ff_name, "B.DAT");
    ASSERT_EQ(pc::findnext(&blk), 0);
    EXPECT_EQ(blk.ff_name, "big.dat");
    EXPECT_EQ(blk.ff_fsize, 1000u);
}

TEST_F(FindFiles, DirectorySearchGivesTheDirectoriesOfTheFullSearchInItsOrder) {
    fs::create_directories(dir / "Zeta");
    fs::create_directories(dir / "alpha");
    fs::create_directories(dir / ".cache");
    fs::create_symlink(dir / "alpha", dir / "Mid.lnk");    // a link to a directory counts
    fs::create_symlink(dir / "nowhere", dir / "dangling"); // a link to nothing does not
    std::ofstream(dir / "zz.dir") << "";
    for (int attrib : {int(pc::FA_DIREC), int(pc::FA_DIREC | pc::FA_HIDDEN), int(pc::FA_NORMAL)}) {
        std::vector<std::pair<std::string, uint8_t>> want, got;
        pc::ffblk blk;
        const std::string all = (dir / "*.*").string();
        // The expected list always asks for directories, so finddirs must return them even when
        // called with FA_NORMAL. Only the FA_HIDDEN round brings in .cache.
        for (int r = pc::findfirst(all.c_str(), &blk, attrib | pc::FA_DIREC); r == 0;
             r = pc::findnext(&blk))
            if (blk.ff_attrib & pc::FA_DIREC) want.push_back({blk.ff_name, blk.ff_attrib});
        for (int r = pc::finddirs(all.c_str(), &blk, attrib); r == 0; r = pc::findnext(&blk))
            got.push_back({blk.ff_name, blk.ff_attrib});
        EXPECT_EQ(got, want) << "attributes " << attrib;
    }
    std::vector<std::string> names;
    pc::ffblk blk;
    // The path string is a temporary that is gone once finddirs returns; the later findnext calls
    // have only the block to work from.
    for (int r = pc::finddirs((dir / "*.*").string().c_str(), &blk, pc::FA_DIREC); r == 0;
         r = pc::findnext(&blk))
        names.push_back(blk.ff_name);
    // Without case, dot entries first: the order a sorted copy of lower-cased names gives.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "alpha", "Mid.lnk", "sub", "Zeta"}));
}

TEST_F(FindFiles, ReadOnlyFilesAreMarked) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anything: no file is read-only";
    // Replaces the whole mode, leaving only the owner's read bit. TearDown can still delete the
    // file, since that needs write permission on the directory.
    fs::permissions(dir / "c.txt", fs::perms::owner_read);
    EXPECT_EQ(find("c.txt", 0).at("c.txt"), pc::FA_RDONLY);
}

TEST_F(FindFiles, DirectoriesAndPathSearch) {
    std::string before = pc::current_dir();
    ASSERT_TRUE(pc::change_dir(dir.c_str()));
    // Compared with the canonical path because the temporary directory may itself be reached
    // through a link.
    EXPECT_EQ(pc::current_dir(), fs::canonical(dir).string());
    EXPECT_EQ(find("a.dat", 0).size(), 1u);
    pc::ffblk blk;
    EXPECT_EQ(pc::findfirst("a.dat", &blk, 0), 0); // a bare name searches here
    EXPECT_EQ(pc::search_path("a.dat"), "a.dat");
    EXPECT_FALSE(pc::change_dir("no-such-dir"));
    EXPECT_FALSE(pc::change_dir(""));
    ASSERT_TRUE(pc::change_dir("/"));
    EXPECT_EQ(pc::current_dir(), "/");
    ASSERT_TRUE(pc::change_dir(before.c_str()));

    // getenv gives null for an unset variable, and a std::string must not be built from null.
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The first entry doesn't exist, so the lookup has to pass over it and go on to the second.
    setenv("PATH", ("/nonexistent:" + (dir / "sub").string()).c_str(), 1);
    std::ofstream(dir / "sub" / "tool.exe") << "";
    EXPECT_EQ(pc::search_path("tool.exe"), (dir / "sub" / "tool.exe").string());
    EXPECT_EQ(pc::search_path("nothing.exe"), "");
    setenv("PATH", old_path.c_str(), 1);

    EXPECT_EQ(pc::current_drive(), -1);
    for (int d = 0; d < 26; ++d)
        EXPECT_FALSE(pc::drive_present(d));
}

} // namespace

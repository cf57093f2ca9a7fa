/*
 * Checks how FileUtils finds, reads, writes and removes files, against a directory tree made on
 * disk for each test. SetUp plants the same names in several places with different contents, so
 * the path or text a lookup returns tells which directory supplied it. The resource root is the
 * res directory inside the temporary one, which leaves secret.txt beside it as a target for names
 * that climb out. The writing tests list directories afterwards, because a leftover temporary file
 * would appear there as an extra name.
 */
#include "engine/platform/file_utils.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "tests/platform/temp_dir.h"

namespace {

using engine::FileUtils;
using platform_test::TempDir;

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp.path() + "res";
        tmp.put("res/both.txt", "root");
        tmp.put("res/sound/both.txt", "sound");
        tmp.put("res/sound/tap.mp3", "tap");
        tmp.put("res/sound/shared.txt", "from sound");
        tmp.put("res/data/shared.txt", "from data");
        tmp.put("res/data/data.json", "{}");
        tmp.put("elsewhere/extra.txt", "absolute");
        tmp.put("secret.txt", "outside the root");
        files.setResourceRoot(root);
        files.addSearchPath("sound");
        // The slash is kept as given: getSearchPaths() is later expected to return "data/", while
        // a path found through it must still hold a single slash.
        files.addSearchPath("data/");
        files.addSearchPath(tmp.path() + "elsewhere");
    }

    TempDir tmp;
    std::string root;
    FileUtils files;
};

TEST_F(FileUtilsTest, LooksUpTheRootFirstThenSearchPathsInOrder) {
    const std::string res = tmp.path() + "res/";
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"both.txt", res + "both.txt"},                // the root wins over "sound"
        {"tap.mp3", res + "sound/tap.mp3"},
        {"shared.txt", res + "sound/shared.txt"},      // "sound" was added before "data"
        {"data.json", res + "data/data.json"},
        {"extra.txt", tmp.path() + "elsewhere/extra.txt"},  // absolute search path
        {"sound/tap.mp3", res + "sound/tap.mp3"},      // a name with its own directory
        {"missing.txt", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.fullPathForFilename(c.name), c.expected) << c.name;
    }
    EXPECT_EQ(files.getStringFromFile("shared.txt"), "from sound");
    // An absolute name skips the root and the search paths, so a file outside the root can still
    // be read.
    EXPECT_EQ(files.getStringFromFile(tmp.file("secret.txt")), "outside the root");
}

TEST_F(FileUtilsTest, AddsASearchPathOnlyOnce) {
    files.addSearchPath("sound");
    files.addSearchPath("");
    EXPECT_EQ(files.getSearchPaths(),
              (std::vector<std::string>{"sound", "data/", tmp.path() + "elsewhere"}));
}

TEST_F(FileUtilsTest, RefusesRelativeNamesThatClimbOutOfTheirDirectory) {
    // Counting depth explains the cases: "sound/../both.txt" goes to 1 and back to 0, while
    // "../res/both.txt" falls to -1 first and is refused although it ends on an existing file.
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"../secret.txt", false},
        {"sound/../../secret.txt", false},
        {"./../secret.txt", false},
        {"../res/both.txt", false},  // climbs out even if it comes back
        {"sound/../both.txt", true},
        {"./both.txt", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!files.fullPathForFilename(c.name).empty(), c.found) << c.name;
        EXPECT_EQ(files.isFileExist(c.name), c.found) << c.name;
        // An empty string stands for a failed read, which works as a check here since both.txt in
        // the root has content.
        EXPECT_EQ(files.getStringFromFile(c.name).empty(), !c.found) << c.name;
    }
}

TEST_F(FileUtilsTest, ExistenceMeansARegularFile) {
    EXPECT_TRUE(files.isFileExist("tap.mp3"));
    EXPECT_TRUE(files.isFileExist(tmp.file("secret.txt")));
    EXPECT_FALSE(files.isFileExist(tmp.path() + "res/sound"));
    EXPECT_FALSE(files.isFileExist(tmp.file("nothing.txt")));
    EXPECT_EQ(files.getStringFromFile(tmp.path() + "res/sound"), "");
}

TEST_F(FileUtilsTest, WritablePathIsCreatedAndEndsInASlash) {
    files.setWritablePath(tmp.path() + "save/deep/er");
    EXPECT_EQ(files.getWritablePath(), tmp.path() + "save/deep/er/");
    // Listed before the write below, so the directory must come from setWritablePath() itself.
    EXPECT_EQ(tmp.list("save/deep"), std::vector<std::string>{"er"});
    EXPECT_TRUE(files.writeStringToFile("x", files.getWritablePath() + "f.txt"));
}

TEST_F(FileUtilsTest, WriteReplacesTheWholeFileAndLeavesNoTemporary) {
    const std::string target = tmp.file("data.json");
    // 13 is 5 + 1 + 7 characters; without the length the string would end at the zero byte.
    ASSERT_TRUE(files.writeStringToFile(std::string("first\0version", 13), target));
    EXPECT_EQ(files.getStringFromFile(target), std::string("first\0version", 13));
    ASSERT_TRUE(files.writeStringToFile("second", target));
    EXPECT_EQ(files.getStringFromFile(target), "second");
    ASSERT_TRUE(files.writeStringToFile("", target));
    // Reading gives "" for a missing file too, so existence is checked apart from the content.
    EXPECT_TRUE(files.isFileExist(target));
    EXPECT_EQ(files.getStringFromFile(target), "");

    auto names = tmp.list();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data.json", "elsewhere", "res", "secret.txt"}));
}

TEST_F(FileUtilsTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    const std::string target = tmp.file("data.json");
    ASSERT_TRUE(files.writeStringToFile("old", target));

    // The disk "fills up" half way: the file size limit works even for root, where a read-only
    // directory would not stop the write.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored the write just fails and FileUtils gets to report it.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, so an unprivileged process may raise it again. The 65536 bytes
    // written below run well past it.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = files.writeStringToFile(std::string(64 * 1024, 'n'), target);
    // Limit and handler go back before the checks, since both are process-wide and would affect
    // test output and later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(files.getStringFromFile(target), "old");
    auto names = tmp.list();
    // Counts names that contain the target's, so a temporary named after it would raise the count
    // to 2.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find("data.json") != std::string::npos; }),
              1);
}

TEST_F(FileUtilsTest, WriteRefusesPathsThatAreNotFilesItCanReplace) {
    tmp.put("dir/inside.txt", "keep");
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {"relative.txt", "relative to whatever the working directory is"},
        {tmp.path() + "dir", "a directory"},
        {tmp.path() + "dir/", "no file name"},
        {tmp.path() + "missing/dir/x.txt", "a directory that does not exist"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(files.writeStringToFile("data", c.path)) << c.why;
    }
    EXPECT_EQ(files.getStringFromFile(tmp.file("dir/inside.txt")), "keep");
    EXPECT_EQ(tmp.list("dir"), std::vector<std::string>{"inside.txt"});
}

TEST_F(FileUtilsTest, RemoveReportsWhetherAFileWasThere) {
    const std::string target = tmp.put("gone.txt", "x");
    EXPECT_TRUE(files.removeFile(target));
    EXPECT_FALSE(files.isFileExist(target));
    EXPECT_FALSE(files.removeFile(target));
}

}  // namespace

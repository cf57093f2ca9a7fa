#include "engine/platform/key_value_store.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/file_utils.h"
#include "tests/platform/temp_dir.h"

namespace {

using engine::KeyValueStore;
using platform_test::TempDir;

TEST(KeyValueStoreTest, ValuesSurviveAReopen) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    const std::string awkwardKey = "it's\"; DROP TABLE kv; --";
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path));
        EXPECT_TRUE(store.isOpen());
        EXPECT_TRUE(store.setInt("StageStatus12-3", 2));
        EXPECT_TRUE(store.setInt("negative", -2147483647 - 1));
        EXPECT_TRUE(store.setBool("FirstBoot", false));
        EXPECT_TRUE(store.setString("text", std::string("日本語\0tail", 14)));
        EXPECT_TRUE(store.setString(awkwardKey, "still a value"));
        EXPECT_TRUE(store.setInt("overwritten", 1));
        EXPECT_TRUE(store.setInt("overwritten", 5));
        EXPECT_TRUE(store.setInt("removed", 1));
        EXPECT_TRUE(store.remove("removed"));
    }
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.getInt("StageStatus12-3", 0), 2);
    EXPECT_EQ(store.getInt("negative", 0), -2147483647 - 1);
    EXPECT_FALSE(store.getBool("FirstBoot", true));
    EXPECT_EQ(store.getString("text", ""), std::string("日本語\0tail", 14));
    EXPECT_EQ(store.getString(awkwardKey, ""), "still a value");
    EXPECT_EQ(store.getInt("overwritten", 0), 5);
    EXPECT_FALSE(store.contains("removed"));
    EXPECT_EQ(store.getInt("removed", 7), 7);
    EXPECT_TRUE(store.contains("FirstBoot"));
}

TEST(KeyValueStoreTest, AValueOfAnotherTypeReadsAsTheDefault) {
    TempDir tmp;
    KeyValueStore store;
    ASSERT_TRUE(store.open(tmp.file("settings.db")));
    store.setBool("flag", true);
    store.setInt("number", 1);
    store.setString("word", "1");

    EXPECT_TRUE(store.getBool("flag", false));
    EXPECT_EQ(store.getInt("flag", 42), 42);
    EXPECT_EQ(store.getString("flag", "d"), "d");

    EXPECT_EQ(store.getInt("number", 0), 1);
    EXPECT_FALSE(store.getBool("number", false));
    EXPECT_EQ(store.getString("number", "d"), "d");

    EXPECT_EQ(store.getString("word", ""), "1");
    EXPECT_EQ(store.getInt("word", 42), 42);
    EXPECT_TRUE(store.getBool("word", true));

    EXPECT_EQ(store.getInt("absent", 9), 9);
    EXPECT_TRUE(store.getBool("absent", true));

    // A later write of another type replaces the value and its type.
    store.setString("number", "now text");
    EXPECT_EQ(store.getInt("number", -1), -1);
    EXPECT_EQ(store.getString("number", ""), "now text");
}

// The child writes 1, 2, 3, ... and reports each acknowledged write through a pipe.
pid_t startWriter(const std::string& path, int count, int reportFd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    KeyValueStore store;
    if (!store.open(path)) _exit(2);
    for (int i = 1; i <= count; ++i) {
        if (!store.setInt("counter", i) || !store.setString("last", std::to_string(i))) _exit(3);
        if (write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
    _exit(0);  // no close, no destructor: as if the process died here
}

TEST(KeyValueStoreTest, AcknowledgedWritesSurviveAWriterThatExitsWithoutClosing) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = startWriter(path, 50, fds[1]);
    ASSERT_GT(pid, 0);
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.getInt("counter", 0), 50);
    EXPECT_EQ(store.getString("last", ""), "50");
}

TEST(KeyValueStoreTest, AcknowledgedWritesSurviveAKilledWriter) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = startWriter(path, 1000000, fds[1]);
    ASSERT_GT(pid, 0);
    close(fds[1]);
    int acknowledged = 0, n = 0;
    while (acknowledged < 20 && read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
        acknowledged = n;
    }
    kill(pid, SIGKILL);
    // Reports written before the kill are acknowledged writes too.
    while (read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acknowledged = n;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(acknowledged, 20);

    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    const int counter = store.getInt("counter", 0);
    // Killed between two writes or inside one: never less than what was acknowledged, at most
    // the one write in progress more, and the two keys written in turn stay in step.
    EXPECT_GE(counter, acknowledged);
    EXPECT_LE(counter, acknowledged + 1);
    const std::string last = store.getString("last", "");
    EXPECT_TRUE(last == std::to_string(counter) || last == std::to_string(counter - 1)) << last;
}

TEST(KeyValueStoreTest, AnUnopenableFileFallsBackToMemory) {
    TempDir tmp;
    const std::string garbage = tmp.put("garbage.db", std::string(4096, 'x'));
    const std::string cases[] = {tmp.path() + "no/such/dir/settings.db", garbage, tmp.path()};
    for (const auto& path : cases) {
        KeyValueStore store;
        EXPECT_FALSE(store.open(path)) << path;
        EXPECT_FALSE(store.isOpen());
        EXPECT_FALSE(store.setInt("k", 3)) << "not on disk";
        EXPECT_EQ(store.getInt("k", 0), 3) << "but kept for this run";
    }
    std::string content;
    ASSERT_TRUE(engine::readFileBytes(garbage, content));
    EXPECT_EQ(content, std::string(4096, 'x')) << "a broken store is left as it was";
}

TEST(KeyValueStoreTest, AStoreNeverOpenedOrClosedGivesDefaults) {
    TempDir tmp;
    KeyValueStore store;
    EXPECT_FALSE(store.setBool("b", true));
    EXPECT_FALSE(store.getBool("b", false));
    ASSERT_TRUE(store.open(tmp.file("s.db")));
    store.setInt("k", 1);
    store.close();
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.getInt("k", 0), 0);
    EXPECT_FALSE(store.contains("k"));
}

}  // namespace

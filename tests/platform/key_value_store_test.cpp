#include "engine/platform/key_value_store.h"

#include <csignal>
#include <map>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/file_utils.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/store_lock.h"

namespace {

using engine::KeyValueStore;
using platform_test::TempDir;

TEST(KeyValueStoreTest, ValuesSurviveAReopen) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    // Quotes and SQL inside a key must be stored as plain text; a key pasted into a statement
    // would break it or change its meaning.
    const std::string awkwardKey = "it's\"; DROP TABLE kv; --";
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path));
        EXPECT_TRUE(store.isOpen());
        EXPECT_TRUE(store.setInt("StageStatus12-3", 2));
        // The lowest int, written as a subtraction because 2147483648 does not fit in an int
        // before the minus sign is applied.
        EXPECT_TRUE(store.setInt("negative", -2147483647 - 1));
        EXPECT_TRUE(store.setBool("FirstBoot", false));
        // Three characters of 3 bytes, a zero byte and "tail" make 14. The explicit length keeps
        // the zero byte and what follows it, on both the write and the read side.
        EXPECT_TRUE(store.setString("text", std::string("日本語\0tail", 14)));
        EXPECT_TRUE(store.setString(awkwardKey, "still a value"));
        EXPECT_TRUE(store.setInt("overwritten", 1));
        EXPECT_TRUE(store.setInt("overwritten", 5));
        EXPECT_TRUE(store.setInt("removed", 1));
        EXPECT_TRUE(store.remove("removed"));
    }
    // The first store went out of scope without close() or flush(), so its destructor has to have
    // written the values.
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
    // A stored int 1 is not converted to true; the type has to match as well as the key.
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

TEST(KeyValueStoreTest, PendingWritesReachTheDiskByFlushOrClose) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    for (int i = 0; i < 300; ++i) {
        // 300 writes over 30 keys, ten for each, so a key is overwritten many times while earlier
        // values may still be pending.
        const std::string key = "k" + std::to_string(i % 30);
        ASSERT_TRUE(store.setInt(key, i));
        ASSERT_EQ(store.getInt(key, -1), i) << "read back before it is on the disk";
    }
    store.remove("k0");
    EXPECT_FALSE(store.contains("k0"));
    EXPECT_TRUE(store.flush());
    {
        KeyValueStore other;  // the same file, while the first store stays open
        ASSERT_TRUE(other.open(path));
        // The last write to key k came at i = 270 + k: k7 was set at 7, 37, ... and finally 277.
        for (int k = 1; k < 30; ++k) EXPECT_EQ(other.getInt("k" + std::to_string(k), -1), 270 + k) << k;
        EXPECT_FALSE(other.contains("k0"));
    }
    store.setString("late", "written and closed at once");
    store.setInts({{"k1", -1}, {"k2", -2}});
    // Nothing has flushed the two writes above explicitly, so close must do it before letting go
    // of the file.
    store.close();
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.getString("late", ""), "written and closed at once");
    EXPECT_EQ(store.getInt("k1", 0), -1);
    EXPECT_EQ(store.getInt("k2", 0), -2);
}

TEST(KeyValueStoreTest, AWriteTheDiskRefusesStaysInMemoryAndIsWrittenAgain) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    store.setInt("a", 1);
    ASSERT_TRUE(store.flush());
    {
        // Holds the file's write lock until the end of this block, so flushes inside it fail and
        // the one after it can succeed.
        test_support::StoreWriteLock lock(path);
        ASSERT_TRUE(lock.held());
        // Succeeds despite the lock: the return value does not wait for the disk, and the failure
        // shows up at flush.
        EXPECT_TRUE(store.setInts({{"a", 2}, {"b", 2}}));
        EXPECT_FALSE(store.flush()) << "the file is locked";
        EXPECT_EQ(store.getInt("a", 0), 2);
        EXPECT_EQ(store.getInt("b", 0), 2);
        // Changes a key whose earlier value was refused. The next flush must carry a = 2 from the
        // failed batch and b = 3 from here, not put the old b back on top.
        store.setInt("b", 3);
    }
    EXPECT_TRUE(store.flush()) << "tried again once the lock is gone";
    KeyValueStore other;
    ASSERT_TRUE(other.open(path));
    EXPECT_EQ(other.getInt("a", 0), 2);
    EXPECT_EQ(other.getInt("b", 0), 3) << "the later write wins over the refused one";
}

// A player who quits right after the disk refused a write (file locked, disk full) keeps it:
// close() writes what is still pending instead of leaving it with the writer thread.
TEST(KeyValueStoreTest, CloseWritesWhatTheDiskRefusedEarlier) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    store.setInt("a", 1);
    ASSERT_TRUE(store.flush());
    {
        test_support::StoreWriteLock lock(path);
        ASSERT_TRUE(lock.held());
        store.setInt("a", 2);
        ASSERT_FALSE(store.flush()) << "the file is locked";
    }
    store.close();
    KeyValueStore reopened;
    ASSERT_TRUE(reopened.open(path));
    EXPECT_EQ(reopened.getInt("a", 0), 2);
}

// The child runs writeRound(store, 1), (store, 2), ... up to count, flushing after every
// kFlushEvery rounds and after the last, and reports each flushed round through a pipe.
constexpr int kFlushEvery = 8;

template <typename WriteRound>
pid_t startWriter(const std::string& path, int count, int reportFd, WriteRound writeRound) {
    // The parent returns here with the child's pid, or with -1 when fork fails, so callers check
    // for a value above 0. The child never returns: it leaves by _exit, which skips the exit
    // handlers and buffered output copied from the test process. Codes 2 to 5 tell which step
    // failed.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    KeyValueStore store;
    if (!store.open(path)) _exit(2);
    for (int i = 1; i <= count; ++i) {
        if (!writeRound(store, i)) _exit(3);
        // For a count of 50 the rounds flushed and reported are 8, 16, 24, 32, 40, 48 and 50.
        if (i % kFlushEvery != 0 && i != count) continue;
        // Must come before the report, since the parent takes a reported round as one that is on
        // disk.
        if (!store.flush()) _exit(5);
        if (write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
    _exit(0);  // no close, no destructor: as if the process died here
}

// The child writes 1, 2, 3, ... under "counter", then the same under "last".
pid_t startWriter(const std::string& path, int count, int reportFd) {
    return startWriter(path, count, reportFd, [](KeyValueStore& store, int i) {
        // The order matters to the killed-writer test: "counter" goes first, so "last" can lag
        // behind it by one round but not run ahead.
        return store.setInt("counter", i) && store.setString("last", std::to_string(i));
    });
}

// Kills the writer once it has reported atLeast rounds; returns the last round it reported
// (reports written before the kill are flushed writes too), or -1 when it did not die of the
// kill.
int killAfterReports(pid_t pid, int reportFd, int atLeast) {
    int acknowledged = 0, n = 0;
    while (acknowledged < atLeast && read(reportFd, &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acknowledged = n;
    // A moment later, so that the kill falls anywhere among the writes and commits that follow
    // rather than just after a flush.
    usleep(2000);
    kill(pid, SIGKILL);
    while (read(reportFd, &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acknowledged = n;
    close(reportFd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that left by itself, for instance because a flush failed, gives -1, which fails the
    // caller's check on the number of rounds.
    return WIFSIGNALED(status) ? acknowledged : -1;
}

TEST(KeyValueStoreTest, FlushedWritesSurviveAWriterThatExitsWithoutClosing) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The reports are not read here, which is fine for so few: seven ints fit in the pipe's
    // buffer, so the child cannot block while the parent waits for it.
    const pid_t pid = startWriter(path, 50, fds[1]);
    ASSERT_GT(pid, 0);
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The read end stays open until the child is gone; closing it earlier would have the child's
    // next report raise SIGPIPE.
    close(fds[0]);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.getInt("counter", 0), 50);
    EXPECT_EQ(store.getString("last", ""), "50");
}

TEST(KeyValueStoreTest, FlushedWritesSurviveAKilledWriterAndTheRestComeInOrder) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Far more rounds than the child can finish in the time before the kill, so it dies in the
    // middle of its work.
    const pid_t pid = startWriter(path, 1000000, fds[1]);
    ASSERT_GT(pid, 0);
    close(fds[1]);
    // Reports come in steps of 8, so asking for 20 waits for round 24 at least.
    const int acknowledged = killAfterReports(pid, fds[0], 20);
    ASSERT_GE(acknowledged, 20);

    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    const int counter = store.getInt("counter", 0);
    // Never less than what was flushed, at most the rounds written since; whatever got to the
    // disk of those is every write up to some point, so the two keys written in turn stay in
    // step.
    EXPECT_GE(counter, acknowledged);
    // The kill may fall between a flush and its report. With 24 as the last report, round 32 may
    // be on disk already, but round 33 cannot be flushed before 32 is reported.
    EXPECT_LE(counter, acknowledged + kFlushEvery);
    const std::string last = store.getString("last", "");
    EXPECT_TRUE(last == std::to_string(counter) || last == std::to_string(counter - 1)) << last;
}

TEST(KeyValueStoreTest, ABatchOfIntsIsWrittenWhole) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path));
        store.setString("a", "was text");
        EXPECT_TRUE(store.setInts({{"a", 1}, {"b", 2}, {"b", 3}, {"it's", 4}}));
        EXPECT_EQ(store.getInt("a", 0), 1) << "an int replaces a value of another type";
        EXPECT_EQ(store.getInt("b", 0), 3) << "the later pair of a key wins";
        // An empty batch counts as a success.
        EXPECT_TRUE(store.setInts({}));
    }
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.getInt("a", 0), 1);
    // The default comes back, so the old text under "a" was replaced and not kept beside the int.
    EXPECT_EQ(store.getString("a", "gone"), "gone");
    EXPECT_EQ(store.getInt("b", 0), 3);
    EXPECT_EQ(store.getInt("it's", 0), 4);

    // A failed open still leaves a store that works in memory; its writes return false to say they
    // will not last.
    KeyValueStore memoryOnly;
    EXPECT_FALSE(memoryOnly.open(tmp.path() + "no/such/dir/settings.db"));
    EXPECT_FALSE(memoryOnly.setInts({{"k", 5}})) << "not on disk";
    EXPECT_EQ(memoryOnly.getInt("k", 0), 5) << "but kept for this run";
}

TEST(KeyValueStoreTest, AKilledWriterLeavesEachBatchWholeOrAbsent) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    constexpr int kKeys = 20;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = startWriter(path, 1000000, fds[1], [](KeyValueStore& store, int round) {
        std::vector<std::pair<std::string, int>> batch;
        // Each key of a batch gets the same round number, so a batch written in part would show up
        // as keys that disagree.
        for (int k = 0; k < kKeys; ++k) batch.emplace_back("key" + std::to_string(k), round);
        return store.setInts(batch);
    });
    ASSERT_GT(pid, 0);
    close(fds[1]);
    const int acknowledged = killAfterReports(pid, fds[0], 10);
    ASSERT_GE(acknowledged, 10);

    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    const int round = store.getInt("key0", 0);
    EXPECT_GE(round, acknowledged);
    EXPECT_LE(round, acknowledged + kFlushEvery);
    // key0 gives the round on disk; any other number among the rest means a batch was split.
    for (int k = 1; k < kKeys; ++k) EXPECT_EQ(store.getInt("key" + std::to_string(k), 0), round) << k;
}

TEST(KeyValueStoreTest, AnUnopenableFileFallsBackToMemory) {
    TempDir tmp;
    const std::string garbage = tmp.put("garbage.db", std::string(4096, 'x'));
    // Three ways to fail: a missing directory, a file that is no database, and a path that is
    // itself a directory.
    const std::string cases[] = {tmp.path() + "no/such/dir/settings.db", garbage, tmp.path()};
    for (const auto& path : cases) {
        KeyValueStore store;
        EXPECT_FALSE(store.open(path)) << path;
        EXPECT_FALSE(store.isOpen());
        EXPECT_FALSE(store.setInt("k", 3)) << "not on disk";
        EXPECT_EQ(store.getInt("k", 0), 3) << "but kept for this run";
        EXPECT_FALSE(store.flush());
    }
    std::string content;
    ASSERT_TRUE(engine::readFileBytes(garbage, content));
    EXPECT_EQ(content, std::string(4096, 'x')) << "a broken store is left as it was";
}

TEST(KeyValueStoreTest, AFileWithABrokenPageGivesTheKeysItCanStillRead) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    const auto key = [](int i) { return "k" + std::to_string(10000 + i); };
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path));
        std::vector<std::pair<std::string, int>> rows;
        for (int i = 0; i < 2000; ++i) rows.emplace_back(key(i), i);
        store.setInts(rows);
    }
    // A page in the middle of the file overwritten: the whole table can no longer be read in
    // one go, but the keys on the other pages can, one by one.
    std::string bytes;
    ASSERT_TRUE(engine::readFileBytes(path, bytes));
    const size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    ASSERT_GE(bytes.size() / pageSize, 6u);
    bytes.replace(bytes.size() / pageSize / 2 * pageSize, pageSize, std::string(pageSize, '\xff'));
    ASSERT_TRUE(engine::replaceFileAtomically(path, bytes));

    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_FALSE(store.forEachInt("k", [](const std::string&, int) { ADD_FAILURE() << "nothing is listed"; }))
        << "a store not read whole cannot list its keys";
    for (int i = 0; i < 2000; ++i) store.getInt(key(i), -1);  // the broken page's keys read as absent
    EXPECT_EQ(store.getInt(key(0), -1), 0);
    EXPECT_EQ(store.getInt(key(1999), -1), 1999);
    EXPECT_TRUE(store.setInt("new", 1));
    EXPECT_EQ(store.getInt("new", 0), 1);
}

// The ints under a prefix, as getInt reads them: from the file and from this run's writes.
TEST(KeyValueStoreTest, TheIntsUnderAPrefixAreListed) {
    TempDir tmp;
    const std::string path = tmp.file("settings.db");
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path));
        store.setInt("StageStatus1-1", 2);
        store.setInt("StageStatus1-2", 1);
        store.setInt("StageStatus2-1", 2);
        store.setString("StageStatus3-1", "2");
        store.setBool("StageStatusFlag", true);
        store.setInt("last_stage", 4);
    }
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    store.setInt("StageStatus4-1", 1);
    store.remove("StageStatus2-1");
    store.getInt("StageStatus5-1", 0);  // read, absent: nothing to list
    std::map<std::string, int> listed;
    EXPECT_TRUE(store.forEachInt("StageStatus", [&](const std::string& key, int value) { listed[key] = value; }));
    EXPECT_EQ(listed, (std::map<std::string, int>{{"StageStatus1-1", 2}, {"StageStatus1-2", 1}, {"StageStatus4-1", 1}}));

    store.close();
    EXPECT_TRUE(store.forEachInt("", [](const std::string&, int) { ADD_FAILURE() << "a closed store holds nothing"; }));
}

TEST(KeyValueStoreTest, AStoreNeverOpenedOrClosedGivesDefaults) {
    TempDir tmp;
    KeyValueStore store;
    EXPECT_FALSE(store.setBool("b", true));
    // Unlike after a failed open, a value set before any open is not kept even in memory.
    EXPECT_FALSE(store.getBool("b", false));
    EXPECT_FALSE(store.flush());
    ASSERT_TRUE(store.open(tmp.file("s.db")));
    store.setInt("k", 1);
    store.close();
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.getInt("k", 0), 0);
    EXPECT_FALSE(store.contains("k"));
    EXPECT_FALSE(store.setInt("k", 2)) << "a closed store takes no writes";
    EXPECT_FALSE(store.remove("k"));
    EXPECT_FALSE(store.flush());
    ASSERT_TRUE(store.open(tmp.file("s.db")));
    // The 1 was written by close. Neither the refused 2 nor the refused remove may have reached
    // the file.
    EXPECT_EQ(store.getInt("k", 0), 1);
}

}  // namespace

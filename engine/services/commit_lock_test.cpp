// The commit lock of an output set: held by one process at a time, gone with
// the commit, and the journal a killed commit leaves read back only whole.
#include "services/commit_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace kolvex {
namespace {

TEST(CommitLock, HeldByOneAtATimeAndGoneWithTheCommit) {
    test::TempDir dir("commit_lock");
    const std::string anchor = dir.file("out.hkl").string();
    EXPECT_EQ(CommitLock::name_for(anchor), dir.file(".out.hkl.kolvex-commit").string());
    {
        CommitLock lock(anchor, CommitLock::Wait::Yes);
        EXPECT_TRUE(lock.held());
        EXPECT_TRUE(dir.exists(".out.hkl.kolvex-commit"));
        CommitLock other(anchor, CommitLock::Wait::No);   // another open file: another holder
        EXPECT_FALSE(other.held());
        EXPECT_TRUE(other.busy());
        EXPECT_FALSE(other.left_journal());
    }
    EXPECT_FALSE(dir.exists(".out.hkl.kolvex-commit"));

    // A journal that stays (its process killed) keeps the file.
    {
        CommitLock lock(anchor, CommitLock::Wait::Yes);
        std::string why;
        ASSERT_TRUE(lock.write_journal({{anchor, dir.file(".out.hkl.kolvex-1-previous").string()}}, why)) << why;
    }
    EXPECT_TRUE(dir.exists(".out.hkl.kolvex-commit"));
    {
        CommitLock lock(anchor, CommitLock::Wait::Yes);
        EXPECT_FALSE(lock.left_journal());   // this process's own: never taken for a killed one
        EXPECT_TRUE(lock.clear_journal());
    }
    EXPECT_FALSE(dir.exists(".out.hkl.kolvex-commit"));
}

TEST(CommitLock, OnlyAJournalWrittenWholeIsPutBack) {
    test::TempDir dir("commit_lock");
    const std::string anchor = dir.file("out.hkl").string();
    using namespace std::string_literals;
    const std::string dead = "2147483647";   // above any process id the system gives
    struct Case {
        const char* why;
        std::string text;
        bool whole;
        long long owner;
        std::size_t entries;
        bool put_back_begun = false;
    };
    const std::string journal = dead + "\n/d/out.hkl\0/d/.out.hkl.kolvex-9-previous\0/d/out.cif\0\0end"s;
    const Case cases[] = {
        {"whole", journal, true, 2147483647, 2},
        {"cut short in a name", dead + "\n/d/out.hkl\0/d/.out.hk"s, false, 2147483647, 0},
        {"cut short before its end", dead + "\n/d/out.hkl\0/d/.out.hkl.kolvex-9-previous\0"s, false, 2147483647, 0},
        {"an owner that is no number", "12abc\n/d/out.hkl\0\0end"s, false, 0, 0},
        // a later run began to put the previous files back
        {"marked as put back", journal + "\nput back", true, 2147483647, 2, true},
        {"mark cut short", journal + "\npu", true, 2147483647, 2, true},
        {"other words after its end", journal + "s", false, 2147483647, 0},
    };
    for (const Case& c : cases) {
        dir.write(".out.hkl.kolvex-commit", c.text);
        CommitLock lock(anchor, CommitLock::Wait::Yes);
        const auto left = lock.left_journal();
        ASSERT_TRUE(left) << c.why;
        EXPECT_EQ(left->whole, c.whole) << c.why;
        EXPECT_EQ(left->owner, c.owner) << c.why;
        EXPECT_EQ(left->entries.size(), c.entries) << c.why;
        EXPECT_EQ(left->put_back_begun, c.put_back_begun) << c.why;
        if (c.whole) {
            EXPECT_EQ(left->entries[0].target, "/d/out.hkl");
            EXPECT_EQ(left->entries[0].previous, "/d/.out.hkl.kolvex-9-previous");
            EXPECT_EQ(left->entries[1].previous, "");
        }
        EXPECT_TRUE(lock.clear_journal());
    }
}

// The mark of a put-back follows the journal's end, once however often it
// is made, and completes a mark that a kill cut short.
TEST(CommitLock, APutBackIsMarkedAfterTheJournalOnce) {
    test::TempDir dir("commit_lock");
    const std::string anchor = dir.file("out.hkl").string();
    using namespace std::string_literals;
    const std::string journal = "2147483647\n/d/out.hkl\0/d/.out.hkl.kolvex-9-previous\0end"s;
    for (const std::string& left : {journal, journal + "\npu"}) {
        dir.write(".out.hkl.kolvex-commit", left);
        {
            CommitLock lock(anchor, CommitLock::Wait::Yes);
            EXPECT_TRUE(lock.mark_put_back());
            EXPECT_TRUE(lock.mark_put_back());
        }
        EXPECT_EQ(dir.read(".out.hkl.kolvex-commit"), journal + "\nput back");
    }
    dir.write(".out.hkl.kolvex-commit", journal.substr(0, journal.size() - 1));   // cut short: no mark
    CommitLock lock(anchor, CommitLock::Wait::Yes);
    EXPECT_FALSE(lock.mark_put_back());
    EXPECT_EQ(dir.read(".out.hkl.kolvex-commit"), journal.substr(0, journal.size() - 1));
}

}  // namespace
}  // namespace kolvex

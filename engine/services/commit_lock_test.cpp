// The commit lock of a folder of an output set: held by one process at a
// time, gone with the commit, and the journal a killed commit leaves read
// back only whole, whatever process id it names.
#include "services/commit_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace kolvex {
namespace {

TEST(CommitLock, HeldByOneAtATimeAndGoneWithTheCommit) {
    test::TempDir dir("commit_lock");
    const std::string folder = dir.path().string();
    EXPECT_EQ(CommitLock::name_for(folder), dir.file(".kolvex-commit").string());
    {
        CommitLock lock(folder, CommitLock::Wait::Yes);
        EXPECT_TRUE(lock.held());
        EXPECT_TRUE(dir.exists(".kolvex-commit"));
        CommitLock other(folder, CommitLock::Wait::No);   // another open file: another holder
        EXPECT_FALSE(other.held());
        EXPECT_TRUE(other.busy());
        EXPECT_FALSE(other.left_journal());
    }
    EXPECT_FALSE(dir.exists(".kolvex-commit"));

    // A journal that stays (its process killed) keeps the file; the next
    // holder takes it for a commit cut short, even when it names the
    // holder's own id (engines in containers share their ids).
    {
        CommitLock lock(folder, CommitLock::Wait::Yes);
        std::string why;
        ASSERT_TRUE(lock.write_journal({{dir.file("out.hkl").string(), dir.file(".out.hkl.kolvex-1-previous").string()}},
                                       why))
            << why;
    }
    EXPECT_TRUE(dir.exists(".kolvex-commit"));
    {
        CommitLock lock(folder, CommitLock::Wait::Yes);
        const auto left = lock.left_journal();
        ASSERT_TRUE(left);
        EXPECT_EQ(left->owner, ::getpid());
        EXPECT_TRUE(left->whole);
        EXPECT_TRUE(lock.clear_journal());
    }
    EXPECT_FALSE(dir.exists(".kolvex-commit"));
}

// The locks of a set's folders: one per folder, in the order of their names,
// whatever the order of the members.
TEST(CommitLock, OneLockPerFolderInTheOrderOfTheirNames) {
    test::TempDir dir("commit_lock");
    std::filesystem::create_directory(dir.file("a"));
    std::filesystem::create_directory(dir.file("b"));
    const std::string a = dir.file("a").string(), b = dir.file("b").string();
    const FolderLocks locks({b + "/KOLVEX_GRID.LST", a + "/out.hkl", a + "/out.abs_scales"}, CommitLock::Wait::Yes);
    ASSERT_EQ(locks.all().size(), 2u);
    EXPECT_EQ(locks.all()[0]->folder(), a);
    EXPECT_EQ(locks.all()[1]->folder(), b);
    EXPECT_EQ(locks.of(a + "/out_kolvex.cif"), locks.all()[0].get());
    EXPECT_EQ(locks.of(dir.file("c/out.hkl").string()), nullptr);
    EXPECT_TRUE(dir.exists("a/.kolvex-commit"));
    EXPECT_TRUE(dir.exists("b/.kolvex-commit"));
}

TEST(CommitLock, OnlyAJournalWrittenWholeIsPutBack) {
    test::TempDir dir("commit_lock");
    const std::string folder = dir.path().string();
    using namespace std::string_literals;
    const std::string dead = "2147483647";   // above any process id the system gives
    struct Case {
        const char* why;
        std::string text;
        bool whole;
        long long owner;
        std::size_t entries;
        JournalState state = JournalState::Open;
    };
    const std::string journal = dead + "\n/d/out.hkl\0/d/.out.hkl.kolvex-9-previous\0/d/out.cif\0\0end"s;
    const Case cases[] = {
        {"whole", journal, true, 2147483647, 2},
        {"cut short in a name", dead + "\n/d/out.hkl\0/d/.out.hk"s, false, 2147483647, 0},
        {"cut short before its end", dead + "\n/d/out.hkl\0/d/.out.hkl.kolvex-9-previous\0"s, false, 2147483647, 0},
        {"an owner that is no number", "12abc\n/d/out.hkl\0\0end"s, false, 0, 0},
        // a later run began to put the previous files back
        {"marked as put back", journal + "\nput back", true, 2147483647, 2, JournalState::PutBackBegun},
        {"mark cut short", journal + "\npu", true, 2147483647, 2, JournalState::PutBackBegun},
        // every rename was made: only the previous files are left to remove
        {"marked as committed", journal + " committed", true, 2147483647, 2, JournalState::Committed},
        {"committed mark cut short", journal + " c", true, 2147483647, 2, JournalState::Committed},
        {"other words after its end", journal + "s", false, 2147483647, 0},
        {"put back after its commit", journal + " committed\nput back", true, 2147483647, 2, JournalState::PutBackBegun},
        {"marks out of order", journal + "\nput back committed", false, 2147483647, 0},
    };
    for (const Case& c : cases) {
        dir.write(".kolvex-commit", c.text);
        CommitLock lock(folder, CommitLock::Wait::Yes);
        const auto left = lock.left_journal();
        ASSERT_TRUE(left) << c.why;
        EXPECT_EQ(left->whole, c.whole) << c.why;
        EXPECT_EQ(left->owner, c.owner) << c.why;
        EXPECT_EQ(left->entries.size(), c.entries) << c.why;
        EXPECT_EQ(left->state, c.state) << c.why;
        if (c.whole) {
            EXPECT_EQ(left->entries[0].target, "/d/out.hkl");
            EXPECT_EQ(left->entries[0].previous, "/d/.out.hkl.kolvex-9-previous");
            EXPECT_EQ(left->entries[1].previous, "");
        }
        EXPECT_TRUE(lock.clear_journal());
    }
}

// A mark follows the journal's end, once however often it is made, and
// completes a mark that a kill cut short.
TEST(CommitLock, AMarkFollowsTheJournalOnce) {
    test::TempDir dir("commit_lock");
    const std::string folder = dir.path().string();
    using namespace std::string_literals;
    const std::string journal = "2147483647\n/d/out.hkl\0/d/.out.hkl.kolvex-9-previous\0end"s;
    struct Case { std::string left; bool committed; std::string marked; };
    const Case cases[] = {
        {journal, false, journal + "\nput back"},
        {journal + "\npu", false, journal + "\nput back"},
        {journal, true, journal + " committed"},
        {journal + " com", true, journal + " committed"},
        {journal + " committed", false, journal + " committed\nput back"},
        {journal + " committed\npu", false, journal + " committed\nput back"},
    };
    for (const Case& c : cases) {
        dir.write(".kolvex-commit", c.left);
        {
            CommitLock lock(folder, CommitLock::Wait::Yes);
            for (int i = 0; i < 2; ++i) EXPECT_TRUE(c.committed ? lock.mark_committed() : lock.mark_put_back());
        }
        EXPECT_EQ(dir.read(".kolvex-commit"), c.marked);
    }
    dir.write(".kolvex-commit", journal.substr(0, journal.size() - 1));   // cut short: no mark
    CommitLock lock(folder, CommitLock::Wait::Yes);
    EXPECT_FALSE(lock.mark_put_back());
    EXPECT_FALSE(lock.mark_committed());
    EXPECT_EQ(dir.read(".kolvex-commit"), journal.substr(0, journal.size() - 1));
}

}  // namespace
}  // namespace kolvex

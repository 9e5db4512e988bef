// The commit lock of a folder of an output set: held by one process at a
// time, gone with the commit, and the journal a killed commit leaves read
// back only whole, whatever process id it names.
#include "services/commit_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
                                       {"5e7", {folder, "/elsewhere"}}, why))
            << why;
    }
    EXPECT_TRUE(dir.exists(".kolvex-commit"));
    {
        CommitLock lock(folder, CommitLock::Wait::Yes);
        const auto left = lock.left_journal();
        ASSERT_TRUE(left);
        EXPECT_EQ(left->owner, ::getpid());
        EXPECT_TRUE(left->whole);
        EXPECT_EQ(left->set.id, "5e7");
        EXPECT_EQ(left->set.folders, (std::vector<std::string>{folder, "/elsewhere"}));
        EXPECT_TRUE(lock.clear_journal());
    }
    EXPECT_FALSE(dir.exists(".kolvex-commit"));
}

// The locks of a set's folders: one per folder, whatever the order of the
// members and however a folder's name is spelt (a link to it, "..", a name
// relative to the working directory), in one order for every process.
TEST(CommitLock, OneLockPerFolderWhateverItsSpelling) {
    test::TempDir dir("commit_lock");
    std::filesystem::create_directory(dir.file("a"));
    std::filesystem::create_directory(dir.file("b"));
    std::filesystem::create_directory_symlink("a", dir.file("to_a"));
    const std::string a = dir.file("a").string(), b = dir.file("b").string();
    const std::string relative_a = std::filesystem::relative(a).string();
    // Wait::No: a second lock of one folder under another spelling would find the first one's taken.
    const FolderLocks locks({b + "/KOLVEX_GRID.LST", a + "/out.hkl", dir.file("to_a/out.abs_scales").string(),
                             b + "/../a/out_kolvex.cif", relative_a + "/out.txt"},
                            CommitLock::Wait::No);
    ASSERT_EQ(locks.all().size(), 2u);
    for (const auto& lock : locks.all()) EXPECT_TRUE(lock->held()) << lock->folder();
    struct stat sa {}, sb {};
    ASSERT_EQ(::stat(a.c_str(), &sa), 0);
    ASSERT_EQ(::stat(b.c_str(), &sb), 0);
    const bool a_first = sa.st_dev != sb.st_dev ? sa.st_dev < sb.st_dev : sa.st_ino < sb.st_ino;
    CommitLock* lock_a = locks.all()[a_first ? 0 : 1].get();
    EXPECT_EQ(locks.of(a + "/out_kolvex.cif"), lock_a);
    EXPECT_EQ(locks.of(dir.file("to_a/out.hkl").string()), lock_a);
    EXPECT_EQ(locks.at(relative_a), lock_a);
    EXPECT_EQ(locks.of(dir.file("c/out.hkl").string()), nullptr);
    EXPECT_TRUE(dir.exists("a/.kolvex-commit"));
    EXPECT_TRUE(dir.exists("b/.kolvex-commit"));
}

// The journal of a set whose files lie in two folders names both: the
// locks of a folder take the other folder's lock as well, so that the set
// is read whole.
TEST(CommitLock, TheLocksOfAFolderTakeTheOtherFoldersOfItsSet) {
    test::TempDir dir("commit_lock");
    std::filesystem::create_directory(dir.file("a"));
    std::filesystem::create_directory(dir.file("b"));
    const std::string a = dir.file("a").string(), b = dir.file("b").string();
    {
        CommitLock lock(a, CommitLock::Wait::Yes);
        std::string why;
        ASSERT_TRUE(lock.write_journal({{a + "/out.hkl", ""}}, {"5e7", {a, b}}, why)) << why;
    }
    const FolderLocks locks({a + "/out.hkl"}, CommitLock::Wait::Yes);
    ASSERT_EQ(locks.all().size(), 2u);
    ASSERT_NE(locks.at(b), nullptr);
    EXPECT_TRUE(locks.at(b)->held());
    EXPECT_TRUE(locks.at(a)->clear_journal());
}

// A file of the lock's name that is no plain file of Kolvex's own holds no
// lock and says why; a folder that takes no new file (none there) says nothing.
TEST(CommitLock, AFileThatCannotBeUsedSaysWhy) {
    test::TempDir dir("commit_lock");
    struct Case { const char* why; std::function<void(const std::filesystem::path&)> make; std::string says; };
    const Case cases[] = {
        {"a directory", [](const auto& p) { std::filesystem::create_directory(p); }, "it is a directory"},
        {"a dangling link", [](const auto& p) { std::filesystem::create_symlink("nowhere", p); }, "it is a symbolic link"},
        {"a link to another file",
         [&](const auto& p) {
             dir.write("other", "");
             std::filesystem::create_symlink("other", p);
         },
         "it is a symbolic link"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path name = dir.file(".kolvex-commit");
        c.make(name);
        {
            CommitLock lock(dir.path().string(), CommitLock::Wait::Yes);
            EXPECT_FALSE(lock.held()) << c.why;
            EXPECT_EQ(lock.unusable(), c.says) << c.why;
            const FolderLocks locks({dir.file("out.hkl").string()}, CommitLock::Wait::Yes);
            EXPECT_EQ(locks.unusable(), locks.all().front().get()) << c.why;
        }
        std::filesystem::remove(name);
    }
    CommitLock lock(dir.path().string(), CommitLock::Wait::Yes);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(lock.unusable(), "");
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
        // the journal of one folder of a set: the set's name and its folders first
        {"of a set", dead + " 5e7\n/d\0/e\0\0/d/out.hkl\0/d/.out.hkl.kolvex-9-previous\0/d/out.cif\0\0end"s, true,
         2147483647, 2},
        {"of a set cut short in its folders", dead + " 5e7\n/d\0/e\0"s, false, 2147483647, 0},
        {"a set without a name", dead + " \n/d\0\0/d/out.hkl\0\0end"s, false, 0, 0},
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
        const bool of_a_set = c.text.find(" 5e7\n") != std::string::npos;
        EXPECT_EQ(left->set.id, of_a_set ? "5e7" : "") << c.why;
        if (of_a_set && c.whole) {
            EXPECT_EQ(left->set.folders, (std::vector<std::string>{"/d", "/e"})) << c.why;
        }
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

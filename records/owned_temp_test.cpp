// Hidden temporary files named with their owner's process id: which of them
// a later process removes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "owned_temp.h"
#include "support/temp_dir.h"

namespace {

using kolvex::test::TempDir;

TEST(OwnedTemp, OnlyTheFilesOfOwnersThatNoLongerRunAreRemoved) {
    TempDir dir("owned");
    const std::string target = dir.file("run.hkl").string();
    EXPECT_EQ(rec::owned_prefix(target), dir.file(".run.hkl.kolvex-" + std::to_string(::getpid()) + "-").string());
    const std::string dead = "2147483647";   // above any process id the system gives
    const std::string alive = std::to_string(::getppid());
    struct Case { std::string name; bool removed; };
    const Case cases[] = {
        {".run.hkl.kolvex-" + dead + "-Ab3dE9", true},
        {".run.hkl.kolvex-" + alive + "-Ab3dE9", false},                    // its owner is at work
        {".run.hkl.kolvex-" + std::to_string(::getpid()) + "-Ab3dE9", false},  // this process's own
        {".run.hkl.kolvex-" + dead + "-previous", false},                   // the only copy of run.hkl
        {".run.hkl.kolvex-Ab3dE9", false},                                  // no owner named
        {".run.hkl.kolvex-12x-Ab3dE9", false},
        {".other.hkl.kolvex-" + dead + "-Ab3dE9", false},                   // beside another file
        {"run.hkl.kolvex-" + dead + "-Ab3dE9", false},                      // not hidden
    };
    for (const Case& c : cases) dir.write(c.name, "x");
    rec::remove_orphans(target);
    for (const Case& c : cases) EXPECT_EQ(dir.exists(c.name), !c.removed) << c.name;

    // With run.hkl back in place, its previous copy is a leftover too.
    dir.write("run.hkl", "data\n");
    rec::remove_orphans(target);
    EXPECT_FALSE(dir.exists(".run.hkl.kolvex-" + dead + "-previous"));
}

// A process that may still put the previous file back (it holds the lock
// of the set) keeps it: only the other leftovers of the dead owner go.
TEST(OwnedTemp, PreviousFilesKeptForTheProcessThatMayPutThemBack) {
    TempDir dir("owned");
    const std::string target = dir.file("run.hkl").string();
    const std::string dead = "2147483647";
    dir.write("run.hkl", "data\n");
    dir.write(".run.hkl.kolvex-" + dead + "-previous", "old\n");
    dir.write(".run.hkl.kolvex-" + dead + "-Ab3dE9", "new\n");
    rec::remove_orphans(target, rec::Previous::Keep);
    EXPECT_TRUE(dir.exists(".run.hkl.kolvex-" + dead + "-previous"));
    EXPECT_FALSE(dir.exists(".run.hkl.kolvex-" + dead + "-Ab3dE9"));
}

// The engine's temporary files are told by their lock alone: one whose
// lock nobody holds goes whatever id its name carries (this process's own
// included), one that a process holds stays, and a previous file stays too.
TEST(OwnedTemp, OnlyUnlockedTemporaryFilesAreRemoved) {
    TempDir dir("owned");
    const std::string target = dir.file("run.hkl").string();
    std::string mine;
    const int fd = rec::create_locked_temp(target, mine);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(mine.rfind(rec::owned_prefix(target), 0), 0u);
    const std::string own = std::to_string(::getpid());
    struct Case { std::string name; bool removed; };
    const Case cases[] = {
        {".run.hkl.kolvex-" + own + "-Ab3dE9", true},        // this process's id, but no lock
        {".run.hkl.kolvex-1-Ab3dE9", true},                  // process 1 runs, in every namespace
        {".run.hkl.kolvex-1-previous", false},               // only its journal's holder removes it
        {".other.hkl.kolvex-1-Ab3dE9", false},
    };
    for (const Case& c : cases) dir.write(c.name, "x");
    rec::remove_unlocked_temps(target);
    for (const Case& c : cases) EXPECT_EQ(dir.exists(c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::exists(mine));   // held by this process
    ::close(fd);
    rec::remove_unlocked_temps(target);
    EXPECT_FALSE(std::filesystem::exists(mine));
}

}  // namespace

// Hidden temporary files named with their owner's process id: which of them
// a later process removes.
#include <gtest/gtest.h>

#include <unistd.h>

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

}  // namespace

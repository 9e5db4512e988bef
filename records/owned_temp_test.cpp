// Hidden temporary files named with their owner's process id and locked
// while it works: which of them a later process removes.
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

// Temporary files are told by their lock alone: one whose
// lock nobody holds goes whatever id its name carries (this process's own
// included), one that a process holds stays, and a previous file stays too.
TEST(OwnedTemp, OnlyUnlockedTemporaryFilesAreRemoved) {
    TempDir dir("owned");
    const std::string target = dir.file("run.hkl").string();
    std::string mine;
    const int fd = rec::create_locked_temp(target, mine);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(rec::owned_prefix(target), dir.file(".run.hkl.kolvex-" + std::to_string(::getpid()) + "-").string());
    EXPECT_EQ(mine.rfind(rec::owned_prefix(target), 0), 0u);
    const std::string own = std::to_string(::getpid());
    struct Case { std::string name; bool removed; };
    const Case cases[] = {
        {".run.hkl.kolvex-" + own + "-Ab3dE9", true},        // this process's id, but no lock
        {".run.hkl.kolvex-1-Ab3dE9", true},                  // process 1 runs, in every namespace
        {".run.hkl.kolvex-1-previous", false},               // only its journal's holder removes it
        {".other.hkl.kolvex-1-Ab3dE9", false},               // beside another file
        {".run.hkl.kolvex-Ab3dE9", false},                   // not a name these files take
        {".run.hkl.kolvex-12x-Ab3dE9", false},
        {"run.hkl.kolvex-1-Ab3dE9", false},                  // not hidden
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

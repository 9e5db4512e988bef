// A save cut short by a kill leaves its temporary file beside the
// experiment file: the next save there removes it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "expfile/atomic_file.h"
#include "support/temp_dir.h"

namespace kolvex::gui::expfile {
namespace {

TEST(SaveLeftovers, ASaveRemovesTheTemporaryFileOfAKilledSave) {
    test::TempDir dir("save");
    const std::string killed = ".sample.exp.kolvex-2147483647-Ab3dE9";   // no process has this id
    const std::string running = ".sample.exp.kolvex-" + std::to_string(::getppid()) + "-Ab3dE9";
    dir.write(killed, "TITLE half a file");
    dir.write(running, "TITLE being written");
    EXPECT_FALSE(replace_file(dir.file("sample.exp").string(), "TITLE saved\n"));
    EXPECT_EQ(dir.read("sample.exp"), "TITLE saved\n");
    EXPECT_FALSE(dir.exists(killed));
    EXPECT_TRUE(dir.exists(running));
}

}  // namespace
}  // namespace kolvex::gui::expfile

// A save cut short by a kill leaves its temporary file beside the
// experiment file: the next save there removes it, told from the file of a
// save still at work by the lock that save holds, whatever id its name has.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "expfile/atomic_file.h"
#include "owned_temp.h"
#include "support/temp_dir.h"

namespace kolvex::gui::expfile {
namespace {

TEST(SaveLeftovers, ASaveRemovesTheTemporaryFileOfAKilledSave) {
    test::TempDir dir("save");
    const std::string own = std::to_string(::getpid());
    const std::string killed = ".sample.exp.kolvex-" + own + "-Ab3dE9";   // an id that came round again
    const std::string running = ".sample.exp.kolvex-2147483647-Ab3dE9";  // an id unknown here
    dir.write(killed, "TITLE half a file");
    dir.write(running, "TITLE being written");
    const int held = ::open(dir.file(running).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(rec::lock_open_file(held, true));   // as the save at work holds it
    EXPECT_FALSE(replace_file(dir.file("sample.exp").string(), "TITLE saved\n"));
    EXPECT_EQ(dir.read("sample.exp"), "TITLE saved\n");
    EXPECT_FALSE(dir.exists(killed));
    EXPECT_TRUE(dir.exists(running));
    ::close(held);
}

}  // namespace
}  // namespace kolvex::gui::expfile

// Replacing a file whole: a read-only file stays as it is, also for the
// superuser, and a replaced file keeps its owner, group and permissions.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "expfile/atomic_file.h"
#include "support/temp_dir.h"

namespace kolvex::gui::expfile {
namespace {

// Runs stat on the path and records a non-fatal test failure if it fails; the zeroed struct is
// then returned, so later comparisons fail as well.
struct stat stat_of(const std::filesystem::path& p) {
    struct stat s {};
    EXPECT_EQ(::stat(p.c_str(), &s), 0) << p;
    return s;
}

TEST(ReplaceFile, ReadOnlyFilesStayAndReplacedFilesKeepOwnerAndPermissions) {
    const passwd* nobody = ::getpwnam("nobody");
    // Giving a file to another user needs an effective uid of 0 and a "nobody" account; without
    // both, the cases marked given_to_nobody are skipped.
    const bool can_give_away = ::geteuid() == 0 && nobody != nullptr;
    struct Case {
        const char* what;
        mode_t mode;
        bool given_to_nobody;  // only the superuser can make such a file
        bool replaced;
    };
    const Case cases[] = {
        {"read-only", 0444, false, false},
        {"read-only to its owner alone", 0400, false, false},
        {"writable", 0640, false, true},
        {"another user's read-only file", 0444, true, false},
        {"another user's writable file", 0604, true, true},
    };
    for (const Case& c : cases) {
        if (c.given_to_nobody && !can_give_away) continue;
        // Each case gets a fresh directory, so one case's file never affects another's.
        test::TempDir dir("replace");
        const std::filesystem::path file = dir.file("sample.exp");
        dir.write("sample.exp", "TITLE old\n");
        if (c.given_to_nobody) {
            ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const struct stat before = stat_of(file);

        const auto failure = replace_file(file.string(), "TITLE new\n");

        EXPECT_EQ(dir.read("sample.exp"), c.replaced ? "TITLE new\n" : "TITLE old\n") << c.what;
        EXPECT_EQ(failure.has_value(), !c.replaced) << c.what;
        if (failure) {
            // A read-only file is refused before the temporary file is made, so opened stays
            // false.
            EXPECT_FALSE(failure->opened) << c.what;
            EXPECT_EQ(failure->reason, "the file is read-only") << c.what;
        }
        const struct stat after = stat_of(file);
        EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
        EXPECT_EQ(after.st_gid, before.st_gid) << c.what;
        // Masking with 07777 drops the file-type bits, keeping only the permission and set-id
        // bits, so the result compares directly with the chmod mode.
        EXPECT_EQ(after.st_mode & 07777, c.mode) << c.what;
    }
}

}  // namespace
}  // namespace kolvex::gui::expfile

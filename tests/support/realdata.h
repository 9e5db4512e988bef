// Test support: the real instrument files of the shared collection beside the
// clone (KOLVEX_REALDATA_DIR, ../shared/realdata unless CMake is told
// otherwise). A test that needs one of them fails when it is missing, with a
// message that names the folder: a missing folder is a broken set-up, never a
// reason to pass a test by.
//
//   ASSERT_TRUE(kolvex::test::has_real_file("p4p/DK_ST2_x02_0m.p4p"));
//   const std::string p4p = kolvex::test::real_file("p4p/DK_ST2_x02_0m.p4p");
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kolvex::test {

inline std::filesystem::path realdata_dir() { return KOLVEX_REALDATA_DIR; }

// Success when the file (a path inside the collection) exists; otherwise a
// failure that names the file and the folder.
inline ::testing::AssertionResult has_real_file(const std::string& relative) {
    const std::filesystem::path path = realdata_dir() / relative;
    if (std::filesystem::exists(path)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the real instrument file " << path << " is missing: the tests need the folder of real instrument "
           << "files " << realdata_dir() << " (../shared/realdata beside the clone, or the folder that CMake's "
           << "KOLVEX_REALDATA_DIR names)";
}

// The path of a file in the collection; the test fails (and goes on) when it is missing.
inline std::string real_file(const std::string& relative) {
    EXPECT_TRUE(has_real_file(relative));
    return (realdata_dir() / relative).string();
}

}  // namespace kolvex::test

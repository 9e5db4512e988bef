// Test support: the real instrument files of the shared collection beside the
// clone (KOLVEX_REALDATA_DIR, ../shared/realdata unless CMake is told
// otherwise). They come from other people's work and are not part of the
// repository, so a clone without the folder skips the tests that need it,
// each with one line naming the folder and the CMake option. Where the folder
// is there, a file missing from it is a broken collection: the test fails,
// once, and stops.
//
//   TEST(Import, RealFile) {
//       KOLVEX_NEEDS_REAL_FILES("p4p/DK_ST2_x02_0m.p4p");
//       const std::string p4p = kolvex::test::real_file("p4p/DK_ST2_x02_0m.p4p");
//       ...
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace kolvex::test {

inline std::filesystem::path realdata_dir() { return KOLVEX_REALDATA_DIR; }

// Why a test cannot have the files it needs; no message when it can.
struct RealDataMissing {
    bool folder_absent = false;   // a clone without the collection: the test is skipped
    std::string message;
};

inline std::string real_folder_absent_message() {
    return "needs the real instrument files in " + realdata_dir().string() +
           ", which is absent: configure with -DKOLVEX_REALDATA_DIR=<folder of the files> to run it";
}

inline std::string real_file_missing_message(const std::string& relative) {
    return "the real instrument file " + (realdata_dir() / relative).string() +
           " is missing from the collection " + realdata_dir().string();
}

inline RealDataMissing missing_real_data(std::initializer_list<std::string> relatives) {
    if (!std::filesystem::is_directory(realdata_dir())) return {true, real_folder_absent_message()};
    for (const std::string& relative : relatives)
        if (!std::filesystem::is_regular_file(realdata_dir() / relative))
            return {false, real_file_missing_message(relative)};
    return {};
}

// The path of a file in the collection. A test names its files first in
// KOLVEX_NEEDS_REAL_FILES; one that did not, and finds a file missing, ends
// on the exception with the message, as one failure.
inline std::string real_file(const std::string& relative) {
    const RealDataMissing missing = missing_real_data({relative});
    if (!missing.message.empty()) throw std::runtime_error(missing.message);
    return (realdata_dir() / relative).string();
}

}  // namespace kolvex::test

// Skips the test when the collection is absent, fails it once and ends it when
// one of the files is missing from the collection. In a test body (or another
// function returning void) before the files are used.
#define KOLVEX_NEEDS_REAL_FILES(...)                                                   \
    do {                                                                               \
        const ::kolvex::test::RealDataMissing kolvex_missing_ =                        \
            ::kolvex::test::missing_real_data({__VA_ARGS__});                          \
        if (kolvex_missing_.folder_absent) GTEST_SKIP() << kolvex_missing_.message;    \
        if (!kolvex_missing_.message.empty()) FAIL() << kolvex_missing_.message;       \
    } while (false)

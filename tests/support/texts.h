// Test support: the small text helpers that end-to-end tests share: a file's
// whole text, a shipped example's text, a part looked for, a part replaced.
//
//   std::string exp = kolvex::test::replaced(kolvex::test::example("highpressure/hp.exp"),
//                                            "DAC OPEN 40", "DAC OPEN 0");
//   EXPECT_TRUE(kolvex::test::contains(log, "FATAL ERROR"));
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kolvex::test {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

#ifdef KOLVEX_SOURCE_DIR
// A file of the shipped examples, by its path below examples/.
inline std::string example(const std::string& name) {
    return file_text(std::filesystem::path(KOLVEX_SOURCE_DIR) / "examples" / name);
}
#endif

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The text with its first `from` replaced by `to`; the test fails when `from` is missing.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace kolvex::test

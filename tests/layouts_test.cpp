// Every fixed-width layout quoted in the engine's and the editor's sources is
// parsed once here, so that a mistyped layout on a rare error path fails in CI
// rather than in a user's run.
//
// A layout is recognised as a string literal (adjacent literals joined) whose
// text starts with "(" and ends with ")"; comments and tests are left out.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixed_format.h"

namespace fs = std::filesystem;

namespace {

struct Quoted {
    std::string text;
    std::string where;   // file:line
};

// The string literals of one C++ source, adjacent ones joined, escapes undone.
std::vector<Quoted> string_literals(const std::string& src, const std::string& name) {
    std::vector<Quoted> out;
    std::size_t i = 0;
    int line = 1;
    bool joining = false;   // the last token was a literal: a following one continues it
    auto advance = [&](std::size_t n) {
        for (std::size_t k = 0; k < n && i < src.size(); ++k, ++i)
            if (src[i] == '\n') ++line;
    };
    while (i < src.size()) {
        const char c = src[i];
        if (src.compare(i, 2, "//") == 0) {
            while (i < src.size() && src[i] != '\n') ++i;
        } else if (src.compare(i, 2, "/*") == 0) {
            const std::size_t end = src.find("*/", i + 2);
            advance((end == std::string::npos ? src.size() : end + 2) - i);
        } else if (c == '\'') {   // a character literal, perhaps '"'
            advance(1);
            while (i < src.size() && src[i] != '\'') advance(src[i] == '\\' ? 2 : 1);
            advance(1);
            joining = false;
        } else if (c == '"') {
            const int first_line = line;
            advance(1);
            std::string text;
            while (i < src.size() && src[i] != '"') {
                if (src[i] == '\\' && i + 1 < src.size()) {
                    const char e = src[i + 1];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    advance(2);
                } else {
                    text += src[i];
                    advance(1);
                }
            }
            advance(1);
            if (joining) out.back().text += text;
            else out.push_back({text, name + ":" + std::to_string(first_line)});
            joining = true;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c))) joining = false;
            advance(1);
        }
    }
    return out;
}

bool looks_like_layout(const std::string& t) { return t.size() >= 2 && t.front() == '(' && t.back() == ')'; }

std::vector<Quoted> layouts_in(const fs::path& root) {
    std::vector<Quoted> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& p = entry.path();
        const std::string file = p.filename().string();
        if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
        if (file.find("_test") != std::string::npos || file.find("test_support") != std::string::npos ||
            file.find("fixture") != std::string::npos)
            continue;
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        for (Quoted& q : string_literals(s.str(), fs::relative(p, KOLVEX_SOURCE_DIR).string()))
            if (looks_like_layout(q.text)) found.push_back(std::move(q));
    }
    return found;
}

TEST(Layouts, TheScannerSeesLiteralsAsTheCompilerDoes) {
    const std::string src = "f(\"(1X,\" // comment \"(no)\"\n  \"A)\", '\"', \"(I5)\"); /* \"(F)\" */ g(\"a\\\"b\");";
    const std::vector<Quoted> q = string_literals(src, "x");
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].text, "(1X,A)");   // joined across a comment and a line end
    EXPECT_EQ(q[1].text, "(I5)");
    EXPECT_EQ(q[2].text, "a\"b");
    EXPECT_EQ(q[1].where, "x:2");
}

TEST(Layouts, EveryLayoutOfTheEngineAndTheEditorParses) {
    std::size_t parsed = 0;
    for (const char* folder : {"engine", "editor"}) {
        const fs::path root = fs::path(KOLVEX_SOURCE_DIR) / folder;
        if (!fs::exists(root)) continue;
        for (const Quoted& q : layouts_in(root)) {
            try {
                rec::Layout layout(q.text);
                ++parsed;
            } catch (const std::invalid_argument& x) {
                ADD_FAILURE() << q.where << ": " << q.text << ": " << x.what();
            }
        }
    }
    // The engine and the editor quote some two hundred: finding few means the scan went wrong.
    EXPECT_GT(parsed, 150u) << parsed;
}

}  // namespace

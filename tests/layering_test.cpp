// The engine's folders stand in layers, and each depends only on the ones
// below it: include/ (state, shared values), services/ (messages, print
// streams), input/, model/, process/, and the main program in run/. Checked
// here on the sources: the headers each folder includes, and the routines of
// include/routines.h it calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, int> kLayer{{"include", 0}, {"services", 1}, {"input", 2},
                                        {"model", 3},   {"process", 4},  {"run", 5}};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text without its comments (string literals are kept as they are).
std::string without_comments(const std::string& src) {
    static const std::regex comments(R"(//[^\n]*|/\*[\s\S]*?\*/)");
    return std::regex_replace(src, comments, "");
}

struct Source {
    std::string folder;   // engine/<folder>/...
    fs::path path;
};

// The engine's own sources, tests left out (they may reach into any layer).
std::vector<Source> engine_sources() {
    std::vector<Source> out;
    const fs::path root = fs::path(KOLVEX_SOURCE_DIR) / "engine";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& p = entry.path();
        if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
        const std::string name = p.filename().string();
        if (name.find("_test") != std::string::npos || name.find("test_support") != std::string::npos ||
            name.find("fixture") != std::string::npos || name == "message_capture.h")
            continue;
        const std::string folder = fs::relative(p, root).begin()->string();
        if (kLayer.count(folder)) out.push_back({folder, p});
    }
    return out;
}

// Routine name -> layer, from the sections ("// model/: ...") of routines.h.
std::map<std::string, int> routine_layers() {
    std::map<std::string, int> out;
    std::istringstream in(slurp(fs::path(KOLVEX_SOURCE_DIR) / "engine/include/routines.h"));
    static const std::regex section(R"(^// (\w+)/[ :(])");
    static const std::regex declaration(R"(^[A-Za-z][\w:<>, ]*[\s*&]+(\w+)\()");
    int layer = -1;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, section) && kLayer.count(m[1])) layer = kLayer.at(m[1]);
        else if (layer >= 0 && std::regex_search(line, m, declaration)) out[m[1]] = layer;
    }
    return out;
}

TEST(Layering, FoldersIncludeOnlyTheirOwnAndLowerLayers) {
    static const std::regex include(R"re(#include "(\w+)/[^"]+")re");
    int seen = 0;
    for (const Source& s : engine_sources()) {
        const std::string text = slurp(s.path);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1];
            if (!kLayer.count(target)) continue;   // records and other libraries below the engine
            ++seen;
            EXPECT_LE(kLayer.at(target), kLayer.at(s.folder)) << s.path << " includes " << (*it)[0];
        }
    }
    EXPECT_GT(seen, 50);
}

TEST(Layering, NoFolderCallsTheRoutinesOfAHigherLayer) {
    const std::map<std::string, int> routines = routine_layers();
    ASSERT_GT(routines.size(), 20u);
    ASSERT_EQ(routines.at("WRITE_CRYSTAL_DATA"), kLayer.at("input"));
    ASSERT_EQ(routines.at("ITOF"), kLayer.at("process"));
    for (const Source& s : engine_sources()) {
        if (s.path.filename() == "routines.h") continue;   // declares them all
        const std::string code = without_comments(slurp(s.path));
        const int own = kLayer.at(s.folder);
        for (const auto& [name, layer] : routines) {
            if (layer <= own) continue;
            const std::regex call("\\b" + name + "\\s*\\(");
            EXPECT_FALSE(std::regex_search(code, call)) << s.path << " calls " << name << ", a routine of a higher layer";
        }
    }
}

}  // namespace

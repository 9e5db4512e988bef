// Test support: a fresh temporary directory, removed with everything in it
// when the TempDir goes.
//
//   kolvex::test::TempDir dir("records");           // /tmp/records_XXXXXX
//   dir.write("in.hkl", "   1   0   0 ...\n");
//   std::string text = dir.read("out.hkl");
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kolvex::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "kolvex") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
        dir_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // A test may have taken the owner's rights away to provoke a failure.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    // The path as a string with a trailing separator (an engine directory).
    std::string with_separator() const { return dir_.string() + "/"; }

    // Files in the directory (names may hold subdirectories, which are made).
    void write(const std::string& name, const std::string& content) const {
        auto p = file(name);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f << content;
        if (!f) throw std::runtime_error("cannot write " + p.string());
    }
    // The whole file; empty when it does not exist (test exists() for that).
    std::string read(const std::string& name) const {
        std::ifstream f(file(name), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The file split into lines (without their newlines).
    std::vector<std::string> lines(const std::string& name) const {
        std::vector<std::string> out;
        std::istringstream s(read(name));
        for (std::string l; std::getline(s, l);) out.push_back(l);
        return out;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    void remove(const std::string& name) const { std::filesystem::remove(file(name)); }

private:
    std::filesystem::path dir_;
};

}  // namespace kolvex::test

// Test support for the end-to-end tests of the scripted editor: a script run
// in a directory, and the engine's run on an experiment with every file it
// leaves, so that two runs can be held against each other byte for byte.
//
//   kolvex::test::EngineDir work(false);
//   const std::string transcript = run_script(work, "command open\nfile a.exp\nclose\n");
//   const auto files = engine_outputs(work.read("a.exp"), reflections, 2);   // name -> text
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/engine_dir.h"

namespace kolvex::test {

// Runs the scripted editor in the directory, with the directory as KOLVEX;
// returns its transcript. The test fails when the script did not end well.
inline std::string run_script(const EngineDir& work, const std::string& script) {
    work.write("script.txt", script);
    setenv("KOLVEX", work.path().c_str(), 1);
    const auto r = work.run_program(KOLVEX_SCRIPTED_EDITOR, {"script.txt", "transcript.txt"});
    const std::string transcript = work.read("transcript.txt");
    EXPECT_EQ(r.status, 0) << transcript << r.stderr_text;
    return transcript;
}

// The text without the lines that carry the date and time of the run, and
// with the run's directory named DIR.
inline std::string undated(const std::string& text, const std::filesystem::path& dir) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.find("RUN ON:") != std::string::npos) continue;
        for (auto at = line.find(dir.string()); at != std::string::npos; at = line.find(dir.string()))
            line.replace(at, dir.string().size(), "DIR");
        out += line + "\n";
    }
    return out;
}

// Every file the engine left beside the experiment, by name, with its exit
// status and standard error: a run that ends on a fatal error must end on the
// same one. The output is in the format with the four transmission columns.
inline std::map<std::string, std::string> engine_outputs(const std::string& experiment,
                                                         const std::filesystem::path& reflections, int inform) {
    EngineDir dir;
    dir.write("x.exp", experiment);
    std::filesystem::copy_file(reflections, dir.file("in.dat"));
    dir.write_config({.exp = "x.exp", .print = "x.prt", .input = "in.dat", .output = "out.hkl",
                      .inform = inform, .oform = 4});
    const auto run = dir.run();
    std::map<std::string, std::string> files{{"exit status", std::to_string(run.status)},
                                             {"standard error", undated(run.stderr_text, dir.path())}};
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "kolvex" || name == "x.exp") continue;
        files[name] = undated(dir.read(name), dir.path());
    }
    return files;
}

}  // namespace kolvex::test

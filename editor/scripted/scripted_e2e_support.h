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
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_dir.h"

namespace kolvex::test {

// A shipped example: its experiment, its reflections and their format code.
struct Example {
    std::filesystem::path experiment, reflections;
    int inform;
};
inline const Example high_pressure{std::filesystem::path(KOLVEX_EXAMPLES_DIR) / "highpressure/hp.exp",
                                   std::filesystem::path(KOLVEX_EXAMPLES_DIR) / "highpressure/hp.hkl", 2};
inline const Example small{std::filesystem::path(KOLVEX_EXAMPLES_DIR) / "small/small.exp",
                           std::filesystem::path(KOLVEX_EXAMPLES_DIR) / "small/small.int", 1};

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

// A directory that holds the engine, the experiment as x.exp, the reflections
// as in.dat and the configuration of a run whose output is in the format with
// the four transmission columns.
inline std::unique_ptr<EngineDir> engine_run_dir(const std::string& experiment,
                                                 const std::filesystem::path& reflections, int inform) {
    auto dir = std::make_unique<EngineDir>();
    dir->write("x.exp", experiment);
    std::filesystem::copy_file(reflections, dir->file("in.dat"));
    dir->write_config({.exp = "x.exp", .print = "x.prt", .input = "in.dat", .output = "out.hkl",
                       .inform = inform, .oform = 4});
    return dir;
}

// Every file the engine's run left in its directory, by name, with its exit
// status and standard error: a run that ends on a fatal error must end on the
// same one.
inline std::map<std::string, std::string> outputs_of(const EngineDir& dir, const EngineRun& run) {
    std::map<std::string, std::string> files{{"exit status", std::to_string(run.status)},
                                             {"standard error", undated(run.stderr_text, dir.path())}};
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "kolvex" || name == "x.exp") continue;
        files[name] = undated(dir.read(name), dir.path());
    }
    return files;
}

// The engine's run on an experiment, with every file it leaves.
inline std::map<std::string, std::string> engine_outputs(const std::string& experiment,
                                                         const std::filesystem::path& reflections, int inform) {
    const auto dir = engine_run_dir(experiment, reflections, inform);
    return outputs_of(*dir, dir->run());
}

// The error box that each Open of a transcript showed, in the order of the
// Opens; empty for a file that opened without one.
inline std::vector<std::string> open_boxes(const std::string& transcript) {
    std::vector<std::string> boxes;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);) {
        if (line == "> command open") boxes.emplace_back();
        else if (!boxes.empty() && line.rfind("box error ", 0) == 0 && boxes.back().empty()) boxes.back() = line;
    }
    return boxes;
}

}  // namespace kolvex::test

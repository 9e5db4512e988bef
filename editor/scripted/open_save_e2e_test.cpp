// Open and save change nothing: every experiment the engine reads, opened in
// the scripted editor and saved under a new name without an edit, gives the
// engine the same run. The engine runs on the original and on the saved file
// with the same configuration, and every file it leaves (reflections, scale
// factors, CIF, error log, grid listing, print file) must match byte for byte,
// the date of the run aside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/engine_dir.h"
#include "support/realdata.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    fs::path experiment;  // the file opened, or none when the import makes it
    std::string import;   // script lines that import an instrument file and save it as original.exp
    fs::path reflections;
    int inform;
};

const fs::path examples = KOLVEX_EXAMPLES_DIR;
const fs::path fixtures = KOLVEX_FIXTURE_DIR;

// The import of an instrument file as a user makes it, saved as original.exp.
std::string imported(const std::string& command, const fs::path& file, const std::string& completion = {}) {
    return "command " + command + "\nfile " + file.string() + "\n" + completion +
           "command save-as\nfile original.exp\nclose\n";
}

// Runs the scripted editor in the directory; returns its transcript.
std::string edit(const kolvex::test::EngineDir& work, const std::string& script) {
    work.write("script.txt", script);
    setenv("KOLVEX", work.path().c_str(), 1);
    const auto r = work.run_program(KOLVEX_SCRIPTED_EDITOR, {"script.txt", "transcript.txt"});
    const std::string transcript = work.read("transcript.txt");
    EXPECT_EQ(r.status, 0) << transcript << r.stderr_text;
    EXPECT_EQ(transcript.find("box error"), std::string::npos) << transcript;
    return transcript;
}

// The text without the lines that carry the date and time of the run, and
// with the run's directory named DIR.
std::string undated(const std::string& text, const fs::path& dir) {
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

// Every file the engine left beside its experiment, by name, with its exit
// status and standard error.
std::map<std::string, std::string> engine_run(const std::string& experiment, const Case& c) {
    kolvex::test::EngineDir dir;
    dir.write("x.exp", experiment);
    fs::copy_file(c.reflections, dir.file("in.dat"));
    dir.write_config({.exp = "x.exp", .print = "x.prt", .input = "in.dat", .output = "out.hkl",
                      .inform = c.inform, .oform = 4});
    const auto run = dir.run();
    // a run that ends on a fatal error must end on the same one
    std::map<std::string, std::string> files{{"exit status", std::to_string(run.status)},
                                             {"standard error", undated(run.stderr_text, dir.path())}};
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "kolvex" || name == "x.exp") continue;
        files[name] = undated(dir.read(name), dir.path());
    }
    return files;
}

// Opens the experiment (or makes it by the case's import), saves it under a
// new name without an edit, and runs the engine on both files.
void expect_same_run_after_save(const Case& c) {
    SCOPED_TRACE(c.name);
    kolvex::test::EngineDir work(false);
    if (c.experiment.empty())
        edit(work, c.import);
    else
        fs::copy_file(c.experiment, work.file("original.exp"));
    edit(work, "command open\nfile original.exp\ncommand save-as\nfile saved.exp\nclose\n");
    if (!work.exists("saved.exp")) {
        ADD_FAILURE() << "not saved";
        return;
    }

    const auto original = engine_run(work.read("original.exp"), c);
    const auto saved = engine_run(work.read("saved.exp"), c);
    EXPECT_TRUE(original.contains("x.prt"));
    EXPECT_EQ(original.size(), saved.size());
    for (const auto& [name, text] : original)
        EXPECT_TRUE(saved.contains(name) && text == saved.at(name))
            << name << " differs; saved experiment:\n" << work.read("saved.exp");
}

const fs::path refl = fixtures / "outputs/refl.hkl";

TEST(OpenSaveE2E, AnUneditedSaveGivesTheEngineTheSameRun) {
    const Case cases[] = {
        {"high-pressure example", examples / "highpressure/hp.exp", {}, examples / "highpressure/hp.hkl", 2},
        {"small example, WAVE card", examples / "small/small.exp", {}, examples / "small/small.int", 1},
        {"no model", fixtures / "outputs/nomodel.exp", {}, refl, 2},
        {"sphere", fixtures / "outputs/sphere.exp", {}, refl, 2},
        {"rescaled intensities", fixtures / "outputs/strong.exp", {}, fixtures / "outputs/strong.hkl", 2},
        {"rescaled sphere", fixtures / "outputs/strong_sphere.exp", {}, fixtures / "outputs/strong.hkl", 2},
        {"hkl box with grid listing", fixtures / "model/box_hkl.exp", {}, refl, 2},
        {"face without indices", fixtures / "model/zero_indices.exp", {}, refl, 2},
        {"cell only, no wavelength card", fixtures / "frame_minimal.exp", {}, fixtures / "outputs/refl.int", 1},
        {"DAC with corners, anvil by thickness alone", fixtures / "experiment/dac_echo.exp", {}, refl, 2},
    };
    for (const Case& c : cases) expect_same_run_after_save(c);
}

// The same with real instrument data: a data set of real reflections, and
// experiments imported from the makers' own files.
TEST(OpenSaveE2E, AnUneditedSaveOfRealInstrumentDataGivesTheEngineTheSameRun) {
    KOLVEX_NEEDS_REAL_FILES("sadabs/integrated.sad", "p4p/DK_ST2_x02_0m.p4p", "cif_od/timmy.cif_od");
    using kolvex::test::real_file;
    const Case cases[] = {
        {"electron wavelength, ten-decimal matrix", fixtures / "outputs/lysozyme.exp", {},
         real_file("sadabs/integrated.sad"), 2},
        {"Bruker import, Z entered", {},
         imported("import-bruker", real_file("p4p/DK_ST2_x02_0m.p4p"), "tab crystal\ntype crystal 1039 4\n"), refl,
         2},
        {"Agilent import, UBL matrix", {}, imported("import-rigaku", real_file("cif_od/timmy.cif_od")), refl, 2},
    };
    for (const Case& c : cases) expect_same_run_after_save(c);
}

}  // namespace

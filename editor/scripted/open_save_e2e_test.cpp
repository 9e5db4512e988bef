// Open and save change nothing: every experiment the engine reads, opened in
// the scripted editor and saved under a new name without an edit, gives the
// engine the same run. The engine runs on the original and on the saved file
// with the same configuration, and every file it leaves (reflections, scale
// factors, CIF, error log, grid listing, print file) must match byte for byte,
// the date of the run aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scripted_e2e_support.h"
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
    bool engine_refuses = false;   // the original ends on a fatal error, which the saved file must end on too
};

const fs::path examples = KOLVEX_EXAMPLES_DIR;
const fs::path fixtures = KOLVEX_FIXTURE_DIR;

// The import of an instrument file as a user makes it, saved as original.exp.
std::string imported(const std::string& command, const fs::path& file, const std::string& completion = {}) {
    return "command " + command + "\nfile " + file.string() + "\n" + completion +
           "command save-as\nfile original.exp\nclose\n";
}

// Runs the scripted editor in the directory; returns its transcript, which
// must show no error box.
std::string edit(const kolvex::test::EngineDir& work, const std::string& script) {
    const std::string transcript = kolvex::test::run_script(work, script);
    EXPECT_EQ(transcript.find("box error"), std::string::npos) << transcript;
    return transcript;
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

    const auto original = kolvex::test::engine_outputs(work.read("original.exp"), c.reflections, c.inform);
    const auto saved = kolvex::test::engine_outputs(work.read("saved.exp"), c.reflections, c.inform);
    // the engine accepts the original, unless the case says it does not: two
    // runs that end alike on a fatal error prove little of the cards
    EXPECT_EQ(original.at("exit status"), c.engine_refuses ? "1" : "0") << original.at("standard error");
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
        {"face without indices", fixtures / "model/zero_indices.exp", {}, refl, 2, true},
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

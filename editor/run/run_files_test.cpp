// The names the Run dialog proposes and the configuration file it writes.
#include "run/run_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace kolvex::gui {
namespace {

// Only the last dot of the file's own name counts. For "/d/run.v2/sample" the dot lies before the
// last slash, so ".prt" is appended. For "a.b.exp" the name is cut after the last dot, which keeps
// "a.b." before "prt".
TEST(RunFiles, PrintNameReplacesTheExtensionOfTheFileItself) {
    struct Case { const char* experiment; const char* print; };
    for (const Case& c : {Case{"/d/sample.exp", "/d/sample.prt"},
                          Case{"/d/run.v2/sample", "/d/run.v2/sample.prt"},   // the directory's "." stays
                          Case{"/d/run.v2/sample.exp", "/d/run.v2/sample.prt"},
                          Case{"sample", "sample.prt"},
                          Case{"a.b.exp", "a.b.prt"}}) {
        EXPECT_EQ(default_print_name(c.experiment), c.print) << c.experiment;
    }
    EXPECT_FALSE(has_extension("/d/run.v2/sample"));
    EXPECT_TRUE(has_extension("/d/sample.exp"));
}

// The reasons come as the file writer words them: what failed, then the system's text.
TEST(RunFiles, ConfigurationThatCannotBeWrittenGivesItsReason) {
    // A real folder is needed so that the folder check can look at the configuration path on disk.
    // The three reasons end in the system's text, and the end alone picks the wording: ENOSPC is
    // full, EACCES is not writable, EIO is an input/output error.
    kolvex::test::TempDir dir("kolvex_run_files");
    const std::string folder = dir.path().string();
    const std::string config = folder + "/kolvex_config.dat";
    const std::string full = std::string("cannot write: ") + std::strerror(ENOSPC);
    const std::string denied = std::string("cannot create a file in the directory: ") + std::strerror(EACCES);
    const std::string io = std::string("cannot write: ") + std::strerror(EIO);
    EXPECT_EQ(config_failure_text(config, full), "The disk of the folder " + folder + " is full (" + full + ").");
    EXPECT_EQ(config_failure_text(config, denied), "The folder " + folder + " is not writable (" + denied + ").");
    EXPECT_EQ(config_failure_text(config, io),
              "The disk of the folder " + folder + " gave an input/output error (" + io + ").");
    // With a folder at the configuration path, the folder message wins whatever reason is given.
    std::filesystem::create_directory(config);
    EXPECT_EQ(config_failure_text(config, "cannot replace the file: Is a directory"),
              "A folder named kolvex_config.dat stands in " + folder + ": remove or rename it.");
}

// The extension is upper-cased before it is matched, so ".Int" and ".HKL" are accepted. Only the
// INT case swaps the extension for ".abs"; RAW and HKL keep theirs and add "_abs" to the stem.
TEST(RunFiles, InputExtensionGivesFormatAndOutput) {
    struct Case { const char* input; int position; const char* output; };
    for (const Case& c : {Case{"/d/x.int", 2, "/d/x.abs"}, Case{"/d/x.hkl", 3, "/d/x_abs.hkl"},
                          Case{"/d/x.raw", 1, "/d/x_abs.raw"}, Case{"/d/x.HKL", 3, "/d/x_abs.hkl"},
                          Case{"/d/v1.int/x.Int", 2, "/d/v1.int/x.abs"}}) {
        const auto p = propose_output(c.input);
        ASSERT_TRUE(p) << c.input;
        EXPECT_EQ(p->position, c.position) << c.input;
        EXPECT_EQ(p->output, c.output) << c.input;
    }
    // "/d/x.abs" has an extension outside the three, so its position is 0. The other two have no
    // dot in the file's own name, so nothing is proposed.
    for (const char* none : {"/d/x.abs", "/d/x", "/d/v1.int/x"}) EXPECT_FALSE(propose_output(none)) << none;
    EXPECT_EQ(format_position("ABS"), 0);
}

// The engine takes the keyword from columns 1-6 and the value from column 7.
TEST(RunFiles, ConfigurationLayout) {
    const std::string expected = "       ####\n"
                                 "       #### Configuration File created by KolvexGUI program\n"
                                 "       ####\n"
                                 "\n"
                                 "RUN      1\n"
                                 "EXP    /d/a.exp\n"
                                 "PRINT  /d/a.prt\n"
                                 "INPUT  /d/x.int\n"
                                 "OUTPUT /d/x.abs\n"
                                 "INFORM  1\n"
                                 "OFORM   2\n";
    // List positions go through the code table {3, 1, 2}: position 2 writes code 1 and position 3
    // writes code 2, hence INFORM 1 and OFORM 2.
    EXPECT_EQ(config_text({"/d/a.exp", "/d/a.prt", "/d/x.int", "/d/x.abs", 2, 3}), expected);
    const std::string raw = config_text({"e", "p", "i", "o", 1, 1});
    EXPECT_NE(raw.find("INFORM  3\nOFORM   3\n"), std::string::npos);
    // Position 0 gives an empty format line, so neither format keyword is written.
    const std::string none = config_text({"e", "p", "i", "o", 0, 0});
    EXPECT_EQ(none.find("FORM"), std::string::npos);
}

TEST(RunFiles, SameFileThroughOtherNames) {
    namespace fs = std::filesystem;
    const test::TempDir tmp("same_file");
    const fs::path dir = tmp.path();
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "x.hkl") << "1\n";
    fs::create_symlink(dir / "x.hkl", dir / "link.hkl");
    const std::string x = (dir / "x.hkl").string();
    // Both names exist here, so the file system decides, and the symbolic link counts as the same
    // file.
    EXPECT_TRUE(same_file(x, (dir / "sub/../x.hkl").string()));
    EXPECT_TRUE(same_file(x, (dir / "link.hkl").string()));
    // Neither file exists, so the names are compared after "sub/.." is resolved.
    EXPECT_TRUE(same_file((dir / "new.hkl").string(), (dir / "sub/../new.hkl").string()));
    EXPECT_FALSE(same_file(x, (dir / "y.hkl").string()));
}

}  // namespace
}  // namespace kolvex::gui

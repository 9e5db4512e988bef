// Messages of the run's frame that must tell the user what they see: a
// configuration file named in the wrong case, an experiment file looked for
// in another working directory, a closing line that cannot send the user to
// an error log that was never written, and a lock file that holds no
// process id.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/engine_dir.h"
#include "support/texts.h"
#include "support/process_run.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

struct Attempt {
    EngineDir dir;
    Config config{.exp = "run.exp", .print = "run.prt", .input = "in.hkl", .output = "out.hkl", .inform = 2,
                  .oform = 2};
    std::string cwd;              // the working directory, below the engine's; empty: the engine's own
    bool write_config = true;
    std::string at(const std::string& name) const { return dir.path().string() + "/" + name; }
};

struct Case {
    const char* slip;
    std::function<void(Attempt&)> make;
    std::function<std::string(const Attempt&)> said;       // on standard error
    std::function<std::string(const Attempt&)> not_said;   // what would mislead; empty: nothing
    int status = 1;
};

TEST(FrameMessages, EachSaysWhatTheUserFinds) {
    const Case cases[] = {
        {"configuration named with a capital",
         [](Attempt& s) {
             s.dir.write("Kolvex_config.dat", config_text(s.config));
             s.write_config = false;
         },
         [](const Attempt& s) {
             return "Kolvex_config.dat file not found in " + s.at("") +
                    ": the file there is named Kolvex_config.dat, and the name must be kolvex_config.dat, in lower case";
         },
         [](const Attempt&) { return "must lie beside the program"; }},
        {"experiment file looked for in another working directory",
         [](Attempt& s) {
             fs::create_directory(s.dir.file("work"));
             s.cwd = "work";
         },
         [](const Attempt& s) {
             return "Error opening exp file run.exp: No such file or directory (looked for in the working directory " +
                    s.at("work") + ")";
         },
         [](const Attempt&) { return ""; }},
        {"an error log that cannot be written, after a warning",
         [](Attempt& s) {
             fs::create_directory(s.dir.file("kolvex_error.log"));   // neither deleted nor written
             s.config.oform.reset();                                  // repaired from the name, with a warning
         },
         [](const Attempt& s) { return "kolvex: 1 warning; the error log " + s.at("kolvex_error.log") + " could not be written\n"; },
         [](const Attempt&) { return ", see "; }},
        {"a lock file that holds no process id",
         [](Attempt& s) { s.dir.write("kolvex.lck", "12abc\n"); },
         [](const Attempt& s) {
             return "Kolvex lock file exists: another version of the program may be running (lock file " +
                    s.at("kolvex.lck") + ")";
         },
         [](const Attempt&) { return "process 12"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slip);
        Attempt s;
        s.dir.copy_fixture("outputs/nomodel.exp", "run.exp");
        s.dir.copy_fixture("outputs/refl.hkl", "in.hkl");
        c.make(s);
        if (s.write_config) s.dir.write_config(s.config);
        ProcessOptions options;
        options.cwd = s.dir.file(s.cwd);
        options.drop_display = true;
        const ProcessRun r = run_process({s.dir.engine().string()}, options);
        EXPECT_EQ(r.status, c.status) << r.stderr_text;
        EXPECT_TRUE(contains(r.stderr_text, c.said(s))) << "expected: " << c.said(s) << "\nseen:\n" << r.stderr_text;
        if (!c.not_said(s).empty()) {
            EXPECT_FALSE(contains(r.stderr_text, c.not_said(s))) << r.stderr_text;
        }
    }
}

}  // namespace
}  // namespace kolvex::test

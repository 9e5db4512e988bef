// Run from the editor, end to end: the scripted editor drives the Run dialog
// with KOLVEX naming a directory that holds the real engine or a fake one,
// and its transcript and the files left behind are checked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/engine_dir.h"
#include "support/process_run.h"

namespace {

namespace fs = std::filesystem;

const std::string finished_ok = "box information \"Information Message\": \"Kolvex program finished OK!!\"";

// A working directory with the small example, an installation directory
// "inst" inside it, and the scripted editor run from there.
class RunScript {
public:
    RunScript() {
        fs::create_directories(inst());
        for (const char* f : {"small.exp", "small.int"})
            fs::copy_file(fs::path(KOLVEX_EXAMPLES_DIR) / "small" / f, work_.file(f));
    }
    fs::path inst() const { return work_.path() / "inst"; }
    const kolvex::test::EngineDir& work() const { return work_; }

    void real_engine() const { fs::copy_file(KOLVEX_ENGINE_BINARY, inst() / "kolvex"); }
    // A stand-in engine: a shell script (the editor itself starts no shell).
    void fake_engine(const std::string& body, bool executable = true) const {
        work_.write("inst/kolvex", "#!/bin/sh\nhere=$(dirname \"$0\")\n" + body + "\n");
        chmod((inst() / "kolvex").c_str(), executable ? 0755 : 0644);
    }
    bool in_inst(const std::string& name) const { return fs::exists(inst() / name); }

    // Runs the editor on the script; returns its transcript.
    std::string run(const std::string& script) const {
        work_.write("script.txt", script);
        setenv("KOLVEX", inst().c_str(), 1);
        const auto r = work_.run_program(KOLVEX_SCRIPTED_EDITOR, {"script.txt", "transcript.txt"});
        const std::string transcript = work_.read("transcript.txt");
        EXPECT_EQ(r.status, 0) << transcript << r.stderr_text;
        return transcript;
    }

private:
    kolvex::test::EngineDir work_{false};
};

// Names the four files (the input through its chooser, which proposes the
// output and both formats) and presses "Run!".
const std::string run_small = "command run\n"
                              "type run 1004 small.exp\n"
                              "type run 1008 small.prt\n"
                              "push run 1017\n"
                              "file small.int\n"
                              "push run 1040\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(RunE2E, RealEngineOnTheSmallExampleFinishesOK) {
    RunScript s;
    s.real_engine();
    const std::string t = s.run(run_small + "close\n");
    EXPECT_TRUE(contains(t, "program started: \"" + (s.inst() / "kolvex").string() + "\"\n")) << t;
    EXPECT_TRUE(contains(t, "program ended with status 0")) << t;
    EXPECT_TRUE(contains(t, finished_ok)) << t;
    EXPECT_TRUE(contains(t, "menu: New+ Close- Open+ Save- Print- View+ Run+")) << t;
    for (const char* out : {"small.abs", "small.prt", "small.abs_scales", "small_kolvex.cif"})
        EXPECT_GT(fs::file_size(s.work().file(out)), 0u) << out;
    EXPECT_FALSE(s.in_inst("kolvex_config.dat"));
    EXPECT_FALSE(s.in_inst("kolvex.lck"));
    EXPECT_FALSE(s.in_inst("kolvex_error.log"));
}

// Whatever the editor writes, the engine reads: a new experiment with a typed
// cell, saved, then run from the Run dialog on the saved file.
TEST(RunE2E, NewExperimentSavedAndRunThroughTheEngine) {
    RunScript s;
    s.real_engine();
    std::string script = "command new\ntab experiment\n";
    const char* cell[] = {"5.0", "6.0", "7.0", "90.0", "90.0", "90.0"};
    for (int c = 1; c <= 6; ++c) script += "cell experiment 1035 " + std::to_string(c) + " 1 " + cell[c - 1] + "\n";
    script += "command save-as\nfile new.exp\ncommand run\npush run 1017\nfile small.int\npush run 1040\nclose\n";
    const std::string t = s.run(script);
    EXPECT_TRUE(contains(t, "status 2: \"new.exp\"")) << t;
    EXPECT_TRUE(contains(t, finished_ok)) << t;
    EXPECT_GT(fs::file_size(s.work().file("new.prt")), 0u);
    EXPECT_GT(fs::file_size(s.work().file("small.abs")), 0u);
}

TEST(RunE2E, AFailedEngineIsNeverReportedOK) {
    struct Case {
        const char* what;
        const char* body;  // nullptr: no engine at all
        bool executable;
        const char* box;
    };
    const Case cases[] = {
        {"exits with status 1", "exit 1", true, "The Kolvex program ended with status 1."},
        {"writes an error log", "echo ' *****WARNING:' > \"$here/kolvex_error.log\"", true,
         "Kolvex finished with Warning or Error. Please, check the print file for details"},
        {"kills itself", "kill -KILL $$", true, "The Kolvex program was stopped by signal 9"},
        {"is missing", nullptr, true, "could not be started!!"},
        {"is not executable", "exit 0", false, "could not be started!!"},
    };
    for (const Case& c : cases) {
        RunScript s;
        if (c.body) s.fake_engine(c.body, c.executable);
        const std::string t = s.run(run_small + "close\n");
        EXPECT_FALSE(contains(t, "finished OK")) << c.what << "\n" << t;
        EXPECT_TRUE(contains(t, "box error \"Error Message\": ")) << c.what << "\n" << t;
        EXPECT_TRUE(contains(t, c.box)) << c.what << "\n" << t;
        EXPECT_FALSE(s.in_inst("kolvex_config.dat")) << c.what;
        EXPECT_TRUE(contains(t, "dialog 101 closed")) << c.what;
    }
}

// The engine reads the configuration as the editor wrote it; the print file
// is proposed beside an experiment whose directory holds a ".".
TEST(RunE2E, ConfigurationAfterOpenAndLockFileDeletedOnConsent) {
    RunScript s;
    s.fake_engine("cp \"$here/kolvex_config.dat\" \"$here/seen.dat\"");
    fs::create_directories(s.work().file("run.v2"));
    fs::copy_file(s.work().file("small.exp"), s.work().file("run.v2/sample"));
    s.work().write("inst/kolvex.lck", "");
    const std::string t = s.run("command open\nfile run.v2/sample\n"
                                "command run\npush run 1017\nfile small.int\npush run 1040\nanswer yes\nclose\n");
    EXPECT_TRUE(contains(t, "box question \"\": \"A lock file has been detected!\\t\\rDo you want delete "
                            "this file and continue?\" -> yes")) << t;
    EXPECT_TRUE(contains(t, finished_ok)) << t;
    EXPECT_FALSE(s.in_inst("kolvex.lck"));
    EXPECT_EQ(s.work().read("inst/seen.dat"), "       ####\n"
                                              "       #### Configuration File created by KolvexGUI program\n"
                                              "       ####\n"
                                              "\n"
                                              "RUN      1\n"
                                              "EXP    run.v2/sample\n"
                                              "PRINT  run.v2/sample.prt\n"
                                              "INPUT  small.int\n"
                                              "OUTPUT small.abs\n"
                                              "INFORM  1\n"
                                              "OFORM   1\n");
}

TEST(RunE2E, LockFileKeptOnNoLeavesTheConfigurationAndTheDialogOpen) {
    RunScript s;
    s.real_engine();
    s.work().write("inst/kolvex.lck", "");
    const std::string t = s.run(run_small + "answer no\npush run 1040\nanswer no\npush run 1071\nclose\n");
    std::size_t questions = 0;
    for (std::size_t at = t.find("box question"); at != std::string::npos; at = t.find("box question", at + 1))
        ++questions;
    EXPECT_EQ(questions, 2u) << t;
    EXPECT_FALSE(contains(t, "program started")) << t;
    EXPECT_TRUE(s.in_inst("kolvex_config.dat"));
    EXPECT_TRUE(s.in_inst("kolvex.lck"));
    EXPECT_FALSE(fs::exists(s.work().file("small.abs")));
}

TEST(RunE2E, RefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::string print, output;
        bool config_in_the_way;
        const char* box;  // nullptr: the box of a folder under the configuration's name
    };
    const Case cases[] = {
        {"no print file", "", "small.abs", false, "No Output File was defined!!"},
        {"output is the input", "small.prt", "./small.int", false,
         "The output reflections file is the same file as the input reflections file!!"},
        {"output is the experiment", "small.prt", "small.exp", false,
         "The output reflections file is the same file as the experiment file!!"},
        {"output is the print file", "small.prt", "small.prt", false,
         "The output reflections file is the same file as the print file!!"},
        {"output name too long for the engine", "small.prt", std::string(506, 'a'), false,
         "The name of the output reflections file is longer than 505 characters!!"},
        {"print file is the experiment", "small.exp", "small.abs", false,
         "The print file is the same file as the experiment file!!"},
        {"print file is the input", "./small.int", "small.abs", false,
         "The print file is the same file as the input reflections file!!"},
        // the engine reads a name without its blanks: it would write "small.prt"
        {"print name begins with a blank", " small.prt", "small.abs", false,
         "The name of the print file begins or ends in a blank, which the engine drops: it would use another file!!"},
        // the engine stops on a name that ends in a tab
        {"output name ends in a tab", "small.prt", "small.abs\t", false,
         "The name of the output reflections file begins or ends in a tab, on which the engine stops: remove the tab!!"},
        {"a folder stands under the configuration's name", "small.prt", "small.abs", true, nullptr},
    };
    for (const Case& c : cases) {
        RunScript s;
        s.real_engine();
        const std::string folder_box = "Error creating the configuration file!! A folder named kolvex_config.dat "
                                       "stands in " + s.inst().string() + ": remove or rename it.";
        if (c.config_in_the_way) fs::create_directories(s.inst() / "kolvex_config.dat");
        const std::string t = s.run("command run\ntype run 1004 small.exp\ntype run 1008 " + c.print +
                                    "\ntype run 1009 small.int\ntype run 1012 " + c.output +
                                    "\npush run 1040\npush run 1071\nclose\n");
        EXPECT_TRUE(contains(t, "box error \"Error Message\": \"" + (c.box ? c.box : folder_box) + "\"")) << c.what << "\n" << t;
        EXPECT_FALSE(contains(t, "program started")) << c.what;
        EXPECT_EQ(fs::is_regular_file(s.inst() / "kolvex_config.dat"), false) << c.what;
        for (const char* kept : {"small.int", "small.exp"})
            EXPECT_EQ(fs::file_size(s.work().file(kept)),
                      fs::file_size(fs::path(KOLVEX_EXAMPLES_DIR) / "small" / kept)) << c.what;
    }
}

// A folder the configuration cannot be written in is named with the reason.
// The superuser writes in any folder: the case needs an ordinary user.
TEST(RunE2E, AConfigurationThatCannotBeWrittenGivesTheReason) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write in a folder without write permission";
    RunScript s;
    s.real_engine();
    chmod(s.inst().c_str(), 0555);
    const std::string t = s.run("command run\ntype run 1004 small.exp\ntype run 1008 small.prt\n"
                                "type run 1009 small.int\ntype run 1012 small.abs\npush run 1040\npush run 1071\nclose\n");
    chmod(s.inst().c_str(), 0755);
    EXPECT_TRUE(contains(t, "box error \"Error Message\": \"Error creating the configuration file!! The folder " +
                                s.inst().string() + " is not writable (")) << t;
    EXPECT_FALSE(contains(t, "program started")) << t;
}

// An engine that cannot open its print file leaves nothing there to read:
// the box gives the engine's own message from its error log.
TEST(RunE2E, APrintFileTheEngineCannotOpenIsExplainedByItsErrorLog) {
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
        const char* message;
    };
    const Case cases[] = {
        {"a pipe", [](const fs::path& p) { mkfifo(p.c_str(), 0644); },
         "FATAL ERROR: Error opening print file odd.prt: it is a pipe that no program reads"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         "FATAL ERROR: Error opening print file odd.prt: Is a directory"},
    };
    for (const Case& c : cases) {
        RunScript s;
        s.real_engine();
        c.make(s.work().file("odd.prt"));
        const std::string t = s.run("command run\ntype run 1004 small.exp\ntype run 1008 odd.prt\n"
                                    "push run 1017\nfile small.int\npush run 1040\nclose\n");
        EXPECT_TRUE(contains(t, "The engine could not write the print file odd.prt. Its error log says: " +
                                    std::string(c.message) + "\"")) << c.what << "\n" << t;
        EXPECT_FALSE(contains(t, "check the print file")) << c.what << "\n" << t;
        EXPECT_FALSE(contains(t, "finished OK")) << c.what;
    }
}

// The configuration is a new file renamed into place: a link standing under
// its name is replaced, and the file it leads to (or would create) is never
// written; the configuration, link gone, is removed after the run.
TEST(RunE2E, ALinkUnderTheConfigurationsNameIsNeverWrittenThrough) {
    struct Case {
        const char* what;
        const char* user_file;  // the link's target in the working directory
        bool exists;
    };
    const Case cases[] = {
        {"a link to the user's own file", "mine.txt", true},
        {"a link to no file", "gone.txt", false},
    };
    const std::string mine = "the user's own file\n";
    for (const Case& c : cases) {
        RunScript s;
        s.fake_engine("cp \"$here/kolvex_config.dat\" \"$here/seen.dat\"");
        if (c.exists) s.work().write(c.user_file, mine);
        fs::create_symlink(s.work().file(c.user_file), s.inst() / "kolvex_config.dat");
        const std::string t = s.run(run_small + "close\n");
        EXPECT_TRUE(contains(t, finished_ok)) << c.what << "\n" << t;
        EXPECT_EQ(fs::exists(s.work().file(c.user_file)), c.exists) << c.what;
        if (c.exists) {
            EXPECT_EQ(s.work().read(c.user_file), mine) << c.what;
        }
        EXPECT_TRUE(contains(s.work().read("inst/seen.dat"), "\nEXP    small.exp\n")) << c.what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(s.inst() / "kolvex_config.dat"))) << c.what;
        for (const auto& entry : fs::directory_iterator(s.inst()))
            EXPECT_EQ(entry.path().filename().string().find(".kolvex-"), std::string::npos) << entry.path();
    }
}

// --help prints the usage on standard output and ends well; a bad command
// line prints it on standard error and ends with status 2.
TEST(RunE2E, HelpPrintsTheUsage) {
    const auto help = kolvex::test::run_process({KOLVEX_SCRIPTED_EDITOR, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.stdout_text, "usage: ")) << help.stdout_text;
    EXPECT_TRUE(contains(help.stdout_text, " SCRIPT [TRANSCRIPT]\n")) << help.stdout_text;
    const auto bad = kolvex::test::run_process({KOLVEX_SCRIPTED_EDITOR});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(contains(bad.stderr_text, "usage: ")) << bad.stderr_text;
}

// The scripted editor stops, and says why, when the editor waits for an
// answer the script does not give.
TEST(RunE2E, ScriptErrorsEndTheRun) {
    RunScript s;
    s.work().write("script.txt", "command open\n");
    setenv("KOLVEX", s.inst().c_str(), 1);
    const auto r = s.work().run_program(KOLVEX_SCRIPTED_EDITOR, {"script.txt", "transcript.txt"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(contains(s.work().read("transcript.txt"), "script error: a file chooser the script did not answer"));
}

}  // namespace

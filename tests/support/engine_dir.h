// End-to-end test support: a temporary engine directory holding a copy of the
// built engine, its kolvex_config.dat and the data files of one test run.
//
// Typical use:
//   kolvex::test::EngineDir dir;                       // temp dir with "kolvex" copied in
//   dir.copy_fixture("tiny.exp");                      // from KOLVEX_FIXTURE_DIR
//   dir.write("in.hkl", "   1   0   0 ...\n");
//   dir.write_config({.exp = "tiny.exp", .print = "tiny.prt",
//                     .input = "in.hkl", .output = "out.hkl", .inform = 2, .oform = 2});
//   auto run = dir.run();                               // exit status and standard error
//   EXPECT_EQ(run.status, 0);
//   EXPECT_FALSE(dir.exists("kolvex_error.log"));
//   std::string prt = dir.read("tiny.prt");
//
// The engine runs with the directory as its working directory, so bare file
// names in the configuration name files in it. DISPLAY and WAYLAND_DISPLAY are
// removed from its environment: message boxes never open, their texts go to
// standard error. write_config writes RUN 0 unless told otherwise.
// The directory and everything in it is removed when the EngineDir goes.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process_run.h"
#include "support/temp_dir.h"

namespace kolvex::test {

// What one engine run gave back.
struct EngineRun {
    int status = -1;          // exit status; -1 when the engine crashed or was killed
    std::string stderr_text;  // everything the engine wrote to standard error
    bool timed_out = false;   // killed after the time limit
};

// The configuration file as the editor writes it. Unset fields give no line.
struct Config {
    std::string exp, print, input, output;
    std::optional<int> inform, oform;
    std::optional<int> run = 0;   // RUN 0: no message boxes
};

// The text of kolvex_config.dat for a Config, in the editor's layout: three
// comment lines indented by six blanks, an empty line, then the keyword lines
// with the names from column 8, RUN right-aligned in columns 9-10 and the
// format codes from column 9.
inline std::string config_text(const Config& c) {
    auto number = [](const char* layout, int v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, layout, v);
        return std::string(buf);
    };
    std::string t = "       ####\n"
                    "       #### Configuration File created by KolvexGUI program\n"
                    "       ####\n"
                    "\n";
    if (c.run) t += number("RUN     %2d\n", *c.run);
    if (!c.exp.empty()) t += "EXP    " + c.exp + "\n";
    if (!c.print.empty()) t += "PRINT  " + c.print + "\n";
    if (!c.input.empty()) t += "INPUT  " + c.input + "\n";
    if (!c.output.empty()) t += "OUTPUT " + c.output + "\n";
    if (c.inform) t += number("INFORM  %d\n", *c.inform);
    if (c.oform) t += number("OFORM   %d\n", *c.oform);
    return t;
}

class EngineDir {
public:
    // Makes the directory and copies the engine into it (unless copy_engine is
    // false, for tests of an engine directory without an engine).
    explicit EngineDir(bool copy_engine = true) : dir_("kolvex_e2e") {
#ifdef KOLVEX_ENGINE_BINARY
        if (copy_engine)
            std::filesystem::copy_file(KOLVEX_ENGINE_BINARY, engine());
#else
        (void)copy_engine;
#endif
    }

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path file(const std::string& name) const { return dir_.file(name); }
    std::filesystem::path engine() const { return dir_.file("kolvex"); }

    void write(const std::string& name, const std::string& content) const { dir_.write(name, content); }
    std::string read(const std::string& name) const { return dir_.read(name); }
    std::vector<std::string> lines(const std::string& name) const { return dir_.lines(name); }
    bool exists(const std::string& name) const { return dir_.exists(name); }
    void remove(const std::string& name) const { dir_.remove(name); }
    // Copies a file of tests/fixtures (KOLVEX_FIXTURE_DIR) in, under its own or a new name.
    void copy_fixture(const std::string& fixture, const std::string& as = {}) const {
#ifdef KOLVEX_FIXTURE_DIR
        std::filesystem::copy_file(std::filesystem::path(KOLVEX_FIXTURE_DIR) / fixture,
                                   file(as.empty() ? fixture : as),
                                   std::filesystem::copy_options::overwrite_existing);
#else
        (void)fixture; (void)as;
        throw std::runtime_error("KOLVEX_FIXTURE_DIR not defined");
#endif
    }

    void write_config(const Config& c) const { write("kolvex_config.dat", config_text(c)); }
    void write_config_text(const std::string& text) const { write("kolvex_config.dat", text); }

    // Runs the engine copied here (or another program) with the directory as
    // working directory, no shell, no display, and waits for it to end.
    // `ignored_signals` are ignored when it starts (as under nohup).
    EngineRun run(std::vector<std::string> args = {}, std::chrono::seconds limit = std::chrono::seconds(60),
                  const std::vector<int>& ignored_signals = {}) const {
        return run_program(engine(), args, limit, ignored_signals);
    }

    EngineRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                          std::chrono::seconds limit = std::chrono::seconds(60),
                          const std::vector<int>& ignored_signals = {}) const {
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.cwd = path();
        options.limit = limit;
        options.drop_display = true;
        options.ignored_signals = ignored_signals;
        const ProcessRun r = run_process(argv, options);
        return {r.status, r.stderr_text, r.timed_out};
    }

    // Runs the engine as a user whom the permissions of files and folders
    // bind: this user, or, as root (whom they do not bind, as in CI), the
    // unprivileged user nobody, through setpriv (util-linux), after making
    // the engine and the directory's files readable to others; the caller
    // opens to others whatever else the run must write. A run that cannot
    // be made has status -1 and says why on its standard error.
    EngineRun run_unprivileged() const {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) return run();
        const std::string setpriv = "/usr/bin/setpriv";
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || !fs::exists(setpriv))
            return {-1, "no user nobody, or no " + setpriv + " (util-linux), to run the engine as nobody", false};
        for (const auto& entry : fs::directory_iterator(path()))   // whatever the umask was
            if (entry.is_regular_file()) fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);
        fs::permissions(engine(), fs::perms::others_exec, fs::perm_options::add);
        return run_program(setpriv, {"--reuid=" + std::to_string(nobody->pw_uid),
                                     "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--",
                                     engine().string()});
    }

private:
    TempDir dir_;
};

}  // namespace kolvex::test

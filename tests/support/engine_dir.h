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

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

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
    explicit EngineDir(bool copy_engine = true) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kolvex_e2e_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
        dir_ = tmpl;
#ifdef KOLVEX_ENGINE_BINARY
        if (copy_engine)
            std::filesystem::copy_file(KOLVEX_ENGINE_BINARY, engine());
#else
        (void)copy_engine;
#endif
    }
    ~EngineDir() {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    EngineDir(const EngineDir&) = delete;
    EngineDir& operator=(const EngineDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    std::filesystem::path engine() const { return dir_ / "kolvex"; }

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
    EngineRun run(std::vector<std::string> args = {}, std::chrono::seconds limit = std::chrono::seconds(60)) const {
        return run_program(engine(), args, limit);
    }

    EngineRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                          std::chrono::seconds limit = std::chrono::seconds(60)) const {
        // Everything the child needs is built before the fork.
        std::vector<std::string> argv_s{program.string()};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
                envp.push_back(*e);
        envp.push_back(nullptr);
        std::string cwd = dir_.string();

        int pipefd[2];
        if (pipe2(pipefd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
                if (devnull > 2) close(devnull);
            }
            dup2(pipefd[1], 2);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(pipefd[1]);

        EngineRun r;
        auto deadline = std::chrono::steady_clock::now() + limit;
        char buf[4096];
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) { r.timed_out = true; kill(pid, SIGKILL); break; }
            pollfd p{pipefd[0], POLLIN, 0};
            int n = poll(&p, 1, int(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) continue;
            ssize_t got = ::read(pipefd[0], buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            r.stderr_text.append(buf, std::size_t(got));
        }
        close(pipefd[0]);
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {}
        r.status = (!r.timed_out && WIFEXITED(wstatus)) ? WEXITSTATUS(wstatus) : -1;
        return r;
    }

private:
    std::filesystem::path dir_;
};

}  // namespace kolvex::test

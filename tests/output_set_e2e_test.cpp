// The output set of a run stays whole across processes: engines started in
// two directories that write the same output commit one after the other, and
// a commit cut short by a kill between two renames is put back by the next
// run. The test holds the set's commit lock itself, or kills a commit at a
// rename of its choosing, so that nothing depends on timing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "owned_temp.h"
#include "services/commit_lock.h"
#include "services/staged_files.h"
#include "services/streams.h"
#include "support/engine_dir.h"
#include "support/texts.h"
#include "support/process_run.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kOutputs = {"out.hkl", "out.abs_scales", "out_kolvex.cif"};

// The contents of the three outputs in `dir` (empty for one that is absent).
std::vector<std::string> output_set(const fs::path& dir) {
    std::vector<std::string> set;
    for (const auto& name : kOutputs) set.push_back(fs::exists(dir / name) ? file_text(dir / name) : std::string());
    return set;
}

std::vector<std::string> hidden_files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (contains(entry.path().filename().string(), ".kolvex-")) names.push_back(entry.path().filename().string());
    return names;
}

// An engine directory whose run reads the first `n` reflections of the
// output fixture (all of them with n 0) and writes `output`, and its
// listing into `print`.
void prepare(const EngineDir& dir, std::size_t n, const std::string& output, const std::string& print = "run.prt") {
    dir.copy_fixture("outputs/nomodel.exp", "run.exp");
    dir.copy_fixture("outputs/refl.hkl", "in.hkl");
    if (n > 0) {
        std::vector<std::string> lines = dir.lines("in.hkl");
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += lines[i] + "\n";
        dir.write("in.hkl", text + lines.back() + "\n");
    }
    dir.write_config({.exp = "run.exp", .print = print, .input = "in.hkl", .output = output, .inform = 2,
                      .oform = 2});
}

// The engine's process id, from its lock file.
pid_t engine_pid(const EngineDir& dir) {
    pid_t pid = 0;
    eventually([&] {
        pid = pid_t(std::atol(dir.read("kolvex.lck").c_str()));
        return pid > 0;
    });
    return pid;
}

// Two engines in two directories write the same output while the test holds
// the set's commit lock: each gets as far as its commit and waits there,
// having renamed nothing; once the lock is free they commit in turn, both
// end well, and the set that stands is the whole set of one of them.
TEST(OutputSet, EnginesWritingOneOutputCommitOneAfterTheOther) {
    if (!fs::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see a process wait for a lock";
    TempDir shared("kolvex_shared");
    const std::string output = shared.file("out.hkl").string();
    EngineDir a, b;
    prepare(a, 5, output);
    prepare(b, 0, output);
    // Each set alone, for the comparison; the second stays in place.
    ASSERT_EQ(a.run().status, 0);
    const std::vector<std::string> set_a = output_set(shared.path());
    ASSERT_EQ(b.run().status, 0);
    const std::vector<std::string> set_b = output_set(shared.path());
    ASSERT_NE(set_a, set_b);

    const std::string lock_name = shared.file(".kolvex-commit").string();
    const int held = ::open(lock_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(rec::lock_open_file(held, true));
    struct stat st {};
    ASSERT_EQ(::fstat(held, &st), 0);

    ProcessOptions options;
    options.drop_display = true;
    options.cwd = a.path();
    BackgroundProcess run_a({a.engine().string()}, options);
    options.cwd = b.path();
    BackgroundProcess run_b({b.engine().string()}, options);
    ASSERT_GT(engine_pid(a), 0);
    ASSERT_GT(engine_pid(b), 0);
    EXPECT_TRUE(eventually([&] { return waiting_for_lock(st.st_ino) == 2; }));
    EXPECT_EQ(output_set(shared.path()), set_b);   // nothing renamed while the lock is held

    ::close(held);
    const int status_a = run_a.wait(), status_b = run_b.wait();
    EXPECT_TRUE(WIFEXITED(status_a) && WEXITSTATUS(status_a) == 0) << status_a << '\n' << a.read("kolvex_error.log");
    EXPECT_TRUE(WIFEXITED(status_b) && WEXITSTATUS(status_b) == 0) << status_b << '\n' << b.read("kolvex_error.log");
    const std::vector<std::string> stands = output_set(shared.path());
    EXPECT_TRUE(stands == set_a || stands == set_b) << "a mixed set";
    EXPECT_TRUE(hidden_files(shared.path()).empty());
}

// A commit of new versions of the files `targets` (contents `contents`),
// made by a child process that is killed (SIGKILL) right after its `n`th
// step (counted from 1) of the kind `kill_after` (any kind when none is
// given); it ends with status 0 when the commit has fewer steps. The wait
// status of the child.
// `tell` (when given): a pipe's writing end, which gets each step's kind as
// one byte as the step is made.
int commit_killed(const std::vector<fs::path>& targets, const std::vector<std::string>& contents, pid_t& child,
                  int n = 1, std::optional<CommitStep> kill_after = CommitStep::Renamed, int tell = -1) {
    child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        Engine e;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const std::string target = targets[i].string();
            std::ofstream(stage_output(e, target), std::ios::binary) << contents[i];
            output_whole(e, target);
        }
        const FolderLocks locks(commit_members(e, {}), CommitLock::Wait::Yes);   // as the engine takes them
        std::string why;
        int seen = 0;
        const bool done = commit_outputs(e, locks, {}, why, [&](CommitStep step) {
            const char kind = char(step);
            if (tell >= 0 && ::write(tell, &kind, 1) != 1) ::_exit(2);
            if ((!kill_after || step == *kill_after) && ++seen == n) ::raise(SIGKILL);
        });
        ::_exit(done ? 0 : 1);
    }
    int wstatus = 0;
    while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {}
    return wstatus;
}

int commit_killed_after_first_rename(const std::vector<fs::path>& targets, const std::vector<std::string>& contents,
                                     pid_t& child) {
    return commit_killed(targets, contents, child);
}

// Where the run that puts back the set a killed commit left is killed itself.
enum class PutBackKilled {
    No,
    AfterRenames,   // once its files are back (SIGKILL)
    AtItsWarning,   // at the first write of its error log: the file-size limit 0 and SIGXFSZ
};

// The files `names` in `dir`.
std::vector<fs::path> in(const fs::path& dir, const std::vector<std::string>& names) {
    std::vector<fs::path> paths;
    for (const auto& name : names) paths.push_back(dir / name);
    return paths;
}

// A run that puts back the set a killed commit left (its engine directory
// `dir`), itself killed where `kill` says, before it could clear the journal
// or say so. The wait status of the child.
int put_back_killed(const EngineDir& dir, PutBackKilled kill) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        Engine e;
        e.engine_dir = dir.path().string() + "/";
        const FolderLocks locks({dir.file("out.hkl").string()}, CommitLock::Wait::Yes);
        put_back_interrupted_commits(e, locks, [kill] {
            if (kill == PutBackKilled::AfterRenames) ::raise(SIGKILL);
            // The next file that grows is the error log: its write raises SIGXFSZ, which ends the process.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            ::signal(SIGXFSZ, SIG_DFL);
            ::setrlimit(RLIMIT_FSIZE, &none);
        });
        ::_exit(1);   // not reached: the put-back has been killed
    }
    int wstatus = 0;
    while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {}
    return wstatus;
}

// Runs the engine in `dir` with its configuration given through a FIFO: the
// engine, its lock taken, waits for it before its start-up sweep, and the
// test meanwhile makes the killed commit's journals (`journals`, the one in
// `dir` when none is given) name the engine's own process id, as where every
// engine is process 1 of a namespace of its own. The engine's wait status;
// its id in `engine`.
int run_owning_the_journal(const EngineDir& dir, pid_t& engine, std::vector<fs::path> journals = {}) {
    if (journals.empty()) journals.push_back(dir.file(".kolvex-commit"));
    const std::string config = dir.read("kolvex_config.dat");
    dir.remove("kolvex_config.dat");
    if (::mkfifo(dir.file("kolvex_config.dat").c_str(), 0600) != 0) return -1;
    ProcessOptions options;
    options.drop_display = true;
    options.cwd = dir.path();
    BackgroundProcess run({dir.engine().string()}, options);
    engine = engine_pid(dir);
    for (const fs::path& name : journals) {
        if (!fs::exists(name)) continue;
        std::string journal = file_text(name);
        journal.replace(0, journal.find_first_of(" \n"), std::to_string(engine));
        std::ofstream(name, std::ios::binary) << journal;
    }
    std::ofstream(dir.file("kolvex_config.dat")) << config;   // opened once the engine reads it
    const int status = run.wait();
    dir.remove("kolvex_config.dat");
    dir.write("kolvex_config.dat", config);
    return status;
}

// A run killed between two renames left a mixed set (the new reflections
// beside the old scale factors); the next run puts the previous set back
// whole before it sweeps the leftovers away, and says so in the error log,
// once. The previous set comes back also where an output had no previous
// file: the new one goes. When the run that puts it back is killed too,
// after its renames or as it writes its warning, the run that finds the
// journal still says so. A journal that names the next run's own process
// id is put back all the same: the lock, not the id, tells that its run has
// ended. When the error log cannot take the warning, standard error has it.
TEST(OutputSet, ASetLeftMixedByAKillIsPutBackByTheNextRun) {
    struct Case {
        const char* why;
        bool cif_before;       // the CIF file existed before the killed commit
        bool run_fails;        // the next run ends with a fatal error, before its own commit
        PutBackKilled put_back_killed = PutBackKilled::No;   // a run put the set back and was killed before it said so
        bool journal_names_next_run = false;   // the killed commit's id is the next run's own
        bool log_unwritable = false;           // the error log's name is a directory's
    };
    const Case cases[] = {
        {"next run fails", true, true},
        {"next run ends well", true, false},
        {"no CIF file before", false, true},
        {"put-back killed, next run fails", true, true, PutBackKilled::AfterRenames},
        {"put-back killed, next run ends well", false, false, PutBackKilled::AfterRenames},
        {"put-back killed at its warning, next run fails", true, true, PutBackKilled::AtItsWarning},
        {"put-back killed at its warning, next run ends well", false, false, PutBackKilled::AtItsWarning},
        {"journal of the next run's own id, next run fails", true, true, PutBackKilled::No, true},
        {"journal of the next run's own id, next run ends well", true, false, PutBackKilled::No, true},
        // (a run whose log cannot be written never commits its own outputs)
        {"error log unwritable", true, true, PutBackKilled::No, false, true},
    };
    for (const Case& c : cases) {
        EngineDir dir;
        prepare(dir, 5, "out.hkl");
        ASSERT_EQ(dir.run().status, 0) << c.why;
        if (!c.cif_before) dir.remove("out_kolvex.cif");
        const std::vector<std::string> old = output_set(dir.path());
        const std::vector<std::string> names = {"out_kolvex.cif", "out.hkl", "out.abs_scales"};
        pid_t killed = 0;
        const int wstatus =
            commit_killed_after_first_rename(in(dir.path(), names), {"new cif\n", "new hkl\n", "new scales\n"}, killed);
        ASSERT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL) << c.why << ": " << wstatus;
        ASSERT_EQ(dir.read("out_kolvex.cif"), "new cif\n") << c.why;   // the set is mixed now
        ASSERT_EQ(dir.read("out.hkl"), old[0]) << c.why;
        if (c.put_back_killed != PutBackKilled::No) {
            const int put_back = put_back_killed(dir, c.put_back_killed);
            const int signal = c.put_back_killed == PutBackKilled::AfterRenames ? SIGKILL : SIGXFSZ;
            ASSERT_TRUE(WIFSIGNALED(put_back) && WTERMSIG(put_back) == signal) << c.why << ": " << put_back;
            ASSERT_EQ(output_set(dir.path()), old) << c.why;   // back, but nobody was told
            EXPECT_FALSE(contains(dir.read("kolvex_error.log"), "put back")) << c.why;
            ASSERT_FALSE(dir.read(".kolvex-commit").empty()) << c.why;   // the journal stays
        }

        if (c.run_fails) dir.write("in.hkl", "not a reflection\n");
        else dir.copy_fixture("outputs/refl.hkl", "in.hkl");   // a set of its own, unlike the first
        if (c.log_unwritable) fs::create_directory(dir.file("kolvex_error.log"));
        EngineRun r;
        pid_t warned = killed;
        if (c.journal_names_next_run) {
            const int w = run_owning_the_journal(dir, warned);
            r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
        } else {
            r = dir.run();
        }
        // A message the log could not store makes the status 1.
        EXPECT_EQ(r.status, c.run_fails || c.log_unwritable ? 1 : 0) << c.why << '\n' << r.stderr_text;
        const std::string put_back = "The previous output files are put back: process " + std::to_string(warned) +
                                     " was stopped while it replaced them";
        const std::string log = c.log_unwritable ? r.stderr_text : dir.read("kolvex_error.log");
        const std::string warning = (c.log_unwritable ? "kolvex: WARNING: " : "****WARNING:\n    ") + put_back;
        EXPECT_TRUE(contains(log, warning)) << c.why << '\n' << log;
        EXPECT_EQ(log.find(warning), log.rfind(warning)) << c.why << '\n' << log;
        if (c.log_unwritable) fs::remove(dir.file("kolvex_error.log"));
        if (c.run_fails) {
            EXPECT_EQ(output_set(dir.path()), old) << c.why;
            EXPECT_EQ(dir.exists("out_kolvex.cif"), c.cif_before) << c.why;
        } else {
            EXPECT_NE(dir.read("out.hkl"), old[0]) << c.why;   // (the CIF of this experiment is the same)
            EXPECT_NE(dir.read("out.abs_scales"), old[1]) << c.why;
            const std::vector<std::string> after = output_set(dir.path());
            ASSERT_EQ(dir.run().status, 0) << c.why;   // the same run once more, from a clean directory
            EXPECT_EQ(output_set(dir.path()), after) << c.why;
        }
        EXPECT_TRUE(hidden_files(dir.path()).empty()) << c.why;
        EXPECT_FALSE(dir.exists("kolvex.lck")) << c.why;
    }
}

// A run killed between two renames left a mixed set, its journal and its
// previous files. An engine that starts on the same output while another
// process holds the set's commit lock (here the test) cannot read the
// journal: it leaves the journal and the previous files to the holder, or
// to a later run, and says nothing of a put-back; only the killed run's
// unfinished temporary files go, which nothing puts back. Once the lock is
// free, the next run puts the previous set back whole and says so, once.
TEST(OutputSet, ARunThatFindsTheCommitLockTakenLeavesTheKilledCommitToTheHolder) {
    TempDir shared("kolvex_shared");
    const std::string output = shared.file("out.hkl").string();
    EngineDir first, other;
    prepare(first, 5, output);
    prepare(other, 5, output);
    other.write("in.hkl", "not a reflection\n");   // ends with a fatal error after the sweep, before any commit
    ASSERT_EQ(first.run().status, 0);
    const std::vector<std::string> old = output_set(shared.path());
    pid_t killed = 0;
    const int wstatus = commit_killed_after_first_rename(in(shared.path(), {"out_kolvex.cif", "out.hkl", "out.abs_scales"}),
                                                         {"new cif\n", "new hkl\n", "new scales\n"}, killed);
    ASSERT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL) << wstatus;
    ASSERT_EQ(shared.read("out_kolvex.cif"), "new cif\n");   // the set is mixed now
    const std::string journal_name = ".kolvex-commit";
    const std::string previous = ".out_kolvex.cif.kolvex-" + std::to_string(killed) + "-previous";
    const std::string journal = shared.read(journal_name);
    ASSERT_TRUE(shared.exists(previous));
    ASSERT_EQ(hidden_files(shared.path()).size(), 4u);   // the journal, the copy, two unfinished files

    {
        const int held = ::open(shared.file(journal_name).c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_TRUE(rec::lock_open_file(held, true));
        const EngineRun r = other.run();
        ::close(held);
        EXPECT_EQ(r.status, 1) << r.stderr_text;
        EXPECT_FALSE(contains(other.read("kolvex_error.log"), "put back")) << other.read("kolvex_error.log");
    }
    EXPECT_EQ(shared.read(journal_name), journal);
    EXPECT_EQ(shared.read(previous), old[2]);
    std::vector<std::string> left = hidden_files(shared.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{journal_name, previous}));
    EXPECT_EQ(shared.read("out_kolvex.cif"), "new cif\n");

    const EngineRun r = other.run();
    EXPECT_EQ(r.status, 1) << r.stderr_text;
    const std::string log = other.read("kolvex_error.log");
    const std::string warning = "****WARNING:\n    The previous output files are put back: process " +
                                std::to_string(killed) + " was stopped while it replaced them";
    EXPECT_TRUE(contains(log, warning)) << log;
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << log;
    EXPECT_EQ(output_set(shared.path()), old);
    EXPECT_TRUE(hidden_files(shared.path()).empty());
}

// A commit killed after its last rename, once its journal says so: while
// every previous file is still kept the next run puts the previous set
// back and says so, as after any other kill; once one of them has been
// removed, the new set stands whole and only the rest of them goes. The
// journal names this test's own process, which changes nothing.
TEST(OutputSet, ACommittedJournalIsPutBackOnlyWhileEveryPreviousFileIsKept) {
    using namespace std::string_literals;
    struct Case { const char* why; bool all_kept; };
    for (const Case& c : {Case{"every previous file kept", true}, Case{"one previous file removed", false}}) {
        EngineDir dir(false);
        const std::vector<fs::path> targets = in(dir.path(), {"out.hkl", "out.abs_scales"});
        std::string journal = std::to_string(::getpid()) + "\n";
        for (const fs::path& t : targets) {
            const std::string previous = rec::previous_name(t.string());
            std::ofstream(t) << "new " << t.filename().string();
            if (c.all_kept || t.filename() == "out.abs_scales") std::ofstream(previous) << "old " << t.filename().string();
            journal += t.string() + "\0"s + previous + "\0"s;
        }
        dir.write(".kolvex-commit", journal + "end committed");
        {
            Engine e;
            e.engine_dir = dir.path().string() + "/";
            const FolderLocks locks({targets[0].string()}, CommitLock::Wait::Yes);
            EXPECT_TRUE(put_back_interrupted_commits(e, locks)) << c.why;
        }
        const std::string age = c.all_kept ? "old " : "new ";
        for (const fs::path& t : targets) EXPECT_EQ(file_text(t), age + t.filename().string()) << c.why;
        EXPECT_EQ(contains(dir.exists("kolvex_error.log") ? dir.read("kolvex_error.log") : "", "put back"), c.all_kept)
            << c.why;
        EXPECT_TRUE(hidden_files(dir.path()).empty()) << c.why;
    }
}

// Two configurations whose output sets share files (OUTPUT out.hkl and
// OUTPUT out.txt share the scale-factor and CIF files) or a folder (their
// print files, and with them their grid listings, lie in one folder), and
// the commit of the first was killed after its first rename. A run of the
// second, even one that then stops with a fatal error, takes the lock of the
// shared folder, puts the first one's files there back whole and says so;
// it removes none of the previous copies by their names. The first set's
// next run then finds its set whole, with nothing more to put back.
TEST(OutputSet, ASetKilledInAFolderThatAnotherSetSharesIsPutBackByItsRun) {
    struct Case { const char* why; bool shared_print_folder; };
    const Case cases[] = {{"a shared scale-factor and CIF file", false}, {"grid listings in one folder", true}};
    for (const Case& c : cases) {
        TempDir shared("kolvex_shared");
        EngineDir first, other;
        std::vector<fs::path> set;   // the first set's files, the one renamed before the kill first
        if (c.shared_print_folder) {
            prepare(first, 5, "out.hkl", shared.file("first.prt").string());
            prepare(other, 5, "out.hkl", shared.file("other.prt").string());
            shared.write("KOLVEX_GRID.LST", "previous listing\n");
            set = {shared.file("KOLVEX_GRID.LST"), first.file("out.hkl"), first.file("out.abs_scales")};
        } else {
            prepare(first, 5, shared.file("out.hkl").string());
            prepare(other, 5, shared.file("out.txt").string());
            set = in(shared.path(), {"out_kolvex.cif", "out.hkl", "out.abs_scales"});
        }
        ASSERT_EQ(first.run().status, 0) << c.why;
        std::vector<std::string> old;
        for (const fs::path& f : set) old.push_back(file_text(f));
        pid_t killed = 0;
        const int wstatus = commit_killed_after_first_rename(set, {"new first\n", "new hkl\n", "new scales\n"}, killed);
        ASSERT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL) << c.why << ": " << wstatus;
        ASSERT_EQ(file_text(set[0]), "new first\n") << c.why;   // the set is mixed now

        other.write("in.hkl", "not a reflection\n");   // ends with a fatal error after the sweep
        const EngineRun r = other.run();
        EXPECT_EQ(r.status, 1) << c.why << '\n' << r.stderr_text;
        const std::string warning = "****WARNING:\n    The previous output files are put back: process " +
                                    std::to_string(killed) + " was stopped while it replaced them";
        EXPECT_TRUE(contains(other.read("kolvex_error.log"), warning)) << c.why << '\n' << other.read("kolvex_error.log");
        for (std::size_t i = 0; i < set.size(); ++i) EXPECT_EQ(file_text(set[i]), old[i]) << c.why << ": " << set[i];

        first.write("in.hkl", "not a reflection\n");
        const EngineRun again = first.run();
        EXPECT_EQ(again.status, 1) << c.why << '\n' << again.stderr_text;
        EXPECT_FALSE(contains(first.read("kolvex_error.log"), "put back")) << c.why << '\n' << first.read("kolvex_error.log");
        for (std::size_t i = 0; i < set.size(); ++i) EXPECT_EQ(file_text(set[i]), old[i]) << c.why << ": " << set[i];
        EXPECT_TRUE(hidden_files(shared.path()).empty()) << c.why;
        EXPECT_TRUE(hidden_files(first.path()).empty()) << c.why;
    }
}

// A commit whose set lies in two folders (the outputs in one, the print
// file's grid listing in the other), killed after each of its steps in
// turn, also as where every engine is process 1 of a namespace of its own:
// the next run, one that ends with a fatal error, leaves the whole previous
// set in both folders when the kill came before the first previous file was
// removed, and the whole new set in both once one was. It says that it put
// the set back once, and only when a file moved back (not for a commit
// killed after keeping a previous file, before any rename).
TEST(OutputSet, ASetInTwoFoldersKilledAtAnyStepIsWholeAfterTheNextRun) {
    const std::vector<std::string> names = {"data/out.hkl", "data/out.abs_scales", "data/out_kolvex.cif",
                                            "prt/KOLVEX_GRID.LST"};
    const std::vector<std::string> old = {"old hkl\n", "old scales\n", "old cif\n", "old listing\n"};
    const std::vector<std::string> fresh = {"new hkl\n", "new scales\n", "new cif\n", "new listing\n"};
    for (const bool own_id : {false, true}) {
        for (int n = 1;; ++n) {
            const std::string why = std::string(own_id ? "journals of the next run's id, " : "") + "killed after step " +
                                    std::to_string(n);
            EngineDir dir;
            fs::create_directory(dir.file("data"));
            fs::create_directory(dir.file("prt"));
            prepare(dir, 5, "data/out.hkl", "prt/run.prt");
            dir.write("in.hkl", "not a reflection\n");   // the next run ends with a fatal error after its sweep
            for (std::size_t i = 0; i < names.size(); ++i) dir.write(names[i], old[i]);
            auto set_now = [&] {
                std::vector<std::string> set;
                for (const auto& name : names) set.push_back(dir.exists(name) ? dir.read(name) : std::string());
                return set;
            };
            // The child tells each step it has made through a pipe, the last one just before it is killed.
            int steps_pipe[2];
            ASSERT_EQ(::pipe(steps_pipe), 0);
            pid_t killed = 0;
            const int wstatus = commit_killed(in(dir.path(), names), fresh, killed, n, std::nullopt, steps_pipe[1]);
            ::close(steps_pipe[1]);
            std::string steps;
            char step;
            while (::read(steps_pipe[0], &step, 1) == 1) steps += step;
            ::close(steps_pipe[0]);
            const bool completed = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
            ASSERT_TRUE(completed || (WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL)) << why << ": " << wstatus;
            auto made = [&](CommitStep kind) { return steps.find(char(kind)) != std::string::npos; };
            const bool new_stands = completed || made(CommitStep::PreviousRemoved) || made(CommitStep::JournalCleared);
            const bool moved_back = !new_stands && made(CommitStep::Renamed);
            if (!made(CommitStep::Renamed)) {
                ASSERT_EQ(set_now(), old) << why;   // nothing has changed yet
            }

            EngineRun r;
            pid_t warned = killed;
            if (own_id) {
                const int w = run_owning_the_journal(dir, warned, {dir.file("data/.kolvex-commit"),
                                                                   dir.file("prt/.kolvex-commit")});
                r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
            } else {
                r = dir.run();
            }
            EXPECT_EQ(r.status, 1) << why << '\n' << r.stderr_text;
            EXPECT_EQ(set_now(), new_stands ? fresh : old) << why;
            const std::string log = dir.read("kolvex_error.log");
            const std::string warning = "****WARNING:\n    The previous output files are put back: process " +
                                        std::to_string(warned) + " was stopped while it replaced them";
            EXPECT_EQ(contains(log, warning), moved_back) << why << '\n' << log;
            EXPECT_EQ(log.find("put back"), log.rfind("put back")) << why << '\n' << log;
            EXPECT_TRUE(hidden_files(dir.file("data")).empty()) << why;
            EXPECT_TRUE(hidden_files(dir.file("prt")).empty()) << why;
            if (completed) break;
        }
    }
}

// The grid listing is one of the outputs: written under a temporary name,
// it replaces the previous listing only when the run ends without a fatal
// error, and a failed run leaves the previous one whole.
TEST(OutputSet, TheGridListingIsReplacedWithTheOtherOutputs) {
    const std::string reflection = "  1  0  0  7.5034  0.0000 -30.406  13.958     250.000  12.000     10          0\n";
    struct Case { const char* why; std::string input; int status; bool replaced; };
    const Case cases[] = {
        {"a fatal error after the listing", "  1  0  0  x.5034\n", 1, false},
        {"a run that ends well", reflection, 0, true},
    };
    for (const Case& c : cases) {
        EngineDir dir;
        dir.copy_fixture("model/box_hkl.exp", "box.exp");   // lists the grid limits and coordinates
        dir.write("in.int", c.input);
        dir.write_config({.exp = "box.exp", .print = "box.prt", .input = "in.int", .output = "out.abs", .inform = 1,
                          .oform = 1});
        dir.write("KOLVEX_GRID.LST", "previous listing\n");
        const EngineRun r = dir.run();
        EXPECT_EQ(r.status, c.status) << c.why << '\n' << r.stderr_text;
        const std::string listing = dir.read("KOLVEX_GRID.LST");
        if (c.replaced) EXPECT_TRUE(contains(listing, "GAUSSSIAN GRID LIMITS FOR")) << c.why << '\n' << listing;
        else EXPECT_EQ(listing, "previous listing\n") << c.why;
        EXPECT_TRUE(hidden_files(dir.path()).empty()) << c.why;
    }
}

// A name the commit cannot use stops the run with a fatal error that names
// it, before anything is put back, swept or replaced, and without waiting
// for ever: the folder's journal file that is no plain file of Kolvex's own
// (a directory, a link that leads nowhere or to another file), or an
// output whose links lead round in a loop (relative names in the
// configuration).
TEST(OutputSet, ANameTheCommitCannotUseStopsTheRunBeforeAnythingIsReplaced) {
    struct Case {
        const char* why;
        std::function<void(const EngineDir&)> make;
        std::vector<std::string> says;
        std::vector<std::string> unchanged;   // outputs as the first run left them
    };
    const std::vector<std::string> all = {"out.hkl", "out.abs_scales", "out_kolvex.cif"};
    const Case cases[] = {
        {"a journal that is a directory", [](const EngineDir& d) { fs::create_directory(d.file(".kolvex-commit")); },
         {"Cannot use the journal of the output files ", ".kolvex-commit: it is a directory", "remove it"}, all},
        {"a journal that is a dangling link",
         [](const EngineDir& d) { fs::create_symlink("nowhere", d.file(".kolvex-commit")); },
         {"Cannot use the journal of the output files ", ".kolvex-commit: it is a symbolic link"}, all},
        {"a journal that is a link to another file",
         [](const EngineDir& d) {
             d.write("other", "not a journal\n");
             fs::create_symlink("other", d.file(".kolvex-commit"));
         },
         {"Cannot use the journal of the output files ", ".kolvex-commit: it is a symbolic link"}, all},
        {"a CIF file that is a link to itself",
         [](const EngineDir& d) {
             d.remove("out_kolvex.cif");
             fs::create_symlink("out_kolvex.cif", d.file("out_kolvex.cif"));
         },
         {"Cannot follow the links of the CIF file out_kolvex.cif: Too many levels of symbolic links"},
         {"out.hkl", "out.abs_scales"}},
    };
    for (const Case& c : cases) {
        EngineDir dir;
        prepare(dir, 5, "out.hkl");
        ASSERT_EQ(dir.run().status, 0) << c.why;
        std::vector<std::string> before;
        for (const auto& name : c.unchanged) before.push_back(dir.read(name));
        c.make(dir);
        dir.copy_fixture("outputs/refl.hkl", "in.hkl");   // a set of its own, unlike the first
        const EngineRun r = dir.run();
        EXPECT_EQ(r.status, 1) << c.why << '\n' << r.stderr_text;
        const std::string log = dir.read("kolvex_error.log");
        for (const std::string& words : c.says) EXPECT_TRUE(contains(r.stderr_text, words)) << c.why << '\n' << r.stderr_text;
        EXPECT_TRUE(contains(log, "****FATAL ERROR:")) << c.why << '\n' << log;
        for (std::size_t i = 0; i < c.unchanged.size(); ++i)
            EXPECT_EQ(dir.read(c.unchanged[i]), before[i]) << c.why << ": " << c.unchanged[i];
        for (const auto& name : hidden_files(dir.path())) EXPECT_EQ(name, ".kolvex-commit") << c.why;
        EXPECT_FALSE(dir.exists("kolvex.lck")) << c.why;
    }
}

// The grid listing cannot be made where the print file lies: the print
// file can be appended to, but its folder takes no new file. The run ends
// well with the new outputs, and the earlier run's listing, which cannot be
// removed either, is named as such in the warning. Folders' permissions do
// not bind root: as root the engine runs as the user nobody.
TEST(OutputSet, AGridListingThatCannotBeMadeIsNotPassedOffAsThisRuns) {
    EngineDir dir;
    dir.copy_fixture("model/box_hkl.exp", "box.exp");   // lists the grid limits and coordinates
    dir.write("in.int", "  1  0  0  7.5034  0.0000 -30.406  13.958     250.000  12.000     10          0\n");
    fs::create_directory(dir.file("prt"));
    // RUN 1 without a display: the whole text of each message goes to standard error.
    dir.write_config({.exp = "box.exp", .print = "prt/box.prt", .input = "in.int", .output = "out.abs", .inform = 1,
                      .oform = 1, .run = 1});
    dir.write("prt/box.prt", "");
    dir.write("prt/KOLVEX_GRID.LST", "previous listing\n");
    const auto everyone = fs::perms::all;
    fs::permissions(dir.file("prt/box.prt"), everyone);
    fs::permissions(dir.file("prt"), fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                                       fs::perms::others_write));
    fs::permissions(dir.path(), everyone);   // the lock, the log and the outputs
    const EngineRun r = dir.run_unprivileged();
    fs::permissions(dir.file("prt"), everyone);
    EXPECT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_TRUE(contains(r.stderr_text, "KOLVEX_GRID.LST file cannot be opened")) << r.stderr_text;
    EXPECT_TRUE(contains(r.stderr_text, "the listing there belongs to an earlier run")) << r.stderr_text;
    EXPECT_TRUE(contains(dir.read("kolvex_error.log"), "KOLVEX_GRID.LST file cannot be opened"));
    EXPECT_EQ(dir.read("prt/KOLVEX_GRID.LST"), "previous listing\n");
    EXPECT_TRUE(dir.exists("out.abs"));
    EXPECT_TRUE(hidden_files(dir.path()).empty());
    EXPECT_TRUE(hidden_files(dir.file("prt")).empty());
}

}  // namespace
}  // namespace kolvex::test

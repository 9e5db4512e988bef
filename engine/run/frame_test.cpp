// Frame steps in-process: lock file, identity of the data files, the grid
// listing, close-down and the output file's rewind.
#include "run/frame.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/config.h"
#include "run/kolvex_main.h"
#include "services/staged_files.h"
#include "services/streams.h"
#include "support/engine_dir.h"
#include "support/recording_boxes.h"

namespace kolvex {
namespace {

struct Frame : ::testing::Test {
    test::EngineDir dir{false};
    Engine e;
    test::RecordingBoxes& boxes = test::install_recording_boxes(e);
    Frame() {
        e.engine_dir = dir.path().string() + "/";
        e.files.IRUN = 1;
    }
    std::string path(const std::string& name) { return dir.file(name).string(); }
};

TEST_F(Frame, EngineDirectoryIsThatOfTheRunningProgram) {
    std::string d = engine_directory();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back(), '/');
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(self, std::size_t(n)).rfind(d, 0), 0u);
}

TEST_F(Frame, LockIsTakenOnceAndRemovedAtCloseDown) {
    int ierr = -1;
    LOCK(e, 1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(dir.exists("kolvex.lck"));
    Engine second;
    second.engine_dir = e.engine_dir;
    LOCK(second, 1, ierr);
    EXPECT_EQ(ierr, 1);   // a second engine in the same directory
    EXPECT_EQ(dir.read("kolvex.lck"), std::to_string(::getpid()) + "\n");   // the owner
    EXPECT_NE(lock_refusal(second).find("(process " + std::to_string(::getpid())), std::string::npos);
    Engine elsewhere;
    elsewhere.engine_dir = e.engine_dir + "no/such/dir/";
    LOCK(elsewhere, 1, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(lock_refusal(elsewhere), "Cannot create the Kolvex lock file " + elsewhere.engine_dir +
                                           "kolvex.lck: No such file or directory");
    CLOSE_PROGRAM(e);
    EXPECT_FALSE(dir.exists("kolvex.lck"));
    EXPECT_EQ(e.flags.IABORT, 0);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Frame, LockDeletedDuringTheRunIsAFatalError) {
    int ierr = -1;
    LOCK(e, 1, ierr);
    dir.remove("kolvex.lck");
    CLOSE_PROGRAM(e);
    EXPECT_EQ(e.flags.IABORT, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Lock file deleted during Kolvex run: your results may be corrupted: the previous output files are kept");
}

// A lock file that cannot be read, or that is the run's own and cannot be
// removed, stays; the fatal error names it, the system's reason and what
// became of the outputs, which are whole either way. (A descriptor's entry
// in /proc reads as the file but can never be removed.)
TEST_F(Frame, ALockFileThatCannotBeReadOrRemovedIsNamedWithTheOutputsWhole) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    dir.write("own.lck", pid);
    const int own = ::open(path("own.lck").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    const std::string unremovable = "/proc/self/fd/" + std::to_string(own);
    std::filesystem::create_directory(path("dir.lck"));
    struct Case { std::string lock; bool committed; std::string text; };
    const Case cases[] = {
        {unremovable, false, "Cannot remove the Kolvex lock file " + unremovable +
                                 ": Operation not permitted; the previous output files are kept; delete the lock file "
                                 "before the next run"},
        {unremovable, true, "Cannot remove the Kolvex lock file " + unremovable +
                                ": Operation not permitted; the new output files are whole and in place; delete the "
                                "lock file before the next run"},
        {path("dir.lck"), true, "Cannot read the Kolvex lock file " + path("dir.lck") +
                                    ": Is a directory: it is left in place; the new output files are whole and in "
                                    "place; delete the lock file before the next run"},
    };
    for (const Case& c : cases) {
        Engine run;
        test::RecordingBoxes& shown = test::install_recording_boxes(run);
        run.engine_dir = e.engine_dir;
        run.files.IRUN = 1;
        run.io->lock_path = c.lock;
        run.io->lock_fd = ::dup(own);   // the file this run created and holds
        run.io->committed = c.committed;
        CLOSE_PROGRAM(run);
        EXPECT_EQ(run.flags.IABORT, 1) << c.text;
        ASSERT_EQ(shown.shown.size(), 1u) << c.text;
        EXPECT_EQ(shown.shown[0].text, c.text);
    }
    ::close(own);
    EXPECT_EQ(dir.read("own.lck"), pid);
    EXPECT_TRUE(dir.exists("dir.lck"));
}

// Boxes that look, as each is shown, whether a folder's commit lock is held.
struct LockProbeBoxes : MessageBoxes {
    struct Box {
        std::string text;
        bool folder_locked;
    };
    std::string folder;
    std::vector<Box> shown;
    void warning(const std::string& text) override { probe(text); }
    void error(const std::string& text) override { probe(text); }
    void probe(const std::string& text) {
        const CommitLock lock(folder, CommitLock::Wait::No);
        shown.push_back({text, lock.busy()});
    }
};

// A put-back said while the start-up sweep holds the folder's commit lock
// is in the error log at once, and its box comes only once the lock is let
// go: no other run waits at the folder for a click on this one's box.
TEST_F(Frame, APutBackBoxIsShownOnceTheFolderIsUnlocked) {
    const std::string out = path("out.hkl"), previous = path(".out.hkl.kolvex-4711-previous");
    dir.write("out.hkl", "new\n");
    dir.write(".out.hkl.kolvex-4711-previous", "old\n");
    {
        // as a commit killed after its first rename leaves the folder
        CommitLock lock(dir.path().string(), CommitLock::Wait::Yes);
        std::string why;
        ASSERT_TRUE(lock.write_journal({{out, previous}}, {"5e7", {dir.path().string()}}, why)) << why;
    }
    e.files.FNAME[3] = out;
    e.files.FNAME[1] = path("run.prt");
    e.files.DIR[1] = dir.path().string() + "/";
    auto probe = std::make_unique<LockProbeBoxes>();
    probe->folder = dir.path().string();
    LockProbeBoxes& boxes_seen = *probe;
    e.boxes = std::move(probe);
    ASSERT_TRUE(sweep_orphaned_outputs(e));
    EXPECT_EQ(dir.read("out.hkl"), "old\n");
    ASSERT_EQ(boxes_seen.shown.size(), 1u);
    EXPECT_EQ(boxes_seen.shown[0].text.rfind("The previous output files are put back", 0), 0u) << boxes_seen.shown[0].text;
    EXPECT_FALSE(boxes_seen.shown[0].folder_locked);
    EXPECT_NE(dir.read("kolvex_error.log").find("The previous output files are put back"), std::string::npos);
}

TEST_F(Frame, SameFileUnderTwoNamesIsFatalAndNothingIsEmptied) {
    dir.write("a.exp", "CELL 5 5 5 90 90 90\n");
    dir.write("in.int", "data\n");
    std::filesystem::create_symlink(path("a.exp"), path("link.exp"));
    struct Case { std::array<std::string, 4> names; const char* roles; int a, b; };
    const Case cases[] = {
        {{path("a.exp"), path("a.exp"), path("in.int"), path("out.abs")}, "exp file and the print file", 0, 1},
        {{path("a.exp"), path("run.prt"), path("in.int"), path("link.exp")}, "exp file and the output data file", 0, 3},
        {{path("a.exp"), path("in.int"), path("in.int"), path("out.abs")}, "print file and the input data file", 1, 2},
        {{path("a.exp"), path("x.prt"), path("in.int"), dir.path().string() + "/./x.prt"},
         "print file and the output data file", 1, 3},   // neither exists yet
    };
    for (const Case& c : cases) {
        e.flags.IABORT = 0;
        boxes.shown.clear();
        e.files.FNAME = c.names;
        CHECK_DATA_FILES(e);
        EXPECT_EQ(e.flags.IABORT, 1) << c.roles;
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find(c.roles), std::string::npos) << boxes.shown[0].text;
        EXPECT_NE(boxes.shown[0].text.find(c.names[c.a] + " and " + c.names[c.b]), std::string::npos);
    }
    EXPECT_EQ(dir.read("a.exp"), "CELL 5 5 5 90 90 90\n");
    EXPECT_EQ(dir.read("in.int"), "data\n");

    e.flags.IABORT = 0;
    e.files.FNAME = {path("a.exp"), path("run.prt"), path("in.int"), path("out.abs")};
    CHECK_DATA_FILES(e);
    EXPECT_EQ(e.flags.IABORT, 0);
}

TEST_F(Frame, OpeningStopsAtTheFirstFileThatFails) {
    dir.write("a.exp", "x\n");
    dir.write("in.int", "y\n");
    dir.write("out.abs", "old content\n");
    struct Case { std::array<std::string, 4> names; int ierr; };
    const Case cases[] = {
        {{path("none.exp"), path("run.prt"), path("in.int"), path("out.abs")}, 1},
        {{dir.path().string(), path("run.prt"), path("in.int"), path("out.abs")}, 1},   // a directory
        {{path("a.exp"), path("no/such/dir/run.prt"), path("in.int"), path("out.abs")}, 2},
        {{path("a.exp"), path("run.prt"), path("none.int"), path("out.abs")}, 3},
        {{path("a.exp"), path("run.prt"), path("in.int"), ""}, 4},
        {{path("a.exp"), path("run.prt"), path("in.int"), path("out.abs")}, 0},
    };
    for (const Case& c : cases) {
        Engine run;
        run.files.FNAME = c.names;
        int ierr = -1;
        OPEN_KOLVEX_FILES(run, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.names[0] << ' ' << c.names[1];
        // The print file is opened after an experiment file that failed too, for the error to reach it.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(run.files.IOPEN[k], (c.ierr == 0 || k < c.ierr - 1 || (c.ierr == 1 && k == 1)) ? 1 : 0);
    }
    // The output goes to a temporary file until the run ends well: the old one stays.
    EXPECT_EQ(dir.read("out.abs"), "old content\n");
}

TEST_F(Frame, OutputRewindEmptiesTheFile) {
    e.io->out = std::fopen(path("out.hkl").c_str(), "w");
    ASSERT_NE(e.io->out, nullptr);
    EXPECT_TRUE(write_output(e, "first pass, a long record"));
    EXPECT_TRUE(write_output(e, "second record"));
    EXPECT_TRUE(rewind_output(e));
    EXPECT_TRUE(write_output(e, "again"));
    std::fflush(e.io->out);
    EXPECT_EQ(dir.read("out.hkl"), "again\n");
}

TEST_F(Frame, RecordsLostOnTheWayToTheDiskAreAFatalErrorAtCloseDown) {
    for (bool output : {true, false}) {
        Engine run;
        auto& shown = test::install_recording_boxes(run).shown;
        run.files.IRUN = 1;
        run.files.FNAME = {"run.exp", "/dev/full", "in.hkl", "/dev/full"};
        if (output) {
            run.io->out = std::fopen("/dev/full", "w");
            ASSERT_NE(run.io->out, nullptr);
            write_output(run, "   1   0   0  123.45    1.23");
        } else {
            ASSERT_TRUE(run.io->prt.open("/dev/full", rec::AsaFile::Mode::Append));
            run.files.IOPEN[1] = 1;
            print(run, "(/5X,'INPUT DATA FILE: ',A)", {std::string("in.hkl")});
        }
        if (output) EXPECT_FALSE(close_output(run));
        else CLOSE_PROGRAM(run);
        EXPECT_EQ(run.flags.IABORT, 1);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().text, output ? "Error writing output data file /dev/full: No space left on device"
                                            : "Error writing print file /dev/full: No space left on device");
    }
}

TEST_F(Frame, ReaderDropsTheCarriageReturnOfWindowsLines) {
    std::istringstream in("A  1\r\nB  2\n\r\n");
    auto next = [&] { return read_bounded_line(in, kConfigLineWidth); };
    BoundedLine line = next();
    ASSERT_EQ(line.status, BoundedLine::Status::Line);
    EXPECT_EQ(line.text, "A  1");
    line = next();
    ASSERT_EQ(line.status, BoundedLine::Status::Line);
    EXPECT_EQ(line.text, "B  2");
    line = next();
    ASSERT_EQ(line.status, BoundedLine::Status::Line);
    EXPECT_EQ(line.text, "");
    EXPECT_EQ(next().status, BoundedLine::Status::End);
}

TEST_F(Frame, GridListingInThePrintFilesDirectoryOrAWarning) {
    e.files.IGRID = 3;
    e.files.DIR[1] = dir.path().string() + "/";
    e.files.FNAME[3] = path("out.hkl");
    dir.write("KOLVEX_GRID.LST", "previous listing\n");
    OPEN_GRID(e);
    EXPECT_TRUE(e.io->grid.is_open());
    EXPECT_EQ(e.files.IGRID, 3);
    // Written under a temporary name; the previous listing stays until the commit.
    e.io->grid.write(" new listing");
    close_grid_listing(e);
    EXPECT_EQ(dir.read("KOLVEX_GRID.LST"), "previous listing\n");
    std::string why;
    {
        const FolderLocks locks(commit_members(e, {}), CommitLock::Wait::Yes);   // let go when the commit is done
        ASSERT_TRUE(commit_outputs(e, locks, {}, why)) << why;
    }
    EXPECT_EQ(dir.read("KOLVEX_GRID.LST"), "new listing\n");

    e.files.DIR[1] = dir.path().string() + "/missing/";
    OPEN_GRID(e);
    EXPECT_EQ(e.files.IGRID, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              " KOLVEX_GRID.LST file cannot be opened,no grid listing will be written to this file: " +
                  dir.path().string() + "/missing/KOLVEX_GRID.LST: No such file or directory");
    EXPECT_EQ(e.flags.IABORT, 0);

    // A listing whose file cannot be opened in the next run (no descriptor
    // is left for it once its temporary file has taken the last one): the
    // earlier listing goes with that run's outputs, never to stand beside
    // them unsaid.
    {
        Engine next;
        test::RecordingBoxes& shown = test::install_recording_boxes(next);
        next.engine_dir = e.engine_dir;
        next.files.IRUN = 1;
        next.files.IGRID = 3;
        next.files.DIR[1] = dir.path().string() + "/";
        next.files.FNAME[3] = path("out.hkl");
        rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);   // the first free descriptor
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        rlimit one_left = saved;
        one_left.rlim_cur = rlim_t(lowest) + 1;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &one_left), 0);
        OPEN_GRID(next);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        EXPECT_EQ(next.files.IGRID, 0);
        ASSERT_EQ(shown.shown.size(), 1u);
        EXPECT_EQ(shown.shown[0].text.find("the listing there belongs to an earlier run"), std::string::npos);
        const std::vector<std::string> companions = commit_companions(next);
        ASSERT_EQ(companions.size(), 3u);
        EXPECT_EQ(companions[2], path("KOLVEX_GRID.LST"));
        const FolderLocks locks(commit_members(next, companions), CommitLock::Wait::Yes);
        ASSERT_TRUE(commit_outputs(next, locks, companions, why)) << why;
        EXPECT_FALSE(dir.exists("KOLVEX_GRID.LST"));
    }

    // A listing that cannot be stored whole is a warning.
    if (!std::filesystem::exists("/dev/full")) return;
    dir.remove("KOLVEX_GRID.LST");
    std::filesystem::create_symlink("/dev/full", path("KOLVEX_GRID.LST"));
    e.files.IGRID = 3;
    e.files.DIR[1] = dir.path().string() + "/";
    OPEN_GRID(e);
    e.io->grid.write(" lost");
    close_grid_listing(e);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "ERROR WRITING KOLVEX_GRID.LST FILE " + dir.path().string() +
                                       "/KOLVEX_GRID.LST: No space left on device");
    EXPECT_EQ(e.flags.IABORT, 0);
}

TEST_F(Frame, UnknownEngineDirectoryEndsTheRunWithAFatalError) {
    e.engine_dir.clear();
    EXPECT_EQ(run_engine(e), 1);
    EXPECT_EQ(e.flags.IABORT, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);   // boxes are on until the configuration is read
    EXPECT_TRUE(boxes.shown[0].fatal);
    EXPECT_FALSE(dir.exists("kolvex.lck"));
}

}  // namespace
}  // namespace kolvex

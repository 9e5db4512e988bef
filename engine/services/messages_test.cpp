// Warning and fatal-error blocks in the print file and the error log, the
// boxes, and the banner that opens both files.
#include "services/messages.h"

#include <gtest/gtest.h>

#include "include/routines.h"
#include "services/banner.h"
#include "services/streams.h"
#include "support/engine_dir.h"
#include "support/recording_boxes.h"

namespace kolvex {
namespace {

// The lines a warning or fatal-error block shows (control characters consumed).
std::vector<std::string> block(bool fatal, const std::string& text) {
    // The first character of each record is its carriage control, so the layout's five stars read
    // back as four and 5X as four blanks; a block is always seven lines.
    return {"", "", fatal ? "****FATAL ERROR:" : "****WARNING:", "    " + text, "",
            fatal ? "****PROGRAM WILL HALT" : "****PROGRAM WILL CONTINUE", ""};
}

// True when `lines` holds `part` as a run of consecutive lines from `from` on.
bool holds_at(const std::vector<std::string>& lines, std::size_t from, const std::vector<std::string>& part) {
    // The length test keeps std::equal from running past the end of `lines`.
    if (from + part.size() > lines.size()) return false;
    return std::equal(part.begin(), part.end(), lines.begin() + long(from));
}

// 19 blank records, the 12-record box, then a blank, the run-date line, the experiment-file line
// and a closing blank.
constexpr std::size_t kBannerLines = 19 + 12 + 4;

struct Messages : ::testing::Test {
    test::EngineDir dir{false};
    Engine e;
    test::RecordingBoxes& boxes = test::install_recording_boxes(e);
    Messages() {
        // OPEN_ERROR_LOG joins engine_dir and the log's name with nothing between, so the trailing
        // slash is needed.
        e.engine_dir = dir.path().string() + "/";
        e.files.IRUN = 1;
    }
    void open_print_file() {
        ASSERT_TRUE(e.io->prt.open(dir.file("run.prt").string(), rec::AsaFile::Mode::Append));
        // write_block writes to the print file only while IOPEN[1] is 1.
        e.files.IOPEN[1] = 1;
    }
};

TEST_F(Messages, BlocksGoToThePrintFileAndTheLogInOrder) {
    e.files.FNAME[0] = "sample.exp";
    open_print_file();
    WARNING(e, "FIRST WARNING   ");
    WARNING(e, "SECOND WARNING");
    EXPECT_EQ(e.flags.IABORT, 0);
    ERROR(e, "THE END");
    EXPECT_EQ(e.flags.IABORT, 1);
    e.io->prt.close();

    auto log = dir.lines("kolvex_error.log");
    // Only the call that creates the log writes the banner; the two later messages append to it.
    ASSERT_EQ(log.size(), kBannerLines + 3 * 7);   // one banner, three blocks
    EXPECT_EQ(log[kBannerLines - 2], "         EXPERIMENT FILE IS: sample.exp");
    EXPECT_TRUE(holds_at(log, kBannerLines, block(false, "FIRST WARNING")));
    EXPECT_TRUE(holds_at(log, kBannerLines + 7, block(false, "SECOND WARNING")));
    EXPECT_TRUE(holds_at(log, kBannerLines + 14, block(true, "THE END")));

    auto prt = dir.lines("run.prt");   // the blocks only: its banner is the main program's
    ASSERT_EQ(prt.size(), 3u * 7);
    EXPECT_TRUE(holds_at(prt, 14, block(true, "THE END")));

    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].text, "FIRST WARNING");   // trailing blanks trimmed
    EXPECT_TRUE(boxes.shown[2].fatal);
}

TEST_F(Messages, TextIsCutAtOneHundredCharactersInTheFilesOnly) {
    const std::string hundred(100, 'A');
    open_print_file();
    WARNING(e, hundred);
    WARNING(e, hundred + "B");
    WARNING(e, "");
    e.io->prt.close();
    for (const char* file : {"run.prt", "kolvex_error.log"}) {
        auto lines = dir.lines(file);
        // Counting from the end works for both files, although only the log has a banner before
        // the blocks.
        std::size_t start = lines.size() - 3 * 7;
        EXPECT_TRUE(holds_at(lines, start, block(false, hundred))) << file;
        EXPECT_TRUE(holds_at(lines, start + 7, block(false, hundred))) << file;
        // An empty message leaves only the four-blank indent on its text line.
        EXPECT_TRUE(holds_at(lines, start + 14, block(false, ""))) << file;   // 4 blanks
    }
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[1].text, hundred + "B");   // the box shows it whole
}

TEST_F(Messages, BeforeThePrintFileIsOpenOnlyTheLogAndTheBox) {
    ERROR(e, "Kolvex_config.dat file not found");
    EXPECT_FALSE(dir.exists("run.prt"));
    auto log = dir.lines("kolvex_error.log");
    ASSERT_EQ(log.size(), kBannerLines + 7);
    EXPECT_EQ(log[kBannerLines - 2], "         EXPERIMENT FILE IS: ");   // configuration not read yet
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// What waits for a warning to be stored is done once its block is in the
// print file and the log, and before its box waits for the user.
TEST_F(Messages, AWarningTellsWhenItIsStoredBeforeItsBox) {
    open_print_file();
    // boxes_then starts at 1, so a callback that never runs makes the check below fail.
    std::size_t log_lines = 0, boxes_then = 1;
    WARNING(e, "STORED", [&] {
        log_lines = dir.lines("kolvex_error.log").size();
        boxes_then = boxes.shown.size();
    });
    e.io->prt.close();
    EXPECT_EQ(log_lines, kBannerLines + 7);
    EXPECT_EQ(boxes_then, 0u);
    EXPECT_TRUE(holds_at(dir.lines("run.prt"), 0, block(false, "STORED")));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(Messages, NoBoxesWithRunZero) {
    // With RUN 0 no box is shown; ERROR writes its text to standard error instead and still sets
    // IABORT.
    e.files.IRUN = 0;
    WARNING(e, "QUIET");
    ERROR(e, "QUIET TOO");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(e.flags.IABORT, 1);
}

TEST_F(Messages, ALogThatCannotBeWrittenIsNotedNotFatal) {
    // The log cannot be created in a directory that does not exist; this is noted in errlog_failed
    // and does not stop the run.
    e.engine_dir = dir.path().string() + "/missing/";
    WARNING(e, "NOWHERE TO GO");
    EXPECT_TRUE(e.io->errlog_failed);
    EXPECT_EQ(e.flags.IABORT, 0);
    EXPECT_EQ(boxes.shown.size(), 1u);   // the box does not depend on the log
}

TEST(RunDate, TwentyFourCharactersInEnglish) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    // tm_mon counts from 0, so 1 is February; a day below 10 is padded with a blank to keep the
    // text 24 characters long.
    t.tm_mon = 1;
    t.tm_mday = 4;
    t.tm_wday = 0;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(run_date_text(t), "Sun Feb  4 09:05:07 2024");
    t.tm_mon = 11;
    // A two-digit day fills the same two columns, so the length does not change.
    t.tm_mday = 31;
    t.tm_wday = 6;
    t.tm_hour = 23;
    EXPECT_EQ(run_date_text(t), "Sat Dec 31 23:05:07 2024");
    EXPECT_EQ(run_date_text().size(), 24u);
}

TEST(Banner, Records) {
    test::EngineDir dir{false};
    Engine e;
    e.files.FNAME[0] = "/data/garnet.exp";
    {
        rec::AsaFile out;
        ASSERT_TRUE(out.open(dir.file("b.prt").string(), rec::AsaFile::Mode::Replace));
        WRITE_HEADER(e, out);
    }
    auto lines = dir.lines("b.prt");
    ASSERT_EQ(lines.size(), kBannerLines);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(lines[i], "") << i;

    // Every box record is 76 characters: a star, 74 blanks or text, and a star.
    const std::string edge = "*" + std::string(74, ' ') + "*";
    const std::vector<std::string> box = {
        std::string(76, '*'),
        edge,
        edge,
        "*" + std::string(24, ' ') + "    KOLVEX PROGRAM       " + std::string(24, ' ') + " *",
        edge,
        edge,
        "*" + std::string(24, ' ') + "   BASE VERSION 7.30" + std::string(5 + 25, ' ') + "*",
        "*" + std::string(24 + 27 + 23, ' ') + "*",
        "*" + std::string(20, ' ') + "LATEST UPDATE:   14-FEB-2024 " + std::string(25, ' ') + "*",
        edge,
        edge,
        std::string(76, '*'),
    };
    for (std::size_t i = 0; i < box.size(); ++i) {
        EXPECT_EQ(lines[19 + i], box[i]) << "box record " << i + 1;
        EXPECT_EQ(lines[19 + i].size(), 76u) << "box record " << i + 1;
    }
    EXPECT_EQ(lines[31], "");
    // 9 blanks, the 15 characters of "KOLVEX RUN ON: " and the 24-character run date.
    ASSERT_EQ(lines[32].size(), 9u + 15 + 24);
    EXPECT_EQ(lines[32].substr(0, 24), "         KOLVEX RUN ON: ");
    EXPECT_EQ(lines[33], "         EXPERIMENT FILE IS: /data/garnet.exp");
    EXPECT_EQ(lines[34], "");
}

}  // namespace
}  // namespace kolvex

// The configuration reader: keyword rules, values, error codes and the repair
// of format codes.
#include "run/config.h"

#include <gtest/gtest.h>

#include "services/streams.h"
#include "support/engine_dir.h"
#include "support/recording_boxes.h"

namespace kolvex {
namespace {

// Each case pairs a line with the key config_keyword must return. "EXPORT" gives EXP because EXP
// is tried first. Six leading blanks push the keyword to column 7, outside columns 1-6, so that
// line counts as a comment. "EX" is too short to hold any keyword.
TEST(ConfigKeyword, FoundAnywhereInTheFirstSixColumnsInAnyCase) {
    struct Case { const char* line; ConfigKey key; };
    const Case cases[] = {
        {"EXP    a.exp", ConfigKey::EXP},
        {"  EXP a.exp", ConfigKey::EXP},          // anywhere in columns 1-6
        {"exp    a.exp", ConfigKey::EXP},          // lower case
        {"EXPORT a.exp", ConfigKey::EXP},          // EXP is tested first
        {"PRINT  p", ConfigKey::PRINT},
        {"input  i", ConfigKey::INPUT},
        {"OUTPUT o", ConfigKey::OUTPUT},
        {"INFORM 2", ConfigKey::INFORM},
        {"OFORM  2", ConfigKey::OFORM},
        {"Run    1", ConfigKey::RUN},
        {"      EXP a.exp", ConfigKey::None},      // keyword in column 7: a comment
        {"       #### Configuration File", ConfigKey::None},
        {"", ConfigKey::None},
        {"EX", ConfigKey::None},
    };
    // The line is quoted in the failure message so that blank-only and empty cases can be told
    // apart.
    for (const Case& c : cases) EXPECT_EQ(config_keyword(c.line), c.key) << '"' << c.line << '"';
}

// Only the first item decides, so " -1 junk" and "2,3" are Ok. "2x" and "1.0" are one item that is
// not an integer, so they are Bad. " , 5" and " / 5" give Blank. "99999999999" does not fit an int
// and is Bad.
TEST(ConfigValue, FreeFormatIntegers) {
    struct Case { const char* text; FreeInt kind; int value; };
    const Case cases[] = {
        {"  2", FreeInt::Ok, 2},       {"2,3", FreeInt::Ok, 2},      {" -1 junk", FreeInt::Ok, -1},
        {"+4", FreeInt::Ok, 4},        {"", FreeInt::Blank, 99},     {"      ", FreeInt::Blank, 99},
        {" , 5", FreeInt::Blank, 99},  {"1.0", FreeInt::Bad, 99},    {"x", FreeInt::Bad, 99},
        {"2x", FreeInt::Bad, 99},      {"-", FreeInt::Bad, 99},      {"99999999999", FreeInt::Bad, 99},
        {"+-4", FreeInt::Bad, 99},     {" / 5", FreeInt::Blank, 99},
    };
    for (const Case& c : cases) {
        // v starts at 99 so that every Blank and Bad case can show the value left untouched.
        int v = 99;
        EXPECT_EQ(read_free_integer(c.text, v), c.kind) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
}

// The backslash is looked for before the slash. So in "C:\\data/x\\a.prt" the cut falls after
// "x\\", and a slash counts only in a name with no backslash.
TEST(ConfigValue, DirectoryPart) {
    EXPECT_EQ(directory_part("a.prt"), "");
    EXPECT_EQ(directory_part("/data/run/a.prt"), "/data/run/");
    EXPECT_EQ(directory_part("C:\\data\\a.prt"), "C:\\data\\");
    EXPECT_EQ(directory_part("C:\\data/x\\a.prt"), "C:\\data/x\\");   // the last "\" decides
    EXPECT_EQ(directory_part("/data/run/"), "");                      // ends in its separator
}

// An engine whose directory is a fresh temporary directory.
struct ConfigReader : ::testing::Test {
    test::EngineDir dir{false};
    Engine e;
    test::RecordingBoxes& boxes = test::install_recording_boxes(e);
    // engine_dir needs its trailing "/" because the engine joins it directly to file names
    // (engine_dir + kLockName).
    ConfigReader() {
        e.engine_dir = dir.path().string() + "/";
        // Starting at 1 lets a test see a RUN line turn the boxes off, or see that they stay on
        // without one.
        e.files.IRUN = 1;   // as the main program sets it
    }
    int read(const std::string& text) {
        dir.write_config_text(text);
        // -9 is no outcome of the reader, so a call that left ierr alone fails every expectation.
        int ierr = -9;
        READ_CONFIG_FILE(e, ierr);
        return ierr;
    }
};

TEST_F(ConfigReader, EditorsFileReadsWithoutFault) {
    // ILEN[0] is the length of "/x/Sample.exp", which is 13 characters. DIR holds the
    // directory_part of each name: "/x/" for the first name and "" for the bare print name.
    int ierr = read(test::config_text({.exp = "/x/Sample.exp", .print = "Sample.prt", .input = "/x/in.hkl",
                                       .output = "/x/out.hkl", .inform = 2, .oform = 2, .run = 1}));
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(e.files.FNAME[0], "/x/Sample.exp");
    EXPECT_EQ(e.files.ILEN[0], 13);
    EXPECT_EQ(e.files.DIR[0], "/x/");
    EXPECT_EQ(e.files.FNAME[1], "Sample.prt");
    EXPECT_EQ(e.files.DIR[1], "");
    EXPECT_EQ(e.files.INFORM, 2);
    EXPECT_EQ(e.files.OFORM, 2);
    EXPECT_EQ(e.files.IRUN, 1);
}

TEST_F(ConfigReader, ColumnRulesCaseAndLastOccurrence) {
    // Trace: "EXP xxSecond.exp" has its keyword in columns 1-3 and its value from column 7, so
    // "xx" is lost; trailing blanks and CR are dropped, and it wins over First.exp as the later
    // line. The first "INPUT" line has no value, and the later "INPUT  in.int" sets the name.
    int ierr = read("exp    First.exp\n"
                    "EXP xxSecond.exp  \r\n"             // columns 5-6 never belong to the name; CR dropped
                    " print   My Print.prt\n"            // blanks inside a name stay
                    "  print  Lost.prt\n"                // "PRIN" in columns 1-6: not a keyword
                    "INPUT\n"
                    "INPUT  in.int\n"
                    "OUTPUT out.abs\n"
                    "INFORM 1\nOFORM 1\nOFORM\n");       // a blank value leaves the member as it was
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(e.files.FNAME[0], "Second.exp");
    EXPECT_EQ(e.files.FNAME[1], "My Print.prt");
    EXPECT_EQ(e.files.FNAME[2], "in.int");
    EXPECT_EQ(e.files.OFORM, 1);
    EXPECT_EQ(e.files.IRUN, 1);   // no RUN line: boxes stay on
}

// RUN 0 also gives IRUN 0, so 1 is the only value tested here that leaves the boxes on.
TEST_F(ConfigReader, RunValuesOtherThanZeroOrOneSilenceTheBoxes) {
    for (const char* value : {"2", "-1", "0"}) {
        // IRUN is reset on each pass, so each value must clear it by itself.
        e.files.IRUN = 1;
        EXPECT_EQ(read(std::string("RUN    ") + value + "\nINFORM 1\nOFORM 1\n"), 0);
        EXPECT_EQ(e.files.IRUN, 0) << value;
    }
}

TEST_F(ConfigReader, ErrorCodes) {
    const std::string good_names = "EXP    a\nPRINT  b\nINPUT  c\nOUTPUT d\n";
    // "INFORM 1.5" is a read error, and INFORM keeps the 1 of the line before it.
    EXPECT_EQ(read(good_names + "INFORM 1\nINFORM 1.5\nOFORM 1\n"), 2);   // not an integer
    EXPECT_EQ(e.files.INFORM, 1);                                           // and left unchanged
    // 3 and 4 are the top of the INFORM and OFORM ranges, so they are accepted.
    EXPECT_EQ(read(good_names + "INFORM 3\nOFORM 4\n"), 0);
    EXPECT_EQ(read(good_names + "INFORM 4\nOFORM 1\n"), 3);
    EXPECT_EQ(read(good_names + "INFORM 1\nOFORM 5\n"), 4);
    EXPECT_EQ(read(good_names + "INFORM 0\nOFORM 0\n"), 4);   // 4 over 3
    // an unreadable line over both: no repair takes the place of the value that was not read
    EXPECT_EQ(read(good_names + "INFORM 0\nOFORM 0\nRUN    x\n"), 2);
    // The order does not matter: an unreadable RUN line before OFORM still gives 2 over the INFORM
    // range error.
    EXPECT_EQ(read(good_names + "INFORM 0\nRUN    x\nOFORM 1\n"), 2);
    for (const char* value : {"1.0", "x", "99999999999"}) {
        // OFORM is set out of range first. The expected 2 then shows the bad value is reported as
        // unreadable, not as a range error.
        e.files.OFORM = 0;
        EXPECT_EQ(read(good_names + "INFORM 1\nOFORM " + value + "\n"), 2) << value;
        e.files.INFORM = 0;
        EXPECT_EQ(read(good_names + "INFORM " + value + "\nOFORM 1\n"), 2) << value;
    }
}

TEST_F(ConfigReader, OverlongLineIsAReadErrorNotACutName) {
    // "EXP   " fills columns 1-6. 506 name characters bring the line to exactly 512, which is
    // kConfigLineWidth.
    std::string name(506, 'n');                       // columns 7-512: the longest name that fits
    EXPECT_EQ(read("EXP   " + name + "\nINFORM 1\nOFORM 1\n"), 0);
    EXPECT_EQ(e.files.FNAME[0], name);
    // One more character makes 513, and the read fails with 2.
    EXPECT_EQ(read("EXP   " + name + "x\nINFORM 1\nOFORM 1\n"), 2);
    // Afterwards the name is empty, not the name of the previous read: the long line sets nothing.
    EXPECT_EQ(e.files.FNAME[0], "");                  // the long line is not applied
    // A Windows line end does not count against the width.
    EXPECT_EQ(read("EXP   " + name + "\r\nINFORM 1\nOFORM 1\n"), 0);
}

// An empty file left behind would make the next run fail on format number 0.
TEST_F(ConfigReader, AbsentFileIsNotCreated) {
    // The fresh directory holds no configuration file, so the reader must report 1.
    int ierr = -9;
    READ_CONFIG_FILE(e, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_FALSE(dir.exists("kolvex_config.dat"));
}

TEST_F(ConfigReader, FileWithoutKeywordsIsEmpty) {
    // An empty file and a file of comment lines only both hold no keyword line.
    EXPECT_EQ(read(""), 5);
    EXPECT_EQ(read("       #### a comment line\n\n"), 5);
    // A lone RUN line is a keyword line, so code 5 gives way. The format numbers were never set,
    // and 4 is chosen over 3.
    EXPECT_EQ(read("RUN 0\n"), 4);   // a keyword: the format numbers are then missing
}

TEST_F(ConfigReader, UnopenableFileOrUnknownDirectory) {
    // A directory under the configuration name exists but cannot be opened as a file, which gives
    // -1.
    std::filesystem::create_directory(dir.file("kolvex_config.dat"));
    int ierr = -9;
    READ_CONFIG_FILE(e, ierr);
    EXPECT_EQ(ierr, -1);
    // An unknown engine directory gives -1 as well.
    e.engine_dir.clear();
    READ_CONFIG_FILE(e, ierr);
    EXPECT_EQ(ierr, -1);
}

// FIX_FILEFORMAT: the repair by an "hkl" in the name, or a fatal error.
struct FormatRepair : ConfigReader {
    int fix(int inform, int oform, const std::string& input, const std::string& output) {
        e.files.INFORM = inform;
        e.files.OFORM = oform;
        e.files.FNAME[2] = input;
        e.files.FNAME[3] = output;
        // ierr is set as the reader would leave it: 4 when OFORM is outside 1-4, else 3.
        int ierr = (oform < 1 || oform > 4) ? 4 : 3;
        FIX_FILEFORMAT(e, ierr);
        return ierr;
    }
    std::string log() { return dir.read("kolvex_error.log"); }
};

TEST_F(FormatRepair, HklAnywhereInTheInputNameRepairsToFormatTwo) {
    // "hkl" in a directory part of the name is enough. INFORM becomes 2, only a warning box is
    // shown and IABORT stays 0.
    EXPECT_EQ(fix(0, 1, "/data/hkl/run.raw", "out.abs"), 0);
    EXPECT_EQ(e.files.INFORM, 2);
    EXPECT_EQ(e.flags.IABORT, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(boxes.shown[0].fatal);
    EXPECT_EQ(boxes.shown[0].text, "INPUT FORMAT NUMBER     0 NOT RECOGNISED - SET TO HKL FILE");
    EXPECT_NE(log().find("\n    INPUT FORMAT NUMBER     0 NOT RECOGNISED - SET TO HKL FILE\n"), std::string::npos);
}

TEST_F(FormatRepair, HklOutputGetsTheLayoutWithTransmissionFactors) {
    // An hkl output name turns OFORM 7 into 4, not 2.
    EXPECT_EQ(fix(1, 7, "in.int", "out.hkl"), 0);
    EXPECT_EQ(e.files.OFORM, 4);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "OUTPUT FORMAT NUMBER     7 NOT RECOGNISED - SET TO HKL FILE");
}

TEST_F(FormatRepair, UppercaseHKLIsNotAnHklFile) {
    // The match is case-sensitive, so "IN.HKL" is not repaired. INFORM keeps 9, and one fatal box
    // lists the valid codes.
    EXPECT_NE(fix(9, 1, "IN.HKL", "out.abs"), 0);
    EXPECT_EQ(e.flags.IABORT, 1);
    EXPECT_EQ(e.files.INFORM, 9);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].fatal);
    EXPECT_EQ(boxes.shown[0].text, "INPUT FORMAT NUMBER     9 NOT RECOGNISED - VALID INFORM: 1 FOUR-CIRCLE ANGLES "
                                   "LISTING, 2 SHELX HKL WITH DIRECTION COSINES, 3 RAW, READ AS 2");
}

TEST_F(FormatRepair, BothCodesAreExaminedInputFirst) {
    // The input code is handled first and repaired with a warning. The output code 0 with
    // "out.abs" is then fatal, in a second box.
    EXPECT_NE(fix(0, 0, "in.hkl", "out.abs"), 0);    // input repaired, output fatal
    EXPECT_EQ(e.files.INFORM, 2);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_FALSE(boxes.shown[0].fatal);
    EXPECT_EQ(boxes.shown[1].text, "OUTPUT FORMAT NUMBER     0 NOT RECOGNISED - VALID OFORM: 1 F AND SIGMA(F) WITH "
                                   "THE FOUR ANGLES, 2 SHELX HKL WITH DIRECTION COSINES, 3 RAW, AS 2, 4 AS 2 WITH FOUR "
                                   "TRANSMISSION FACTORS");
    EXPECT_EQ(e.flags.IABORT, 1);
}

TEST_F(ConfigReader, WrittenConfigurationReadsBack) {
    e.files.FNAME = {"a.exp", "/p/b.prt", "c.hkl", "d.hkl"};
    e.files.INFORM = 2;
    e.files.OFORM = 4;
    e.files.IRUN = 0;
    int ierr = -9;
    WRITE_CONFIG_FILE(e, ierr);
    ASSERT_EQ(ierr, 0);
    auto lines = dir.lines("kolvex_config.dat");
    // Ten lines are written. The first starts with six blanks, so the reader takes it as a
    // comment.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "      This is the configuration file for Kolvex");
    EXPECT_EQ(lines[3], "RUN    0");
    EXPECT_EQ(lines[5], "PRINT  /p/b.prt");
    EXPECT_EQ(lines[9], "OFORM  4");
    Engine back;
    // A fresh engine with the same directory reads the file just written, which checks the round
    // trip.
    back.engine_dir = e.engine_dir;
    READ_CONFIG_FILE(back, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(back.files.FNAME, e.files.FNAME);
    EXPECT_EQ(back.files.OFORM, 4);
    EXPECT_EQ(back.files.IRUN, 0);
}

}  // namespace
}  // namespace kolvex

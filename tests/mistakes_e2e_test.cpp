// The slips a new user makes with the run's files, end to end: each ends the
// run in order, and its message names the file and the system's reason, or
// the format in use and the line read, so that the fix is plain.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/engine_dir.h"
#include "support/process_run.h"
#include "support/texts.h"

namespace {

namespace fs = std::filesystem;
using kolvex::test::Config;
using kolvex::test::EngineDir;

const std::string kFormats =
    " (VALID: 1 FOUR-CIRCLE ANGLES LISTING, 2 SHELX HKL WITH DIRECTION COSINES, 3 RAW, READ AS 2)";
const std::string kListingLine =
    "  1  0  0  7.5034  0.0000 -30.406  13.958     250.000  12.000     10          0";
const char* const kNotText =
    "Kolvex_config.dat file holds no line Kolvex can read as text (a UTF-16 or binary file): "
    "save it as plain text (ASCII or UTF-8)";
// A line far longer than any valid one: megabytes, not the 80 or 512 columns read.
const std::string kMegabytes(4 << 20, '7');

// One run of the cell-only experiment on the reflections of the output
// fixtures, changed by a case before it starts.
struct Attempt {
    EngineDir dir;
    Config config{.exp = "run.exp", .print = "run.prt", .input = "in.hkl", .output = "out.hkl", .inform = 2,
                  .oform = 2};
    std::string cwd;               // working directory below the engine's; empty: the engine's own
    bool write_config = true;
    Attempt() {
        dir.copy_fixture("outputs/nomodel.exp", "run.exp");
        dir.copy_fixture("outputs/refl.hkl", "in.hkl");
    }
    std::string at(const std::string& name) const { return dir.path().string() + "/" + name; }
};

struct Case {
    const char* slip;
    std::function<void(Attempt&)> make;
    std::function<std::string(const Attempt&)> message;   // all of it reaches standard error or the log
    bool fatal = true;
};

// Runs the engine on the case's slip: the run ends in order with the message.
void expect_message(const Case& c) {
    SCOPED_TRACE(c.slip);
    Attempt s;
    c.make(s);
    if (s.write_config) s.dir.write_config(s.config);
    kolvex::test::ProcessOptions options;
    options.cwd = s.dir.file(s.cwd);
    options.drop_display = true;
    const kolvex::test::ProcessRun r = kolvex::test::run_process({s.dir.engine().string()}, options);
    EXPECT_EQ(r.status, c.fatal ? 1 : 0) << r.stderr_text;
    EXPECT_FALSE(s.dir.exists("kolvex.lck"));
    const std::string message = c.message(s);
    EXPECT_LE(message.size(), 256u);
    const std::string seen = r.stderr_text + (s.dir.exists("kolvex_error.log") ? s.dir.read("kolvex_error.log") : "");
    EXPECT_NE(seen.find(message), std::string::npos) << "expected: " << message << "\nseen:\n" << seen;
}

// A full disk, as the device that takes no byte shows it.
TEST(Mistakes, FullDiskMessageNamesTheFileAndTheReason) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full, the device that shows a full disk";
    const Case cases[] = {
        {"output on a full disk",
         [](Attempt& s) {
             fs::create_symlink("/dev/full", s.dir.file("full.hkl"));
             s.config.output = "full.hkl";
         },
         [](const Attempt&) { return "Error writing output data file full.hkl: No space left on device"; }},
        {"print file on a full disk", [](Attempt& s) { s.config.print = "/dev/full"; },
         [](const Attempt&) { return "Error writing print file /dev/full: No space left on device"; }},
    };
    for (const Case& c : cases) expect_message(c);
}

TEST(Mistakes, EachMessageNamesTheFileAndTheReason) {
    const Case cases[] = {
        {"experiment file name misspelt", [](Attempt& s) { s.config.exp = "smal.exp"; },
         [](const Attempt&) { return "Error opening exp file smal.exp: No such file or directory"; }},
        {"no EXP line", [](Attempt& s) { s.config.exp.clear(); },
         [](const Attempt&) { return "Error opening exp file: no file is named on the EXP line of kolvex_config.dat"; }},
        {"print file in a directory not yet made", [](Attempt& s) { s.config.print = "results/run.prt"; },
         [](const Attempt&) { return "Error opening print file results/run.prt: No such file or directory"; }},
        {"input file absent", [](Attempt& s) { s.config.input = "in.int"; },
         [](const Attempt&) { return "Error opening input data file in.int: No such file or directory"; }},
        {"output named after a directory",
         [](Attempt& s) {
             fs::create_directory(s.dir.file("results"));
             s.config.output = "results";
         },
         [](const Attempt&) { return "Error opening output data file results: Is a directory"; }},
        {"CIF file name taken by a directory", [](Attempt& s) { fs::create_directory(s.dir.file("out_kolvex.cif")); },
         [](const Attempt&) { return "ERROR OPENING CIF FILE out_kolvex.cif - NOT WRITTEN: Is a directory"; },
         false},
        {"configuration written into the working directory",
         [](Attempt& s) {
             fs::create_directory(s.dir.file("work"));
             s.dir.write("work/kolvex_config.dat", kolvex::test::config_text(s.config));
             s.cwd = "work";
             s.write_config = false;
         },
         [](const Attempt& s) {
             return "Kolvex_config.dat file not found in " + s.at("") +
                    ": the file kolvex_config.dat must lie beside the program; the kolvex_config.dat in the "
                    "working directory " + s.at("work") + " is not read";
         }},
        {"configuration file is a directory",
         [](Attempt& s) {
             fs::create_directory(s.dir.file("kolvex_config.dat"));
             s.write_config = false;
         },
         [](const Attempt& s) { return "Cannot open Kolvex_config.dat file " + s.at("kolvex_config.dat") + ": Is a directory"; }},
        {"input format out of range",
         [](Attempt& s) {
             s.config.inform = 4;   // a name holding "hkl" would have it repaired
             s.dir.copy_fixture("outputs/refl.hkl", "refl.dat");
             s.config.input = "refl.dat";
         },
         [](const Attempt&) {
             return "INPUT FORMAT NUMBER     4 NOT RECOGNISED - VALID INFORM: 1 FOUR-CIRCLE ANGLES LISTING, "
                         "2 SHELX HKL WITH DIRECTION COSINES, 3 RAW, READ AS 2";
         }},
        {"angles listing read as SHELX hkl", [](Attempt& s) { s.dir.write("in.hkl", kListingLine + "\n"); },
         [](const Attempt&) {
             return "ERROR READING    1TH LINE OF DATAFILE: FORMAT OF INDICES WRONG - INFORM 2, LINE '" +
                    kListingLine + "'" + kFormats;
         }},
        {"hkl file without direction cosines",
         [](Attempt& s) { s.dir.write("in.hkl", "   1   0   0  250.00   12.00   2\n"); },
         [](const Attempt&) {
             return "DIRN COSINES MISSING ON     1TH REFLECTION, HKL =     1    0    0 ON LINE 1 OF THE REFLECTION "
                    "FILE - INFORM 2, LINE "
                    "'   1   0   0  250.00   12.00   2'" + kFormats;
         }},
        {"input format 3 with a line it cannot read",
         [](Attempt& s) {
             s.config.inform = 3;
             s.dir.write("in.hkl", "   1   0   0  250.00   12.00   x 0.06543\n");
         },
         [](const Attempt&) {
             return "ERROR READING REFLECTION FILE AFTER REFLECTION NO.    1 - INFORM 3, LINE "
                    "'   1   0   0  250.00   12.00   x 0.06543'" + kFormats;
         }},
        // A configuration that is not text holds no keyword the engine can
        // find; neither file is "empty", and a binary file's long lines are
        // not the reason.
        {"configuration saved as UTF-16",
         [](Attempt& s) {
             std::string utf16 = "\xFF\xFE";
             for (char c : kolvex::test::config_text(s.config)) utf16 += std::string{c, '\0'};
             s.dir.write("kolvex_config.dat", utf16);
             s.write_config = false;
         },
         [](const Attempt&) { return kNotText; }},
        {"configuration file is a program",
         [](Attempt& s) {
             s.dir.write("kolvex_config.dat", s.dir.read("kolvex"));
             s.write_config = false;
         },
         [](const Attempt&) { return kNotText; }},
        {"binary file holding a keyword and a long line by chance",
         [](Attempt& s) {
             const std::string nul(1, '\0');
             s.dir.write("kolvex_config.dat", "\x7F" "ELF\x02\x01" + nul + nul + "\nEXPERIMENT FILE IS: %s" + nul +
                                                  "usage" + nul + "\n" + std::string(600, '\x90') + "\n");
             s.write_config = false;
         },
         [](const Attempt&) { return kNotText; }},
        {"NUL character in a file name",
         [](Attempt& s) {
             s.dir.write("kolvex_config.dat", kolvex::test::config_text(s.config) + "OUTPUT out" + std::string(1, '\0') +
                                                  ".hkl\n");
             s.write_config = false;
         },
         [](const Attempt&) {
             return "Error reading Kolvex_config.dat file: line 12: the file name holds a NUL character (byte 0)";
         }},
        // A cell type that is none: the run goes on without the cell's correction, and says so.
        {"DAC type mistyped",
         [](Attempt& s) { s.dir.write("run.exp", s.dir.read("run.exp") + "DAC TYPE 7\n"); },
         [](const Attempt&) {
             return "DAC TYPE 7 IS NOT 0 TO 5: TYPE 0 TAKEN, NO DIAMOND-ANVIL CELL CORRECTIONS WILL BE MADE";
         },
         false},
        // Lines of any length are read no further than the longest valid one,
        // and get the message of a line too long.
        {"configuration line of megabytes",
         [](Attempt& s) {
             s.dir.write("kolvex_config.dat", "EXP    " + kMegabytes + "\n" + kolvex::test::config_text(s.config));
             s.write_config = false;
         },
         [](const Attempt&) { return "Error reading Kolvex_config.dat file: line 1: longer than 512 characters"; }},
        {"experiment line of megabytes",
         [](Attempt& s) { s.dir.write("run.exp", s.dir.read("run.exp") + "SCALE  1." + kMegabytes + "\n"); },
         [](const Attempt&) {
             return "EXP FILE LINE LONGER THAN 80 COLUMNS: LINE 8:  SCALE  1." + kMegabytes.substr(0, 71) +
                    "  - EXP FILE run.exp";
         }},
    };
    for (const Case& c : cases) expect_message(c);
}

// Files that would change the data without a word: a reflection line cut
// inside its direction cosines, a card behind a '#', a file saved as UTF-16
// or not text at all, angles that the input does not hold. Each is named,
// with the file and the line.
TEST(Mistakes, DataThatWouldChangeUnseenIsNamed) {
    using kolvex::test::example;
    auto utf16 = [](const std::string& text, bool mark) {
        std::string out = mark ? "\xFF\xFE" : "";
        for (char c : text) out += std::string{c, '\0'};
        return out;
    };
    // line 100 of the high-pressure example cut at column 72, in its sixth cosine
    static const std::string hp_hkl = example("highpressure/hp.hkl");
    static const std::size_t line_100 = [] {
        std::size_t at = 0;
        for (int i = 1; i < 100; ++i) at = hp_hkl.find('\n', at) + 1;
        return at;
    }();
    static const std::string hp_line_100 = hp_hkl.substr(line_100, 72);
    const Case cases[] = {
        {"hkl line cut at column 72",
         [](Attempt& s) {
             s.dir.write("run.exp", example("highpressure/hp.exp"));
             std::string hkl = hp_hkl;
             hkl.erase(line_100 + 72, hkl.find('\n', line_100) - line_100 - 72);
             s.dir.write("in.hkl", hkl);
         },
         [](const Attempt&) {
             return "DIRN COSINE 6 (COLUMNS 73-80) MISSING ON LINE 100 OF THE REFLECTION FILE, HKL =     1   -1    9 - "
                    "LINE '" + hp_line_100 + "'";
         }},
        // read as a WAVE card and as a UB line, which cannot be read
        {"WAVE card mistyped with UB in front",
         [](Attempt& s) { s.dir.write("run.exp", kolvex::test::replaced(s.dir.read("run.exp"), "WAVE   MO", "UBWAVE MO")); },
         [](const Attempt&) {
             return "  ERROR READING EXPERIMENT DATA FILE: LINE 2  STRING WAS: UBWAVE MO  - EXP FILE run.exp";
         }},
        // read once the last card is, and still named by its own line
        {"CONTENTS card with Z in words",
         [](Attempt& s) { s.dir.write("run.exp", s.dir.read("run.exp") + "CONTENTS SI Z=eight\n"); },
         [](const Attempt&) {
             return "Z IS NOT A NUMBER ON CONTENTS CARD: LINE 8:  CONTENTS SI Z=EIGHT  - EXP FILE run.exp";
         }},
        {"face card with a comment after it",
         [](Attempt& s) {
             s.dir.write("run.exp", kolvex::test::replaced(example("small/small.exp"), "KOLVEX FACE  1  0  0  60.0",
                                                           "KOLVEX FACE  1  0  0  60.0   # front face"));
             s.dir.write("in.int", example("small/small.int"));
             s.config.input = "in.int";
             s.config.inform = 1;
             s.config.run = 1;   // the whole warning in its box, on standard error
         },
         [](const Attempt&) {
             return "CARD NOT READ, '#' MAKES THE WHOLE LINE A COMMENT: LINE 9:  KOLVEX FACE  1  0  0  60.0   # front "
                    "face  - EXP FILE run.exp";
         },
         false},
        {"experiment file saved as UTF-16",
         [&](Attempt& s) { s.dir.write("run.exp", utf16(s.dir.read("run.exp"), true)); },
         [](const Attempt&) {
             return "EXP FILE HOLDS NO LINE KOLVEX CAN READ AS TEXT (A UTF-16 OR BINARY FILE): run.exp: SAVE IT AS "
                    "PLAIN TEXT (ASCII OR UTF-8)";
         }},
        {"experiment file saved as UTF-16 without its mark",
         [&](Attempt& s) { s.dir.write("run.exp", utf16(s.dir.read("run.exp"), false)); },
         [](const Attempt&) {
             return "EXP FILE HOLDS NO LINE KOLVEX CAN READ AS TEXT (A UTF-16 OR BINARY FILE): run.exp";
         }},
        {"experiment file is a program",
         [](Attempt& s) {
             s.dir.write("program.exp", s.dir.read("kolvex"));
             s.config.exp = "program.exp";
         },
         [](const Attempt&) {
             return "EXP FILE HOLDS NO LINE KOLVEX CAN READ AS TEXT (A UTF-16 OR BINARY FILE): program.exp";
         }},
        {"experiment file empty", [](Attempt& s) { s.dir.write("run.exp", ""); },
         [](const Attempt&) { return "EXP FILE run.exp IS EMPTY: IT HOLDS NO CARDS"; }},
        {"reflection file saved as UTF-16",
         [&](Attempt& s) { s.dir.write("in.hkl", utf16(s.dir.read("in.hkl"), true)); },
         [](const Attempt&) {
             return "REFLECTION FILE IS NOT PLAIN TEXT (A UTF-16 OR BINARY FILE): in.hkl: SAVE IT AS PLAIN TEXT "
                    "(ASCII OR UTF-8)";
         }},
        {"angles listing saved as UTF-16 without its mark",
         [&](Attempt& s) {
             s.dir.write("run.exp", example("small/small.exp"));
             s.dir.write("in.int", utf16(example("small/small.int"), false));
             s.config.input = "in.int";
             s.config.inform = 1;
         },
         [](const Attempt&) { return "REFLECTION FILE IS NOT PLAIN TEXT (A UTF-16 OR BINARY FILE): in.int"; }},
        {"output format 1 from an hkl file", [](Attempt& s) { s.config.oform = 1; },
         [](const Attempt&) { return "OMEGA, CHI AND PHI ARE NOT IN INPUT FORMAT 2: OUTPUT FORMAT 1 WRITES THEM AS 0.00"; },
         false},
        // a text file but for one NUL byte: refused, and said so
        {"configuration with a NUL byte in a comment line",
         [](Attempt& s) {
             s.dir.write("kolvex_config.dat", "       #### written by hand" + std::string(1, '\0') + "\n" +
                                                  kolvex::test::config_text(s.config));
             s.write_config = false;
         },
         [](const Attempt&) {
             return "Kolvex_config.dat file is not plain text: line 1 holds a NUL byte (byte 0), which no text file "
                    "holds: remove it, or save the file as plain text (ASCII or UTF-8)";
         }},
    };
    for (const Case& c : cases) expect_message(c);
}

}  // namespace

// Writing records: a table of layouts and values, checked against hand-made
// records and, where gfortran is installed, against what a Fortran program
// writes for the same table.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>

#include "fixed_format.h"
#include "support/process_run.h"
#include "support/temp_dir.h"

namespace {

using rec::Value;
using Records = std::vector<std::string>;

// One row of the table: the name doubles as the test's name, the values are consumed left to right
// by the layout's data descriptors, and each string in expected is one whole record.
struct Case {
    const char* name;
    std::string layout;
    std::vector<Value> values;
    Records expected;  // empty: checked against the Fortran compiler only
};

// Non-finite values, used to check how F and E fields spell NaN and the infinities, and when the
// word does not fit.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Spells a run of n spaces, so long records padded with blanks stay readable in the table.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Built once on first call and shared by the hand-made suite and the gfortran oracle, so every row
// is checked by both where gfortran exists; the oracle also relies on the rows keeping this order.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        // Fixed-point fields: leading zero only where there is room, rounding, overflow.
        {"zero_before_point_when_room", "(F5.2)", {0.5}, {" 0.50"}},
        {"zero_before_point_dropped", "(F4.2)", {-0.5}, {"-.50"}},
        {"no_room_even_without_zero", "(F3.2)", {-0.5}, {"***"}},
        {"d0_keeps_point", "(F7.0)", {150000.0}, {"150000."}},
        {"d0_keeps_zero", "(F3.0,F3.0,F2.0,F1.0)", {0.4, -0.4, -0.4, 0.4}, {" 0.-0.***"}},
        {"exact_ties_go_to_even", "(3F5.2)", {0.125, 0.375, 2.675}, {" 0.12 0.38 2.67"}},
        {"negative_rounding_to_zero_keeps_sign", "(2F6.2)", {-0.0, -0.001}, {" -0.00 -0.00"}},
        {"rounding_carries_into_new_digit", "(F5.2,F4.2)", {9.996, 9.996}, {"10.00****"}},
        {"too_large_is_asterisks", "(F6.2,F8.2)", {12345.0, 1e300}, {"********"
                                                                     "******"}},
        {"large_value_exact_digits", "(F25.3)", {1e20}, {"100000000000000000000.000"}},
        {"nan_and_infinities", "(F5.1,F2.1,F5.1,F3.1,F9.1,F10.1)", {kNaN, kNaN, kInf, -kInf, -kInf, kInf},
         {"  NaN**  Inf***-Infinity  Infinity"}},
        {"exponent_fields", "(E12.4,E12.4,E9.4,E8.1,E7.1,E12.4)", {1234.5, -1234.5e-200, 1234.5, -0.04, -0.04, 0.0},
         {"  0.1234E+04 -0.1235-196.1234E+04-0.4E-01-.4E-01  0.0000E+00"}},
        // Integer fields.
        {"integer_overflow_is_asterisks", "(I3,I3,I3,I3)", {1000LL, -99LL, -100LL, 999LL}, {"***-99***999"}},
        {"minimum_digits", "(I5.3,I3.0,I3.2,I3.3,I2.2,':',I2.2)", {7LL, 0LL, -5LL, -5LL, 9LL, 5LL},
         {"  007   -05***09:05"}},
        // Text fields.
        {"text_cut_to_leftmost", "(A3)", {std::string("abcdef")}, {"abc"}},
        {"short_text_right_aligned", "(A8)", {std::string("abc")}, {"     abc"}},
        {"text_at_own_length", "('[',A,']')", {std::string("a b ")}, {"[a b ]"}},
        {"empty_text_after_skip", "(A,5X,A)", {std::string("["), std::string()}, {"[     "}},
        // Skips and literals.
        {"trailing_skip_writes_nothing", "(I3,5X)", {1LL}, {"  1"}},
        {"quotes_inside_literals", "('It''s',A,\"say \"\"hi\"\"\")", {std::string("!")}, {"It's!say \"hi\""}},
        {"double_quoted_literal", "(F6.1,\"   0.0   \",F6.1)", {1.0, -2.25}, {"   1.0   0.0     -2.2"}},
        {"repeated_literal_group", "(' *',74(' '),'*'/)", {}, {" *" + blanks(74) + "*", ""}},
        // Records: slashes at begin, middle and end.
        {"data_files_banner", "(/A25,'****** DATA FILES*********',A25/)",
         {std::string("====="), std::string("=====")},
         {"", blanks(20) + "=====****** DATA FILES*********" + blanks(20) + "=====", ""}},
        {"warning_block", "(//'*****WARNING:'/5X,A//'*****PROGRAM WILL CONTINUE'/)", {std::string("DISK FULL")},
         {"", "", "*****WARNING:", "     DISK FULL", "", "*****PROGRAM WILL CONTINUE", ""}},
        {"only_slash", "(/)", {}, {"", ""}},
        {"no_values_empty_record", "(A)", {}, {""}},
        {"commas_around_slashes", "(/,/,3('*'))", {}, {"", "", "***"}},
        // Running out of values: literals up to the next data descriptor.
        {"stop_at_first_field_without_value", "(I3,'lit',I3,'more')", {1LL}, {"  1lit"}},
        {"stop_before_skip_and_field", "(2(I2,1X),I2)", {1LL}, {" 1"}},
        // Repeat counts, groups and reversion.
        {"reflection_input_layout", "3I3, 2F8.4, 2F8.3, F12.3, F8.3, F7.0, 2X, 6A1, I3",
         {1LL, -2LL, 3LL, 20.1234, -10.5, 45.0, 180.0, 12345.678, 12.5, 1234.0, std::string("A"), std::string("R"),
          std::string(" "), std::string(""), std::string("xy"), std::string("Z"), 0LL},
         {"  1 -2  3 20.1234-10.5000  45.000 180.000   12345.678  12.500  1234.  AR  xZ  0"}},
        {"hkl_with_cosines", "(3I4,2F8.2,I4,6F8.5)", {1LL, 2LL, 3LL, 1234.5, 12.25, 1LL, 0.5, -0.5, 0.1, -0.1, 1.0, 0.0},
         {"   1   2   3 1234.50   12.25   1 0.50000-0.50000 0.10000-0.10000 1.00000 0.00000"}},
        {"reversion_to_start", "(3I4)", {1LL, 2LL, 3LL, 4LL, 5LL}, {"   1   2   3", "   4   5"}},
        {"reversion_to_last_group", "(I4,2(I2,I3))", {1LL, 2LL, 3LL, 4LL, 5LL, 6LL, 7LL},
         {"   1 2  3 4  5", " 6  7"}},
        {"reversion_with_nested_group", "(I4,2(I2,(I3,I1)))",
         {1LL, 2LL, 3LL, 4LL, 5LL, 6LL, 7LL, 8LL, 9LL, 10LL}, {"   1 2  34 5  67", " 8  9*"}},
        {"reversion_keeps_leading_literal", "('#',1X,2(I2))", {1LL, 2LL, 3LL, 4LL, 5LL}, {"#  1 2", " 3 4", " 5"}},
        {"blanks_and_lower_case", "( 2x , i3 ,f6 . 2)", {5LL, 1.5}, {"    5  1.50"}},
        {"unit_cell_block", "(/5X,'  UNIT CELL FROM UB: ',3F10.5/5X,'                     ',3F10.5,'  VOL = ',F10.4)",
         {5.0, 6.0, 7.0, 90.0, 95.5, 120.0, 1234.56789}, {}},
        {"summary_header", "(/,I7,' REFLECTIONS ARE OBSERVED AT ',F4.1,' I/SIGI',/,I7,' REFLECTIONS ARE UNOBSERVED AT ',F4.1,' I/SIGI')",
         {1234LL, 3.0, 56LL, 3.0}, {}},
    };
    return table;
}

// Found by argument-dependent lookup in gtest, so a failing parameter prints as its name and
// layout instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << ": " << c.layout; }

// Stateless fixture; each instantiated test receives one Case through GetParam.
class FormatTable : public ::testing::TestWithParam<Case> {};

// Keeps only rows with expected records; rows with an empty expected list, such as unit_cell_block
// and summary_header, are compared with gfortran output alone.
std::vector<Case> hand_made() {
    std::vector<Case> out;
    for (const Case& c : cases())
        if (!c.expected.empty()) out.push_back(c);
    return out;
}

TEST_P(FormatTable, MatchesHandMadeRecords) {
    const Case& c = GetParam();
    EXPECT_EQ(rec::format(c.layout, c.values), c.expected) << c.layout;
}

// Each test is named after its row, so the names must stay unique and made only of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Records, FormatTable, ::testing::ValuesIn(hand_made()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The same table written by a Fortran program ----

std::string fortran_string(const std::string& s, char quote) {
    // Encloses s in the given quote and doubles every quote inside it, as a Fortran character
    // constant needs; with a single quote, It's becomes 'It''s'.
    std::string out(1, quote);
    for (char c : s) {
        out += c;
        if (c == quote) out += quote;
    }
    return out + quote;
}

// Integers get the _8 kind suffix, so they are 8-byte like long long; doubles are passed as their
// bit pattern through transfer, so gfortran formats exactly the same double with no decimal
// literal to round; texts become single-quoted constants.
std::string fortran_value(const Value& v) {
    if (auto i = std::get_if<long long>(&v)) return std::to_string(*i) + "_8";
    if (auto x = std::get_if<double>(&v)) {  // the exact bits, NaN and -0.0 included
        auto bits = std::bit_cast<std::int64_t>(*x);
        // The most negative 64-bit value cannot be written as a negated literal, because
        // 9223372036854775808 overflows the positive range, so it is built as -max-1; this is
        // exactly the bit pattern of -0.0, the sign bit alone.
        std::string literal = bits == std::numeric_limits<std::int64_t>::min()
                                  ? "(-9223372036854775807_8-1_8)"
                                  : std::to_string(bits) + "_8";
        return "transfer(" + literal + ", 1d0)";
    }
    return fortran_string(std::get<std::string>(v), '\'');
}

// Printed alone before each case's output, so the output can be split per case even when a case
// writes no records or only empty ones.
constexpr const char* kCaseMark = "@@case";

// For each case, in table order, the program writes the mark with (A) and then makes one write
// with the case's layout and values.
std::string fortran_program() {
    std::ostringstream f;
    f << "program records_oracle\n";
    for (const Case& c : cases()) {
        f << "write(*,'(A)') '" << kCaseMark << "'\n";
        // Fortran wants the parentheses that our layouts may leave out.
        std::string layout = c.layout.front() == '(' ? c.layout : "(" + c.layout + ")";
        // The layout becomes a double-quoted constant, so single-quoted literals inside it pass
        // through unchanged and only double quotes are doubled.
        f << "write(*," << fortran_string(layout, '"') << ")";
        // Values follow the format after a space and are separated by commas; a case without
        // values gets an empty output list.
        for (std::size_t i = 0; i < c.values.size(); ++i) f << (i ? ", " : " ") << fortran_value(c.values[i]);
        f << "\n";
    }
    f << "end program\n";
    return f.str();
}

// Runs a program without a shell, standard output into a file; true on exit 0.
bool run(const std::vector<std::string>& argv, const std::filesystem::path& out) {
    kolvex::test::ProcessOptions options;
    options.limit = std::chrono::seconds(300);   // compiling the program takes a while
    const kolvex::test::ProcessRun r = kolvex::test::run_process(argv, options);
    // Standard output is saved before the status is checked, so the file exists even when the run
    // fails.
    std::ofstream(out, std::ios::binary) << r.stdout_text;
    return r.status == 0;
}

TEST(FormatOracle, TableMatchesGfortran) {
#ifndef KOLVEX_GFORTRAN
    GTEST_SKIP() << "gfortran not found at configure time";
#else
    const kolvex::test::TempDir temp("records_oracle");
    const std::filesystem::path& dir = temp.path();
    std::ofstream(dir / "oracle.f90") << fortran_program();
    // -ffree-line-length-none lifts gfortran's free-form line length limit, which the generated
    // write statements with long layouts and many values can exceed; a failed compile stops the
    // test here.
    ASSERT_TRUE(run({KOLVEX_GFORTRAN, "-ffree-line-length-none", "-o", (dir / "oracle").string(),
                     (dir / "oracle.f90").string()},
                    dir / "compile.log"));
    ASSERT_TRUE(run({(dir / "oracle").string()}, dir / "out.txt"));

    std::vector<Records> written;
    std::ifstream in(dir / "out.txt");
    // Each mark opens a new record list and every following line goes into it; lines before the
    // first mark are dropped, and a layout like (/) shows up as two empty lines.
    for (std::string line; std::getline(in, line);) {
        if (line == kCaseMark) written.emplace_back();
        else if (!written.empty()) written.back().push_back(line);
    }
    // Equal counts let index i pair with case i; fewer marks mean the program stopped before the
    // end of the table.
    ASSERT_EQ(written.size(), cases().size());
    for (std::size_t i = 0; i < cases().size(); ++i)
        EXPECT_EQ(rec::format(cases()[i].layout, cases()[i].values), written[i]) << cases()[i].name;
#endif
}

// ---- Blocks: one record written into a text variable of fixed length ----

struct BlockCase {
    // One internal write into a character variable of width columns; expected is the whole
    // variable, trailing blanks included.
    const char* name;
    std::string layout;
    std::vector<Value> values;
    std::size_t width;
    std::string expected;
};

// Built once; the offline check and the gfortran check below both read it in this order.
const std::vector<BlockCase>& block_cases() {
    static const std::vector<BlockCase> table = {
        // the listing's intensity block: its final blank belongs to the block
        {"trailing_skip_is_kept", "(F10.2,F9.2,2F8.3,F6.3,1X)", {1234.5, 12.25, 0.5, 1.25, 0.75}, 42,
         "   1234.50    12.25   0.500   1.250 0.750 "},
        // the listing's anvil block
        {"anvil_block", "(F6.2,'[',I1,']',F6.2,'[',I1,']',3F6.3,1X)", {12.34, 1LL, 7.5, 2LL, 0.5, 1.0, 0.25}, 37,
         " 12.34[1]  7.50[2] 0.500 1.000 0.250 "},
        {"block_wider_than_layout", "(I3)", {7LL}, 6, "  7   "},
        {"block_exactly_filled", "(2F7.2)", {1.0, -2.0}, 14, "   1.00  -2.00"},
    };
    return table;
}

// Each block is padded with blanks to its width; the last check shows that a layout needing more
// columns than the block, I4 in 3, throws instead of being cut.
TEST(FormatBlock, FillsItsPositions) {
    for (const BlockCase& c : block_cases())
        EXPECT_EQ(rec::format_block(c.layout, c.values, c.width), c.expected) << c.name;
    EXPECT_THROW(rec::format_block("(I4)", {1LL}, 3), std::invalid_argument);
}

// The program declares one character variable per case, writes into it with the case's layout,
// then prints it with (A), which prints its full length, trailing blanks included.
TEST(FormatOracle, BlocksMatchGfortranInternalWrites) {
#ifndef KOLVEX_GFORTRAN
    GTEST_SKIP() << "gfortran not found at configure time";
#else
    namespace fs = std::filesystem;
    std::ostringstream f;
    f << "program block_oracle\n";
    for (std::size_t i = 0; i < block_cases().size(); ++i)
        f << "character(len=" << block_cases()[i].width << ") :: b" << i << "\n";
    for (std::size_t i = 0; i < block_cases().size(); ++i) {
        const BlockCase& c = block_cases()[i];
        // Block layouts are passed as they stand, since every row here already has its
        // parentheses.
        f << "write(b" << i << "," << fortran_string(c.layout, '"') << ")";
        for (std::size_t v = 0; v < c.values.size(); ++v) f << (v ? ", " : " ") << fortran_value(c.values[v]);
        f << "\nwrite(*,'(A)') b" << i << "\n";
    }
    f << "end program\n";
    // mkdtemp replaces the XXXXXX in place with unique characters, which is why it gets the
    // writable buffer of the string; it returns null on failure.
    std::string dir_template = (fs::temp_directory_path() / "block_oracle_XXXXXX").string();
    ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
    fs::path dir = dir_template;
    std::ofstream(dir / "oracle.f90") << f.str();
    ASSERT_TRUE(run({KOLVEX_GFORTRAN, "-ffree-line-length-none", "-o", (dir / "oracle").string(),
                     (dir / "oracle.f90").string()},
                    dir / "compile.log"));
    ASSERT_TRUE(run({(dir / "oracle").string()}, dir / "out.txt"));
    std::ifstream in(dir / "out.txt");
    // getline removes only the newline, so the trailing blanks the comparison depends on survive.
    for (const BlockCase& c : block_cases()) {
        std::string line;
        ASSERT_TRUE(std::getline(in, line)) << c.name;
        EXPECT_EQ(rec::format_block(c.layout, c.values, c.width), line) << c.name;
    }
    // Reached only when every ASSERT above passed; an earlier failure returns and leaves the
    // directory in place.
    fs::remove_all(dir);
#endif
}

// ---- Behaviour outside the Fortran table ----

TEST(Format, IntegerValueInRealField) {
    // Integer values are accepted by real fields: 3 in F6.2 gives "  3.00", and -2 in E10.3 gives
    // "-0.200E+01".
    EXPECT_EQ(rec::format1("(F6.2,E10.3)", {3LL, -2LL}), "  3.00-0.200E+01");
}

// A Layout parsed once and kept in a static serves repeated calls of both format and format1 with
// the same results as a layout string.
TEST(Format, KeptLayoutGivesSameRecords) {
    static const rec::Layout kLine("(3I4,1X,F7.2)");
    EXPECT_EQ(rec::format(kLine, {1LL, 2LL, 3LL, 4.5}), Records{"   1   2   3    4.50"});
    EXPECT_EQ(rec::format1(kLine, {-1LL, -2LL, -3LL, -4.5}), "  -1  -2  -3   -4.50");
}

TEST(Format, FaultsOfTheCallingCodeThrow) {
    // Each entry is either a malformed layout or a value of the wrong kind for its descriptor, and
    // every one must throw invalid_argument.
    const std::vector<std::pair<std::string, std::vector<Value>>> bad = {
        {"(I3", {1LL}},              // unbalanced
        {"(F8)", {1.0}},             // no decimals
        {"(Q5)", {1LL}},             // unknown descriptor
        {"('abc)", {}},              // open quote
        {"(I0)", {1LL}},             // zero width
        {"(I3)", {1.5}},             // real into I
        {"(F5.1)", {std::string("x")}},  // text into F
        {"(A)", {1LL}},              // number into A
        {"(I3,2('x'))", {1LL, 2LL}}, // reversion to a group without fields
    };
    for (const auto& [layout, values] : bad)
        EXPECT_THROW(rec::format(layout, values), std::invalid_argument) << layout;
    // format1 returns a single record, so a layout with a slash that writes two records is
    // refused.
    EXPECT_THROW(rec::format1("(I3/I3)", {1LL, 2LL}), std::invalid_argument);
}

// Fixed-point digits across decimals and magnitudes, against the correctly
// rounded expansion of the standard library's std::to_chars: random values,
// exact binary ties (k + 1/2 units of the last place), values one ulp either
// side of a tie, and the edges of the short-digit range.
TEST(Format, FixedDigitsAreTheCorrectlyRoundedExpansion) {
    // The reference to_chars writes the exact binary value rounded to d decimals; the point is
    // appended for d = 0, because the field keeps it, and the sign is taken from signbit, so -0.0
    // and small negatives shown as zero keep their minus; the result is right-aligned in 40
    // columns.
    auto expected = [](double x, int d) {
        char buf[700];
        auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, d).ptr;
        std::string body(buf, end);
        if (d == 0) body += '.';
        if (std::signbit(x)) body.insert(0, "-");
        return std::string(40 - body.size(), ' ') + body;
    };
    // A fixed seed makes the random values the same on every run.
    std::mt19937_64 rng(17);
    // The fixed values cover signed zeros, the smallest subnormal, ties such as 2.5, and
    // magnitudes near 1e16 to 1e18, where doubles are spaced by whole units.
    std::vector<double> values = {0.0, -0.0, 5e-324, 1e-300, 0.5, 1.5, 2.5, 0.125, 0.375, 99999.995,
                                  1e16, 9.99999999999e16, 1.0000001e17, 1e18, 123456789.123456789};
    for (int k = 0; k < 20000; ++k) {
        // A 53-bit mantissa in [0,1) is scaled by 10^-12 to 10^11, with a random sign.
        double scale = std::pow(10.0, static_cast<int>(rng() % 24) - 12);
        values.push_back(std::ldexp(static_cast<double>(rng() >> 11), -53) * scale * ((rng() & 1) ? 1 : -1));
    }
    for (int d = 0; d <= 12; ++d) {
        for (int k = 0; k < 2000; ++k) {
            // Exact binary values (n + 1/2) / 2^j, j <= d: a tie in d decimals when j = d.
            int j = std::min(d, static_cast<int>(rng() % 8));
            double tie = (static_cast<double>(rng() % 100000) + 0.5) / std::ldexp(1.0, j);
            // Values keep growing across d, so ties made for small d are also tested at larger d,
            // next to their neighbours one ulp below and above.
            values.insert(values.end(), {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)});
        }
        const std::string layout = "(F40." + std::to_string(d) + ")";
        for (double x : values) {
            // A value of 1e39 or more has at least 40 integer digits, more than F40.d can hold,
            // and would leave expected no room for its padding.
            if (std::fabs(x) >= 1e39) continue;
            ASSERT_EQ(rec::format1(layout, {x}), expected(x, d)) << x << " in " << layout;
        }
    }
}

// Whether a value fits Fw.d, as the written field shows it.
TEST(Format, FixedFitsAsTheWrittenFieldShows) {
    struct FitCase {
        const char* why;
        int w, d;
        double x;
        bool fits;
    };
    const FitCase table[] = {
        {"rounds up across a power of ten", 7, 1, 99999.96, false},
        {"one place fewer holds it", 7, 0, 99999.96, true},
        {"zero before the point dropped to fit", 4, 2, -0.5, true},
        {"sign takes the last column", 5, 1, -999.9, false},
        {"negative zero keeps its sign", 5, 2, -0.001, true},
        {"infinity spelled out", 3, 0, std::numeric_limits<double>::infinity(), true},
        {"NaN wider than the field", 2, 0, std::numeric_limits<double>::quiet_NaN(), false},
    };
    // The table pins the edge cases by hand; the random loop below then requires fixed_fits to
    // agree with whether the written field contains any asterisk.
    for (const auto& c : table) EXPECT_EQ(rec::fixed_fits(c.w, c.d, c.x), c.fits) << c.why;
    std::mt19937_64 rng(4);
    for (int k = 0; k < 5000; ++k) {
        // Widths 1 to 12, decimals 0 to 5, and magnitudes 10^-2 to 10^7 put values on both sides
        // of the fitting limit.
        int w = 1 + static_cast<int>(rng() % 12), d = static_cast<int>(rng() % 6);
        double x = std::ldexp(static_cast<double>(rng() >> 11), -53) * std::pow(10.0, static_cast<int>(rng() % 10) - 2) *
                   ((rng() & 1) ? 1 : -1);
        std::string field = rec::format1("(F" + std::to_string(w) + "." + std::to_string(d) + ")", {x});
        ASSERT_EQ(rec::fixed_fits(w, d, x), field.find('*') == std::string::npos) << x << " in F" << w << "." << d;
    }
    // A width of zero is refused, like I0 in a layout.
    EXPECT_THROW(rec::fixed_fits(0, 0, 1.0), std::invalid_argument);
}

}  // namespace

namespace {

// Which value a write notes as not printed in digits, and where its field starts.
TEST(FormatUnprintable, NotesTheFirstValueWrittenAsAsterisksNanOrInfinity) {
    // expected is empty when every value is written in digits; otherwise it holds the index of the
    // value, the zero-based record, and the column where its field starts.
    struct Row {
        const char* why;
        std::string layout;
        std::vector<Value> values;
        std::optional<rec::Unprintable> expected;
    };
    // For example, 10000.0 in F10.5 needs 11 columns, so value 3 is noted at column 9, after three
    // I3 fields; 1.0e6 in F10.3 needs 11, so it is noted in record 1 at column 6, after ' RANGE';
    // E10.3 writes 1e300 with a three-digit exponent, so nothing is noted; infinity is noted even
    // where its word fits.
    const Row rows[] = {
        {"every value printed", "(3I4,F10.5)", {1LL, -2LL, 3LL, 9999.99999}, std::nullopt},
        {"F10.5 one step too large", "(3I3,F10.5)", {1LL, 2LL, 3LL, 10000.0}, rec::Unprintable{3, 0, 9}},
        {"an infinity is printed as a word, not a number", "(F9.2,F10.5)", {1.0, kInf}, rec::Unprintable{1, 0, 9}},
        {"NaN", "(F6.3)", {kNaN}, rec::Unprintable{0, 0, 0}},
        {"an integer too wide for its field", "(I5,I3)", {99999LL, 1000LL}, rec::Unprintable{1, 0, 5}},
        {"the first of two is the one noted", "(F4.2,1X,F4.2)", {-1.0, 12.0}, rec::Unprintable{0, 0, 0}},
        {"in the second record, after a literal", "(' A',/,' RANGE',2F10.3)", {1.0e6, 0.001},
         rec::Unprintable{0, 1, 6}},
        {"Ew.d beyond its exponent", "(E10.3)", {1e300}, std::nullopt},
        {"texts are always printed", "(A3,F5.1)", {std::string("long text"), 1.5}, std::nullopt},
    };
    for (const Row& r : rows) {
        std::optional<rec::Unprintable> noted;
        rec::format(r.layout, r.values, noted);
        ASSERT_EQ(noted.has_value(), r.expected.has_value()) << r.why;
        // When nothing was noted, the fields are not compared.
        if (!noted) continue;
        EXPECT_EQ(noted->value, r.expected->value) << r.why;
        EXPECT_EQ(noted->record, r.expected->record) << r.why;
        EXPECT_EQ(noted->column, r.expected->column) << r.why;
    }
}

// 123456.78 in F8.2 needs 9 columns, so it is written as asterisks and noted as value 1; the NaN
// at index 2 comes later and is not the one noted.
TEST(FormatUnprintable, TheRecordIsTheSameAsWithoutTheNote) {
    const std::vector<Value> values = {3LL, 123456.78, kNaN};
    std::optional<rec::Unprintable> noted;
    EXPECT_EQ(rec::format1("(I2,F8.2,F5.1)", values, noted), rec::format1("(I2,F8.2,F5.1)", values));
    ASSERT_TRUE(noted);
    EXPECT_EQ(noted->value, 1u);
    const rec::Layout block("(F4.1,1X)");
    std::optional<rec::Unprintable> in_block;
    // 1.0e9 overflows F4.1 as "****"; the 1X and the padding to width 6 add the two blanks.
    EXPECT_EQ(rec::format_block(block, {1.0e9}, 6, in_block), "****  ");
    EXPECT_TRUE(in_block);
}

}  // namespace

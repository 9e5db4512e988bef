// Number reading, word cutting and splitting, file lines and keyword searches.
#include "text/text_routines.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kolvex::gui {
namespace {

// One row of the parametrized GETNUM table: the text read, the reals and integers expected in
// order (both vectors of one length, which is the expected count), and the exact error message or
// none.
struct GetnumCase {
    const char* name;
    const char* text;
    std::vector<double> reals;
    std::vector<int> integers;
    const char* error;  // nullptr: no error
};

// Found by argument-dependent lookup in this namespace, so a failing case prints as its name and
// text instead of the struct's raw bytes.
void PrintTo(const GetnumCase& c, std::ostream* os) { *os << c.name << ": '" << c.text << "'"; }

class Getnum : public ::testing::TestWithParam<GetnumCase> {};

// Each case gets a fresh TextRoutines and reads through the Numbers overload; the count is
// asserted first so the loop never reads entries the call did not fill.
TEST_P(Getnum, ReadsEveryWordAsItsRealAndIntegerPart) {
    const GetnumCase& c = GetParam();
    TextRoutines t;
    Numbers n;
    t.GETNUM(c.text, n);
    ASSERT_EQ(n.count, static_cast<int>(c.reals.size()));
    for (std::size_t i = 0; i < c.reals.size(); ++i) {
        // The tolerance is relative with a floor of 1e-9: for 157.46 it allows about 1.57e-7, for
        // 0.002 it stays 1e-9.
        EXPECT_NEAR(n.real[i], c.reals[i], 1e-9 * std::max(1.0, std::abs(c.reals[i]))) << i;
        EXPECT_EQ(n.integer[i], c.integers[i]) << i;
    }
    // Flag and message are checked together; a case without error expects an empty message, not
    // just a cleared flag.
    EXPECT_EQ(t.STRING_ERROR, c.error != nullptr);
    EXPECT_EQ(t.STRING_ERROR_TEXT, c.error ? c.error : "");
}

// The trailing blank belongs to the message and the comparison is exact, so it must be kept.
const char* const not_a_number = "The variable cannot be computed as a number in GETNUM ";
// The second message covers words made only of accepted characters that still fail: a minus inside
// the mantissa, a point in the exponent, an integer part beyond int or an exponent beyond double.
const char* const limits = "Limits of digit variable exceeded in GETNUM";

// Test names come from each case's name field through the lambda, so names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Words, Getnum,
    ::testing::Values(
        GetnumCase{"decimal", "12.5", {12.5}, {12}, nullptr},
        GetnumCase{"negative_keeps_integer_part", "-3.9", {-3.9}, {-3}, nullptr},
        GetnumCase{"leading_point", ".5", {0.5}, {0}, nullptr},
        GetnumCase{"exponent_scales_real_only", "1.5E2", {150.0}, {1}, nullptr},
        GetnumCase{"lower_case_negative_exponent", "2e-3", {0.002}, {2}, nullptr},
        GetnumCase{"trailing_point", "5.", {5.0}, {5}, nullptr},
        GetnumCase{"negative_exponent_without_mantissa_integer", "-.5E-1", {-0.05}, {0}, nullptr},
        // words that only look like numbers: what was read before them stays
        GetnumCase{"second_point_is_no_number", "7 1.2.3", {7}, {7}, not_a_number},
        GetnumCase{"lone_minus", "1 - 0", {1}, {1}, not_a_number},
        GetnumCase{"lone_point", ".", {}, {}, not_a_number},
        GetnumCase{"lone_e", "E", {}, {}, not_a_number},
        GetnumCase{"minus_and_point_only", "-.", {}, {}, not_a_number},
        GetnumCase{"exponent_without_digits", "5e", {}, {}, not_a_number},
        GetnumCase{"negative_exponent_without_digits", "5E-", {}, {}, not_a_number},
        GetnumCase{"exponent_without_mantissa", "e3", {}, {}, not_a_number},
        GetnumCase{"several_blanks", "   1   2.25   -7 ", {1, 2.25, -7}, {1, 2, -7}, nullptr},
        GetnumCase{"seven_cell_numbers", "5.4 5.4 5.4 90 90 90 157.46",
                   {5.4, 5.4, 5.4, 90, 90, 90, 157.46}, {5, 5, 5, 90, 90, 90, 157}, nullptr},
        GetnumCase{"plus_sign_refused", "+5", {}, {}, not_a_number},
        GetnumCase{"plus_in_exponent_refused", "1.0E+05", {}, {}, not_a_number},
        GetnumCase{"comma_inside_word_refused", "1.0, 2.0", {}, {}, not_a_number},
        GetnumCase{"word_stops_the_list", "3 4 abc 5", {3, 4}, {3, 4}, not_a_number},
        GetnumCase{"minus_inside_mantissa", "1-2", {}, {}, limits},
        GetnumCase{"point_in_exponent", "7 1E2.5", {7}, {7}, limits},
        GetnumCase{"integer_part_overflows", "12345678901", {}, {}, limits},
        GetnumCase{"largest_integer_part", "2147483647", {2147483647.0}, {2147483647}, nullptr},
        GetnumCase{"exponent_overflows_real", "1E999", {}, {}, limits},
        GetnumCase{"empty_text", "", {}, {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The value of a word is the double nearest to its digits, as the compiler
// reads the same digits; a sum of rounded powers of ten misses it by an ulp.
TEST(GetnumValues, AreTheDoublesNearestToTheirDigits) {
    // Expected values are the compiler's own literals, so equality is exact; 1E-400 underflows to
    // 0.0 and is read without error, unlike 1E999 in the table.
    const std::pair<const char*, double> words[] = {
        {"0.71073", 0.71073}, {"0.0013373799", 0.0013373799}, {"-0.0127731986", -0.0127731986},
        {"5.4310", 5.4310},   {"103.1794", 103.1794},         {"2e-3", 2e-3},
        {"98.2E-3", 98.2e-3}, {"1E-400", 0.0},
    };
    for (const auto& [word, value] : words) {
        TextRoutines t;
        Numbers n;
        t.GETNUM(word, n);
        ASSERT_EQ(n.count, 1) << word;
        EXPECT_EQ(n.real[0], value) << word;
    }
}

// Three-entry arrays and four numbers: the first three are stored and the count becomes
// count_overflow.
TEST(GetnumBounds, MoreNumbersThanTheArraysHoldIsAWrongCountNotAnOverrun) {
    TextRoutines t;
    std::array<double, 3> reals{};
    std::array<int, 3> integers{};
    int count = 0;
    t.GETNUM("1 2 3 4", reals, integers, count);
    EXPECT_EQ(count, count_overflow);
    EXPECT_TRUE(t.STRING_ERROR);
    EXPECT_EQ(reals[2], 3.0);  // what fitted stays; nothing is written past the arrays

    // Numbers holds numbers_per_line entries: ten fit exactly, eleven overflow; reusing the same
    // object shows the error of the earlier call is cleared by the next one.
    Numbers n;
    t.GETNUM("1 2 3 4 5 6 7 8 9 10", n);
    EXPECT_EQ(n.count, 10);
    EXPECT_FALSE(t.STRING_ERROR);
    t.GETNUM("1 2 3 4 5 6 7 8 9 10 11", n);
    EXPECT_EQ(n.count, count_overflow);
}

// Leading blanks are skipped, "abc" is cut, and the remainder is moved left and trimmed to "def",
// whose length 3 is rest_length.
TEST(Words, CutFirstWordLeavesTheRestMovedLeft) {
    std::string text = "   abc   def";
    const WordCut cut = CUT_FIRST_WORD(text);
    EXPECT_EQ(cut.word, "abc");
    EXPECT_EQ(cut.word_length, 3);
    EXPECT_EQ(text, "def");
    EXPECT_EQ(cut.rest_length, 3);

    std::string tabbed = "a,b\tc d";  // commas and tabs belong to the words
    EXPECT_EQ(CUT_FIRST_WORD(tabbed).word, "a,b\tc");
    // Text of blanks only gives an empty word of length 0.
    std::string blank = "    ";
    EXPECT_EQ(CUT_FIRST_WORD(blank).word_length, 0);
}

TEST(Words, SplitKeepsQuotedWordsWhole) {
    TextRoutines t;
    std::array<std::string, 10> dire;
    int count = 0;
    t.SPLIT_WORDS("one \"two three\" four", dire, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(dire[0], "one");
    EXPECT_EQ(dire[1], "two three");
    EXPECT_EQ(dire[2], "four");

    t.SPLIT_WORDS("Fe Carbon", dire, count, 4);  // cut to the caller's entry length
    ASSERT_EQ(count, 2);
    EXPECT_EQ(dire[1], "Carb");

    t.SPLIT_WORDS("one \"\" two", dire, count);  // an empty quoted word ends the list
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(t.STRING_ERROR);

    // An unclosed quote keeps the two words before it and sets the message.
    t.SPLIT_WORDS("one two \"three", dire, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(t.STRING_ERROR_TEXT, "Non balanced quotes!");

    // Three words for a two-entry table give count_overflow and the message naming DIRE.
    std::array<std::string, 2> small;
    t.SPLIT_WORDS("a b c", small, count);
    EXPECT_EQ(count, count_overflow);
    EXPECT_EQ(t.STRING_ERROR_TEXT, "Dimension of DIRE exceeded");
}

TEST(Words, SeparatorsInsideQuotesAreNotCounted) {
    std::array<int, 10> positions{};
    int count = 0;
    // Positions count from 1: commas at 2 and 4 lie outside quotes, the quotes at 5 and 9 enclose
    // the one at 7, and the one at 10 counts again.
    SEPARATOR_POSITIONS("1,2,\"3,4\",5", ',', positions, count);
    ASSERT_EQ(count, 3);  // the comma of 3,4 at position 7 is hidden by the quotes
    EXPECT_EQ(positions[0], 2);
    EXPECT_EQ(positions[1], 4);
    EXPECT_EQ(positions[2], 10);

    // Three separators for two slots give count_overflow.
    std::array<int, 2> two{};
    SEPARATOR_POSITIONS("a,b,c,d", ',', two, count);
    EXPECT_EQ(count, count_overflow);
}

TEST(Words, UpperCaseTouchesOnlyAsciiLetters) {
    // The exponent's "e" is raised like any ASCII letter; digits, point, minus, blanks and the two
    // non-ASCII bytes pass unchanged.
    EXPECT_EQ(UPPER_CASE("abc xyZ 1.e-3 \xc3\xa9"), "ABC XYZ 1.E-3 \xc3\xa9");
}

// Each test gets its own temporary directory; write stores content there and returns the full
// path.
class FileLines : public ::testing::Test {
protected:
    kolvex::test::TempDir temp{"kolvex_text"};
    std::filesystem::path dir = temp.path();
    std::string write(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        // Binary mode keeps "\r\n" byte for byte, so the reader, not the stream, must drop the
        // carriage return.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
};

TEST_F(FileLines, CountAndLoadCutLongLinesAndDropCarriageReturns) {
    // Four lines: "first" ended by CR LF, an empty line, 300 x's, and "last" with no line end.
    const std::string name = write("a.exp", "first\r\n\n" + std::string(300, 'x') + "\nlast");
    int n = 0;
    COUNT_FILE_LINES(name, n);
    EXPECT_EQ(n, 4);  // blank lines count; the last line needs no line end
    TextRoutines t;
    std::vector<std::string> lines;
    t.LOAD_FILE_LINES(name, n, lines);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "");
    // The 300-character line is cut to loaded_line_length, 132.
    EXPECT_EQ(lines[2].size(), loaded_line_length);
    EXPECT_EQ(lines[3], "last");
    EXPECT_FALSE(t.STRING_ERROR);

    // Six lines asked of a four-line file set the error, yet the vector is still sized to six.
    t.LOAD_FILE_LINES(name, 6, lines);  // the file shrank since it was counted
    EXPECT_TRUE(t.STRING_ERROR);
    EXPECT_EQ(lines.size(), 6u);
}

// The count starts at 7 to show a missing file resets it to 0 rather than leaving it.
TEST_F(FileLines, MissingFileHasNoLinesAndAMessage) {
    int n = 7;
    COUNT_FILE_LINES((dir / "x.p4p").string(), n);
    EXPECT_EQ(n, 0);
    TextRoutines t;
    std::vector<std::string> lines;
    // The name is relative, so it is not found in the test directory; the message puts the name
    // right after "The file" with no blank and ends with one.
    t.LOAD_FILE_LINES("x.p4p", 1, lines);
    EXPECT_EQ(t.STRING_ERROR_TEXT, "The filex.p4p does not exist ");
}

TEST(KeywordSearch, FirstLineHoldingTheKeywordWinsInAnyCase) {
    const std::vector<std::string> lines = {
        "! CELL 1 2 3 4 5 6",                      // comment lines are skipped
        "",
        "TITLE Cell refinement of quartz",         // "cell" inside another card's text
        "  CELL   4.9134 4.9134 5.4052 90 90 120 113.0",
        "CELL 9 9 9 90 90 90",
    };
    TextRoutines t;
    int first = 1;
    std::string text;
    t.FIND_KEY_TEXT(lines, first, 5, "Cell", text);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(text, "refinement of quartz");

    first = 4;
    Numbers n;
    t.FIND_KEY_NUMBERS(lines, first, 5, "CELL", n);
    EXPECT_EQ(n.count, 7);
    EXPECT_EQ(first, 4);
    EXPECT_DOUBLE_EQ(n.real[2], 5.4052);

    first = 1;
    t.FIND_KEY_TEXT(lines, first, 5, "WAVEL", text);
    EXPECT_EQ(first, 1);  // not found: first unchanged, text blank
    EXPECT_EQ(text, "");

    // Only the first line holding the keyword is used, whatever its numbers.
    const std::vector<std::string> bad = {"SCALE 1.0, 2", "SCALE 3"};
    first = 1;
    t.FIND_KEY_NUMBERS(bad, first, 2, "scale", n);
    EXPECT_TRUE(t.STRING_ERROR);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(n.count, 0);
}

TEST(KeywordSearch, KeywordWithBlankLeavesItsTailInTheText) {
    const std::vector<std::string> lines = {"2Theta range: 3.2 - 60.1"};
    TextRoutines t;
    int first = 1;
    std::string text;
    t.FIND_KEY_TEXT(lines, first, 99, "2Theta range", text);  // last beyond the array is cut
    // The match begins in the word "2Theta", so only that word is cut and the keyword's "range"
    // stays in the text.
    EXPECT_EQ(text, "range: 3.2 - 60.1");
}

// The deviation is scaled to the value's last decimal: 10.2345 has four, so (12) gives 12e-4 =
// 0.0012; 120(3) has none, giving 3; 7.5 without parentheses gets 0; "#" ends the items, so 9 is
// not read.
TEST(KeywordSearch, StandardDeviationsFollowTheValuesLastDecimal) {
    const std::vector<std::string> lines = {
        "_cell_length_a 10.2345(12)",
        "_cell_length_b 120(3) 7.5 # comment 9",
        "_cell_length_c 10.2345(12",
        "_cell_angle_alpha",
        "_cell_angle_beta 9O.0(1)",
    };
    TextRoutines t;
    std::array<double, 10> v{}, sd{};
    int count = 0;
    int first = 1;
    t.FIND_KEY_NUMBERS_STD(lines, first, 5, "_cell_length_a", v, sd, count);
    ASSERT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(v[0], 10.2345);
    EXPECT_NEAR(sd[0], 0.0012, 1e-12);

    first = 1;
    t.FIND_KEY_NUMBERS_STD(lines, first, 5, "_cell_length_b", v, sd, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(first, 2);
    EXPECT_DOUBLE_EQ(sd[0], 3.0);
    EXPECT_DOUBLE_EQ(v[1], 7.5);
    EXPECT_DOUBLE_EQ(sd[1], 0.0);

    // An unclosed parenthesis, a keyword with nothing after it, and a letter O in place of a digit
    // each give their own message and leave first at 1.
    struct Bad { const char* key; const char* message; };
    for (const Bad& b : {Bad{"_cell_length_c", "Wrong format using Standard values"},
                         Bad{"_cell_angle_alpha", "Blank line"},
                         Bad{"_cell_angle_beta", "Bad format"}}) {
        first = 1;
        t.FIND_KEY_NUMBERS_STD(lines, first, 5, b.key, v, sd, count);
        EXPECT_EQ(t.STRING_ERROR_TEXT, b.message) << b.key;
        EXPECT_EQ(first, 1) << b.key;
    }

    // Two items on the line for one-entry arrays give count_overflow.
    std::array<double, 1> one{}, one_sd{};
    first = 1;
    t.FIND_KEY_NUMBERS_STD(lines, first, 5, "_cell_length_b", one, one_sd, count);
    EXPECT_EQ(count, count_overflow);
    EXPECT_TRUE(t.STRING_ERROR);
}

}  // namespace
}  // namespace kolvex::gui

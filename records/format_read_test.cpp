// Reading fixed-column records: blanks, implied decimals, short and
// Windows-made lines, and the fields that must not be read as numbers.
#include <gtest/gtest.h>

#include "fixed_format.h"

namespace {

struct NumberCase {
    const char* name;
    std::string layout;
    std::string record;
    double expected;
};

// Each value was checked against a Fortran formatted read of the same field.
const NumberCase kNumbers[] = {
    {"blanks_inside_integer_ignored", "(I6)", "  1 2 ", 12},
    {"implied_decimals", "(F7.3)", " 12345 ", 12.345},
    {"point_overrides_implied_decimals", "(F8.3)", "  -1.5  ", -1.5},
    {"blank_field_is_zero", "(F8.3)", "        ", 0},
    {"blank_integer_is_zero", "(I4)", "    ", 0},
    {"exponent_with_implied_decimals", "(F5.2)", "125E1", 12.5},
    {"exponent_by_sign_alone", "(F6.1)", "1.5+2", 150},
    {"d_exponent_lower_case", "(F6.2)", "1.5d-1", 0.15},
    {"blank_inside_exponent", "(F6.2)", "1.5e 2", 150},
    {"plus_sign", "(I4)", "  +7", 7},
    {"record_shorter_than_field", "(F8.2)", "   12", 0.12},
    {"beyond_record_end", "(4X,F8.2)", "123", 0},
    {"skip_columns", "(3X,I3)", "999 42", 42},
    {"underflow_reads_as_zero", "(F8.2)", "1.0E-999", 0},
    {"more_digits_than_a_double_holds", "(F25.3)", "1234567890123456789012345", 1234567890123456789012.345},
};

// Lets gtest show a failing case by its name, layout and record rather than as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name << ": " << c.layout << " '" << c.record << "'"; }

class ReadNumber : public ::testing::TestWithParam<NumberCase> {};

// Each case must read cleanly into exactly one field; an nX step such as the 4X or 3X in the table
// yields no field of its own.
TEST_P(ReadNumber, ValueOfTheField) {
    const NumberCase& c = GetParam();
    rec::ReadResult r = rec::read(c.layout, c.record);
    ASSERT_TRUE(r.ok) << c.record;
    ASSERT_EQ(r.fields.size(), 1u);
    const rec::Field& f = r.fields[0];
    double got = f.kind == rec::Field::Kind::Integer ? static_cast<double>(f.i) : f.f;
    EXPECT_DOUBLE_EQ(got, c.expected) << c.record;
}

// Each case's name becomes the test's suffix, so names must stay unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Records, ReadNumber, ::testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

// Each layout has one field, so a failure must always name field 0.
TEST(Read, UnreadableFieldsAreReported) {
    const std::pair<std::string, std::string> bad[] = {
        {"(F8.2)", "     NaN"},        {"(F8.2)", "     Inf"},    {"(F8.2)", "   1.2.3"},
        {"(F8.2)", "     12-"},        {"(F8.2)", "       ."},    {"(F8.2)", "       -"},
        {"(F8.2)", " 1.0E999"},       {"(I4)", " 1.5"},         {"(I3)", " - "},
        {"(I12)", " 99999999999"},     {"(I12)", "-2147483649"}, {"(F8.2)", "1,5"},
        {"(F8.2)", "0E+44022"},
    };
    for (const auto& [layout, record] : bad) {
        rec::ReadResult r = rec::read(layout, record);
        EXPECT_FALSE(r.ok) << layout << " [" << record << "]";
        EXPECT_EQ(r.bad_field, 0) << record;
    }
    // The magnitude 2147483648 is one past the 32-bit maximum, which read_integer lets through
    // before negating, so it lands exactly on the 32-bit minimum; -2147483649 in the table above
    // does not.
    rec::ReadResult edge = rec::read("(I12)", "-2147483648");
    EXPECT_TRUE(edge.ok);
    EXPECT_EQ(edge.fields[0].i, -2147483648LL);
}

TEST(Read, FirstBadFieldNamedAndOthersStillRead) {
    // I3 reads "  1", F5.1 meets "  x  " and fails, I3 reads "  3", and F4.0 " abc" fails too, but
    // only the first failure is named; all four fields are still returned.
    rec::ReadResult r = rec::read("(I3,F5.1,I3,F4.0)", "  1  x  3  abc");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.bad_field, 1);
    ASSERT_EQ(r.fields.size(), 4u);
    EXPECT_EQ(r.fields[0].i, 1);
    EXPECT_EQ(r.fields[2].i, 3);
}

// A line of an integration listing: indices, four angles, intensity, sigma,
// 10 x sequence + standard digit, six flags and the continuation count.
TEST(Read, IntegrationListingLine) {
    // No parentheses and blanks after the commas are accepted. Fields: 3 integers (0-2), 7 reals
    // (3-9), 2X gives none, 6 one-character texts (10-15), then the count (16): 17 in all.
    const std::string layout = "3I3, 2F8.4, 2F8.3, F12.3, F8.3, F7.0, 2X, 6A1, I3";
    const std::string line = std::string("  1 -2  3") + " 20.1234" + " -10.5  " + "   45000" + " 180.000" +
                             "   12345.678" + "  12.500" + "   1234" + "  " + "AR  xZ" + "  2" + "\r\n";
    rec::ReadResult r = rec::read(layout, line);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.fields.size(), 17u);
    EXPECT_EQ(r.fields[1].i, -2);
    EXPECT_DOUBLE_EQ(r.fields[3].f, 20.1234);
    EXPECT_DOUBLE_EQ(r.fields[4].f, -10.5);
    EXPECT_DOUBLE_EQ(r.fields[5].f, 45.0);  // "45000" with three implied decimals
    // F7.0 has no implied decimals, so "   1234" reads as 1234.
    EXPECT_DOUBLE_EQ(r.fields[9].f, 1234.0);
    std::string flags;
    for (int k = 10; k < 16; ++k) flags += r.fields[k].text;
    EXPECT_EQ(flags, "AR  xZ");
    EXPECT_EQ(r.fields[16].i, 2);  // the carriage return is not part of the I3 field

    // The same line cut after the sequence field: flags blank, count 0.
    rec::ReadResult cut = rec::read(layout, line.substr(0, 68));
    // 68 columns end just after the F7.0 field (9+16+16+12+8+7), so every later field lies past
    // the record end and reads as blanks.
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.fields[10].text, " ");
    EXPECT_EQ(cut.fields[16].i, 0);
}

TEST(Read, TextFields) {
    // The carriage return is stripped first; 1X skips the leading blank and A takes "defg " to the
    // end.
    rec::ReadResult r = rec::read("(1X,A3,A)", " abcdefg \r");
    ASSERT_EQ(r.fields.size(), 2u);
    EXPECT_EQ(r.fields[0].text, "abc");
    EXPECT_EQ(r.fields[1].text, "defg ");
    EXPECT_EQ(rec::read("(A5)", "ab").fields[0].text, "ab   ");
    // A5 already runs past the record end, so A alone finds nothing left.
    EXPECT_EQ(rec::read("(A5,A)", "ab").fields[1].text, "");
}

TEST(Read, MultiRecordLayoutIsAFault) {
    // The "/" is met while walking the steps, so the throw comes after the first I3 has been read.
    EXPECT_THROW(rec::read("(I3/I3)", "  1"), std::invalid_argument);
}

}  // namespace

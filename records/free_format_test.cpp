// The free-format number reader that the engine and the editor share: the
// spellings of one number, the separators between numbers, and the kinds of
// item a card can meet.
#include "free_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace rec {
namespace {

TEST(FreeFormatWord, SpellingsOfAReal) {
    struct Case { const char* word; bool ok; double value; };
    const Case cases[] = {
        {"1.6", true, 1.6},      {"+1.8", true, 1.8},       {"-0.5", true, -0.5},
        {"85", true, 85.0},      {"85.", true, 85.0},       {".25", true, 0.25},
        {"-.25", true, -0.25},   {"2.95E+01", true, 29.5},  {"2.95e+01", true, 29.5},
        {"3.8E1", true, 38.0},   {"5e-1", true, 0.5},       {"1.85D0", true, 1.85},
        {"1.85d0", true, 1.85},  {"1D-3", true, 0.001},     {"+.5E+0", true, 0.5},
        {".", false, 0},         {"+", false, 0},           {"E5", false, 0},
        {"1E", false, 0},        {"1E+", false, 0},         {"1.2.3", false, 0},
        {"1,5", false, 0},       {"1X", false, 0},          {"++1", false, 0},
        {"1E5.0", false, 0},     {"NAN", false, 0},         {"INF", false, 0},
        {"1E999", false, 0},     {"0x10", false, 0},        {"", false, 0},
    };
    for (const Case& c : cases) {
        double v = -99.0;
        EXPECT_EQ(parse_real(c.word, v), c.ok) << c.word;
        if (c.ok) EXPECT_DOUBLE_EQ(v, c.value) << c.word;
        else EXPECT_EQ(v, -99.0) << c.word;
    }
}

TEST(FreeFormatWord, IntegersTakeNoPointNorExponent) {
    struct Case { const char* word; bool ok; int value; };
    const Case cases[] = {
        {"5", true, 5},    {"+5", true, 5},   {"-3", true, -3},  {"007", true, 7},
        {"5.", false, 0},  {"5.0", false, 0}, {"1E1", false, 0}, {"+-5", false, 0},
        {"-", false, 0},   {"99999999999", false, 0},
    };
    for (const Case& c : cases) {
        int v = -99;
        EXPECT_EQ(parse_integer(c.word, v), c.ok) << c.word;
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.word;
    }
    // A whole number of any size, as a Miller index is held.
    double w = 0.0;
    EXPECT_TRUE(parse_whole("99999999999", w));
    EXPECT_EQ(w, 99999999999.0);
    EXPECT_FALSE(parse_whole("1.", w));
}

// Reading a text of values: what each item found and the value it left.
struct Step {
    Item item;
    double value;   // what the target holds afterwards (it starts at -1)
};

std::vector<Step> reals(const std::string& text, int count) {
    FreeFormat ff(text);
    std::vector<Step> out;
    for (int i = 0; i < count; ++i) {
        double v = -1.0;
        const Item it = ff.real(v);
        out.push_back({it, v});
    }
    return out;
}

constexpr Item V = Item::Value, N = Item::Null, M = Item::Missing, X = Item::Malformed;

TEST(FreeFormatText, SeparatorsNullsAndTheSlash) {
    struct Case { const char* text; std::vector<Step> steps; };
    const Case cases[] = {
        {"1.6 0.202 1.8", {{V, 1.6}, {V, 0.202}, {V, 1.8}, {M, -1}}},
        {"1.6,0.202,1.8", {{V, 1.6}, {V, 0.202}, {V, 1.8}, {M, -1}}},
        {"1.6 , 0.202 ,1.8", {{V, 1.6}, {V, 0.202}, {V, 1.8}, {M, -1}}},
        {"1.6\t0.202\t\t1.8", {{V, 1.6}, {V, 0.202}, {V, 1.8}, {M, -1}}},
        {"1.6,,1.8", {{V, 1.6}, {N, -1}, {V, 1.8}, {M, -1}}},
        {"1.6, ,1.8", {{V, 1.6}, {N, -1}, {V, 1.8}, {M, -1}}},
        {",5", {{N, -1}, {V, 5}, {M, -1}, {M, -1}}},
        {"1.6,,,1.8", {{V, 1.6}, {N, -1}, {N, -1}, {V, 1.8}}},
        {"1.6 / 1.8", {{V, 1.6}, {M, -1}, {M, -1}, {M, -1}}},
        {"1.6/1.8", {{V, 1.6}, {M, -1}, {M, -1}, {M, -1}}},
        {"1.6,/", {{V, 1.6}, {M, -1}, {M, -1}, {M, -1}}},
        {"", {{M, -1}, {M, -1}, {M, -1}, {M, -1}}},
        {"   ", {{M, -1}, {M, -1}, {M, -1}, {M, -1}}},
        {"85 110 2.95E+01 0.5", {{V, 85}, {V, 110}, {V, 29.5}, {V, 0.5}}},
        {"1 X 3", {{V, 1}, {X, -1}, {V, 3}, {M, -1}}},   // the caller stops at a bad word
        {"1 2 3 4 5", {{V, 1}, {V, 2}, {V, 3}, {V, 4}}},  // numbers beyond those asked for are not read
    };
    for (const Case& c : cases) {
        const auto got = reals(c.text, static_cast<int>(c.steps.size()));
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(got[i].item, c.steps[i].item) << '"' << c.text << "\" item " << i;
            EXPECT_DOUBLE_EQ(got[i].value, c.steps[i].value) << '"' << c.text << "\" item " << i;
        }
    }
}

TEST(FreeFormatText, IntegersAndRealsMixed) {
    FreeFormat ff("1 0.71073");
    int i = 0;
    double r = 0.0;
    EXPECT_EQ(ff.integer(i), V);
    EXPECT_EQ(ff.real(r), V);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(r, 0.71073);
    // An integer item with a point is malformed where an integer is asked for.
    FreeFormat point("1. 0.71073");
    EXPECT_EQ(point.integer(i), X);
}

TEST(FreeFormatText, ReadRealsStopsAtTheFirstMissingOrMalformedItem) {
    struct Case { const char* text; Item result; int read; std::vector<double> values; };
    const Case cases[] = {
        {"5.4 5.5 5.6", V, 3, {5.4, 5.5, 5.6}},
        {"5.4,,5.6", V, 3, {5.4, 0, 5.6}},   // the null item keeps the target's value
        {"5.4 5.5", M, 2, {5.4, 5.5, 0}},
        {"5.4 5..5 5.6", X, 1, {5.4, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<double> v(3, 0.0);
        int read = -1;
        EXPECT_EQ(read_reals(c.text, v.data(), 3, &read), c.result) << c.text;
        EXPECT_EQ(read, c.read) << c.text;
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(v[k], c.values[k]) << c.text;
    }
}

}  // namespace
}  // namespace rec

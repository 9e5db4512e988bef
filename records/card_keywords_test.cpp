// The keywords by which the engine and the editor both take a line for a card.
#include "card_keywords.h"

#include <gtest/gtest.h>

namespace rec {
namespace {

TEST(CardKeywords, EachKeywordAtItsColumns) {
    struct Case {
        const char* card;
        CardKeyword keyword;
    };
    const Case cases[] = {
        {"BLAXES 1 2 3", CardKeyword::Blaxes},    {"WAVEL  0 0.71", CardKeyword::Wavel},
        {" WAVEL 0 0.71", CardKeyword::Wavel},    // anywhere in columns 1-6
        {"WAVE   MO", CardKeyword::Wave},         {"PARITY 1 1 1 1", CardKeyword::Parity},
        {"KOLVEX MU 2", CardKeyword::Kolvex},     {"DAC TYPE 1", CardKeyword::Dac},
        {"DACTYPE 1", CardKeyword::Dac},          {"CELL 5 5 5 90 90 90", CardKeyword::Cell},
        {"UB 1 0 0", CardKeyword::Ub},            {"UBL 1 0 0", CardKeyword::Ub},
        {"2THETA MAX 60", CardKeyword::TwoTheta}, {"SCALE 2", CardKeyword::Scale},
        {"SCALE2", CardKeyword::None},            // column 6 must be blank
        {" CELL 5 5 5 90 90 90", CardKeyword::None},   // indented
        {"TITLE CELL", CardKeyword::None},        {"NOTE", CardKeyword::None},
        {"KOLVE", CardKeyword::None},
    };
    for (const Case& c : cases) EXPECT_EQ(card_keyword(c.card), c.keyword) << c.card;
}

// A line may hold two keywords at their columns: the engine reads it as
// each card, the editor takes it for the first.
TEST(CardKeywords, ALineMayHoldTwoKeywords) {
    EXPECT_TRUE(holds_keyword("UBWAVE MO", CardKeyword::Ub));
    EXPECT_TRUE(holds_keyword("UBWAVE MO", CardKeyword::Wave));
    EXPECT_EQ(card_keyword("UBWAVE MO"), CardKeyword::Wave);
    EXPECT_FALSE(holds_keyword("WAVEL  0 0.71", CardKeyword::Wave));   // WAVEL is no WAVE card
    EXPECT_FALSE(holds_keyword("2THETA MAX 60", CardKeyword::None));
}

TEST(CardKeywords, ContentsStandsAnywhere) {
    EXPECT_TRUE(is_card("  the CONTENTS Fe2 O3"));
    EXPECT_TRUE(is_card("CELL 5 5 5 90 90 90"));
    EXPECT_FALSE(is_card("A NOTE ON THE CELL"));
}

}  // namespace
}  // namespace rec

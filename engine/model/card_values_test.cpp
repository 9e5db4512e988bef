// Reading the numbers of a FACE or CORNER card, list-directed.
#include "model/card_values.h"

#include <array>

#include <gtest/gtest.h>

namespace kolvex {
namespace {

constexpr std::array<CardValue, 4> kHkl{CardValue::Integer, CardValue::Integer, CardValue::Integer, CardValue::Real};

TEST(CardValues, HklCardsInTheirAcceptedAndRefusedForms) {
    struct Case { const char* text; CardRead result; std::array<double, 4> values; };
    const Case cases[] = {
        {"1 0 0 50", CardRead::Ok, {1, 0, 0, 50}},
        {"1,0,0,50", CardRead::Ok, {1, 0, 0, 50}},
        {"  -1 , 2 ,+3   2.5E1  7 junk", CardRead::Ok, {-1, 2, 3, 25}},   // extra values ignored
        {"1 1 0 .5", CardRead::Ok, {1, 1, 0, 0.5}},
        {"1 1 0 5.D-1", CardRead::Ok, {1, 1, 0, 0.5}},
        {"1 0 0", CardRead::TooFew, {}},
        {"", CardRead::TooFew, {}},
        {"1 0 0 / 50", CardRead::TooFew, {}},           // a slash ends the card's data
        {"1.0 0 0 50", CardRead::Malformed, {}},        // indices are whole numbers
        {"1 0 0 5O", CardRead::Malformed, {}},
        {"1,,0 0 50", CardRead::Malformed, {}},         // null value
        {",1 0 0 50", CardRead::Malformed, {}},
        {"1 0 0 NAN", CardRead::Malformed, {}},
        {"1 0 0 1E", CardRead::Malformed, {}},
        {"A 0 0", CardRead::Malformed, {}},             // a bad value before the end
    };
    for (const Case& c : cases) {
        std::array<double, 4> v{};
        EXPECT_EQ(read_card_values(c.text, kHkl, v), c.result) << c.text;
        if (c.result == CardRead::Ok) {
            EXPECT_EQ(v, c.values) << c.text;
        }
    }
}

}  // namespace
}  // namespace kolvex

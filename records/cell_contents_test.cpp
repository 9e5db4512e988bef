// Where Z stands on a CONTENTS card's chemistry, as both programs read it.
#include <gtest/gtest.h>

#include <string>

#include "cell_contents.h"

namespace rec {
namespace {

// mark is compared only when given is true, and value only when it is non-null; the entries for an
// absent Z leave mark at 0 unused.
struct ZCase {
    const char* name;
    const char* chemistry;
    bool given;
    const char* value;   // nullptr: a mark without a value
    std::size_t mark;
};

// The expected marks follow the search order: in "Z = 8 C6 Z=2", "Z=" is tried over the whole line
// first, so the mark is at 9, not 0.
TEST(CellContents, ZIsFoundWhereTheEngineLooks) {
    const ZCase cases[] = {
        {"no mark: Z is 1", "C10 H8 O2", false, nullptr, 0},
        {"mark after the formula", "C10 H8 O2 Z=4", true, "4", 10},
        {"blanks between mark and value", "C6 H6 Z=  2", true, "2", 6},
        {"mark with a blank before the sign", "Z = 8 C6 H6", true, "8", 0},
        {"a comma ends the value, the element after it stays", "Z=4,C6H6", true, "4", 0},
        {"Z= wins over an earlier Z =", "Z = 8 C6 Z=2", true, "2", 9},
        {"a real value as written", "C2 Z=0.5 H4", true, "0.5", 3},
        {"mark without a value", "C6 H6 Z=   ", true, nullptr, 6},
        {"mark at the very end", "C6 H6 Z=", true, nullptr, 6},
    };
    for (const ZCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ZOnContents z = z_on_contents(c.chemistry);
        EXPECT_EQ(z.given(), c.given);
        // With no mark there is no position or value to check.
        if (!c.given) continue;
        EXPECT_EQ(z.mark, c.mark);
        EXPECT_EQ(z.has_value(), c.value != nullptr);
        if (c.value) {
            // value slices the chemistry between value_begin and value_end, so "Z=4,C6H6" gives
            // "4" with the comma and element excluded.
            EXPECT_EQ(std::string(z.value(c.chemistry)), c.value);
        }
    }
}

}  // namespace
}  // namespace rec

// The cards of an experiment file by their keywords, as the engine finds them
// at its fixed keyword columns: which general card a line is, and whether it
// is a card at all. The engine dispatches its lines by this, and the editor
// reads the same lines as the same cards.
#pragma once

#include <string_view>

namespace rec {

// The keyword card a line is. KOLVEX and DAC lines carry a sub-label of
// their own anywhere on the line.
enum class CardKeyword { None, Blaxes, Wavel, Wave, Parity, Kolvex, Dac, Cell, Ub, TwoTheta, Scale };

// The keyword stands in the line's keyword columns (columns 1-6, in
// capitals): BLAXES, PARITY, KOLVEX, 2THETA and "SCALE " fill them; WAVEL,
// and WAVE without an L, stand anywhere in them; DAC, CELL and UB (UBL
// included) begin in column 1. One line may hold two keywords ("UBWAVE"):
// the engine reads it as each of those cards.
bool holds_keyword(std::string_view card, CardKeyword keyword);

// The first keyword of the list above that the line holds: the card the
// editor takes the line for.
CardKeyword card_keyword(std::string_view card);

// The line holds the word CONTENTS (in capitals), which is a card wherever it
// stands on a line that is read.
bool holds_contents(std::string_view card);

// The engine reads the line as one card or more.
inline bool is_card(std::string_view card) { return card_keyword(card) != CardKeyword::None || holds_contents(card); }

}  // namespace rec

// An experiment file's lines as the engine sees them: which lines are cards
// at all, which card each one is, and the rows of a psi table that follow a
// table card. The editor reads every value from these cards, so that what it
// shows and writes back is what the engine would have taken from the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::gui::expfile {

// The card a line is, by its keyword and, on KOLVEX and DAC lines, by the
// first sub-label found anywhere on it in the engine's order.
enum class CardKind {
    Blaxes, Wavel, Wave, Parity, Cell, Ub, Ubl, TwoTheta, Scale,
    Mu, LessThan, NegInt, NegSig, IntRej, Model, Face, Corner, Origin, OtherKolvex,
    DacType, DacAbspsi, DacAnvil, DacPlate, DacOpen, DacGasket, DacMumedia, DacPhizero, DacCrystal, DacSmallBeam,
    OtherDac, Other,
    CardBehindMark,   // a line the engine skips for its "#", whose text before the mark is a card
};

struct EngineCard {
    CardKind kind = CardKind::Other;
    int line = 0;              // from 1
    std::string text;          // 80 columns, tabs as blanks, in capitals
    std::string as_written;    // the same columns with their letters as written
    bool contents = false;     // the line also holds the word CONTENTS
    bool beyond_80 = false;    // text stands beyond column 80 (of the card, or of a table row)
    int beyond_80_line = 0;    // ... on this line (from 1): the card's own, or the first such row's
    std::vector<std::string> table_rows;  // a DAC ABSPSI table card: its rows, as written
    bool table_closed = false;            // ... and a line holding END closed them
};

struct EngineCards {
    std::vector<EngineCard> cards;         // in file order
    std::optional<std::string> title;      // the last TITLE line's columns 7-80
};

// The cards of a file's lines. A leading byte-order mark is no text; a line
// whose first six columns are blank, or which holds "#" within its first 80
// columns, is no card; a keyword must begin in column 1 (WAVE and WAVEL
// anywhere in columns 1-6, CONTENTS anywhere).
EngineCards engine_cards(const std::vector<std::string>& lines);

// The columns that follow the first occurrence of the word in the card
// (empty when the word is not there), as the card's values are read.
std::string after_word(const std::string& card, std::string_view word, std::size_t skip = 0);

// The numbers of a CELL card: from column 7, or from column 6 when a number
// begins there behind a blank column 5.
std::string cell_numbers(const std::string& card);

}  // namespace kolvex::gui::expfile

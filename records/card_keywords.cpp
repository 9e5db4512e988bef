// The cards of an experiment file by their keywords.
#include "card_keywords.h"

namespace rec {

namespace {

// Only the first six characters are examined; substr clamps a shorter line, so "UB" alone gives
// the head "UB" and "SCALE" gives "SCALE", which matches no full-width keyword.
constexpr std::size_t kKeywordColumns = 6;
// card_keyword returns the first entry in this order that the line holds, so Wave coming before Ub
// makes "UBWAVE MO" a Wave card.
constexpr CardKeyword kKeywords[] = {CardKeyword::Blaxes, CardKeyword::Wavel,  CardKeyword::Wave,
                                     CardKeyword::Parity, CardKeyword::Kolvex, CardKeyword::Dac,
                                     CardKeyword::Cell,   CardKeyword::Ub,     CardKeyword::TwoTheta,
                                     CardKeyword::Scale};

}  // namespace

bool holds_keyword(std::string_view card, CardKeyword keyword) {
    const std::string_view head = card.substr(0, kKeywordColumns);
    // Computed once because Wave must exclude any head holding WAVEL: "WAVEL  0" has both WAVE and
    // WAVEL, and only Wavel accepts it.
    const bool wavel = head.find("WAVEL") != std::string_view::npos;
    switch (keyword) {
        case CardKeyword::Blaxes: return head == "BLAXES";
        case CardKeyword::Wavel: return wavel;
        case CardKeyword::Wave: return !wavel && head.find("WAVE") != std::string_view::npos;
        case CardKeyword::Parity: return head == "PARITY";
        case CardKeyword::Kolvex: return head == "KOLVEX";
        case CardKeyword::Dac: return head.substr(0, 3) == "DAC";
        case CardKeyword::Cell: return head.substr(0, 4) == "CELL";
        case CardKeyword::Ub: return head.substr(0, 2) == "UB";
        case CardKeyword::TwoTheta: return head == "2THETA";
        // The trailing blank requires column 6 empty, which rejects "SCALE2" and any line of only
        // five characters.
        case CardKeyword::Scale: return head == "SCALE ";
        // None names no card, so asking for it falls out of the switch and yields false.
        case CardKeyword::None: break;
    }
    return false;
}

CardKeyword card_keyword(std::string_view card) {
    for (CardKeyword k : kKeywords)
        if (holds_keyword(card, k)) return k;
    return CardKeyword::None;
}

// Unlike the keywords, CONTENTS is searched over the whole line, not just the head, so "  the
// CONTENTS Fe2 O3" counts.
bool holds_contents(std::string_view card) { return card.find("CONTENTS") != std::string_view::npos; }

}  // namespace rec

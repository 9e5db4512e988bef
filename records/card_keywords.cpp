// The cards of an experiment file by their keywords.
#include "card_keywords.h"

namespace rec {

namespace {

constexpr std::size_t kKeywordColumns = 6;

}  // namespace

CardKeyword card_keyword(std::string_view card) {
    const std::string_view head = card.substr(0, kKeywordColumns);
    if (head == "BLAXES") return CardKeyword::Blaxes;
    if (head.find("WAVEL") != std::string_view::npos) return CardKeyword::Wavel;
    if (head.find("WAVE") != std::string_view::npos) return CardKeyword::Wave;
    if (head == "PARITY") return CardKeyword::Parity;
    if (head == "KOLVEX") return CardKeyword::Kolvex;
    if (head.substr(0, 3) == "DAC") return CardKeyword::Dac;
    if (head.substr(0, 4) == "CELL") return CardKeyword::Cell;
    if (head.substr(0, 2) == "UB") return CardKeyword::Ub;
    if (head == "2THETA") return CardKeyword::TwoTheta;
    if (head == "SCALE ") return CardKeyword::Scale;
    return CardKeyword::None;
}

bool holds_contents(std::string_view card) { return card.find("CONTENTS") != std::string_view::npos; }

}  // namespace rec

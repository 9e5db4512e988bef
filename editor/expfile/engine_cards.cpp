// An experiment file's lines as the engine sees them.
#include "expfile/engine_cards.h"

#include <array>
#include <utility>

#include "card_keywords.h"
#include "expfile/experiment_text.h"

namespace kolvex::gui::expfile {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
// Columns of the keyword field; a line with all of them blank is no card.
constexpr std::size_t keyword_columns = 6;

bool has(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

std::string capitals(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The line cut or padded to the engine's 80 columns, tabs read as blanks.
std::string card_columns_of(std::string_view line) {
    std::string s(line.substr(0, std::min(line.size(), card_columns)));
    for (char& c : s)
        if (c == '\t') c = ' ';
    s.resize(card_columns, ' ');
    return s;
}

// Text beyond column 80, which the engine would not read.
bool beyond_80(std::string_view line) {
    return line.size() > card_columns && line.find_first_not_of(" \t\r", card_columns) != std::string_view::npos;
}

bool model_named(const std::string& card) {
    for (const char* kind : {"HKL", "XYZFACE", "XYZCORNER", "SPHERE", "FILLED GASKET"})
        if (has(card, kind)) return true;
    return false;
}

CardKind kolvex_kind(const std::string& card) {
    static const std::array<std::pair<const char*, CardKind>, 5> options = {{
        {"MU", CardKind::Mu}, {"LESSTHAN", CardKind::LessThan}, {"NEGINT", CardKind::NegInt},
        {"NEGSIG", CardKind::NegSig}, {"INTREJ", CardKind::IntRej},
    }};
    for (const auto& [word, kind] : options)
        if (has(card, word)) return kind;
    // A MODEL card that names no model is still tried as the cards below it.
    if (has(card, "MODEL") && model_named(card)) return CardKind::Model;
    if (has(card, "FACE")) return CardKind::Face;
    if (has(card, "CORNER")) return CardKind::Corner;
    if (has(card, "ORIGIN")) return CardKind::Origin;
    return CardKind::OtherKolvex;
}

CardKind dac_kind(const std::string& card) {
    static const std::array<std::pair<const char*, CardKind>, 10> labels = {{
        {"TYPE", CardKind::DacType}, {"ABSPSI", CardKind::DacAbspsi}, {"ANVIL", CardKind::DacAnvil},
        {"PLATE", CardKind::DacPlate}, {"OPEN", CardKind::DacOpen}, {"GASKET", CardKind::DacGasket},
        {"MUMEDIA", CardKind::DacMumedia}, {"PHIZERO", CardKind::DacPhizero}, {"CRYSTAL", CardKind::DacCrystal},
        {"SMALLBEAM", CardKind::DacSmallBeam},
    }};
    for (const auto& [word, kind] : labels)
        if (has(card, word)) return kind;
    return CardKind::OtherDac;
}

CardKind kind_of(const std::string& card) {
    switch (rec::card_keyword(card)) {
    case rec::CardKeyword::Blaxes: return CardKind::Blaxes;
    case rec::CardKeyword::Wavel: return CardKind::Wavel;
    case rec::CardKeyword::Wave: return CardKind::Wave;
    case rec::CardKeyword::Parity: return CardKind::Parity;
    case rec::CardKeyword::Kolvex: return kolvex_kind(card);
    case rec::CardKeyword::Dac: return dac_kind(card);
    case rec::CardKeyword::Cell: return CardKind::Cell;
    case rec::CardKeyword::Ub: return card.compare(0, 3, "UBL") == 0 ? CardKind::Ubl : CardKind::Ub;
    case rec::CardKeyword::TwoTheta: return CardKind::TwoTheta;
    case rec::CardKeyword::Scale: return CardKind::Scale;
    case rec::CardKeyword::None: break;
    }
    return CardKind::Other;
}

// The line as the engine's cards are tested: columns 1-6, then 7-80, in capitals.
bool is_title(const std::string& card) { return card.compare(0, 5, "TITLE") == 0; }

// The engine skips a line that holds "#" whole, and warns when the text
// before the mark is a card it reads: a line whose first text is the mark,
// and a TITLE line, are skipped without a word.
bool card_behind_mark(const std::string& written) {
    std::string before = written.substr(0, written.find('#'));
    before.resize(card_columns, ' ');
    const std::string card = capitals(before);
    return !is_title(card) && rec::is_card(card);
}

}  // namespace

std::string after_word(const std::string& card, std::string_view word, std::size_t skip) {
    const auto at = card.find(word);
    if (at == std::string::npos) return {};
    const std::size_t from = at + word.size() + skip;
    return from < card.size() ? card.substr(from) : std::string();
}

std::string cell_numbers(const std::string& card) {
    const char c6 = card[5];
    const bool number_in_6 = (c6 >= '0' && c6 <= '9') || c6 == '.' || c6 == '+' || c6 == '-';
    return card.substr(card[4] == ' ' && number_in_6 ? 5 : 6);
}

EngineCards engine_cards(const std::vector<std::string>& lines) {
    EngineCards out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (i == 0 && line.substr(0, byte_order_mark.size()) == byte_order_mark) line.remove_prefix(byte_order_mark.size());
        const std::string written = card_columns_of(line);
        if (written.find_first_not_of(' ') >= keyword_columns) continue;
        if (has(written, "#")) {
            // a comment, wherever its mark stands, but a card before it is lost
            if (card_behind_mark(written))
                out.cards.push_back({CardKind::CardBehindMark, static_cast<int>(i) + 1, capitals(written), written, false,
                                     false, 0, {}, false});
            continue;
        }
        std::string card = capitals(written.substr(0, keyword_columns)) + written.substr(keyword_columns);
        if (is_title(card)) {
            // The engine prints the first 74 characters; the editor keeps more.
            std::string title(line.substr(std::min(line.size(), keyword_columns)));
            for (char& ch : title)
                if (ch == '\t') ch = ' ';
            out.title = title;
            continue;
        }
        card = capitals(card);
        EngineCard c{kind_of(card), static_cast<int>(i) + 1, card, written, has(card, "CONTENTS"), false, 0, {}, false};
        c.beyond_80 = (c.kind != CardKind::Other || c.contents) && beyond_80(line);
        if (c.beyond_80) c.beyond_80_line = c.line;
        // The rows of a psi table are read as written up to a line holding
        // END; they are no cards of their own.
        if (c.kind == CardKind::DacAbspsi && !has(card, "CURVE")) {
            for (++i; i < lines.size(); ++i) {
                const std::string row = card_columns_of(lines[i]);
                if (has(row, "END")) {
                    c.table_closed = true;
                    break;
                }
                if (!c.beyond_80 && beyond_80(lines[i])) {
                    c.beyond_80 = true;
                    c.beyond_80_line = static_cast<int>(i) + 1;
                }
                c.table_rows.push_back(row);
            }
        }
        out.cards.push_back(std::move(c));
    }
    return out;
}

}  // namespace kolvex::gui::expfile

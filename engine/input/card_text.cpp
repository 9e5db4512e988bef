// Experiment-file lines as 80-column cards.
#include "input/card_text.h"

#include "fixed_format.h"
#include "services/message_text.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex::input {

bool next_card(Engine& e, std::string& card, bool& overlong) {
    // No more than the card's columns are kept, however long the line is; a
    // failed read leaves the stream bad, for the caller to report.
    BoundedLine line = read_bounded_line(e.io->exp, kCardColumns, " \t\r");
    if (line.status != BoundedLine::Status::Line) return false;
    // Counted only for a line actually read, so the line number in a later message is that of the
    // card last returned.
    ++e.io->exp_lines;
    for (char& c : line.text)
        if (c == '\t') c = ' ';
    // Taken from the bounded read before padding, since pad_to_card would hide whether text stood
    // beyond column 80.
    overlong = line.text_beyond;
    card = pad_to_card(line.text);
    return true;
}

void rewind_cards(Engine& e) {
    auto& in = e.io->exp;
    in.clear();
    in.seekg(0);
    skip_byte_order_mark(in);
    e.io->exp_lines = 0;
}

void upper_columns(std::string& card, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < card.size(); ++i)
        if (card[i] >= 'a' && card[i] <= 'z') card[i] = char(card[i] - 'a' + 'A');
}

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

std::string_view columns_from(const std::string& card, std::size_t from) {
    if (from >= card.size()) return {};
    return std::string_view(card).substr(from);
}

std::string pad_to_card(std::string_view text) {
    std::string s(text.substr(0, kCardColumns));
    s.resize(kCardColumns, ' ');
    return s;
}

CardPlace card_place(const Engine& e, const std::string& card) { return {e.io->exp_lines, card}; }

// With no experiment file name (FNAME[0] empty), the message stops after the quoted card.
std::string card_message(const Engine& e, const CardPlace& place, std::string_view head, std::string_view lead) {
    std::string text(head);
    text += ": LINE " + std::to_string(place.line);
    text += lead;
    text += quoted_line(place.card, kCardColumns);
    const std::string& name = e.files.FNAME[0];
    if (name.empty()) return text;
    return naming(text + "  - EXP FILE ", name);
}

std::string card_message(const Engine& e, std::string_view head, std::string_view card, std::string_view lead) {
    // Uses exp_lines, so the line is right only while this card is the one last read.
    return card_message(e, CardPlace{e.io->exp_lines, std::string(card)}, head, lead);
}

void read_error(Engine& e, const std::string& card) {
    ERROR(e, card_message(e, "  ERROR READING EXPERIMENT DATA FILE", card, "  STRING WAS: "));
}

void missing_error(Engine& e, const std::string& card) { ERROR(e, card_message(e, "DATA MISSING FROM CARD", card)); }

void overlong_error(Engine& e, const std::string& card) {
    ERROR(e, card_message(e, "EXP FILE LINE LONGER THAN 80 COLUMNS", card));
}

// Any item other than Malformed or Missing, a null one included, counts as read.
bool required(Engine& e, const std::string& card, rec::Item item) {
    if (item == rec::Item::Malformed) read_error(e, card);
    else if (item == rec::Item::Missing) missing_error(e, card);
    else return true;
    return false;
}

// Only a malformed item fails; a missing one leaves the caller's default in place.
bool optional(Engine& e, const std::string& card, rec::Item item) {
    if (item != rec::Item::Malformed) return true;
    read_error(e, card);
    return false;
}

}  // namespace kolvex::input

// Experiment-file lines as 80-column cards, and the fatal messages that name
// a card which cannot be read.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include "include/state.h"
#include "free_format.h"

namespace kolvex::input {

constexpr std::size_t kCardColumns = 80;

// The next line of the experiment file as a card: cut at column 80 or padded
// with blanks to it, and counted (the line number the messages give).
// `overlong` tells whether anything but blanks stood beyond column 80 (that
// text would be lost). Returns false at the end of the file, and after a
// failed read (the stream is then bad).
bool next_card(Engine& e, std::string& card, bool& overlong);

// Starts the experiment file again at its first line (after a UTF-8
// byte-order mark, which is not part of it).
void rewind_cards(Engine& e);

// Letters a-z of columns [from, to) turned to capitals.
void upper_columns(std::string& card, std::size_t from, std::size_t to);

bool is_blank(std::string_view text);

// Columns from 0-based position `from` to column 80 (empty past the end).
std::string_view columns_from(const std::string& card, std::size_t from);

// The text padded with blanks (or cut) to 80 characters.
std::string pad_to_card(std::string_view text);

// A card and the line of the experiment file it stands on, for a message
// raised once the reader has gone past it.
struct CardPlace {
    long long line = 0;
    std::string card;
};

// The card last read, where it stands.
CardPlace card_place(const Engine& e, const std::string& card);

// A message about a card: "<head>: LINE <n>:  <card>  - EXP FILE <name>".
// The fault, the line number and the card come first, within the part of a
// message the print file keeps; the file's name, which the print file's
// banner gives as well, comes last.
// `lead` stands between the line number and the card.
std::string card_message(const Engine& e, const CardPlace& place, std::string_view head,
                         std::string_view lead = ":  ");
// The same about the card last read.
std::string card_message(const Engine& e, std::string_view head, std::string_view card,
                         std::string_view lead = ":  ");

// Fatal errors that name the card.
void read_error(Engine& e, const std::string& card);      // a number that does not convert
void missing_error(Engine& e, const std::string& card);   // the card ends too early
void overlong_error(Engine& e, const std::string& card);  // text beyond column 80

// Reads a required value of a KOLVEX or DAC card: true when read (or null);
// otherwise raises the fitting fatal error and returns false.
bool required(Engine& e, const std::string& card, rec::Item item);
// Reads an optional value: a missing one is fine, a malformed one is fatal.
bool optional(Engine& e, const std::string& card, rec::Item item);

}  // namespace kolvex::input

// Free-format (list-directed) numbers on experiment-file cards: values
// separated by blanks, tabs or commas, read left to right as a card asks for
// them. The engine reads its cards with it and the editor reads the same
// cards with it, so that both take every number alike.
//
//   rec::FreeFormat ff("1.6,,+1.8E0 / 7");
//   ff.real(t1);   // Value: 1.6
//   ff.real(mu1);  // Null: mu1 keeps what it held
//   ff.real(t2);   // Value: 1.8
//   ff.real(mu2);  // Missing: the "/" ended the list
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rec {

// What reading one value found.
enum class Item {
    Value,      // a number of the kind asked for
    Null,       // an empty item between commas: the target keeps its value
    Missing,    // the text (or a "/" terminator) ended first
    Malformed,  // a word that is not a number of that kind (NaN and Inf included)
};

// Walks a text value by value. Separators are blanks, tabs and single commas
// (a comma with blanks round it counts once; two commas enclose a null item);
// a "/" ends the list. Integers take no decimal point; reals take an
// optional exponent with E or D, in either case.
class FreeFormat {
public:
    explicit FreeFormat(std::string_view text) : text_(text) {}

    Item real(double& value);
    Item integer(int& value);
    // An integer of any size, held as a real (a Miller index).
    Item whole(double& value);

private:
    Item next_word(std::string_view& word);

    std::string_view text_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

// Reads `count` reals into values[0..count); stops at the first item that is
// Missing or Malformed and returns it (Value when all were read or null).
// Values not reached keep what they held.
Item read_reals(std::string_view text, double* values, int count, int* read = nullptr);

// One word as a number of its kind.
bool parse_real(std::string_view word, double& value);
bool parse_integer(std::string_view word, int& value);
bool parse_whole(std::string_view word, double& value);

}  // namespace rec

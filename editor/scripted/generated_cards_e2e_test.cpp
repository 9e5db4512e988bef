// Every number the engine reads from an experiment card, spelled in each way
// its free-format reader takes it (a sign, a point first or last, exponents
// with E, e, D or d and with or without their sign, blanks, tabs and commas
// between the numbers, a "/" that ends them, a number beyond those read, the
// card in lower case), is kept through the editor's Open and Save As: the
// engine's run on the saved file gives every file byte for byte as its run on
// the original, which the engine accepts. Each number of each card states
// whether an empty value between two commas in its place is kept so or shows
// a box on Open or Save As. Of each kind of card, one the engine refuses
// before a good one shows a box on Open. The spellings come from a fixed
// seed; all files are opened in one run of the scripted editor, and the
// engine runs once for each original and once for each different saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scripted_e2e_support.h"
#include "support/engine_dir.h"
#include "support/texts.h"

namespace {

namespace fs = std::filesystem;
using kolvex::test::EngineDir;

// ---- spellings of one number ------------------------------------------------

// A decimal number as digits and a power of ten: value = sign * digits * 10^power.
struct Decimal {
    bool negative = false;
    std::string digits;   // no leading zeros; "0" for zero
    int power = 0;
};

Decimal decimal(const std::string& plain) {
    Decimal d;
    std::string s = plain;
    if (s[0] == '-' || s[0] == '+') {
        d.negative = s[0] == '-';
        s.erase(0, 1);
    }
    const auto point = s.find('.');
    if (point != std::string::npos) {
        d.power = -static_cast<int>(s.size() - point - 1);
        s.erase(point, 1);
    }
    s.erase(0, std::min(s.find_first_not_of('0'), s.size()));
    d.digits = s.empty() ? "0" : s;
    return d;
}

// The ways a real is spelled; each reads as the same double.
constexpr int real_styles = 9;
// The ways an integer is spelled.
constexpr int integer_styles = 3;

std::string spelled_real(const std::string& plain, int style) {
    const Decimal d = decimal(plain);
    const std::string sign = d.negative ? "-" : "";
    const int exponent = d.power + static_cast<int>(d.digits.size()) - 1;   // of the first digit
    const std::string mantissa = d.digits.substr(0, 1) + "." + d.digits.substr(1);
    switch (style) {
    case 1: return d.negative ? plain : "+" + plain;
    case 2: return plain.find('.') == std::string::npos ? plain + "." : plain + "0";
    case 3:   // a point first
        return sign + "." + d.digits + "E" + std::to_string(exponent + 1);
    case 4: return sign + mantissa + (exponent < 0 ? "E-" : "E+") + std::to_string(std::abs(exponent));
    case 5: return sign + d.digits + "0e-" + std::to_string(1 - d.power);
    case 6: return plain + "D0";
    case 7: return sign + mantissa + "d" + std::to_string(exponent);
    case 8: return (d.negative ? "-" : "+") + mantissa + "E" + std::to_string(exponent);
    default: return plain;
    }
}

std::string spelled_integer(const std::string& plain, int style) {
    const bool negative = plain[0] == '-';
    switch (style) {
    case 1: return negative ? plain : "+" + plain;
    case 2: return negative ? "-0" + plain.substr(1) : "0" + plain;
    default: return plain;
    }
}

// ---- cards and files ------------------------------------------------------------

// A card whose "{}" marks stand for its groups of numbers, each number of a
// kind as the engine reads it ('i' an integer, 'r' a real); `full` when the
// card holds every number the engine reads, so one more is never read.
// `empties` says for every number what an empty value in its place gives:
// 'k' kept through Open and Save As without a box (the engine keeps what it
// held, and so does the editor), 'b' a box on Open or Save As (the editor
// cannot hold what the engine then takes, or the engine refuses it).
struct Card {
    std::string text;
    std::vector<std::vector<std::string>> values;
    std::string kinds;   // one letter for every number, in order
    bool full = false;
    bool may_lower = true;
    std::string empties = {};   // empty: every one kept
    bool box_for_empty(std::size_t number) const { return number < empties.size() && empties[number] == 'b'; }
};

Card fixed(const std::string& text, bool may_lower = true) { return {text, {}, "", false, may_lower}; }
Card numbers(const std::string& keyword, std::vector<std::string> values, std::string kinds, bool full = true,
             std::string empties = {}) {
    return {keyword + " {}", {std::move(values)}, std::move(kinds), full, true, std::move(empties)};
}

// The points of a corner or of a face by three points: every number is the card's own.
Card corner(std::vector<std::string> values, std::string kinds) {
    const std::string boxes(kinds.size(), 'b');
    return numbers("KOLVEX CORNER", std::move(values), std::move(kinds), true, boxes);
}
Card face(std::vector<std::string> values, std::string kinds) {
    const std::string boxes(kinds.size(), 'b');
    return numbers("KOLVEX FACE", std::move(values), std::move(kinds), true, boxes);
}

// One line of an example replaced by cards (none: the line goes), or cards
// added at the end when the line stands nowhere in the file.
struct Replace {
    std::string line;
    std::vector<Card> cards;
};

using kolvex::test::Example;
using kolvex::test::high_pressure;
using kolvex::test::small;

struct Family {
    const char* name;
    const Example& example;
    std::vector<Replace> replaces;
    int files;   // spelled files made of it
};

const std::vector<std::string> hp_faces = {"KOLVEX FACE  1  0  0  38.0", "KOLVEX FACE -1  0  0  38.0",
                                           "KOLVEX FACE  0  0  1  45.0", "KOLVEX FACE  0  0 -1  45.0",
                                           "KOLVEX FACE  1  0  1  40.0", "KOLVEX FACE -1  0 -1  40.0",
                                           "KOLVEX FACE  0  1  0  15.0", "KOLVEX FACE  0 -1  0  15.0"};
const std::vector<std::string> small_faces = {"KOLVEX FACE  1  0  0  60.0", "KOLVEX FACE -1  0  0  60.0",
                                              "KOLVEX FACE  0  1  0  35.0", "KOLVEX FACE  0 -1  0  35.0",
                                              "KOLVEX FACE  0  0  1  20.0", "KOLVEX FACE  0  0 -1  20.0",
                                              "KOLVEX FACE  1  1  1  70.0"};

// The words of a card line as numbers (the first `skip` words are its keyword).
std::vector<std::string> words(const std::string& line, int skip) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        if (skip-- <= 0) out.push_back(w);
    return out;
}

std::vector<Replace> hp_faces_spelled() {
    std::vector<Replace> out;
    // Miller indices and the distance of a face are the card's own
    for (const auto& f : hp_faces) out.push_back({f, {numbers("KOLVEX FACE", words(f, 2), "iiir", true, "bbbb")}});
    return out;
}

std::vector<Replace> small_faces_removed() {
    std::vector<Replace> out;
    for (const auto& f : small_faces) out.push_back({f, {}});
    return out;
}

std::vector<Replace> joined(std::vector<Replace> a, const std::vector<Replace>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string hp_anvil = "DAC ANVIL 1.6 0.202 1.6 0.202";
const std::string hp_type = "DAC TYPE 1";

std::vector<Family> families() {
    const std::vector<Replace> hp_general = {
        // the engine reads both numbers of WAVEL, BLAXES and PARITY or stops
        {"WAVEL  0 0.71073", {numbers("WAVEL", {"0", "0.71073"}, "ir", true, "bb")}},
        {"CELL   7.2012 8.4523 10.1276 90.000 104.830 90.000",
         // the first CELL card must give all six
         {numbers("CELL", {"7.2012", "8.4523", "10.1276", "90.000", "104.830", "90.000"}, "rrrrrr", false, "bbbbbb")}},
        {"UB      0.13242923 -0.04473667  0.03245137", {numbers("UB", {"0.13242923", "-0.04473667", "0.03245137"}, "rrr")}},
        {"UB      0.05562651  0.10727337 -0.00637881", {numbers("UB", {"0.05562651", "0.10727337", "-0.00637881"}, "rrr")}},
        {"UB     -0.00193640  0.02210307  0.09664010", {numbers("UB", {"-0.00193640", "0.02210307", "0.09664010"}, "rrr")}},
        {"2THETA MIN  3.0 MAX 60.0", {Card{"2THETA MIN {} MAX {}", {{"3.0"}, {"60.0"}}, "rr", true}}},
        {"KOLVEX MU 1.85", {numbers("KOLVEX MU", {"1.85"}, "r")}},
        {"KOLVEX MODEL HKL 3 3 3 0", {numbers("KOLVEX MODEL HKL", {"3", "3", "3", "0"}, "rrri")}},
        {"KOLVEX NEGINT KEEP", {fixed("KOLVEX NEGINT KEEP")}},
    };
    const std::vector<Replace> hp_cell = {
        {hp_type, {numbers("DAC TYPE", {"1"}, "i")}},
        // no earlier card gives the member an empty value leaves out
        {hp_anvil, {numbers("DAC ANVIL", {"1.6", "0.202", "1.8", "0.25"}, "rrrr", true, "bbbb")}},
        {"DAC OPEN 40", {numbers("DAC OPEN", {"40", "35"}, "rr")}},
        {"DAC GASKET 85 110 29.5 0.5", {numbers("DAC GASKET", {"85", "110", "29.5", "0.5"}, "rrrr", true, "bbkk")}},
        {"DAC MUMEDIA 0.12", {numbers("DAC MUMEDIA", {"0.12"}, "r")}},
        // an anvil left out is none, which the engine replaces with a warning
        {"DAC CRYSTAL 1 30", {numbers("DAC CRYSTAL", {"1", "30"}, "ir", true, "bk")}},
    };
    const std::vector<Replace> hp_added = {
        {"", {numbers("SCALE", {"1.25"}, "r"), numbers("KOLVEX LESSTHAN", {"3"}, "r"),
              numbers("KOLVEX ORIGIN", {"2", "0", "-1.5"}, "rrr"), numbers("DAC PLATE", {"1.5", "0.047"}, "rr", false, "bk"),
              numbers("BLAXES", {"1", "2", "3"}, "iii", true, "bbb"),
              numbers("PARITY", {"1", "1", "1", "1"}, "iiii", true, "bbbb")}},
    };
    const std::vector<Replace> user_type = {{hp_anvil, {}}, {hp_type, {numbers("DAC TYPE", {"5"}, "i")}}};
    const std::vector<Replace> corners = {
        {"KOLVEX MODEL HKL 3 3 3 0",
         {numbers("KOLVEX MODEL XYZCORNER", {"3", "3", "3", "0"}, "rrri"),
          corner({"30", "20", "15"}, "rrr"), corner({"-30", "20", "15"}, "rrr"),
          corner({"30", "-20", "15"}, "rrr"), corner({"-30", "-20", "15"}, "rrr"),
          corner({"30", "20", "-15"}, "rrr"), corner({"-30", "20", "-15"}, "rrr"),
          corner({"30", "-20", "-15"}, "rrr"), corner({"-30", "-20", "-15"}, "rrr")}},
        {"WAVE   MO", {fixed("WAVE   MO")}},
        {"KOLVEX MU 4.2", {numbers("KOLVEX MU", {"4.2"}, "r")}},
        {"", {numbers("DAC PHIZERO", {"5"}, "r")}},
    };
    const std::vector<Replace> points = {
        {"KOLVEX MODEL HKL 3 3 3 0",
         {numbers("KOLVEX MODEL XYZFACE", {"3", "3", "3", "0"}, "rrri"),
          face({"30", "0", "0", "30", "10", "0", "30", "0", "10"}, "rrrrrrrrr"),
          face({"-30", "0", "0", "-30", "10", "0", "-30", "0", "10"}, "rrrrrrrrr"),
          face({"0", "20", "0", "10", "20", "0", "0", "20", "10"}, "rrrrrrrrr"),
          face({"0", "-20", "0", "10", "-20", "0", "0", "-20", "10"}, "rrrrrrrrr"),
          face({"0", "0", "15", "10", "0", "15", "0", "10", "15"}, "rrrrrrrrr"),
          face({"0", "0", "-15", "10", "0", "-15", "0", "10", "-15"}, "rrrrrrrrr"),
          numbers("DAC CRYSTAL", {"1", "30"}, "ir", true, "bk")}},
    };
    return {
        {"high-pressure cards", high_pressure, joined(joined(joined(hp_general, hp_faces_spelled()), hp_cell), hp_added),
         real_styles},
        {"user curve", high_pressure,
         joined(user_type, {{"", {numbers("DAC ABSPSI CURVE", {"0.3", "0.25"}, "rr", true, "bk")}}}), 2},
        {"user table", high_pressure,
         joined(user_type, {{"", {fixed("DAC ABSPSI TABLE", false), // a transmission of 0 the engine refuses
                                  Card{"{}", {{"0", "1.0"}}, "rr", false, false, "kb"},
                                  Card{"{}", {{"30", "0.95", "0.9"}}, "rrr", true, false, "kbk"},
                                  Card{"{}", {{"60", "0.85"}}, "rr", false, false, "kb"}, fixed("DAC ABSPSI END", false)}}}),
         2},
        {"corners", small, joined(small_faces_removed(), corners), 2},
        {"faces by three points", small, joined(small_faces_removed(), points), 2},
        {"sphere", small,
         joined(small_faces_removed(), {{"KOLVEX MODEL HKL 3 3 3 0", {numbers("KOLVEX MODEL SPHERE", {"40", "3", "0"}, "rri", true, "bkk")}}}),
         2},
        {"filled gasket", high_pressure,
         {{"KOLVEX MODEL HKL 3 3 3 0", {}},
          {"DAC MUMEDIA 0.12", {}},
          {"", {numbers("KOLVEX MODEL FILLED GASKET", {"3", "3", "3", "0"}, "rrri")}}},
         1},
        // cards that repeat an earlier one's members, which an empty value keeps
        {"repeated cards", high_pressure,
         {{"", {numbers("DAC ANVIL", {"1.5", "0.25", "1.7", "0.3"}, "rrrr"),
                numbers("DAC GASKET", {"90", "100", "30", "0.4"}, "rrrr"), numbers("KOLVEX MU", {"2.5"}, "r"),
                numbers("KOLVEX ORIGIN", {"1", "2", "3"}, "rrr"),
                numbers("CELL", {"7.3", "8.5", "10.2", "90", "105", "90"}, "rrrrrr", false),
                numbers("KOLVEX MODEL HKL", {"2", "3", "4", "0"}, "rrri"), numbers("DAC CRYSTAL", {"2", "25"}, "ir", true, "bk"),
                numbers("DAC OPEN", {"38", "36"}, "rr")}}},
         1},
    };
}

// How a file spells its cards.
struct Spelling {
    int style = 0;                // the first number's style; the others follow in turn
    std::map<int, int> empty;     // card (counted over the file) -> the number it leaves out
};

class Speller {
public:
    explicit Speller(unsigned seed) : random_(seed) {}

    // The card's text; `number` counts the numbers spelled in the file so far.
    std::string card(const Card& c, const Spelling& s, int card_index, int& number) {
        const auto left_out = s.empty.find(card_index);
        const bool empty_here = left_out != s.empty.end();
        const int empty_at = empty_here ? left_out->second : -1;
        std::string out;
        const bool lower = c.may_lower && pick(3) == 0;
        std::size_t from = 0;
        int k = 0;   // number within the card
        for (const auto& group : c.values) {
            const auto mark = c.text.find("{}", from);
            out += c.text.substr(from, mark - from);
            from = mark + 2;
            for (std::size_t i = 0; i < group.size(); ++i, ++k, ++number) {
                const bool empty = k == empty_at;
                const bool after_empty = empty_here && k == empty_at + 1;
                if (i > 0) out += empty || after_empty ? comma() : separator();
                else if (mark > 0 && c.text[mark - 1] != ' ') out += ' ';
                if (empty) continue;
                const char kind = c.kinds[k];
                out += kind == 'i' ? spelled_integer(group[i], (s.style + number) % integer_styles)
                                   : spelled_real(group[i], (s.style + number) % real_styles);
            }
            if (empty_here && empty_at == k - 1) out += ",";   // an empty last value needs a comma after it
        }
        out += c.text.substr(from);
        if (!c.values.empty() && !empty_here) {
            const int tail = pick(4);
            if (tail == 0 && c.full) out += separator() + "7";   // a number the engine does not read
            if (tail == 1) out += " / 9";                        // the end of the numbers
        }
        if (lower)
            for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return out;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    std::string separator() {
        static const char* const seps[] = {" ", "  ", "\t", ",", ", ", " ,", " \t", "\t,"};
        return seps[pick(8)];
    }
    std::string comma() {
        static const char* const seps[] = {",", " ,", ", "};
        return seps[pick(3)];
    }
    std::mt19937 random_;
};

// The example's lines with the replacements made, every card spelled.
std::string spelled_file(const Family& f, const Spelling& s, Speller& speller) {
    std::vector<std::string> lines;
    {
        std::istringstream in(kolvex::test::file_text(f.example.experiment));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    int card_index = 0, number = 0;
    auto spell = [&](const std::vector<Card>& cards) {
        std::vector<std::string> out;
        for (const Card& c : cards) {
            out.push_back(speller.card(c, s, card_index, number));
            if (!c.values.empty()) ++card_index;
        }
        return out;
    };
    for (const Replace& r : f.replaces) {
        const auto at = std::find(lines.begin(), lines.end(), r.line);
        const auto cards = spell(r.cards);
        if (r.line.empty() || at == lines.end()) {
            lines.insert(lines.end(), cards.begin(), cards.end());
        } else {
            const auto pos = lines.erase(at);
            lines.insert(pos, cards.begin(), cards.end());
        }
    }
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

int numbered_cards(const Family& f) {
    int n = 0;
    for (const Replace& r : f.replaces)
        for (const Card& c : r.cards) n += c.values.empty() ? 0 : 1;
    return n;
}

// The card-th card with numbers of the family.
const Card& numbered_card(const Family& f, int card) {
    int n = 0;
    for (const Replace& r : f.replaces)
        for (const Card& c : r.cards)
            if (!c.values.empty() && n++ == card) return c;
    throw std::out_of_range("no such card");
}

int numbers_on(const Family& f, int card) { return static_cast<int>(numbered_card(f, card).kinds.size()); }

// One file of the table.
struct File {
    std::string name, text;
    const Example* example;
    bool box;              // Open or Save As shows a box, and nothing is saved
    bool engine_refuses;   // ... for a file that the engine refuses (every other original it accepts)
};

// The cards the faults were first seen with, each on its own file.
std::vector<File> first_seen() {
    const std::string hp = kolvex::test::file_text(high_pressure.experiment);
    const std::string sm = kolvex::test::file_text(small.experiment);
    using kolvex::test::replaced;
    const std::string user = replaced(replaced(hp, hp_anvil + "\n", ""), hp_type, "DAC TYPE 5");
    std::string corner_model = sm;
    for (const auto& f : small_faces) corner_model = replaced(corner_model, f + "\n", "");
    corner_model = replaced(corner_model, "KOLVEX MODEL HKL 3 3 3 0",
                            "KOLVEX MODEL XYZCORNER 3 3 3 0\nKOLVEX CORNER 3.0E+01 2.0E+01 1.5E+01\n"
                            "KOLVEX CORNER -3.0E+01 2.0E+01 1.5E+01\nKOLVEX CORNER 3.0E+01 -2.0E+01 1.5E+01\n"
                            "KOLVEX CORNER -3.0E+01 -2.0E+01 1.5E+01\nKOLVEX CORNER 3.0E+01 2.0E+01 -1.5E+01\n"
                            "KOLVEX CORNER -3.0E+01 2.0E+01 -1.5E+01\nKOLVEX CORNER 3.0E+01 -2.0E+01 -1.5E+01\n"
                            "KOLVEX CORNER -3.0E+01 -2.0E+01 -1.5E+01");
    std::string dac = replaced(hp, hp_anvil, "DAC ANVIL 1.6 0.202 +1.8 0.25");
    dac = replaced(dac, "DAC GASKET 85 110 29.5 0.5", "DAC GASKET 85 110 2.95E+01 0.5\nDAC GASKET 85 110 29.5 +0.5");
    dac = replaced(replaced(dac, "DAC OPEN 40", "DAC OPEN 40 +35"), "DAC MUMEDIA 0.12", "DAC MUMEDIA +0.12");
    std::string crystal = replaced(hp, "KOLVEX FACE  1  0  0  38.0", "KOLVEX FACE 1 0 0 3.8E+01");
    crystal = replaced(crystal, "KOLVEX FACE -1  0  0  38.0", "KOLVEX FACE -1  0  0  38.0  5");
    crystal = replaced(replaced(crystal, "KOLVEX MU 1.85", "KOLVEX MU 1.85D0"), "2THETA MIN  3.0 MAX 60.0",
                       "2THETA MIN 3.0E+00 MAX 6.0E+01");
    return {
        {"", dac, &high_pressure, false, false},
        {"", crystal, &high_pressure, false, false},
        {"", user + "DAC ABSPSI CURVE 0.3 +0.25\n", &high_pressure, false, false},
        {"", corner_model, &small, false, false},
        // no card gives the coefficient left out: the anode's
        {"", replaced(hp, hp_anvil, "DAC ANVIL 1.6,,1.8"), &high_pressure, false, false},
        // ... an earlier card does
        {"", replaced(hp, hp_anvil, hp_anvil + "\nDAC ANVIL 1.6,,1.8"), &high_pressure, false, false},
    };
}

// Of each kind of card, one that the engine refuses where it stands, before
// a good one of its kind: the engine refuses the file, and Open names the
// refused card in a box.
std::vector<File> refused_then_good() {
    const std::string hp = kolvex::test::file_text(high_pressure.experiment);
    const std::string sm = kolvex::test::file_text(small.experiment);
    using kolvex::test::replaced;
    const std::string user = replaced(replaced(hp, hp_anvil + "\n", ""), hp_type, "DAC TYPE 5");
    auto before = [](const std::string& text, const std::string& line, const std::string& refused) {
        return replaced(text, line, refused + "\n" + line);
    };
    const std::string table = "DAC ABSPSI TABLE\n0 1.0\n60 0.85\nDAC ABSPSI END\n";
    const std::vector<std::pair<std::string, const Example*>> files = {
        {before(hp, "WAVEL  0 0.71073", "WAVEL  0 -0.71073"), &high_pressure},
        {before(hp, "WAVEL  0 0.71073", "WAVEL  0 0.71O73"), &high_pressure},
        {hp + "PARITY 1 1 1 X\nPARITY 1 1 1 1\n", &high_pressure},
        {hp + "BLAXES 1 2\nBLAXES 1 2 3\n", &high_pressure},
        {before(hp, "CELL   7.2012 8.4523 10.1276 90.000 104.830 90.000", "CELL   7.2012 8.4523 10.1276 90 90 180"),
         &high_pressure},
        {before(hp, "KOLVEX MU 1.85", "KOLVEX MU 1E9"), &high_pressure},
        {before(sm, "KOLVEX MU 4.2", "CONTENTS " + std::string(56, 'C') + " Si4 O8"), &small},
        {before(hp, "DAC MUMEDIA 0.12", "DAC MUMEDIA -1"), &high_pressure},
        {before(hp, "DAC MUMEDIA 0.12", "DAC MUMEDIA 1000"), &high_pressure},
        {before(hp, "DAC OPEN 40", "DAC OPEN 4O"), &high_pressure},
        {before(hp, "DAC GASKET 85 110 29.5 0.5", "DAC GASKET 85 110 29.5 -0.5"), &high_pressure},
        {before(hp, hp_anvil, "DAC ANVIL 1.6 x"), &high_pressure},
        {before(hp, hp_anvil, "DAC ANVIL 1.6 100"), &high_pressure},
        {hp + "DAC PLATE 1.5 x\nDAC PLATE 1.5\n", &high_pressure},
        // the cards the editor reads only under the other DAC type
        {user + "DAC ANVIL 1.6 x\nDAC ANVIL 1.6\n" + table, &high_pressure},
        {hp + "DAC ABSPSI TABLE\n0 x\nDAC ABSPSI END\n" + "DAC ABSPSI TABLE\n0 1.0\nDAC ABSPSI END\n", &high_pressure},
        {user + "DAC ABSPSI TABLE\n0 0\n60 0.85\nDAC ABSPSI END\n" + table, &high_pressure},
        {user + "DAC ABSPSI CURVE -0.3\nDAC ABSPSI CURVE 0.3\n", &high_pressure},
    };
    std::vector<File> out;
    for (const auto& [text, example] : files) out.push_back({"", text, example, true, true});
    return out;
}

std::vector<File> table() {
    std::vector<File> files = first_seen();
    for (File& f : refused_then_good()) files.push_back(std::move(f));
    Speller speller(31415);
    std::mt19937 place(2718);
    for (const Family& f : families()) {
        for (int i = 0; i < f.files; ++i)
            files.push_back({"", spelled_file(f, {i * 4, {}}, speller), &f.example, false, false});
        // An empty value between commas on every card, on a few cards a file:
        // in the places where it is kept, and apart from them where it shows a box.
        constexpr int empties_per_file = 4;
        for (const char statement : {'k', 'b'}) {
            std::vector<std::pair<int, std::vector<int>>> places;   // card -> its places of that statement
            for (int card = 0; card < numbered_cards(f); ++card) {
                std::vector<int> at;
                for (int k = 0; k < numbers_on(f, card); ++k)
                    if (numbered_card(f, card).box_for_empty(static_cast<std::size_t>(k)) == (statement == 'b'))
                        at.push_back(k);
                if (!at.empty()) places.emplace_back(card, at);
            }
            for (std::size_t first = 0; first < places.size(); first += empties_per_file) {
                Spelling s{static_cast<int>(first), {}};
                for (std::size_t i = first; i < std::min(places.size(), first + empties_per_file); ++i) {
                    const auto& [card, at] = places[i];
                    const auto pick = std::uniform_int_distribution<std::size_t>(0, at.size() - 1)(place);
                    s.empty[card] = at[pick];
                }
                files.push_back({"", spelled_file(f, s, speller), &f.example, statement == 'b', false});
            }
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) files[i].name = "g" + std::to_string(i).append(".exp");
    return files;
}

// One reflection in forty, spread over the whole data set.
std::string sampled(const fs::path& reflections) {
    std::istringstream in(kolvex::test::file_text(reflections));
    std::string out;
    int n = 0;
    for (std::string line; std::getline(in, line); ++n)
        if (n % 40 == 0) out += line + "\n";
    return out;
}

using Outputs = std::map<std::string, std::string>;

// The engine's outputs of each experiment. Its directories are made first,
// one after another, so that no engine is still being copied while another
// starts; the runs then go side by side, a few at a time.
std::vector<Outputs> engine_runs(const std::vector<std::pair<std::string, const Example*>>& runs,
                                 const std::map<const Example*, fs::path>& reflections) {
    std::vector<std::unique_ptr<EngineDir>> dirs;
    for (const auto& [experiment, example] : runs)
        dirs.push_back(kolvex::test::engine_run_dir(experiment, reflections.at(example), example->inform));
    constexpr std::size_t side_by_side = 4;
    std::vector<Outputs> out(runs.size());
    for (std::size_t first = 0; first < runs.size(); first += side_by_side) {
        std::vector<std::future<Outputs>> running;
        for (std::size_t i = first; i < std::min(runs.size(), first + side_by_side); ++i)
            running.push_back(std::async(std::launch::async, [&dirs, i] {
                return kolvex::test::outputs_of(*dirs[i], dirs[i]->run());
            }));
        for (std::size_t i = 0; i < running.size(); ++i) out[first + i] = running[i].get();
    }
    return out;
}

TEST(GeneratedCardsE2E, OpenAndSaveAsGiveTheEngineTheSameRunOrABox) {
    const std::vector<File> files = table();
    EngineDir work(false);
    work.write("hp.hkl", sampled(high_pressure.reflections));
    const std::map<const Example*, fs::path> reflections = {{&high_pressure, work.file("hp.hkl")},
                                                            {&small, small.reflections}};
    std::string opens;
    for (const File& f : files) {
        work.write(f.name, f.text);
        opens += "command open\nfile " + f.name + "\n";
    }
    // Which files open: every one but those stated to show a box.
    const auto boxes = kolvex::test::open_boxes(kolvex::test::run_script(work, opens + "close\n"));
    ASSERT_EQ(boxes.size(), files.size());
    std::vector<std::size_t> opened;
    std::string saves;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const File& f = files[i];
        if (!boxes[i].empty()) {
            EXPECT_TRUE(f.box) << f.name << ": " << boxes[i] << "\n" << f.text;
            EXPECT_EQ(work.read(f.name), f.text);
            continue;
        }
        // a card the engine refuses is named on Open
        EXPECT_FALSE(f.engine_refuses) << f.name << " opened without a box:\n" << f.text;
        opened.push_back(i);
        saves += "command open\nfile " + f.name + "\ncommand save-as\nfile saved_" + f.name + "\n";
    }
    // Save As may refuse what the editor cannot write so that the engine
    // reads it back alike; it then writes nothing.
    const auto refusals = kolvex::test::open_boxes(kolvex::test::run_script(work, saves + "close\n"));
    ASSERT_EQ(refusals.size(), opened.size());
    std::vector<bool> saved(files.size(), false);
    for (std::size_t k = 0; k < opened.size(); ++k) {
        const File& f = files[opened[k]];
        if (!refusals[k].empty()) {
            EXPECT_TRUE(f.box) << f.name << ": " << refusals[k] << "\n" << f.text;
            EXPECT_FALSE(work.exists("saved_" + f.name)) << f.name;
            continue;
        }
        EXPECT_FALSE(f.box) << f.name << " was saved without the box it states:\n" << f.text;
        saved[opened[k]] = true;
    }

    // The engine on each original and on each different saved file, and on
    // each original it is stated to refuse.
    std::vector<std::pair<std::string, const Example*>> runs;
    std::map<std::string, std::size_t> saved_run;
    std::vector<std::size_t> original_run(files.size()), saved_of(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!saved[i] && !files[i].engine_refuses) continue;
        original_run[i] = runs.size();
        runs.emplace_back(files[i].text, files[i].example);
        if (!saved[i]) continue;
        ASSERT_TRUE(work.exists("saved_" + files[i].name)) << files[i].name;
        const std::string text = work.read("saved_" + files[i].name);
        const auto [at, added] = saved_run.try_emplace(text + files[i].example->experiment.string(), runs.size());
        if (added) runs.emplace_back(text, files[i].example);
        saved_of[i] = at->second;
    }
    const std::vector<Outputs> outputs = engine_runs(runs, reflections);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].engine_refuses) {
            EXPECT_EQ(outputs[original_run[i]].at("exit status"), "1") << files[i].name << "\n" << files[i].text;
            continue;
        }
        if (!saved[i]) continue;
        const Outputs& from_original = outputs[original_run[i]];
        // the engine accepts the original: a run that two files end alike on a fatal error proves nothing
        EXPECT_EQ(from_original.at("exit status"), "0")
            << files[i].name << "\n" << files[i].text << from_original.at("standard error");
        const Outputs& from_saved = outputs[saved_of[i]];
        EXPECT_TRUE(from_original.contains("x.prt"));
        EXPECT_EQ(from_original.size(), from_saved.size()) << files[i].name;
        for (const auto& [name, text] : from_original)
            EXPECT_TRUE(from_saved.contains(name) && text == from_saved.at(name))
                << files[i].name << ": " << name << " differs; original:\n" << files[i].text << "saved:\n"
                << work.read("saved_" + files[i].name) << "\n" << name << " from the original:\n"
                << text.substr(0, 3000) << "\nfrom the saved file:\n"
                << (from_saved.contains(name) ? from_saved.at(name).substr(0, 3000) : "");
    }
}

}  // namespace

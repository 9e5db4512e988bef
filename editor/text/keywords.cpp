// Keyword searches over the loaded lines of a file: the first line holding the
// keyword, in any case and anywhere in the line, gives the text after it.
#include <algorithm>
#include <cmath>

#include "text/text_routines.h"

namespace kolvex::gui {

namespace {

// Unlike the `moved_left` of the text routines, this keeps trailing blanks; an all-blank text
// gives an empty string.
std::string moved_left(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// ASCII only: 'A'..'Z' become 'a'..'z' by adding 32, and every other byte is left as it is.
std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return out;
}

// The line found and the text after the keyword, used by each search of this file.
struct KeyLine {
    int line = 0;          // number of the line found, from 1; 0 none
    std::string after;     // the text after the keyword's first word, letters as in the file
};

// Finds the first line from `first` to `last` holding the keyword and the text
// after the keyword's first word (anything written against the keyword goes with it).
KeyLine find_key(const std::vector<std::string>& lines, int first, int last,
                 std::string_view keyword) {
    // The keyword is left-aligned and lower-cased, but its trailing blanks stay and must match.
    // Only its first word is cut from the line, so the later words of a longer keyword stay in
    // `after`.
    KeyLine found;
    const std::string key = lower_case(moved_left(keyword));
    last = std::min(last, static_cast<int>(lines.size()));
    for (int i = std::max(first, 1); i <= last; ++i) {
        const std::string line = moved_left(lines[i - 1]);
        // Blank lines and lines starting with "!" after their leading blanks are comments and are
        // skipped.
        if (line.find_first_not_of(' ') == std::string::npos || line[0] == '!') continue;
        const auto at = lower_case(line).find(key);
        if (at == std::string::npos) continue;
        // The match is a substring search, so it can start inside a word: for the keyword "wavel",
        // the line "xwavel=1 2" gives "wavel=1 2", and the cut leaves "2". The positions match the
        // original line because lowering keeps the length.
        std::string rest = line.substr(at);
        CUT_FIRST_WORD(rest);
        found.line = i;
        found.after = rest;
        return found;
    }
    return found;
}

}  // namespace

void TextRoutines::FIND_KEY_TEXT(const std::vector<std::string>& lines, int& first, int last,
                                 std::string_view keyword, std::string& text,
                                 std::size_t text_length) {
    // When nothing is found, the text is empty and `first` stays unchanged.
    text.clear();
    const KeyLine found = find_key(lines, first, last, keyword);
    if (found.line == 0) return;
    text = found.after.substr(0, std::min(text_length, found.after.size()));
    first = found.line;
}

void TextRoutines::FIND_KEY_NUMBERS(const std::vector<std::string>& lines, int& first, int last,
                                    std::string_view keyword, std::span<double> reals,
                                    std::span<int> integers, int& count) {
    // The outputs are zeroed before the search, so a missing keyword leaves a count of 0 and all
    // zeros.
    count = 0;
    for (double& r : reals) r = 0.0;
    for (int& i : integers) i = 0;
    const KeyLine found = find_key(lines, first, last, keyword);
    if (found.line == 0) return;
    GETNUM(lower_case(found.after), reals, integers, count);
    // `first` moves to the found line only when `GETNUM` succeeds; on a bad number the caller sees
    // `STRING_ERROR` with `first` unchanged.
    if (!STRING_ERROR) first = found.line;
}

void TextRoutines::FIND_KEY_NUMBERS(const std::vector<std::string>& lines, int& first, int last,
                                    std::string_view keyword, Numbers& numbers) {
    FIND_KEY_NUMBERS(lines, first, last, keyword, numbers.real, numbers.integer, numbers.count);
}

// Each word is a value with an optional deviation in parentheses. For "1.2345(12)" the point is at
// 1 and "(" at 6, so there are 4 decimals and the deviation is 12/10^4 = 0.0012. "12(3)" has no
// point, so the deviation is 3.
void TextRoutines::FIND_KEY_NUMBERS_STD(const std::vector<std::string>& lines, int& first,
                                        int last, std::string_view keyword,
                                        std::span<double> values, std::span<double> deviations,
                                        int& count) {
    count = 0;
    for (double& v : values) v = 0.0;
    for (double& d : deviations) d = 0.0;
    const KeyLine found = find_key(lines, first, last, keyword);
    if (found.line == 0) return;

    clear_error();
    std::string text = found.after;
    if (text.find_first_not_of(' ') == std::string::npos) {
        set_error("Blank line");
        return;
    }
    // a comment after "!" (or else after "#") is not part of the values
    const auto comment = text.find('!') != std::string::npos ? text.find('!') : text.find('#');
    if (comment != std::string::npos) text.resize(comment);
    text = moved_left(text);

    const std::size_t capacity = std::min(values.size(), deviations.size());
    Numbers number;
    for (;;) {
        const WordCut cut = CUT_FIRST_WORD(text);
        if (cut.word_length == 0) break;
        const std::string& word = cut.word;
        const auto open = word.find('(');
        const auto close = word.find(')');
        // Parentheses must be both present or both absent, with ")" after "(": "1.2(3" and
        // "1.2)3(" are rejected.
        if ((open == std::string::npos) != (close == std::string::npos) ||
            (open != std::string::npos && close < open)) {
            set_error("Wrong format using Standard values");
            return;
        }
        const std::string value_text = open == std::string::npos ? word : word.substr(0, open);
        GETNUM(value_text, number);
        if (STRING_ERROR || number.count != 1) {
            set_error("Bad format");
            return;
        }
        // The capacity is checked only after a value has parsed, so a malformed extra word reports
        // "Bad format" rather than "Too many values".
        if (static_cast<std::size_t>(count) >= capacity) {
            set_error("Too many values");
            count = count_overflow;
            return;
        }
        values[count] = number.real[0];
        // A value without parentheses gets a deviation of zero.
        deviations[count] = 0.0;
        ++count;
        if (open != std::string::npos) {
            // the deviation counts in units of the value's last decimal
            GETNUM(word.substr(open + 1, close - open - 1), number);
            if (STRING_ERROR || number.count != 1) {
                set_error("Bad format");
                return;
            }
            const auto point = value_text.find('.');
            const int decimals =
                point == std::string::npos ? 0 : static_cast<int>(open - point - 1);
            deviations[count - 1] = number.real[0] / std::pow(10.0, decimals);
        }
    }
    if (!STRING_ERROR) first = found.line;
}

}  // namespace kolvex::gui

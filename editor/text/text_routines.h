// Text parsing for the editor's file readers: words, numbers (GETNUM), file
// lines and keyword searches, with one shared error flag and message.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::gui {

// The number arrays the editor's callers hand to GETNUM and the keyword routines.
inline constexpr int numbers_per_line = 10;
// Count reported when a text holds more items than the caller's array: no
// caller accepts it, and nothing is written past the array.
inline constexpr int count_overflow = -1;
// Length of the lines the editor loads from its files.
inline constexpr std::size_t loaded_line_length = 132;

struct Numbers {
    std::array<double, numbers_per_line> real{};
    std::array<int, numbers_per_line> integer{};
    int count = 0;
};

struct WordCut {
    std::string word;
    int word_length = 0;
    int rest_length = 0;  // trimmed length of what stays in the text
};

// "a"-"z" replaced by "A"-"Z"; every other character, accented letters included, stays.
std::string UPPER_CASE(std::string_view text);
// The text without its leading and trailing blanks and tabs.
std::string TRIM_BLANKS(std::string_view text);

// Removes the first blank-delimited word from the text (only the blank
// separates words) and leaves the rest moved left and trimmed.
WordCut CUT_FIRST_WORD(std::string& text);

// Positions (from 1) of the separator outside double-quoted stretches; an
// unclosed quote hides the rest. More than positions.size() gives count_overflow.
void SEPARATOR_POSITIONS(std::string_view text, char separator, std::span<int> positions,
                         int& count);

// Number of lines of the file; 0 when it does not exist or cannot be read.
void COUNT_FILE_LINES(const std::string& name, int& count);

// The error flag and message shared by the routines that can fail.
class TextRoutines {
public:
    bool STRING_ERROR = false;
    std::string STRING_ERROR_TEXT;

    // Every blank-delimited number of the text, as a real and as the integer of
    // its integer part. Words hold digits, "-", "." and "E" only ("+" and ","
    // make a word unreadable), at least one digit before the exponent, at
    // most one point, and digits after an "E" ("-", ".", "1.2.3" and "5E" are
    // no numbers); a failure keeps the numbers found before it.
    void GETNUM(std::string_view text, std::span<double> reals, std::span<int> integers,
                int& count);
    void GETNUM(std::string_view text, Numbers& numbers);

    // The words of the text, double-quoted words whole and without their quotes,
    // each cut to entry_length characters (the length of the caller's word table).
    void SPLIT_WORDS(std::string_view text, std::span<std::string> DIRE, int& count,
                     std::size_t entry_length = std::string::npos);

    // The first n lines of the file, each cut to line_length characters.
    void LOAD_FILE_LINES(const std::string& name, int n, std::vector<std::string>& lines,
                         std::size_t line_length = loaded_line_length);

    // Keyword searches over loaded lines. Line numbers count from 1; `first` is
    // moved to the line found. The keyword is matched anywhere in a line,
    // without regard to case; blank lines and lines starting with "!" are
    // skipped; the first line that holds it is used.
    void FIND_KEY_TEXT(const std::vector<std::string>& lines, int& first, int last,
                       std::string_view keyword, std::string& text,
                       std::size_t text_length = std::string::npos);
    void FIND_KEY_NUMBERS(const std::vector<std::string>& lines, int& first, int last,
                          std::string_view keyword, std::span<double> reals,
                          std::span<int> integers, int& count);
    void FIND_KEY_NUMBERS(const std::vector<std::string>& lines, int& first, int last,
                          std::string_view keyword, Numbers& numbers);
    // Items written value or value(sd): 5.4321(12) gives 5.4321 and 0.0012.
    void FIND_KEY_NUMBERS_STD(const std::vector<std::string>& lines, int& first, int last,
                              std::string_view keyword, std::span<double> values,
                              std::span<double> deviations, int& count);

private:
    void clear_error();
    void set_error(std::string message);
};

}  // namespace kolvex::gui

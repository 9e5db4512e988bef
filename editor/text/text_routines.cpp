// Words, upper case, separators and the number reader GETNUM.
#include "text/text_routines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace kolvex::gui {

namespace {

constexpr char blank = ' ';

std::string moved_left(std::string_view text) {
    const auto first = text.find_first_not_of(blank);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blank);
    return std::string(text.substr(first, last - first + 1));
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

const char* const not_a_number = "The variable cannot be computed as a number in GETNUM ";
const char* const digit_limits = "Limits of digit variable exceeded in GETNUM";
const char* const too_many_numbers = "Too many numbers in GETNUM";

// Beyond this exponent a power of ten has no double: such a word is no number.
constexpr long long largest_exponent = std::numeric_limits<double>::max_exponent10;

// The double nearest to digits x 10^(last_power + exponent); nothing when it
// is too large for a double. A value too small for one is zero.
std::optional<double> nearest_double(const std::string& digits, long long last_power, long long exponent) {
    if (exponent > largest_exponent) return std::nullopt;
    if (digits.find_first_not_of('0') == std::string::npos) return 0.0;
    const std::string text = digits + 'e' + std::to_string(last_power + exponent);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // too small is zero; too large is no number
        const long long first_power = last_power + exponent + static_cast<long long>(digits.size()) - 1;
        if (first_power < 0) return 0.0;
        return std::nullopt;
    }
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A word only looks like a number unless its mantissa holds a digit and at
// most one point, and an "E" is followed by the digits of its exponent: a
// lone "-" or ".", "1.2.3" and "5E" are no numbers. A second sign is left
// to the digit reading, which reports it as before.
bool well_formed(std::string_view mantissa, std::string_view exponent, bool has_exponent) {
    if (std::count(mantissa.begin(), mantissa.end(), '.') > 1) return false;
    if (std::none_of(mantissa.begin(), mantissa.end(), is_digit)) return false;
    if (!has_exponent) return true;
    if (!exponent.empty() && exponent[0] == '-') exponent.remove_prefix(1);
    return std::any_of(exponent.begin(), exponent.end(), is_digit);
}

// One word of GETNUM read into its real value and the integer of its integer part.
struct WordValue {
    bool ok = false;
    const char* failure = nullptr;
    double real = 0.0;
    int integer = 0;
};

WordValue read_number_word(const std::string& word) {
    WordValue out;
    // character test: digits, point, minus and the exponent letter only
    for (char ch : word) {
        if (ch != 'E' && !is_digit(ch) && ch != '.' && ch != '-') {
            out.failure = not_a_number;
            return out;
        }
    }
    // sign: a leading "-"; the digits start after it
    const bool negative = word[0] == '-';
    const std::size_t start = negative ? 1 : 0;

    // split at the first "E" into mantissa and exponent text
    const std::size_t e_pos = word.find('E');
    const std::string mantissa = word.substr(0, e_pos);
    const std::string exponent_text = e_pos == std::string::npos ? "" : word.substr(e_pos + 1);
    if (!well_formed(mantissa.substr(std::min(start, mantissa.size())), exponent_text,
                     e_pos != std::string::npos)) {
        out.failure = not_a_number;
        return out;
    }

    // mantissa: the first digit carries the power P - start - 1, where P is the
    // (1-based) position of the first point, each further digit one power less;
    // the digits are kept as written, so that the value is the double nearest
    // to them and not a sum of rounded powers of ten
    const std::size_t point = word.find('.');
    const long long p = point == std::string::npos ? static_cast<long long>(mantissa.size()) + 1
                                                   : static_cast<long long>(point) + 1;
    long long power = p - static_cast<long long>(start + 1) - 1;
    std::string digits;
    long long integer = 0;
    for (std::size_t i = start; i < mantissa.size(); ++i) {
        const char ch = mantissa[i];
        if (ch == '.') continue;
        if (ch == '-') {
            out.failure = digit_limits;
            return out;
        }
        const int digit = ch - '0';
        digits += ch;
        if (power >= 0) {
            integer = integer * 10 + digit;
            if (integer > std::numeric_limits<int>::max()) {  // the integer part must fit an INTEGER
                out.failure = digit_limits;
                return out;
            }
        }
        --power;
    }
    // the power of ten of the last digit
    const long long last_power = power + 1;

    // exponent: an optional "-" right after the "E", then digits only
    long long exponent = 0;
    if (e_pos != std::string::npos) {
        std::size_t i = 0;
        bool negative_exponent = false;
        if (i < exponent_text.size() && exponent_text[i] == '-') {
            negative_exponent = true;
            ++i;
        }
        for (; i < exponent_text.size(); ++i) {
            if (!is_digit(exponent_text[i])) {
                out.failure = digit_limits;
                return out;
            }
            exponent = exponent * 10 + (exponent_text[i] - '0');
            if (exponent > std::numeric_limits<int>::max()) {
                out.failure = digit_limits;
                return out;
            }
        }
        if (negative_exponent) exponent = -exponent;
    }

    // store: the exponent scales the real value only
    const auto value = nearest_double(digits, last_power, exponent);
    if (!value) {
        out.failure = digit_limits;
        return out;
    }
    out.ok = true;
    out.real = negative ? -*value : *value;
    out.integer = static_cast<int>(negative ? -integer : integer);
    return out;
}

}  // namespace

std::string UPPER_CASE(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return out;
}

WordCut CUT_FIRST_WORD(std::string& text) {
    WordCut cut;
    text = moved_left(text);
    if (text.empty()) return cut;
    const auto end = text.find(blank);
    if (end == std::string::npos) {
        cut.word = text;
        text.clear();
    } else {
        cut.word = text.substr(0, end);
        text = moved_left(std::string_view(text).substr(end));
    }
    cut.word_length = static_cast<int>(cut.word.size());
    cut.rest_length = static_cast<int>(text.size());
    return cut;
}

void SEPARATOR_POSITIONS(std::string_view text, char separator, std::span<int> positions,
                         int& count) {
    count = 0;
    const auto last = text.find_last_not_of(blank);
    if (last == std::string_view::npos) return;
    bool quoted = false;
    for (std::size_t i = 0; i <= last; ++i) {
        const char ch = text[i];
        if (ch == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted || ch != separator) continue;
        if (count >= static_cast<int>(positions.size())) {
            count = count_overflow;
            return;
        }
        positions[count++] = static_cast<int>(i) + 1;
    }
}

void TextRoutines::clear_error() {
    STRING_ERROR = false;
    STRING_ERROR_TEXT.clear();
}

void TextRoutines::set_error(std::string message) {
    STRING_ERROR = true;
    STRING_ERROR_TEXT = std::move(message);
}

void TextRoutines::GETNUM(std::string_view text, std::span<double> reals, std::span<int> integers,
                          int& count) {
    clear_error();
    count = 0;
    for (double& r : reals) r = 0.0;
    for (int& i : integers) i = 0;
    const std::size_t capacity = std::min(reals.size(), integers.size());

    std::string work = UPPER_CASE(text);
    for (;;) {
        const WordCut cut = CUT_FIRST_WORD(work);
        if (cut.word_length == 0) return;
        const WordValue value = read_number_word(cut.word);
        if (!value.ok) {
            set_error(value.failure);
            return;
        }
        if (static_cast<std::size_t>(count) >= capacity) {
            set_error(too_many_numbers);
            count = count_overflow;
            return;
        }
        reals[count] = value.real;
        integers[count] = value.integer;
        ++count;
        if (work.empty()) return;
    }
}

void TextRoutines::GETNUM(std::string_view text, Numbers& numbers) {
    GETNUM(text, numbers.real, numbers.integer, numbers.count);
}

void TextRoutines::SPLIT_WORDS(std::string_view text, std::span<std::string> DIRE, int& count,
                               std::size_t entry_length) {
    clear_error();
    count = 0;
    std::string work(text);
    for (;;) {
        work = moved_left(work);
        std::string word;
        if (!work.empty() && work[0] == '"') {
            // a quoted word: everything up to the closing quote, inner blanks kept
            const auto close = work.find('"', 1);
            if (close == std::string::npos) {
                set_error("Non balanced quotes!");
                return;
            }
            word = work.substr(1, close - 1);
            const auto last = word.find_last_not_of(blank);
            word = last == std::string::npos ? std::string() : word.substr(0, last + 1);
            work = work.substr(close + 1);
        } else {
            word = CUT_FIRST_WORD(work).word;
        }
        if (word.empty()) return;  // end of the text, or an empty quoted word
        if (static_cast<std::size_t>(count) >= DIRE.size()) {
            set_error("Dimension of DIRE exceeded");
            count = count_overflow;
            return;
        }
        DIRE[count++] = word.substr(0, entry_length);
    }
}

std::string TRIM_BLANKS(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace kolvex::gui

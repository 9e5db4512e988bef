// Free-format (list-directed) numbers on experiment-file cards.
#include "free_format.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace rec {

namespace {
// Only space and tab separate words; other control characters end up inside a word and make it
// malformed.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Digits with an optional sign, an optional point and an optional exponent
// introduced by E or D; at least one digit in the mantissa.
bool parse_real(std::string_view w, double& value) {
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < w.size() && is_digit(w[i])) ++i, ++digits;
    if (i < w.size() && w[i] == '.') {
        ++i;
        while (i < w.size() && is_digit(w[i])) ++i, ++digits;
    }
    // At least one mantissa digit is required, so ".", "+" and "E5" are refused.
    if (digits == 0) return false;
    // s holds the sign and mantissa; the exponent is re-added after an E, so D exponents, which
    // strtod does not take, read as E.
    std::string s(w.substr(0, i));
    if (i < w.size()) {
        char e = char(std::toupper(static_cast<unsigned char>(w[i])));
        if (e != 'E' && e != 'D') return false;
        ++i;
        std::size_t start = i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < w.size() && is_digit(w[i])) ++i, ++exp_digits;
        // The exponent needs a digit and must end the word, so "1E", "1E+" and "1E5.0" are
        // refused.
        if (exp_digits == 0 || i != w.size()) return false;
        s += 'E';
        s += w.substr(start);
    }
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // strtod must consume all of s, and an overflow such as "1E999" gives infinity and is refused;
    // value changes only on success.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

namespace {
// Digits with at most one sign in front.
bool is_whole(std::string_view w) {
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    if (i == w.size()) return false;
    for (std::size_t k = i; k < w.size(); ++k)
        if (!is_digit(w[k])) return false;
    return true;
}
}  // namespace

bool parse_whole(std::string_view w, double& value) {
    if (!is_whole(w)) return false;
    // Parsed as a double, so digit strings past the int range, such as 99999999999, are still
    // accepted.
    value = std::strtod(std::string(w).c_str(), nullptr);
    return true;
}

bool parse_integer(std::string_view w, int& value) {
    if (!is_whole(w)) return false;
    // The sign is skipped and applied afterwards, because from_chars does not accept a leading
    // '+'; a value beyond long long range makes it fail.
    const std::size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
    long long v = 0;
    auto first = w.data() + i;
    auto [ptr, ec] = std::from_chars(first, w.data() + w.size(), v);
    if (ec != std::errc() || ptr != w.data() + w.size()) return false;
    if (w[0] == '-') v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    value = int(v);
    return true;
}

Item FreeFormat::next_word(std::string_view& word) {
    // Once ended, every call returns Missing, so nothing after a '/' is ever read.
    if (ended_) return Item::Missing;
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) { ended_ = true; return Item::Missing; }
    // A comma is met here only when no value came before it, because the comma after a value is
    // consumed with that value; "1.6,,1.8" therefore gives Value, Null, Value.
    if (text_[pos_] == ',') { ++pos_; return Item::Null; }
    if (text_[pos_] == '/') { ended_ = true; return Item::Missing; }
    std::size_t start = pos_;
    while (pos_ < text_.size() && !is_blank(text_[pos_]) && text_[pos_] != ',' && text_[pos_] != '/')
        ++pos_;
    word = text_.substr(start, pos_ - start);
    // The separator after a value: blanks and at most one comma.
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
    return Item::Value;
}

Item FreeFormat::real(double& value) {
    std::string_view w;
    Item it = next_word(w);
    if (it != Item::Value) return it;
    return parse_real(w, value) ? Item::Value : Item::Malformed;
}

Item FreeFormat::integer(int& value) {
    std::string_view w;
    Item it = next_word(w);
    if (it != Item::Value) return it;
    return parse_integer(w, value) ? Item::Value : Item::Malformed;
}

Item FreeFormat::whole(double& value) {
    std::string_view w;
    Item it = next_word(w);
    if (it != Item::Value) return it;
    return parse_whole(w, value) ? Item::Value : Item::Malformed;
}

// Null items leave their slot unchanged but are counted as read; with "5.4,,5.6", read is 3.
Item read_reals(std::string_view text, double* values, int count, int* read) {
    FreeFormat ff(text);
    int n = 0;
    for (; n < count; ++n) {
        Item it = ff.real(values[n]);
        if (it == Item::Missing || it == Item::Malformed) {
            if (read) *read = n;
            return it;
        }
    }
    if (read) *read = n;
    return Item::Value;
}

}  // namespace rec

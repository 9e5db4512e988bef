// List-directed reading of the numbers on a FACE or CORNER card.
#include "model/card_values.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kolvex {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Digits with at most one sign in front.
bool is_integer(std::string_view w) {
    std::size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    if (i == w.size()) return false;
    for (; i < w.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
    return true;
}

// [sign] digits [. digits] [E|D [sign] digits], with a digit before or after the point.
bool parse_real(std::string_view w, double& value) {
    std::string s(w);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        s[i] = 'E';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    if (i != s.size()) return false;
    value = std::strtod(s.c_str(), nullptr);
    return std::isfinite(value);
}

}  // namespace

CardRead read_card_values(std::string_view text, std::span<const CardValue> kinds, std::span<double> out) {
    std::size_t pos = 0;
    bool after_comma = false;   // a second comma with nothing between is a null value
    for (std::size_t n = 0; n < kinds.size() && n < out.size(); ++n) {
        // Find the next value: blanks and a single comma separate.
        for (;;) {
            while (pos < text.size() && is_blank(text[pos])) ++pos;
            if (pos < text.size() && text[pos] == ',') {
                if (after_comma || n == 0) return CardRead::Malformed;   // null value
                after_comma = true;
                ++pos;
                continue;
            }
            break;
        }
        if (pos >= text.size() || text[pos] == '/') return CardRead::TooFew;
        std::size_t end = pos;
        while (end < text.size() && !is_blank(text[end]) && text[end] != ',' && text[end] != '/') ++end;
        std::string_view word = text.substr(pos, end - pos);
        pos = end;
        after_comma = false;
        if (kinds[n] == CardValue::Integer) {
            if (!is_integer(word)) return CardRead::Malformed;
            out[n] = std::strtod(std::string(word).c_str(), nullptr);
        } else if (!parse_real(word, out[n])) {
            return CardRead::Malformed;
        }
    }
    return CardRead::Ok;
}

}  // namespace kolvex

// Reading a fixed-column record through a parsed layout, with the usual
// rules of fixed-column numeric input: blanks inside a field are ignored,
// a blank field is 0, and a number without a point takes the implied
// decimals of its Fw.d descriptor.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "fixed_format.h"
#include "layout_program.h"

namespace rec {
namespace {

using detail::Op;
using detail::Step;

// Fields of an I descriptor land in default-size integers.
constexpr long long kIntegerMax = std::numeric_limits<std::int32_t>::max();
constexpr long long kIntegerMin = std::numeric_limits<std::int32_t>::min();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The field with its blanks removed. Fields are at most 255 columns wide.
struct Packed {
    char text[256];
    std::size_t size = 0;
    explicit Packed(std::string_view field) {
        for (char c : field)
            if (c != ' ' && size < sizeof text) text[size++] = c;
    }
    std::string_view view() const { return {text, size}; }
};

std::optional<long long> read_integer(std::string_view field) {
    Packed packed(field);
    std::string_view s = packed.view();
    if (s.empty()) return 0;
    std::size_t p = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') negative = s[p++] == '-';
    if (p == s.size()) return std::nullopt;
    long long v = 0;
    for (; p < s.size(); ++p) {
        if (!is_digit(s[p])) return std::nullopt;
        v = v * 10 + (s[p] - '0');
        if (v > kIntegerMax + 1) return std::nullopt;
    }
    v = negative ? -v : v;
    if (v > kIntegerMax || v < kIntegerMin) return std::nullopt;
    return v;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kExactDigits = 15;  // integers of this many digits are exact doubles
// An exponent this large is a damaged field whatever the mantissa (0E+44022).
constexpr long kExponentLimit = 10000;

// digits x 10^scale, correctly rounded.
std::optional<double> decimal_value(std::string_view digits, long scale) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (digits.size() <= kExactDigits && scale >= -22 && scale <= 22) {
        // One exact integer, one exact power of ten, one rounding.
        double m = 0;
        for (char c : digits) m = m * 10 + (c - '0');
        return scale >= 0 ? m * kExactPowers[scale] : m / kExactPowers[-scale];
    }
    std::string buf(digits);
    buf += 'e';
    buf += std::to_string(scale);
    double v = 0;
    auto res = std::from_chars(buf.data(), buf.data() + buf.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        if (scale > 0) return std::nullopt;  // too large for a double
        return 0.0;                          // underflow reads as zero
    }
    if (res.ec != std::errc() || res.ptr != buf.data() + buf.size()) return std::nullopt;
    return v;
}

// [sign] digits [. digits] [exponent], the exponent being E or D with an
// optional sign, or a bare sign, followed by digits. At least one digit in
// the mantissa. Without a point, the last `implied` digits are decimals.
std::optional<double> read_real(std::string_view field, int implied) {
    Packed packed(field);
    std::string_view s = packed.view();
    if (s.empty()) return 0.0;
    std::size_t p = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') negative = s[p++] == '-';

    char mantissa[256];    // digits only
    std::size_t ndigits = 0;
    int point_shift = 0;   // decimals of the mantissa digits
    bool has_point = false;
    for (; p < s.size(); ++p) {
        char c = s[p];
        if (is_digit(c)) {
            mantissa[ndigits++] = c;
            if (has_point) ++point_shift;
        } else if (c == '.' && !has_point) {
            has_point = true;
        } else {
            break;
        }
    }
    if (ndigits == 0) return std::nullopt;
    if (!has_point) point_shift = implied;

    long exponent = 0;
    if (p < s.size()) {
        char c = s[p];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++p;
        else if (c != '+' && c != '-') return std::nullopt;
        bool exp_negative = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) exp_negative = s[p++] == '-';
        if (p == s.size()) return std::nullopt;
        for (; p < s.size(); ++p) {
            if (!is_digit(s[p])) return std::nullopt;
            exponent = exponent * 10 + (s[p] - '0');
            if (exponent >= kExponentLimit) return std::nullopt;
        }
        if (exp_negative) exponent = -exponent;
    }
    auto v = decimal_value({mantissa, ndigits}, exponent - point_shift);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
}

// Strips a line end, carriage return of a Windows-made line included.
std::string_view without_line_end(std::string_view record) {
    if (!record.empty() && record.back() == '\n') record.remove_suffix(1);
    if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
    return record;
}

}  // namespace

namespace detail {

ReadResult read_program(const Program& prog, std::string_view record) {
    record = without_line_end(record);
    ReadResult result;
    result.fields.reserve(prog.steps.size());   // room for every field at once
    auto note_unreadable = [&] {
        if (!result.ok) return;  // the first one is the one named
        result.ok = false;
        result.bad_field = static_cast<int>(result.fields.size());
    };
    std::size_t column = 0;
    // The columns of the next field that the record holds; those beyond
    // its end count as blanks.
    auto take = [&](std::size_t width) {
        std::string_view held = column < record.size() ? record.substr(column, width) : std::string_view();
        column += width;
        return held;
    };
    for (const Step& st : prog.steps) {
        switch (st.op) {
            case Op::Skip:
                column += static_cast<std::size_t>(st.width);
                break;
            case Op::Literal:
                column += st.literal.size();
                break;
            case Op::Slash:
                throw std::invalid_argument("record layout \"" + prog.text + "\" reads more than one record");
            case Op::Integer: {
                Field f{};
                f.kind = Field::Kind::Integer;
                auto v = read_integer(take(static_cast<std::size_t>(st.width)));
                if (v) f.i = *v;
                else note_unreadable();
                result.fields.push_back(std::move(f));
                break;
            }
            case Op::Fixed:
            case Op::Exponent: {
                Field f{};
                f.kind = Field::Kind::Real;
                auto v = read_real(take(static_cast<std::size_t>(st.width)), st.decimals);
                if (v) f.f = *v;
                else note_unreadable();
                result.fields.push_back(std::move(f));
                break;
            }
            case Op::Text: {
                Field f{};
                f.kind = Field::Kind::Text;
                if (st.width > 0) {
                    f.text = take(static_cast<std::size_t>(st.width));
                    f.text.resize(static_cast<std::size_t>(st.width), ' ');
                } else {
                    if (column < record.size()) f.text = std::string(record.substr(column));
                    column = std::max(column, record.size());
                }
                result.fields.push_back(std::move(f));
                break;
            }
        }
    }
    return result;
}

}  // namespace detail

}  // namespace rec

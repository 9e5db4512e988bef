// Writing values through a parsed layout: the field rules of Fortran
// formatted output (right-aligned numbers, optional leading zero, asterisks
// for a value that does not fit) and the record rules ("/", reversion, stop
// at the first data descriptor without a value).
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "fixed_format.h"
#include "layout_program.h"

namespace rec {
namespace {

using detail::Op;
using detail::Step;

// Room for the longest fixed-point text a field of the widest allowed width
// can need: up to 255 digits before the point and 255 after.
constexpr std::size_t kNumberBuffer = 600;
// Room reserved for one record at the start, so that it seldom grows while written.
constexpr std::size_t kUsualRecordLength = 160;

double power_of_ten(int n) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return n < 23 ? kPowers[n] : std::pow(10.0, n);
}

// Every writer of a field says whether the value came out in digits (or
// text): false when it was written as asterisks, NaN or an infinity.
bool stars(std::string& out, int w) {
    out.append(static_cast<std::size_t>(w), '*');
    return false;
}

bool right_aligned(std::string& out, int w, std::string_view sign, std::string_view body) {
    out.append(static_cast<std::size_t>(w) - sign.size() - body.size(), ' ');
    out.append(sign);
    out.append(body);
    return true;
}

// Places sign and digits in w columns; a leading "0" before the point is
// dropped when only that makes the value fit, else the field is asterisks.
bool place_number(std::string& out, int w, bool negative, std::string_view body, bool zero_optional) {
    std::string_view sign = negative ? "-" : "";
    std::size_t need = sign.size() + body.size();
    if (need <= static_cast<std::size_t>(w)) return right_aligned(out, w, sign, body);
    if (zero_optional && need - 1 <= static_cast<std::size_t>(w)) return right_aligned(out, w, sign, body.substr(1));
    return stars(out, w);
}

// NaN and infinities as gfortran writes them: "NaN", "Inf" or "Infinity"
// with a minus for negative infinity, asterisks where even that does not fit.
bool put_special(std::string& out, int w, double x) {
    std::string_view text;
    if (std::isnan(x)) text = "NaN";
    else if (x > 0) text = w >= 8 ? "Infinity" : "Inf";
    else text = w >= 9 ? "-Infinity" : "-Inf";
    if (text.size() > static_cast<std::size_t>(w)) return stars(out, w);
    right_aligned(out, w, "", text);
    return false;
}

bool put_integer(std::string& out, const Step& st, long long v) {
    char digits[24];
    unsigned long long magnitude = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    std::string body(digits, end);
    if (st.min_digits >= 0) {
        // Iw.m: at least m digits with leading zeros; Iw.0 writes zero as blanks.
        if (v == 0 && st.min_digits == 0) body.clear();
        else if (static_cast<int>(body.size()) < st.min_digits) body.insert(0, st.min_digits - body.size(), '0');
    }
    return place_number(out, st.width, v < 0, body, false);
}

// Short fixed-point digits in exact integer arithmetic: the value is
// m * 2^e with an integer mantissa m, so value * 10^d = m * 5^d * 2^(e+d),
// which 128 bits hold exactly for the decimals and magnitudes of our
// records; the shift by e+d is then rounded to nearest, ties to even. Gives
// the same text as std::to_chars(..., fixed, d) at a fraction of its cost.
// The text is written backwards, ending just before `end`; returns its
// start, or nullptr when the value is outside that range (the caller falls
// back to the library).
constexpr int kShortMaxDecimals = 9;          // 5^9 < 2^21: m * 5^d < 2^74
constexpr double kShortMaxScaled = 1e17;      // value * 10^d below this fits 64 bits
// Room for the short text: 17 digits, the zeros before them, the point.
constexpr std::ptrdiff_t kShortRoom = 40;
constexpr std::uint64_t kPowersOfFive[kShortMaxDecimals + 1] = {1,     5,      25,      125,      625,
                                                                3125,  15625,  78125,   390625,   1953125};

char* short_fixed(char* end, double magnitude, int decimals) {
    if (decimals > kShortMaxDecimals || magnitude * power_of_ten(decimals) >= kShortMaxScaled) return nullptr;
    // The binary64 fields: magnitude = mantissa * 2^binary_exponent exactly.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int binary_exponent = -1074;   // subnormal numbers
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        binary_exponent = biased - 1075;
    }
    int shift = binary_exponent + decimals;   // value * 10^d = mantissa * 5^d * 2^shift
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOfFive[decimals];
    std::uint64_t units;
    if (shift >= 0) {
        units = static_cast<std::uint64_t>(scaled << shift);
    } else if (-shift >= 100) {
        units = 0;   // scaled < 2^74, far below half a unit
    } else {
        unsigned __int128 one = static_cast<unsigned __int128>(1) << -shift;
        unsigned __int128 rest = scaled & (one - 1);
        unsigned __int128 half = one >> 1;
        units = static_cast<std::uint64_t>(scaled >> -shift);
        if (rest > half || (rest == half && (units & 1))) ++units;
    }
    // Digits from the last; at least one before the point: "0.05", not ".05".
    char* p = end;
    for (int written = 0; units != 0 || written <= decimals; ++written) {
        if (written == decimals && decimals > 0) *--p = '.';
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
    }
    return p;
}

// Fw.d. The digits are the correctly rounded decimal expansion of the
// binary value (ties of exact binary values go to even, as gfortran does),
// and the sign is that of the value, so -0.001 in F5.2 is "-0.00".
bool put_fixed(std::string& out, const Step& st, double x) {
    if (!std::isfinite(x)) return put_special(out, st.width, x);
    double magnitude = std::fabs(x);
    // As many integer digits as the field has columns cannot fit beside
    // the point; this also keeps the digits within the buffer.
    if (magnitude >= power_of_ten(st.width)) return stars(out, st.width);
    char buf[kNumberBuffer];
    char* begin = short_fixed(buf + kShortRoom, magnitude, st.decimals);
    char* end = buf + kShortRoom;
    if (!begin) {
        auto r = std::to_chars(buf, buf + sizeof buf - 1, magnitude, std::chars_format::fixed, st.decimals);
        if (r.ec != std::errc()) return stars(out, st.width);
        begin = buf;
        end = r.ptr;
    }
    if (st.decimals == 0) *end++ = '.';  // Fw.0 keeps its point
    std::string_view body(begin, static_cast<std::size_t>(end - begin));
    // The 0 before the point is optional only when digits follow the point.
    bool zero_optional = st.decimals > 0 && body[0] == '0';
    return place_number(out, st.width, std::signbit(x), body, zero_optional);
}

// Ew.d: 0.ddddE+xx, with the exponent as +xxx (no letter) beyond 99.
bool put_exponent(std::string& out, const Step& st, double x) {
    if (!std::isfinite(x)) return put_special(out, st.width, x);
    double magnitude = std::fabs(x);
    std::string digits;
    int exponent = 0;
    if (magnitude == 0) {
        digits.assign(static_cast<std::size_t>(st.decimals), '0');
    } else {
        char buf[kNumberBuffer];
        auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, st.decimals - 1);
        std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));  // d.ddde+xx
        std::size_t e = sci.find('e');
        for (char c : sci.substr(0, e))
            if (c != '.') digits += c;
        exponent = std::atoi(std::string(sci.substr(e + 1)).c_str()) + 1;
    }
    char expo[8];
    int a = std::abs(exponent);
    if (a > 999) return stars(out, st.width);
    if (a <= 99) std::snprintf(expo, sizeof expo, "E%c%02d", exponent < 0 ? '-' : '+', a);
    else std::snprintf(expo, sizeof expo, "%c%03d", exponent < 0 ? '-' : '+', a);
    std::string body = "0." + digits + expo;
    return place_number(out, st.width, std::signbit(x), body, true);
}

// Aw: a shorter text is right-aligned, a longer one keeps its leftmost w
// characters; A alone writes the text as it is.
bool put_text(std::string& out, const Step& st, const std::string& s) {
    if (st.width == 0) {
        out += s;
    } else if (s.size() >= static_cast<std::size_t>(st.width)) {
        out.append(s, 0, static_cast<std::size_t>(st.width));
    } else {
        out.append(st.width - s.size(), ' ');
        out += s;
    }
    return true;
}

[[noreturn]] void wrong_type(const std::string& layout, std::size_t index, const char* what) {
    throw std::invalid_argument("record layout \"" + layout + "\": value " + std::to_string(index + 1) +
                                " is " + what);
}

bool put_value(std::string& out, const Step& st, const Value& v, const std::string& layout, std::size_t index) {
    switch (st.op) {
        case Op::Integer:
            if (auto p = std::get_if<long long>(&v)) return put_integer(out, st, *p);
            wrong_type(layout, index, "not an integer for an I field");
        case Op::Fixed:
        case Op::Exponent: {
            double x;
            if (auto p = std::get_if<double>(&v)) x = *p;
            else if (auto q = std::get_if<long long>(&v)) x = static_cast<double>(*q);
            else wrong_type(layout, index, "a text for a numeric field");
            return st.op == Op::Fixed ? put_fixed(out, st, x) : put_exponent(out, st, x);
        }
        case Op::Text:
            if (auto p = std::get_if<std::string>(&v)) return put_text(out, st, *p);
            wrong_type(layout, index, "a number for an A field");
        default:
            return true;
    }
}

// Writes the values through the program into `line`. At each record break
// (a "/", or the values outlasting the layout) end_record() is called to take
// the finished record and empty `line`; when it returns false writing stops
// there. The last record is left in `line`. The first value that is not
// printed in digits is noted in `note`, when one is given.
template <class EndRecord>
void write_through(const detail::Program& prog, Values values, std::string& line, std::optional<Unprintable>* note,
                   EndRecord end_record) {
    std::size_t record = 0;
    std::size_t column = 0;  // where the next item starts; nX only moves it
    std::size_t next_value = 0;
    std::size_t i = 0;
    auto move_to_column = [&] {
        if (line.size() < column) line.append(column - line.size(), ' ');
    };
    for (;;) {
        if (i == prog.steps.size()) {
            if (next_value == values.size()) return;
            // Values left over: a new record, from the last top-level group.
            if (!prog.reversion_has_data)
                throw std::invalid_argument("record layout \"" + prog.text + "\" takes no further values");
            if (!end_record()) return;
            column = 0;
            ++record;
            i = prog.reversion;
            continue;
        }
        const Step& st = prog.steps[i++];
        switch (st.op) {
            case Op::Skip:
                column += static_cast<std::size_t>(st.width);
                break;
            case Op::Slash:
                if (!end_record()) return;
                column = 0;
                ++record;
                break;
            case Op::Literal:
                move_to_column();
                line += st.literal;
                column = line.size();
                break;
            default:
                if (next_value == values.size()) return;  // out of values: the record ends here
                move_to_column();
                const std::size_t start = line.size();
                if (!put_value(line, st, values[next_value], prog.text, next_value) && note && !*note)
                    *note = Unprintable{next_value, record, start};
                ++next_value;
                column = line.size();
                break;
        }
    }
}

}  // namespace

bool fixed_fits(int width, int decimals, double x) {
    // The same bounds the layout parser puts on an F descriptor.
    if (width < 1 || width > 255 || decimals < 0 || decimals > 255)
        throw std::invalid_argument("no F field of width " + std::to_string(width) + " and " +
                                    std::to_string(decimals) + " decimals");
    Step field{Op::Fixed};
    field.width = width;
    field.decimals = decimals;
    std::string text;
    text.reserve(static_cast<std::size_t>(width));
    put_fixed(text, field, x);
    return text.find('*') == std::string::npos;   // NaN and infinities count as fitting here
}

namespace detail {

std::vector<std::string> format_program(const Program& prog, Values values, std::optional<Unprintable>* note) {
    std::vector<std::string> records;
    std::string line;
    write_through(prog, values, line, note, [&] {
        records.push_back(std::move(line));
        line.clear();
        return true;
    });
    records.push_back(std::move(line));
    return records;
}

std::string format1_program(const Program& prog, Values values, std::optional<Unprintable>* note) {
    // Straight into one text: no list of records for the common case.
    std::string line;
    line.reserve(kUsualRecordLength);
    bool more_records = false;
    write_through(prog, values, line, note, [&] {
        more_records = true;
        return false;
    });
    if (!more_records) return line;
    auto records = format_program(prog, values);
    throw std::invalid_argument("record layout \"" + prog.text + "\" gave " + std::to_string(records.size()) +
                                " records where one was expected");
}

}  // namespace detail

}  // namespace rec

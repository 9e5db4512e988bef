// Number fields of the experiment cards: widths and decimals that hold the value.
#include "expfile/card_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "fixed_format.h"
#include "text/text_routines.h"

namespace kolvex::gui::expfile {

namespace {

// Beyond this many decimals a value is zero for every use of the file.
constexpr int max_decimals = 10;

// "Fw.d" or "Iw", built by appending (one compiler mistakes a literal
// prepended to a temporary string for an overlapping copy).
std::string descriptor(char letter, int width, int decimals = -1) {
    std::string d(1, letter);
    d += std::to_string(width);
    if (decimals >= 0) {
        d += '.';
        d += std::to_string(decimals);
    }
    return d;
}

std::string fixed_text(double value, int decimals) {
    return TRIM_BLANKS(rec::format1(descriptor('F', 60, decimals), {value}));
}

int magnitude_of(double value) { return static_cast<int>(std::floor(std::log10(std::fabs(value)))); }

}  // namespace

int round_trip_decimals(double value, int most_significant) {
    if (!std::isfinite(value) || value == 0.0 || most_significant <= 0) return 0;
    // the shortest text that reads back as the same double
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    const std::string_view shortest(text, static_cast<std::size_t>(end - text));
    const auto point = shortest.find('.');
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(shortest.size() - point - 1);
    return std::max(0, std::min(decimals, most_significant - 1 - magnitude_of(value)));
}

std::string real_field(double value, int width, int decimals, bool blank_before, int most_significant) {
    int d = decimals;
    if (std::isfinite(value) && value != 0.0) {
        d = std::max(d, std::min(significant_digits - 1 - magnitude_of(value), max_decimals));
        d = std::max(d, round_trip_decimals(value, most_significant));
    }
    int w = width;
    if (std::isfinite(value)) w = std::max(w, static_cast<int>(fixed_text(value, d).size()) + (blank_before ? 0 : 1));
    return descriptor('F', w, d);
}

std::string bounded_real_field(double value, int width, int decimals, int room) {
    for (int digits = round_trip_digits; digits > 0; --digits) {
        const std::string field = real_field(value, width, decimals, true, digits);
        if (std::stoi(field.substr(1)) <= room) return field;
    }
    return descriptor('F', width, decimals);
}

std::string integer_field(long long value, int width, bool blank_before) {
    const int digits = static_cast<int>(std::to_string(value).size());
    return descriptor('I', std::max(width, digits + (blank_before ? 0 : 1)));
}

std::string compact_number(double value) {
    std::string text = fixed_text(value, std::max(3, round_trip_decimals(value)));
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

}  // namespace kolvex::gui::expfile

// Number fields of the experiment cards: widths and decimals that hold the value.
#include "expfile/card_fields.h"

#include <algorithm>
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

}  // namespace

std::string real_field(double value, int width, int decimals, bool blank_before) {
    int d = decimals;
    if (std::isfinite(value) && value != 0.0) {
        const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        d = std::max(d, std::min(significant_digits - 1 - magnitude, max_decimals));
    }
    int w = width;
    if (std::isfinite(value)) w = std::max(w, static_cast<int>(fixed_text(value, d).size()) + (blank_before ? 0 : 1));
    return descriptor('F', w, d);
}

std::string integer_field(long long value, int width, bool blank_before) {
    const int digits = static_cast<int>(std::to_string(value).size());
    return descriptor('I', std::max(width, digits + (blank_before ? 0 : 1)));
}

std::string compact_number(double value) {
    std::string text = fixed_text(value, 3);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

}  // namespace kolvex::gui::expfile

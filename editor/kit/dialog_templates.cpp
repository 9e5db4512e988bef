// The table of dialog templates, assembled from the dialogs each editor module
// defines, and the number formatting and reading shared by every backend.
#include "kit/dialog_templates.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kolvex::gui {

// Each module of the editor contributes the dialogs it owns.
std::vector<DialogTemplate> shell_dialog_templates();
std::vector<DialogTemplate> page_dialog_templates();

const ControlTemplate* DialogTemplate::control(int field) const {
    for (const auto& c : controls)
        if (c.id == field) return &c;
    return nullptr;
}

const std::vector<DialogTemplate>& dialog_templates() {
    static const std::vector<DialogTemplate> table = [] {
        std::vector<DialogTemplate> all = shell_dialog_templates();
        for (auto& d : page_dialog_templates()) all.push_back(std::move(d));
        return all;
    }();
    return table;
}

const DialogTemplate* find_dialog_template(int dialog) {
    for (const auto& d : dialog_templates())
        if (d.id == dialog) return &d;
    return nullptr;
}

std::string format_field_real(double value, const NumberFormat& format) {
    char buffer[64];
    if (format.width <= 0) {
        std::snprintf(buffer, sizeof buffer, "%.7g", value);
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.*f", format.decimals, value);
    std::string text = buffer;
    // A value too wide for its field shows as asterisks, as in a printed record.
    if (static_cast<int>(text.size()) > format.width) return std::string(format.width, '*');
    return text;
}

namespace {
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}
}  // namespace

bool parse_field_real(const std::string& text, double& value) {
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    // Only digits, signs, points and exponents: strtod would also take "inf", "nan" and hex.
    for (char ch : t)
        if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+' ||
              ch == 'e' || ch == 'E'))
            return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool parse_field_integer(const std::string& text, long long& value) {
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (end != t.c_str() + t.size() || errno == ERANGE) return false;
    value = v;
    return true;
}

}  // namespace kolvex::gui

// The table of dialog templates, assembled from the dialogs each editor module
// defines, and the number formatting and reading shared by every backend.
#include "kit/dialog_templates.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "text/text_routines.h"

namespace kolvex::gui {

// Each module of the editor contributes the dialogs it owns.
std::vector<DialogTemplate> shell_dialog_templates();
std::vector<DialogTemplate> page_dialog_templates();
std::vector<DialogTemplate> run_dialog_templates();

// Linear search that returns the first control with that id. The pointer points into controls, so
// it stays valid as long as the template does; for templates from dialog_templates that is the
// rest of the program.
const ControlTemplate* DialogTemplate::control(int field) const {
    for (const auto& c : controls)
        if (c.id == field) return &c;
    return nullptr;
}

const std::vector<DialogTemplate>& dialog_templates() {
    // The table is built once, on the first call, and the static is never changed afterwards, so
    // references and pointers into it stay valid.
    static const std::vector<DialogTemplate> table = [] {
        std::vector<DialogTemplate> all = shell_dialog_templates();
        for (auto& d : page_dialog_templates()) all.push_back(std::move(d));
        for (auto& d : run_dialog_templates()) all.push_back(std::move(d));
        return all;
    }();
    return table;
}

// On a duplicate id the earlier entry wins, so a shell dialog shadows a page or run dialog with
// the same id.
const DialogTemplate* find_dialog_template(int dialog) {
    for (const auto& d : dialog_templates())
        if (d.id == dialog) return &d;
    return nullptr;
}

namespace tpl {

namespace {
// Sets only the fields every kind shares; each builder below adds its own, and the rest keep the
// ControlTemplate defaults.
ControlTemplate make(int id, ControlKind kind, std::string label, int in_group) {
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.label = std::move(label);
    c.group = in_group;
    return c;
}
}  // namespace

ControlTemplate group(int id, std::string label, int in_group) {
    return make(id, ControlKind::Group, std::move(label), in_group);
}
ControlTemplate label(int id, std::string text, int in_group) {
    return make(id, ControlKind::Label, std::move(text), in_group);
}
ControlTemplate text(int id, std::string label, int in_group) {
    return make(id, ControlKind::TextField, std::move(label), in_group);
}
ControlTemplate real(int id, std::string label, int in_group, NumberFormat format, ValueRange range,
                     std::string default_text) {
    ControlTemplate c = make(id, ControlKind::RealField, std::move(label), in_group);
    c.format = format;
    c.range = range;
    c.default_text = std::move(default_text);
    return c;
}
ControlTemplate integer(int id, std::string label, int in_group, ValueRange range,
                        std::string default_text) {
    ControlTemplate c = make(id, ControlKind::IntegerField, std::move(label), in_group);
    c.range = range;
    c.default_text = std::move(default_text);
    return c;
}
ControlTemplate check(int id, std::string label, int in_group) {
    return make(id, ControlKind::CheckBox, std::move(label), in_group);
}
ControlTemplate radio(int id, std::string label, int in_group, int first_of_group) {
    ControlTemplate c = make(id, ControlKind::RadioButton, std::move(label), in_group);
    c.radio_group = first_of_group;
    return c;
}
ControlTemplate list(int id, std::string label, int in_group, std::vector<std::string> items,
                     int default_item) {
    ControlTemplate c = make(id, ControlKind::DropDownList, std::move(label), in_group);
    c.items = std::move(items);
    c.default_item = default_item;
    return c;
}
ControlTemplate button(int id, std::string label, int in_group, bool is_default) {
    ControlTemplate c = make(id, ControlKind::PushButton, std::move(label), in_group);
    c.default_button = is_default;
    return c;
}
// Tab controls and grids carry no label text.
ControlTemplate tabs(int id, std::vector<int> pages, int in_group) {
    ControlTemplate c = make(id, ControlKind::TabControl, {}, in_group);
    c.pages = std::move(pages);
    return c;
}
ControlTemplate grid(int id, int in_group, std::vector<GridColumn> columns, int rows) {
    ControlTemplate c = make(id, ControlKind::Grid, {}, in_group);
    c.columns = std::move(columns);
    c.rows = rows;
    return c;
}
// Takes the control by value, so it can wrap any builder call: disabled(tpl::check(...)).
ControlTemplate disabled(ControlTemplate control) {
    control.initially_disabled = true;
    return control;
}
// The upper limit is the largest float, about 3.4e38, held as a double, so a value within the
// range also fits a single-precision variable.
ValueRange from_zero() { return {true, 0.0, static_cast<double>(std::numeric_limits<float>::max())}; }
// Stores minimum and maximum as given, without ordering them.
ValueRange between(double minimum, double maximum) { return {true, minimum, maximum}; }

}  // namespace tpl

// Fields show and read numbers with a point whatever the desktop's locale,
// which the window library installs for the C library's own conversions.
std::string format_field_real(double value, const NumberFormat& format) {
    char buffer[400];
    // Free form uses seven significant digits, so 0.71073 shows as "0.71073" and 1234567.8 as
    // "1234568". Fixed form adds no padding: decimals 3 gives "12.500" for 12.5. The buffer fits
    // the fixed digits of the largest doubles, about 309 before the point.
    const auto end = format.width <= 0
                         ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7).ptr
                         : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, format.decimals).ptr;
    std::string text(buffer, end);
    // A value too wide for its field shows as asterisks, as in a printed record.
    if (format.width > 0 && static_cast<int>(text.size()) > format.width) return std::string(format.width, '*');
    return text;
}

bool parse_field_real(const std::string& text, double& value) {
    std::string t = TRIM_BLANKS(text);
    if (t.empty()) return false;
    // Only digits, signs, points and exponents: no "inf", "nan" or hex.
    for (char ch : t)
        if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+' ||
              ch == 'e' || ch == 'E'))
            return false;
    // from_chars accepts no leading '+', so one is dropped. "++1" and "+-1" keep it and fail, and
    // a lone "+" is left to fail as well.
    if (t[0] == '+' && t.size() > 1 && t[1] != '-' && t[1] != '+') t.erase(0, 1);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be consumed, so "1.2.3" stops after "1.2" and gives false. An
    // out-of-range value gives a non-zero ec.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool parse_field_integer(const std::string& text, long long& value) {
    const std::string t = TRIM_BLANKS(text);
    if (t.empty()) return false;
    // strtoll only sets errno on overflow, so it is cleared first to tell an ERANGE from an
    // earlier one.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    // A lone "-" or "12abc" leaves end short of the text's end; overflow gives ERANGE. Either way
    // value is left unchanged.
    if (end != t.c_str() + t.size() || errno == ERANGE) return false;
    value = v;
    return true;
}

// Overwrites any earlier value at the same key; a plain field uses column 0 and row 0.
std::string FilledReals::fill(int dialog, int field, int column, int row, double value, const NumberFormat& format) {
    std::string text = format_field_real(value, format);
    filled_[{dialog, field, column, row}] = {text, value};
    return text;
}

// The text must equal the filled text exactly. With decimals 3, 0.710734 shows as "0.711", and
// that text reads back as 0.710734. An edit to "0.712" is parsed as 0.712.
bool FilledReals::read(int dialog, int field, int column, int row, const std::string& text, double& value) const {
    const auto f = filled_.find({dialog, field, column, row});
    if (f != filled_.end() && f->second.text == text) {
        value = f->second.value;
        return true;
    }
    return parse_field_real(text, value);
}

void FilledReals::forget(int dialog, int field, int column, int row) { filled_.erase({dialog, field, column, row}); }

// Removes every column and row of that field, which clears a whole grid.
void FilledReals::forget(int dialog, int field) {
    std::erase_if(filled_, [&](const auto& f) { return f.first[0] == dialog && f.first[1] == field; });
}

// Removes every field and cell of the dialog, for example before it is filled anew.
void FilledReals::forget(int dialog) {
    std::erase_if(filled_, [dialog](const auto& f) { return f.first[0] == dialog; });
}

}  // namespace kolvex::gui

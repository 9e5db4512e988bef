// Pieces the experiment pages share: offset and point texts, row labels and
// the memory of refused checks.
#include "pages/page_support.h"

#include <vector>

#include "expfile/card_fields.h"
#include "fixed_format.h"
#include "text/messages.h"

namespace kolvex::gui {

namespace {
constexpr int offset_field = 1070;
constexpr std::size_t offset_text_length = 40;
constexpr int max_commas = 80;
}  // namespace

std::string offset_text(const std::array<double, 3>& origin) {
    if (origin[0] == 0.0 && origin[1] == 0.0 && origin[2] == 0.0) return {};
    // Three decimals, as the file keeps them, or the digits that give the
    // value back where it has more, and a blank before each number; fewer
    // digits only where the field would not hold them, in the steps the
    // cards take, and at the last the usual decimals cut to the field.
    const auto text_of = [&origin](int digits) {
        std::string layout = "(";
        for (double v : origin) {
            if (layout.size() > 1) layout += ',';
            layout += expfile::real_field(v, 10, 3, false, digits);
        }
        return without_trailing_blanks(rec::format1(layout + ")", {origin[0], origin[1], origin[2]}));
    };
    for (int digits : expfile::fewer_digits)
        if (std::string text = text_of(digits); text.size() <= offset_text_length) return text;
    std::string text = text_of(0);
    if (text.size() > offset_text_length) text.resize(offset_text_length);
    return without_trailing_blanks(text);
}

bool read_offset(Editor& ed, int dialog, std::array<double, 3>& origin) {
    std::string text = ed.kit.get_text(dialog, offset_field);
    if (text.size() > offset_text_length) text.resize(offset_text_length);
    if (TRIM_BLANKS(text).empty()) {
        origin = {0.0, 0.0, 0.0};
        return true;
    }
    Numbers n;
    ed.text.GETNUM(text, n);
    if (n.count != 3) {
        refuse(ed, "You need specify 3 values for the offset!", edit_error::page_check);
        return false;
    }
    origin = {n.real[0], n.real[1], n.real[2]};
    return true;
}

bool point_text_is_xyz(TextRoutines& text, std::string_view point) {
    std::string blanked(point);
    std::vector<int> commas(max_commas);
    int count = 0;
    SEPARATOR_POSITIONS(blanked, ',', commas, count);
    if (count == count_overflow) return false;
    for (int k = 0; k < count; ++k) blanked[commas[k] - 1] = ' ';
    Numbers n;
    text.GETNUM(blanked, n);
    return n.count == 3;
}

std::string without_trailing_blanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string grid_row_label(int row) { return rec::format1("(I3)", {static_cast<long long>(row)}); }

void remember_check(Editor& ed, CheckedPage page, bool refused) {
    ed.page_check_refused[static_cast<std::size_t>(page)] = refused;
}

bool check_was_refused(const Editor& ed, CheckedPage page) {
    return ed.page_check_refused[static_cast<std::size_t>(page)];
}

void refuse(Editor& ed, std::string_view message, int code) {
    MESSAGE_ERROR(ed.kit, message);
    ed.state.EDIT_ERROR = code;
}

}  // namespace kolvex::gui

// The editor's three message boxes: information, yes/no question and error.
#include "text/messages.h"

#include <string>

namespace kolvex::gui {

namespace {
// Boxes show their text without trailing blanks.
std::string_view without_trailing_blanks(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}
}  // namespace

void MESSAGE_INFO(WindowKit& kit, std::string_view text) {
    kit.message_box(BoxKind::Information, without_trailing_blanks(text), "Information Message");
}

bool MESSAGE_QUESTION(WindowKit& kit, std::string_view text) {
    return kit.message_box(BoxKind::Question, without_trailing_blanks(text), "") == Answer::Yes;
}

void MESSAGE_ERROR(WindowKit& kit, std::string_view text) {
    kit.message_box(BoxKind::Error, without_trailing_blanks(text), "Error Message");
}

}  // namespace kolvex::gui

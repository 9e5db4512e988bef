// Start-up of the editor: the installation directory from "KOLVEX", the main
// window with its status bar, the event loop, and the end.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "shell/main_window_resources.h"
#include "shell/shell.h"
#include "text/messages.h"
#include "text/text_routines.h"

namespace kolvex::gui {

namespace {

constexpr const char* install_variable = "KOLVEX";
constexpr const char* variable_missing = " KOLVEX Variable was not defined!!";

}  // namespace

void EDITOR_MAIN(Editor& ed) {
    GET_INSTALL_DIRECTORY(ed);
    OPEN_MAIN_WINDOW(ed);  // also after a failed start: the loop then returns at once
    EVENT_LOOP(ed);
    CLOSE_EDITOR(ed);
    ed.kit.close_main_window();
}

void GET_INSTALL_DIRECTORY(Editor& ed) {
    ProgramState& st = ed.state;
    st.EDIT_ERROR = edit_error::none;
    st.OS_CODE = "LIN";
    st.PATH_SEPARATOR = std::string(1, std::filesystem::path::preferred_separator);
    st.INSTALL_DIR.clear();

    const char* raw = std::getenv(install_variable);
    const std::string value = TRIM_BLANKS(raw ? raw : "");
    if (value.empty()) {
        MESSAGE_ERROR(ed.kit, variable_missing);
        st.EDIT_ERROR = edit_error::end_program;
        return;
    }
    // The engine, its configuration file, lock file and error log live in this
    // directory: it must exist, and is taken as an absolute path so that a
    // change of working directory cannot move it.
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::canonical(value, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        MESSAGE_ERROR(ed.kit, " KOLVEX Variable names a directory that does not exist: " + value);
        st.EDIT_ERROR = edit_error::end_program;
        return;
    }
    st.INSTALL_DIR = dir.string();
    if (st.INSTALL_DIR.empty() || st.INSTALL_DIR.back() != st.PATH_SEPARATOR[0])
        st.INSTALL_DIR += st.PATH_SEPARATOR;
}

void OPEN_MAIN_WINDOW(Editor& ed) {
    ed.kit.open_main_window(main_window_template());
    ed.kit.set_status_text(1, " File:");
    ed.kit.set_status_text(3, " Date:");
    ed.kit.set_status_text(4, today_text());
}

void CLOSE_EDITOR(Editor&) {}

std::string today_text() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // The month's abbreviation follows the user's locale and may take many bytes;
    // strftime leaves the buffer undefined when it does not fit.
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%d-%b-%Y", &local);
    return std::string(buffer, length);
}

}  // namespace kolvex::gui

// The editor's experiment files: the reset of the records, the writer that
// replaces the file only once the whole new text is safely on disk, and the
// reader that hands the editor a file's records only when it read them all.
#include "expfile/expfile.h"

#include <vector>

#include "expfile/atomic_file.h"
#include "expfile/experiment_text.h"
#include "text/messages.h"

namespace kolvex::gui {

namespace {

const char* const not_opened = "Experimental file could not openned for saving!!";
const char* const no_lines = "For any reason the lines were readden!!";

std::string without_trailing_blanks(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

void save_failed(Editor& ed, const std::string& message) {
    MESSAGE_ERROR(ed.kit, message);
    ed.state.EDIT_ERROR = edit_error::experiment_not_writable;
}

}  // namespace

void RESET_EXPERIMENT(Editor& ed) {
    const expfile::Experiment reset = expfile::reset_experiment();
    ed.TITLE = reset.title;
    ed.EXPERIMENT_RECORD = reset.record;
    ed.DAC_RECORD = reset.dac;
}

// The file names are used as the user chose them: blanks and tabs at either
// end belong to the name, and the trimmed name may be another file.
void WRITE_EXPERIMENT_FILE(Editor& ed, const std::optional<std::string>& name) {
    const std::string& path = name ? *name : ed.state.CURRENT_EXP_FILE;
    if (path.empty()) return save_failed(ed, not_opened);
    const expfile::WrittenLines written =
        expfile::experiment_lines({ed.TITLE, ed.EXPERIMENT_RECORD, ed.DAC_RECORD});
    if (written.refusal) return save_failed(ed, written.refusal->message);
    std::string text;
    for (const auto& line : written.lines) text += line + "\n";
    const auto failure = expfile::replace_file(path, text);
    if (!failure) return;
    if (!failure->opened)
        return save_failed(ed, "Experimental file could not openned for saving (" + failure->reason + ")!!");
    save_failed(ed, "Experimental file could not be saved (" + failure->reason + "): the file on disk is unchanged!!");
}

void READ_EXPERIMENT_FILE(Editor& ed) {
    ed.state.EDIT_ERROR = edit_error::none;
    const std::string& name = ed.state.CURRENT_EXP_FILE;
    if (name.empty()) return;
    // The flag may still hold the failure of an earlier reading.
    ed.text.STRING_ERROR = false;
    ed.text.STRING_ERROR_TEXT.clear();
    int count = 0;
    COUNT_FILE_LINES(name, count);
    if (ed.text.STRING_ERROR) {
        MESSAGE_ERROR(ed.kit, without_trailing_blanks(ed.text.STRING_ERROR_TEXT));
        ed.state.EDIT_ERROR = edit_error::lines_not_counted;
        return;
    }
    std::vector<std::string> lines;
    if (count > 0) ed.text.LOAD_FILE_LINES(name, count, lines);
    if (count <= 0 || ed.text.STRING_ERROR) {
        MESSAGE_ERROR(ed.kit, no_lines);
        ed.state.EDIT_ERROR = edit_error::no_line_read;
        return;
    }
    expfile::Experiment read;
    if (const auto failure = expfile::read_experiment_lines(std::move(lines), read)) {
        MESSAGE_ERROR(ed.kit, failure->message);
        ed.state.EDIT_ERROR = failure->code;
        return;
    }
    ed.TITLE = std::move(read.title);
    ed.EXPERIMENT_RECORD = std::move(read.record);
    ed.DAC_RECORD = std::move(read.dac);
}

}  // namespace kolvex::gui

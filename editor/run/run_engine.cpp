// The Run dialog: the user names the engine's four files and the reflection
// formats; "Run!" writes kolvex_config.dat into the installation directory,
// clears the lock file (on consent) and the old error log, starts the engine
// from there and reports how the run ended.
#include "run/run_engine.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "expfile/atomic_file.h"
#include "run/run_files.h"
#include "shell/commands.h"
#include "shell/resource_ids.h"
#include "text/messages.h"
#include "text/text_routines.h"

namespace kolvex::gui {

namespace {

namespace fs = std::filesystem;

// Fields of the Run dialog.
namespace field {
inline constexpr int experiment = 1004;
inline constexpr int print = 1008;
inline constexpr int input = 1009;
inline constexpr int input_format = 1011;
inline constexpr int output = 1012;
inline constexpr int output_format = 1013;
inline constexpr int choose_experiment = 1015;
inline constexpr int choose_print = 1016;
inline constexpr int choose_input = 1017;
inline constexpr int choose_output = 1018;
inline constexpr int run = 1040;
inline constexpr int exit = 1071;
inline constexpr int running = 1122;
}  // namespace field

// The twelve controls a run disables, in the order they are switched.
constexpr std::array<int, 12> working_controls = {
    field::experiment,   field::print,  field::choose_experiment, field::choose_print,
    field::input,        field::choose_input, field::input_format, field::output,
    field::choose_output, field::output_format, field::run, field::exit};

constexpr const char* lock_question =
    "A lock file has been detected!\t\rDo you want delete this file and continue?";
constexpr const char* lock_not_deleted = "Impossible to delete the lock file!";
constexpr const char* log_not_deleted = "Impossible to delete the Error log file!";
constexpr const char* config_not_written = "Error creating the configuration file!!";
constexpr const char* finished_ok = "Kolvex program finished OK!!";
constexpr const char* finished_with_log = "Kolvex finished with Warning or Error.";
constexpr const char* see_print_file = " Please, check the print file for details";

// The four file fields, what each names in the boxes, and the box for a blank one.
struct FileField {
    int id;
    const char* what;
    const char* missing;
};
constexpr std::array<FileField, 4> file_fields = {{
    {field::experiment, "experiment file", "No experimental File was defined!!"},
    {field::print, "print file", "No Output File was defined!!"},
    {field::input, "input reflections file", "No Input Reflections File was defined!!"},
    {field::output, "output reflections file", "No Output Reflections File was defined!!"},
}};

// What a run needs between "Run!" and the engine's start.
struct RunFiles {
    std::array<std::string, 4> paths;  // experiment, print, input, output
    int input_position = 0;
    int output_position = 0;
};

std::string install_path(const Editor& ed, const char* name) {
    return TRIM_BLANKS(ed.state.INSTALL_DIR) + name;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool delete_file(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return !ec && !file_exists(path);
}

// --- the file choosers ---------------------------------------------------------------------

// The print file is proposed beside the chosen experiment file.
void choose_experiment(Editor& ed) {
    const std::string name = CHOOSE_FILE(ed, "Kolvex Input File (*.exp)|*.exp|", "load", "Experiment File");
    ed.kit.put_text(dlg::run, field::experiment, name);
    ed.kit.put_text(dlg::run, field::print, has_extension(name) ? default_print_name(name) : std::string());
}

void choose_print(Editor& ed) {
    ed.kit.put_text(dlg::run, field::print,
                    CHOOSE_FILE(ed, "Kolvex Output File (*.prt)|*.prt|", "save", "Experiment File"));
}

// The input file's extension gives its format and proposes an output file.
void choose_input(Editor& ed) {
    const std::string name =
        CHOOSE_FILE(ed, "Input Reflections File (*.hkl,*.int, *.raw)|*.hkl;*.int;*.raw|", "load",
                    "Reflections File");
    ed.kit.put_text(dlg::run, field::input, name);
    if (name.empty()) return;
    const std::optional<InputProposal> proposal = propose_output(name);
    if (!proposal) return;
    ed.kit.put_option(dlg::run, field::input_format, proposal->position);
    ed.kit.put_text(dlg::run, field::output, proposal->output);
    ed.kit.put_option(dlg::run, field::output_format, proposal->position);
}

void choose_output(Editor& ed) {
    const std::string name = CHOOSE_FILE(
        ed, "Output Reflections File (*.abs,*.hkl,*.int, *.raw)|*.abs;*.hkl;*.int;*.raw|", "save",
        "Reflections File");
    ed.kit.put_text(dlg::run, field::output, name);
    if (const int position = format_position(extension_code(name)); position != 0)
        ed.kit.put_option(dlg::run, field::output_format, position);
}

// --- the checks before a run ---------------------------------------------------------------

// The engine drops the blanks at the ends of a name, and stops on a name
// that then begins or ends in a tab: either way the name it would use is
// not the one chosen. Empty when the name has neither.
std::string name_end_fault(const std::string& name, const char* what) {
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = name.find_last_not_of(' ');
    const std::string_view inner = std::string_view(name).substr(first, last - first + 1);
    if (inner.front() == '\t' || inner.back() == '\t')
        return "The name of the " + std::string(what) +
               " begins or ends in a tab, on which the engine stops: remove the tab!!";
    if (inner.size() != name.size())
        return "The name of the " + std::string(what) +
               " begins or ends in a blank, which the engine drops: it would use another file!!";
    return {};
}

// Reads the four names; the first blank or unreadable one stops with its box,
// and so does a name the engine would not take as it stands.
bool read_file_fields(Editor& ed, RunFiles& files) {
    for (std::size_t k = 0; k < file_fields.size(); ++k) {
        ed.kit.take_error();
        files.paths[k] = ed.kit.get_text(dlg::run, file_fields[k].id);
        if (ed.kit.take_error() != KitError::None || TRIM_BLANKS(files.paths[k]).empty()) {
            MESSAGE_ERROR(ed.kit, file_fields[k].missing);
            return false;
        }
        if (const std::string fault = name_end_fault(files.paths[k], file_fields[k].what); !fault.empty()) {
            MESSAGE_ERROR(ed.kit, fault);
            return false;
        }
    }
    return true;
}

// Pairs of a file the engine writes (the print file, the output) and another
// of its files, which the first must not be: positions in RunFiles::paths.
struct WrittenOver {
    std::size_t written, other;
};
constexpr std::array<WrittenOver, 5> written_over = {{{1, 0}, {1, 2}, {3, 0}, {3, 1}, {3, 2}}};

// The engine reads each name from one configuration line and opens the
// print and output files for writing: a name it would cut, or a file it
// writes that is one of the files it reads, would lose or empty data.
bool files_usable(Editor& ed, const RunFiles& files) {
    for (std::size_t k = 0; k < file_fields.size(); ++k)
        if (files.paths[k].size() > longest_engine_path) {
            MESSAGE_ERROR(ed.kit, "The name of the " + std::string(file_fields[k].what) + " is longer than " +
                                      std::to_string(longest_engine_path) + " characters!!");
            return false;
        }
    for (const WrittenOver& pair : written_over)
        if (same_file(files.paths[pair.written], files.paths[pair.other])) {
            MESSAGE_ERROR(ed.kit, "The " + std::string(file_fields[pair.written].what) + " is the same file as the " +
                                      file_fields[pair.other].what + "!!");
            return false;
        }
    return true;
}

// The configuration is a new file, put in place whole by a rename: a link of
// that name is replaced, never written through to the file it leads to, and
// the engine never reads a half-written configuration. False, after a box
// that gives the reason, when it cannot be written.
bool write_config(Editor& ed, const std::string& path, const std::string& text) {
    const auto failure = expfile::write_new_file(path, text);
    if (!failure) return true;
    MESSAGE_ERROR(ed.kit, std::string(config_not_written) + " " + config_failure_text(path, failure->reason));
    return false;
}

std::string signal_name(int signal) {
    const char* description = strsignal(signal);
    return "signal " + std::to_string(signal) + (description ? " (" + std::string(description) + ")" : "");
}

// The messages of the engine's error log: the line after each "FATAL ERROR:"
// or "WARNING:" heading of its blocks, the heading's word before it.
std::string error_log_messages(const std::string& log) {
    std::ifstream in(log);
    std::string line, heading, messages;
    while (std::getline(in, line)) {
        const std::string text = TRIM_BLANKS(line);
        if (!heading.empty() && !text.empty()) {
            messages += (messages.empty() ? "" : " ") + heading + " " + text;
            heading.clear();
        } else if (const auto stars = text.find_first_not_of('*'); stars != 0 && stars != std::string::npos) {
            const std::string word = text.substr(stars);
            if (word == "FATAL ERROR:" || word == "WARNING:") heading = word;
        }
    }
    return messages;
}

// Where the user reads why the run went wrong: the print file, or, when the
// engine could not write one there (a pipe, a folder, no file at all), its
// own messages from the error log.
std::string where_to_read(Editor& ed) {
    const std::string print = ed.kit.get_text(dlg::run, field::print);
    std::error_code ec;
    if (fs::is_regular_file(print, ec)) return see_print_file;
    const std::string messages = error_log_messages(install_path(ed, error_log_name));
    if (messages.empty()) return see_print_file;
    return " The engine could not write the print file " + print + ". Its error log says: " + messages;
}

// The outcome: OK only when the engine started, ended normally with status 0
// and left no error log.
void report_outcome(Editor& ed, const std::string& engine, const ProgramResult& result) {
    if (!result.started) {
        MESSAGE_ERROR(ed.kit, "The Kolvex program " + engine + " could not be started!!");
    } else if (result.signal != 0) {
        MESSAGE_ERROR(ed.kit, "The Kolvex program was stopped by " + signal_name(result.signal) + "." +
                                  where_to_read(ed));
    } else if (result.exit_code != 0) {
        MESSAGE_ERROR(ed.kit, "The Kolvex program ended with status " + std::to_string(result.exit_code) + "." +
                                  where_to_read(ed));
    } else if (file_exists(install_path(ed, error_log_name))) {
        MESSAGE_ERROR(ed.kit, finished_with_log + where_to_read(ed));
    } else {
        MESSAGE_INFO(ed.kit, finished_ok);
    }
}

// Starts the engine with the dialog's controls disabled and reports the
// outcome; the configuration file goes once the engine has ended.
void start_engine(Editor& ed) {
    CLEAR_ERROR_LOG(ed);
    ed.kit.put_text(dlg::run, field::running, "Running...");
    SET_RUN_FIELDS(ed, 0);
    ed.kit.wait_events(20);
    const std::string engine = install_path(ed, engine_name);
    const ProgramResult result = ed.kit.run_program(engine, {});
    ed.kit.put_text(dlg::run, field::running, " ");
    SET_RUN_FIELDS(ed, 1);
    report_outcome(ed, engine, result);
    delete_file(install_path(ed, config_name));
}

// Opens the dialog with the current experiment and its print file proposed.
void open_dialog(Editor& ed) {
    ed.kit.load_dialog(dlg::run);
    const std::string& current = ed.state.CURRENT_EXP_FILE;
    if (!current.empty()) {
        ed.kit.put_text(dlg::run, field::experiment, current);
        ed.kit.put_text(dlg::run, field::print, default_print_name(current));
    }
    ed.kit.show_dialog(dlg::run);
}

void close_dialog(Editor& ed) {
    ed.kit.unload_dialog(dlg::run);
}

}  // namespace

void RUN_ENGINE(Editor& ed) {
    open_dialog(ed);
    for (;;) {
        const KitEvent event = ed.kit.next_event();
        // The dialog's own close button leaves it as "Exit" does.
        if (event.type == EventType::CloseRequest && event.dialog == dlg::run) {
            close_dialog(ed);
            return;
        }
        if (event.type != EventType::PushButton) continue;
        switch (event.first) {
            case help_button: SHOW_HELP_TOPIC(ed, help_topics::run_dialog); break;
            case field::choose_experiment: choose_experiment(ed); break;
            case field::choose_print: choose_print(ed); break;
            case field::choose_input: choose_input(ed); break;
            case field::choose_output: choose_output(ed); break;
            case field::exit: close_dialog(ed); return;
            case field::run: {
                WRITE_RUN_CONFIG(ed);
                if (ed.state.EDIT_ERROR != edit_error::none) break;
                bool abandon = false;
                CHECK_LOCK_FILE(ed, abandon);
                if (abandon) break;  // the configuration stays for the next attempt
                start_engine(ed);
                close_dialog(ed);
                return;
            }
            default: break;
        }
    }
}

void CHECK_LOCK_FILE(Editor& ed, bool& abandon) {
    abandon = false;
    const std::string lock = install_path(ed, lock_name);
    if (!file_exists(lock)) return;
    abandon = true;
    if (!MESSAGE_QUESTION(ed.kit, lock_question)) return;
    if (!delete_file(lock)) {
        MESSAGE_ERROR(ed.kit, lock_not_deleted);
        return;
    }
    abandon = false;
}

void CLEAR_ERROR_LOG(Editor& ed) {
    const std::string log = install_path(ed, error_log_name);
    if (file_exists(log) && !delete_file(log)) MESSAGE_ERROR(ed.kit, log_not_deleted);
}

void WRITE_RUN_CONFIG(Editor& ed) {
    ed.state.EDIT_ERROR = edit_error::none;
    RunFiles files;
    if (!read_file_fields(ed, files) || !files_usable(ed, files)) {
        ed.state.EDIT_ERROR = edit_error::page_check;
        return;
    }
    files.input_position = ed.kit.get_option(dlg::run, field::input_format);
    files.output_position = ed.kit.get_option(dlg::run, field::output_format);
    const std::string text = config_text({files.paths[0], files.paths[1], files.paths[2], files.paths[3],
                                          files.input_position, files.output_position});
    if (!write_config(ed, install_path(ed, config_name), text)) ed.state.EDIT_ERROR = edit_error::page_check;
}

void SET_RUN_FIELDS(Editor& ed, int state) {
    if (state != 0 && state != 1) return;
    for (int id : working_controls)
        ed.kit.set_field_state(dlg::run, id, state == 1 ? FieldState::Enabled : FieldState::Disabled);
}

}  // namespace kolvex::gui

// The menu and push-button commands: New, Open, Save, Save As, Close, Print,
// Exit, the three imports, Run, View files, Help and About, with the file
// chooser, viewer and About box they share.
#include "shell/commands.h"

#include "expfile/expfile.h"
#include "import/importers.h"
#include "pages/pages.h"
#include "run/run_engine.h"
#include "run/run_files.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"
#include "text/messages.h"
#include "text/text_routines.h"

namespace kolvex::gui {

namespace {

// File-selection filters and titles: pairs of a description and its patterns.
constexpr const char* experiment_filter = "Kolvex Input File (*.exp)|*.exp|";
constexpr const char* view_filter = "Kolvex Files (*.cif, *.exp, *.log, *.prt)|*.cif; *.exp; *.log; *.prt|";
constexpr const char* rigaku_filter = "Import File from Agilent Systems (*.cif_od)|*.cif_od|";
constexpr const char* bruker_filter = "Import File from Bruker Systems (*.p4p)|*.p4p|";
constexpr const char* varn_filter = "Import File from Varn Systems (*.sum, *.crs)|*.sum; *.crs|";
constexpr const char* experiment_title = "Select Experiment File";
constexpr const char* import_title = "Select File For Import";
constexpr const char* view_title = "View Files";

constexpr const char* no_file_status = " ---- Not File defined ----";
constexpr const char* viewer_title = "KolvexGUI Editor";
constexpr const char* varn_extension_unknown =
    "Only *.sum and *.crs files can be imported from Varn systems!!";

// The menu-state tables the commands apply.
namespace table {
inline constexpr int import_bruker = 2;
inline constexpr int import_varn = 3;
inline constexpr int import_rigaku = 4;
inline constexpr int run = 5;
inline constexpr int close = 6;
inline constexpr int save_as = 7;
inline constexpr int save = 8;
inline constexpr int open = 9;
inline constexpr int new_file = 10;
}  // namespace table

void apply_table(Editor& ed, int k) { SET_MENU_STATES(ed, menu_state_table(k)); }

void show_experiment(Editor& ed) {
    ed.kit.set_field_state(dlg::main, main_dialog::picture, FieldState::Hidden);
    ed.kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Enabled);
}

void hide_experiment(Editor& ed) {
    ed.kit.set_field_state(dlg::main, main_dialog::picture, FieldState::Enabled);
    ed.kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Hidden);
}

void fill_pages(Editor& ed) {
    FILL_ALL_TABS(ed);
    ed.kit.set_current_tab(dlg::main, main_dialog::tab_control, dlg::diffractometer);
}

void status_text(Editor& ed, std::string_view text) { ed.kit.set_status_text(2, text); }
void status_file(Editor& ed) { status_text(ed, ed.state.CURRENT_EXP_FILE); }

bool validated(Editor& ed) {
    VALIDATE_ALL_TABS(ed);
    return ed.state.EDIT_ERROR == edit_error::none;
}

// The writer reports only a failure; a success is the absence of one.
bool written(Editor& ed, const std::optional<std::string>& name = std::nullopt) {
    ed.state.EDIT_ERROR = edit_error::none;
    WRITE_EXPERIMENT_FILE(ed, name);
    return ed.state.EDIT_ERROR == edit_error::none;
}

// The Crystal Model and DAC pages of the empty experiment, shown before the
// pages are filled with another experiment. Their fills leave the fields of
// a switched-off crystal or cell as they were: without this an earlier
// experiment's model or cell would come back when the user ticks "Active".
void clear_model_and_cell_pages(Editor& ed) {
    RESET_CRYSTAL_TAB(ed);
    RESET_DAC_TAB(ed);
}

// An imported experiment has no file yet; it is shown on the pages, and what
// the file did not give is what New gives.
void after_import(Editor& ed, int menu_table) {
    ed.state.FILE_MODIFIED = true;
    ed.state.CURRENT_EXP_FILE.clear();
    status_text(ed, no_file_status);
    apply_table(ed, menu_table);
    show_experiment(ed);
    clear_model_and_cell_pages(ed);
    fill_pages(ed);
}

// The experiment as it stands, kept while a command that may fail replaces it.
struct ExperimentSnapshot {
    std::string title;
    ExperimentRecord experiment;
    DacRecord dac;

    explicit ExperimentSnapshot(const Editor& ed)
        : title(ed.TITLE), experiment(ed.EXPERIMENT_RECORD), dac(ed.DAC_RECORD) {}
    void restore(Editor& ed) const {
        ed.TITLE = title;
        ed.EXPERIMENT_RECORD = experiment;
        ed.DAC_RECORD = dac;
    }
};

// --- the commands -----------------------------------------------------------------

void new_experiment(Editor& ed) {
    ProgramState& st = ed.state;
    st.FILE_MODIFIED = true;
    st.CURRENT_EXP_FILE.clear();
    st.SUM_FILE_READ = false;
    apply_table(ed, table::new_file);
    show_experiment(ed);
    // Nothing of the experiment shown before is kept, neither in the records
    // that the writer reads nor in the fields of the pages.
    RESET_EXPERIMENT(ed);
    clear_model_and_cell_pages(ed);
    RESET_EXPERIMENT_TAB(ed);
    RESET_DIFFRACTOMETER_TAB(ed);
    ed.kit.set_current_tab(dlg::main, main_dialog::tab_control, dlg::diffractometer);
    status_text(ed, no_file_status);
}

// The name becomes the current file only once the file has been read: a later
// Save must not write the old experiment over a file that failed to open.
void open_experiment(Editor& ed) {
    ProgramState& st = ed.state;
    const std::string chosen = CHOOSE_FILE(ed, experiment_filter, "load", experiment_title);
    if (chosen.empty()) return;

    const std::string previous_name = st.CURRENT_EXP_FILE;
    const ExperimentSnapshot previous(ed);
    st.CURRENT_EXP_FILE = chosen;
    READ_EXPERIMENT_FILE(ed);
    if (st.EDIT_ERROR != edit_error::none) {
        st.CURRENT_EXP_FILE = previous_name;
        previous.restore(ed);
        return;
    }
    st.SUM_FILE_READ = false;
    st.FILE_MODIFIED = false;
    status_file(ed);
    apply_table(ed, table::open);
    show_experiment(ed);
    clear_model_and_cell_pages(ed);
    fill_pages(ed);
}

// After a successful write to `name`: it is the current file, unchanged.
void saved_as(Editor& ed, const std::string& name, int menu_table) {
    ed.state.CURRENT_EXP_FILE = name;
    status_file(ed);
    apply_table(ed, menu_table);
    ed.state.FILE_MODIFIED = false;
}

void save(Editor& ed) {
    if (!validated(ed)) return;
    std::string name = ed.state.CURRENT_EXP_FILE;
    if (name.empty()) name = CHOOSE_FILE(ed, experiment_filter, "save", experiment_title);
    if (name.empty() || !written(ed, name)) return;
    saved_as(ed, name, table::save);
}

void save_as(Editor& ed) {
    if (!validated(ed)) return;
    const std::string name = CHOOSE_FILE(ed, experiment_filter, "save", experiment_title);
    if (name.empty() || !written(ed, name)) return;
    saved_as(ed, name, table::save_as);
}

// What is printed is the experiment file as just written from the pages.
void print(Editor& ed) {
    if (!validated(ed)) return;
    const std::string name = ed.state.CURRENT_EXP_FILE;
    if (name.empty() || !written(ed)) return;
    ed.kit.print_text_file(name);
}

// Unsaved changes are written without a question; without a file name the
// user is asked for one as by Save. A failed check, a cancelled choice or a
// failed write keeps the experiment open.
void close_experiment(Editor& ed) {
    ProgramState& st = ed.state;
    if (st.FILE_MODIFIED) {
        if (!validated(ed)) return;
        std::string name = st.CURRENT_EXP_FILE;
        if (name.empty()) name = CHOOSE_FILE(ed, experiment_filter, "save", experiment_title);
        if (name.empty() || !written(ed, name)) return;
        st.CURRENT_EXP_FILE = name;
        st.FILE_MODIFIED = false;
    }
    st.SUM_FILE_READ = false;
    apply_table(ed, table::close);
    hide_experiment(ed);
    status_text(ed, " ");
}

void run(Editor& ed) {
    RUN_ENGINE(ed);
    if (ed.state.EDIT_ERROR == edit_error::none) apply_table(ed, table::run);
}

// Runs an importer on the chosen file. A failed import leaves the experiment
// as it was: the importer's own box has said what went wrong.
template <typename Importer>
bool imported(Editor& ed, Importer importer) {
    const ExperimentSnapshot previous(ed);
    importer();
    if (ed.state.EDIT_ERROR == edit_error::none) return true;
    previous.restore(ed);
    return false;
}

void import_rigaku(Editor& ed) {
    const std::string name = CHOOSE_FILE(ed, rigaku_filter, "load", import_title);
    if (name.empty() || !imported(ed, [&] { IMPORT_CIF_OD(ed, name); })) return;
    ed.state.SUM_FILE_READ = false;
    after_import(ed, table::import_rigaku);
}

void import_bruker(Editor& ed) {
    const std::string name = CHOOSE_FILE(ed, bruker_filter, "load", import_title);
    if (name.empty() || !imported(ed, [&] { IMPORT_BRUKER_P4P(ed, name); })) return;
    ed.state.SUM_FILE_READ = false;
    after_import(ed, table::import_bruker);
}

// A "*.crs" file read after a "*.sum" file adds its crystal to what the
// "*.sum" file gave instead of replacing cell and matrix.
void import_varn(Editor& ed) {
    ProgramState& st = ed.state;
    const std::string name = CHOOSE_FILE(ed, varn_filter, "load", import_title);
    if (name.empty()) return;
    const std::string extension = extension_code(name);
    if (extension == "SUM") {
        if (!imported(ed, [&] { IMPORT_VARN_SUM(ed, name); })) return;
        st.SUM_FILE_READ = true;
    } else if (extension == "CRS") {
        if (!imported(ed, [&] { IMPORT_VARN_CRS(ed, name, !st.SUM_FILE_READ); })) return;
    } else {
        MESSAGE_ERROR(ed.kit, varn_extension_unknown);
        return;
    }
    after_import(ed, table::import_varn);
}

void view_files(Editor& ed) {
    const std::string name = CHOOSE_FILE(ed, view_filter, "load", view_title);
    if (!name.empty()) SHOW_FILE_VIEWER(ed, name);
}

// The help topic of what the user sees: the page in front, or the picture.
int main_window_topic(Editor& ed) {
    if (ed.kit.field_state(dlg::main, main_dialog::tab_control) == FieldState::Hidden)
        return help_topics::no_experiment;
    switch (ed.kit.current_tab(dlg::main, main_dialog::tab_control)) {
        case dlg::diffractometer: return help_topics::diffractometer;
        case dlg::experiment: return help_topics::experiment;
        case dlg::crystal_model: return help_topics::crystal_model;
        case dlg::dac: return help_topics::dac;
        default: return help_topics::contents;
    }
}

constexpr int psi_curve_button = 1066;

}  // namespace

void MENU_COMMAND(Editor& ed) {
    switch (ed.state.EVENT_MESSAGE[1]) {
        case cmd::new_file: new_experiment(ed); break;
        case cmd::open: open_experiment(ed); break;
        case cmd::save: save(ed); break;
        case cmd::save_as: save_as(ed); break;
        case cmd::print: print(ed); break;
        case cmd::exit: ed.state.EDIT_ERROR = edit_error::end_program; break;  // nothing saved, nothing asked
        case cmd::close: close_experiment(ed); break;
        case cmd::run: run(ed); break;
        case cmd::import_rigaku: import_rigaku(ed); break;
        case cmd::import_varn: import_varn(ed); break;
        case cmd::import_bruker: import_bruker(ed); break;
        case cmd::view_files: view_files(ed); break;
        case cmd::help: SHOW_HELP_TOPIC(ed, help_topics::contents); break;
        case cmd::about: ABOUT_BOX(ed); break;
        default: break;
    }
}

void PUSH_BUTTON(Editor& ed) {
    switch (ed.state.EVENT_MESSAGE[1]) {
        case help_button: SHOW_HELP_TOPIC(ed, main_window_topic(ed)); break;
        case psi_curve_button: PSI_CURVE_DIALOG(ed); break;
        default: break;
    }
}

std::string CHOOSE_FILE(Editor& ed, std::string_view filter, std::string_view mode, std::string_view title) {
    const std::string kind = UPPER_CASE(mode.substr(0, 4));
    std::optional<std::string> chosen;
    if (kind == "LOAD")
        chosen = ed.kit.choose_file(FileDialogKind::Open, TRIM_BLANKS(filter), TRIM_BLANKS(title));
    else if (kind == "SAVE")
        chosen = ed.kit.choose_file(FileDialogKind::Save, TRIM_BLANKS(filter), TRIM_BLANKS(title));
    // The name as chosen: blanks and tabs at either end belong to it, and
    // the file of the trimmed name may be another file of the user's.
    if (!chosen || ed.kit.last_answer() != Answer::Ok) return {};
    return *chosen;
}

void SHOW_FILE_VIEWER(Editor& ed, const std::string& name) { ed.kit.view_text_file(name, viewer_title); }

void ABOUT_BOX(Editor& ed) {
    ed.kit.load_dialog(dlg::about);
    ed.kit.put_text(dlg::about, 1130, "KolvexGUI Program (20240216)");
    ed.kit.put_text(dlg::about, 1131, "Feb-2024");
    ed.kit.put_text(dlg::about, 1132,
                    "Absorption correction of single-crystal intensities, also in a diamond-anvil cell");
    ed.kit.show_dialog_modal(dlg::about);
    ed.kit.unload_dialog(dlg::about);
}

void SHOW_HELP_TOPIC(Editor& ed, int topic) {
    ed.kit.show_help(TRIM_BLANKS(ed.state.INSTALL_DIR) + help_file_name, topic);
}

}  // namespace kolvex::gui

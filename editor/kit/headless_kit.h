// A scripted window kit without windows, for tests: a test acts as the user
// (types, chooses, clicks, switches pages, picks commands), queues the answers
// to boxes and file choosers, and reads back what the editor showed.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/window_kit.h"

namespace kolvex::gui {

// Raised when the editor waits for an event, a box answer or a file choice
// that the script did not provide, or when the script does what no user could.
class ScriptError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class HeadlessKit : public WindowKit {
public:
    struct ShownBox {
        BoxKind kind;
        std::string text;
        std::string title;
        bool over_main_window;  // the main window was open when the box showed
    };
    struct FileRequest {
        FileDialogKind kind;
        std::string filter;
        std::string title;
    };
    struct HelpRequest {
        std::string file;
        int topic;
    };
    struct ProgramStart {
        std::string program;
        std::vector<std::string> arguments;
    };

    // --- what the editor showed ---------------------------------------------
    bool main_window_open = false;
    std::string window_title;
    std::vector<ShownBox> boxes;
    std::map<int, std::string> status;  // status-bar part -> text
    std::vector<FileRequest> file_requests;
    std::vector<std::string> viewed_files;
    std::vector<std::string> viewer_titles;  // the viewer's title for each of viewed_files
    std::vector<std::string> printed_files;
    std::vector<HelpRequest> help_requests;
    std::vector<ProgramStart> programs;
    std::vector<int> modal_dialogs;
    int waits = 0;

    // --- the script: the user's actions and answers --------------------------------
    // Field edits are checked (the field must be reachable and enabled) and take
    // effect when scripted; a command is checked when the editor takes it.
    void user_command(int command);
    void user_push(int dialog, int button);
    void user_ask_help(int dialog);  // the help key pressed while the dialog is shown
    void user_close_window();
    void user_type(int dialog, int field, const std::string& text);
    void user_choose(int dialog, int field, int item);
    void user_click(int dialog, int field);  // check box toggled, radio button set
    void user_move_focus(int dialog, int from_field, int to_field);
    void user_switch_tab(int dialog, int tab_control, int page);
    // Switches the tab control that holds the page, wherever it is, to that page.
    void user_switch_to_page(int page);
    void user_type_cell(int dialog, int grid, int column, int row, const std::string& text);
    void answer_box(Answer answer);  // the answer to the next question box
    void answer_file(std::optional<std::string> path);
    // Actions the user takes once the editor waits for an event and none is
    // left: how a script types into a dialog that the editor opens itself.
    void when_idle(std::function<void()> actions);
    bool events_pending() const { return !events_.empty(); }
    bool dialog_loaded(int dialog) const { return dialogs_.count(dialog) != 0; }
    bool dialog_shown(int dialog) const { return reachable(dialog); }

    // --- WindowKit ------------------------------------------------------------------
    void open_main_window(const MainWindowTemplate& window) override;
    void close_main_window() override;
    void set_status_text(int part, std::string_view text) override;
    void set_command_enabled(int command, bool enabled) override;
    bool command_enabled(int command) const override;

    void load_dialog(int dialog) override;
    void show_dialog(int dialog) override;
    Answer show_dialog_modal(int dialog) override;
    void unload_dialog(int dialog) override;

    void put_text(int dialog, int field, std::string_view text) override;
    std::string get_text(int dialog, int field) override;
    void put_real(int dialog, int field, double value) override;
    double get_real(int dialog, int field) override;
    void put_integer(int dialog, int field, long long value) override;
    long long get_integer(int dialog, int field) override;
    void put_check(int dialog, int field, bool ticked) override;
    bool get_check(int dialog, int field) override;
    void put_radio(int dialog, int field) override;
    int get_radio(int dialog, int field) override;
    void put_option(int dialog, int field, int item) override;
    int get_option(int dialog, int field) override;
    void clear_field(int dialog, int field) override;
    void set_field_state(int dialog, int field, FieldState state) override;
    FieldState field_state(int dialog, int field) const override;
    void report_edits(int dialog, int field) override;
    KitError take_error() override;

    void set_tab_enabled(int dialog, int tab_control, int page, bool enabled) override;
    bool tab_enabled(int dialog, int tab_control, int page) const override;
    void set_current_tab(int dialog, int tab_control, int page) override;
    int current_tab(int dialog, int tab_control) const override;

    int grid_rows(int dialog, int grid) const override;
    bool grid_cell_has_value(int dialog, int grid, int column, int row) const override;
    void grid_put_text(int dialog, int grid, int column, int row, std::string_view text) override;
    std::string grid_get_text(int dialog, int grid, int column, int row) override;
    void grid_put_real(int dialog, int grid, int column, int row, double value) override;
    double grid_get_real(int dialog, int grid, int column, int row) override;
    void grid_put_integer(int dialog, int grid, int column, int row, long long value) override;
    long long grid_get_integer(int dialog, int grid, int column, int row) override;
    void set_grid_column_state(int dialog, int grid, int column, ColumnState state) override;
    void label_grid_row(int dialog, int grid, int row, std::string_view label) override;
    ColumnState grid_column_state(int dialog, int grid, int column) const;
    std::string grid_row_label(int dialog, int grid, int row) const;

    KitEvent next_event() override;
    void wait_events(int hundredths_of_second) override;

    Answer message_box(BoxKind kind, std::string_view text, std::string_view title) override;
    Answer last_answer() const override { return last_answer_; }
    std::optional<std::string> choose_file(FileDialogKind kind, std::string_view filter,
                                           std::string_view title) override;
    void view_text_file(std::string_view path, std::string_view title) override;
    bool print_text_file(std::string_view path) override;
    void show_help(std::string_view help_file, int topic) override;
    ProgramResult run_program(const std::string& program,
                              const std::vector<std::string>& arguments) override;

private:
    struct Field {
        const ControlTemplate* control = nullptr;
        std::string text;
        int option = 0;
        bool checked = false;
        FieldState state = FieldState::Enabled;
        bool reports_edits = false;
        // grids
        std::vector<std::vector<std::optional<std::string>>> cells;  // [row][column]
        std::vector<ColumnState> column_states;
        std::vector<std::string> row_labels;
        // tab controls
        int current_page = 0;
        std::map<int, bool> page_enabled;
    };
    struct Dialog {
        const DialogTemplate* tmpl = nullptr;
        bool shown = false;
        int parent = 0;              // pages: the dialog holding their tab control
        int parent_tab_control = 0;
        std::map<int, Field> fields;
    };

    Field& field(int dialog, int id);
    const Field& field(int dialog, int id) const;
    FilledReals filled_;
    Field& grid_cell_owner(int dialog, int grid, int column, int row);
    std::optional<std::string>& cell(int dialog, int grid, int column, int row);
    const std::optional<std::string>& cell(int dialog, int grid, int column, int row) const;
    void user_may_edit(int dialog, int id) const;
    // Shown, or a page that is current in a visible tab control of a reachable dialog.
    bool reachable(int dialog) const;
    void read_failed() { error_ = KitError::EmptyOrNotANumber; }

    std::map<int, Dialog> dialogs_;
    std::map<int, bool> commands_;
    int content_dialog_ = 0;
    std::deque<KitEvent> events_;
    std::deque<std::function<void()>> idle_actions_;
    std::deque<Answer> answers_;
    std::deque<std::optional<std::string>> files_;
    Answer last_answer_ = Answer::None;
    KitError error_ = KitError::None;
};

}  // namespace kolvex::gui

// The editor's window kit: windows, dialogs, fields, grids, events, boxes and
// program starts, named after what they do. Two backends implement it: Qt 6
// Widgets for the real program and a scripted headless kit for tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dialog_templates.h"

namespace kolvex::gui {

// Kinds of event taken from the kit's queue; the numbers are the event codes
// the editor's loops switch on.
enum class EventType : int {
    None = 0,
    Command = 2,        // menu item or toolbar button
    PushButton = 3,     // push button in a dialog
    CloseRequest = 9,   // the user asks to close a window
    FieldChanged = 10,  // a field's value changed, or the focus left a field
    TabChanged = 11,    // another page of a tab control was chosen
};

// The push button a help request (the F1 key) raises in the dialog that has
// the user's attention; in the main window, in its content dialog. No dialog
// template holds a button of this identifier.
inline constexpr int help_request_button = 9;

struct KitEvent {
    EventType type = EventType::None;
    int dialog = 0;  // dialog in which it happened (the main window's content dialog for commands)
    int first = 0;   // command, push button, field changed or left, tab page left
    int second = 0;  // field that now has the focus, tab page entered
};

enum class FieldState : int { Disabled = 0, Enabled = 1, Hidden = 3 };
enum class ColumnState : int { Enabled = 1, ReadOnly = 2 };

enum class BoxKind { Information, Question, Error };
// The button that closed a box or dialog: OK and Yes are 1, No and Cancel 2.
enum class Answer : int { None = 0, Ok = 1, Yes = 1, No = 2, Cancel = 2 };

enum class FileDialogKind { Open, Save };

// Read errors the kit keeps pending until they are taken.
enum class KitError : int { None = 0, EmptyOrNotANumber = 1, NoSuchField = 2 };

struct ProgramResult {
    bool started = false;  // the program file could be started at all
    int exit_code = -1;    // its exit status once it ended normally
    int signal = 0;        // the signal that ended it, 0 when it ended normally
};

class WindowKit {
public:
    virtual ~WindowKit() = default;

    // --- main window ---------------------------------------------------------
    // Opens the main window described by the template, with its content dialog
    // loaded and shown inside it.
    virtual void open_main_window(const MainWindowTemplate& window) = 0;
    virtual void close_main_window() = 0;
    virtual void set_status_text(int part, std::string_view text) = 0;  // parts from 1
    // A command's menu item and toolbar button are enabled or disabled together.
    virtual void set_command_enabled(int command, bool enabled) = 0;
    virtual bool command_enabled(int command) const = 0;

    // --- dialogs ------------------------------------------------------------------
    virtual void load_dialog(int dialog) = 0;
    // Shows a loaded dialog without waiting; its events arrive through next_event().
    virtual void show_dialog(int dialog) = 0;
    // Shows a loaded dialog and returns when the user closes it (About box).
    virtual Answer show_dialog_modal(int dialog) = 0;
    virtual void unload_dialog(int dialog) = 0;

    // --- fields, addressed by (dialog, field) ----------------------------------------
    // Reads of real and integer values set the pending error when the field is
    // empty or holds no number; take_error() returns it and clears it.
    virtual void put_text(int dialog, int field, std::string_view text) = 0;
    virtual std::string get_text(int dialog, int field) = 0;
    virtual void put_real(int dialog, int field, double value) = 0;
    virtual double get_real(int dialog, int field) = 0;
    virtual void put_integer(int dialog, int field, long long value) = 0;
    virtual long long get_integer(int dialog, int field) = 0;
    virtual void put_check(int dialog, int field, bool ticked) = 0;
    virtual bool get_check(int dialog, int field) = 0;
    // Sets one radio button of its group (and clears the others).
    virtual void put_radio(int dialog, int field) = 0;
    // Position (from 1) of the set button in the group that `field` belongs to; 0 none.
    virtual int get_radio(int dialog, int field) = 0;
    // List item, counted from 1; 0 selects nothing.
    virtual void put_option(int dialog, int field, int item) = 0;
    virtual int get_option(int dialog, int field) = 0;
    // Empties a field or a whole grid.
    virtual void clear_field(int dialog, int field) = 0;
    virtual void set_field_state(int dialog, int field, FieldState state) = 0;
    virtual FieldState field_state(int dialog, int field) const = 0;
    // From now on every edit the user makes to the field's text is reported.
    virtual void report_edits(int dialog, int field) = 0;
    virtual KitError take_error() = 0;

    // --- tab controls --------------------------------------------------------
    virtual void set_tab_enabled(int dialog, int tab_control, int page, bool enabled) = 0;
    virtual bool tab_enabled(int dialog, int tab_control, int page) const = 0;
    virtual void set_current_tab(int dialog, int tab_control, int page) = 0;
    virtual int current_tab(int dialog, int tab_control) const = 0;

    // --- grids (columns and rows from 1) --------------------------------------------
    virtual int grid_rows(int dialog, int grid) const = 0;
    virtual bool grid_cell_has_value(int dialog, int grid, int column, int row) const = 0;
    virtual void grid_put_text(int dialog, int grid, int column, int row, std::string_view text) = 0;
    virtual std::string grid_get_text(int dialog, int grid, int column, int row) = 0;
    virtual void grid_put_real(int dialog, int grid, int column, int row, double value) = 0;
    virtual double grid_get_real(int dialog, int grid, int column, int row) = 0;
    virtual void grid_put_integer(int dialog, int grid, int column, int row, long long value) = 0;
    virtual long long grid_get_integer(int dialog, int grid, int column, int row) = 0;
    virtual void set_grid_column_state(int dialog, int grid, int column, ColumnState state) = 0;
    virtual void label_grid_row(int dialog, int grid, int row, std::string_view label) = 0;

    // --- events --------------------------------------------------------------------
    // Waits for the next event. Nested loops (dialogs with loops of their own)
    // pull from the same source.
    virtual KitEvent next_event() = 0;
    // Lets the windows handle their messages for the given time.
    virtual void wait_events(int hundredths_of_second) = 0;

    // --- boxes, file choosers, viewers ------------------------------------------------
    // Shows the box and returns the button that closed it; last_answer() gives it again.
    virtual Answer message_box(BoxKind kind, std::string_view text, std::string_view title) = 0;
    virtual Answer last_answer() const = 0;
    // filter: pairs "description|patterns|", patterns separated by ";".
    // Returns the chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> choose_file(FileDialogKind kind, std::string_view filter,
                                                   std::string_view title) = 0;
    // Shows a text file in a viewer window and returns when the user closes it.
    virtual void view_text_file(std::string_view path, std::string_view title) = 0;
    // Prints a text file through the desktop's print system; false when nothing was printed.
    virtual bool print_text_file(std::string_view path) = 0;
    // Opens the help viewer on a topic of the help file.
    virtual void show_help(std::string_view help_file, int topic) = 0;

    // --- programs ---------------------------------------------------------------------
    // Starts the program with exactly these arguments (no shell) and returns when
    // it has ended; meanwhile the windows are repainted and user input is dropped.
    virtual ProgramResult run_program(const std::string& program,
                                      const std::vector<std::string>& arguments) = 0;
};

}  // namespace kolvex::gui

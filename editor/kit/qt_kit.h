// The window kit drawn with Qt 6 Widgets: the main window with menu, toolbar
// and status bar, dialogs built from the template table, and the event queue
// the editor's loops pull from. Only edits made by the user raise events.
#pragma once

#include <memory>

#include "kit/window_kit.h"

// Forward declarations are enough for the accessors that return pointers, so including this header
// does not pull in Qt.
class QMainWindow;
class QWidget;

namespace kolvex::gui {

// Implements the WindowKit interface on Qt widgets. All widget and event-queue state lives in Impl
// behind impl_, so this header exposes no Qt types.
class QtKit : public WindowKit {
public:
    QtKit();
    // Defined out of line because std::unique_ptr<Impl> needs Impl to be a complete type where it
    // is destroyed.
    ~QtKit() override;

    // For tests and screenshots: the main window and the widget of a control.
    QMainWindow* main_window() const;
    // Returns the widget drawn for a field. Callers cast it to the concrete Qt class, such as
    // QCheckBox, QTabWidget or QTableWidget, to act as the user would.
    QWidget* control_widget(int dialog, int field) const;
    // Gives nullptr for a dialog once it has been unloaded.
    QWidget* dialog_widget(int dialog) const;

    void open_main_window(const MainWindowTemplate& window) override;
    void close_main_window() override;
    void set_status_text(int part, std::string_view text) override;
    // The menu item and the toolbar button of a command share one action, so this call switches
    // both.
    void set_command_enabled(int command, bool enabled) override;
    bool command_enabled(int command) const override;

    void load_dialog(int dialog) override;
    void show_dialog(int dialog) override;
    Answer show_dialog_modal(int dialog) override;
    void unload_dialog(int dialog) override;

    void put_text(int dialog, int field, std::string_view text) override;
    std::string get_text(int dialog, int field) override;
    // put_real keeps the value as well as its shown text. After putting 45.004 the field reads
    // "45.00", yet get_real still gives 45.004. Once put_text or a user edit replaces the text,
    // get_real parses the text instead.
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
    // After this call, typing in the field raises FieldChanged events; the editor's own puts never
    // do.
    void report_edits(int dialog, int field) override;
    KitError take_error() override;

    void set_tab_enabled(int dialog, int tab_control, int page, bool enabled) override;
    bool tab_enabled(int dialog, int tab_control, int page) const override;
    // Pages are named by dialog id. A TabChanged event carries the page left in first and the page
    // picked in second.
    void set_current_tab(int dialog, int tab_control, int page) override;
    int current_tab(int dialog, int tab_control) const override;

    int grid_rows(int dialog, int grid) const override;
    // Columns and rows count from 1: column 3, row 3 is the table item at row index 2, column
    // index 2.
    bool grid_cell_has_value(int dialog, int grid, int column, int row) const override;
    void grid_put_text(int dialog, int grid, int column, int row, std::string_view text) override;
    std::string grid_get_text(int dialog, int grid, int column, int row) override;
    void grid_put_real(int dialog, int grid, int column, int row, double value) override;
    double grid_get_real(int dialog, int grid, int column, int row) override;
    void grid_put_integer(int dialog, int grid, int column, int row, long long value) override;
    long long grid_get_integer(int dialog, int grid, int column, int row) override;
    void set_grid_column_state(int dialog, int grid, int column, ColumnState state) override;
    void label_grid_row(int dialog, int grid, int row, std::string_view label) override;

    // Hands out queued events one at a time. A close of the main window arrives as CloseRequest
    // with dialog 0 and leaves the window open.
    KitEvent next_event() override;
    void wait_events(int hundredths_of_second) override;

    Answer message_box(BoxKind kind, std::string_view text, std::string_view title) override;
    Answer last_answer() const override;
    std::optional<std::string> choose_file(FileDialogKind kind, std::string_view filter,
                                           std::string_view title) override;
    void view_text_file(std::string_view path, std::string_view title) override;
    bool print_text_file(std::string_view path) override;
    void show_help(std::string_view help_file, int topic) override;
    ProgramResult run_program(const std::string& program,
                              const std::vector<std::string>& arguments) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The file-chooser filter "description|patterns|..." in Qt's form
// "description (pattern pattern);;...".
std::string qt_file_filter(std::string_view filter);

}  // namespace kolvex::gui

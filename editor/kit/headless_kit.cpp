// A scripted window kit without windows, for tests.
#include "kit/headless_kit.h"

#include "kit/process.h"

namespace kolvex::gui {

namespace {

// Every command entry starts enabled. Entries with id 0 and popups get no command, but their
// children are still walked. An id listed twice ends up enabled once.
void register_commands(const std::vector<MenuEntry>& entries, std::map<int, bool>& commands) {
    for (const auto& e : entries) {
        if (e.id != 0 && !e.popup) commands[e.id] = true;
        register_commands(e.children, commands);
    }
}

std::string where(int dialog, int field) {
    return "dialog " + std::to_string(dialog) + " field " + std::to_string(field);
}

}  // namespace

// --- main window -----------------------------------------------------------------------

void HeadlessKit::open_main_window(const MainWindowTemplate& window) {
    // Menu and toolbar commands are registered before any event can name them. The content dialog
    // is loaded and marked shown, so it and its current pages are reachable; toolbar entries with
    // command 0 are skipped.
    main_window_open = true;
    window_title = window.title;
    register_commands(window.menu, commands_);
    for (const auto& t : window.toolbar)
        if (t.command != 0) commands_[t.command] = true;
    content_dialog_ = window.content_dialog;
    load_dialog(content_dialog_);
    dialogs_[content_dialog_].shown = true;
}

void HeadlessKit::close_main_window() { main_window_open = false; }

void HeadlessKit::set_status_text(int part, std::string_view text) { status[part] = std::string(text); }

void HeadlessKit::set_command_enabled(int command, bool enabled) {
    if (!commands_.count(command)) throw ScriptError("no command " + std::to_string(command));
    commands_[command] = enabled;
}

bool HeadlessKit::command_enabled(int command) const {
    const auto it = commands_.find(command);
    if (it == commands_.end()) throw ScriptError("no command " + std::to_string(command));
    return it->second;
}

// --- dialogs ---------------------------------------------------------------------------------

void HeadlessKit::load_dialog(int dialog) {
    // An unknown id throws before anything changes.
    const DialogTemplate* tmpl = find_dialog_template(dialog);
    if (!tmpl) throw ScriptError("no template for dialog " + std::to_string(dialog));
    Dialog& d = dialogs_[dialog];
    // Reloading a loaded dialog discards all its field state and starts again from the template.
    d = Dialog{};
    d.tmpl = tmpl;
    for (const auto& c : tmpl->controls) {
        Field f;
        f.control = &c;
        f.text = c.default_text;
        f.option = c.default_item;
        // Only the first button of each radio group starts checked, the one whose radio_group
        // equals its own id.
        f.checked = c.kind == ControlKind::RadioButton && c.radio_group == c.id;
        f.state = c.initially_disabled ? FieldState::Disabled : FieldState::Enabled;
        if (c.kind == ControlKind::Grid) {
            // All cells start unset ([row][column]), which grid_cell_has_value treats as having no
            // value.
            f.cells.assign(c.rows, std::vector<std::optional<std::string>>(c.columns.size()));
            f.column_states.assign(c.columns.size(), ColumnState::Enabled);
            f.row_labels.assign(c.rows, std::string());
            // Only the first numbered_rows rows get labels, capped at rows: numbered_rows 3 in a
            // 5-row grid gives "1", "2", "3", "", "".
            for (int r = 0; r < c.numbered_rows && r < c.rows; ++r) f.row_labels[r] = std::to_string(r + 1);
        }
        if (c.kind == ControlKind::TabControl) {
            // The first listed page starts as the current one, and every page starts enabled.
            if (!c.pages.empty()) f.current_page = c.pages.front();
            for (int page : c.pages) f.page_enabled[page] = true;
        }
        // The field is stored before its pages load. Each page is loaded recursively and linked
        // back to this dialog and tab control, which reachable() and user_switch_to_page() follow
        // upward.
        d.fields[c.id] = std::move(f);
        if (c.kind == ControlKind::TabControl)
            for (int page : c.pages) {
                load_dialog(page);
                dialogs_[page].parent = dialog;
                dialogs_[page].parent_tab_control = c.id;
            }
    }
}

void HeadlessKit::show_dialog(int dialog) {
    if (!dialogs_.count(dialog)) throw ScriptError("dialog not loaded: " + std::to_string(dialog));
    dialogs_[dialog].shown = true;
}

// Never waits: the dialog is marked shown, its id is recorded, and the answer is always Ok.
Answer HeadlessKit::show_dialog_modal(int dialog) {
    show_dialog(dialog);
    modal_dialogs.push_back(dialog);
    last_answer_ = Answer::Ok;
    return last_answer_;
}

// Unloading an unknown dialog does nothing. Pages are unloaded first, recursively, and the
// remembered reals of the dialog are forgotten.
void HeadlessKit::unload_dialog(int dialog) {
    const auto d = dialogs_.find(dialog);
    if (d == dialogs_.end()) return;
    for (const auto& c : d->second.tmpl->controls)
        for (int page : c.pages) unload_dialog(page);
    dialogs_.erase(dialog);
    filled_.forget(dialog);
}

// --- fields ----------------------------------------------------------------------------------------

HeadlessKit::Field& HeadlessKit::field(int dialog, int id) {
    // The non-const overload reuses the const lookup, so both throw the same ScriptError for an
    // unloaded dialog or an unknown field.
    return const_cast<Field&>(static_cast<const HeadlessKit*>(this)->field(dialog, id));
}

const HeadlessKit::Field& HeadlessKit::field(int dialog, int id) const {
    const auto d = dialogs_.find(dialog);
    if (d == dialogs_.end()) throw ScriptError("dialog not loaded: " + std::to_string(dialog));
    const auto f = d->second.fields.find(id);
    if (f == d->second.fields.end()) throw ScriptError("no such field: " + where(dialog, id));
    return f->second;
}

void HeadlessKit::put_text(int dialog, int id, std::string_view text) {
    // Setting text drops the real remembered for this field (cell 0, 0), so a later get_real works
    // from the new text.
    field(dialog, id).text = text;
    filled_.forget(dialog, id, 0, 0);
}
std::string HeadlessKit::get_text(int dialog, int id) { return field(dialog, id).text; }

void HeadlessKit::put_real(int dialog, int id, double value) {
    Field& f = field(dialog, id);
    // filled_.fill gives the text to show and keeps the value under dialog, field and cell 0, 0;
    // get_real hands the current text back to filled_.read.
    f.text = filled_.fill(dialog, id, 0, 0, value, f.control->format);
}

double HeadlessKit::get_real(int dialog, int id) {
    double value = 0.0;
    // On failure error_ becomes EmptyOrNotANumber until take_error collects it, and 0.0 is
    // returned.
    if (!filled_.read(dialog, id, 0, 0, field(dialog, id).text, value)) {
        read_failed();
        return 0.0;
    }
    return value;
}

// Integers are kept only as decimal text, so put_text's forgetting applies here too.
void HeadlessKit::put_integer(int dialog, int id, long long value) { put_text(dialog, id, std::to_string(value)); }

long long HeadlessKit::get_integer(int dialog, int id) {
    long long value = 0;
    if (!parse_field_integer(field(dialog, id).text, value)) {
        read_failed();
        return 0;
    }
    return value;
}

void HeadlessKit::put_check(int dialog, int id, bool ticked) { field(dialog, id).checked = ticked; }
bool HeadlessKit::get_check(int dialog, int id) { return field(dialog, id).checked; }

// The named button is checked and every other button of its radio group is cleared; buttons of
// other groups are left alone.
void HeadlessKit::put_radio(int dialog, int id) {
    const int group = field(dialog, id).control->radio_group;
    for (auto& [other_id, f] : dialogs_[dialog].fields)
        if (f.control->kind == ControlKind::RadioButton && f.control->radio_group == group)
            f.checked = other_id == id;
}

// Gives the 1-based position of the checked button among its group's buttons in template order, or
// 0 if none is checked: with buttons 10, 11 and 12 in one group and 11 checked, the result is 2.
int HeadlessKit::get_radio(int dialog, int id) {
    const int group = field(dialog, id).control->radio_group;
    int position = 0;
    for (const auto& c : dialogs_[dialog].tmpl->controls) {
        if (c.kind != ControlKind::RadioButton || c.radio_group != group) continue;
        ++position;
        if (field(dialog, c.id).checked) return position;
    }
    return 0;
}

void HeadlessKit::put_option(int dialog, int id, int item) {
    Field& f = field(dialog, id);
    // Out-of-range items fall back to 0 instead of throwing, unlike user_choose, which accepts
    // only 1 through items.size().
    if (item < 0 || item > static_cast<int>(f.control->items.size())) item = 0;
    f.option = item;
}

int HeadlessKit::get_option(int dialog, int id) { return field(dialog, id).option; }

// Empties the text and every grid cell and forgets all remembered reals of the field, not only
// cell 0, 0.
void HeadlessKit::clear_field(int dialog, int id) {
    Field& f = field(dialog, id);
    f.text.clear();
    for (auto& row : f.cells)
        for (auto& c : row) c.reset();
    filled_.forget(dialog, id);
}

void HeadlessKit::set_field_state(int dialog, int id, FieldState state) { field(dialog, id).state = state; }
FieldState HeadlessKit::field_state(int dialog, int id) const { return field(dialog, id).state; }
void HeadlessKit::report_edits(int dialog, int id) { field(dialog, id).reports_edits = true; }

// An error stays set until taken; taking it resets it to None.
KitError HeadlessKit::take_error() {
    const KitError e = error_;
    error_ = KitError::None;
    return e;
}

// --- tab controls -------------------------------------------------------------------------------

void HeadlessKit::set_tab_enabled(int dialog, int tab_control, int page, bool enabled) {
    // Only pages of this tab control are accepted; any other page throws.
    Field& f = field(dialog, tab_control);
    if (!f.page_enabled.count(page)) throw ScriptError("no page " + std::to_string(page));
    f.page_enabled[page] = enabled;
}

bool HeadlessKit::tab_enabled(int dialog, int tab_control, int page) const {
    const Field& f = field(dialog, tab_control);
    const auto it = f.page_enabled.find(page);
    if (it == f.page_enabled.end()) throw ScriptError("no page " + std::to_string(page));
    return it->second;
}

// Unlike user_switch_tab, this accepts a disabled page and queues no event.
void HeadlessKit::set_current_tab(int dialog, int tab_control, int page) {
    Field& f = field(dialog, tab_control);
    if (!f.page_enabled.count(page)) throw ScriptError("no page " + std::to_string(page));
    f.current_page = page;
}

int HeadlessKit::current_tab(int dialog, int tab_control) const {
    return field(dialog, tab_control).current_page;
}

// --- grids -------------------------------------------------------------------------------------------

int HeadlessKit::grid_rows(int dialog, int grid) const {
    // Counts the cell rows, so a field that is not a grid has 0.
    return static_cast<int>(field(dialog, grid).cells.size());
}

const std::optional<std::string>& HeadlessKit::cell(int dialog, int grid, int column, int row) const {
    const Field& f = field(dialog, grid);
    // Columns and rows are 1-based. The column count comes from column_states, so a field that is
    // not a grid has no columns and always throws.
    if (row < 1 || row > static_cast<int>(f.cells.size()) || column < 1 ||
        column > static_cast<int>(f.column_states.size()))
        throw ScriptError("no cell " + std::to_string(column) + "," + std::to_string(row) + " in " +
                          where(dialog, grid));
    return f.cells[row - 1][column - 1];
}

std::optional<std::string>& HeadlessKit::cell(int dialog, int grid, int column, int row) {
    return const_cast<std::optional<std::string>&>(
        static_cast<const HeadlessKit*>(this)->cell(dialog, grid, column, row));
}

bool HeadlessKit::grid_cell_has_value(int dialog, int grid, int column, int row) const {
    const auto& c = cell(dialog, grid, column, row);
    // A cell holding only spaces counts as empty, just like an unset one.
    return c.has_value() && c->find_first_not_of(' ') != std::string::npos;
}

void HeadlessKit::grid_put_text(int dialog, int grid, int column, int row, std::string_view text) {
    cell(dialog, grid, column, row) = std::string(text);
    // Typed text drops the real remembered for this cell.
    filled_.forget(dialog, grid, column, row);
}

std::string HeadlessKit::grid_get_text(int dialog, int grid, int column, int row) {
    return cell(dialog, grid, column, row).value_or(std::string());
}

void HeadlessKit::grid_put_real(int dialog, int grid, int column, int row, double value) {
    const auto& columns = field(dialog, grid).control->columns;
    // Each column formats its reals with the format from its own template.
    cell(dialog, grid, column, row) = filled_.fill(dialog, grid, column, row, value, columns[column - 1].format);
}

double HeadlessKit::grid_get_real(int dialog, int grid, int column, int row) {
    double value = 0.0;
    // A cell that was never set reads as empty text.
    if (!filled_.read(dialog, grid, column, row, grid_get_text(dialog, grid, column, row), value)) {
        read_failed();
        return 0.0;
    }
    return value;
}

void HeadlessKit::grid_put_integer(int dialog, int grid, int column, int row, long long value) {
    grid_put_text(dialog, grid, column, row, std::to_string(value));
}

long long HeadlessKit::grid_get_integer(int dialog, int grid, int column, int row) {
    long long value = 0;
    if (!parse_field_integer(grid_get_text(dialog, grid, column, row), value)) {
        read_failed();
        return 0;
    }
    return value;
}

void HeadlessKit::set_grid_column_state(int dialog, int grid, int column, ColumnState state) {
    // The cell lookup only checks the column's bounds, using row 1; its result is not used.
    cell(dialog, grid, column, 1);  // checks the column exists
    field(dialog, grid).column_states[column - 1] = state;
}

ColumnState HeadlessKit::grid_column_state(int dialog, int grid, int column) const {
    cell(dialog, grid, column, 1);
    return field(dialog, grid).column_states[column - 1];
}

void HeadlessKit::label_grid_row(int dialog, int grid, int row, std::string_view label) {
    // Here the cell lookup checks the row's bounds, using column 1.
    cell(dialog, grid, 1, row);
    field(dialog, grid).row_labels[row - 1] = std::string(label);
}

std::string HeadlessKit::grid_row_label(int dialog, int grid, int row) const {
    cell(dialog, grid, 1, row);
    return field(dialog, grid).row_labels[row - 1];
}

// --- events ------------------------------------------------------------------------------------------

KitEvent HeadlessKit::next_event() {
    // Idle actions run one at a time, only while no event is queued. Each is moved out and popped
    // before it runs, so it may queue events or further idle actions without disturbing the queue.
    while (events_.empty() && !idle_actions_.empty()) {
        const std::function<void()> actions = std::move(idle_actions_.front());
        idle_actions_.pop_front();
        actions();
    }
    // An empty script ends the run with a ScriptError instead of blocking.
    if (events_.empty()) throw ScriptError("the editor waits for an event the script did not give");
    KitEvent e = events_.front();
    events_.pop_front();
    // Commands are checked only as they are taken: the main window must be open, and
    // command_enabled throws for an unknown command. The event is given the content dialog's id.
    if (e.type == EventType::Command) {
        if (!main_window_open) throw ScriptError("a command without a main window");
        if (!command_enabled(e.first))
            throw ScriptError("command " + std::to_string(e.first) + " is disabled");
        e.dialog = content_dialog_;
    }
    return e;
}

// Only counts the calls; nothing waits.
void HeadlessKit::wait_events(int) { ++waits; }

// --- the user's actions ------------------------------------------------------------------------------

bool HeadlessKit::reachable(int dialog) const {
    // A dialog is reachable if it is loaded and shown, or if it is a page whose parent is
    // reachable and whose tab control is Enabled, has this page current, and has it enabled. Page
    // 20 of tab control 5 in dialog 10 is reachable when dialog 10 is reachable, field 5 is
    // Enabled, its current page is 20 and page 20 is enabled.
    const auto d = dialogs_.find(dialog);
    if (d == dialogs_.end()) return false;
    if (d->second.shown) return true;
    if (d->second.parent == 0 || !reachable(d->second.parent)) return false;
    const Field& tabs = field(d->second.parent, d->second.parent_tab_control);
    return tabs.state == FieldState::Enabled && tabs.current_page == dialog &&
           tabs.page_enabled.at(dialog);
}

void HeadlessKit::user_may_edit(int dialog, int id) const {
    if (!reachable(dialog))
        throw ScriptError("the user cannot reach dialog " + std::to_string(dialog));
    // Any state other than Enabled blocks user edits.
    if (field(dialog, id).state != FieldState::Enabled)
        throw ScriptError("the user cannot edit the disabled or hidden " + where(dialog, id));
}

void HeadlessKit::user_command(int command) {
    // Whether the command can be chosen is decided when the editor takes the event.
    events_.push_back({EventType::Command, 0, command, 0});
}

void HeadlessKit::user_push(int dialog, int button) {
    // The button must be reachable and enabled, or nothing is queued.
    user_may_edit(dialog, button);
    events_.push_back({EventType::PushButton, dialog, button, 0});
}

void HeadlessKit::user_ask_help(int dialog) {
    // Only the dialog must be reachable. The event carries help_request_button as its button id.
    if (!reachable(dialog)) throw ScriptError("the user cannot reach dialog " + std::to_string(dialog));
    events_.push_back({EventType::PushButton, dialog, help_request_button, 0});
}

void HeadlessKit::user_close_window() { events_.push_back({EventType::CloseRequest, 0, 0, 0}); }

void HeadlessKit::user_type(int dialog, int id, const std::string& text) {
    user_may_edit(dialog, id);
    Field& f = field(dialog, id);
    // The text changes as soon as it is scripted; an event is queued only if the editor asked for
    // edit reports.
    f.text = text;
    if (f.reports_edits) events_.push_back({EventType::FieldChanged, dialog, id, id});
}

void HeadlessKit::user_choose(int dialog, int id, int item) {
    user_may_edit(dialog, id);
    Field& f = field(dialog, id);
    // Items are 1-based here. A valid choice always queues an event, whether or not edits are
    // reported.
    if (item < 1 || item > static_cast<int>(f.control->items.size()))
        throw ScriptError("no item " + std::to_string(item) + " in " + where(dialog, id));
    f.option = item;
    events_.push_back({EventType::FieldChanged, dialog, id, id});
}

void HeadlessKit::user_click(int dialog, int id) {
    user_may_edit(dialog, id);
    Field& f = field(dialog, id);
    // Radio buttons go through put_radio, so the rest of their group is cleared; check boxes
    // toggle; any other kind throws.
    if (f.control->kind == ControlKind::RadioButton)
        put_radio(dialog, id);
    else if (f.control->kind == ControlKind::CheckBox)
        f.checked = !f.checked;
    else
        throw ScriptError("not a check box or radio button: " + where(dialog, id));
    events_.push_back({EventType::FieldChanged, dialog, id, id});
}

void HeadlessKit::user_move_focus(int dialog, int from_field, int to_field) {
    // Only the field that gains focus is checked; the event carries both the field left and the
    // field entered.
    user_may_edit(dialog, to_field);
    events_.push_back({EventType::FieldChanged, dialog, from_field, to_field});
}

void HeadlessKit::user_switch_tab(int dialog, int tab_control, int page) {
    user_may_edit(dialog, tab_control);
    Field& f = field(dialog, tab_control);
    // A disabled page throws. Switching to the current page changes nothing and queues no event;
    // otherwise the event carries the page left and the page entered.
    if (!tab_enabled(dialog, tab_control, page))
        throw ScriptError("page " + std::to_string(page) + " is disabled");
    const int left = f.current_page;
    if (left == page) return;
    f.current_page = page;
    events_.push_back({EventType::TabChanged, dialog, left, page});
}

void HeadlessKit::user_switch_to_page(int page) {
    const auto d = dialogs_.find(page);
    // Only dialogs loaded as pages have a parent, so a top-level or unloaded dialog throws.
    if (d == dialogs_.end() || d->second.parent == 0)
        throw ScriptError("no tab control holds page " + std::to_string(page));
    user_switch_tab(d->second.parent, d->second.parent_tab_control, page);
}

void HeadlessKit::user_type_cell(int dialog, int grid, int column, int row, const std::string& text) {
    user_may_edit(dialog, grid);
    // A read-only column rejects typing. The text goes straight into the cell, and an event is
    // queued only if the grid reports edits.
    if (field(dialog, grid).column_states[column - 1] == ColumnState::ReadOnly)
        throw ScriptError("read-only column " + std::to_string(column) + " in " + where(dialog, grid));
    cell(dialog, grid, column, row) = text;
    if (field(dialog, grid).reports_edits)
        events_.push_back({EventType::FieldChanged, dialog, grid, grid});
}

// Answers are used in order by question boxes, file paths by file choosers, and idle actions by
// next_event.
void HeadlessKit::answer_box(Answer answer) { answers_.push_back(answer); }
void HeadlessKit::when_idle(std::function<void()> actions) { idle_actions_.push_back(std::move(actions)); }
void HeadlessKit::answer_file(std::optional<std::string> path) { files_.push_back(std::move(path)); }

// --- boxes, choosers, viewers, programs -----------------------------------------------------------------

Answer HeadlessKit::message_box(BoxKind kind, std::string_view text, std::string_view title) {
    // Every box is recorded, together with whether the main window was open; a question with no
    // queued answer throws.
    boxes.push_back({kind, std::string(text), std::string(title), main_window_open});
    // A box with only OK needs no scripted answer and takes none: the answers
    // are kept for the questions they were meant for.
    if (kind != BoxKind::Question) {
        last_answer_ = Answer::Ok;
    } else if (!answers_.empty()) {
        last_answer_ = answers_.front();
        answers_.pop_front();
    } else {
        throw ScriptError("a question the script did not answer: " + std::string(text));
    }
    return last_answer_;
}

std::optional<std::string> HeadlessKit::choose_file(FileDialogKind kind, std::string_view filter,
                                                    std::string_view title) {
    // The request is recorded before the check, so it shows even when the script gave no answer.
    // No path means Cancel.
    file_requests.push_back({kind, std::string(filter), std::string(title)});
    if (files_.empty()) throw ScriptError("a file chooser the script did not answer: " + std::string(title));
    auto path = files_.front();
    files_.pop_front();
    last_answer_ = path ? Answer::Ok : Answer::Cancel;
    return path;
}

void HeadlessKit::view_text_file(std::string_view path, std::string_view title) {
    viewed_files.emplace_back(path);
    viewer_titles.emplace_back(title);
}

bool HeadlessKit::print_text_file(std::string_view path) {
    // Printing is only recorded and always reports success.
    printed_files.emplace_back(path);
    return true;
}

void HeadlessKit::show_help(std::string_view help_file, int topic) {
    help_requests.push_back({std::string(help_file), topic});
}

ProgramResult HeadlessKit::run_program(const std::string& program,
                                       const std::vector<std::string>& arguments) {
    // The start is recorded, and the program really runs through run_and_wait; its result is
    // returned.
    programs.push_back({program, arguments});
    return run_and_wait(program, arguments, {});
}

}  // namespace kolvex::gui

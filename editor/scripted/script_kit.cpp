// The headless kit driven by a script file, with its transcript.
#include "scripted/script_kit.h"

#include <cstring>
#include <map>
#include <sstream>

#include "kit/dialog_templates.h"
#include "shell/program_state.h"
#include "shell/resource_ids.h"

namespace kolvex::gui {

namespace {

// Maps each script word after "command" to its menu command id; the static map is built on first
// use and shared with command_name for the reverse lookup.
const std::map<std::string, int>& command_names() {
    static const std::map<std::string, int> names = {
        {"new", cmd::new_file},          {"open", cmd::open},
        {"save", cmd::save},             {"save-as", cmd::save_as},
        {"print", cmd::print},           {"exit", cmd::exit},
        {"close", cmd::close},           {"run", cmd::run},
        {"import-rigaku", cmd::import_rigaku}, {"import-varn", cmd::import_varn},
        {"import-bruker", cmd::import_bruker}, {"view", cmd::view_files},
        {"help", cmd::help},             {"about", cmd::about},
    };
    return names;
}

// Maps each dialog word a script line may use to its dialog id; a line may give the number itself
// instead, as number_or_name allows.
const std::map<std::string, int>& dialog_names() {
    static const std::map<std::string, int> names = {
        {"run", dlg::run},        {"diffractometer", dlg::diffractometer},
        {"experiment", dlg::experiment}, {"crystal", dlg::crystal_model},
        {"dac", dlg::dac},        {"main", dlg::main},
        {"psi", dlg::psi_curve},  {"corners", dlg::corners},
        {"faces-hkl", dlg::faces_hkl}, {"about", dlg::about},
        {"faces-xyz", dlg::faces_xyz}, {"filled-gasket", dlg::filled_gasket},
        {"sphere", dlg::sphere},  {"dac-crystal", dlg::dac_crystal},
    };
    return names;
}

// Short names of the switched menu items, in the order of their table.
constexpr const char* menu_item_names[] = {"New", "Close", "Open", "Save", "Print", "View", "Run"};

// Looks up the script word for a command id by a linear search, so the transcript shows the same
// word the script would use; an id with no word is written as its number.
std::string command_name(int id) {
    for (const auto& [name, value] : command_names())
        if (value == id) return name;
    return std::to_string(id);
}

// Resolves a script word by the map first, then as a whole decimal integer. For example, "run"
// gives dlg::run, "1004" gives 1004, and "12x" parses two of three characters and is refused.
// Field and button ids are passed an empty map, so only numbers are accepted there.
int number_or_name(const std::string& word, const std::map<std::string, int>& names) {
    if (const auto it = names.find(word); it != names.end()) return it->second;
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != word.size()) throw ScriptError("not a number or known name: \"" + word + "\"");
    return value;
}

// A script line split into its action, its leading words and the rest.
struct Line {
    // The first word of the line, which step has already used to choose the branch.
    std::string action;
    std::vector<std::string> words;
    std::string rest;  // the text after the words a line's action takes

    // Splits on blanks and tabs. It takes the action and exactly word_count more words, and
    // refuses the line if one is missing.
    Line(const std::string& text, std::size_t word_count) {
        std::size_t pos = 0;
        auto next_word = [&]() {
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
            const std::size_t start = pos;
            while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
            return text.substr(start, pos - start);
        };
        action = next_word();
        for (std::size_t k = 0; k < word_count; ++k) {
            words.push_back(next_word());
            if (words.back().empty()) throw ScriptError("\"" + action + "\" needs more words: " + text);
        }
        // Only one separator is dropped, so the rest keeps any further blanks or tabs. For
        // example, "type run 1008  small.prt" gives the rest " small.prt", with its leading blank.
        // A line ending right after its last word leaves the rest empty.
        if (pos < text.size()) rest = text.substr(pos + 1);  // one blank separates the text
    }
};

// Escapes tab, carriage return and newline so that each transcript entry stays on one line; quote
// marks and backslashes inside the text are copied as they are.
std::string quoted(std::string_view text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '\t') q += "\\t";
        else if (c == '\r') q += "\\r";
        else if (c == '\n') q += "\\n";
        else q += c;
    }
    return q + "\"";
}

// The value after the switch covers a BoxKind outside the three named kinds.
const char* box_kind_name(BoxKind kind) {
    switch (kind) {
        case BoxKind::Information: return "information";
        case BoxKind::Question: return "question";
        case BoxKind::Error: return "error";
    }
    return "box";
}

// These actions answer a box or a file chooser rather than raise an event; take_answers reads only
// these ahead of the current line.
bool is_answer(const std::string& action) { return action == "answer" || action == "file" || action == "nofile"; }

std::string first_word(const std::string& line) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    return word;
}

// A line whose first word starts with '#' is a comment, so both "# note" and "   #note" are
// skipped.
bool is_comment_or_blank(const std::string& line) {
    const std::string word = first_word(line);
    return word.empty() || word[0] == '#';
}

const char* state_name(FieldState state) {
    switch (state) {
        case FieldState::Disabled: return "disabled";
        case FieldState::Enabled: return "enabled";
        case FieldState::Hidden: return "hidden";
    }
    return "?";
}

}  // namespace

// Only a reference to the transcript stream is kept, so the stream must outlive the kit.
ScriptKit::ScriptKit(std::vector<std::string> lines, std::ostream& transcript)
    : lines_(std::move(lines)), out_(transcript) {}

void ScriptKit::skip_comments() {
    while (next_ < lines_.size() && is_comment_or_blank(lines_[next_])) ++next_;
}

// Carries out one script line and returns false once no line is left. The line number is taken
// after next_ is incremented, so it counts from 1.
bool ScriptKit::step() {
    skip_comments();
    if (next_ >= lines_.size()) return false;
    const std::string text = lines_[next_++];
    const std::string numbered = "line " + std::to_string(next_) + ": " + text;
    const std::string action = first_word(text);
    if (action == "command") {
        const Line l(text, 1);
        user_command(number_or_name(l.words[0], command_names()));
    } else if (action == "push") {
        const Line l(text, 2);
        // The button is looked up with an empty map, so it must be written as a number.
        user_push(number_or_name(l.words[0], dialog_names()), number_or_name(l.words[1], {}));
    } else if (action == "help-key") {
        const Line l(text, 1);
        user_ask_help(number_or_name(l.words[0], dialog_names()));
    } else if (action == "type") {
        const Line l(text, 2);
        user_type(number_or_name(l.words[0], dialog_names()), number_or_name(l.words[1], {}), l.rest);
    } else if (action == "cell") {
        const Line l(text, 4);
        user_type_cell(number_or_name(l.words[0], dialog_names()), number_or_name(l.words[1], {}),
                       number_or_name(l.words[2], {}), number_or_name(l.words[3], {}), l.rest);
    } else if (action == "choose") {
        const Line l(text, 3);
        user_choose(number_or_name(l.words[0], dialog_names()), number_or_name(l.words[1], {}),
                    number_or_name(l.words[2], {}));
    } else if (action == "click") {
        const Line l(text, 2);
        user_click(number_or_name(l.words[0], dialog_names()), number_or_name(l.words[1], {}));
    } else if (action == "focus") {
        const Line l(text, 3);
        user_move_focus(number_or_name(l.words[0], dialog_names()), number_or_name(l.words[1], {}),
                        number_or_name(l.words[2], {}));
    } else if (action == "tab") {
        const Line l(text, 1);
        user_switch_to_page(number_or_name(l.words[0], dialog_names()));
    } else if (action == "show") {
        const Line l(text, 2);
        std::vector<int> cell;
        std::istringstream rest(l.rest);
        for (std::string word; rest >> word;) cell.push_back(number_or_name(word, {}));
        // A show line takes either no cell or exactly a column and a row; one or three numbers are
        // refused here, before any dialog is consulted.
        if (!cell.empty() && cell.size() != 2) throw ScriptError("show a grid cell by its column and row: " + text);
        show(number_or_name(l.words[0], dialog_names()), number_or_name(l.words[1], {}), cell);
    } else if (action == "answer") {
        const Line l(text, 1);
        const std::string& a = l.words[0];
        if (a == "yes" || a == "ok") answer_box(Answer::Yes);
        else if (a == "no" || a == "cancel") answer_box(Answer::No);
        else throw ScriptError("answer yes, no, ok or cancel: " + text);
        // The answer is recorded with the count of events taken so far, so check_answers_taken can
        // tell whether a later event left it unused.
        answer_lines_.push_back({events_taken_, numbered});
    } else if (action == "file") {
        const Line l(text, 0);
        // With no words required, the path is everything after "file" and one separator, blanks
        // included.
        if (l.rest.empty()) throw ScriptError("file needs a path: " + text);
        answer_file(l.rest);
        file_lines_.push_back({events_taken_, numbered});
    } else if (action == "nofile") {
        answer_file(std::nullopt);
        file_lines_.push_back({events_taken_, numbered});
    } else if (action == "close") {
        user_close_window();
    } else {
        // next_ has already moved past this line, so the number given is the line's own 1-based
        // number.
        throw ScriptError("unknown action \"" + action + "\" in line " + std::to_string(next_));
    }
    return true;
}

// Reads the answer, file and nofile lines directly ahead, so that a box or chooser raised while an
// event is handled finds the answers the script gives after that event's line. It stops at the
// first line of any other action.
void ScriptKit::take_answers() {
    for (;;) {
        skip_comments();
        if (next_ >= lines_.size() || !is_answer(first_word(lines_[next_]))) return;
        step();
    }
}

// An answer is stale when it was read before the last event was taken and no box or chooser
// consumed it. For example, if an answer is read when events_taken_ is 3 and is still queued when
// events_taken_ reaches 4, it fails. Once the editor has ended, any queued answer fails.
void ScriptKit::check_answers_taken(bool editor_ended) const {
    // Stale: read before the last event was taken, and that event raised no box
    // or chooser to take it.
    auto stale = [&](const std::deque<PendingAnswer>& pending) {
        return !pending.empty() && (editor_ended || pending.front().events_before < events_taken_);
    };
    if (stale(answer_lines_))
        throw ScriptError("an answer that no question box took (" + answer_lines_.front().line + ")");
    if (stale(file_lines_))
        throw ScriptError("a file choice that no file chooser took (" + file_lines_.front().line + ")");
}

// Called when the editor ends: unused answers fail first, then any remaining non-comment line is
// reported with its 1-based number.
void ScriptKit::check_all_used() {
    check_answers_taken(true);
    skip_comments();
    if (next_ < lines_.size())
        throw ScriptError("the editor ended before the script: line " + std::to_string(next_ + 1) + ": " +
                          lines_[next_] + " and what follows were not carried out");
}

// Writes a field's state and value to the transcript. A grid needs a cell, and any other field
// must have none.
void ScriptKit::show(int dialog, int id, const std::vector<int>& cell) {
    const DialogTemplate* t = find_dialog_template(dialog);
    const ControlTemplate* c = t ? t->control(id) : nullptr;
    if (!c) throw ScriptError("no field " + std::to_string(id) + " in dialog " + std::to_string(dialog));
    const std::string state = state_name(field_state(dialog, id));
    if (c->kind == ControlKind::Grid) {
        if (cell.empty()) throw ScriptError("show a grid cell by its column and row: grid " + std::to_string(id));
        const int column = cell[0], row = cell[1];
        const bool has_value = grid_cell_has_value(dialog, id, column, row);
        out_ << "cell " << dialog << " " << id << " " << column << " " << row << " " << state << ": "
             << (has_value ? quoted(grid_get_text(dialog, id, column, row)) : std::string("empty")) << "\n";
        return;
    }
    if (!cell.empty()) throw ScriptError("not a grid: field " + std::to_string(id) + " of dialog " + std::to_string(dialog));
    out_ << "field " << dialog << " " << id << " " << state << ": ";
    switch (c->kind) {
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: out_ << (get_check(dialog, id) ? "checked" : "cleared"); break;
        case ControlKind::DropDownList: {
            const int item = get_option(dialog, id);
            out_ << "item " << item;
            // Items are numbered from 1. An item outside the template's list is written by number
            // alone.
            if (item >= 1 && item <= static_cast<int>(c->items.size())) out_ << " " << quoted(c->items[item - 1]);
            break;
        }
        case ControlKind::TabControl: out_ << "page " << current_tab(dialog, id); break;
        default: out_ << quoted(get_text(dialog, id)); break;
    }
    out_ << "\n";
}

// Writes the enabled state of the switched menu items only when it differs from the last line
// written, so the transcript shows each change once. menu_item_names must follow the order of
// MENU_ITEMS.
void ScriptKit::log_menu() {
    if (!main_window_open) return;
    std::string menu = "menu:";
    for (std::size_t k = 0; k < MENU_ITEMS.size(); ++k)
        menu += std::string(" ") + menu_item_names[k] + (command_enabled(MENU_ITEMS[k]) ? "+" : "-");
    if (menu == last_menu_) return;
    last_menu_ = menu;
    out_ << menu << "\n";
}

void ScriptKit::finish(const std::string& how) {
    log_menu();
    out_ << "end: " << how << "\n";
    out_.flush();
}

// Before each event, the kit logs the menu, checks for stale answers and runs script lines until
// an event is queued. At the end of the script it closes the window once. If the editor still
// waits after that, the loop leaves the wait to the base.
KitEvent ScriptKit::next_event() {
    log_menu();
    check_answers_taken(false);
    while (!events_pending()) {
        if (step()) continue;
        if (closed_by_end_) break;  // the base reports the wait the script cannot meet
        closed_by_end_ = true;
        out_ << "(end of script: the window is closed)\n";
        user_close_window();
    }
    const KitEvent e = HeadlessKit::next_event();
    // Counted after the event is taken, so answers read while this event is handled carry the new
    // count.
    ++events_taken_;
    switch (e.type) {
        case EventType::Command: out_ << "> command " << command_name(e.first) << "\n"; break;
        case EventType::PushButton: out_ << "> push " << e.dialog << " " << e.first << "\n"; break;
        case EventType::CloseRequest: out_ << "> close\n"; break;
        case EventType::FieldChanged: out_ << "> changed " << e.dialog << " " << e.first << " " << e.second << "\n"; break;
        case EventType::TabChanged: out_ << "> tab " << e.dialog << " " << e.first << " -> " << e.second << "\n"; break;
        default: break;
    }
    return e;
}

void ScriptKit::set_status_text(int part, std::string_view text) {
    HeadlessKit::set_status_text(part, text);
    // The date part changes from day to day; the transcript names it only.
    out_ << "status " << part << ": " << (part == 4 ? std::string("<date>") : quoted(text)) << "\n";
}

void ScriptKit::show_dialog(int dialog) {
    HeadlessKit::show_dialog(dialog);
    out_ << "dialog " << dialog << " shown\n";
}

// The label texts are written before the base shows the dialog, so the transcript records what the
// dialog said.
Answer ScriptKit::show_dialog_modal(int dialog) {
    out_ << "dialog " << dialog << " shown until closed:";
    if (const DialogTemplate* t = find_dialog_template(dialog))
        for (const auto& c : t->controls)
            if (c.kind == ControlKind::Label) out_ << " " << quoted(get_text(dialog, c.id));
    out_ << "\n";
    return HeadlessKit::show_dialog_modal(dialog);
}

void ScriptKit::unload_dialog(int dialog) {
    // Only a loaded dialog is logged, so unloading one that is not open leaves no line.
    if (dialog_loaded(dialog)) out_ << "dialog " << dialog << " closed\n";
    HeadlessKit::unload_dialog(dialog);
}

Answer ScriptKit::message_box(BoxKind kind, std::string_view text, std::string_view title) {
    // A question takes the answer lines that follow before the base asks for an answer. The line
    // is flushed so it reaches the transcript before the base handles the box.
    if (kind == BoxKind::Question) take_answers();
    out_ << "box " << box_kind_name(kind) << " " << quoted(title) << ": " << quoted(text);
    out_.flush();
    const Answer a = HeadlessKit::message_box(kind, text, title);
    if (kind == BoxKind::Question) {
        // The base has used the oldest queued answer, so its record is dropped here to keep the
        // stale check in step.
        answer_lines_.pop_front();
        out_ << " -> " << (a == Answer::Yes ? "yes" : "no");
    }
    out_ << "\n";
    return a;
}

std::optional<std::string> ScriptKit::choose_file(FileDialogKind kind, std::string_view filter,
                                                  std::string_view title) {
    // Like a question box, a chooser reads the answer lines ahead and drops the oldest file record
    // after the base returns; "cancel" is written when the base gives no path.
    take_answers();
    out_ << "file chooser " << (kind == FileDialogKind::Open ? "open " : "save ") << quoted(title) << " "
         << quoted(filter);
    out_.flush();
    const auto chosen = HeadlessKit::choose_file(kind, filter, title);
    file_lines_.pop_front();
    out_ << " -> " << (chosen ? quoted(*chosen) : std::string("cancel")) << "\n";
    return chosen;
}

void ScriptKit::view_text_file(std::string_view path, std::string_view title) {
    HeadlessKit::view_text_file(path, title);
    out_ << "viewed " << quoted(path) << " in " << quoted(title) << "\n";
}

bool ScriptKit::print_text_file(std::string_view path) {
    out_ << "printed " << quoted(path) << "\n";
    return HeadlessKit::print_text_file(path);
}

void ScriptKit::show_help(std::string_view help_file, int topic) {
    HeadlessKit::show_help(help_file, topic);
    out_ << "help " << quoted(help_file) << " topic " << topic << "\n";
}

// The start line is flushed before the program runs, so the transcript holds it while the program
// works. The result is written as not started, ended by a signal, or ended with a status, in that
// order of checks.
ProgramResult ScriptKit::run_program(const std::string& program, const std::vector<std::string>& arguments) {
    out_ << "program started: " << quoted(program);
    for (const auto& a : arguments) out_ << " " << quoted(a);
    out_ << "\n";
    out_.flush();
    const ProgramResult r = HeadlessKit::run_program(program, arguments);
    if (!r.started) out_ << "program not started\n";
    else if (r.signal != 0) out_ << "program ended by signal " << r.signal << "\n";
    else out_ << "program ended with status " << r.exit_code << "\n";
    return r;
}

}  // namespace kolvex::gui

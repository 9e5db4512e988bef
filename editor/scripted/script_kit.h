// The headless kit driven by a script file, one user action per line, taken
// as the editor asks for them, with a transcript of everything the editor
// showed: boxes, status texts, menu states, file choosers, printed and viewed
// files, help topics and the programs it started. Test-only.
#pragma once

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "kit/headless_kit.h"

namespace kolvex::gui {

class ScriptKit : public HeadlessKit {
public:
    ScriptKit(std::vector<std::string> lines, std::ostream& transcript);

    // Writes the menu states if they changed and the end of the run.
    void finish(const std::string& how);
    // After the editor ended: a script error when lines are left, or an answer
    // or file choice that no box or chooser took.
    void check_all_used();

    KitEvent next_event() override;
    void set_status_text(int part, std::string_view text) override;
    Answer show_dialog_modal(int dialog) override;
    void show_dialog(int dialog) override;
    void unload_dialog(int dialog) override;
    Answer message_box(BoxKind kind, std::string_view text, std::string_view title) override;
    std::optional<std::string> choose_file(FileDialogKind kind, std::string_view filter,
                                           std::string_view title) override;
    void view_text_file(std::string_view path, std::string_view title) override;
    bool print_text_file(std::string_view path) override;
    void show_help(std::string_view help_file, int topic) override;
    ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments) override;

private:
    // Carries out the next script line; false at the end of the script.
    bool step();
    // Moves past comment and blank lines to the next line to carry out.
    void skip_comments();
    // Takes the answer lines (box and file answers) that follow.
    void take_answers();
    // An answer or file choice left from the event before is a script error:
    // it must not be handed to a later box or chooser.
    void check_answers_taken(bool editor_ended) const;
    // Writes a field's or grid cell's value and state into the transcript.
    void show(int dialog, int field, const std::vector<int>& cell);
    void log_menu();

    std::vector<std::string> lines_;
    // The answer lines not yet taken, as "line N: TEXT", in their queues'
    // order, each with the number of events the editor had taken before it
    // was read. An answer read while the editor handles an event (the lines
    // after the action) may be meant for the next action's box.
    struct PendingAnswer {
        int events_before;
        std::string line;
    };
    std::deque<PendingAnswer> answer_lines_;
    std::deque<PendingAnswer> file_lines_;
    int events_taken_ = 0;
    std::size_t next_ = 0;
    std::ostream& out_;
    std::string last_menu_;
    bool closed_by_end_ = false;
};

}  // namespace kolvex::gui

// kolvex_scripted_editor: runs the editor's main program on the headless kit
// from a script file and prints what the editor showed. Test-only.
//   kolvex_scripted_editor SCRIPT [TRANSCRIPT]
#include <fstream>
#include <iostream>
#include <string_view>

#include "scripted/script_kit.h"
#include "shell/shell.h"

namespace {

// Starts with a blank because it is printed right after argv[0], which gives the program's name.
constexpr const char* usage =
    " SCRIPT [TRANSCRIPT]\n"
    "Runs the editor on the headless kit, acting as the user from SCRIPT, and writes\n"
    "what the editor showed to TRANSCRIPT (standard output without it). The engine\n"
    "is taken from the folder that KOLVEX names. Exit status: 0 the editor ended,\n"
    "2 a bad command line, 3 a script error. The script language is described in\n"
    "editor/scripted/README.md.\n";

}  // namespace

int main(int argc, char** argv) {
    // Help goes to standard output with status 0, and only when it is the sole argument, so a
    // script named -h with a transcript is still run.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << "usage: " << argv[0] << usage;
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: " << argv[0] << usage;
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::cerr << "cannot read the script " << argv[1] << "\n";
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(script, line);) {
        // Dropping a trailing carriage return lets a script with CRLF line endings read the same
        // as one with LF endings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    std::ofstream file;
    if (argc == 3) {
        file.open(argv[2], std::ios::trunc);
        if (!file) {
            std::cerr << "cannot write the transcript " << argv[2] << "\n";
            return 2;
        }
    }
    // With no second argument the transcript goes to standard output.
    std::ostream& out = argc == 3 ? static_cast<std::ostream&>(file) : std::cout;

    kolvex::gui::ScriptKit kit(std::move(lines), out);
    kolvex::gui::Editor editor(kit);
    try {
        kolvex::gui::EDITOR_MAIN(editor);
        // This runs inside the try, so a ScriptError it throws after the editor has ended also
        // gives status 3.
        kit.check_all_used();
    } catch (const kolvex::gui::ScriptError& e) {
        // The error goes into the transcript, not standard error, so a reader of the transcript
        // sees why the script stopped.
        out << "\nscript error: " << e.what() << "\n";
        kit.finish("stopped by the script error");
        return 3;
    }
    kit.finish("the editor ended");
    return 0;
}

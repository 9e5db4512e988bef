// Template of the Run dialog, in which the user names the engine's four files
// and the two reflection formats.
#include "kit/dialog_templates.h"
#include "shell/resource_ids.h"

namespace kolvex::gui {

using namespace tpl;

std::vector<DialogTemplate> run_dialog_templates() {
    DialogTemplate d;
    d.id = dlg::run;
    d.title = "Running Kolvex Program";
    d.width = 569;
    d.height = 196;
    d.controls = {
        group(1002, "Files for Kolvex program"),
        label(1003, "Experimental File:", 1002), text(1004, "", 1002), button(1015, "...", 1002),
        label(1005, "Output File:", 1002), text(1008, "", 1002), button(1016, "...", 1002),
        group(1006, "Input Data File"), text(1009, "", 1006), button(1017, "...", 1006),
        list(1011, "Format:", 1006, {"Raw data", "Ormel format (*.int)", "SHELX (*.hkl)"}, 3),
        group(1007, "Output Data File"), text(1012, "", 1007), button(1018, "...", 1007, true),
        list(1013, "Format:", 1007, {"Raw data", "Ormel format (*.abs)", "SHELX (*.hkl)"}, 3),
        group(1025, "Run Kolvex"), button(1040, "Run!", 1025), label(1122, " ", 1025),
        button(1071, "Exit"),
    };
    for (auto& c : d.controls)
        if (c.id == 1122) c.text_colour = 0xFF0000;  // "Running..." stands out in red
    return {d};
}

}  // namespace kolvex::gui

// Templates of the experiment pages shown in the main dialog's tab control.
// The pages' controls are added here together with the pages' routines.
#include "kit/dialog_templates.h"
#include "shell/resource_ids.h"

namespace kolvex::gui {

namespace {
DialogTemplate page(int id, std::string title) {
    DialogTemplate d;
    d.id = id;
    d.title = std::move(title);
    return d;
}
}  // namespace

std::vector<DialogTemplate> page_dialog_templates() {
    return {
        page(dlg::diffractometer, "Diffractometer"),
        page(dlg::experiment, "Experiment"),
        page(dlg::crystal_model, "Crystal Model"),
        page(dlg::dac, "DAC"),
    };
}

}  // namespace kolvex::gui

// The editor's event loop and its two handlers (field changed, tab changed),
// the menu-state switch and the checks and fills over all four pages.
#include "pages/page_support.h"
#include "pages/pages.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace kolvex::gui {

namespace {
constexpr int sphere_model = 6;
static_assert(help_button == help_request_button, "the help request is push button 9");
}  // namespace

void SET_MENU_STATES(Editor& ed, const MenuStateTable& table) {
    for (std::size_t k = 0; k < MENU_ITEMS.size(); ++k)
        if (table[k] != -1) ed.kit.set_command_enabled(MENU_ITEMS[k], table[k] == 1);
    // Save As has an experiment to write exactly when Close has one to close.
    constexpr std::size_t close_entry = 1;
    static_assert(MENU_ITEMS[close_entry] == cmd::close);
    if (table[close_entry] != -1) ed.kit.set_command_enabled(cmd::save_as, table[close_entry] == 1);
}

void EVENT_LOOP(Editor& ed) {
    ProgramState& st = ed.state;
    if (st.EDIT_ERROR != edit_error::none) return;

    SET_MENU_STATES(ed, menu_state_table(1));
    // No experiment is open: only the picture shows.
    ed.kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Hidden);

    for (;;) {
        const KitEvent event = ed.kit.next_event();
        st.EVENT_TYPE = static_cast<int>(event.type);
        st.EVENT_MESSAGE.fill(0);
        st.EVENT_MESSAGE[0] = event.dialog;
        st.EVENT_MESSAGE[1] = event.first;
        st.EVENT_MESSAGE[2] = event.second;
        switch (event.type) {
            case EventType::Command:
                MENU_COMMAND(ed);
                if (st.EDIT_ERROR < 0) return;
                break;
            case EventType::PushButton:
                PUSH_BUTTON(ed);
                break;
            case EventType::CloseRequest:
                return;  // no question about unsaved changes
            case EventType::FieldChanged:
                FIELD_CHANGED(ed);
                break;
            case EventType::TabChanged:
                TAB_CHANGED(ed);
                break;
            default:
                break;
        }
    }
}

void FIELD_CHANGED(Editor& ed) {
    ProgramState& st = ed.state;
    // Only a change made while the field kept the focus counts; moving the
    // focus from one field to another is not an edit.
    if (st.EVENT_MESSAGE[1] != st.EVENT_MESSAGE[2]) return;
    switch (st.EVENT_MESSAGE[0]) {
        case dlg::diffractometer: DIFFRACTOMETER_CHANGED(ed); break;
        case dlg::experiment: EXPERIMENT_CHANGED(ed); break;
        case dlg::crystal_model: CRYSTAL_CHANGED(ed); break;
        case dlg::dac: DAC_CHANGED(ed); break;
        case dlg::dac_crystal: DAC_CRYSTAL_CHANGED(ed); break;
        case dlg::corners:
        case dlg::faces_hkl:
        case dlg::faces_xyz:
        case dlg::filled_gasket:
        case dlg::sphere: st.FILE_MODIFIED = true; break;
        default: break;
    }
    ed.kit.set_command_enabled(cmd::save, st.FILE_MODIFIED);
}

namespace {
void enter_page(Editor& ed, CheckedPage page, void (*fill)(Editor&)) {
    if (check_was_refused(ed, page)) ed.state.EDIT_ERROR = edit_error::none;
    else fill(ed);
}
}  // namespace

void TAB_CHANGED(Editor& ed) {
    ProgramState& st = ed.state;
    // The page left is checked (its box shows on failure) but the user is not
    // kept on it; the page entered is filled from the records.
    switch (st.EVENT_MESSAGE[1]) {
        case dlg::diffractometer: GET_DIFFRACTOMETER_TAB(ed); break;
        case dlg::experiment: GET_EXPERIMENT_TAB(ed); break;
        case dlg::crystal_model: GET_CRYSTAL_TAB(ed); break;
        case dlg::dac: GET_DAC_TAB(ed); break;
        default: break;
    }
    // A page whose check was refused still shows what the user typed: it is
    // not filled again from the records, which kept their earlier values.
    switch (st.EVENT_MESSAGE[2]) {
        case dlg::diffractometer: enter_page(ed, CheckedPage::Diffractometer, PUT_DIFFRACTOMETER_TAB); break;
        case dlg::experiment: enter_page(ed, CheckedPage::Experiment, PUT_EXPERIMENT_TAB); break;
        case dlg::crystal_model: enter_page(ed, CheckedPage::CrystalModel, PUT_CRYSTAL_TAB); break;
        case dlg::dac: enter_page(ed, CheckedPage::Dac, PUT_DAC_TAB); break;
        case dlg::dac_crystal: PUT_DAC_CRYSTAL_PAGE(ed); break;
        default: break;
    }
}

void VALIDATE_ALL_TABS(Editor& ed) {
    using PageCheck = void (*)(Editor&);
    for (PageCheck check : {GET_DIFFRACTOMETER_TAB, GET_EXPERIMENT_TAB, GET_CRYSTAL_TAB, GET_DAC_TAB}) {
        check(ed);
        if (ed.state.EDIT_ERROR != edit_error::none) return;
    }
}

void FILL_ALL_TABS(Editor& ed) {
    PUT_DIFFRACTOMETER_TAB(ed);
    PUT_EXPERIMENT_TAB(ed);
    PUT_CRYSTAL_TAB(ed);
    // A sphere sits in no cell: the DAC page is switched off and left unfilled.
    if (ed.EXPERIMENT_RECORD.MODEL_CHOICE == sphere_model) {
        ed.kit.set_tab_enabled(dlg::main, main_dialog::tab_control, dlg::dac, false);
    } else {
        ed.kit.set_tab_enabled(dlg::main, main_dialog::tab_control, dlg::dac, true);
        PUT_DAC_TAB(ed);
    }
}

}  // namespace kolvex::gui

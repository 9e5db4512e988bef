// The routines of the four experiment pages and of the crystal model's
// sub-pages that the editor's frame calls: field-changed handlers, the GET
// routines that check a page into the records and the PUT routines that fill it.
#pragma once

#include "shell/editor.h"

namespace kolvex::gui {

// Diffractometer (103) and Experiment (104) pages.
void DIFFRACTOMETER_CHANGED(Editor& ed);
void GET_DIFFRACTOMETER_TAB(Editor& ed);
void PUT_DIFFRACTOMETER_TAB(Editor& ed);
void EXPERIMENT_CHANGED(Editor& ed);
void GET_EXPERIMENT_TAB(Editor& ed);
void PUT_EXPERIMENT_TAB(Editor& ed);
void RESET_DIFFRACTOMETER_TAB(Editor& ed);
void RESET_EXPERIMENT_TAB(Editor& ed);

// Crystal Model page (107) and its sub-page for a crystal on an anvil (121).
void CRYSTAL_CHANGED(Editor& ed);
void DAC_CRYSTAL_CHANGED(Editor& ed);
void GET_CRYSTAL_TAB(Editor& ed);
void PUT_CRYSTAL_TAB(Editor& ed);
void PUT_DAC_CRYSTAL_PAGE(Editor& ed);
void SET_MODEL_PAGE(Editor& ed, int state);  // 1 enables, 0 disables
void RESET_CRYSTAL_TAB(Editor& ed);          // the page of the empty experiment

// DAC page (108).
void DAC_CHANGED(Editor& ed);
void GET_DAC_TAB(Editor& ed);
void PUT_DAC_TAB(Editor& ed);
void SET_DAC_FIELD_STATES(Editor& ed, int state);  // 1 enables, 0 disables
void RESET_DAC_TAB(Editor& ed);                     // the page of the empty experiment

// The PSI-curve dialog (112), with its own event loop.
void PSI_CURVE_DIALOG(Editor& ed);

}  // namespace kolvex::gui

// The crystal model's sub-pages: corners, faces by hkl, faces by three
// points, filled gasket, sphere, and the crystal on an anvil (small beam).
#pragma once

#include "shell/editor.h"

namespace kolvex::gui {

// Items of the model list, as the records keep them.
namespace model {
inline constexpr int small_beam = 1, corners = 2, hkl = 3, three_points = 4, filled_gasket = 5, sphere = 6;
}

// Clears the model fields of the record that the sub-pages fill (not the
// crystal-on-anvil fields).
void clear_model(ExperimentRecord& r);

// Enables or disables the fields of one sub-page.
void set_sub_page_fields(Editor& ed, int page, bool enabled);

// Every sub-page as the empty experiment shows it (no offset, no faces, the
// default grid, no crystal on an anvil), with the sub-pages of the model
// chosen in the list enabled and its first shown.
void reset_model_pages(Editor& ed, int model_choice);

// Shows the sub-page of the record's model, enables only the sub-pages that
// model uses, fills the page shown and switches the DAC page by the model.
// A fill of the whole page also fills the crystal-on-anvil page when the
// crystal sits on an anvil.
void show_model(Editor& ed, bool whole_page_fill);

// The grid, listing and radius that the chosen model's sub-page shows go
// into the MODEL card held for it, before another model is chosen.
void hold_the_card_shown(Editor& ed);

// Reads the model's sub-page (and for models on an anvil the small-beam
// page) into the records; false after the error box.
bool get_model_page(Editor& ed, ExperimentRecord& r, DacRecord& dac);

}  // namespace kolvex::gui

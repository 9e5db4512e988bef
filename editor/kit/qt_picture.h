// The picture shown in the main dialog while no experiment is open.
#pragma once

#include <QPixmap>

namespace kolvex::gui {

// A diamond-anvil cell in section: two anvils, the gasket with the crystal
// in its hole, and the incident and diffracted beams.
QPixmap draw_cell_picture(int width, int height);

}  // namespace kolvex::gui

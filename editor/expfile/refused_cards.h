// The cards of a file that the engine refuses where they stand, or warns of
// and drops, whatever cards follow them: the editor keeps the last card of a
// kind, so a refused card before a good one would vanish on Save, and the
// engine's refusal or warning with it.
#pragma once

#include <optional>
#include <vector>

#include "expfile/engine_cards.h"
#include "expfile/experiment_text.h"

namespace kolvex::gui::expfile {

// The first such card in file order, with its code and the box's text, which
// names its line; nullopt when there is none. The engine's own reading of
// each card decides (numbers it cannot read, values below zero, too large
// for the fields that print them, or out of range), also for the cards the
// editor reads only under DAC TYPE 1 or 5.
std::optional<ReadFailure> first_refused_card(const std::vector<EngineCard>& cards);

}  // namespace kolvex::gui::expfile

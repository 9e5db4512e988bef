// Extension points of other editions; in this edition they do nothing, and
// the incident beam is taken as uniform over the crystal.
#include "include/routines.h"
#include "run/frame.h"

namespace kolvex {

void SET_CONFIG(Engine& e) { e.flags.ISPECIAL = 0; }
void PRE_PROCESS(Engine& e) { e.flags.ISPECIAL = 0; }

void PROCESS_INDICATOR(Engine&, int) {}
void READ_SPECIALS(Engine&, const std::string&) {}
void WRITE_CRYSTAL_SPECIAL(Engine&) {}

}  // namespace kolvex

// The edition switch of the run's frame: this edition has no special steps.
#include "run/frame.h"

namespace kolvex {

void SET_CONFIG(Engine& e) { e.flags.ISPECIAL = 0; }
void PRE_PROCESS(Engine& e) { e.flags.ISPECIAL = 0; }

}  // namespace kolvex

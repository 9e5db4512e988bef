// Crystal-model construction that is not written yet: the model counts as built.
#include "include/routines.h"

namespace kolvex {
void BUILD_MODEL(Engine& e) { e.flags.IMODEL = 1; }
}  // namespace kolvex

// Reflection input that is not written yet: no data.
#include "include/routines.h"

namespace kolvex {
void READ_REFLECTION(Engine&, int& iend) { iend = 1; }
}  // namespace kolvex

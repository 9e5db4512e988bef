// Reflection input and correction that are not written yet: no data.
#include "include/routines.h"

namespace kolvex {
void READ_REFLECTION(Engine&, int& iend) { iend = 1; }
void ITOF(Engine&) {}
}  // namespace kolvex

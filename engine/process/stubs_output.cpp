// Reflection loop and outputs that are not written yet: each does nothing.
#include "include/routines.h"

namespace kolvex {
void PROCESS_DATA(Engine&) {}
void WRITE_CIF_KOLVEX(Engine&) {}
void DYNAMIC_FT(int, double, int& d, int& err) { d = 0; err = 1; }
}  // namespace kolvex

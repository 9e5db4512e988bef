// Frame steps that are not written yet: each does nothing.
#include "include/routines.h"

namespace kolvex {
void WRITE_HEADER(Engine&, rec::AsaFile&) {}
double GET_INTENSITY(const Engine&, const Vec3&) { return 1.0; }
void PROCESS_INDICATOR(Engine&, int) {}
void READ_SPECIALS(Engine&, const std::string&) {}
void WRITE_CRYSTAL_SPECIAL(Engine&) {}
}  // namespace kolvex

// Extension points that other editions fill in; here they do nothing, and the
// incident beam is taken as uniform over the crystal.
#include "include/routines.h"

namespace kolvex {

double GET_INTENSITY(const Engine&, const Vec3&) { return 1.0; }
void PROCESS_INDICATOR(Engine&, int) {}
void READ_SPECIALS(Engine&, const std::string&) {}
void WRITE_CRYSTAL_SPECIAL(Engine&) {}

}  // namespace kolvex

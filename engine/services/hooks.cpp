// Extension points that other editions fill in; here they do nothing. The
// beam-intensity hook (uniform beam) is defined inline in routines.h.
#include "include/routines.h"

namespace kolvex {

void PROCESS_INDICATOR(Engine&, int) {}
void READ_SPECIALS(Engine&, const std::string&) {}
void WRITE_CRYSTAL_SPECIAL(Engine&) {}

}  // namespace kolvex

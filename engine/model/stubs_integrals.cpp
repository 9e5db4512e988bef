// Transmission integrals that are not written yet: every factor stays 1.
#include "include/routines.h"

namespace kolvex {
void KOLVEX(Engine&) {}
void KOLVEX_FILLG(Engine&) {}
void KOLVEX_SPHERE(Engine&) {}
void CHECK_SHADOW(Engine&, int& istatus) { istatus = 1; }
double DIABS(const Engine&, double, int) { return 1.0; }
}  // namespace kolvex

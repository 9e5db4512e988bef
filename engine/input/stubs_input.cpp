// Steps of the experiment input that are not written yet: each does nothing.
#include "include/routines.h"

namespace kolvex {
void READ_CRYSTAL_DATA(Engine&) {}
double GETCELLVOL(const std::array<double, 6>&, int) { return 0.0; }
void DC_TOSHELX(const Engine&, std::array<double, 6>& dc) { dc = {}; }
void MINV3(const Mat3&, Mat3&, double, double& det, int& ierr) { det = 0.0; ierr = 1; }
void MINV38(const Mat3&, Mat3&, double, double& det, int& ierr) { det = 0.0; ierr = 1; }
void WRITE_CRYSTAL_DATA(Engine&) {}
}  // namespace kolvex

// The routines that one part of the engine calls in another. Each is defined
// by the folder named beside it; anything not listed here stays private to its
// folder. Routines that may raise a fatal error set e.flags.IABORT; callers test
// it and return at once.
#pragma once

#include <string>

#include "include/state.h"

namespace rec { class AsaFile; }

namespace kolvex {

// run/: messages, banner, hooks (messages.h and streams.h hold WARNING, ERROR, print).
void WRITE_HEADER(Engine& e, rec::AsaFile& out);      // print-file banner
// Relative intensity of the incident beam at a point of the crystal: this
// edition takes the beam as uniform. Defined here so that the integrals see
// the constant and drop the factor.
inline double GET_INTENSITY(const Engine&, const Vec3&) { return 1.0; }
void PROCESS_INDICATOR(Engine& e, int nseq);            // progress hook: nothing
void READ_SPECIALS(Engine& e, const std::string& line); // edition hook: nothing
void WRITE_CRYSTAL_SPECIAL(Engine& e);                  // edition hook: nothing

// input/: experiment file, cell arithmetic, absorption coefficient.
void READ_CRYSTAL_DATA(Engine& e);
double GETCELLVOL(const std::array<double, 6>& cell, int irad);
void DC_TOSHELX(const Engine& e, std::array<double, 6>& dc);
// Inverse of a 3x3 matrix by cofactors (b may be a itself); det is the
// determinant. ierr = 1 when |det| < dmin: b and det are then all zero.
void MINV3(const Mat3& a, Mat3& b, double dmin, double& det, int& ierr);
void MINV38(const Mat3& a, Mat3& b, double dmin, double& det, int& ierr);
// run/ (echo of the experiment input, written with the input folder's reader).
void WRITE_CRYSTAL_DATA(Engine& e);   // to the print file; sets WAVE_VOL_SQ first

// model/: crystal model, grid, transmission integrals, DAC factors.
void BUILD_MODEL(Engine& e);
void KOLVEX(Engine& e);          // polyhedral models 1-3: fills the reflection's factors
void KOLVEX_FILLG(Engine& e);    // model 5
void KOLVEX_SPHERE(Engine& e);   // model 4
void CHECK_SHADOW(Engine& e, int& istatus);
double DIABS(const Engine& e, double psi, int ianvil);

// process/: reflections and outputs.
void READ_REFLECTION(Engine& e, int& iend);
void ITOF(Engine& e);
void PROCESS_DATA(Engine& e);
void WRITE_CIF_KOLVEX(Engine& e);
void DYNAMIC_FT(int w, double x, int& d, int& err);

}  // namespace kolvex

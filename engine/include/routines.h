// The routines that one part of the engine calls in another. Each is defined
// by the folder named beside it; anything not listed here stays private to its
// folder. Routines that may raise a fatal error set e.flags.IABORT; callers test
// it and return at once.
#pragma once

#include <string>

#include "include/state.h"

namespace rec { class AsaFile; }

namespace kolvex {

// The folders stand in layers, each calling only the ones below it:
//   services/  messages, print streams, banner, edition hooks
//   input/     experiment file, cell arithmetic, absorption coefficient, echo
//   model/     crystal model, grid, transmission integrals, DAC factors
//   process/   reflections and outputs
//   run/       the main program: configuration, the run's frame and its order

// services/ (messages.h and streams.h hold WARNING, ERROR, print).
void WRITE_HEADER(Engine& e, rec::AsaFile& out);      // print-file banner
double GET_INTENSITY(const Engine& e, const Vec3& xyz); // relative beam intensity at a point: 1.0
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
// Echo of the experiment input to the print file; sets WAVE_VOL_SQ first.
// The run writes it once the model is built (or refused), so that it follows
// the model listings.
void WRITE_CRYSTAL_DATA(Engine& e);

// model/: crystal model, grid, transmission integrals, DAC factors.
// Builds the crystal model and its grid and writes the model listings.
// Faults in the cards are fatal errors at once (IABORT). A model refused once
// its cards were read is not raised here: the text of its fatal error is
// returned, for the run to raise after the input echo, which shows the
// refused model. Empty when the model was built.
std::string BUILD_MODEL(Engine& e);
// The built model in the diamond-anvil cell: every corner between the anvils
// and inside the gasket hole. Sets IMODEL when the model is ready.
void CHECK_MODEL_IN_CELL(Engine& e);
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

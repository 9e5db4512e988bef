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
// The crystal's part of one reflection's factors for the beams cosp and cosd
// (or the scattering angle 2theta, degrees), with the messages of the
// integral. They read the engine and change nothing.
FactorResult KOLVEX(const Engine& e, const Vec3& cosp, const Vec3& cosd);        // polyhedra, models 1-3
FactorResult KOLVEX_FILLG(const Engine& e, const Vec3& cosp, const Vec3& cosd);  // model 5
FactorResult KOLVEX_SPHERE(const Engine& e, double two_theta);                   // model 4
void CHECK_SHADOW(Engine& e, int& istatus);
double DIABS(const Engine& e, double psi, int ianvil);

// process/: reflections and outputs.
void READ_REFLECTION(Engine& e, int& iend);
// A reflection flagged rejected in the input (an R as its second flag) while
// INTREJ is 1: the run drops it as it is read, and never uses its angles.
bool dropped_as_rejected(const Engine& e, const Reflection& r);
// The current reflection's factors, taken into the reflection group with
// their messages: take_factors(e, reflection_factors(e, COSP, COSD, ANGL(1))).
void ITOF(Engine& e);
// The factors of a reflection whose beams are cosp and cosd and whose
// scattering angle is 2theta (degrees): anvils, crystal, total and BETA.
// Reads the engine and changes nothing, so reflections may be corrected side by side.
FactorResult reflection_factors(const Engine& e, const Vec3& cosp, const Vec3& cosd, double two_theta);
// Takes a reflection's factors into the reflection group and gives their
// messages: the warnings once per run, the negative medium paths each time, a
// gasket fault as a fatal error. Then sets the D and O flags and their counts.
void take_factors(Engine& e, const FactorResult& result);
void PROCESS_DATA(Engine& e);
void WRITE_CIF_KOLVEX(Engine& e);
void DYNAMIC_FT(int w, double x, int& d, int& err);

}  // namespace kolvex

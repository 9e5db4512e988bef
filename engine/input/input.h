// Routines of the experiment input that only this folder (and the echo of the
// input) call: card readers, cell arithmetic, the absorption coefficient.
#pragma once

#include <string>

#include "include/state.h"
#include "input/card_text.h"

namespace kolvex {

// Cell and orientation matrix (Busing & Levy 1967 conventions).
void ROTATE_UB(Engine& e);    // UB onto the Busing-Levy axes named by IBL
void RECIP_CELL(Engine& e);   // UBT, GSTAR, RECELL, UBTI from UB
void REAL_CELL(Engine& e);    // AUB from GSTAR
// Inverse of a 3x3 matrix; b is left unchanged when |det| < 1e-7.
void INVERT3(const Mat3& a, Mat3& b, double& d);

// Cards of the experiment file; `line` is the 80-column card.
void READ_MODEL(Engine& e, const std::string& line);
void SETUP_SMALL(Engine& e);
// May read the lines of a table itself; leaves the last line read in `line`.
void READ_DAC(Engine& e, std::string& line);

// Absorption coefficient and density from the 60-character cell contents
// of the CONTENTS card `card`, which the fatal errors name.
void CALCMU(Engine& e, const std::string& chemistry, const input::CardPlace& card);

}  // namespace kolvex

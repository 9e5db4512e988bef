// The echo of the experiment in the print file: radiation, orientation
// matrix and cell, the crystal's absorption and model, the diamond-anvil
// cell, and the restrictions placed on the reflections.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "include/codes.h"
#include "include/degrees.h"
#include "include/routines.h"
#include "input/elements.h"
#include "input/input.h"
#include "services/streams.h"

namespace kolvex {

namespace {

// Writes the experiment back into the print file as it was read. WRITE_CRYSTAL_DATA first sets
// WAVE_VOL_SQ from the wavelength and cell volume. It then calls the section writers in a fixed
// order: radiation and orientation, cell, absorption, crystal model, diamond-anvil cell with its
// gasket, any special section, and the data restrictions. Each writer only reads the Engine's
// cell, model, chemistry and dac records, chooses its rows from their flags, and passes
// Fortran-style format strings and values to print; S25 and S20 are the runs of stars that frame
// the section titles.
const std::string S25(25, '*');
const std::string S20(20, '*');
// The test is strict, so a PHIZERO of 0.05 prints as face-on, while exactly 0.1 or -0.1 prints as
// a rotation.
constexpr double kFaceOn = 0.1;          // degrees of rotation about phi that count as none
// GASKET_MU is held per micrometre, so the switch falls at 99000 mm-1. A card value of 100000
// prints as "100000." in F12.0.
constexpr double kMuDecimals = 99.0;     // above this (per micrometre) the gasket mu loses its decimals
// A SCALE within 0.0001 of 1 is treated as no scaling and is not reported.
constexpr double kScaleOne = 0.0001;

// Nearest integer, held within what an integer field can show.
long long nint(double x) {
    // Values at or beyond 1e18 in size, and NaN (which fails the comparison), are clamped to plus
    // or minus 1e18 before llround, with NaN going to the negative side.
    constexpr double limit = 1e18;
    if (!(std::fabs(x) < limit)) return x > 0 ? static_cast<long long>(limit) : -static_cast<long long>(limit);
    return std::llround(x);
}

void orientation(Engine& e) {
    const auto& c = e.cell;
    // The axis mapping and UB are echoed only when NUB is 3.
    if (c.NUB != 3) return;
    static const char* kAxes = "XYZ";
    print(e, "(5X,'CARTESIAN AXES SPECIFIED FOR INPUT',' ORIENTATION MATRIX WERE:')");
    for (int i = 0; i < 3; ++i) {
        const int code = c.IBL[i];
        const int axis = std::abs(code);
        // An axis code outside 1 to 3 prints as '?'. Its sign still chooses '+' or '-', and 0
        // counts as '+'.
        const std::string bl = (axis >= 1 && axis <= 3) ? std::string(1, kAxes[axis - 1]) : std::string("?");
        print(e, "(5X,'+',A1,' IS PARALLEL TO ',A1,A1,' OF BUSING-LEVY')",
              {std::string(1, kAxes[i]), std::string(code >= 0 ? "+" : "-"), bl});
    }
    print(e, "(/5X,'ORIENTATION MATRIX ON BUSING-LEVY AXES IS: ')");
    for (int i = 0; i < 3; ++i) print(e, "(5X,3F10.6)", {c.UB[i][0], c.UB[i][1], c.UB[i][2]});
    // AUB holds the six cell parameters, with the volume as its seventh entry.
    print(e, "(/5X,'  UNIT CELL FROM UB: ',3F10.5/5X,'                     ',3F10.5,'  VOL = ',F10.4)",
          {c.AUB[0], c.AUB[1], c.AUB[2], c.AUB[3], c.AUB[4], c.AUB[5], c.AUB[6]});
}

void cell(Engine& e) {
    const auto& c = e.cell;
    if (c.ICELL == 1)
        print(e, "(/5X,'UNIT CELL FROM FILE: ',3F10.5/5X,'                     ',3F10.5,'  VOL = ',F10.4)",
              {c.ACELL[0], c.ACELL[1], c.ACELL[2], c.ACELL[3], c.ACELL[4], c.ACELL[5], c.ACELL[6]});
    // CELLVOL is printed whether or not a cell came from the file.
    print(e, "(5X,'CELL VOLUME USED IN PROGRAM = ',F10.3,' A^3')", {e.model.CELLVOL});
}

void absorption(Engine& e) {
    const auto& m = e.model;
    const auto& ch = e.chemistry;
    print(e, "(//A25,'**** DATA CORRECTIONS ****',A25/)", {S25, S25});
    // When IMU is 0 the section stops here, so neither the formula nor the coefficient is printed.
    if (m.IMU == 0) {
        print(e, "(5X,'NO CRYSTAL ABSORPTION WILL BE CALCULATED'//)");
        return;
    }
    if (m.ICONTENTS == 1) {
        print(e, "(5X,'ABSORPTION COEFFICIENT CALCULATED FROM FORMULA:')");
        // Elements are listed by atomic number and only when their count is positive, so Fe2O3
        // prints O before FE.
        for (int z = 1; z <= kElements; ++z)
            if (ch.NE[z - 1] > 0.0) print(e, "(10X,A2,F8.2)", {std::string(element_symbol(z)), ch.NE[z - 1]});
        // Z_UNITS is rounded to the nearest integer for the I3 field.
        print(e, "(17X,'WITH Z =',I3/5X,'CALCULATED DENSITY = ',F8.3)", {nint(ch.Z_UNITS), ch.CALC_DENSITY});
    }
    // MU is per micrometre, and times 1000 it gives mm-1.
    print(e, "(5X,'LINEAR ABSORPTION COEFFICIENT = ',F7.2,' MM-1'//)", {m.MU * 1000.0});
}

void crystal_model(Engine& e) {
    const auto& m = e.model;
    // The three counts are multiplied in long long, so large grids cannot overflow int.
    const long long nt = static_cast<long long>(m.NPT[0]) * m.NPT[1] * m.NPT[2];
    // The computed volume is rounded for the I10 field, for example 48000.2 prints as 48000.
    const long long vx = nint(m.XTAL_VOLUME);
    switch (m.MODEL_TYPE) {
    case Model::FilledGasket:
        print(e,
              "(//5X,'CRYSTAL ABSORPTION MODEL BASED ON FILLED GASKET'//5X,'GAUSSIAN GRID SET FOR CRYSTAL OF ',I2,"
              "' x ',I2,' x ',I2,' POINTS'/5X,I5,' TOTAL GRID POINTS: CRYSTAL FILLING GASKET HOLE'/5X,"
              "'CALCULATED CRYSTAL VOLUME = ',I10,' CUBIC MICRONS'/5X,'CALCULATED GASKET VOLUME  = ',I10,"
              "' CUBIC MICRONS'/)",
              {static_cast<long long>(m.NPT[0]), static_cast<long long>(m.NPT[1]), static_cast<long long>(m.NPT[2]),
               nt, vx, nint(kPiSingle * (e.dac.GASKET_RADIUS * e.dac.GASKET_RADIUS) * e.dac.GASKET_THICKNESS)});
        break;
    case Model::Sphere: {
        // A sphere uses one grid size on all three axes, so the point total is NPT[0] cubed.
        const long long n = m.NPT[0];
        print(e,
              "(//5X,'CRYSTAL ABSORPTION MODEL IS A SPHERE'//5X,'GAUSSIAN GRID SET FOR SPHERICAL CRYSTAL OF RADIUS ',"
              "F6.2,' MICRONS AND MU*R = ',F6.3/5X,I2,' x ',I2,' x ',I2,' POINTS= ',I5,' TOTAL GRID POINTS'/5X,"
              "'CALCULATED CRYSTAL VOLUME = ',I10,' CUBIC MICRONS'/5X,'         ACTUAL VOLUME IS = ',F12.1,"
              "' CUBIC MICRONS')",
              {m.SPHERE_RADIUS, m.SPHERE_RADIUS * m.MU, n, n, n, n * n * n, vx,
               kFourThirdsPiSingle * (m.SPHERE_RADIUS * m.SPHERE_RADIUS * m.SPHERE_RADIUS)});
        // The origin shift is reported only for the sphere model.
        if (m.IORIGIN == 1)
            print(e, "(5X,'NOTE THAT ORIGIN SHIFTED AT USER REQUEST BY ',3F12.2)",
                  {m.MODEL_ORIGIN[0], m.MODEL_ORIGIN[1], m.MODEL_ORIGIN[2]});
        break;
    }
    case Model::None:
        print(e, "(//5X,'NO CRYSTAL MODEL')");
        break;
    default:
        // Any other model type lands here. The small-beam flag replaces the grid description with
        // a single line.
        if (e.dac.SMALLBEAM == 1) {
            print(e, "(//5X,'CRYSTAL ABSORPTION MADE ASSUMING SMALL BEAM IN A ','RELATIVELY BIG CRYSTAL IN DAC')");
        } else {
            print(e,
                  "(//5X,'CRYSTAL ABSORPTION MODEL BASED ON USER DESCRIPTION'//5X,'GAUSSIAN GRID SET FOR CRYSTAL OF ',"
                  "I2,' x ',I2,' x ',I2,' POINTS'/5X,I5,' TOTAL GRID POINTS'/5X,'CALCULATED CRYSTAL VOLUME = ',I10,"
                  "' CUBIC MICRONS')",
                  {static_cast<long long>(m.NPT[0]), static_cast<long long>(m.NPT[1]),
                   static_cast<long long>(m.NPT[2]), nt, vx});
        }
        break;
    }
}

void gasket(Engine& e) {
    const auto& d = e.dac;
    const auto& m = e.model;
    // Nothing is written without gasket shadowing. diamond_anvil_cell prints the "no gasket" line
    // instead.
    if (m.IGASKET != 1) return;
    print(e,
          "(/5X,'GASKET SHADOWING CORRECTIONS WILL BE MADE: '//5X,'GASKET THICKNESS = ',F5.1,' MICRONS, RADIUS = ',"
          "F5.1,' MICRONS')",
          {d.GASKET_THICKNESS, d.GASKET_RADIUS});
    // An opaque gasket prints no coefficient, whatever GASKET_MU holds.
    if (d.IOPAQUE != 0)
        print(e, "(5X,'GASKET ASSUMED TOTALLY OPAQUE')");
    else if (d.GASKET_MU > kMuDecimals)
        print(e, "(5X,'GASKET ABSORPTION COEFF = ',F12.0,' MM-1')", {d.GASKET_MU * 1000.0});
    else
        print(e, "(5X,'GASKET ABSORPTION COEFF = ',F9.2,' MM-1')", {d.GASKET_MU * 1000.0});
    print(e,
          "(5X,'REFLECTION WILL BE CONSIDERED TOTALLY OBSCURED IF ','FRACTION CRYSTAL ILLUMINATED IS LESS THAN ',"
          "F4.2/)",
          {d.GASKET_FRACTION});
    // A crystal filling the hole takes the place of any pressure-medium line.
    if (m.MODEL_TYPE == Model::FilledGasket)
        print(e, "(5X,'CRYSTAL FILLS THE GASKET HOLE'//)");
    else if (d.IMUMEDIA == 1)
        print(e, "(5X,'ABSORPTION COEFF OF PRESSURE MEDIUM = ',F6.2,' MM-1')", {d.MUMEDIA * 1000.0});
    else
        print(e, "(5X,'NON-ABSORBING PRESSURE MEDIUM ')");
}

void diamond_anvil_cell(Engine& e) {
    const auto& d = e.dac;
    // Returning here skips the gasket section and its "no gasket" line, so nothing about a gasket
    // appears.
    if (d.DAC_TYPE == DacType::None) {
        print(e, "(//5X,'NO DIAMOND-ANVIL CELL CORRECTIONS')");
        return;
    }
    print(e,
          "(//5X,'DATA CORRECTED FOR DIAMOND-ANVIL CELL',' TYPE ',I3,':'/5X,'PSIMAX(IBEAM ANVIL) = ',F5.1,10X,"
          "'  PSIMAX(DBEAM ANVIL) = ',F5.1)",
          {static_cast<long long>(d.DAC_TYPE), d.PSIMAX[0] / kRadPerDegSingle, d.PSIMAX[1] / kRadPerDegSingle});
    if (d.DAC_CRYSTAL_ANVIL != 0) {
        print(e, "(//5X,'CRYSTAL THICKNESS GIVEN AS ',F5.1,' MICRONS')", {d.DAC_CRYSTAL_THICKNESS});
        // Anvil 1 is the incident-beam side, and any other nonzero value prints as the
        // diffracted-beam side.
        if (d.DAC_CRYSTAL_ANVIL == 1)
            print(e, "(5X,'LYING ON INCIDENT-BEAM ANVIL')");
        else
            print(e, "(5X,'LYING ON DIFFRACTED-BEAM ANVIL')");
    }
    if (std::fabs(d.PHIZERO) < kFaceOn)
        print(e, "(/5X,'DAC SET FACE-ON TO BEAM WHEN ANGLES ARE ZERO'//)");
    else if (d.PHIZERO <= -kFaceOn)
        print(e,
              "(/5X,'DAC ROTATED ',F7.2,' DEGREES ANTI-CLOCKWISE ','(VIEWED FROM ABOVE) FROM FACE-ON TO BEAM WHEN "
              "ANGLES ARE ZERO'//)",
              {std::fabs(d.PHIZERO)});
    else
        print(e,
              "(/5X,'DAC ROTATED ',F7.2,' DEGREES CLOCKWISE ','(VIEWED FROM ABOVE) FROM FACE-ON TO BEAM WHEN ANGLES "
              "ARE ZERO'//)",
              {d.PHIZERO});
    // The range relies on the order of the DacType values. Types from FlatPlate to
    // PlateWithOpening print anvil and plate thicknesses for both sides.
    if (d.DAC_TYPE >= DacType::FlatPlate && d.DAC_TYPE <= DacType::PlateWithOpening) {
        for (int i = 0; i < 2; ++i) {
            print(e, "('     THICKNESS OF DIAMOND ANVIL ',I1,': ',F6.3,' MM, MU = ',F7.4,' MM-1')",
                  {static_cast<long long>(i + 1), d.TDIAMOND[i], d.MU_DIA[i]});
            print(e, "('           THICKNESS OF PLATTEN ',I1,': ',F6.3,' MM, MU = ',F7.4,' MM-1')",
                  {static_cast<long long>(i + 1), d.TBERYL[i], d.MU_BE[i]});
        }
    } else if (d.NPSI < 0) {
        print(e,
              "('     USER-SUPPLIED DAC TRANSMISSION FUNCTION',' WITH SUM(ABSCO*T) FOR ANVIL 1:',F7.3,'  ANVIL 2:',"
              "F7.3)",
              {d.ABSPSI_PAR[0], d.ABSPSI_PAR[1]});
    } else {
        print(e, "('     USER-SUPPLIED DAC TRANSMISSION FUNCTION',' VIA A TABLE OF VALUES')");
    }
    gasket(e);
    if (e.model.IGASKET != 1) print(e, "(/5X,'NO GASKET SHADOWING CORRECTIONS WILL BE MADE'//)");
}

void restrictions(Engine& e) {
    const auto& m = e.model;
    // LESSTHAN is printed as F3.1, so a value of 10 does not fit and prints as ***.
    print(e, "(//A20,' DATA RESTRICTIONS/MODIFICATIONS ',A20//5X,'A REFL. WILL BE A LESS-THAN IF I< ',F3.1,' SIGMA I'/)",
          {S20, S20, m.LESSTHAN});
    // A NEGINT value other than 1, 0 or -1 prints no line; likewise a NEGSIG value other than 1 or
    // -1.
    if (m.NEGINT == 1)
        print(e, "(5X,'REFLECTIONS WITH NEGATIVE INTENSITIES',' WILL BE PROCESSED AND OUTPUT')");
    else if (m.NEGINT == 0)
        print(e, "(5X,'REFLECTIONS WITH NEGATIVE INTENSITIES',' WILL BE RETAINED BUT SET TO ZERO')");
    else if (m.NEGINT == -1)
        print(e, "(5X,'REFLECTIONS WITH NEGATIVE INTENSITIES',' WILL NOT BE OUTPUT')");
    if (m.NEGSIG == 1)
        print(e, "(5X,'REFLECTIONS WITH NEGATIVE SIG(FSQ)',' WILL BE RETAINED AND PROCESSED')");
    else if (m.NEGSIG == -1)
        print(e, "(5X,'REFLECTIONS WITH NEGATIVE SIG(FSQ)',' WILL NOT BE OUTPUT')");
    // Each 2theta limit is reported only when it narrows the full range of 0 to 180 degrees.
    if (m.TWOTHETA_MIN > 0.0)
        print(e, "(/5X,'DATA WITH 2THETA < ',F8.3,' DEGREES WILL BE EXCLUDED')", {m.TWOTHETA_MIN});
    if (m.TWOTHETA_MAX < 180.0)
        print(e, "(/5X,'DATA WITH 2THETA > ',F8.3,' DEGREES WILL BE EXCLUDED')", {m.TWOTHETA_MAX});
    if (std::fabs(m.SCALE - 1.0) > kScaleOne)
        print(e, "(/5X,'INTENSITIES WILL BE MULTIPLIED BY ',F9.4,' ON INPUT')", {m.SCALE});
    print(e, "(/5X,'NO MONOCHROMATOR OR LP CORRECTIONS MADE')");
}

}  // namespace

// With WAVEL 0.71073 and CELLVOL 1000, WAVE_VOL_SQ is 0.00071073 squared, about 5.05e-7. This is
// set even though the rest only prints.
void WRITE_CRYSTAL_DATA(Engine& e) {
    // (lambda / V)^2 scales each reflection's correction later on.
    const double ratio = e.cell.WAVEL / e.model.CELLVOL;
    e.model.WAVE_VOL_SQ = ratio * ratio;

    print(e, "(/A25,'******* INPUT DATA *******',A25/)", {S25, S25});
    print(e, "(5X,'WAVELENGTH = ',F8.5,' A'/)", {e.cell.WAVEL});
    orientation(e);
    cell(e);
    absorption(e);
    crystal_model(e);
    diamond_anvil_cell(e);
    // Any special section comes after the diamond-anvil cell and before the restrictions.
    if (e.flags.ISPECIAL != 0) WRITE_CRYSTAL_SPECIAL(e);
    restrictions(e);
}

}  // namespace kolvex

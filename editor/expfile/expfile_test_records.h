// Experiments as the pages produce them, one for every crystal model and
// every kind of diamond-anvil cell, for the tests of the writer and the reader.
#pragma once

#include <string>
#include <vector>

#include "expfile/experiment_text.h"

namespace kolvex::gui::expfile::testing {

// Pairs an experiment with the name of the case it covers; page_experiments returns one per case.
struct NamedExperiment {
    std::string name;
    Experiment experiment;
};

// A box of 60 x 40 x 20 micrometres; given by points it lies above the
// incident-beam anvil (y from 5 to 45), where a crystal in a cell must be.
inline constexpr double half_x = 30.0, half_y = 20.0, half_z = 10.0, centre_y = 25.0;

// Every case starts from this record: an active crystal correction with a given MU of 2.5, a 2 x 2
// x 2 grid and the cell of 10.5 x 11.25 x 12.125. The cases then change only what sets them apart.
inline Experiment base_experiment() {
    Experiment x = reset_experiment();
    x.title = "Round trip of a small box";
    auto& r = x.record;
    r.IWAVEL = 1;
    r.WAVEL = 0.71073;
    r.DIFFRACTOMETER_CHOICE = 2;
    r.PARITY = {1, 1, -1, 1};
    r.IBL = {1, 2, 3};
    r.CELL = {10.5, 11.25, 12.125, 90.0, 101.5, 90.0};
    r.SCALE = 2.5;
    r.TWOTHETA_MIN = 3.0;
    r.TWOTHETA_MAX = 60.0;
    r.LESSTHAN = 3.0;
    r.INTREJ_KEEP = true;
    r.NEGINT_CHOICE = 3;
    r.NEGSIG_CHOICE = 2;
    r.CRYSTAL_ACTIVE = true;
    r.MU_GIVEN = true;
    r.MU = 2.5;
    r.NGRID = {2, 2, 2};
    return x;
}

// Model 3: six faces, ±a*, ±b* and ±c*, at distances 30, 30, 20, 20, 10 and 10, so the faces
// enclose the 60 x 40 x 20 box.
inline void hkl_box(ExperimentRecord& r) {
    r.MODEL_CHOICE = 3;
    // Miller indices need the orientation matrix of the 10.5 x 11.25 x 12.125 cell
    r.UB_GIVEN = true;
    r.UB = {{{0.0952, 0.0, 0.0}, {0.0, 0.0889, 0.0}, {0.0194, 0.0, 0.0841}}};
    const int hkl[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const double d[6] = {half_x, half_x, half_y, half_y, half_z, half_z};
    r.NFACE_CARDS = 6;
    for (int i = 0; i < 6; ++i) {
        // FACE_HKL and FACE_POINTS are indexed [component][face], so each row of the local table
        // is transposed as it is copied.
        for (int k = 0; k < 3; ++k) r.FACE_HKL[k][i] = hkl[i][k];
        r.FACE_DIST[i] = d[i];
    }
}

// Each coordinate is cut to an int toward zero and y is shifted by centre_y. For example,
// point(30, -20, -10) gives "30 5 -10" and point(-30, 20, 10) gives "-30 45 10".
inline std::string point(double x, double y, double z) {
    auto n = [](double v) { return std::to_string(static_cast<int>(v)); };
    return n(x) + " " + n(y + centre_y) + " " + n(z);
}

// Model 4: each face of the box is given by three of its corners. The six faces lie at x = +30 and
// x = -30, then y = 45 and y = 5, then z = +10 and z = -10.
inline void point_box(ExperimentRecord& r) {
    r.MODEL_CHOICE = 4;
    const double a = half_x, b = half_y, c = half_z;
    const std::string faces[6][3] = {
        {point(a, -b, -c), point(a, b, -c), point(a, b, c)},     {point(-a, -b, -c), point(-a, b, -c), point(-a, b, c)},
        {point(-a, b, -c), point(a, b, -c), point(a, b, c)},     {point(-a, -b, -c), point(a, -b, -c), point(a, -b, c)},
        {point(-a, -b, c), point(a, -b, c), point(a, b, c)},     {point(-a, -b, -c), point(a, -b, -c), point(a, b, -c)}};
    r.NFACE_CARDS = 6;
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) r.FACE_POINTS[k][i] = faces[i][k];
}

// Model 2: the eight corners fill only row 0 of FACE_POINTS. The loop order puts x outermost and z
// innermost, so slot 0 is "-30 5 -10" and slot 7 is "30 45 10".
inline void corner_box(ExperimentRecord& r) {
    r.MODEL_CHOICE = 2;
    r.NFACE_CARDS = 8;
    int i = 0;
    for (double x : {-half_x, half_x})
        for (double y : {-half_y, half_y})
            for (double z : {-half_z, half_z}) r.FACE_POINTS[0][i++] = point(x, y, z);
}

// DAC type 1. When identical, the second entry of each anvil pair and the second opening angle
// copy the first. Otherwise they differ (1.75, 0.25 and 38), so both halves must survive the round
// trip.
inline void general_cell(DacRecord& d, bool identical) {
    d.DAC_ACTIVE = true;
    d.DAC_TYPE_CHOICE = 1;
    d.ANVILS_IDENTICAL = identical;
    d.ANVIL = {{{1.5, identical ? 1.5 : 1.75}, {0.2025, identical ? 0.2025 : 0.25}}};
    d.ANVIL_MU_OF_ANODE = {false, false};
    d.OPEN_IDENTICAL = identical;
    d.OPEN_ANGLE = {40.0, identical ? 40.0 : 38.0};
}

inline void gasket(DacRecord& d) {
    d.GASKET_ACTIVE = true;
    d.GASKET_THICKNESS = 100.0;
    d.GASKET_RADIUS = 150.0;
    d.GASKET_MU = 12.5;
    d.GASKET_FRACTION = 0.5;
}

inline void on_anvil(ExperimentRecord& r, int anvil) {
    r.DAC_CRYSTAL_ACTIVE = true;
    r.DAC_CRYSTAL_ANVIL = anvil;
    r.DAC_CRYSTAL_THICKNESS = 30.0;
}

// DAC type 2 sets only the opening angles. The absorption is then left to a psi curve or a psi
// table added by the caller.
inline void user_type(DacRecord& d) {
    d.DAC_ACTIVE = true;
    d.DAC_TYPE_CHOICE = 2;
    d.OPEN_IDENTICAL = true;
    d.OPEN_ANGLE = {40.0, 40.0};
}

// PSIABS is indexed [column][row]. When identical, the third column is zero, so only the angle and
// the first transmission carry values.
inline void psi_table(DacRecord& d, bool identical) {
    d.ABSPSI_ACTIVE = true;
    d.ABSPSI_IDENTICAL = identical;
    d.NPSI = 4;
    const double rows[4][3] = {{0.0, 1.0, 0.98}, {10.0, 0.95, 0.9}, {30.0, 0.8, 0.75}, {60.0, 0.5, 0.45}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) d.PSIABS[k][i] = identical && k == 2 ? 0.0 : rows[i][k];
}

// Every crystal model and every kind of cell the pages offer.
inline std::vector<NamedExperiment> page_experiments() {
    std::vector<NamedExperiment> all;
    // Each case gets a fresh copy of base_experiment, and its lambda changes only the record and
    // the DAC. A change therefore never leaks into a later case.
    auto add = [&](std::string name, auto change) {
        Experiment x = base_experiment();
        change(x.record, x.dac);
        all.push_back({std::move(name), std::move(x)});
    };
    add("NoCrystalCorrection", [](ExperimentRecord& r, DacRecord&) { r.CRYSTAL_ACTIVE = false; });
    add("SphereFromContents", [](ExperimentRecord& r, DacRecord&) {
        r.MODEL_CHOICE = 6;
        r.SPHERE_RADIUS = 75.5;
        r.NGRID = {3, 3, 3};
        // With MU not given, the coefficient comes from CONTENTS and Z_UNITS instead.
        r.MU_GIVEN = false;
        r.MU = 0.0;
        r.CONTENTS = "Fe2 O3";
        r.Z_UNITS = 6;
    });
    add("HklFacesWithOriginAndMatrix", [](ExperimentRecord& r, DacRecord&) {
        hkl_box(r);
        r.MODEL_ORIGIN = {1.5, -2.25, 0.0};
        r.UBL_GIVEN = true;
        // The orientation matrix is multiplied by the wavelength and flagged as UBL. CELL is
        // zeroed, so the matrix stands alone.
        for (auto& row : r.UB)
            for (double& u : row) u *= r.WAVEL;
        r.CELL = {};
        r.IGRID = 3;
    });
    add("HklFacesOnAnvilInGeneralCell", [](ExperimentRecord& r, DacRecord& d) {
        hkl_box(r);
        on_anvil(r, 1);
        general_cell(d, true);
        gasket(d);
    });
    add("ThreePointFacesInGeneralCellWithPlates", [](ExperimentRecord& r, DacRecord& d) {
        point_box(r);
        general_cell(d, false);
        d.PLATES_ACTIVE = true;
        d.PLATES_IDENTICAL = false;
        d.PLATE = {{{1.0, 1.25}, {0.0473, 0.05}}};
        d.PLATE_MU_OF_ANODE = {false, false};
        gasket(d);
        d.MEDIUM_ACTIVE = true;
        d.MUMEDIA = 0.054;
        d.PHIZERO = -150.0;
    });
    add("CornersInUserCurveCell", [](ExperimentRecord& r, DacRecord& d) {
        corner_box(r);
        user_type(d);
        // Both curve parameters are 0.5 and flagged identical. By contrast,
        // "CornersInUserCurveAndSharedTable" gives two different parameters.
        d.EPSILON_IDENTICAL = true;
        d.ABSPSI_PAR = {0.5, 0.5};
        d.PHIZERO = 45.0;
    });
    add("CornersInUserTableCell", [](ExperimentRecord& r, DacRecord& d) {
        corner_box(r);
        user_type(d);
        psi_table(d, false);
    });
    add("CornersInUserCurveAndSharedTable", [](ExperimentRecord& r, DacRecord& d) {
        corner_box(r);
        user_type(d);
        d.ABSPSI_PAR = {0.5, 0.25};
        psi_table(d, true);
    });
    add("FilledGasket", [](ExperimentRecord& r, DacRecord& d) {
        r.MODEL_CHOICE = 5;
        general_cell(d, true);
        gasket(d);
    });
    // A small beam with a crystal on anvil 1 while DAC_ACTIVE stays off.
    add("SmallBeamWithoutCellCorrection", [](ExperimentRecord& r, DacRecord& d) {
        r.MODEL_CHOICE = 1;
        on_anvil(r, 1);
        d.SMALLBEAM = true;
    });
    add("SmallBeamInGeneralCell", [](ExperimentRecord& r, DacRecord& d) {
        r.MODEL_CHOICE = 1;
        on_anvil(r, 2);
        d.SMALLBEAM = true;
        general_cell(d, true);
        gasket(d);
    });
    add("CellSwitchedOnWithoutType", [](ExperimentRecord& r, DacRecord& d) {
        corner_box(r);
        d.DAC_ACTIVE = true;
        // The cell is switched on with type choice 0, so the writer and the reader must cope with
        // an active cell that has no type.
        d.DAC_TYPE_CHOICE = 0;
        d.OPEN_IDENTICAL = true;
        d.OPEN_ANGLE = {40.0, 40.0};
    });
    return all;
}

}  // namespace kolvex::gui::expfile::testing

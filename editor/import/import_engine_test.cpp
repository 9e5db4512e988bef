// Every import, saved by the editor's writer and run through the real engine
// on a small reflection file, ends without a fatal error.
#include <regex>
#include <string>

#include "expfile/expfile.h"
#include "import/import_test_support.h"
#include "import/importers.h"
#include "support/engine_dir.h"

namespace kolvex::gui::test {
namespace {

// SHELX hkl lines with direction cosines, and the closing 0 0 0 line.
const std::string kReflections =
    "   1   0   0  250.00   12.00   2 0.06543 0.06543-0.93511 0.93511 0.34826-0.34826\n"
    "   0   2   0 1200.50   30.20   3 0.84176-0.84176 0.11647 0.11647 0.52713-0.52713\n"
    "   2   1  -1   88.00    9.50   2 0.61545-0.35372-0.60484 0.72131 0.50536-0.59547\n"
    "   0   0   0    0.00    0.00   0\n";

const std::string kSum =
    "Wavelength      : 0.71073\n"
    "2Theta range    : 3.00 - 60.00\n"
    "Cell refinement\n"
    "Cell            : 10.0 10.0 10.0 90.0 90.0 90.0 1000.0\n"
    "Orienting matrix: 0.1 0.0 0.0\n"
    "                  0.0 0.1 0.0\n"
    "                  0.0 0.0 0.1\n";

const std::string kCrs =
    "CELL 0.71073 10.0 10.0 10.0 90 90 90\n"
    "OMAX 0.1 0 0\n"
    "OMAY 0 0.1 0\n"
    "OMAZ 0 0 0.1\n"
    "SFAC Fe Si\n"
    "UNIT 8 8\n"
    "ZERR 4 0.001 0.001 0.001 0 0 0\n"
    "FACE 1 0 0 30\nFACE -1 0 0 30\nFACE 0 1 0 20\nFACE 0 -1 0 20\nFACE 0 0 1 10\nFACE 0 0 -1 10\n";

class ImportThroughEngine : public ImportTest {
protected:
    // Imports, saves and runs; returns the print file.
    std::string run_engine() {
        EXPECT_EQ(ed.state.EDIT_ERROR, 0);
        kolvex::test::EngineDir dir;
        WRITE_EXPERIMENT_FILE(ed, dir.file("import.exp").string());
        EXPECT_EQ(ed.state.EDIT_ERROR, 0);
        dir.write("in.hkl", kReflections);
        dir.write_config({.exp = "import.exp", .print = "import.prt", .input = "in.hkl",
                          .output = "out.hkl", .inform = 2, .oform = 2});
        const auto run = dir.run();
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(run.timed_out);
        const std::string prt = dir.read("import.prt");
        EXPECT_EQ(prt.find("FATAL"), std::string::npos) << dir.read("kolvex_error.log");
        EXPECT_TRUE(dir.exists("out.hkl"));
        return prt;
    }
};

// The volume the engine integrates, from the print file; -1 without one.
long long crystal_volume(const std::string& prt) {
    std::smatch m;
    static const std::regex volume("CALCULATED CRYSTAL VOLUME = +([0-9]+) CUBIC MICRONS");
    return std::regex_search(prt, m, volume) ? std::stoll(m[1]) : -1;
}

TEST_F(ImportThroughEngine, BrukerFilesRunWithTheirCrystal) {
    KOLVEX_NEEDS_REAL_FILES("p4p/DK_ST2_x02_0m.p4p", "p4p/cu_BruecknerJK_153F40_0m.p4p",
                            "p4p/Esser_JW255_test1.p4p");
    IMPORT_BRUKER_P4P(ed, real_file("p4p/DK_ST2_x02_0m.p4p"));
    ed.EXPERIMENT_RECORD.Z_UNITS = 4;  // as the box asks the user to complete
    const long long volume = crystal_volume(run_engine());
    // CSIZE 0.073 x 0.132 x 0.221 mm: the polyhedron lies inside that box
    EXPECT_GT(volume, 200000);
    EXPECT_LT(volume, 73LL * 132 * 221);

    for (const char* f : {"p4p/cu_BruecknerJK_153F40_0m.p4p", "p4p/Esser_JW255_test1.p4p"}) {
        IMPORT_BRUKER_P4P(ed, real_file(f));
        run_engine();
    }
}

TEST_F(ImportThroughEngine, CifOdFilesRun) {
    KOLVEX_NEEDS_REAL_FILES("cif_od/timmy.cif_od", "cif_od/sucrose.cif_od");
    IMPORT_CIF_OD(ed, real_file("cif_od/timmy.cif_od"));
    const long long volume = crystal_volume(run_engine());
    // crystal size 0.236 x 0.195 x 0.162 mm
    EXPECT_GT(volume, 1000000);
    EXPECT_LT(volume, 236LL * 195 * 162);

    IMPORT_CIF_OD(ed, real_file("cif_od/sucrose.cif_od"));
    run_engine();
}

// A face loop in the layouts CIF allows besides one row per line: a row over
// two lines, a blank line and a comment between rows, two rows on one line.
const std::string kCifFaceLayouts =
    "data_box\n"
    "_cell_length_a 10.0(1)\n_cell_length_b 10.0\n_cell_length_c 10.0\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_diffrn_radiation_wavelength\t0.71073\n"
    "_diffrn_reflns_theta_min 1.5\n_diffrn_reflns_theta_max 30\n"
    "_diffrn_orient_matrix_UB_11 0.1\n_diffrn_orient_matrix_UB_12 0\n_diffrn_orient_matrix_UB_13 0\n"
    "_diffrn_orient_matrix_UB_21 0\n_diffrn_orient_matrix_UB_22 0.1\n_diffrn_orient_matrix_UB_23 0\n"
    "_diffrn_orient_matrix_UB_31 0\n_diffrn_orient_matrix_UB_32 0\n_diffrn_orient_matrix_UB_33 0.1\n"
    "_exptl_absorpt_coefficient_mu 1.0\n"
    "loop_\n"
    "_exptl_crystal_face_index_h\n_exptl_crystal_face_index_k\n"
    "_exptl_crystal_face_index_l\n_exptl_crystal_face_perp_dist\n"
    "   1    0\n   0 0.030\n"
    "  -1    0    0 0.030\n"
    "\n"
    "# the faces normal to b\n"
    "   0    1    0 0.020    0   -1    0 0.020\n"
    "   0    0    1 0.010\n"
    "   0    0   -1 0.010\n";

TEST_F(ImportThroughEngine, CifFaceLoopInEveryLayoutGivesTheWholeCrystal) {
    IMPORT_CIF_OD(ed, file("box.cif_od", kCifFaceLayouts));
    EXPECT_TRUE(error_boxes().empty());
    ASSERT_EQ(ed.EXPERIMENT_RECORD.NFACE_CARDS, 6);
    // the box of 60 x 40 x 20 micrometres
    EXPECT_EQ(crystal_volume(run_engine()), 48000);
}

TEST_F(ImportThroughEngine, VarnFilesRun) {
    IMPORT_VARN_SUM(ed, file("a.sum", kSum));
    run_engine();
    IMPORT_VARN_CRS(ed, file("a.crs", kCrs), false);
    // the box of 60 x 40 x 20 micrometres
    EXPECT_EQ(crystal_volume(run_engine()), 48000);
    IMPORT_VARN_CRS(ed, file("a.crs", kCrs));
    run_engine();
}

}  // namespace
}  // namespace kolvex::gui::test

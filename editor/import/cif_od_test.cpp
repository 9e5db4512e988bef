// Rigaku/Agilent *.cif_od import: the real CrysAlisPro files and small files
// with the face loop in its long layout.
#include <string>

#include "import/import_test_support.h"
#include "import/importers.h"

namespace kolvex::gui::test {
namespace {

class CifOdImport : public ImportTest {};

const std::string kItems =
    "data_test\n"
    "# a comment naming _diffrn_radiation_wavelength 9.9\n"
    "_cell_length_a                  10.2345(12)\n"
    "_cell_length_b                  11.5\n"
    "_cell_length_c                  12.25(3)\n"
    "_cell_angle_alpha               90\n"
    "_cell_angle_beta                120(3)\n"
    "_cell_angle_gamma               90.0\n"
    "_cell_formula_units_Z           3.5\n"
    "_diffrn_radiation_wavelength 0.71073\n"
    "_diffrn_reflns_theta_min 2.5\n"
    "_diffrn_reflns_theta_max 30.25\n"
    "_diffrn_orient_matrix_UB_11 0.011\n"
    "_diffrn_orient_matrix_UB_12 0.012\n"
    "_diffrn_orient_matrix_UB_13 0.013\n"
    "_diffrn_orient_matrix_UB_21 0.021\n"
    "_diffrn_orient_matrix_UB_22 0.022\n"
    "_diffrn_orient_matrix_UB_23 0.023\n"
    "_diffrn_orient_matrix_UB_31 0.031\n"
    "_diffrn_orient_matrix_UB_32 0.032\n"
    "_diffrn_orient_matrix_UB_33 0.033\n"
    "_exptl_absorpt_coefficient_mu 0.005\n"
    "_chemical_oxdiff_formula 'Fe2 O3'\n";

// One loop of ten items: indices and distance first, then fractional
// indices and the face's point; rows start on the tenth line below the h item.
std::string long_face_loop(int faces) {
    std::string t = "loop_\n"
                    "_exptl_crystal_face_index_h\n"
                    "_exptl_crystal_face_index_k\n"
                    "_exptl_crystal_face_index_l\n"
                    "_exptl_crystal_face_perp_dist\n"
                    "_exptl_oxdiff_crystal_face_indexfrac_h\n"
                    "_exptl_oxdiff_crystal_face_indexfrac_k\n"
                    "_exptl_oxdiff_crystal_face_indexfrac_l\n"
                    "_exptl_oxdiff_crystal_face_x\n"
                    "_exptl_oxdiff_crystal_face_y\n"
                    "_exptl_oxdiff_crystal_face_z\n";
    for (int i = 0; i < faces; ++i)
        t += "  " + std::to_string(i % 5 - 2) + "  1  -1  0.0" + std::to_string(10 + i % 80) +
             "  -1.99 1.01 -0.99  0.1 0.2 0.3\n";
    return t + "_exptl_absorpt_correction_type analytical\n";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST_F(CifOdImport, RealFileWithFacesGivesTwentyFacesAndItsCoefficient) {
    KOLVEX_NEEDS_REAL_FILES("cif_od/timmy.cif_od");
    IMPORT_CIF_OD(ed, real_file("cif_od/timmy.cif_od"));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(kit.boxes.empty());
    EXPECT_EQ(rec.DIFFRACTOMETER_CHOICE, 1);
    EXPECT_EQ(rec.IBL, (std::array<int, 3>{-2, 1, 3}));
    EXPECT_DOUBLE_EQ(rec.WAVEL, 0.71073);
    EXPECT_NEAR(rec.TWOTHETA_MIN, 4.248, 1e-9);
    EXPECT_NEAR(rec.TWOTHETA_MAX, 75.3152, 1e-9);
    expect_values(rec.CELL, {{9.1718, 9.5882, 10.5502, 90, 90, 90}});
    EXPECT_TRUE(rec.UB_GIVEN);
    EXPECT_TRUE(rec.UBL_GIVEN);
    EXPECT_NEAR(rec.UB[0][1], 0.0602715, 1e-12);
    EXPECT_NEAR(rec.UB[2][2], 0.0542499, 1e-12);
    EXPECT_NEAR(rec.MU, 0.379, 1e-12);
    EXPECT_TRUE(rec.MU_GIVEN);
    EXPECT_TRUE(rec.CRYSTAL_ACTIVE);
    EXPECT_EQ(rec.CONTENTS, "");  // the coefficient is given: formula and Z are not read
    // the loop h k l perp_dist, distances in mm; the loop of fractional indices is not faces
    ASSERT_EQ(rec.NFACE_CARDS, 20);
    EXPECT_EQ(rec.FACE_HKL[0][0], -5);
    EXPECT_EQ(rec.FACE_HKL[1][0], -2);
    EXPECT_EQ(rec.FACE_HKL[2][0], -4);
    EXPECT_NEAR(rec.FACE_DIST[0], 88.6, 1e-9);
    EXPECT_EQ(rec.FACE_HKL[0][19], 4);
    EXPECT_NEAR(rec.FACE_DIST[19], 97.4, 1e-9);
    EXPECT_EQ(rec.MODEL_CHOICE, 3);
    EXPECT_EQ(rec.NGRID, (std::array<int, 3>{4, 4, 4}));
}

TEST_F(CifOdImport, RealFileWithoutCoefficientShowsItsTwoBoxes) {
    KOLVEX_NEEDS_REAL_FILES("cif_od/sucrose.cif_od");
    IMPORT_CIF_OD(ed, real_file("cif_od/sucrose.cif_od"));
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(error_boxes(), (std::vector<std::string>{"No found a correct value for Mu Coefficient!!",
                                                       "No found a correct value for Z!!"}));
    EXPECT_FALSE(rec.MU_GIVEN);
    EXPECT_FALSE(rec.CRYSTAL_ACTIVE);
    expect_values(rec.CELL, {{7.7727, 8.7216, 10.8637, 90, 102.983, 90}});
    EXPECT_TRUE(rec.UB_GIVEN);
    EXPECT_NEAR(rec.TWOTHETA_MAX, 58.4134, 1e-9);
    EXPECT_EQ(rec.NFACE_CARDS, 0);
    EXPECT_EQ(rec.MODEL_CHOICE, 0);
}

TEST_F(CifOdImport, ItemsWithDeviationsAndTheLongFaceLoop) {
    IMPORT_CIF_OD(ed, file("a.cif_od", kItems + long_face_loop(3)));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(kit.boxes.empty());
    // the comment line does not hide the wavelength item
    EXPECT_DOUBLE_EQ(rec.WAVEL, 0.71073);
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MIN, 5.0);
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MAX, 60.5);
    expect_values(rec.CELL, {{10.2345, 11.5, 12.25, 90, 120, 90}});
    EXPECT_NEAR(rec.UB[1][2], 0.023, 1e-12);
    EXPECT_TRUE(rec.UBL_GIVEN);
    // 0.005 mm-1 is no absorption: formula and Z are read instead
    EXPECT_FALSE(rec.MU_GIVEN);
    EXPECT_EQ(rec.CONTENTS, "Fe2 O3");
    EXPECT_EQ(rec.Z_UNITS, 4);  // 3.5 rounded away from zero
    EXPECT_TRUE(rec.CRYSTAL_ACTIVE);
    ASSERT_EQ(rec.NFACE_CARDS, 3);
    EXPECT_EQ(rec.FACE_HKL[0][2], 0);
    EXPECT_EQ(rec.FACE_HKL[2][2], -1);
    EXPECT_NEAR(rec.FACE_DIST[2], 12.0, 1e-9);
}

TEST_F(CifOdImport, ItemsWithValuesBeforeTheFaceNamesAreNotColumns) {
    // no loop_ line: the formula item just above the names holds a value
    IMPORT_CIF_OD(ed, file("a.cif_od", kItems + replaced(long_face_loop(3), "loop_\n", "")));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    ASSERT_EQ(rec.NFACE_CARDS, 3);
    EXPECT_NEAR(rec.FACE_DIST[2], 12.0, 1e-9);
}

TEST_F(CifOdImport, LoopWithoutTheDistanceNameIsReadByPosition) {
    // rows from the tenth line below the h item, distance in the fourth column
    const std::string loop = replaced(long_face_loop(2), "_exptl_crystal_face_perp_dist", "_exptl_crystal_face_distance");
    IMPORT_CIF_OD(ed, file("a.cif_od", kItems + loop));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    ASSERT_EQ(rec.NFACE_CARDS, 2);
    EXPECT_NEAR(rec.FACE_DIST[1], 11.0, 1e-9);
}

TEST_F(CifOdImport, MatrixIsGivenOnlyWithAllNineItems) {
    IMPORT_CIF_OD(ed, file("a.cif_od", replaced(kItems, "_diffrn_orient_matrix_UB_23 0.023\n", "")));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(error_boxes(), std::vector<std::string>{"No found a correct value for UB23!!"});
    EXPECT_FALSE(rec.UB_GIVEN);
    EXPECT_FALSE(rec.UBL_GIVEN);
    EXPECT_EQ(rec.UB[0][0], 0.0);
}

TEST_F(CifOdImport, WavelengthWithDeviationAndMissingCellItemShowBoxesAndGoOn) {
    // a missing cell item does not hide the items after it
    std::string text = replaced(kItems, "wavelength 0.71073", "wavelength 0.71073(2)");
    text = replaced(text, "_cell_length_b                  11.5\n", "");
    IMPORT_CIF_OD(ed, file("a.cif_od", text));
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(error_boxes(), (std::vector<std::string>{"No found a correct value for Wavelength!!",
                                                       "No found a correct value for Cell parameter: b!!"}));
    EXPECT_EQ(rec.IWAVEL, 0);
    expect_values(rec.CELL, {{10.2345, 0, 12.25, 90, 120, 90}});
}

TEST_F(CifOdImport, FiftyOneFacesAreRefused) {
    IMPORT_CIF_OD(ed, file("a.cif_od", kItems + long_face_loop(50)));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(rec.NFACE_CARDS, 50);

    fill_earlier_experiment();
    IMPORT_CIF_OD(ed, file("b.cif_od", kItems + long_face_loop(51)));
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::import_table_full);
    EXPECT_EQ(error_boxes().size(), 1u);
    expect_earlier_experiment();
}

TEST_F(CifOdImport, MissingFileShowsTheAgilentBox) {
    IMPORT_CIF_OD(ed, missing_file());
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::import_no_line_read);
    EXPECT_EQ(error_boxes(), std::vector<std::string>{"No lines were readen from Agilent file!!"});
}

}  // namespace
}  // namespace kolvex::gui::test

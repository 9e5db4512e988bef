// Rigaku/Agilent *.cif_od import: the real CrysAlisPro files and small files
// with the face loop in its long layout.
#include <string>

#include "import/import_test_support.h"
#include "import/importers.h"

namespace kolvex::gui::test {
namespace {

// Adds nothing to ImportTest: ed, kit and rec in the tests below are the base fixture's.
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
    "_cell_formula_units_Z           4.0\n"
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
    // Ten names, so each row below must give ten values for the columns to line up.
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
    // h runs -2, -1, 0, 1, 2 by i % 5, and k and l stay 1 and -1. The distance text is "0.0"
    // followed by 10 + i % 80, so face 0 gives 0.010 mm and face 2 gives 0.012 mm, read as 12
    // micrometres.
    for (int i = 0; i < faces; ++i)
        t += "  " + std::to_string(i % 5 - 2) + "  1  -1  0.0" + std::to_string(10 + i % 80) +
             "  -1.99 1.01 -0.99  0.1 0.2 0.3\n";
    // An item after the rows ends the loop.
    return t + "_exptl_absorpt_correction_type analytical\n";
}

// MU of 0.379 is above 0.01, so the crystal is active without formula or Z. The faces come from
// the h k l perp_dist loop only.
TEST_F(CifOdImport, RealFileWithFacesGivesTwentyFacesAndItsCoefficient) {
    KOLVEX_NEEDS_REAL_FILES("cif_od/timmy.cif_od");
    IMPORT_CIF_OD(ed, real_file("cif_od/timmy.cif_od"));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(kit.boxes.empty());
    EXPECT_EQ(rec.DIFFRACTOMETER_CHOICE, 1);
    EXPECT_EQ(rec.IBL, (std::array<int, 3>{-2, 1, 3}));
    EXPECT_DOUBLE_EQ(rec.WAVEL, 0.71073);
    // Theta is doubled on import: 4.248 and 75.3152 stand for the file's theta values 2.124 and
    // 37.6576.
    EXPECT_NEAR(rec.TWOTHETA_MIN, 4.248, 1e-9);
    EXPECT_NEAR(rec.TWOTHETA_MAX, 75.3152, 1e-9);
    expect_values(rec.CELL, {{9.1718, 9.5882, 10.5502, 90, 90, 90}});
    EXPECT_TRUE(rec.UB_GIVEN);
    EXPECT_TRUE(rec.UBL_GIVEN);
    // UB[i][j] holds item UB_(i+1)(j+1): [0][1] is UB_12 and [2][2] is UB_33.
    EXPECT_NEAR(rec.UB[0][1], 0.0602715, 1e-12);
    EXPECT_NEAR(rec.UB[2][2], 0.0542499, 1e-12);
    EXPECT_NEAR(rec.MU, 0.379, 1e-12);
    EXPECT_TRUE(rec.MU_GIVEN);
    EXPECT_TRUE(rec.CRYSTAL_ACTIVE);
    EXPECT_EQ(rec.CONTENTS, "");  // the coefficient is given: formula and Z are not read
    // the loop h k l perp_dist, distances in mm; the loop of fractional indices is not faces
    ASSERT_EQ(rec.NFACE_CARDS, 20);
    // FACE_HKL is indexed by index first and face second: [0][f] is the h of face f.
    EXPECT_EQ(rec.FACE_HKL[0][0], -5);
    EXPECT_EQ(rec.FACE_HKL[1][0], -2);
    EXPECT_EQ(rec.FACE_HKL[2][0], -4);
    // Distances are stored in micrometres, so 88.6 is a file distance of 0.0886 mm times 1000.
    EXPECT_NEAR(rec.FACE_DIST[0], 88.6, 1e-9);
    EXPECT_EQ(rec.FACE_HKL[0][19], 4);
    EXPECT_NEAR(rec.FACE_DIST[19], 97.4, 1e-9);
    // The values expected once faces are stored; the file without faces below expects MODEL_CHOICE
    // 0.
    EXPECT_EQ(rec.MODEL_CHOICE, 3);
    EXPECT_EQ(rec.NGRID, (std::array<int, 3>{4, 4, 4}));
}

// Both boxes are the items' own missing-item messages, so the file has neither Mu nor Z. A missing
// item only shows its box and EDIT_ERROR stays 0; Z's box follows Mu's because the formula and Z
// are read only after the coefficient is found lacking.
TEST_F(CifOdImport, RealFileWithoutCoefficientShowsItsTwoBoxes) {
    KOLVEX_NEEDS_REAL_FILES("cif_od/sucrose.cif_od");
    IMPORT_CIF_OD(ed, real_file("cif_od/sucrose.cif_od"));
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(error_boxes(), (std::vector<std::string>{"No found a correct value for Mu Coefficient!!",
                                                       "No found a correct value for Z!!"}));
    EXPECT_FALSE(rec.MU_GIVEN);
    // CRYSTAL_ACTIVE here comes from whether CONTENTS is blank after the formula is read, so false
    // means no formula was taken.
    EXPECT_FALSE(rec.CRYSTAL_ACTIVE);
    expect_values(rec.CELL, {{7.7727, 8.7216, 10.8637, 90, 102.983, 90}});
    EXPECT_TRUE(rec.UB_GIVEN);
    EXPECT_NEAR(rec.TWOTHETA_MAX, 58.4134, 1e-9);
    // No face is imported and no face box is shown, and the model choice stays 0.
    EXPECT_EQ(rec.NFACE_CARDS, 0);
    EXPECT_EQ(rec.MODEL_CHOICE, 0);
}

TEST_F(CifOdImport, ItemsWithDeviationsAndTheLongFaceLoop) {
    IMPORT_CIF_OD(ed, file("a.cif_od", kItems + long_face_loop(3)));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(kit.boxes.empty());
    // the comment line does not hide the wavelength item
    EXPECT_DOUBLE_EQ(rec.WAVEL, 0.71073);
    // Theta 2.5 and 30.25 are doubled to 5.0 and 60.5.
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MIN, 5.0);
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MAX, 60.5);
    // Deviations are dropped: 10.2345(12) gives 10.2345 and 120(3) gives 120. The angles 90, 120
    // and 90 close a cell.
    expect_values(rec.CELL, {{10.2345, 11.5, 12.25, 90, 120, 90}});
    EXPECT_NEAR(rec.UB[1][2], 0.023, 1e-12);
    EXPECT_TRUE(rec.UBL_GIVEN);
    // 0.005 mm-1 is no absorption: formula and Z are read instead
    EXPECT_FALSE(rec.MU_GIVEN);
    // The quotes of 'Fe2 O3' become blanks, and the blanks are then trimmed.
    EXPECT_EQ(rec.CONTENTS, "Fe2 O3");
    EXPECT_EQ(rec.Z_UNITS, 4);  // 4.0 is a whole number
    EXPECT_TRUE(rec.CRYSTAL_ACTIVE);
    // Three rows give three faces. Face 2 has h = 2 % 5 - 2 = 0, l = -1 and 0.012 mm, read as 12
    // micrometres.
    ASSERT_EQ(rec.NFACE_CARDS, 3);
    EXPECT_EQ(rec.FACE_HKL[0][2], 0);
    EXPECT_EQ(rec.FACE_HKL[2][2], -1);
    EXPECT_NEAR(rec.FACE_DIST[2], 12.0, 1e-9);
}

TEST_F(CifOdImport, ItemsWithValuesBeforeTheFaceNamesAreNotColumns) {
    // no loop_ line: the formula item just above the names holds a value
    IMPORT_CIF_OD(ed, file("a.cif_od", kItems + replaced(long_face_loop(3), "loop_\n", "")));
    // Without loop_, the names follow the formula item directly, and the faces are still found by
    // their names.
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    ASSERT_EQ(rec.NFACE_CARDS, 3);
    EXPECT_NEAR(rec.FACE_DIST[2], 12.0, 1e-9);
}

TEST_F(CifOdImport, LoopWithoutTheDistanceNameIsNotReadByPosition) {
    // the fourth column is a distance only by its name
    const std::string loop = replaced(long_face_loop(2), "_exptl_crystal_face_perp_dist", "_exptl_crystal_face_distance");
    IMPORT_CIF_OD(ed, file("a.cif_od", kItems + loop));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(error_boxes(), std::vector<std::string>{
                                 "The loop of crystal faces on line 25 has no column _exptl_crystal_face_perp_dist: no "
                                 "face is imported. Enter the faces on the Crystal Model page!!"});
    EXPECT_EQ(rec.NFACE_CARDS, 0);
}

TEST_F(CifOdImport, MatrixIsGivenOnlyWithAllNineItems) {
    IMPORT_CIF_OD(ed, file("a.cif_od", replaced(kItems, "_diffrn_orient_matrix_UB_23 0.023\n", "")));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    // Only the missing item's own box appears; there is no box for the matrix as a whole.
    EXPECT_EQ(error_boxes(), std::vector<std::string>{"No found a correct value for UB23!!"});
    // With UB_23 gone, only eight of nine entries are read, so the matrix is never copied and UB
    // stays as reset, even at the UB_11 entry that was read.
    EXPECT_FALSE(rec.UB_GIVEN);
    EXPECT_FALSE(rec.UBL_GIVEN);
    EXPECT_EQ(rec.UB[0][0], 0.0);
}

TEST_F(CifOdImport, WavelengthWithDeviationAndMissingCellItemShowBoxesAndGoOn) {
    // a missing cell item does not hide the items after it
    std::string text = replaced(kItems, "wavelength 0.71073", "wavelength 0.71073(2)");
    text = replaced(text, "_cell_length_b                  11.5\n", "");
    // The wavelength is read without deviations, so 0.71073(2) is no single number and its box
    // names the line. That line is 9, not 10, because the b item was removed above it.
    IMPORT_CIF_OD(ed, file("a.cif_od", text));
    EXPECT_EQ(ed.state.EDIT_ERROR, 0);
    // The wavelength box comes first because the wavelength is read before the cell.
    EXPECT_EQ(error_boxes(), (std::vector<std::string>{
                                 "No found a correct value for Wavelength on line 9: "
                                 "\"_diffrn_radiation_wavelength 0.71073(2)\"!!",
                                 "No found a correct value for Cell parameter: b!!"}));
    // IWAVEL is set to 1 only together with a readable wavelength.
    EXPECT_EQ(rec.IWAVEL, 0);
    // The missing b keeps its reset 0 while the other five are stored, since the cell reading goes
    // on after a missing item.
    expect_values(rec.CELL, {{10.2345, 0, 12.25, 90, 120, 90}});
}

TEST_F(CifOdImport, FiftyOneFacesAreRefused) {
    IMPORT_CIF_OD(ed, file("a.cif_od", kItems + long_face_loop(50)));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    // Fifty rows are all taken.
    EXPECT_EQ(rec.NFACE_CARDS, 50);

    // Fills the record that the refused import below must leave as it is.
    fill_earlier_experiment();
    IMPORT_CIF_OD(ed, file("b.cif_od", kItems + long_face_loop(51)));
    // Fifty-one rows end the import with import_table_full and a single box, and the earlier
    // experiment is expected back.
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::import_table_full);
    EXPECT_EQ(error_boxes().size(), 1u);
    expect_earlier_experiment();
}

// ---- damaged copies of a small CrysAlisPro file ----------------------------

// The fixture's fourth face row (line 18), the one the face rows damage.
constexpr const char* kFourthRow = "   1   -1   -4 0.0907";

std::string with_fourth_row(const std::string& row) { return replaced(fixture("faces.cif_od"), kFourthRow, row); }

std::string row_box(const std::string& what, const std::string& row) {
    return "Line 18 holds " + what + ": \"" + row +
           "\". The face is not imported: enter it on the Crystal Model page!!";
}

// Checks shared by several cases: the fixture's wavelength, its cell with beta given as 97.5(2),
// and two matrix entries.
void expect_wavelength(const ExperimentRecord& r) { EXPECT_DOUBLE_EQ(r.WAVEL, 0.71073); }
void expect_cell_and_matrix(const ExperimentRecord& r) {
    expect_values(r.CELL, {{8.1234, 9.2345, 10.3456, 90, 97.5, 90}});
    EXPECT_TRUE(r.UB_GIVEN);
    EXPECT_DOUBLE_EQ(r.UB[0][0], -0.0311);
    EXPECT_DOUBLE_EQ(r.UB[1][0], -0.0533);
}

// The face loop with an id first and the columns in another order.
constexpr const char* kFaceLoop =
    "loop_\n_exptl_crystal_face_index_h\n_exptl_crystal_face_index_k\n_exptl_crystal_face_index_l\n"
    "_exptl_crystal_face_perp_dist\n  -4   -2   -3 0.0812\n   4    2    3 0.0812\n  -1   -2   -5 0.0955\n"
    "   1   -1   -4 0.0907\n  -1    1    4 0.0907\n   3    5    4 0.0974\n";
// Swaps the fixture's whole face loop, kFaceLoop, for another loop.
std::string with_face_loop(const std::string& loop) { return replaced(fixture("faces.cif_od"), kFaceLoop, loop); }

// The three angles of the fixture's cell replaced.
std::string with_angles(const std::string& alpha, const std::string& beta, const std::string& gamma) {
    // Each replacement must match the fixture's padded spacing exactly; the new items use a single
    // blank.
    std::string t = replaced(fixture("faces.cif_od"), "_cell_angle_alpha               90.0", "_cell_angle_alpha " + alpha);
    t = replaced(t, "_cell_angle_beta                97.5(2)", "_cell_angle_beta " + beta);
    return replaced(t, "_cell_angle_gamma               90.0", "_cell_angle_gamma " + gamma);
}

// One damaged copy of the fixture and what the import must make of it. name also becomes the
// test's name through the last argument of INSTANTIATE_TEST_SUITE_P.
struct DamageCase {
    const char* name;
    std::string (*text)();                      // the damaged copy of the fixture
    std::vector<std::string> boxes;             // the error boxes, in order
    int faces;                                  // faces imported
    void (*check)(const ExperimentRecord&);     // what else the row is about
    int code = 0;                               // EDIT_ERROR: not 0, the open experiment stays
};

// The parameterised form of CifOdImport, taking one DamageCase per run.
class CifOdDamage : public CifOdImport, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(CifOdDamage, GivesItsBoxAndLosesNothingElse) {
    const DamageCase& c = GetParam();
    // Filled first, so that a case with a nonzero code can check that the earlier experiment was
    // kept.
    fill_earlier_experiment();
    IMPORT_CIF_OD(ed, file("damaged.cif_od", c.text()));
    EXPECT_EQ(ed.state.EDIT_ERROR, c.code);
    EXPECT_EQ(error_boxes(), c.boxes);
    // A case that ends the import is judged only by its code, its boxes and the kept experiment.
    if (c.code != 0) {
        expect_earlier_experiment();
        return;
    }
    // the rows after a damaged one are read: the loop's last face is the last imported
    ASSERT_EQ(rec.NFACE_CARDS, c.faces);
    // The case's own checks run before the shared last-face check, and a case without faces stops
    // after them.
    if (c.check) c.check(rec);
    if (c.faces == 0) return;
    // The fixture's sixth row, 3 5 4 at 0.0974 mm, stays last even when a damaged row leaves five
    // faces. So index faces - 1 and 97.4 micrometres hold for both counts.
    const int last = c.faces - 1;
    EXPECT_EQ((std::array<int, 3>{rec.FACE_HKL[0][last], rec.FACE_HKL[1][last], rec.FACE_HKL[2][last]}),
              (std::array<int, 3>{3, 5, 4}));
    EXPECT_NEAR(rec.FACE_DIST[last], 97.4, 1e-9);
}

// Each case runs GivesItsBoxAndLosesNothingElse on its own copy of the fixture.
INSTANTIATE_TEST_SUITE_P(
    Faults, CifOdDamage,
    ::testing::Values(
        // the tab after _diffrn_reflns_theta_max separates like a blank
        DamageCase{"as_written", [] { return fixture("faces.cif_od"); }, {}, 6,
                   [](const ExperimentRecord& r) {
                       expect_wavelength(r);
                       expect_cell_and_matrix(r);
                       // 4.3 and 72.5 are the fixture's theta values 2.15 and 36.25, doubled.
                       EXPECT_DOUBLE_EQ(r.TWOTHETA_MIN, 4.3);
                       EXPECT_DOUBLE_EQ(r.TWOTHETA_MAX, 72.5);
                       // 0.412 is above 0.01, so the coefficient counts as given.
                       EXPECT_DOUBLE_EQ(r.MU, 0.412);
                       EXPECT_TRUE(r.MU_GIVEN);
                       // Face 3 is the row kFourthRow: 1 -1 -4 at 0.0907 mm, or 90.7 micrometres.
                       EXPECT_EQ((std::array<int, 3>{r.FACE_HKL[0][3], r.FACE_HKL[1][3], r.FACE_HKL[2][3]}),
                                 (std::array<int, 3>{1, -1, -4}));
                       EXPECT_NEAR(r.FACE_DIST[3], 90.7, 1e-9);
                   }},
        DamageCase{"unknown_distance", [] { return with_fourth_row("   1   -1   -4 ?"); },
                   {row_box("a face row whose h, k, l or distance is not a number", "1   -1   -4 ?")}, 5, nullptr},
        DamageCase{"distance_with_deviation", [] { return with_fourth_row("   1   -1   -4 0.0907(3)"); },
                   {row_box("a face row whose h, k, l or distance is not a number", "1   -1   -4 0.0907(3)")}, 5, nullptr},
        DamageCase{"three_numbers", [] { return with_fourth_row("   1   -1   -4"); },
                   {row_box("a face row with 3 of the loop's 4 values", "1   -1   -4")}, 5, nullptr},
        DamageCase{"index_not_whole", [] { return with_fourth_row("   1.5 -1   -4 0.0907"); },
                   {row_box("a face whose Miller index 1.5 is not a whole number", "1.5 -1   -4 0.0907")}, 5, nullptr},
        DamageCase{"index_beyond_an_integer", [] { return with_fourth_row("   1e308 -1 -4 0.0907"); },
                   {row_box("a face whose Miller index 1e+308 is not a whole number", "1e308 -1 -4 0.0907")}, 5, nullptr},
        DamageCase{"face_item_outside_a_loop",
                   [] { return replaced(fixture("faces.cif_od"), "loop_\n_exptl_crystal_face_index_h\n",
                                        "_exptl_crystal_face_index_h 1\n"); },
                   {"Line 10 holds _exptl_crystal_face_index_h, but no loop of the four columns h, k, l and "
                    "distance: no face is imported. Enter the faces on the Crystal Model page!!"},
                   0, [](const ExperimentRecord& r) { EXPECT_EQ(r.MODEL_CHOICE, 0); }},
        // legal layouts of a CIF loop
        DamageCase{"empty_line_in_loop", [] { return with_fourth_row("\n" + std::string(kFourthRow) + "\n"); }, {}, 6, nullptr},
        DamageCase{"comment_lines_in_loop", [] { return with_fourth_row("# remeasured\n" + std::string(kFourthRow) + "\n  # end"); },
                   {}, 6, nullptr},
        DamageCase{"comment_after_a_row", [] { return with_fourth_row(std::string(kFourthRow) + " # remeasured"); }, {}, 6, nullptr},
        DamageCase{"row_over_two_lines", [] { return with_fourth_row("   1   -1\n   -4 0.0907"); }, {}, 6, nullptr},
        DamageCase{"two_rows_on_one_line", [] { return replaced(fixture("faces.cif_od"), "0.0907\n", "0.0907 "); }, {}, 6, nullptr},
        DamageCase{"tabs_between_values", [] { return with_fourth_row("\t1\t-1\t-4\t0.0907"); }, {}, 6, nullptr},
        // items by their whole names, in any order
        DamageCase{"wavelength_id_before_the_wavelength",
                   [] { return replaced(fixture("faces.cif_od"), "_diffrn_radiation_wavelength ",
                                        "_diffrn_radiation_wavelength_id 1\n_diffrn_radiation_wavelength "); },
                   {}, 6, expect_wavelength},
        DamageCase{"items_in_another_order",
                   [] {
                       // The a and UB_11 items are taken out and appended after the face loop, a
                       // with a tab before its value, so both are found only by name.
                       std::string t = replaced(fixture("faces.cif_od"), "_cell_length_a                  8.1234(4) \n", "");
                       t = replaced(t, "_diffrn_orient_matrix_UB_11      -0.0311000000\n", "");
                       return t + "_diffrn_orient_matrix_UB_11 -0.0311\n_cell_length_a\t8.1234(4)\n";
                   },
                   {}, 6, expect_cell_and_matrix},
        // values no crystal has
        DamageCase{"cell_length_inapplicable", [] { return replaced(fixture("faces.cif_od"), "8.1234(4)", "."); },
                   {"The item _cell_length_a on line 3 gives no value (\".\"), and nothing is imported for it!!"},
                   6, [](const ExperimentRecord& r) { EXPECT_EQ(r.CELL[0], 0.0); }},
        // a value no cell can have ends the import, as in every importer
        DamageCase{"cell_length_zero", [] { return replaced(fixture("faces.cif_od"), "8.1234(4)", "0.0"); },
                   {"The item _cell_length_a on line 3 gives 0: a cell length must be above 0!!"},
                   0, nullptr, edit_error::import_cell_or_matrix},
        DamageCase{"wavelength_unknown", [] { return replaced(fixture("faces.cif_od"), "wavelength 0.71073", "wavelength ?"); },
                   {"The item _diffrn_radiation_wavelength on line 29 gives no value (\"?\"), and nothing is imported for it!!"},
                   6, [](const ExperimentRecord& r) { EXPECT_EQ(r.IWAVEL, 0); }},
        DamageCase{"inapplicable_index", [] { return with_fourth_row("   1   .   -4 0.0907"); },
                   {row_box("a face row whose h, k, l or distance is not a number", "1   .   -4 0.0907")}, 5, nullptr},
        DamageCase{"negative_cell_angle", [] { return replaced(fixture("faces.cif_od"), "97.5(2)", "-97.5(2)"); },
                   {"The item _cell_angle_beta on line 7 gives -97.5: a cell angle must lie between 0 and 180 degrees!!"},
                   0, nullptr, edit_error::import_cell_or_matrix},
        DamageCase{"angles_close_no_cell", [] { return with_angles("170", "170(1)", "170"); },
                   {"The items _cell_angle_alpha, _cell_angle_beta and _cell_angle_gamma on lines 6, 7 and 8 give "
                    "the angles alpha = 170, beta = 170 and gamma = 170 degrees, which close no cell!!"},
                   0, nullptr, edit_error::import_cell_or_matrix},
        DamageCase{"angles_summing_to_a_full_turn", [] { return with_angles("120", "120", "120"); },
                   {"The items _cell_angle_alpha, _cell_angle_beta and _cell_angle_gamma on lines 6, 7 and 8 give "
                    "the angles alpha = 120, beta = 120 and gamma = 120 degrees, which close no cell!!"},
                   0, nullptr, edit_error::import_cell_or_matrix},
        DamageCase{"sharp_angles_that_make_a_cell", [] { return with_angles("20", "25", "30"); }, {}, 6,
                   [](const ExperimentRecord& r) { EXPECT_DOUBLE_EQ(r.CELL[5], 30.0); }},
        // words that only look like numbers: the item's box names its line
        DamageCase{"two_points_in_a_cell_length", [] { return replaced(fixture("faces.cif_od"), "9.2345(3)", "1.2.3"); },
                   {"No found a correct value for Cell parameter: b on line 4: \"_cell_length_b                  1.2.3\"!!"},
                   6, [](const ExperimentRecord& r) { EXPECT_EQ(r.CELL[1], 0.0); }},
        DamageCase{"exponent_without_digits", [] { return replaced(fixture("faces.cif_od"), "8.1234(4)", "5e"); },
                   {"No found a correct value for Cell parameter: a on line 3: \"_cell_length_a                  5e\"!!"},
                   6, [](const ExperimentRecord& r) { EXPECT_EQ(r.CELL[0], 0.0); }},
        DamageCase{"lone_minus_for_an_index", [] { return with_fourth_row("   1   -   -4 0.0907"); },
                   {row_box("a face row whose h, k, l or distance is not a number", "1   -   -4 0.0907")}, 5, nullptr},
        // an item given twice: once alike is one value, twice differently is none
        DamageCase{"item_given_twice_differently",
                   [] { return fixture("faces.cif_od") + "_cell_length_b 9.3\n"; },
                   {"The file gives the item _cell_length_b twice, with different values: on line 4 "
                    "\"_cell_length_b                  9.2345(3)\" and on line 42 \"_cell_length_b 9.3\". Nothing "
                    "is imported for it!!"},
                   6, [](const ExperimentRecord& r) { EXPECT_EQ(r.CELL[1], 0.0); }},
        DamageCase{"item_given_twice_alike", [] { return fixture("faces.cif_od") + "_cell_length_b 9.2345\n"; },
                   {}, 6, expect_cell_and_matrix},
        // Z is a whole number of formula units (read when no coefficient is given)
        DamageCase{"z_not_whole",
                   [] {
                       // 0.005 counts as no absorption, so the formula and Z are read, and 2.5 has
                       // no whole value.
                       const std::string t = replaced(fixture("faces.cif_od"), "0.412", "0.005");
                       return replaced(t, "_cell_formula_units_Z           4", "_cell_formula_units_Z 2.5");
                   },
                   {"The item _cell_formula_units_Z on line 9 gives 2.5: Z, the number of formula units in the cell, "
                    "must be a whole number, and the value is not imported!!"},
                   6, [](const ExperimentRecord& r) {
                       // Z_UNITS keeps its reset 0, while CONTENTS is still set because the
                       // formula is read before Z.
                       EXPECT_EQ(r.Z_UNITS, 0);
                       EXPECT_EQ(r.CONTENTS, "C10 H10 O2");
                   }},
        // the face loop is read by its names
        DamageCase{"face_columns_in_another_order",
                   [] {
                       // The id comes first and the columns then run perp_dist, l, k, h. So the
                       // row "4 0.0907 -4 -1 1" gives h 1, k -1 and l -4.
                       return with_face_loop(
                           "loop_\n_exptl_crystal_face_id\n_exptl_crystal_face_perp_dist\n_exptl_crystal_face_index_l\n"
                           "_exptl_crystal_face_index_k\n_exptl_crystal_face_index_h\n1 0.0812 -3 -2 -4\n2 0.0812 3 2 4\n"
                           "3 0.0955 -5 -2 -1\n4 0.0907 -4 -1 1\n5 0.0907 4 1 -1\n6 0.0974 4 5 3\n");
                   },
                   {}, 6, [](const ExperimentRecord& r) {
                       EXPECT_EQ((std::array<int, 3>{r.FACE_HKL[0][3], r.FACE_HKL[1][3], r.FACE_HKL[2][3]}),
                                 (std::array<int, 3>{1, -1, -4}));
                       EXPECT_NEAR(r.FACE_DIST[3], 90.7, 1e-9);
                   }},
        DamageCase{"face_id_first_and_distance_under_another_name",
                   [] {
                       return with_face_loop(
                           "loop_\n_exptl_crystal_face_id\n_exptl_crystal_face_index_h\n_exptl_crystal_face_index_k\n"
                           "_exptl_crystal_face_index_l\n_exptl_crystal_face_distance\n1 -4 -2 -3 0.0812\n"
                           "2 4 2 3 0.0812\n");
                   },
                   {"The loop of crystal faces on line 12 has no column _exptl_crystal_face_perp_dist: no face is "
                    "imported. Enter the faces on the Crystal Model page!!"},
                   0, [](const ExperimentRecord& r) { EXPECT_EQ(r.MODEL_CHOICE, 0); }},
        DamageCase{"negative_mu", [] { return replaced(fixture("faces.cif_od"), "0.412", "-0.412"); },
                   {"The item _exptl_absorpt_coefficient_mu on line 27 gives -0.412: an absorption coefficient below "
                    "zero is not imported, and the formula and Z are read instead!!"},
                   6, [](const ExperimentRecord& r) {
                       // The negative value is refused before MU is set, so MU stays 0 and the
                       // formula and Z are read as if no coefficient were given.
                       EXPECT_FALSE(r.MU_GIVEN);
                       EXPECT_EQ(r.MU, 0.0);
                       EXPECT_EQ(r.CONTENTS, "C10 H10 O2");
                       EXPECT_EQ(r.Z_UNITS, 4);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The only box is the load message, and the test expects import_no_line_read.
TEST_F(CifOdImport, MissingFileShowsTheAgilentBox) {
    IMPORT_CIF_OD(ed, missing_file());
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::import_no_line_read);
    EXPECT_EQ(error_boxes(), std::vector<std::string>{"No lines were readen from Agilent file!!"});
}

}  // namespace
}  // namespace kolvex::gui::test

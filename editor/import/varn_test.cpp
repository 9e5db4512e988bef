// Varn *.sum and *.crs import. No real pair of these files was at hand: the
// fixtures follow the layout the importers are written for.
#include <string>

#include "import/import_test_support.h"
#include "import/importers.h"

namespace kolvex::gui::test {
namespace {

class VarnImport : public ImportTest {};

const std::string kSum =
    "Data collection summary\n"
    "Wavelength      : 0.71073\n"
    "2Theta range    : 3.00 - 60.00\n"
    "Cell            : 1.0 1.0 1.0 90.0 90.0 90.0\n"
    "Cell refinement\n"
    "Cell            : 5.4 6.5 7.6 90.0 95.0 90.0 265.0\n"
    "Orienting matrix: 0.1 0.0 0.0\n"
    "                  0.0 0.2 0.0\n"
    "                  0.0 0.0 0.3\n"
    "End of summary\n";

const std::string kCrs =
    "TITL sample\n"
    "CELL 1.54184 8.1 8.2 8.3 90 100 90\n"
    "ZERR 4 0.001 0.001 0.001 0 0.01 0\n"
    "OMAX 0.01 0.02 0.03\n"
    "OMAY 0.04 0.05 0.06\n"
    "OMAZ 0.07 0.08 0.09\n"
    "ABSC 1 12.5\n"
    "SFAC Fe Si\n"
    "UNIT 2 4\n"
    "FACE 1 0 0 50\n"
    "FACE -1 0 0 60\n";

TEST_F(VarnImport, SummaryGivesWavelengthRangeRefinedCellAndMatrix) {
    IMPORT_VARN_SUM(ed, file("a.sum", kSum));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(error_boxes().empty());
    EXPECT_EQ(rec.DIFFRACTOMETER_CHOICE, 3);
    EXPECT_EQ(rec.IBL, (std::array<int, 3>{1, 3, -2}));
    EXPECT_EQ(rec.IWAVEL, 1);
    EXPECT_DOUBLE_EQ(rec.WAVEL, 0.71073);
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MIN, 3.0);
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MAX, 60.0);
    // the cell after the last refinement heading, not the one before it
    expect_values(rec.CELL, {{5.4, 6.5, 7.6, 90, 95, 90}});
    EXPECT_TRUE(rec.UB_GIVEN);
    EXPECT_FALSE(rec.UBL_GIVEN);
    // Rows 1 and 2 come from the two lines under the heading, so the heading line itself holds row
    // 0.
    expect_values(rec.UB[1], {{0.0, 0.2, 0.0}});
    expect_values(rec.UB[2], {{0.0, 0.0, 0.3}});
    EXPECT_EQ(rec.MODEL_CHOICE, 0);
}

// Without a colon the number follows the keyword directly, so 1.54184 is taken from the same line.
TEST_F(VarnImport, WavelengthWithoutColonIsReadAfterItsKeyword) {
    IMPORT_VARN_SUM(ed, file("a.sum", replaced(kSum, "Wavelength      : 0.71073", "Wavelength 1.54184")));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_DOUBLE_EQ(rec.WAVEL, 1.54184);
}

// The from text is replaced by to in kSum. code is the expected EDIT_ERROR, and box is the single
// error text expected.
struct SumFailure {
    const char* name;
    const char* from;
    const char* to;
    int code;
    const char* box;
};

class VarnSumFailure : public VarnImport, public ::testing::WithParamInterface<SumFailure> {};

// Each case fills an earlier experiment first, so the check afterwards shows that a refused import
// left it untouched.
TEST_P(VarnSumFailure, ShowsItsBoxAndLeavesTheRecordsAsTheyWere) {
    const SumFailure& c = GetParam();
    fill_earlier_experiment();
    IMPORT_VARN_SUM(ed, file("bad.sum", replaced(kSum, c.from, c.to)));
    EXPECT_EQ(ed.state.EDIT_ERROR, c.code);
    // Exactly one box is shown, not one per bad value.
    EXPECT_EQ(error_boxes(), std::vector<std::string>{c.box});
    expect_earlier_experiment();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VarnSumFailure,
    ::testing::Values(
        SumFailure{"two_wavelengths", "0.71073", "0.71073 0.70930", edit_error::import_wavelength,
                   "No found a correct value for Wavelength on line 2: \"Wavelength      : 0.71073 0.70930\"!!"},
        // without ":" the word "range" is read as a number
        SumFailure{"range_without_colon", "2Theta range    : 3.00", "2Theta range 3.00",
                   edit_error::import_2theta_range,
                   "No found a correct values for 2Theta range on line 3: \"2Theta range 3.00 - 60.00\"!!"},
        SumFailure{"five_cell_numbers", "5.4 6.5 7.6 90.0 95.0 90.0 265.0", "5.4 6.5 7.6 90.0 95.0",
                   edit_error::import_cell_or_matrix,
                   "No found a correct values for cell parameters on line 6: \"Cell            : 5.4 6.5 7.6 90.0 95.0\"!!"},
        SumFailure{"short_matrix_row", "0.0 0.2 0.0", "0.0 0.2", edit_error::import_varn_matrix_row,
                   "No found a correct values for UB parameters on line 8: \"0.0 0.2\"!!"},
        // a word that only looks like a number
        SumFailure{"two_points_in_the_cell", "5.4 6.5 7.6 90.0", "5.4 6.5 1.2.3 90.0", edit_error::import_cell_or_matrix,
                   "No found a correct values for cell parameters on line 6: "
                   "\"Cell            : 5.4 6.5 1.2.3 90.0 95.0 90.0 265.0\"!!"},
        // one rule for an impossible cell in every importer
        SumFailure{"angles_close_no_cell", "90.0 95.0 90.0 265.0", "170 170 170 265.0", edit_error::import_cell_or_matrix,
                   "The Cell line on line 6 gives the angles alpha = 170, beta = 170 and gamma = 170 degrees, which "
                   "close no cell!!"},
        SumFailure{"negative_cell_length", "5.4 6.5 7.6 90.0 95.0", "5.4 -6.5 7.6 90.0 95.0", edit_error::import_cell_or_matrix,
                   "The Cell line on line 6 gives b = -6.5: a cell length must be above 0!!"},
        // the matrix heading on the second-last line has no line for row 3
        SumFailure{"matrix_at_the_end", "                  0.0 0.0 0.3\nEnd of summary\n", "",
                   edit_error::import_varn_matrix_row,
                   "No found a correct values for UB parameters on line 7: \"Orienting matrix: 0.1 0.0 0.0\"!!"}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged copies of the two files that import as the undamaged ones, or
// with a box naming the line that lost its value.
struct VarnDamage {
    const char* name;
    bool crystal_file;                  // the *.crs file, else the *.sum file
    const char* from;                   // text of the file replaced by `to`
    const char* to;
    int code;                           // EDIT_ERROR: not 0, the open experiment stays
    // The boxes in the order they are shown; empty when the damage goes unnoticed.
    std::vector<std::string> boxes;
    // Runs on the record only when code is 0; nullptr skips it.
    void (*check)(const ExperimentRecord&);
};

class VarnDamaged : public VarnImport, public ::testing::WithParamInterface<VarnDamage> {};

TEST_P(VarnDamaged, GivesItsBoxOrTheUndamagedValues) {
    const VarnDamage& c = GetParam();
    fill_earlier_experiment();
    // crystal_file picks both the fixture and the importer, so one table covers both formats.
    if (c.crystal_file)
        IMPORT_VARN_CRS(ed, file("damaged.crs", replaced(kCrs, c.from, c.to)));
    else
        IMPORT_VARN_SUM(ed, file("damaged.sum", replaced(kSum, c.from, c.to)));
    EXPECT_EQ(ed.state.EDIT_ERROR, c.code);
    EXPECT_EQ(error_boxes(), c.boxes);
    // With a non-zero code, the record must still hold the earlier experiment, and check is not
    // run.
    if (c.code != 0) {
        expect_earlier_experiment();
        return;
    }
    if (c.check) c.check(rec);
}

void expect_sum_wavelength(const ExperimentRecord& r) { EXPECT_DOUBLE_EQ(r.WAVEL, 0.71073); }
// FACE_HKL is indexed component first, face second: the first face's h is 1 and the second's is
// -1, and [0][1] reads -1.
void expect_crs_faces(const ExperimentRecord& r) {
    ASSERT_EQ(r.NFACE_CARDS, 2);
    EXPECT_EQ(r.FACE_HKL[0][1], -1);
    EXPECT_DOUBLE_EQ(r.FACE_DIST[1], 60.0);
}

// In the crystal file, an unreadable FACE, CELL or ZERR line gives a box but the import goes on
// with code 0. Only the impossible angles give a code. In the two_points case, CELL[0] still being
// 0.0 shows that the whole CELL line, 8.1 included, was dropped.
INSTANTIATE_TEST_SUITE_P(
    Faults, VarnDamaged,
    ::testing::Values(
        // a label counts where it opens its line, not inside another line's text
        VarnDamage{"heading_naming_a_wavelength", false, "Data collection summary\n",
                   "Data collection summary, wavelength: 1.54\n", 0, {}, expect_sum_wavelength},
        VarnDamage{"tabs_around_the_label", false, "Wavelength      : 0.71073", "\tWavelength\t:\t0.71073", 0, {},
                   expect_sum_wavelength},
        VarnDamage{"remark_naming_absc", true, "ABSC 1 12.5", "REM ABSC not measured\nABSC 1 12.5", 0, {},
                   [](const ExperimentRecord& r) {
                       // The 12.5 of the real ABSC line, divided by ten; the REM line naming ABSC
                       // is passed over.
                       EXPECT_DOUBLE_EQ(r.MU, 1.25);
                       EXPECT_TRUE(r.MU_GIVEN);
                   }},
        VarnDamage{"tab_before_every_face", true, "FACE 1 0 0 50\nFACE -1 0 0 60", "\tFACE 1 0 0 50\n\tFACE\t-1 0 0 60",
                   0, {}, expect_crs_faces},
        VarnDamage{"lone_minus_in_a_face", true, "FACE -1 0 0 60", "FACE 0 1 - 40\nFACE -1 0 0 60", 0,
                   {"Line 11 holds a FACE line without its four numbers h k l and distance: \"FACE 0 1 - 40\". The "
                    "face is not imported: enter it on the Crystal Model page!!"},
                   expect_crs_faces},
        VarnDamage{"two_points_in_the_cell", true, "8.2 8.3", "8.2 8.3.1", 0,
                   {"The CELL line on line 2 holds a word that is not a number: \"CELL 1.54184 8.1 8.2 8.3.1 90 100 "
                    "90\". The line is not imported!!"},
                   [](const ExperimentRecord& r) { EXPECT_EQ(r.CELL[0], 0.0); }},
        VarnDamage{"z_not_whole", true, "ZERR 4 ", "ZERR 2.5 ", 0,
                   {"The ZERR line on line 3 gives Z = 2.5: Z, the number of formula units in the cell, must be a "
                    "whole number, and the value is not imported!!"},
                   [](const ExperimentRecord& r) { EXPECT_EQ(r.Z_UNITS, 0); }},
        VarnDamage{"angles_close_no_cell", true, "90 100 90", "170 170 170", edit_error::import_cell_or_matrix,
                   {"The CELL line on line 2 gives the angles alpha = 170, beta = 170 and gamma = 170 degrees, which "
                    "close no cell!!"},
                   nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The heading is the file's last line, with no newline and no rows after it. The import is refused
// with the row code; the box text is not compared.
TEST_F(VarnImport, MatrixOnTheLastLineIsRefusedWithoutReadingPastTheFile) {
    IMPORT_VARN_SUM(ed, file("a.sum", "Wavelength : 0.71073\nOrienting matrix: 0.1 0.0 0.0"));
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::import_varn_matrix_row);
}

TEST_F(VarnImport, CrystalFileOnItsOwnGivesEverything) {
    IMPORT_VARN_CRS(ed, file("a.crs", kCrs));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(error_boxes().empty());
    EXPECT_EQ(rec.DIFFRACTOMETER_CHOICE, 3);
    // The wavelength is the first number on the CELL line.
    EXPECT_DOUBLE_EQ(rec.WAVEL, 1.54184);
    expect_values(rec.CELL, {{8.1, 8.2, 8.3, 90, 100, 90}});
    EXPECT_TRUE(rec.UB_GIVEN);
    // OMAZ gives the third row, after OMAX and OMAY.
    expect_values(rec.UB[2], {{0.07, 0.08, 0.09}});
    // ABSC in cm-1, the record in mm-1
    EXPECT_DOUBLE_EQ(rec.MU, 1.25);
    EXPECT_TRUE(rec.MU_GIVEN);
    // Each SFAC symbol is followed by its UNIT count: Fe 2, Si 4.
    EXPECT_EQ(rec.CONTENTS, "Fe2 Si4");
    // ZERR as SHELX writes it: Z and six deviations
    EXPECT_EQ(rec.Z_UNITS, 4);
    EXPECT_TRUE(rec.CRYSTAL_ACTIVE);
    ASSERT_EQ(rec.NFACE_CARDS, 2);
    EXPECT_DOUBLE_EQ(rec.FACE_DIST[1], 60.0);
    EXPECT_EQ(rec.MODEL_CHOICE, 3);
}

TEST_F(VarnImport, CrystalFileAfterSummaryOnlyAddsTheCrystal) {
    IMPORT_VARN_SUM(ed, file("a.sum", kSum));
    // ZERR here has only five deviations after Z, and Z = 2 is still read.
    IMPORT_VARN_CRS(ed, file("a.crs", replaced(kCrs, "ZERR 4 0.001 0.001 0.001 0 0.01 0",
                                              "ZERR 2 0.001 0.001 0.001 0 0.01")),
                    false);
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    // The wavelength, cell, matrix and range of the summary stay, although the CELL line of the
    // crystal file gives 1.54184 and 8.1 8.2 8.3.
    EXPECT_DOUBLE_EQ(rec.WAVEL, 0.71073);
    expect_values(rec.CELL, {{5.4, 6.5, 7.6, 90, 95, 90}});
    expect_values(rec.UB[1], {{0.0, 0.2, 0.0}});
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MAX, 60.0);
    // Absorption, contents, Z and faces are taken from the crystal file.
    EXPECT_DOUBLE_EQ(rec.MU, 1.25);
    EXPECT_EQ(rec.CONTENTS, "Fe2 Si4");
    EXPECT_EQ(rec.Z_UNITS, 2);
    EXPECT_EQ(rec.NFACE_CARDS, 2);
}

TEST_F(VarnImport, CrystalFileFaceThatCannotBeReadIsNamedAndTheNextFaceKept) {
    IMPORT_VARN_CRS(ed, file("a.crs", replaced(kCrs, "FACE 1 0 0 50\n", "FACE 1 0 0 50\nFACE 0.5 1 0 40\n")));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(error_boxes(), std::vector<std::string>{
                                 "Line 11 holds a face whose Miller index 0.5 is not a whole number: "
                                 "\"FACE 0.5 1 0 40\". The face is not imported: enter it on the Crystal "
                                 "Model page!!"});
    ASSERT_EQ(rec.NFACE_CARDS, 2);
    EXPECT_EQ(rec.FACE_HKL[0][1], -1);
    EXPECT_DOUBLE_EQ(rec.FACE_DIST[1], 60.0);
}

TEST_F(VarnImport, WeakAbsorptionAndDisagreeingCountsLeaveTheCrystalOff) {
    std::string crs = replaced(kCrs, "ABSC 1 12.5", "ABSC 1 0.05");
    crs = replaced(crs, "SFAC Fe Si", "SFAC Fe Si O H");
    crs = replaced(crs, "UNIT 2 4", "UNIT 2 4 8");
    IMPORT_VARN_CRS(ed, file("a.crs", crs));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    // 0.05 divided by ten gives 0.005. The value is stored, but MU_GIVEN stays false.
    EXPECT_DOUBLE_EQ(rec.MU, 0.005);
    EXPECT_FALSE(rec.MU_GIVEN);
    // Four symbols against three UNIT counts leave the contents empty.
    EXPECT_EQ(rec.CONTENTS, "");
    EXPECT_FALSE(rec.CRYSTAL_ACTIVE);
}

TEST_F(VarnImport, MoreSymbolsThanTheFormulaHoldsAreRefused) {
    fill_earlier_experiment();
    // Eleven symbols: the import fails with the table-full code, one box, and the earlier
    // experiment kept.
    IMPORT_VARN_CRS(ed, file("a.crs", replaced(kCrs, "SFAC Fe Si", "SFAC C H N O F Na Mg Al Si P S")));
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::import_table_full);
    ASSERT_EQ(error_boxes().size(), 1u);
    expect_earlier_experiment();
}

TEST_F(VarnImport, MissingFilesShowTheVarnBox) {
    IMPORT_VARN_SUM(ed, missing_file());
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::import_no_line_read);
    IMPORT_VARN_CRS(ed, missing_file());
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::import_no_line_read);
    // Both importers show the same text, one box per call, and the two boxes accumulate.
    EXPECT_EQ(error_boxes(), std::vector<std::string>(2, "No lines were readen from Varn file!!"));
}

}  // namespace
}  // namespace kolvex::gui::test

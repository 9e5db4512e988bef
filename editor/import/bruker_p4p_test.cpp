// Bruker *.p4p import: the real SAINT files and small files of the plain layout.
#include <algorithm>
#include <string>

#include "import/import_test_support.h"
#include "import/importers.h"

namespace kolvex::gui::test {
namespace {

// An empty subclass, so that these tests group under their own suite name; ed, rec and the file
// and box helpers they use come from ImportTest.
class BrukerImport : public ImportTest {};

// The box import_p4p shows when holds_p4p_lines finds none of its eight keys and no line starting
// with FACE; the UTF-16, binary and carriage-return rows below expect it alone, with
// import_no_line_read.
const std::string kNothingRead =
    "Nothing could be read from the Bruker P4P file: it holds none of the lines TITLE, SOURCE, SAINGL, "
    "CELL, ORT1-ORT3, CHEM and FACE. Choose a P4P file written as plain text, one line per card!!";

// A file of the plain layout; `extra` lines go at its end.
std::string p4p(const std::string& extra = "") {
    return "FILEID SAINT        V7.68A  cellsample\n"
           "TITLE  cell of sample 7\n"
           "CHEM   C6 H12 O6\n"
           "CELL     5.4000    6.5000    7.6000   90.0000   95.0000   90.0000   265.0\n"
           "ORT1    1.0e-001  0.0  0.0\n"
           "ORT2    0.0  1.0e-001  0.0\n"
           "ORT3    0.0  0.0  1.0e-001\n"
           "SOURCE MO     0.71073   0.70930   0.71359   2.00000   50.00\n"
           "SAINGL       9073    2.0000   20.0000    0    0    0\n"
           "SAINGL       9073    1.5000   30.0000    1    0    0\n"
           "SAINGL       9073    2.5000   40.0000    1    1    1\n" +
           extra;
}

TEST_F(BrukerImport, RealMoFileGivesItsCrystal) {
    KOLVEX_NEEDS_REAL_FILES("p4p/DK_ST2_x02_0m.p4p");
    IMPORT_BRUKER_P4P(ed, real_file("p4p/DK_ST2_x02_0m.p4p"));
    // IMPORT_BRUKER_P4P clears EDIT_ERROR before it reads, so any code here comes from this import
    // alone.
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_TRUE(error_boxes().empty());
    EXPECT_EQ(ed.TITLE, "Integration of ST2-X02");
    // import_p4p sets the diffractometer choice 2 and IBL -2 1 3 itself, before any line is read,
    // so every P4P import gets them.
    EXPECT_EQ(rec.DIFFRACTOMETER_CHOICE, 2);
    EXPECT_EQ(rec.IBL, (std::array<int, 3>{-2, 1, 3}));
    EXPECT_EQ(rec.IWAVEL, 1);
    // The first number after the anode symbol, which read_wavelength cuts off; the file's other
    // numbers on SOURCE are not stored.
    EXPECT_DOUBLE_EQ(rec.WAVEL, 0.71073);
    // the SAINGL line flagged 1 0 0: theta 2.4579 to 27.0796, doubled
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MIN, 4.9158);
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MAX, 54.1592);
    expect_values(rec.CELL, {{16.6215, 16.4653, 28.8935, 90, 103.1794, 90}});
    EXPECT_TRUE(rec.UB_GIVEN);
    EXPECT_FALSE(rec.UBL_GIVEN);
    // The ORT rows go into UB as read, with no scaling, and UBL_GIVEN is always set false.
    EXPECT_DOUBLE_EQ(rec.UB[0][0], -3.0840961e-3);
    EXPECT_DOUBLE_EQ(rec.UB[2][2], 1.3373799e-3);
    // no blanks between the elements in the file
    EXPECT_EQ(rec.CONTENTS, "C91 H96 O20");
    // read_formula stores the formula but never a Z, so Z_UNITS stays 0 and its information box is
    // the only one the import shows.
    EXPECT_EQ(rec.Z_UNITS, 0);
    EXPECT_TRUE(rec.CRYSTAL_ACTIVE);
    EXPECT_FALSE(rec.MU_GIVEN);
    ASSERT_EQ(box_texts(BoxKind::Information).size(), 1u);
    EXPECT_NE(box_texts(BoxKind::Information)[0].find("not Z"), std::string::npos);
    // 17 FACE lines, distances in mm (CSIZE 0.073 x 0.132 x 0.221 mm)
    ASSERT_EQ(rec.NFACE_CARDS, 17);
    EXPECT_EQ(rec.FACE_HKL[0][0], 0);
    EXPECT_EQ(rec.FACE_HKL[1][0], 0);
    EXPECT_EQ(rec.FACE_HKL[2][0], -1);
    // A distance of 0.036 mm, times kMillimetresToMicrometres (1000), gives 36 micrometres.
    EXPECT_NEAR(rec.FACE_DIST[0], 36.0, 1e-9);
    EXPECT_EQ(rec.FACE_HKL[0][16], 1);
    EXPECT_EQ(rec.FACE_HKL[1][16], 2);
    EXPECT_EQ(rec.FACE_HKL[2][16], -1);
    EXPECT_NEAR(rec.FACE_DIST[16], 101.0, 1e-9);
    // Expected once faces are stored; the Cu file without faces below expects MODEL_CHOICE 0.
    EXPECT_EQ(rec.MODEL_CHOICE, 3);
    EXPECT_EQ(rec.NGRID, (std::array<int, 3>{4, 4, 4}));
    EXPECT_EQ(rec.IGRID, 0);
}

// Two real files are imported one after the other into the same editor.
TEST_F(BrukerImport, RealCuFilesGiveWavelengthRangeAndFormula) {
    KOLVEX_NEEDS_REAL_FILES("p4p/cu_BruecknerJK_153F40_0m.p4p", "p4p/Esser_JW255_test1.p4p");
    IMPORT_BRUKER_P4P(ed, real_file("p4p/cu_BruecknerJK_153F40_0m.p4p"));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_DOUBLE_EQ(rec.WAVEL, 1.54184);
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MIN, 5.0938);
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MAX, 157.7208);
    EXPECT_EQ(rec.CONTENTS, "C38 H38 O12");
    // No FACE lines: no faces, and MODEL_CHOICE 0 where the Mo file with faces gave 3.
    EXPECT_EQ(rec.NFACE_CARDS, 0);
    EXPECT_EQ(rec.MODEL_CHOICE, 0);

    // The second import runs on the editor the first one filled.
    IMPORT_BRUKER_P4P(ed, real_file("p4p/Esser_JW255_test1.p4p"));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    expect_values(rec.CELL, {{9.2063, 12.5548, 9.5319, 90, 99.0051, 90}});
    EXPECT_EQ(rec.CONTENTS, "C15 H8 O4");
    EXPECT_TRUE(error_boxes().empty());
}

TEST_F(BrukerImport, PlainLayoutGivesEveryValue) {
    IMPORT_BRUKER_P4P(ed, file("a.p4p", p4p("FACE   1 0 0   0.050\nFACE  -1 0 0   0.060\n")));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    // "cell" in the FILEID and TITLE lines does not hide the CELL line
    EXPECT_EQ(ed.TITLE, "cell of sample 7");
    // The seventh number on CELL, the volume, is read by GETNUM but not kept: only the first six
    // go into the cell.
    expect_values(rec.CELL, {{5.4, 6.5, 7.6, 90, 95, 90}});
    EXPECT_DOUBLE_EQ(rec.WAVEL, 0.71073);
    // the 0 0 0 line is passed over: 1.5 to 30 doubled
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MIN, 3.0);
    EXPECT_DOUBLE_EQ(rec.TWOTHETA_MAX, 60.0);
    // "1.0e-001" on ORT2 is read as 0.1.
    EXPECT_DOUBLE_EQ(rec.UB[1][1], 0.1);
    EXPECT_TRUE(rec.UB_GIVEN);
    EXPECT_EQ(rec.CONTENTS, "C6 H12 O6");
    ASSERT_EQ(rec.NFACE_CARDS, 2);
    EXPECT_EQ(rec.FACE_HKL[0][1], -1);
    EXPECT_NEAR(rec.FACE_DIST[1], 60.0, 1e-9);
}

// `chem` replaces the formula on the CHEM line; `contents` is the record's expected formula, and
// `active` whether the crystal page is switched on.
struct FormulaCase {
    const char* name;
    const char* chem;
    const char* contents;
    bool active;
};

class BrukerFormula : public BrukerImport, public ::testing::WithParamInterface<FormulaCase> {};

TEST_P(BrukerFormula, IsSplitIntoElementsForTheEngine) {
    const FormulaCase& c = GetParam();
    std::string text = p4p();
    // Nine characters: the length of "C6 H12 O6", the fixture's formula.
    text.replace(text.find("C6 H12 O6"), 9, c.chem);
    IMPORT_BRUKER_P4P(ed, file("f.p4p", text));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(rec.CONTENTS, c.contents);
    EXPECT_EQ(rec.CRYSTAL_ACTIVE, c.active);
    // The information box about the missing Z comes only when read_formula takes the formula; "?"
    // makes it return before storing anything or showing a box.
    EXPECT_EQ(box_texts(BoxKind::Information).size(), c.active ? 1u : 0u);
}

// The row names become the test names, so a failing row is named in the output.
INSTANTIATE_TEST_SUITE_P(
    Chem, BrukerFormula,
    ::testing::Values(
        // OS of C2H6OS is oxygen and sulfur, not osmium
        FormulaCase{"oxygen_sulfur_not_osmium", "C2H6OS", "C2 H6 O S", true},
        FormulaCase{"partly_blank", "C38 H38O12", "C38 H38 O12", true},
        FormulaCase{"two_letter_symbols_kept", "Fe2Cl3", "Fe2 Cl3", true},
        FormulaCase{"unknown", "?", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrukerImport, LowerCaseLineIsNoFaceAndAShortLineLosesOnlyItsOwnFace) {
    IMPORT_BRUKER_P4P(ed, file("a.p4p", p4p("FACE 1 0 0 0.05\n"
                                            "face 0 1 0 0.05\n"
                                            "FACE 0 0 1 0.05\n"
                                            "FACE 1 1 0\n"
                                            "FACE 0 0 -1 0.05\n")));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(error_boxes(), std::vector<std::string>{
                                 "Line 15 holds a FACE line without its four numbers h k l and distance: "
                                 "\"FACE 1 1 0\". The face is not imported: enter it on the Crystal "
                                 "Model page!!"});
    ASSERT_EQ(rec.NFACE_CARDS, 3);
    EXPECT_EQ(rec.FACE_HKL[2][2], -1);
}

TEST_F(BrukerImport, MatrixIsGivenOnlyWithAllThreeRows) {
    std::string without_ort2 = p4p();
    // Erases from "ORT2" up to "ORT3", which takes the whole ORT2 line with its line end.
    without_ort2.erase(without_ort2.find("ORT2"), without_ort2.find("ORT3") - without_ort2.find("ORT2"));
    IMPORT_BRUKER_P4P(ed, file("a.p4p", without_ort2));
    // A missing row is no error: read_orientation_matrix shows its box and returns true, so
    // EDIT_ERROR stays 0.
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(error_boxes(), std::vector<std::string>{
                                 "The P4P file holds no ORT2 line of the orientation matrix: the matrix "
                                 "is not imported. Enter it on the Experiment page!!"});
    EXPECT_FALSE(rec.UB_GIVEN);
    // ORT1 was read, but the rows are copied to UB only when all three were found, so nothing of
    // the matrix reaches the record.
    EXPECT_EQ(rec.UB[0][0], 0.0);

    // A file holding only CELL passes holds_p4p_lines through that key and is imported, though all
    // three matrix rows are missing.
    IMPORT_BRUKER_P4P(ed, file("b.p4p", "CELL 5 5 5 90 90 90\n"));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_FALSE(rec.UB_GIVEN);
}

// Fifty faces are the most the record is expected to take; a fifty-first makes the whole import
// fail with import_table_full.
TEST_F(BrukerImport, FiftyFacesFitAndFiftyOneAreRefused) {
    std::string faces;
    for (int i = 0; i < 50; ++i) faces += "FACE 1 0 0 0.05\n";
    IMPORT_BRUKER_P4P(ed, file("a.p4p", p4p(faces)));
    ASSERT_EQ(ed.state.EDIT_ERROR, 0);
    EXPECT_EQ(rec.NFACE_CARDS, 50);

    // Fills the editor first so that the failing import can be shown to leave the earlier
    // experiment as it was.
    fill_earlier_experiment();
    IMPORT_BRUKER_P4P(ed, file("b.p4p", p4p(faces + "FACE 0 1 0 0.05\n")));
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::import_table_full);
    ASSERT_EQ(error_boxes().size(), 1u);
    EXPECT_NE(error_boxes()[0].find("51 faces"), std::string::npos);
    expect_earlier_experiment();
}

// A fault made by swapping the first occurrence of `from` in the plain file for `to`; `boxes`
// lists the error boxes in the order they appear.
struct FailureCase {
    const char* name;
    const char* from;  // text of the plain file replaced by `to`
    const char* to;
    int code;
    std::vector<std::string> boxes;
};

class BrukerFailure : public BrukerImport, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BrukerFailure, ShowsItsBoxAndLeavesTheRecordsAsTheyWere) {
    const FailureCase& c = GetParam();
    std::string text = p4p();
    // Only the first occurrence is replaced, as std::string::find returns the first.
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    fill_earlier_experiment();
    IMPORT_BRUKER_P4P(ed, file("bad.p4p", text));
    EXPECT_EQ(ed.state.EDIT_ERROR, c.code);
    EXPECT_EQ(error_boxes(), c.boxes);
    // IMPORT_BRUKER_P4P runs the import through import_into_scratch, and every fault here is
    // expected to leave the earlier experiment untouched.
    expect_earlier_experiment();
}

// import_p4p calls read_twotheta_range even when read_wavelength failed, and read_cell returns
// nothing, so read_orientation_matrix runs after a cell fault. Each step sets EDIT_ERROR, so the
// code expected is the last step's, while every step's box is shown. A SOURCE card needs at least
// two numbers after its anode symbol, and a SAINGL card exactly six.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrukerFailure,
    ::testing::Values(
        FailureCase{"one_number_on_source", "0.71073   0.70930   0.71359   2.00000   50.00", "0.71073",
                    edit_error::import_wavelength,
                    {"No found a correct value for Wavelength on line 8: \"SOURCE MO     0.71073\"!!"}},
        // the 2theta search still runs after a wavelength fault
        FailureCase{"source_and_saingl_faults", "0.71073   0.70930   0.71359   2.00000   50.00\n"
                    "SAINGL       9073    2.0000   20.0000    0    0    0",
                    "0.71073\nSAINGL 9073 2.0 20.0 0 0",
                    edit_error::import_2theta_range,
                    {"No found a correct value for Wavelength on line 8: \"SOURCE MO     0.71073\"!!",
                     "No found a correct values for 2Theta range on line 9: \"SAINGL 9073 2.0 20.0 0 0\"!!"}},
        FailureCase{"five_numbers_on_saingl", "1.5000   30.0000    1    0    0", "1.5000   30.0000    1    0",
                    edit_error::import_2theta_range,
                    {"No found a correct values for 2Theta range on line 10: "
                     "\"SAINGL       9073    1.5000   30.0000    1    0\"!!"}},
        // a cell fault does not stop the import: the matrix fault is reported as well
        FailureCase{"five_cell_numbers_and_short_row", "90.0000   95.0000   90.0000   265.0\n"
                    "ORT1    1.0e-001  0.0  0.0\nORT2    0.0  1.0e-001  0.0",
                    "90.0000   95.0000\nORT1    1.0e-001  0.0  0.0\nORT2    0.0  1.0e-001",
                    edit_error::import_cell_or_matrix,
                    {"No found a correct values for Cell parameters on line 4: "
                     "\"CELL     5.4000    6.5000    7.6000   90.0000   95.0000\"!!",
                     "No found a correct value for second row of UB Matrix on line 6: "
                     "\"ORT2    0.0  1.0e-001\"!!"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- damaged copies of a small SAINT file -----------------------------------

// The fixture's fifth face line (line 15), the one the face rows damage.
constexpr const char* kFifthFace = "FACE      -1.00  2.00  1.00     0.071";

std::string with_fifth_face(const std::string& line) { return replaced(fixture("faces.p4p"), kFifthFace, line); }

std::string face_box(const std::string& what, const std::string& line) {
    return "Line 15 holds " + what + ": \"" + line +
           "\". The face is not imported: enter it on the Crystal Model page!!";
}
// The box for a fifth face line whose h, k, l and distance cannot all be read as numbers.
std::string unread_face(const std::string& line) {
    return face_box("a FACE line without its four numbers h k l and distance", line);
}

// A little-endian byte order mark, then each byte of the text followed by a zero byte, so no key
// of holds_p4p_lines appears as a run of plain letters.
std::string utf16(const std::string& text) {
    std::string out = "\xff\xfe";
    for (char c : text) out += std::string{c, '\0'};
    return out;
}

// The text with every `from` replaced by `to`.
std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
    // The search goes on past the text just put in, so a `to` that holds `from` is not scanned
    // again and the loop ends.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The fixture's CELL line, quoted in the box for a cell given twice.
constexpr const char* kCellLine = "CELL     5.4000    6.5000    7.6000   90.0000   95.0000   90.0000   265.0";
// The fixture's third matrix row, with its trailing blank and line end, so that removing it leaves
// no blank line behind.
constexpr const char* kOrt3Line = "ORT3    -5.8400000e-002  1.2000000e-002  1.3400000e-003 \n";
// The fixture's SAINGL line flagged 1 0 0: thetas 2.5 and 27.5, doubled, give the 5 and 55 that
// expect_fixture_range checks.
constexpr const char* kSaingl = "SAINGL       9073    2.5000   27.5000    1    0    0";

// The six cell values of kCellLine; its volume, 265.0, is not part of the cell.
void expect_fixture_cell(const ExperimentRecord& r) { expect_values(r.CELL, {{5.4, 6.5, 7.6, 90, 95, 90}}); }
void expect_fixture_range(const ExperimentRecord& r) {
    EXPECT_DOUBLE_EQ(r.TWOTHETA_MIN, 5.0);
    EXPECT_DOUBLE_EQ(r.TWOTHETA_MAX, 55.0);
}

// Rows whose code is not 0 leave `faces` unused, as the test then checks only that the earlier
// experiment stayed.
struct DamageCase {
    const char* name;
    std::string (*text)();            // the damaged copy of the fixture
    int code;                         // EDIT_ERROR after the import
    std::vector<std::string> boxes;   // the error boxes, in order
    int faces;                        // faces imported when the import goes through
    void (*check)(const ExperimentRecord&) = nullptr;  // what else the row is about
};

class BrukerDamage : public BrukerImport, public ::testing::WithParamInterface<DamageCase> {};

// Each row runs on an editor filled with an earlier experiment, so a failing row can show that
// nothing of the damaged file reached the record.
TEST_P(BrukerDamage, GivesItsBoxAndLosesNothingElse) {
    const DamageCase& c = GetParam();
    fill_earlier_experiment();
    IMPORT_BRUKER_P4P(ed, file("damaged.p4p", c.text()));
    EXPECT_EQ(ed.state.EDIT_ERROR, c.code);
    EXPECT_EQ(error_boxes(), c.boxes);
    if (c.code != 0) {
        expect_earlier_experiment();
        return;
    }
    // the faces after a damaged one are read: the file's last face is the last imported
    ASSERT_EQ(rec.NFACE_CARDS, c.faces);
    // Every row keeps the fixture's sixth face, 1 2 -1 at 101 micrometres; `faces` of 5 means only
    // the damaged fifth face was lost.
    const int last = c.faces - 1;
    EXPECT_EQ((std::array<int, 3>{rec.FACE_HKL[0][last], rec.FACE_HKL[1][last], rec.FACE_HKL[2][last]}),
              (std::array<int, 3>{1, 2, -1}));
    EXPECT_NEAR(rec.FACE_DIST[last], 101.0, 1e-9);
    if (c.check) c.check(rec);
}

// Face faults cost only their own face and keep EDIT_ERROR at 0, while a cell or matrix value that
// cannot be read, or a cell that cannot exist, ends the import with import_cell_or_matrix. A
// missing CELL line or matrix row gives a box but no error code. A SAINGL line whose first word is
// "-" is reported like a short one rather than ending the search.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrukerDamage,
    ::testing::Values(
        DamageCase{"as_written", [] { return fixture("faces.p4p"); }, 0, {}, 6},
        DamageCase{"word_for_distance", [] { return with_fifth_face("FACE      -1.00  2.00  1.00     abc"); }, 0,
                   {unread_face("FACE      -1.00  2.00  1.00     abc")}, 5},
        DamageCase{"nan_distance", [] { return with_fifth_face("FACE -1.00 2.00 1.00 NaN"); }, 0,
                   {unread_face("FACE -1.00 2.00 1.00 NaN")}, 5},
        DamageCase{"inf_distance", [] { return with_fifth_face("FACE -1.00 2.00 1.00 Inf"); }, 0,
                   {unread_face("FACE -1.00 2.00 1.00 Inf")}, 5},
        DamageCase{"decimal_comma", [] { return with_fifth_face("FACE -1.00 2.00 1.00 0,071"); }, 0,
                   {unread_face("FACE -1.00 2.00 1.00 0,071")}, 5},
        DamageCase{"plus_sign", [] { return with_fifth_face("FACE -1.00 2.00 1.00 +0.071"); }, 0,
                   {unread_face("FACE -1.00 2.00 1.00 +0.071")}, 5},
        // a face line is read whole, past column 80
        DamageCase{"past_column_80", [] { return with_fifth_face("FACE" + std::string(80, ' ') + "-1.00 2.00 1.00 0.071"); }, 0, {}, 6},
        DamageCase{"index_one_and_a_half", [] { return with_fifth_face("FACE -1.00 1.50 1.00 0.071"); }, 0,
                   {face_box("a face whose Miller index 1.5 is not a whole number", "FACE -1.00 1.50 1.00 0.071")}, 5},
        DamageCase{"index_just_below_one", [] { return with_fifth_face("FACE -1.00 0.99 1.00 0.071"); }, 0,
                   {face_box("a face whose Miller index 0.99 is not a whole number", "FACE -1.00 0.99 1.00 0.071")}, 5},
        DamageCase{"index_beyond_an_integer", [] { return with_fifth_face("FACE -1.00 1e308 1.00 0.071"); }, 0,
                   {face_box("a face whose Miller index 1e+308 is not a whole number", "FACE -1.00 1e308 1.00 0.071")}, 5},
        DamageCase{"distance_beyond_a_double", [] { return with_fifth_face("FACE -1.00 2.00 1.00 1e308"); }, 0,
                   {face_box("a face whose distance is too large", "FACE -1.00 2.00 1.00 1e308")}, 5},
        DamageCase{"no_cell_line", [] { return replaced(fixture("faces.p4p"),
                            "CELL     5.4000    6.5000    7.6000   90.0000   95.0000   90.0000   265.0 \n", ""); },
                   0, {"The P4P file holds no CELL line with the cell parameters: enter them on the Experiment page!!"}, 6},
        DamageCase{"cell_word", [] { return replaced(fixture("faces.p4p"), "5.4000", "abc"); },
                   edit_error::import_cell_or_matrix,
                   {"No found a correct values for Cell parameters on line 4: \"CELL     abc    6.5000    7.6000   "
                    "90.0000   95.0000   90.0000   265.0\"!!"}, 0},
        DamageCase{"cell_decimal_comma", [] { return replaced(fixture("faces.p4p"), "5.4000", "5,4000"); },
                   edit_error::import_cell_or_matrix,
                   {"No found a correct values for Cell parameters on line 4: \"CELL     5,4000    6.5000    7.6000   "
                    "90.0000   95.0000   90.0000   265.0\"!!"}, 0},
        DamageCase{"cell_plus_sign", [] { return replaced(fixture("faces.p4p"), "5.4000", "+5.4000"); },
                   edit_error::import_cell_or_matrix,
                   {"No found a correct values for Cell parameters on line 4: \"CELL     +5.4000    6.5000    7.6000   "
                    "90.0000   95.0000   90.0000   265.0\"!!"}, 0},
        DamageCase{"negative_cell_length", [] { return replaced(fixture("faces.p4p"), "6.5000", "-6.5000"); },
                   edit_error::import_cell_or_matrix,
                   {"The CELL line on line 4 gives b = -6.5: a cell length must be above 0!!"}, 0},
        DamageCase{"straight_cell_angle", [] { return replaced(fixture("faces.p4p"), "95.0000", "180.0000"); },
                   edit_error::import_cell_or_matrix,
                   {"The CELL line on line 4 gives beta = 180: a cell angle must lie between 0 and 180 degrees!!"}, 0},
        DamageCase{"no_third_matrix_row", [] { return replaced(fixture("faces.p4p"),
                            "ORT3    -5.8400000e-002  1.2000000e-002  1.3400000e-003 \n", ""); },
                   0, {"The P4P file holds no ORT3 line of the orientation matrix: the matrix is not imported. "
                       "Enter it on the Experiment page!!"}, 6},
        // words that only look like numbers
        DamageCase{"lone_minus_for_an_index", [] { return with_fifth_face("FACE -1.00 2.00 - 0.071"); }, 0,
                   {unread_face("FACE -1.00 2.00 - 0.071")}, 5},
        DamageCase{"lone_point_for_a_distance", [] { return with_fifth_face("FACE -1.00 2.00 1.00 ."); }, 0,
                   {unread_face("FACE -1.00 2.00 1.00 .")}, 5},
        DamageCase{"two_points_in_a_matrix_element", [] { return replaced(fixture("faces.p4p"), "1.3400000e-003", "1.2.3"); },
                   edit_error::import_cell_or_matrix,
                   {"No found a correct value for third row of UB Matrix on line 8: "
                    "\"ORT3    -5.8400000e-002  1.2000000e-002  1.2.3\"!!"}, 0},
        DamageCase{"exponent_without_digits_in_the_cell", [] { return replaced(fixture("faces.p4p"), "5.4000", "5e"); },
                   edit_error::import_cell_or_matrix,
                   {"No found a correct values for Cell parameters on line 4: \"CELL     5e    6.5000    7.6000   "
                    "90.0000   95.0000   90.0000   265.0\"!!"}, 0},
        DamageCase{"unreadable_first_saingl_number", [] { return replaced(fixture("faces.p4p"), "9073", "-"); },
                   edit_error::import_2theta_range,
                   {"No found a correct values for 2Theta range on line 10: "
                    "\"SAINGL       -    2.5000   27.5000    1    0    0\"!!"}, 0},
        // a tab separates words as a blank does
        DamageCase{"tab_before_every_face", [] { return replaced_all(fixture("faces.p4p"), "\nFACE", "\n\tFACE"); }, 0, {}, 6},
        DamageCase{"tab_before_cell", [] { return replaced(fixture("faces.p4p"), "\nCELL ", "\n\tCELL\t"); }, 0, {}, 6,
                   expect_fixture_cell},
        DamageCase{"tabs_in_saingl", [] { return replaced(fixture("faces.p4p"), kSaingl, "SAINGL\t9073\t2.5\t27.5\t1\t0\t0"); },
                   0, {}, 6, expect_fixture_range},
        // missing or doubled lines
        DamageCase{"no_matrix_line", [] {
                       // Removes all three matrix rows, so the box lists ORT1, ORT2 and ORT3 and
                       // speaks of lines, in the plural.
                       std::string t = replaced(fixture("faces.p4p"), kOrt3Line, "");
                       t = replaced(t, "ORT2    -1.9900000e-002 -4.1700000e-002 -2.5200000e-002 \n", "");
                       return replaced(t, "ORT1    -3.1000000e-003  4.2500000e-002 -2.5000000e-002 \n", "");
                   },
                   0, {"The P4P file holds no ORT1, ORT2 and ORT3 lines of the orientation matrix: the matrix is not "
                       "imported. Enter it on the Experiment page!!"}, 6,
                   [](const ExperimentRecord& r) { EXPECT_FALSE(r.UB_GIVEN); }},
        DamageCase{"cell_given_twice_differently", [] { return fixture("faces.p4p") + "CELL 5.5 6.5 7.6 90 95 90\n"; },
                   edit_error::import_cell_or_matrix,
                   {"The file gives the cell twice, with different values: on line 4 \"" + std::string(kCellLine) +
                    "\" and on line 17 \"CELL 5.5 6.5 7.6 90 95 90\". Nothing is imported: keep the one CELL line "
                    "that is right!!"}, 0},
        DamageCase{"cell_given_twice_alike", [] { return fixture("faces.p4p") + "CELL 5.4 6.5 7.6 90 95 90 265\n"; },
                   0, {}, 6, expect_fixture_cell},
        // angles that each lie between 0 and 180 degrees but close no cell
        DamageCase{"angles_close_no_cell",
                   [] { return replaced(fixture("faces.p4p"), "90.0000   95.0000   90.0000", "170 170 170"); },
                   edit_error::import_cell_or_matrix,
                   {"The CELL line on line 4 gives the angles alpha = 170, beta = 170 and gamma = 170 degrees, "
                    "which close no cell!!"}, 0},
        DamageCase{"angle_above_the_sum_of_the_others",
                   [] { return replaced(fixture("faces.p4p"), "90.0000   95.0000   90.0000", "30 40 100"); },
                   edit_error::import_cell_or_matrix,
                   {"The CELL line on line 4 gives the angles alpha = 30, beta = 40 and gamma = 100 degrees, "
                    "which close no cell!!"}, 0},
        // files of which nothing can be read: a box, and the experiment stays
        DamageCase{"utf16", [] { return utf16(fixture("faces.p4p")); }, edit_error::import_no_line_read,
                   {kNothingRead}, 0},
        DamageCase{"binary", [] { return std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\x03\0>\0", 16); }, edit_error::import_no_line_read,
                   {kNothingRead}, 0},
        DamageCase{"carriage_returns_only", [] {
                       // Turns every line end into a carriage return, so the text holds no '\n' at
                       // all; the test expects nothing to be read from it.
                       std::string t = fixture("faces.p4p");
                       std::replace(t.begin(), t.end(), '\n', '\r');
                       return t;
                   }, edit_error::import_no_line_read, {kNothingRead}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be read gets the message that import_p4p hands to load_lines, and the earlier
// experiment is expected to stay whole.
TEST_F(BrukerImport, MissingFileLeavesTheRecordsAlone) {
    fill_earlier_experiment();
    IMPORT_BRUKER_P4P(ed, missing_file());
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::import_no_line_read);
    EXPECT_EQ(error_boxes(), std::vector<std::string>{"No lines were readen from Bruker P4P file!!"});
    expect_earlier_experiment();
}

}  // namespace
}  // namespace kolvex::gui::test

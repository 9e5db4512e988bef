// Whatever the editor writes, the engine reads: every experiment the pages
// can produce is written, read by the engine's own experiment reader in this
// process and by the real engine program, and read back by the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "expfile/expfile_test_records.h"
#include "import/importers.h"
#include "free_format.h"
#include "input/input_test_support.h"
#include "kit/headless_kit.h"
#include "support/engine_dir.h"
#include "support/realdata.h"

namespace kolvex::gui::expfile {
namespace {

using testing::NamedExperiment;
using testing::page_experiments;

std::string file_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

std::vector<std::string> written(const Experiment& x) {
    const WrittenLines w = experiment_lines(x);
    EXPECT_FALSE(w.refusal) << w.refusal->message;
    return w.lines;
}

// Half a unit of the last decimal the card writes.
double written_to(int decimals) { return 0.5 * std::pow(10.0, -decimals) + 1e-12; }

std::vector<double> numbers_in(std::string_view text, int count) {
    std::vector<double> v(static_cast<std::size_t>(count), std::nan(""));
    rec::read_reals(text, v.data(), count);
    return v;
}

std::vector<double> point_numbers(const std::string& point) {
    const CardValues v = card_values(point, "rrr");
    return {v.value.at(0), v.value.at(1), v.value.at(2)};
}

int engine_model(int choice) {
    static const int types[] = {0, 3, 3, 1, 2, 5, 4};   // small beam becomes four corners
    return types[choice];
}

void expect_crystal(const ExperimentRecord& r, const Engine& e) {
    const auto& m = e.model;
    if (!r.CRYSTAL_ACTIVE) {
        EXPECT_EQ(m.MODEL_TYPE, r.MODEL_CHOICE == 1 ? 3 : 0);
        return;
    }
    EXPECT_EQ(m.MODEL_TYPE, engine_model(r.MODEL_CHOICE));
    // contents without Z (as a Bruker file gives them) weigh nothing: the engine warns and corrects nothing
    if (r.MU_GIVEN || r.Z_UNITS > 0) {
        EXPECT_EQ(m.IMU, 1);
    }
    if (r.MU_GIVEN) {
        EXPECT_NEAR(m.MU * 1000.0, r.MU, written_to(3));
    } else {
        EXPECT_EQ(e.chemistry.Z_UNITS, r.Z_UNITS);
    }
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(m.MODEL_ORIGIN[a], r.MODEL_ORIGIN[a], written_to(3));
    // without a model (an import without faces) no MODEL card carries the grid
    if (r.MODEL_CHOICE != 0 && r.MODEL_CHOICE != 1) {
        EXPECT_EQ(e.files.IGRID, r.IGRID);
        for (int a = 0; a < (r.MODEL_CHOICE == 6 ? 1 : 3); ++a) EXPECT_EQ(m.NGRID[a], r.NGRID[a]);
    }
    if (r.MODEL_CHOICE == 6) {
        EXPECT_NEAR(m.SPHERE_RADIUS, r.SPHERE_RADIUS, written_to(2));
    }
    const auto& store = e.faces.FACE_STORE;
    if (r.MODEL_CHOICE == 2 || r.MODEL_CHOICE == 3 || r.MODEL_CHOICE == 4) {
        ASSERT_EQ(static_cast<int>(store.size()) >= r.NFACE_CARDS, true);
        EXPECT_EQ(r.MODEL_CHOICE == 2 ? m.NCORNER : m.NFACE, r.NFACE_CARDS);
    }
    for (int i = 0; i < r.NFACE_CARDS; ++i) {
        std::vector<double> expected;
        if (r.MODEL_CHOICE == 3) {
            expected = {double(r.FACE_HKL[0][i]), double(r.FACE_HKL[1][i]), double(r.FACE_HKL[2][i]), r.FACE_DIST[i]};
        } else {
            for (int k = 0; k < (r.MODEL_CHOICE == 4 ? 3 : 1); ++k)
                for (double v : point_numbers(r.FACE_POINTS[k][i])) expected.push_back(v);
        }
        const auto read = numbers_in(store[i], static_cast<int>(expected.size()));
        for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(read[k], expected[k], written_to(3)) << store[i];
    }
}

void expect_cell(const ExperimentRecord& r, const DacRecord& d, const Engine& e) {
    const auto& c = e.dac;
    if (r.DAC_CRYSTAL_ACTIVE || (d.DAC_ACTIVE && r.DAC_CRYSTAL_ANVIL != 0)) {
        EXPECT_EQ(c.DAC_CRYSTAL_ANVIL, r.DAC_CRYSTAL_ANVIL);
        EXPECT_NEAR(c.DAC_CRYSTAL_THICKNESS, r.DAC_CRYSTAL_THICKNESS, written_to(2));
    }
    EXPECT_EQ(c.SMALLBEAM, d.SMALLBEAM ? 1 : 0);
    // type 0 is no cell to the engine, and the editor reads it back as no cell
    if (!d.DAC_ACTIVE || d.DAC_TYPE_CHOICE == 0) {
        EXPECT_EQ(c.DAC_TYPE, 0);
        return;
    }
    EXPECT_EQ(c.DAC_TYPE, d.DAC_TYPE_CHOICE == 2 ? 5 : d.DAC_TYPE_CHOICE);
    const double degree = std::numbers::pi / 180.0;
    EXPECT_NEAR(c.PSIMAX[0], d.OPEN_ANGLE[0] * degree, 1e-9);
    EXPECT_NEAR(c.PSIMAX[1], d.OPEN_ANGLE[d.OPEN_IDENTICAL ? 0 : 1] * degree, 1e-9);
    for (int side = 0; d.DAC_TYPE_CHOICE == 1 && side < 2; ++side) {
            const int s = d.ANVILS_IDENTICAL ? 0 : side;
            EXPECT_NEAR(c.TDIAMOND[side], d.ANVIL[0][s], written_to(2));
            EXPECT_NEAR(c.MU_DIA[side], d.ANVIL[1][s], written_to(3));
            if (!d.PLATES_ACTIVE) continue;
            const int p = d.PLATES_IDENTICAL ? 0 : side;
            EXPECT_NEAR(c.TBERYL[side], d.PLATE[0][p], written_to(2));
            EXPECT_NEAR(c.MU_BE[side], d.PLATE[1][p], written_to(3));
    }
    EXPECT_EQ(e.model.IGASKET, d.GASKET_ACTIVE && r.MODEL_CHOICE != 6 ? 1 : 0);
    if (d.GASKET_ACTIVE) {
        EXPECT_NEAR(c.GASKET_THICKNESS, d.GASKET_THICKNESS, written_to(2));
        EXPECT_NEAR(c.GASKET_RADIUS, d.GASKET_RADIUS, written_to(2));
        EXPECT_NEAR(c.GASKET_MU * 1000.0, d.GASKET_MU, written_to(2));
        EXPECT_NEAR(c.GASKET_FRACTION, d.GASKET_FRACTION, written_to(2));
    }
    if (d.MEDIUM_ACTIVE) {
        EXPECT_NEAR(c.MUMEDIA * 1000.0, d.MUMEDIA, written_to(4));
    }
    EXPECT_NEAR(c.PHIZERO, d.PHIZERO, written_to(2));
    if (d.DAC_TYPE_CHOICE != 2) return;
    if (std::fabs(d.ABSPSI_PAR[0]) > 0.001) {
        EXPECT_NEAR(c.ABSPSI_PAR[0], d.ABSPSI_PAR[0], written_to(2));
        EXPECT_NEAR(c.ABSPSI_PAR[1], d.ABSPSI_PAR[d.EPSILON_IDENTICAL ? 0 : 1], written_to(2));
    }
    // the table follows the curve, and the last of them decides
    EXPECT_EQ(c.NPSI, d.ABSPSI_ACTIVE ? d.NPSI : -1);
    for (int i = 0; d.ABSPSI_ACTIVE && i < d.NPSI; ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(c.PSIABS[i][k], d.PSIABS[d.ABSPSI_IDENTICAL && k == 2 ? 1 : k][i], written_to(3));
        }
    }
}

void expect_engine_reads(const Experiment& x, const Engine& e) {
    const ExperimentRecord& r = x.record;
    // the engine keeps the 74 columns of the title that stand within its 80-column card
    const std::size_t title_columns = std::min<std::size_t>(x.title.size(), card_columns - 6);
    EXPECT_EQ(e.model.TITLE.substr(0, title_columns), x.title.substr(0, title_columns));
    EXPECT_NEAR(e.cell.WAVEL, r.WAVEL, written_to(5));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.cell.PARITY[i], r.PARITY[i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.cell.IBL[i], r.IBL[i]);
    for (int i = 0; r.CELL[0] * r.CELL[1] * r.CELL[2] > 0.1 && i < 6; ++i)
        EXPECT_NEAR(e.cell.ACELL[i], r.CELL[i], written_to(i < 3 ? 5 : 3));
    EXPECT_EQ(e.cell.NUB, r.UB_GIVEN ? 3 : 0);
    // with Busing-Levy's own axes (1 2 3) the matrix is not turned
    if (r.UB_GIVEN && r.IBL == std::array<int, 3>{1, 2, 3}) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(e.cell.UB[i][j], r.UB[i][j] / (r.UBL_GIVEN ? r.WAVEL : 1.0),
                            written_to(5) / (r.UBL_GIVEN ? r.WAVEL : 1.0));
    }
    EXPECT_NEAR(e.model.SCALE, r.SCALE, written_to(3));
    EXPECT_NEAR(e.model.TWOTHETA_MIN, r.TWOTHETA_MIN, written_to(2));
    EXPECT_NEAR(e.model.TWOTHETA_MAX, r.TWOTHETA_MAX, written_to(2));
    EXPECT_NEAR(e.model.LESSTHAN, r.LESSTHAN, written_to(3));
    EXPECT_EQ(e.model.INTREJ, r.INTREJ_KEEP ? 0 : 1);
    EXPECT_EQ(e.model.NEGINT, r.NEGINT_CHOICE == 2 ? -1 : r.NEGINT_CHOICE == 3 ? 0 : 1);
    EXPECT_EQ(e.model.NEGSIG, r.NEGSIG_CHOICE == 2 ? -1 : 1);
    expect_crystal(r, e);
    expect_cell(r, x.dac, e);
}

// The editor reads its own file back to the same records: writing what it
// read gives the same file again.
void expect_editor_reads_back(const std::vector<std::string>& lines) {
    Experiment back;
    const auto failure = read_experiment_lines(lines, back);
    ASSERT_FALSE(failure) << failure->message;
    EXPECT_EQ(written(back), lines);
}

void expect_engine_reads(const Experiment& x, const std::vector<std::string>& lines) {
    ::kolvex::testing::ExperimentRun run;
    run.read(file_text(lines));
    EXPECT_FALSE(run.aborted()) << run.first_error() << "\n" << file_text(lines);
    expect_engine_reads(x, run.e);
}

// The file the engine reads to the experiment's values; the editor reads it
// back to records whose own file the engine reads to the same values again,
// and from there on writing and reading change nothing.
void expect_round_trip(const std::string& name, const Experiment& x) {
    SCOPED_TRACE(name);
    const auto lines = written(x);
    ASSERT_FALSE(lines.empty());
    expect_engine_reads(x, lines);
    Experiment back;
    const auto failure = read_experiment_lines(lines, back);
    ASSERT_FALSE(failure) << failure->message;
    const auto rewritten = written(back);
    expect_engine_reads(x, rewritten);
    expect_editor_reads_back(rewritten);
}

TEST(EngineReadsTheEditorsFiles, EveryModelAndEveryCell) {
    for (const NamedExperiment& n : page_experiments()) expect_round_trip(n.name, n.experiment);
}

TEST(EngineReadsTheEditorsFiles, ValuesTheOldFieldsCouldNotHold) {
    Experiment x = testing::base_experiment();
    testing::hkl_box(x.record);
    x.record.SCALE = 0.0004;
    x.record.FACE_HKL[0][0] = 100;
    x.record.FACE_HKL[0][1] = -100;
    x.record.FACE_DIST[0] = 12345.5;
    expect_round_trip("SmallScaleAndLargeIndices", x);

    Experiment y = testing::base_experiment();
    testing::corner_box(y.record);
    testing::user_type(y.dac);
    testing::psi_table(y.dac, false);
    y.dac.PSIABS[0][3] = 100.0;
    y.dac.PHIZERO = -179.5;
    y.record.SCALE = 12345.678;
    y.record.MU_GIVEN = false;
    y.record.CONTENTS = "C60";
    y.record.Z_UNITS = 1000;
    expect_round_trip("LargeScalePsiPhizeroAndZ", y);
}

// The reset records' file is the editor's own: it reads it back, while the
// engine needs the cell and the wavelength the pages add.
TEST(EngineReadsTheEditorsFiles, ResetRecords) {
    const auto lines = written(reset_experiment());
    EXPECT_EQ(lines.size(), 17u);
    Experiment back;
    EXPECT_FALSE(read_experiment_lines(lines, back));
    ::kolvex::testing::ExperimentRun run;
    run.read(file_text(lines));
    EXPECT_TRUE(run.aborted());
}

// The real engine program on every file: a run without any fatal error.
TEST(EngineProgramRunsTheEditorsFiles, EveryModelAndEveryCell) {
    for (const NamedExperiment& n : page_experiments()) {
        SCOPED_TRACE(n.name);
        ::kolvex::test::EngineDir dir;
        dir.write("exp.exp", file_text(written(n.experiment)));
        dir.write("in.int", "");
        dir.write_config({.exp = "exp.exp", .print = "run.prt", .input = "in.int", .output = "out.abs",
                          .inform = 1, .oform = 1});
        const auto result = dir.run();
        EXPECT_EQ(result.status, 0) << result.stderr_text;
        const std::string print = dir.read("run.prt");
        EXPECT_NE(print.find("INPUT DATA FILE"), std::string::npos) << print;
        EXPECT_EQ(print.find("FATAL ERROR"), std::string::npos) << print;
        EXPECT_EQ(dir.read("kolvex_error.log").find("FATAL ERROR"), std::string::npos);
    }
}

// Experiments imported from real instruments' files, written and read back.
TEST(EngineReadsTheEditorsFiles, ImportedFromRealInstrumentFiles) {
    namespace fs = std::filesystem;
    struct Import {
        const char* file;
        void (*import)(Editor&, const std::string&);
    };
    const Import imports[] = {{"p4p/DK_ST2_x02_0m.p4p", IMPORT_BRUKER_P4P},
                              {"p4p/Esser_JW255_test1.p4p", IMPORT_BRUKER_P4P},
                              {"p4p/cu_BruecknerJK_153F40_0m.p4p", IMPORT_BRUKER_P4P},
                              {"cif_od/timmy.cif_od", IMPORT_CIF_OD},
                              {"cif_od/sucrose.cif_od", IMPORT_CIF_OD}};
    for (const auto& i : imports) KOLVEX_NEEDS_REAL_FILES(i.file);
    int imported = 0;
    for (const auto& i : imports) {
        const fs::path file = kolvex::test::real_file(i.file);
        HeadlessKit kit;
        Editor ed(kit);
        i.import(ed, file.string());
        if (ed.state.EDIT_ERROR != 0 || ed.EXPERIMENT_RECORD.IWAVEL == 0) continue;
        ++imported;
        Experiment x{ed.TITLE, ed.EXPERIMENT_RECORD, ed.DAC_RECORD};
        expect_round_trip(i.file, x);
    }
    EXPECT_GT(imported, 0) << "no importer filled a record from the real instrument files";
}

}  // namespace
}  // namespace kolvex::gui::expfile

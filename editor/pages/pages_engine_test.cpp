// What the pages leave in the records after a check, written by the editor's
// writer and read by the engine's own experiment reader: no card of a crystal
// on an anvil survives once the crystal no longer sits on one, and a sphere
// gets no cell.
#include "expfile/experiment_text.h"
#include "input/input_test_support.h"
#include "pages/page_test_fixture.h"

namespace kolvex::gui::testing {
namespace {

class PagesToEngine : public PageTest {
protected:
    // The pages checked, the records written and read by the engine.
    ::kolvex::testing::ExperimentRun& checked_and_read() {
        VALIDATE_ALL_TABS(ed);
        EXPECT_EQ(ed.state.EDIT_ERROR, 0) << last_box();
        const expfile::WrittenLines w = expfile::experiment_lines({ed.TITLE, ed.EXPERIMENT_RECORD, ed.DAC_RECORD});
        EXPECT_FALSE(w.refusal) << w.refusal->message;
        for (const auto& l : w.lines) text += l + "\n";
        run.read(text);
        EXPECT_FALSE(run.aborted()) << run.first_error() << "\n" << text;
        return run;
    }
    void open_crystal_page() {
        fill_sample_experiment(ed);
        fill_pages();
        go_to(dlg::crystal_model);
    }
    ::kolvex::testing::ExperimentRun run;
    std::string text;
};

TEST_F(PagesToEngine, TheCrystalOnItsAnvilReachesTheEngine) {
    open_crystal_page();
    EXPECT_EQ(checked_and_read().e.dac.DAC_CRYSTAL_ANVIL, 2);
}

TEST_F(PagesToEngine, UntickingCrystalOnDacLeavesNoDacCrystalCard) {
    open_crystal_page();
    kit.user_switch_tab(dlg::crystal_model, 1019, dlg::dac_crystal);
    pump();
    kit.user_click(dlg::dac_crystal, 1114);
    pump();
    EXPECT_EQ(checked_and_read().e.dac.DAC_CRYSTAL_ANVIL, 0);
    EXPECT_EQ(text.find("DAC CRYSTAL"), std::string::npos);
}

// The crystal on its anvil stays with the filled gasket, which has no page
// for it; the small beam goes with its model.
TEST_F(PagesToEngine, AModelWithoutAnAnvilPageKeepsTheDacCrystalButNotTheSmallBeam) {
    open_crystal_page();
    kit.user_choose(dlg::crystal_model, 1123, 1);  // small beam first
    pump();
    kit.user_type(dlg::dac_crystal, 1070, "0 0 0");
    go_to(dlg::dac);
    ASSERT_TRUE(ed.DAC_RECORD.SMALLBEAM);
    go_to(dlg::crystal_model);
    kit.user_choose(dlg::crystal_model, 1123, 5);  // then the filled gasket
    pump();
    const auto& e = checked_and_read().e;
    EXPECT_EQ(e.dac.SMALLBEAM, 0);
    EXPECT_EQ(e.dac.DAC_CRYSTAL_ANVIL, 2);  // the sample's anvil
    EXPECT_EQ(e.model.MODEL_TYPE, 5);
}

TEST_F(PagesToEngine, ASphereGetsNoCellEvenWithTheDacBoxTicked) {
    open_crystal_page();
    kit.user_choose(dlg::crystal_model, 1123, 6);
    pump();
    kit.user_type(dlg::sphere, 1053, "40");
    const auto& e = checked_and_read().e;
    EXPECT_EQ(e.model.MODEL_TYPE, 4);
    EXPECT_EQ(e.dac.DAC_TYPE, 0);
    EXPECT_TRUE(kit.get_check(dlg::dac, 1095));  // the page keeps its box; the record does not
}

}  // namespace
}  // namespace kolvex::gui::testing

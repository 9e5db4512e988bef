// The menu commands against the scripted kit: the menu states each command
// leaves, what Cancel and failures leave alone, the summary-file flag, help
// topics, printing, viewing and the About box.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "kit/headless_kit.h"
#include "support/temp_dir.h"
#include "shell/commands.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace kolvex::gui {
namespace {

namespace fs = std::filesystem;

using MenuRow = std::array<int, 7>;  // New, Close, Open, Save, Print, View files, Run

// The editor's main window opened as at start-up, with KOLVEX naming a
// temporary installation directory.
class MainWindowOpen : public ::testing::Test {
protected:
    test::TempDir tmp{"commands"};
    fs::path dir = tmp.path();
    HeadlessKit kit;
    Editor ed{kit};

    void SetUp() override {
        setenv("KOLVEX", dir.c_str(), 1);
        GET_INSTALL_DIRECTORY(ed);
        OPEN_MAIN_WINDOW(ed);
        SET_MENU_STATES(ed, menu_state_table(1));
        kit.set_field_state(dlg::main, main_dialog::tab_control, FieldState::Hidden);
    }
};

class Commands : public MainWindowOpen {
protected:

    // The user chooses the command: only an enabled one can be chosen. A new
    // experiment gets a cell, as a user would type it, so that its pages pass
    // their checks.
    void command(int id) {
        ASSERT_TRUE(kit.command_enabled(id)) << "command " << id << " is disabled";
        ed.state.EVENT_TYPE = static_cast<int>(EventType::Command);
        ed.state.EVENT_MESSAGE.fill(0);
        ed.state.EVENT_MESSAGE[0] = dlg::main;
        ed.state.EVENT_MESSAGE[1] = id;
        MENU_COMMAND(ed);
        if (id == cmd::new_file) type_cell();
        // The makers' files give the formula without Z, which the user types.
        if ((id == cmd::import_bruker || id == cmd::import_rigaku) && experiment_shown())
            kit.put_text(dlg::crystal_model, formula_units_field, "4");
    }
    void type_cell() {
        const char* cell[] = {"5.0", "6.0", "7.0", "90.0", "90.0", "90.0"};
        for (int c = 1; c <= 6; ++c) kit.grid_put_text(dlg::experiment, cell_grid, c, 1, cell[c - 1]);
    }
    // Instrument files the importers accept: small files in each maker's
    // layout, written here.
    std::string instrument_file(const std::string& kind) {
        const std::string name = path("x." + kind);
        std::ofstream f(name);
        if (kind == "p4p")
            f << "FILEID SAINT        V7.68A  x\nTITLE  x\nCHEM   C6 H12 O6\n"
                 "CELL     5.0000    6.0000    7.0000   90.0000   90.0000   90.0000   210.0\n"
                 "ORT1    1.0e-001  0.0  0.0\nORT2    0.0  1.0e-001  0.0\nORT3    0.0  0.0  1.0e-001\n"
                 "SOURCE MO     0.71073   0.70930   0.71359   2.00000   50.00\n"
                 "SAINGL       9073    2.0000   30.0000    1    0    0\n"
                 "FACE   1 0 0 0.050\nFACE  -1 0 0 0.050\nFACE   0 1 0 0.040\nFACE   0 -1 0 0.040\n"
                 "FACE   0 0 1 0.030\nFACE   0 0 -1 0.030\n";
        else if (kind == "cif_od")
            f << "data_x\n_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 7.0\n_cell_angle_alpha 90\n"
                 "_cell_angle_beta 90\n_cell_angle_gamma 90\n_diffrn_radiation_wavelength 0.71073\n"
                 "_diffrn_reflns_theta_min 2.0\n_diffrn_reflns_theta_max 30.0\n"
                 "_diffrn_orient_matrix_UB_11 0.1\n_diffrn_orient_matrix_UB_12 0\n_diffrn_orient_matrix_UB_13 0\n"
                 "_diffrn_orient_matrix_UB_21 0\n_diffrn_orient_matrix_UB_22 0.1\n_diffrn_orient_matrix_UB_23 0\n"
                 "_diffrn_orient_matrix_UB_31 0\n_diffrn_orient_matrix_UB_32 0\n_diffrn_orient_matrix_UB_33 0.1\n"
                 "_chemical_oxdiff_formula 'C6 H12 O6'\n";
        else if (kind == "sum" || kind == "SUM")
            f << "Wavelength: 0.71073\n2Theta range: 4.00 - 60.00\nCell: 5.0 6.0 7.0 90.0 90.0 90.0\n"
                 "Orienting matrix: 0.1 0.0 0.0\n0.0 0.1 0.0\n0.0 0.0 0.1\n";
        else
            f << "TITL x\nCELL 0.71073 5.0 6.0 7.0 90.0 90.0 90.0\nZERR 4 0 0 0 0 0 0\nSFAC C H\nUNIT 8 8\n";
        return name;
    }
    static constexpr int cell_grid = 1035;
    static constexpr int title_field = 1080;
    static constexpr int formula_units_field = 1039;
    void help_key() {
        ed.state.EVENT_MESSAGE.fill(0);
        ed.state.EVENT_MESSAGE[0] = dlg::main;
        ed.state.EVENT_MESSAGE[1] = help_button;
        PUSH_BUTTON(ed);
    }
    MenuRow menu() const {
        MenuRow row{};
        for (std::size_t k = 0; k < MENU_ITEMS.size(); ++k) row[k] = kit.command_enabled(MENU_ITEMS[k]) ? 1 : 0;
        return row;
    }
    bool experiment_shown() const {
        return kit.field_state(dlg::main, main_dialog::tab_control) == FieldState::Enabled;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // True once the experiment-file writer really writes files.
    bool writer_writes() {
        const std::string probe = path("probe.exp");
        kit.answer_file(probe);
        command(cmd::new_file);
        command(cmd::save_as);
        const bool wrote = fs::exists(probe);
        fs::remove(probe);
        return wrote;
    }
};

TEST_F(Commands, MenuStatesAfterEachCommand) {
    struct Step {
        const char* what;
        int command;
        std::optional<std::string> file;  // the answer to the command's file chooser
        MenuRow expected;
    };
    const std::string exp = path("a.exp");
    const Step steps[] = {
        {"New", cmd::new_file, {}, {0, 1, 1, 1, 0, 0, 1}},
        {"Save As", cmd::save_as, exp, {1, 1, 1, 0, 1, 1, 1}},
        {"Close", cmd::close, {}, {1, 0, 1, 0, 0, 0, 1}},
        {"Open", cmd::open, exp, {1, 1, 1, 0, 1, 1, 1}},
        {"Import Bruker", cmd::import_bruker, instrument_file("p4p"), {0, 1, 1, 1, 0, 0, 1}},
        {"Save, asking a name", cmd::save, path("b.exp"), {1, 1, 1, 0, 1, 1, 1}},
        {"Import Varn", cmd::import_varn, instrument_file("sum"), {0, 1, 1, 1, 0, 0, 1}},
        {"Close with changes, asking a name", cmd::close, path("c.exp"), {1, 0, 1, 0, 0, 0, 1}},
        {"Import Rigaku", cmd::import_rigaku, instrument_file("cif_od"), {0, 1, 1, 1, 0, 0, 1}},
        {"Exit of the Run dialog", cmd::run, {}, {0, 1, 1, 1, 0, 1, 1}},
    };
    EXPECT_EQ(menu(), (MenuRow{1, 0, 1, 0, 0, 0, 1})) << "start";
    for (const Step& s : steps) {
        if (s.file) kit.answer_file(*s.file);
        if (s.command == cmd::run) {
            // The click on "Exit" is queued before the dialog opens: the
            // dialog is shown once so that the script can reach its button.
            kit.load_dialog(dlg::run);
            kit.show_dialog(dlg::run);
            kit.user_push(dlg::run, 1071);
        }
        command(s.command);
        EXPECT_EQ(menu(), s.expected) << s.what;
        // Save As has an experiment to write exactly when Close has one to close
        EXPECT_EQ(kit.command_enabled(cmd::save_as), s.expected[1] == 1) << s.what;
    }
    // Boxes may show: the importers' notes on what the files lack.
}

TEST_F(Commands, CancelChangesNothing) {
    struct Case {
        const char* what;
        int command;
    };
    const Case cases[] = {{"Open", cmd::open},
                          {"Save As", cmd::save_as},
                          {"Save without a name", cmd::save},
                          {"Close with changes and no name", cmd::close},
                          {"Import Rigaku", cmd::import_rigaku},
                          {"Import Varn", cmd::import_varn},
                          {"Import Bruker", cmd::import_bruker}};
    command(cmd::new_file);
    ed.state.SUM_FILE_READ = true;
    kit.put_text(dlg::experiment, title_field, "kept");
    for (const Case& c : cases) {
        const MenuRow before = menu();
        const std::string status = kit.status[2];
        kit.answer_file(std::nullopt);
        command(c.command);
        EXPECT_EQ(ed.state.CURRENT_EXP_FILE, "") << c.what;
        EXPECT_TRUE(ed.state.FILE_MODIFIED) << c.what;
        EXPECT_TRUE(ed.state.SUM_FILE_READ) << c.what;
        EXPECT_EQ(kit.get_text(dlg::experiment, title_field), "kept") << c.what;
        EXPECT_EQ(menu(), before) << c.what;
        EXPECT_EQ(kit.status[2], status) << c.what;
        EXPECT_TRUE(experiment_shown()) << c.what;
    }
    EXPECT_TRUE(kit.boxes.empty());
}

TEST_F(Commands, SummaryFileFlagIsClearedByEverythingButAnotherVarnImport) {
    struct Action {
        int command;
        std::optional<std::string> file;
    };
    struct Case {
        const char* what;
        std::vector<Action> after_the_sum;
        bool still_set;
    };
    const Case cases[] = {
        {"a *.crs import adds to the *.sum", {{cmd::import_varn, instrument_file("crs")}}, true},
        {"Close", {{cmd::close, path("a.exp")}}, false},
        {"New", {{cmd::save_as, path("a.exp")}, {cmd::new_file, {}}}, false},
        {"Open", {{cmd::open, path("a.exp")}}, false},
        {"Import Bruker", {{cmd::import_bruker, instrument_file("p4p")}}, false},
        {"Import Rigaku", {{cmd::import_rigaku, instrument_file("cif_od")}}, false},
    };
    for (const Case& c : cases) {
        kit.answer_file(instrument_file("SUM"));  // the extension in any case
        command(cmd::import_varn);
        ASSERT_TRUE(ed.state.SUM_FILE_READ) << c.what;
        for (const Action& a : c.after_the_sum) {
            if (a.file) kit.answer_file(*a.file);
            command(a.command);
        }
        EXPECT_EQ(ed.state.SUM_FILE_READ, c.still_set) << c.what;
    }
}

TEST_F(Commands, VarnFileOfAnotherKindIsRefusedWithABox) {
    kit.answer_file(path("x.v2/cell"));  // a "." in a directory is no extension
    command(cmd::import_varn);
    ASSERT_EQ(kit.boxes.size(), 1u);
    EXPECT_EQ(kit.boxes[0].kind, BoxKind::Error);
    EXPECT_FALSE(experiment_shown());
    EXPECT_FALSE(ed.state.FILE_MODIFIED);
}

TEST_F(Commands, AfterImportTheExperimentHasNoFileAndIsShown) {
    command(cmd::new_file);
    kit.answer_file(path("a.exp"));
    command(cmd::save_as);
    kit.answer_file(instrument_file("p4p"));
    command(cmd::import_bruker);
    EXPECT_EQ(ed.state.CURRENT_EXP_FILE, "");
    EXPECT_TRUE(ed.state.FILE_MODIFIED);
    EXPECT_EQ(kit.status[2], " ---- Not File defined ----");
    EXPECT_TRUE(experiment_shown());
    EXPECT_EQ(kit.current_tab(dlg::main, main_dialog::tab_control), dlg::diffractometer);
}

TEST_F(Commands, CloseHidesTheExperimentAndBlanksTheStatus) {
    command(cmd::new_file);
    kit.answer_file(path("a.exp"));
    command(cmd::save_as);
    command(cmd::close);  // nothing changed: nothing asked, nothing written
    EXPECT_FALSE(experiment_shown());
    EXPECT_EQ(kit.field_state(dlg::main, main_dialog::picture), FieldState::Enabled);
    EXPECT_EQ(kit.status[2], " ");
    EXPECT_EQ(kit.file_requests.size(), 1u);
    EXPECT_FALSE(kit.command_enabled(cmd::save_as));  // the closed experiment is not written again
}

TEST_F(Commands, PrintWritesThenPrintsTheCurrentFileOnly) {
    command(cmd::new_file);
    EXPECT_FALSE(kit.command_enabled(cmd::print));
    kit.answer_file(path("p.exp"));
    command(cmd::save_as);
    ed.state.FILE_MODIFIED = true;
    command(cmd::print);
    ASSERT_EQ(kit.printed_files.size(), 1u);
    EXPECT_EQ(kit.printed_files[0], path("p.exp"));
    EXPECT_TRUE(ed.state.FILE_MODIFIED);  // printing is not saving
}

TEST_F(Commands, ExitEndsWithoutWritingOrAsking) {
    command(cmd::new_file);
    command(cmd::exit);
    EXPECT_EQ(ed.state.EDIT_ERROR, edit_error::end_program);
    EXPECT_TRUE(kit.file_requests.empty());
    EXPECT_TRUE(kit.boxes.empty());
}

TEST_F(Commands, HelpOpensTheTopicOfWhatIsInFront) {
    const std::string help = fs::canonical(dir).string() + "/kolvex.html";
    help_key();
    command(cmd::new_file);
    struct Case { int page; int topic; };
    for (const Case& c : {Case{dlg::diffractometer, 8}, Case{dlg::experiment, 9}, Case{dlg::crystal_model, 10},
                          Case{dlg::dac, 11}}) {
        kit.set_current_tab(dlg::main, main_dialog::tab_control, c.page);
        help_key();
    }
    command(cmd::help);
    kit.load_dialog(dlg::run);  // shown once so that the script can reach it
    kit.show_dialog(dlg::run);
    kit.user_ask_help(dlg::run);
    kit.user_push(dlg::run, 1071);
    command(cmd::run);
    ASSERT_EQ(kit.help_requests.size(), 7u);
    const int expected[] = {48, 8, 9, 10, 11, 0, 101};
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(kit.help_requests[k].topic, expected[k]);
        EXPECT_EQ(kit.help_requests[k].file, help);
    }
}

TEST_F(Commands, ViewerAndAboutBox) {
    command(cmd::new_file);
    kit.answer_file(path("run.exp"));
    command(cmd::save_as);
    kit.answer_file(path("run.prt"));
    command(cmd::view_files);
    ASSERT_EQ(kit.viewed_files.size(), 1u);
    EXPECT_EQ(kit.viewed_files[0], path("run.prt"));
    EXPECT_EQ(kit.viewer_titles[0], "KolvexGUI Editor");
    EXPECT_EQ(kit.file_requests.back().filter, "Kolvex Files (*.cif, *.exp, *.log, *.prt)|*.cif; *.exp; *.log; *.prt|");

    command(cmd::about);
    EXPECT_EQ(kit.modal_dialogs, std::vector<int>{dlg::about});
    EXPECT_FALSE(kit.dialog_loaded(dlg::about));
}

TEST_F(Commands, ChooseFileModes) {
    kit.answer_file(path("x.exp  "));
    EXPECT_EQ(CHOOSE_FILE(ed, "F (*.x)|*.x|  ", "LoAdIng", "T  "), path("x.exp  "));
    EXPECT_EQ(kit.file_requests.back().kind, FileDialogKind::Open);
    EXPECT_EQ(kit.file_requests.back().filter, "F (*.x)|*.x|");
    EXPECT_EQ(kit.file_requests.back().title, "T");
    kit.answer_file(std::nullopt);
    EXPECT_EQ(CHOOSE_FILE(ed, "F", "save", "T"), "");
    EXPECT_EQ(kit.file_requests.back().kind, FileDialogKind::Save);
    EXPECT_EQ(CHOOSE_FILE(ed, "F", "view", "T"), "");
    EXPECT_EQ(kit.file_requests.size(), 2u);
}

// --- failures of the experiment-file reader and writer ------------------------------------------

TEST_F(Commands, FailedOpenKeepsTheFileNameAndTheExperiment) {
    ASSERT_TRUE(writer_writes());
    const std::string good = path("probe.exp");
    kit.answer_file(good);
    command(cmd::save_as);
    const MenuRow before = menu();
    kit.answer_file(path("missing.exp"));
    command(cmd::open);
    EXPECT_EQ(ed.state.CURRENT_EXP_FILE, good);
    EXPECT_EQ(menu(), before);
    EXPECT_EQ(kit.status[2], good);
    EXPECT_FALSE(kit.boxes.empty());
}

TEST_F(Commands, FailedWriteChangesNeitherNameNorSavedState) {
    ASSERT_TRUE(writer_writes());
    const std::string unwritable = path("a_directory");
    fs::create_directories(unwritable);
    struct Case { const char* what; int command; };
    command(cmd::new_file);
    for (const Case& c : {Case{"Save", cmd::save}, Case{"Save As", cmd::save_as}, Case{"Close", cmd::close}}) {
        const MenuRow before = menu();
        kit.answer_file(unwritable);
        command(c.command);
        EXPECT_EQ(ed.state.CURRENT_EXP_FILE, "") << c.what;
        EXPECT_TRUE(ed.state.FILE_MODIFIED) << c.what;
        EXPECT_EQ(menu(), before) << c.what;
        EXPECT_TRUE(experiment_shown()) << c.what;
    }
    // Print after a failed write prints nothing.
    ed.state.CURRENT_EXP_FILE = unwritable;
    kit.set_command_enabled(cmd::print, true);
    command(cmd::print);
    EXPECT_TRUE(kit.printed_files.empty());
}

// Save As onto a name that is, or whose links lead to, something other than
// a regular file is refused with a box, and the node stays what it was: the
// save goes through a temporary file and a rename, which would put a regular
// file in the node's place (for an editor run as root, in /dev too). A link to
// a regular file is saved through: the file it leads to takes the text and the
// link stays.
TEST_F(Commands, SaveAsOntoANodeThatIsNoRegularFileIsRefused) {
    ASSERT_TRUE(writer_writes());
    const fs::path nodes = dir / "nodes";
    fs::create_directories(nodes / "a_directory");
    ASSERT_EQ(::mkfifo((nodes / "a_pipe").c_str(), 0644), 0);
    // A null device of its own where the system lets this process make one,
    // else the system's (that a process which cannot make nodes cannot replace).
    fs::path device = nodes / "a_null_device";
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) device = "/dev/null";
    fs::create_symlink(device, dir / "to_device.exp");
    fs::create_symlink(nodes / "a_pipe", dir / "to_pipe.exp");
    fs::create_symlink(nodes / "a_directory", dir / "to_directory.exp");
    fs::create_symlink(dir / "to_device.exp", dir / "to_link_to_device.exp");
    struct Case {
        const char* what;
        fs::path name;
        fs::file_type kept;
    };
    const Case cases[] = {
        {"link to a device", dir / "to_device.exp", fs::file_type::character},
        {"link to a link to a device", dir / "to_link_to_device.exp", fs::file_type::character},
        {"device", device, fs::file_type::character},
        {"link to a pipe", dir / "to_pipe.exp", fs::file_type::fifo},
        {"pipe", nodes / "a_pipe", fs::file_type::fifo},
        {"link to a directory", dir / "to_directory.exp", fs::file_type::directory},
    };
    command(cmd::new_file);
    for (const Case& c : cases) {
        kit.boxes.clear();
        const fs::file_type link_type = fs::symlink_status(c.name).type();
        kit.answer_file(c.name.string());
        command(cmd::save_as);
        ASSERT_EQ(kit.boxes.size(), 1u) << c.what;
        EXPECT_EQ(kit.boxes[0].kind, BoxKind::Error) << c.what;
        EXPECT_EQ(kit.boxes[0].title, "Error Message") << c.what;
        EXPECT_EQ(kit.boxes[0].text.rfind("Experimental file could not openned for saving (the name ", 0), 0u)
            << c.what << ": " << kit.boxes[0].text;
        EXPECT_EQ(fs::symlink_status(c.name).type(), link_type) << c.what;
        EXPECT_EQ(fs::status(c.name).type(), c.kept) << c.what;
        EXPECT_EQ(ed.state.CURRENT_EXP_FILE, "") << c.what;
        EXPECT_TRUE(ed.state.FILE_MODIFIED) << c.what;
    }
    // nothing made beside the nodes or the links
    for (const fs::path& folder : {dir, nodes})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".kolvex-"), std::string::npos) << entry.path();

    const fs::path saved = nodes / "saved.exp";
    std::ofstream(saved) << "TITLE old\n";
    fs::create_symlink(saved, dir / "to_file.exp");
    kit.boxes.clear();
    kit.answer_file(path("to_file.exp"));
    command(cmd::save_as);
    EXPECT_TRUE(kit.boxes.empty());
    EXPECT_TRUE(fs::is_symlink(dir / "to_file.exp"));
    std::ifstream back(saved);
    const std::string text((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("# Diffractometer Information"), std::string::npos) << text;
    EXPECT_EQ(ed.state.CURRENT_EXP_FILE, path("to_file.exp"));
}

// The name the chooser gives is the file Save As, Save, Close and Open use
// and the status bar shows: blanks and tabs at its ends belong to it, and the
// user's file of the trimmed name stays as it was. A link that leads to no
// file or round in a loop, and a name that leaves no room for the hidden
// temporary file, are refused with a box that gives the reason, and nothing
// on disk changes.
TEST_F(Commands, EveryCommandUsesTheChosenNameAsItIs) {
    ASSERT_TRUE(writer_writes());
    const std::string other = "# the user's other file\n";
    for (const char* name : {"lead.exp", "trail.exp"}) std::ofstream(path(name)) << other;
    fs::create_symlink(dir / "nowhere.exp", dir / "dangling.exp");
    fs::create_symlink(dir / "loop_b.exp", dir / "loop_a.exp");
    fs::create_symlink(dir / "loop_a.exp", dir / "loop_b.exp");
    const std::string long_name(250, 'n');
    struct Case {
        const char* what;
        std::string chosen;
        const char* refusal;  // nullptr: saved under the chosen name
    };
    const Case cases[] = {
        {"a leading blank", path(" lead.exp"), nullptr},
        {"a leading tab", path("\tlead.exp"), nullptr},
        {"a trailing blank", path("trail.exp "), nullptr},
        {"a trailing tab", path("trail.exp\t"), nullptr},
        {"blanks at both ends", path(" trail.exp  "), nullptr},
        {"a link to no file", path("dangling.exp"), "the name is a link that leads to no file"},
        {"a loop of links", path("loop_a.exp"), "the name's links lead round in a loop"},
        {"no room for the temporary file", path(long_name + ".exp"), "too long: the hidden temporary file"},
    };
    auto text_of = [](const std::string& name) {
        std::ifstream in(name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (const Case& c : cases) {
        if (kit.command_enabled(cmd::new_file)) command(cmd::new_file);  // else the one a refusal left
        kit.boxes.clear();
        kit.put_text(dlg::experiment, title_field, "first");
        kit.answer_file(c.chosen);
        command(cmd::save_as);
        if (c.refusal) {
            ASSERT_EQ(kit.boxes.size(), 1u) << c.what;
            EXPECT_NE(kit.boxes[0].text.find(c.refusal), std::string::npos) << c.what << ": " << kit.boxes[0].text;
            EXPECT_EQ(ed.state.CURRENT_EXP_FILE, "") << c.what;
            EXPECT_TRUE(ed.state.FILE_MODIFIED) << c.what;
            continue;
        }
        EXPECT_TRUE(kit.boxes.empty()) << c.what;
        EXPECT_EQ(ed.state.CURRENT_EXP_FILE, c.chosen) << c.what;
        EXPECT_EQ(kit.status[2], c.chosen) << c.what;
        EXPECT_NE(text_of(c.chosen).find("TITLE first"), std::string::npos) << c.what;
        // Save, then Close with a change, write the chosen file again; Open reads it.
        for (const auto& [id, title] : {std::pair{cmd::save, "by Save"}, std::pair{cmd::close, "by Close"}}) {
            ed.state.FILE_MODIFIED = true;  // as an edit on a page leaves it
            kit.set_command_enabled(cmd::save, true);
            kit.put_text(dlg::experiment, title_field, title);
            command(id);
            EXPECT_NE(text_of(c.chosen).find(std::string("TITLE ") + title), std::string::npos) << c.what;
        }
        kit.answer_file(c.chosen);
        command(cmd::open);
        EXPECT_EQ(kit.get_text(dlg::experiment, title_field), "by Close") << c.what;
        EXPECT_EQ(kit.status[2], c.chosen) << c.what;
        EXPECT_EQ(ed.state.CURRENT_EXP_FILE, c.chosen) << c.what;
    }
    EXPECT_EQ(text_of(path("lead.exp")), other);
    EXPECT_EQ(text_of(path("trail.exp")), other);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.exp"));
    EXPECT_FALSE(fs::exists(dir / "nowhere.exp"));
    EXPECT_EQ(fs::read_symlink(dir / "loop_a.exp"), dir / "loop_b.exp");
    EXPECT_EQ(fs::read_symlink(dir / "loop_b.exp"), dir / "loop_a.exp");
    EXPECT_FALSE(fs::exists(path(long_name + ".exp")));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".kolvex-"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace kolvex::gui

namespace kolvex::gui {
namespace {

// The help page holds an anchor for every topic the editor opens.
TEST(HelpPage, HoldsEveryTopicAnchor) {
    std::ifstream f(KOLVEX_HELP_FILE);
    ASSERT_TRUE(f) << KOLVEX_HELP_FILE;
    const std::string page((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (int topic : {0, 8, 9, 10, 11, 37, 48})
        EXPECT_NE(page.find("<a name=\"topic" + std::to_string(topic) + "\">"), std::string::npos) << topic;
    EXPECT_NE(page.find("Kolvex program finished OK!!"), std::string::npos);
    // The editor's pages link to the manual's sections instead of copying
    // them: with the manual in, every link within the page has its anchor.
    if (std::filesystem::exists(KOLVEX_SOURCE_DOCS "/manual.md")) {
        const std::regex link("href=\"#([^\"]+)\"");
        for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it)
            EXPECT_NE(page.find("<a name=\"" + (*it)[1].str() + "\""), std::string::npos) << (*it)[1];
    }
}

}  // namespace
}  // namespace kolvex::gui

namespace kolvex::gui {
namespace {

class CommandFailures : public MainWindowOpen {
protected:
    void command(int id) {
        ed.state.EVENT_MESSAGE.fill(0);
        ed.state.EVENT_MESSAGE[1] = id;
        MENU_COMMAND(ed);
    }
};

// A failed import leaves the experiment, its name and the menu as they were.
TEST_F(CommandFailures, FailedImportShowsNothing) {
    const std::string empty = (dir / "empty.p4p").string();
    std::ofstream{empty};
    kit.answer_file(empty);
    command(cmd::import_bruker);
    ASSERT_FALSE(kit.boxes.empty());
    EXPECT_EQ(kit.boxes.back().kind, BoxKind::Error);
    EXPECT_NE(ed.state.EDIT_ERROR, 0);
    EXPECT_FALSE(ed.state.FILE_MODIFIED);
    EXPECT_FALSE(kit.command_enabled(cmd::save));
    EXPECT_EQ(kit.field_state(dlg::main, main_dialog::tab_control), FieldState::Hidden);
}

// A new experiment without cell or matrix fails the Experiment page's check:
// Save, Save As, Close and Print stop before asking for a file.
TEST_F(CommandFailures, FailedPageCheckStopsSavingClosingAndPrinting) {
    command(cmd::new_file);
    VALIDATE_ALL_TABS(ed);
    ASSERT_NE(ed.state.EDIT_ERROR, edit_error::none);
    for (int id : {cmd::save, cmd::save_as, cmd::close, cmd::print}) {
        const std::size_t boxes = kit.boxes.size();
        command(id);
        EXPECT_EQ(kit.boxes.size(), boxes + 1) << id;
        EXPECT_TRUE(kit.file_requests.empty()) << id;
        EXPECT_TRUE(ed.state.FILE_MODIFIED) << id;
        EXPECT_TRUE(kit.command_enabled(cmd::save)) << id;
        EXPECT_EQ(kit.field_state(dlg::main, main_dialog::tab_control), FieldState::Enabled) << id;
    }
    EXPECT_TRUE(kit.printed_files.empty());
}

}  // namespace
}  // namespace kolvex::gui

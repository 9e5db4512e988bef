// The editor's program state shared by all its modules: the error code and
// its table, the installation directory, the current file, the modified flag,
// the last event, and the menu items with their state tables.
#pragma once

#include <array>
#include <string>

namespace kolvex::gui {

// EDIT_ERROR codes. Every code but end_program and none is set only after an
// error box has told the user what failed.
namespace edit_error {
inline constexpr int end_program = -1;           // "KOLVEX" unusable, or Exit
inline constexpr int none = 0;
inline constexpr int page_check = 1;             // a page check or a Run dialog check failed
inline constexpr int sphere_without_radius = 302;
inline constexpr int corners_missing = 303;
inline constexpr int hkl_faces_missing = 304;
inline constexpr int face_points_missing = 305;
inline constexpr int psi_epsilon_missing = 601;
inline constexpr int psi_table_empty = 602;
inline constexpr int experiment_not_writable = 1000;
// the experiment-file reader, one code per card or check
inline constexpr int lines_not_counted = 1001;
inline constexpr int no_line_read = 1002;
inline constexpr int card_wavel = 1011;
inline constexpr int card_parity = 1012;
inline constexpr int card_blaxes = 1013;
inline constexpr int card_cell = 1014;
inline constexpr int card_ubl = 1015;
inline constexpr int card_ub = 1016;
inline constexpr int card_scale = 1017;
inline constexpr int card_2theta = 1018;
inline constexpr int card_lessthan = 1019;
inline constexpr int card_contents_z = 1020;
inline constexpr int card_mu = 1021;
inline constexpr int card_origin = 1022;
inline constexpr int card_model_grid = 1023;
inline constexpr int card_face = 1024;
inline constexpr int card_corner = 1025;
inline constexpr int card_dac_type = 1026;
inline constexpr int card_dac_anvil = 1027;
inline constexpr int card_dac_plate = 1028;
inline constexpr int card_dac_open_or_smallbeam = 1029;
inline constexpr int card_dac_gasket = 1030;
inline constexpr int card_dac_mumedia = 1031;
inline constexpr int card_dac_mumedia_filled_gasket = 1032;
inline constexpr int card_abspsi_curve = 1033;
inline constexpr int abspsi_table_unterminated = 1035;
inline constexpr int abspsi_table_values = 1036;
inline constexpr int abspsi_table_empty = 1037;
inline constexpr int card_dac_phizero = 1038;
inline constexpr int card_dac_crystal = 1039;
inline constexpr int card_beyond_column_80 = 1040;
inline constexpr int card_kolvex_label = 1041;     // a KOLVEX card the engine warns of and drops
inline constexpr int card_behind_comment = 1042;   // a card before a "#", which the engine skips with a warning
// the instrument-file importers
inline constexpr int import_no_line_read = 9001;
inline constexpr int import_wavelength = 9002;
inline constexpr int import_2theta_range = 9003;
inline constexpr int import_cell_or_matrix = 9004;
inline constexpr int import_varn_matrix_row = 9005;
}  // namespace edit_error

// The commands whose enabled state the editor switches, in table order:
// New, Close, Open, Save, Print, View files, Run.
inline constexpr std::array<int, 7> MENU_ITEMS = {40005, 40011, 40006, 40007, 40009, 40101, 40012};

// A state per entry of MENU_ITEMS: 1 enabled, 0 disabled, -1 left as it is.
using MenuStateTable = std::array<int, 7>;

// The ten tables, numbered from 1 as the commands name them.
inline constexpr std::array<MenuStateTable, 10> MENU_STATES = {{
    {1, 0, 1, 0, 0, 0, 1},       // 1 start of the event loop
    {0, 1, 1, 1, 0, 0, 1},       // 2 Import Bruker
    {0, 1, 1, 1, 0, 0, 1},       // 3 Import Varn
    {0, 1, 1, 1, 0, 0, 1},       // 4 Import Rigaku
    {-1, -1, -1, -1, -1, 1, -1}, // 5 Run
    {1, 0, 1, 0, 0, 0, 1},       // 6 Close
    {1, 1, 1, 0, 1, 1, 1},       // 7 Save As
    {1, 1, 1, 0, 1, 1, 1},       // 8 Save
    {1, 1, 1, 0, 1, 1, 1},       // 9 Open
    {0, 1, 1, 1, 0, 0, 1},       // 10 New
}};

// Table k (from 1) of MENU_STATES.
constexpr const MenuStateTable& menu_state_table(int k) { return MENU_STATES[k - 1]; }

struct ProgramState {
    int EDIT_ERROR = edit_error::none;
    std::string INSTALL_DIR;           // always ends in PATH_SEPARATOR once set
    std::string OS_CODE;               // "LIN" here
    std::string PATH_SEPARATOR;
    std::string CURRENT_EXP_FILE;      // empty: no file
    bool FILE_MODIFIED = false;
    bool SUM_FILE_READ = false;
    int EVENT_TYPE = 0;
    // (1) dialog, (2) command / button / field changed / page left,
    // (3) field with the focus / page entered; 0-based here: [0], [1], [2].
    std::array<int, 16> EVENT_MESSAGE{};
};

}  // namespace kolvex::gui

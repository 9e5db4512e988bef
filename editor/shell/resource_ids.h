// Identifiers of the editor's commands, dialogs and main-window fields: the
// numbers that events carry and that the code passes to the window kit.
#pragma once

namespace kolvex::gui {

// Commands (menu items and toolbar buttons).
namespace cmd {
inline constexpr int help = 40003;
inline constexpr int about = 40004;
inline constexpr int new_file = 40005;
inline constexpr int open = 40006;
inline constexpr int save = 40007;
inline constexpr int save_as = 40008;
inline constexpr int print = 40009;
inline constexpr int exit = 40010;
inline constexpr int close = 40011;
inline constexpr int run = 40012;
inline constexpr int import_rigaku = 40014;
inline constexpr int import_varn = 40015;
inline constexpr int import_bruker = 40016;
inline constexpr int view_files = 40101;
// Popups of the menu.
inline constexpr int popup_file = 40001;
inline constexpr int popup_help = 40002;
inline constexpr int popup_import = 40013;
}  // namespace cmd

// Dialogs.
namespace dlg {
inline constexpr int run = 101;
inline constexpr int diffractometer = 103;
inline constexpr int experiment = 104;
inline constexpr int crystal_model = 107;
inline constexpr int dac = 108;
inline constexpr int main = 111;
inline constexpr int psi_curve = 112;
inline constexpr int corners = 113;
inline constexpr int faces_hkl = 114;
inline constexpr int about = 116;
inline constexpr int faces_xyz = 118;
inline constexpr int filled_gasket = 119;
inline constexpr int sphere = 120;
inline constexpr int dac_crystal = 121;
}  // namespace dlg

// Fields of the main dialog.
namespace main_dialog {
inline constexpr int tab_control = 1056;
inline constexpr int picture = 1108;
}  // namespace main_dialog

// Push button that asks for help in any dialog (the window kit's help request).
inline constexpr int help_button = 9;

// The help pages, built from the manual's Markdown, sit beside the engine in
// the installation directory; a topic is the anchor "topic<N>" of the page.
inline constexpr const char* help_file_name = "kolvex.html";

// Help topics of the main window and its pages.
namespace help_topics {
inline constexpr int contents = 0;
inline constexpr int diffractometer = 8;
inline constexpr int experiment = 9;
inline constexpr int crystal_model = 10;
inline constexpr int dac = 11;
inline constexpr int psi_curve = 37;
inline constexpr int no_experiment = 48;
inline constexpr int run_dialog = 101;
}  // namespace help_topics

}  // namespace kolvex::gui

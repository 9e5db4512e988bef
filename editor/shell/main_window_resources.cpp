// The main window's resources: menu, toolbar with tooltips, status-bar parts
// and the main dialog with its tab control and picture.
#include "shell/main_window_resources.h"

#include "shell/resource_ids.h"

namespace kolvex::gui {

namespace {

MenuEntry item(int id, std::string label, std::string status_help = {}) {
    return MenuEntry{id, std::move(label), std::move(status_help), {}, false};
}
MenuEntry separator() { return MenuEntry{}; }
MenuEntry popup(int id, std::string label, std::vector<MenuEntry> children) {
    return MenuEntry{id, std::move(label), {}, std::move(children), true};
}

MainWindowTemplate build_main_window() {
    MainWindowTemplate w;
    w.title = main_window_title;
    w.menu = {
        popup(cmd::popup_file, "File",
              {item(cmd::new_file, "New"), item(cmd::open, "Open..."), item(cmd::close, "Close"),
               separator(), item(cmd::save, "Save"), item(cmd::save_as, "Save As..."), separator(),
               popup(cmd::popup_import, "Import...",
                     {item(cmd::import_rigaku, "...Rigaku", "Import files form Rigaku Systems"),
                      item(cmd::import_bruker, "... Bruker", "Import files from Bruker systems"),
                      item(cmd::import_varn, "... Varn", "Import files from Varn systems")}),
               separator(), item(cmd::print, "Print"), separator(), item(cmd::exit, "Exit")}),
        item(cmd::run, "Run", "Run Kolvex program"),
        popup(cmd::popup_help, "Help",
              {item(cmd::help, "Kolvex GUI Help"), item(cmd::about, "About...")}),
    };
    // Buttons in order with their gaps; "View files" exists only here, not in the menu.
    w.toolbar = {
        {cmd::new_file, "New experiment file", "document-new"},
        {cmd::close, "Close experiment file", "document-close"},
        {cmd::open, "Open experiment file", "document-open"},
        {cmd::save, "Save experiment file", "document-save"},
        {cmd::print, "Print experiment file", "document-print"},
        {0, {}, {}},
        {cmd::view_files, "View files", "document-preview"},
        {0, {}, {}},
        {cmd::run, "Run Kolvex program", "system-run"},
        {0, {}, {}},
        {cmd::help, "Help for Kolvex program", "help-contents"},
        {0, {}, {}},
        {cmd::exit, "Close GUI", "application-exit"},
    };
    w.toolbar_icon_size = 32;
    w.status_parts = {{850, false}, {7250, true}, {850, false}, {900, true}};
    w.content_dialog = dlg::main;
    w.resizable = true;
    w.maximise_button = false;
    return w;
}

}  // namespace

const MainWindowTemplate& main_window_template() {
    static const MainWindowTemplate w = build_main_window();
    return w;
}

// The main dialog: the tab control with the four experiment pages, and the
// picture that stands behind it while no experiment is open.
std::vector<DialogTemplate> shell_dialog_templates() {
    DialogTemplate main_dialog;
    main_dialog.id = dlg::main;
    main_dialog.width = 550;
    main_dialog.height = 281;

    ControlTemplate tabs;
    tabs.id = main_dialog::tab_control;
    tabs.kind = ControlKind::TabControl;
    tabs.pages = {dlg::diffractometer, dlg::experiment, dlg::crystal_model, dlg::dac};
    main_dialog.controls.push_back(tabs);

    ControlTemplate picture;
    picture.id = main_dialog::picture;
    picture.kind = ControlKind::Picture;
    picture.picture_width = 427;
    picture.picture_height = 230;
    main_dialog.controls.push_back(picture);

    // The About box: the program's name and date, a notice line, and OK.
    DialogTemplate about;
    about.id = dlg::about;
    about.title = "About ...";
    about.width = 388;
    about.height = 122;
    about.controls = {tpl::label(1130, "KolvexGUI Program"), tpl::label(1131, "date"),
                      tpl::label(1132, "notice"), tpl::button(1, "OK", 0, true)};

    return {main_dialog, about};
}

}  // namespace kolvex::gui

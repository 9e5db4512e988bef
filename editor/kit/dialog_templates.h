// The table of the editor's dialog templates and of its main window (menu,
// toolbar, status bar): written once, read by every window-kit backend.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace kolvex::gui {

enum class ControlKind {
    Label,
    Group,         // a framed group box; other controls name it as their group
    TextField,
    RealField,
    IntegerField,  // an integer spinner field
    CheckBox,
    RadioButton,   // consecutive radio buttons with the same radio_group form a group
    DropDownList,
    PushButton,
    TabControl,    // its pages are other dialogs
    Picture,
    Grid,
};

// Fixed-point display of a real, like the edit descriptor Fw.d (width 0: free form).
struct NumberFormat {
    int width = 0;
    int decimals = 0;
};

struct ValueRange {
    bool limited = false;
    double minimum = 0.0;
    double maximum = 0.0;
};

struct GridColumn {
    ControlKind kind = ControlKind::TextField;  // TextField, RealField or IntegerField
    std::string heading;
    NumberFormat format;
    ValueRange range;
};

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    std::string label;                 // caption or the label in front of the control
    int group = 0;                     // id of the group box the control sits in; 0 none
    std::vector<std::string> items;    // list items
    int default_item = 0;              // list item selected at load, from 1; 0 none
    NumberFormat format;               // real fields
    ValueRange range;                  // real and integer fields
    std::string default_text;          // initial text of a field
    bool initially_disabled = false;
    bool default_button = false;
    int radio_group = 0;               // radio buttons: id of the group's first button
    std::vector<int> pages;            // tab control: the page dialogs, in order
    std::vector<GridColumn> columns;   // grid
    int rows = 0;                      // grid rows
    int numbered_rows = 0;             // grid rows labelled 1, 2, ... when loaded
    unsigned text_colour = 0;          // 0xRRGGBB for a label drawn in its own colour; 0 default
    int picture_width = 0;             // picture size in pixels
    int picture_height = 0;
};

struct DialogTemplate {
    int id = 0;
    std::string title;                 // caption, or the page's name in a tab control
    int width = 0;                     // dialog units
    int height = 0;
    std::vector<ControlTemplate> controls;

    const ControlTemplate* control(int field) const;
};

// Menu: a popup has children; an item with id 0 and no children is a separator.
struct MenuEntry {
    int id = 0;
    std::string label;
    std::string status_help;           // text shown in the status bar while highlighted
    std::vector<MenuEntry> children;
    bool popup = false;
};

// Toolbar entry: a command button, or a gap when command is 0.
struct ToolbarEntry {
    int command = 0;
    std::string tooltip;
    std::string icon;                  // freedesktop icon-theme name
};

struct StatusPart {
    int width = 0;                     // relative width
    bool sunken = false;               // border style
};

struct MainWindowTemplate {
    std::string title;
    std::vector<MenuEntry> menu;
    std::vector<ToolbarEntry> toolbar;
    int toolbar_icon_size = 32;
    std::vector<StatusPart> status_parts;
    int content_dialog = 0;            // the dialog shown as the window's content
    bool resizable = true;
    bool maximise_button = false;
};

// Builders for the template tables of the editor's modules.
namespace tpl {
ControlTemplate group(int id, std::string label, int in_group = 0);
ControlTemplate label(int id, std::string text, int in_group = 0);
ControlTemplate text(int id, std::string label, int in_group = 0);
ControlTemplate real(int id, std::string label, int in_group, NumberFormat format, ValueRange range,
                     std::string default_text);
ControlTemplate integer(int id, std::string label, int in_group, ValueRange range,
                        std::string default_text);
ControlTemplate check(int id, std::string label, int in_group = 0);
ControlTemplate radio(int id, std::string label, int in_group, int first_of_group);
ControlTemplate list(int id, std::string label, int in_group, std::vector<std::string> items,
                     int default_item);
ControlTemplate button(int id, std::string label, int in_group = 0, bool is_default = false);
ControlTemplate tabs(int id, std::vector<int> pages, int in_group = 0);
ControlTemplate grid(int id, int in_group, std::vector<GridColumn> columns, int rows);
ControlTemplate disabled(ControlTemplate control);
// Range 0 up to the largest single-precision value.
ValueRange from_zero();
ValueRange between(double minimum, double maximum);
}  // namespace tpl

// The dialog template of that identifier; nullptr when there is none.
const DialogTemplate* find_dialog_template(int dialog);

// Every template of the table (for backends that build all dialogs up front and for tests).
const std::vector<DialogTemplate>& dialog_templates();

// Formats a real for display in a field of the given format (Fw.d, free form for width 0).
std::string format_field_real(double value, const NumberFormat& format);

// Reads a field's text as a number: surrounding blanks allowed; empty text,
// text that is no complete number, and infinities or NaN give false.
bool parse_field_real(const std::string& text, double& value);
bool parse_field_integer(const std::string& text, long long& value);

// The values a program put into real fields and grid cells, each with the
// text that showed it. A field or cell whose text is still that text reads
// back as the value itself, not as the rounded digits the field shows, so a
// value the user left alone comes back unchanged; an edited text is read.
class FilledReals {
public:
    // The text of the value in the format; remembered with the value.
    std::string fill(int dialog, int field, int column, int row, double value, const NumberFormat& format);
    // The value of the text: the value filled when the text is the one it
    // showed, else the number read (false when the text holds none).
    bool read(int dialog, int field, int column, int row, const std::string& text, double& value) const;
    // The program put a text of its own, or none, where a value was filled:
    // the value no longer stands behind the text, even where it reads the same.
    void forget(int dialog, int field, int column, int row);
    void forget(int dialog, int field);  // every cell of a grid, or the field
    void forget(int dialog);

private:
    struct Filled {
        std::string text;
        double value = 0.0;
    };
    std::map<std::array<int, 4>, Filled> filled_;  // (dialog, field, column, row); 0 0 for a field
};

}  // namespace kolvex::gui

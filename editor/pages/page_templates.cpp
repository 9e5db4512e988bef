// Templates of the experiment pages in the main dialog's tab control, of the
// crystal model's sub-pages and of the PSI-curve dialog. Group boxes carry
// identifiers from 9001 on; the code never addresses them.
#include "kit/dialog_templates.h"
#include "shell/resource_ids.h"

namespace kolvex::gui {

using namespace tpl;

namespace {

// Moves the title and control list into a fresh template. Every page below goes through here,
// including the DAC crystal sub-page that skips model_page, so a property dialog() does not take
// is set on the result afterwards, as psi_curve_dialog does.
DialogTemplate dialog(int id, std::string title, std::vector<ControlTemplate> controls) {
    DialogTemplate d;
    d.id = id;
    d.title = std::move(title);
    d.controls = std::move(controls);
    return d;
}

// Format and range default to empty values, so columns such as the matrix elements or the HKL
// indices give only a kind and a heading, while the cell angles pass between(0, 360).
GridColumn column(ControlKind kind, std::string heading, NumberFormat format = {},
                  ValueRange range = {}) {
    return GridColumn{kind, std::move(heading), format, range};
}

// The order is data: the Diffractometer page turns item n into the n-th of its codes {1, -1, 2,
// -2, 3, -3}. Item 4 here, "-Y", is code -2, so the Rigaku preset {4, 1, 5} reads X = -Y, Y = +X,
// Z = +Z.
const std::vector<std::string> axis_items = {"+X (Busing-Levy)", "-X (Busing-Levy)", "+Y (Busing-Levy)",
                                             "-Y (Busing-Levy)", "+Z (Busing-Levy)", "-Z (Busing-Levy)"};
// The Diffractometer page stores item 2 as a sense of -1 and any other item as +1, so a third
// entry here would be kept as positive.
const std::vector<std::string> sense_items = {"Same/Positive", "Opposite/Negative"};
// Six powers of two, one per item, shared by the x, y and z lists and by the single radius list of
// the model sub-pages.
const std::vector<std::string> grid_point_items = {"1", "2", "4", "8", "16", "32"};

// These control ids are the ones the Diffractometer page addresses. The six anode lines come first
// and "Custom" seventh, the item after the anodes that enables the wavelength field; the
// instrument list follows the page's order, rigaku = 1 to custom = 4.
DialogTemplate diffractometer_page() {
    // Rotation and axes name definitions as their parent, so the sense and axis lists sit inside
    // the instrument's box; these are the lists set_lists_state enables only for a custom
    // instrument.
    const int definitions = 9001, rotation = 9002, axes = 9003;
    return dialog(dlg::diffractometer, "Diffractometer",
                  {list(1067, "Wavelength", 0, {"Cr", "Fe", "Co", "Cu", "Mo", "Ag", "Custom"}, 5),
                   real(1069, "Lamb1:", 0, {8, 5}, {}, "0.00000"),
                   group(definitions, "Definitions"),
                   list(1072, "Diffractometer", definitions,
                        {"Rigaku Instrument (XCalibur, SuperNOVA,...)", "Bruker Instrument (D8,...)",
                         "Varn Instrument", "Custom Definition"},
                        1),
                   group(rotation, "Axis rotation direction relative to Busing-Levy", definitions),
                   list(1073, "2Theta:", rotation, sense_items, 1),
                   list(1074, "Omega:", rotation, sense_items, 1),
                   list(1075, "Chi:", rotation, sense_items, 1),
                   list(1076, "Phi:", rotation, sense_items, 1),
                   group(axes, "Coordinate System", definitions),
                   list(1077, "X (Diffrac) =", axes, axis_items, 1),
                   list(1078, "Y (Diffrac) =", axes, axis_items, 1),
                   list(1079, "Z (Diffrac) =", axes, axis_items, 1)});
}

// The ranges match what GET_EXPERIMENT_TAB checks: 2θ limits from 0 to 180 and the unobserved
// criterion up to 9999.999. The cell grid has one row of six columns, and the matrix grid has
// three rows that the page reads as matrix rows.
DialogTemplate experiment_page() {
    const int title = 9001, cell = 9002, matrix = 9003, controls = 9004, ormel = 9005;
    // Cell edges with the five decimals the file keeps.
    const NumberFormat length{10, 5}, angle{7, 3}, element{9, 6}, limit{6, 2};
    // The scale factor takes any positive value, so it is shown in free form;
    // the unobserved criterion with the three decimals the file keeps.
    const NumberFormat free_form{0, 0}, f83{8, 3};
    // Group ormel names controls as its parent, so the unobserved criterion sits in a box inside
    // the reflection controls.
    return dialog(
        dlg::experiment, "Experiment",
        {group(title, "Title"), text(1080, "", title),
         group(cell, "Cell Parameters"),
         grid(1035, cell,
              {column(ControlKind::RealField, "a", length, from_zero()),
               column(ControlKind::RealField, "b", length, from_zero()),
               column(ControlKind::RealField, "c", length, from_zero()),
               column(ControlKind::RealField, "alpha", angle, between(0, 360)),
               column(ControlKind::RealField, "beta", angle, between(0, 360)),
               column(ControlKind::RealField, "gamma", angle, between(0, 360))},
              1),
         group(matrix, "Orientation Matrix (UB)"),
         check(1082, "Containing wavelength (i.e: CrysAlis)", matrix),
         grid(1081, matrix,
              {column(ControlKind::RealField, "1", element), column(ControlKind::RealField, "2", element),
               column(ControlKind::RealField, "3", element)},
              3),
         group(controls, "Reflection Controls"),
         real(1083, "2Theta limits:", controls, limit, between(0, 180), "0.00"),
         real(1084, "_", controls, limit, between(0, 180), "180.00"),
         real(1085, "Scale Factor:", controls, free_form, from_zero(), "1"),
         group(ormel, "Reflections in Ormel Format", controls),
         real(1086, "Unobserved criterium:", ormel, f83, between(0, 9999.999), "0.000"),
         check(1105, "Reflections marked as rejected will be retained", controls),
         list(1106, "Negative Intensities:", controls, {"Keep", "Reject", "Zero"}, 1),
         list(1107, "Intensities with negative sigmas:", controls, {"Keep", "Reject", ""}, 1)});
}

// Both radio buttons pass 1109 as their last argument, the same value for the formula choice and
// the coefficient choice. The tabs control takes the six model sub-pages in the order of its
// dialog id list.
DialogTemplate crystal_page() {
    const int absorption = 9001, formula = 9002, coefficient = 9003, description = 9004;
    return dialog(dlg::crystal_model, "Crystal Model",
                  {group(absorption, "Crystal absorption"), check(1087, "Active", absorption),
                   group(formula, "Empirical Formula", absorption), radio(1109, "", formula, 1109),
                   text(1089, "", formula),
                   integer(1039, "Z:", formula, between(0, 999), "0"),
                   group(coefficient, "Absorption coefficient", absorption),
                   radio(1110, "", coefficient, 1109),
                   real(1090, "Mu (mm -1):", coefficient, {9, 4}, between(0, 9999.999), "0.0000"),
                   group(description, "Crystal Description"),
                   list(1123, "Model:", description,
                        {"DAC Small Beam", "Faces (Corners)", "Faces (HKL)", "Faces (XYZ)", "Filled Gasket",
                         "Spherical"},
                        3),
                   tabs(1019, {dlg::corners, dlg::faces_hkl, dlg::faces_xyz, dlg::filled_gasket, dlg::sphere,
                               dlg::dac_crystal},
                        description)});
}

// The offset and grid-point controls shared by the model sub-pages.
std::vector<ControlTemplate> model_controls(bool offset_enabled, bool three_axes) {
    // Both group ids start again at 9001 on every sub-page, since each sub-page is a dialog of its
    // own.
    const int origin = 9001, points = 9002;
    // The offset keeps id 1070 on every sub-page, the field that read_offset reads from whichever
    // dialog it is given.
    std::vector<ControlTemplate> c = {group(origin, "Origin (Offset)"), text(1070, "", origin)};
    // Only the last control pushed, the offset field, is swapped for its disabled form; its group
    // box stays enabled.
    if (!offset_enabled) c.back() = disabled(c.back());
    c.push_back(group(points, "Grid points for Gaussian Integration"));
    // A radius model reuses id 1092 for its single list. Code reading 1092 therefore gets the x
    // count on a three-axis page and the radial count on the sphere page.
    if (three_axes) {
        c.push_back(list(1092, "x", points, grid_point_items, 5));
        c.push_back(list(1093, "y", points, grid_point_items, 5));
        c.push_back(list(1094, "z", points, grid_point_items, 5));
    } else {
        c.push_back(list(1092, "R ->", points, grid_point_items, 5));
    }
    c.push_back(check(1091, "Verbose information", points));
    return c;
}

// The shared controls come first and the page's own follow, moved out of the argument.
DialogTemplate model_page(int id, std::string title, std::vector<ControlTemplate> own,
                          bool offset_enabled = true, bool three_axes = true) {
    std::vector<ControlTemplate> c = model_controls(offset_enabled, three_axes);
    for (auto& o : own) c.push_back(std::move(o));
    return dialog(id, std::move(title), std::move(c));
}

std::vector<DialogTemplate> model_sub_pages() {
    // Each face grid gets fifty rows. The corner grid has one text column, the HKL grid has three
    // indices and a distance from zero, and the XYZ grid has three point texts.
    const int faces = 50;
    const NumberFormat distance{8, 3};
    std::vector<DialogTemplate> pages;
    pages.push_back(model_page(dlg::corners, "Faces (Corners)",
                               {grid(1088, 0, {column(ControlKind::TextField, "XYZ Corner")}, faces)}));
    pages.push_back(model_page(
        dlg::faces_hkl, "Faces (HKL)",
        {grid(1054, 0,
              {column(ControlKind::IntegerField, "H"), column(ControlKind::IntegerField, "K"),
               column(ControlKind::IntegerField, "L"),
               column(ControlKind::RealField, "Distance", distance, from_zero())},
              faces)}));
    pages.push_back(model_page(dlg::faces_xyz, "Faces (XYZ)",
                               {grid(1055, 0,
                                     {column(ControlKind::TextField, "Point 1"),
                                      column(ControlKind::TextField, "Point 2"),
                                      column(ControlKind::TextField, "Point 3")},
                                     faces)}));
    // The filled gasket has no controls of its own and a disabled offset; the sphere keeps its
    // offset but has one radius list instead of three axis lists.
    pages.push_back(model_page(dlg::filled_gasket, "Filled Gasket", {}, false));
    pages.push_back(model_page(dlg::sphere, "Spherical",
                               {real(1053, "Radius (microns):", 0, {8, 2}, from_zero(), "0.00")}, true, false));

    // The DAC crystal sub-page is built without model_page, so it has the disabled offset field
    // but no grid-point lists or verbose check. Its group ids skip 9002.
    const int origin = 9001, on_dac = 9003;
    pages.push_back(dialog(
        dlg::dac_crystal, "Using DAC Description",
        {group(origin, "Origin (Offset)"), disabled(text(1070, "", origin)),
         group(on_dac, "Crystal on DAC"), check(1114, "Active", on_dac),
         list(1116, "Crystal sitting:", on_dac, {"Anvil on incident beam side", "Anvil on diffracted beam side"}, 1),
         real(1118, "Thickness (microns):", on_dac, {8, 2}, from_zero(), "0.00"),
         disabled(check(1120, "Beam size much smaller than crystal (i.e. Synchroton conditions)"))}));
    return pages;
}

// The ten group ids 9001 to 9010 nest anvils, plates, opening, gasket and medium in the cell
// group, and each side's box in its anvils or plates box.
DialogTemplate dac_page() {
    const int cell = 9001, anvils = 9002, anvil_in = 9003, anvil_out = 9004, plates = 9005, plate_in = 9006,
              plate_out = 9007, opening = 9008, gasket = 9009, medium = 9010;
    // Absorption coefficients of anvils and plates with the three decimals the file keeps.
    const NumberFormat f82{8, 2}, f83{8, 3}, f93{9, 3};
    // Each zero default is written through the field's own format, so the starting text takes the
    // width and decimals of formats such as 8.2 or 9.3 rather than a fixed string.
    auto zero = [](NumberFormat f) { return format_field_real(0.0, f); };
    return dialog(
        dlg::dac, "DAC",
        {group(cell, "Diamond Anvil Cell Definitions"),
         check(1095, "Active DAC absorption correction", cell),
         list(1020, "DAC Type:", cell, {"General", "User supplied absorption curve"}, 1),
         real(1112, "DAC Phi Orientation:", cell, {7, 2}, between(-180, 180), "0.00"),
         group(anvils, "Anvils", cell), check(1096, "Identical Anvils", anvils),
         group(anvil_in, "Incident-beam side", anvils),
         real(1102, "Thickness (mm):", anvil_in, f82, {}, zero(f82)),
         real(1103, "Absorp. coeff. (mm^-1):", anvil_in, f83, {}, zero(f83)),
         group(anvil_out, "Diffracted-beam side", anvils),
         real(1024, "Thickness (mm):", anvil_out, f82, {}, zero(f82)),
         real(1026, "Absorp. coeff. (mm^-1):", anvil_out, f83, {}, zero(f83)),
         group(plates, "Backing Plates", cell), check(1119, "Active", plates),
         check(1097, "Identical Bac. Plates", plates), group(plate_in, "Incident-beam side", plates),
         real(1027, "Thickness (mm):", plate_in, f82, {}, zero(f82)),
         real(1028, "Absorp. coeff. (mm^-1):", plate_in, f83, {}, zero(f83)),
         group(plate_out, "Diffracted-beam side", plates),
         real(1029, "Thickness (mm):", plate_out, f82, {}, zero(f82)),
         real(1104, "Absorp. coeff. (mm^-1):", plate_out, f83, {}, zero(f83)),
         group(opening, "Opening Angle", cell), check(1098, "Identical Opening", opening),
         real(1060, "Incident-beam side:", opening, {6, 2}, {}, "0.00"),
         real(1061, "Diffracted-beam side:", opening, {6, 2}, {}, "0.00"),
         group(gasket, "Gasket", cell), check(1063, "Active", gasket),
         real(1099, "Thickness (microns):", gasket, f82, from_zero(), zero(f82)),
         real(1100, "Radius hole (microns):", gasket, f93, from_zero(), zero(f93)),
         real(1068, "Absorp. coeff. (mm^-1):", gasket, f93, {}, zero(f93)),
         real(1101, "Illuminated fraction:", gasket, {5, 2}, from_zero(), "0.00"),
         group(medium, "Medium", cell), check(1065, "Active", medium),
         real(1034, "Linear abs. coeff. (mm^-1):", medium, f82, from_zero(), zero(f82)),
         button(1066, "PSI Curve Information", cell, true)});
}

DialogTemplate psi_curve_dialog() {
    const int epsilon = 9001, curve = 9002;
    // An epsilon takes any value: free form shows each one whole.
    const NumberFormat eps{0, 0};
    // The curve grid holds up to 100 rows; buttons 1 and 2 are OK and Cancel.
    DialogTemplate d = dialog(
        dlg::psi_curve, "Absorption PSI Curve",
        {group(epsilon, "Epsilon parameter"), check(1021, "Identical values", epsilon),
         real(1022, "Incident-beam side:", epsilon, eps, {}, "0"),
         real(1023, "Diffracted-beam side:", epsilon, eps, {}, "0"),
         group(curve, "PSI Curve"), check(1121, "Active", curve),
         check(1051, "Identical values for Incident-Beam side and Diffracted-Beam side", curve),
         grid(1030, curve,
              {column(ControlKind::RealField, "Psi (\xc2\xba)", {6, 2}),
               column(ControlKind::RealField, "Absorp. Fac. (I)", {10, 4}),
               column(ControlKind::RealField, "Absorp. Fac. (D)", {10, 4})},
              100),
         button(1, "OK", 0, true), button(2, "Cancel")});
    // dialog() takes no row-numbering setting, so this loop finds grid 1030 in the finished list
    // and gives it twenty numbered rows. No other control is touched.
    for (auto& c : d.controls)
        if (c.id == 1030) c.numbered_rows = 20;
    return d;
}

}  // namespace

// The five top-level templates come first and the six model sub-pages after them, moved out of the
// vector that model_sub_pages builds on each call.
std::vector<DialogTemplate> page_dialog_templates() {
    std::vector<DialogTemplate> all = {diffractometer_page(), experiment_page(), crystal_page(), dac_page(),
                                       psi_curve_dialog()};
    for (auto& p : model_sub_pages()) all.push_back(std::move(p));
    return all;
}

}  // namespace kolvex::gui

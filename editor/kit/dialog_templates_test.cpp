// The table of dialog templates is consistent: every backend builds from it.
#include "kit/dialog_templates.h"

#include <gtest/gtest.h>

#include <set>

namespace kolvex::gui {
namespace {

// Walks each template once and keeps, per dialog, the field ids, group ids and radio button ids
// seen so far, so each ordering rule is checked only against controls listed earlier in the same
// dialog.
TEST(DialogTemplates, IdentifiersGroupsPagesListsAndGridsAreConsistent) {
    std::set<int> dialogs;
    for (const auto& d : dialog_templates()) {
        EXPECT_TRUE(dialogs.insert(d.id).second) << "dialog " << d.id << " twice";
        std::set<int> ids, groups, radios;
        for (const auto& c : d.controls) {
            const std::string where = "dialog " + std::to_string(d.id) + " field " + std::to_string(c.id);
            EXPECT_TRUE(ids.insert(c.id).second) << where << " twice";
            if (c.group) {
                // A member must name a group whose control comes earlier; group ids are added only
                // after this check, so a group cannot be its own member's forward reference.
                EXPECT_TRUE(groups.count(c.group)) << where << ": its group comes first";
            }
            if (c.kind == ControlKind::Group) groups.insert(c.id);
            if (c.kind == ControlKind::RadioButton) {
                // The button is added before the check, so a group's first button, whose
                // radio_group is its own id, passes on itself.
                radios.insert(c.id);
                EXPECT_TRUE(radios.count(c.radio_group)) << where << ": the group's first button comes first";
            }
            if (c.kind == ControlKind::DropDownList) {
                // The accepted range is 0 through items.size(), both ends included.
                EXPECT_TRUE(c.default_item >= 0 && c.default_item <= static_cast<int>(c.items.size())) << where;
            }
            if (c.kind == ControlKind::Grid) {
                EXPECT_FALSE(c.columns.empty()) << where;
                EXPECT_GT(c.rows, 0) << where;
            }
            for (int page : c.pages) EXPECT_NE(find_dialog_template(page), nullptr) << where << " page " << page;
            // A real default must round-trip: parsed and then formatted with the field's own
            // format, it must give back exactly the same text.
            if (c.kind == ControlKind::RealField && !c.default_text.empty()) {
                double value = 0.0;
                EXPECT_TRUE(parse_field_real(c.default_text, value)) << where;
                EXPECT_EQ(format_field_real(value, c.format), c.default_text) << where;
            }
        }
    }
    EXPECT_EQ(find_dialog_template(4711), nullptr);
}

TEST(DialogTemplates, RealsShowAsFixedPointOrAsterisksWhenTooWide) {
    struct Case { double value; NumberFormat format; const char* shown; };
    for (const Case& c : {Case{0.70932, {8, 5}, "0.70932"}, Case{-1.5, {6, 2}, "-1.50"},
                          Case{180.0, {6, 2}, "180.00"}, Case{1000.0, {6, 2}, "******"},
                          Case{2.0 / 3.0, {9, 6}, "0.666667"}, Case{12.5, {0, 0}, "12.5"}})
        EXPECT_EQ(format_field_real(c.value, c.format), c.shown) << c.value;
}

}  // namespace
}  // namespace kolvex::gui

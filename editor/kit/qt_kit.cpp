// The window kit drawn with Qt 6 Widgets.
#include "kit/qt_kit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <functional>
#include <deque>
#include <map>
#include <set>

#include "kit/process.h"
#include "kit/qt_picture.h"

namespace kolvex::gui {

namespace {

// Passes the length explicitly, so the view need not end in a null character.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }
std::string ss(const QString& text) { return text.toStdString(); }

// The main window reports a close request instead of closing; the editor's
// loop decides, and close_main_window() really closes it.
class KitMainWindow : public QMainWindow {
public:
    // Called in place of closing; open_main_window sets it to queue a CloseRequest event.
    std::function<void()> on_close_request;
    // Set only by close_main_window, so that the next close event is accepted.
    bool may_close = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (may_close) {
            event->accept();
            return;
        }
        // Ignoring the event keeps the window open while the editor's loop decides.
        event->ignore();
        if (on_close_request) on_close_request();
    }
};

// A dialog whose close box and Escape key are reported as close requests; a
// dialog shown modally ends with the push button pressed.
class KitDialog : public QDialog {
public:
    std::function<void()> on_close_request;
    // True only while show_dialog_modal runs exec. It makes reject and the push buttons end the
    // local loop instead of queuing events.
    bool running_modally = false;

    // Escape and the close box both arrive here. A modal run ends with Cancel's value as its
    // result; otherwise a close request is queued and the dialog stays open.
    void reject() override {
        if (running_modally) {
            QDialog::done(static_cast<int>(Answer::Cancel));
            return;
        }
        if (on_close_request) on_close_request();
    }

protected:
    // Sends the close box through reject, so both ways of closing behave alike.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        reject();
    }
};

// Drops user input while the editor waits for a started program; paint and
// other window messages go on.
class InputBlocker : public QObject {
protected:
    // Returning true swallows the event. run_program installs this filter on the application, so
    // it covers every window, while paint, timer and other events pass through.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            // Close is swallowed too, so no window can be closed while the program runs.
            case QEvent::Close:
            case QEvent::ShortcutOverride:
                return true;
            default:
                return false;
        }
    }
};

// Prefers the desktop theme's icon of that name and falls back to a style icon, using the file
// icon for a name not in the table.
QIcon command_icon(const std::string& name, QStyle* style) {
    static const std::map<std::string, QStyle::StandardPixmap> fallback = {
        {"document-new", QStyle::SP_FileIcon},
        {"document-close", QStyle::SP_DialogCloseButton},
        {"document-open", QStyle::SP_DialogOpenButton},
        {"document-save", QStyle::SP_DialogSaveButton},
        {"document-print", QStyle::SP_DriveFDIcon},
        {"document-preview", QStyle::SP_FileDialogContentsView},
        {"system-run", QStyle::SP_MediaPlay},
        {"help-contents", QStyle::SP_DialogHelpButton},
        {"application-exit", QStyle::SP_BrowserStop},
    };
    const auto it = fallback.find(name);
    const QIcon standard = style->standardIcon(it != fallback.end() ? it->second : QStyle::SP_FileIcon);
    return QIcon::fromTheme(qs(name), standard);
}

}  // namespace

// QtKit's private state: widgets built from templates, a map from widgets back to (dialog, field),
// the event queue, the pending read error and the last answer.
struct QtKit::Impl {
    // One control of a loaded dialog: its template, its widget, a label made for it, its state,
    // and whether its text edits are queued.
    struct Control {
        const ControlTemplate* tmpl = nullptr;
        QWidget* widget = nullptr;
        QWidget* label = nullptr;   // the label in front of it, if any
        FieldState state = FieldState::Enabled;
        // Set by report_edits; line edits, spin boxes and grids queue FieldChanged for user edits
        // only when it is true.
        bool reports_edits = false;
    };
    struct Dialog {
        const DialogTemplate* tmpl = nullptr;
        QWidget* widget = nullptr;
        KitDialog* window = nullptr;  // top-level dialogs only
        std::map<int, Control> controls;
        // Exclusive button groups keyed by the template's radio group, or by the button's own id
        // when the template gives none.
        std::map<int, QButtonGroup*> radio_groups;
        // forget drops these pages together with this dialog.
        std::vector<int> pages;       // dialogs loaded as pages of this one's tab controls
    };

    KitMainWindow* window = nullptr;
    std::vector<QLabel*> status_parts;
    std::map<int, std::vector<QAction*>> actions;  // a command's menu item(s) and toolbar button
    // The dialog the main window shows; commands and the main window's help key are reported
    // against it.
    int content_dialog = 0;
    std::map<int, Dialog> dialogs;
    // Lets focus changes be mapped back to fields; forget removes a dialog's entries.
    std::map<QWidget*, std::pair<int, int>> widget_ids;  // control widget -> (dialog, field)
    // The index each tab widget last showed, so a TabChanged event can name the page left as well
    // as the page entered.
    std::map<QTabWidget*, int> tab_last_index;
    // Exact reals put through put_real or grid_put_real, keyed by dialog, field, column and row
    // (0, 0 for plain fields). fill gives the text to show, and read turns the shown text back
    // into a value.
    FilledReals filled;
    std::deque<KitEvent> events;
    int programmatic = 0;  // > 0 while the kit itself changes widgets
    // Set by a failed numeric read and kept until take_error; a later successful read does not
    // clear it.
    KitError error = KitError::None;
    // Answer of the last box, chooser or modal dialog, returned by last_answer.
    Answer last = Answer::None;
    // Created by the first show_help and reused afterwards.
    QDialog* help_window = nullptr;
    QTextBrowser* help_browser = nullptr;
    // Context of the connections to the application: they end with the kit.
    // Declared last, so it goes first when the kit is destroyed.
    QObject connections;

    // Quiet scopes nest: events are queued again only once every Quiet in scope has ended.
    struct Quiet {  // marks changes made by the editor, which raise no events
        Impl& impl;
        explicit Quiet(Impl& i) : impl(i) { ++impl.programmatic; }
        ~Quiet() { --impl.programmatic; }
    };

    // Drops events while any Quiet is alive, so the changes the editor makes through Qt setters
    // raise nothing.
    void push(KitEvent e) {
        if (programmatic == 0) events.push_back(e);
    }

    // Throws logic_error for an unknown dialog or field, so a call with a wrong address fails at
    // once rather than reaching a null widget.
    Control& control(int dialog, int field) {
        const auto d = dialogs.find(dialog);
        if (d == dialogs.end()) throw std::logic_error("dialog not loaded: " + std::to_string(dialog));
        const auto c = d->second.controls.find(field);
        if (c == d->second.controls.end())
            throw std::logic_error("no field " + std::to_string(field) + " in dialog " + std::to_string(dialog));
        return c->second;
    }
    // Null when the control's widget is not a W; callers such as put_check then do nothing.
    template <class W>
    W* widget(int dialog, int field) {
        return qobject_cast<W*>(control(dialog, field).widget);
    }

    // The control a focus widget belongs to (a combo box's or spinner's inner editor counts).
    std::pair<int, int> owner_of(QWidget* w) const {
        // Walks up the parents to the first registered control widget; (0, 0) means the widget
        // belongs to no control.
        for (; w; w = w->parentWidget()) {
            const auto it = widget_ids.find(w);
            if (it != widget_ids.end()) return it->second;
        }
        return {0, 0};
    }

    // Dialog units: a quarter of the average character width across, and an eighth of the line
    // height down; load_dialog uses them to size a dialog from its template.
    double dialog_unit_x(QWidget* w) const { return w->fontMetrics().averageCharWidth() / 4.0; }
    double dialog_unit_y(QWidget* w) const { return w->fontMetrics().height() / 8.0; }

    QWidget* build_dialog(int dialog_id, QWidget* parent);
    QWidget* build_control(int dialog_id, Dialog& d, const ControlTemplate& c, QWidget* parent);
    void wire(int dialog_id, Control& ctl);
    void forget(int dialog_id);
};

// Builds a dialog's widgets from its template into parent, or into a new widget when parent is
// null, and registers each control. Placement follows template order. Groups nest two to a row in
// their parent group. A plain label becomes the row label of the field after it. A field followed
// by a push button in the same group shares its row. Ungrouped push buttons go to a right-aligned
// bottom row. A tab control and a picture share one cell.
QWidget* QtKit::Impl::build_dialog(int dialog_id, QWidget* parent) {
    const DialogTemplate* tmpl = find_dialog_template(dialog_id);
    if (!tmpl) throw std::logic_error("no template for dialog " + std::to_string(dialog_id));
    // std::map keeps this reference valid while build_control's recursive calls insert the pages'
    // dialogs.
    Dialog& d = dialogs[dialog_id];
    d.tmpl = tmpl;
    QWidget* page = parent ? parent : new QWidget;
    d.widget = page;

    auto* outer = new QVBoxLayout(page);
    auto* loose = new QFormLayout;            // controls outside any group
    auto* stack = new QGridLayout;            // tab control and picture share one place
    struct GroupLayout {
        QFormLayout* form = nullptr;
        QGridLayout* children = nullptr;      // groups inside this one, two to a row
        int child_count = 0;
    };
    // A control is hosted by its group only if that group came earlier in this template; otherwise
    // it goes to the loose form.
    std::map<int, GroupLayout> groups;
    outer->addLayout(loose);

    QWidget* row_label = nullptr;             // a label waiting for its field
    QHBoxLayout* button_row = nullptr;        // a field waiting for its button
    QHBoxLayout* bottom_buttons = nullptr;    // the dialog's own buttons (OK, Cancel, Exit)
    for (std::size_t i = 0; i < tmpl->controls.size(); ++i) {
        const ControlTemplate& c = tmpl->controls[i];
        if (c.kind == ControlKind::Group) {
            auto* box = new QGroupBox(qs(c.label), page);
            groups[c.id].form = new QFormLayout(box);
            // A group whose parent group came earlier nests inside it; any other group goes
            // straight into the outer column.
            if (c.group && groups.count(c.group)) {
                GroupLayout& parent_group = groups[c.group];
                if (!parent_group.children) {
                    parent_group.children = new QGridLayout;
                    parent_group.form->addRow(parent_group.children);
                }
                // Child n goes to row n/2, column n%2, so the third child (n = 2) starts row 1.
                parent_group.children->addWidget(box, parent_group.child_count / 2, parent_group.child_count % 2,
                                                 Qt::AlignTop);
                ++parent_group.child_count;
            } else {
                outer->addWidget(box);
            }
            // Groups are registered too, so set_field_state can disable or hide a whole box, but
            // they are not wired for events.
            Control ctl;
            ctl.tmpl = &c;
            ctl.widget = box;
            d.controls[c.id] = ctl;
            widget_ids[box] = {dialog_id, c.id};
            continue;
        }
        QWidget* w = build_control(dialog_id, d, c, page);
        Control ctl;
        ctl.tmpl = &c;
        ctl.widget = w;
        // The next control decides pairing: a label names a field only when both are in the same
        // group, and a field takes a button only from the same group.
        const ControlTemplate* next = i + 1 < tmpl->controls.size() ? &tmpl->controls[i + 1] : nullptr;
        const bool next_in_group = next && next->group == c.group;
        QFormLayout* host = c.group && groups.count(c.group) ? groups[c.group].form : loose;
        const bool field = c.kind == ControlKind::TextField || c.kind == ControlKind::RealField ||
                           c.kind == ControlKind::IntegerField || c.kind == ControlKind::DropDownList;
        if (c.kind == ControlKind::TabControl) {
            stack->addWidget(w, 0, 0);
        } else if (c.kind == ControlKind::Picture) {
            stack->addWidget(w, 0, 0, Qt::AlignCenter);
        } else if (c.kind == ControlKind::Label && c.text_colour == 0 && next_in_group &&
                   next->label.empty() && next->kind != ControlKind::Label && next->kind != ControlKind::Group) {
            row_label = w;  // a static text naming the field that follows it
        } else if (field || c.kind == ControlKind::Grid) {
            // A pending row label takes precedence over the field's own label text. Only a label
            // made here is kept in ctl.label, which set_field_state follows.
            QWidget* label = row_label;
            row_label = nullptr;
            if (!label && !c.label.empty()) {
                label = new QLabel(qs(c.label), page);
                ctl.label = label;
            }
            QWidget* content = w;
            // Fields outside any group never take a button into their row.
            if (next_in_group && c.group != 0 && next->kind == ControlKind::PushButton) {
                // a field and the button that fills it (a file chooser) share a row
                content = new QWidget(page);
                button_row = new QHBoxLayout(content);
                button_row->setContentsMargins(0, 0, 0, 0);
                w->setParent(content);
                button_row->addWidget(w, 1);
            }
            if (label) host->addRow(label, content);
            else host->addRow(content);
        } else if (c.kind == ControlKind::PushButton && button_row) {
            w->setParent(button_row->parentWidget());
            button_row->addWidget(w);
            button_row = nullptr;
        } else if (c.kind == ControlKind::PushButton && c.group == 0) {
            if (!bottom_buttons) {
                bottom_buttons = new QHBoxLayout;
                bottom_buttons->addStretch(1);
            }
            bottom_buttons->addWidget(w);
        } else {
            // Any other control ends a pending row label, which gets a row of its own before the
            // control.
            if (row_label) {
                host->addRow(row_label);
                row_label = nullptr;
            }
            host->addRow(w);
        }
        // A control disabled by its template starts in state Disabled, so field_state agrees with
        // the widget.
        if (c.initially_disabled) {
            ctl.state = FieldState::Disabled;
            w->setEnabled(false);
        }
        d.controls[c.id] = ctl;
        widget_ids[w] = {dialog_id, c.id};
        // Wired after it is stored, so the handlers, which look the control up by id when a signal
        // fires, find the registered entry.
        wire(dialog_id, d.controls[c.id]);
    }
    // The stack takes the stretch, so a tab control or picture fills the remaining height.
    outer->addLayout(stack, 1);
    // With nothing in the stack, a stretch keeps the forms at the top.
    if (!tmpl->controls.empty() && stack->isEmpty()) outer->addStretch(1);
    if (bottom_buttons) outer->addLayout(bottom_buttons);
    return page;
}

// Creates the widget for one control from its template; Group breaks out to a blank widget.
QWidget* QtKit::Impl::build_control(int dialog_id, Dialog& d, const ControlTemplate& c, QWidget* parent) {
    switch (c.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(qs(c.label), parent);
            // A coloured label is drawn in that colour and centred; other labels keep the default
            // palette.
            if (c.text_colour != 0) {
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, QColor::fromRgb(c.text_colour));
                label->setPalette(palette);
                label->setAlignment(Qt::AlignCenter);
            }
            return label;
        }
        case ControlKind::TextField:
        case ControlKind::RealField: {
            auto* edit = new QLineEdit(qs(c.default_text), parent);
            if (c.kind == ControlKind::RealField) {
                edit->setAlignment(Qt::AlignRight);
                // The format width in characters, at least 6, plus 2 for the minimum and 6 for the
                // maximum: a width of 8 gives 10 to 14 average character widths.
                const int chars = std::max(c.format.width, 6);
                edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (chars + 2));
                edit->setMaximumWidth(edit->fontMetrics().averageCharWidth() * (chars + 6));
            }
            return edit;
        }
        case ControlKind::IntegerField: {
            auto* spin = new QSpinBox(parent);
            // Without a limited range the spinner spans the whole int range; limits are converted
            // to int.
            spin->setRange(c.range.limited ? static_cast<int>(c.range.minimum) : INT_MIN,
                           c.range.limited ? static_cast<int>(c.range.maximum) : INT_MAX);
            // An empty default means 0; std::stoi throws on a default text that does not start
            // with a number.
            spin->setValue(c.default_text.empty() ? 0 : std::stoi(c.default_text));
            return spin;
        }
        case ControlKind::CheckBox:
            return new QCheckBox(qs(c.label), parent);
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(qs(c.label), parent);
            // Only a button whose own id is its group key starts checked, so a group keyed by a
            // button's id starts with that button set, and a button with no group starts checked
            // alone.
            const int group = c.radio_group ? c.radio_group : c.id;
            if (!d.radio_groups.count(group)) {
                d.radio_groups[group] = new QButtonGroup(parent);
                d.radio_groups[group]->setExclusive(true);
            }
            // Inside the button group, the button's id is its field id.
            d.radio_groups[group]->addButton(radio, c.id);
            radio->setChecked(group == c.id);
            return radio;
        }
        case ControlKind::DropDownList: {
            auto* combo = new QComboBox(parent);
            for (const auto& item : c.items) combo->addItem(qs(item));
            // default_item counts from 1; 0 gives index -1, a list with nothing chosen.
            combo->setCurrentIndex(c.default_item - 1);
            combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            return combo;
        }
        case ControlKind::PushButton: {
            auto* button = new QPushButton(qs(c.label), parent);
            // Only the template's default button reacts to Enter; turning autoDefault off stops a
            // focused button from becoming the default.
            button->setDefault(c.default_button);
            button->setAutoDefault(false);
            return button;
        }
        case ControlKind::TabControl: {
            auto* tabs = new QTabWidget(parent);
            // Each page is a full dialog built into a scroll area, and its id is recorded so
            // forget drops the page with this dialog.
            for (int page_id : c.pages) {
                // A page scrolls rather than forcing its size on the window.
                auto* scroll = new QScrollArea(tabs);
                scroll->setWidgetResizable(true);
                scroll->setFrameShape(QFrame::NoFrame);
                auto* page = new QWidget;
                build_dialog(page_id, page);
                scroll->setWidget(page);
                d.pages.push_back(page_id);
                tabs->addTab(scroll, qs(find_dialog_template(page_id)->title));
            }
            // Seeded with the starting index, so the first TabChanged can name the page left.
            tab_last_index[tabs] = tabs->currentIndex();
            return tabs;
        }
        case ControlKind::Picture: {
            auto* picture = new QLabel(parent);
            picture->setPixmap(draw_cell_picture(c.picture_width, c.picture_height));
            picture->setAlignment(Qt::AlignCenter);
            return picture;
        }
        case ControlKind::Grid: {
            auto* grid = new QTableWidget(c.rows, static_cast<int>(c.columns.size()), parent);
            QStringList headings;
            for (const auto& col : c.columns) headings << qs(col.heading);
            grid->setHorizontalHeaderLabels(headings);
            // Only the first numbered_rows rows get numbers from 1; the others show blank headers.
            for (int r = 0; r < c.rows; ++r)
                grid->setVerticalHeaderItem(
                    r, new QTableWidgetItem(r < c.numbered_rows ? QString::number(r + 1) : QString()));
            constexpr int rows_shown_whole = 10;  // a small grid (cell, matrix) shows all its rows
            if (c.rows <= rows_shown_whole) {
                // Header height, plus one default row height per row, plus both frames leaves no
                // need for a scroll bar.
                grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height() +
                                     c.rows * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth());
                grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
            return grid;
        }
        case ControlKind::Group:
            break;
    }
    (void)dialog_id;
    return new QWidget(parent);
}

// Connects a control's user-edit signals to the event queue.
void QtKit::Impl::wire(int dialog_id, Control& ctl) {
    // Line edits, spin boxes and grids queue FieldChanged only after report_edits; drop-down lists
    // and check or radio buttons always do. Push buttons end a modal run with their id or else
    // queue PushButton, and tab switches queue TabChanged with the pages left and entered.
    const int id = ctl.tmpl->id;
    QWidget* w = ctl.widget;
    auto changed = [this, dialog_id, id] { push({EventType::FieldChanged, dialog_id, id, id}); };
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // textEdited fires for user typing but not for setText, so the editor's own text changes
        // never reach this handler.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this, dialog_id, id, changed] {
            if (control(dialog_id, id).reports_edits) changed();
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // activated fires only for the user's choices, not for setCurrentIndex.
        QObject::connect(combo, &QComboBox::activated, combo, changed);
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        // valueChanged also fires for setValue, which is why put_integer runs under Quiet.
        QObject::connect(spin, &QSpinBox::valueChanged, spin, [this, dialog_id, id, changed] {
            if (control(dialog_id, id).reports_edits) changed();
        });
    } else if (auto* push_button = qobject_cast<QPushButton*>(w)) {
        QObject::connect(push_button, &QPushButton::clicked, push_button, [this, dialog_id, id] {
            Dialog& d = dialogs[dialog_id];
            // Within show_dialog_modal the button's id becomes exec's result, which ends the local
            // loop.
            if (d.window && d.window->running_modally) {
                d.window->done(id);
                return;
            }
            push({EventType::PushButton, dialog_id, id, 0});
        });
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Check boxes and radio buttons: clicked fires for user clicks, not for setChecked.
        QObject::connect(button, &QAbstractButton::clicked, button, changed);
    } else if (auto* grid = qobject_cast<QTableWidget*>(w)) {
        // cellChanged also fires when the editor sets text, so grid puts run under Quiet.
        QObject::connect(grid, &QTableWidget::cellChanged, grid, [this, dialog_id, id, changed] {
            if (control(dialog_id, id).reports_edits) changed();
        });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this, dialog_id, id, tabs](int index) {
            // The old index must be read before it is overwritten with the new one.
            const int left_index = tab_last_index[tabs];
            tab_last_index[tabs] = index;
            const auto& pages = control(dialog_id, id).tmpl->pages;
            // An index outside the page list, such as -1, gives page 0.
            const int left = left_index >= 0 && left_index < static_cast<int>(pages.size()) ? pages[left_index] : 0;
            const int entered = index >= 0 && index < static_cast<int>(pages.size()) ? pages[index] : 0;
            push({EventType::TabChanged, dialog_id, left, entered});
        });
    }
}

// Drops a dialog and, recursively, its pages from every lookup and from the filled values; it
// deletes no widgets.
void QtKit::Impl::forget(int dialog_id) {
    const auto d = dialogs.find(dialog_id);
    if (d == dialogs.end()) return;
    for (int page : d->second.pages) forget(page);
    filled.forget(dialog_id);
    for (auto it = widget_ids.begin(); it != widget_ids.end();)
        it = it->second.first == dialog_id ? widget_ids.erase(it) : std::next(it);
    dialogs.erase(d);
}

// --- construction --------------------------------------------------------------------------------

QtKit::QtKit() : impl_(std::make_unique<Impl>()) {
    // Moving the focus out of a field is reported with the field left and the
    // field entered; the editor ignores such events.
    QObject::connect(qApp, &QApplication::focusChanged, &impl_->connections, [this](QWidget* old, QWidget* now) {
        // Focus leaving something that is not a control queues nothing.
        const auto [old_dialog, old_field] = impl_->owner_of(old);
        if (old_field == 0) return;
        const auto [now_dialog, now_field] = impl_->owner_of(now);
        // Focus moving inside one control, such as into a combo box's inner editor, is not a move.
        if (now_field == old_field && now_dialog == old_dialog) return;
        // second is the field entered, or 0 when focus went to another dialog or to no control.
        impl_->push({EventType::FieldChanged, old_dialog, old_field, now_dialog == old_dialog ? now_field : 0});
    });
}

// Deleting a QObject detaches it from its parent, so the main window does not delete these
// children a second time.
QtKit::~QtKit() {
    delete impl_->help_window;
    for (auto& [id, d] : impl_->dialogs)
        if (d.window) delete d.window;
    delete impl_->window;
}

QMainWindow* QtKit::main_window() const { return impl_->window; }

QWidget* QtKit::control_widget(int dialog, int field) const { return impl_->control(dialog, field).widget; }

QWidget* QtKit::dialog_widget(int dialog) const {
    const auto d = impl_->dialogs.find(dialog);
    return d == impl_->dialogs.end() ? nullptr : d->second.widget;
}

// --- main window ------------------------------------------------------------------------------------

void QtKit::open_main_window(const MainWindowTemplate& t) {
    // Builds the main window: menus and toolbar from the template, status bar parts, the help
    // shortcut, and the content dialog as the central widget. Then it shows the window at 80% of
    // the screen.
    Impl& m = *impl_;
    m.window = new KitMainWindow;
    // Pushes straight to the queue without push, so a close request is never dropped, even under
    // Quiet.
    m.window->on_close_request = [&m] { m.events.push_back({EventType::CloseRequest, 0, 0, 0}); };
    m.window->setWindowTitle(qs(t.title));
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (t.maximise_button) flags |= Qt::WindowMaximizeButtonHint;
    m.window->setWindowFlags(flags);
    m.content_dialog = t.content_dialog;

    // menu and toolbar: a command's actions are switched together; a menu item
    // and its toolbar button share one action, the top-level "Run" item has its
    // own so that the menu bar shows its text rather than its icon.
    auto new_action = [&m](int id, const std::string& text) {
        auto* a = new QAction(qs(text), m.window);
        // A command is reported against the content dialog set when its action was made.
        const int content = m.content_dialog;
        QObject::connect(a, &QAction::triggered, a, [&m, id, content] { m.push({EventType::Command, content, id, 0}); });
        m.actions[id].push_back(a);
        return a;
    };
    std::map<int, QAction*> shared;
    // Records each menu command's action, so a toolbar button for the same command can reuse it.
    auto menu_action = [&](const MenuEntry& e) {
        QAction* a = new_action(e.id, e.label);
        shared[e.id] = a;
        if (!e.status_help.empty()) a->setStatusTip(qs(e.status_help));
        return a;
    };
    // Recursive: a popup entry opens a submenu, and id 0 is a separator.
    std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill = [&](QMenu* menu, const auto& entries) {
        for (const auto& e : entries) {
            if (e.popup) fill(menu->addMenu(qs(e.label)), e.children);
            else if (e.id == 0) menu->addSeparator();
            else menu->addAction(menu_action(e));
        }
    };
    std::vector<int> top_level;
    for (const auto& e : t.menu) {
        if (e.popup) {
            fill(m.window->menuBar()->addMenu(qs(e.label)), e.children);
        } else {
            m.window->menuBar()->addAction(menu_action(e));
            top_level.push_back(e.id);
        }
    }

    auto* toolbar = m.window->addToolBar("Commands");
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(t.toolbar_icon_size, t.toolbar_icon_size));
    for (const auto& b : t.toolbar) {
        if (b.command == 0) {
            toolbar->addSeparator();
            continue;
        }
        // A button gets its own action when its command has no menu item or the item sits on the
        // menu bar; the menu item's status tip is copied onto it.
        const bool own = !shared.count(b.command) ||
                         std::find(top_level.begin(), top_level.end(), b.command) != top_level.end();
        QAction* a = own ? new_action(b.command, b.tooltip) : shared[b.command];
        if (own && shared.count(b.command)) a->setStatusTip(shared[b.command]->statusTip());
        a->setIcon(command_icon(b.icon, m.window->style()));
        a->setToolTip(qs(b.tooltip));
        toolbar->addAction(a);
    }

    // Status part n, counted from 1, is status_parts[n-1]; width is the label's stretch factor.
    for (const auto& part : t.status_parts) {
        auto* label = new QLabel(m.window);
        if (part.sunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m.window->statusBar()->addWidget(label, part.width);
        m.status_parts.push_back(label);
    }

    // The help key asks for help on what the main window shows.
    auto* help = new QShortcut(QKeySequence::HelpContents, m.window);
    // Reported as a PushButton of the content dialog showing at the time the key is pressed.
    QObject::connect(help, &QShortcut::activated, help, [&m] {
        m.push({EventType::PushButton, m.content_dialog, help_request_button, 0});
    });

    auto* content = new QWidget(m.window);
    m.build_dialog(t.content_dialog, content);
    m.window->setCentralWidget(content);

    // 80% of the available screen in each direction; with no screen the window keeps its default
    // size.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m.window->resize(screen->availableGeometry().size() * 0.8);
    m.window->show();
}

// Sets may_close before closing, so closeEvent accepts instead of queuing another close request.
void QtKit::close_main_window() {
    if (!impl_->window) return;
    impl_->window->may_close = true;
    impl_->window->close();
}

// Part numbers outside 1 to the count are ignored.
void QtKit::set_status_text(int part, std::string_view text) {
    if (part >= 1 && part <= static_cast<int>(impl_->status_parts.size()))
        impl_->status_parts[part - 1]->setText(qs(text));
}

// An unknown command is ignored; all actions of a command change together.
void QtKit::set_command_enabled(int command, bool enabled) {
    const auto it = impl_->actions.find(command);
    if (it == impl_->actions.end()) return;
    for (QAction* a : it->second) a->setEnabled(enabled);
}

// Reads the first action, which set_command_enabled keeps in step with the others; an unknown
// command reads as disabled.
bool QtKit::command_enabled(int command) const {
    const auto it = impl_->actions.find(command);
    return it != impl_->actions.end() && !it->second.empty() && it->second.front()->isEnabled();
}

// --- dialogs -------------------------------------------------------------------------------------------

void QtKit::load_dialog(int dialog) {
    Impl& m = *impl_;
    // Reloading replaces a loaded dialog, dropping its queued events and its widgets first.
    unload_dialog(dialog);
    auto* window = new KitDialog;
    // A separate top-level window owned by the main window, so it is deleted with it.
    window->setParent(m.window, Qt::Dialog);
    // The close box and Escape queue a CloseRequest naming this dialog.
    window->on_close_request = [&m, dialog] { m.push({EventType::CloseRequest, dialog, 0, 0}); };
    // The help key in a dialog that takes its events through the queue.
    auto* help = new QShortcut(QKeySequence::HelpContents, window);
    QObject::connect(help, &QShortcut::activated, help, [&m, dialog, window] {
        // Nothing is queued while the dialog runs modally.
        if (!window->running_modally) m.push({EventType::PushButton, dialog, help_request_button, 0});
    });
    // Built into the window itself, so the dialog's widget and its window are the same object.
    m.build_dialog(dialog, window);
    Impl::Dialog& d = m.dialogs[dialog];
    d.window = window;
    window->setWindowTitle(qs(d.tmpl->title));
    // The template size is in dialog units: a width of 200, with an average character width of 8
    // pixels, gives 200 × 2 = 400 pixels.
    if (d.tmpl->width > 0)
        window->resize(static_cast<int>(d.tmpl->width * m.dialog_unit_x(window)),
                       static_cast<int>(d.tmpl->height * m.dialog_unit_y(window)));
}

// A dialog loaded only as a page has no window and is ignored; at() throws for a dialog that was
// never loaded.
void QtKit::show_dialog(int dialog) {
    auto& d = impl_->dialogs.at(dialog);
    if (!d.window) return;
    // The dialog's own loop takes the events; the other windows wait.
    d.window->setWindowModality(Qt::ApplicationModal);
    // show returns at once; the editor then takes the dialog's events through next_event.
    d.window->show();
}

// Runs the dialog's own loop until a push button or reject ends it. exec returns the pressed
// button's id, so only a button whose id equals Answer::Ok's value counts as Ok; any other ending
// counts as Cancel.
Answer QtKit::show_dialog_modal(int dialog) {
    auto& d = impl_->dialogs.at(dialog);
    if (!d.window) return Answer::None;
    d.window->running_modally = true;
    const int result = d.window->exec();
    d.window->running_modally = false;
    impl_->last = result == static_cast<int>(Answer::Ok) ? Answer::Ok : Answer::Cancel;
    return impl_->last;
}

void QtKit::unload_dialog(int dialog) {
    const auto d = impl_->dialogs.find(dialog);
    if (d == impl_->dialogs.end()) return;
    KitDialog* window = d->second.window;
    // Events still queued from the dialog have nobody to take them: a late close
    // request would reach the main loop and end the program.
    auto& queue = impl_->events;
    queue.erase(std::remove_if(queue.begin(), queue.end(), [dialog](const KitEvent& e) { return e.dialog == dialog; }),
                queue.end());
    impl_->forget(dialog);
    if (window) {
        // deleteLater defers deletion to the event loop, so a handler of this dialog still running
        // on the stack keeps valid objects.
        window->hide();
        window->deleteLater();
    }
}

// --- fields -----------------------------------------------------------------------------------------------

namespace {

// Sets text on line edits, labels and buttons; other widgets ignore it.
void show_text(QWidget* w, std::string_view text) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(qs(text));
    else if (auto* label = qobject_cast<QLabel*>(w)) label->setText(qs(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(qs(text));
}

}  // namespace

void QtKit::put_text(int dialog, int field, std::string_view text) {
    Impl::Quiet quiet(*impl_);
    show_text(impl_->control(dialog, field).widget, text);
    // Forgetting the fill means that digits typed later are read as typed, even when they match
    // the earlier fill.
    impl_->filled.forget(dialog, field, 0, 0);
}

// Spin boxes give their text without prefix or suffix; drop-down lists, check boxes and grids read
// as empty.
std::string QtKit::get_text(int dialog, int field) {
    QWidget* w = impl_->control(dialog, field).widget;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return ss(edit->text());
    if (auto* label = qobject_cast<QLabel*>(w)) return ss(label->text());
    if (auto* spin = qobject_cast<QSpinBox*>(w)) return ss(spin->cleanText());
    return {};
}

void QtKit::put_real(int dialog, int field, double value) {
    Impl::Quiet quiet(*impl_);
    const Impl::Control& c = impl_->control(dialog, field);
    // fill stores the exact value and returns the text made with the field's format, which is what
    // the field shows.
    show_text(c.widget, impl_->filled.fill(dialog, field, 0, 0, value, c.tmpl->format));
}

double QtKit::get_real(int dialog, int field) {
    double value = 0.0;
    // read compares the current text with the fill's, so a field whose text is unchanged gives
    // back the exact value; a failed read sets the pending error and returns 0.0.
    if (!impl_->filled.read(dialog, field, 0, 0, get_text(dialog, field), value)) {
        impl_->error = KitError::EmptyOrNotANumber;
        return 0.0;
    }
    return value;
}

void QtKit::put_integer(int dialog, int field, long long value) {
    Impl::Quiet quiet(*impl_);
    // Spin boxes take the value narrowed to int; other widgets get decimal text through put_text,
    // which also forgets a fill.
    if (auto* spin = impl_->widget<QSpinBox>(dialog, field)) spin->setValue(static_cast<int>(value));
    else put_text(dialog, field, std::to_string(value));
}

long long QtKit::get_integer(int dialog, int field) {
    long long value = 0;
    // A failed parse returns 0 and sets the pending error.
    if (!parse_field_integer(get_text(dialog, field), value)) {
        impl_->error = KitError::EmptyOrNotANumber;
        return 0;
    }
    return value;
}

void QtKit::put_check(int dialog, int field, bool ticked) {
    Impl::Quiet quiet(*impl_);
    // Null for non-button widgets, so the put does nothing.
    if (auto* box = impl_->widget<QAbstractButton>(dialog, field)) box->setChecked(ticked);
}

bool QtKit::get_check(int dialog, int field) {
    auto* box = impl_->widget<QAbstractButton>(dialog, field);
    return box && box->isChecked();
}

// Checking one button makes the exclusive group clear the others.
void QtKit::put_radio(int dialog, int field) { put_check(dialog, field, true); }

// Walks the dialog's radio buttons of the same group in template order and returns the 1-based
// position of the checked one, or 0 if none is checked; any member of the group gives the same
// answer. With three buttons and the second checked, the result is 2.
int QtKit::get_radio(int dialog, int field) {
    const ControlTemplate* c = impl_->control(dialog, field).tmpl;
    const int group = c->radio_group ? c->radio_group : c->id;
    int position = 0;
    for (const auto& other : impl_->dialogs.at(dialog).tmpl->controls) {
        if (other.kind != ControlKind::RadioButton || (other.radio_group ? other.radio_group : other.id) != group)
            continue;
        ++position;
        if (get_check(dialog, other.id)) return position;
    }
    return 0;
}

// item counts from 1; an item out of range clears the selection (index -1).
void QtKit::put_option(int dialog, int field, int item) {
    Impl::Quiet quiet(*impl_);
    if (auto* combo = impl_->widget<QComboBox>(dialog, field))
        combo->setCurrentIndex(item >= 1 && item <= combo->count() ? item - 1 : -1);
}

int QtKit::get_option(int dialog, int field) {
    auto* combo = impl_->widget<QComboBox>(dialog, field);
    // Nothing chosen, or a field that is not a list, gives 0.
    return combo ? combo->currentIndex() + 1 : 0;
}

// Clears line edits, spinners and every existing grid cell, then forgets every fill of the field,
// grid cells included.
void QtKit::clear_field(int dialog, int field) {
    Impl::Quiet quiet(*impl_);
    QWidget* w = impl_->control(dialog, field).widget;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->clear();
    else if (auto* spin = qobject_cast<QSpinBox*>(w)) spin->clear();
    else if (auto* grid = qobject_cast<QTableWidget*>(w)) {
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (auto* item = grid->item(r, c)) item->setText(QString());
    }
    impl_->filled.forget(dialog, field);
}

// Hidden also disables; a label made for the field follows its state.
void QtKit::set_field_state(int dialog, int field, FieldState state) {
    Impl::Quiet quiet(*impl_);
    Impl::Control& ctl = impl_->control(dialog, field);
    ctl.state = state;
    ctl.widget->setEnabled(state == FieldState::Enabled);
    ctl.widget->setVisible(state != FieldState::Hidden);
    if (ctl.label) {
        ctl.label->setEnabled(state == FieldState::Enabled);
        ctl.label->setVisible(state != FieldState::Hidden);
    }
}

FieldState QtKit::field_state(int dialog, int field) const { return impl_->control(dialog, field).state; }

// Affects only line edits, spin boxes and grids; other controls report user edits regardless.
void QtKit::report_edits(int dialog, int field) { impl_->control(dialog, field).reports_edits = true; }

// Reads and clears: a second call returns None until another read fails.
KitError QtKit::take_error() {
    const KitError e = impl_->error;
    impl_->error = KitError::None;
    return e;
}

// --- tab controls ------------------------------------------------------------------------------------

namespace {
// Maps a page's dialog id to its tab index by template order; an id not among the pages throws.
int page_index(const ControlTemplate& tabs, int page) {
    for (std::size_t i = 0; i < tabs.pages.size(); ++i)
        if (tabs.pages[i] == page) return static_cast<int>(i);
    throw std::logic_error("no page " + std::to_string(page));
}
}  // namespace

void QtKit::set_tab_enabled(int dialog, int tab_control, int page, bool enabled) {
    Impl::Quiet quiet(*impl_);
    Impl::Control& ctl = impl_->control(dialog, tab_control);
    auto* tabs = qobject_cast<QTabWidget*>(ctl.widget);
    tabs->setTabEnabled(page_index(*ctl.tmpl, page), enabled);
    // Enabling or disabling can change the current tab, and recording it keeps the page left in
    // the next TabChanged correct.
    impl_->tab_last_index[tabs] = tabs->currentIndex();
}

bool QtKit::tab_enabled(int dialog, int tab_control, int page) const {
    Impl::Control& ctl = impl_->control(dialog, tab_control);
    return qobject_cast<QTabWidget*>(ctl.widget)->isTabEnabled(page_index(*ctl.tmpl, page));
}

void QtKit::set_current_tab(int dialog, int tab_control, int page) {
    Impl::Quiet quiet(*impl_);
    Impl::Control& ctl = impl_->control(dialog, tab_control);
    auto* tabs = qobject_cast<QTabWidget*>(ctl.widget);
    // Quiet swallows the TabChanged this raises, so the index is recorded here.
    tabs->setCurrentIndex(page_index(*ctl.tmpl, page));
    impl_->tab_last_index[tabs] = tabs->currentIndex();
}

int QtKit::current_tab(int dialog, int tab_control) const {
    Impl::Control& ctl = impl_->control(dialog, tab_control);
    const int index = qobject_cast<QTabWidget*>(ctl.widget)->currentIndex();
    // Page id of the current tab, or 0 when there is no tab.
    return index >= 0 ? ctl.tmpl->pages[index] : 0;
}

// --- grids -------------------------------------------------------------------------------------------------

namespace {
// Columns and rows count from 1, and a null grid or a cell out of range throws. A missing cell
// item is created, so puts and flag changes always have one.
QTableWidgetItem* grid_item(QTableWidget* grid, int column, int row) {
    if (!grid || row < 1 || row > grid->rowCount() || column < 1 || column > grid->columnCount())
        throw std::logic_error("no such grid cell");
    QTableWidgetItem* item = grid->item(row - 1, column - 1);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row - 1, column - 1, item);
    }
    return item;
}
}  // namespace

int QtKit::grid_rows(int dialog, int grid) const {
    return impl_->widget<QTableWidget>(dialog, grid)->rowCount();
}

bool QtKit::grid_cell_has_value(int dialog, int grid, int column, int row) const {
    auto* table = impl_->widget<QTableWidget>(dialog, grid);
    const QTableWidgetItem* item = table ? table->item(row - 1, column - 1) : nullptr;
    // Only text that is not blank after trimming counts; missing items and cells out of range read
    // as empty.
    return item && !item->text().trimmed().isEmpty();
}

void QtKit::grid_put_text(int dialog, int grid, int column, int row, std::string_view text) {
    Impl::Quiet quiet(*impl_);
    grid_item(impl_->widget<QTableWidget>(dialog, grid), column, row)->setText(qs(text));
    impl_->filled.forget(dialog, grid, column, row);
}

std::string QtKit::grid_get_text(int dialog, int grid, int column, int row) {
    auto* table = impl_->widget<QTableWidget>(dialog, grid);
    const QTableWidgetItem* item = table ? table->item(row - 1, column - 1) : nullptr;
    // No item, or a field that is not a grid, gives empty text, not an error.
    return item ? ss(item->text()) : std::string();
}

void QtKit::grid_put_real(int dialog, int grid, int column, int row, double value) {
    const auto& columns = impl_->control(dialog, grid).tmpl->columns;
    // The format comes from the column's template, and at() throws for a column past the
    // template's list; the fill is made before Quiet starts.
    const std::string text = impl_->filled.fill(dialog, grid, column, row, value, columns.at(column - 1).format);
    Impl::Quiet quiet(*impl_);
    grid_item(impl_->widget<QTableWidget>(dialog, grid), column, row)->setText(qs(text));
}

double QtKit::grid_get_real(int dialog, int grid, int column, int row) {
    double value = 0.0;
    if (!impl_->filled.read(dialog, grid, column, row, grid_get_text(dialog, grid, column, row), value)) {
        impl_->error = KitError::EmptyOrNotANumber;
        return 0.0;
    }
    return value;
}

// Goes through grid_put_text, so it also forgets a fill.
void QtKit::grid_put_integer(int dialog, int grid, int column, int row, long long value) {
    grid_put_text(dialog, grid, column, row, std::to_string(value));
}

long long QtKit::grid_get_integer(int dialog, int grid, int column, int row) {
    long long value = 0;
    if (!parse_field_integer(grid_get_text(dialog, grid, column, row), value)) {
        impl_->error = KitError::EmptyOrNotANumber;
        return 0;
    }
    return value;
}

// Creates items for every row of the column, so empty cells are locked too.
void QtKit::set_grid_column_state(int dialog, int grid, int column, ColumnState state) {
    Impl::Quiet quiet(*impl_);
    auto* table = impl_->widget<QTableWidget>(dialog, grid);
    for (int r = 1; r <= table->rowCount(); ++r) {
        QTableWidgetItem* item = grid_item(table, column, r);
        Qt::ItemFlags flags = item->flags();
        if (state == ColumnState::ReadOnly) flags &= ~Qt::ItemIsEditable;
        else flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
    }
}

void QtKit::label_grid_row(int dialog, int grid, int row, std::string_view label) {
    auto* table = impl_->widget<QTableWidget>(dialog, grid);
    // Rows outside the grid are ignored.
    if (row >= 1 && row <= table->rowCount())
        table->setVerticalHeaderItem(row - 1, new QTableWidgetItem(qs(label)));
}

// --- events ----------------------------------------------------------------------------------------------

KitEvent QtKit::next_event() {
    while (impl_->events.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Reached only after Qt's loop has run handlers until some event was queued.
    const KitEvent e = impl_->events.front();
    impl_->events.pop_front();
    return e;
}

// Runs Qt events for the given hundredths of a second: 50 gives 500 ms, and each pass is limited
// to the time left.
void QtKit::wait_events(int hundredths_of_second) {
    QElapsedTimer timer;
    timer.start();
    const qint64 total = hundredths_of_second * 10LL;
    while (timer.elapsed() < total)
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(total - timer.elapsed()));
}

// --- boxes, choosers, viewers --------------------------------------------------------------------------------

Answer QtKit::message_box(BoxKind kind, std::string_view text, std::string_view title) {
    QMessageBox box(impl_->window);
    box.setWindowTitle(qs(title));
    box.setTextFormat(Qt::PlainText);
    box.setText(qs(text));
    switch (kind) {
        case BoxKind::Information:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case BoxKind::Question:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case BoxKind::Error:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    const int pressed = box.exec();
    // Only No maps to No; OK, Yes and any other way of closing map to Ok.
    impl_->last = pressed == QMessageBox::No ? Answer::No : Answer::Ok;
    return impl_->last;
}

Answer QtKit::last_answer() const { return impl_->last; }

// Turns "desc|patterns|desc|patterns|" into Qt's "desc (patterns);;…". For example, "B|*.b;*.c|"
// splits into B and "*.b;*.c" and gives "B (*.b *.c)".
std::string qt_file_filter(std::string_view filter) {
    std::vector<std::string> parts;
    std::string current;
    for (char ch : filter) {
        if (ch == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    // Text after the last bar still counts; a description without patterns is skipped by the
    // pairing loop.
    if (!current.empty()) parts.push_back(current);
    std::string out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = parts[i];
        // Qt takes the last bracketed list as the patterns: the description's own goes.
        const auto open = description.rfind('(');
        // Cut only when the description ends with the bracket: "Kolvex Files (*.cif, *.exp)" loses
        // " (*.cif, *.exp)" along with the trailing space.
        if (open != std::string::npos && description.back() == ')') description.resize(open);
        while (!description.empty() && description.back() == ' ') description.pop_back();
        std::string patterns;
        // Semicolons become spaces, then runs of spaces collapse and leading or trailing ones
        // drop: "*.cif; *.exp" becomes "*.cif *.exp".
        for (char ch : parts[i + 1]) patterns += ch == ';' ? ' ' : ch;
        std::string compact;
        for (char ch : patterns)
            if (!(ch == ' ' && (compact.empty() || compact.back() == ' '))) compact += ch;
        while (!compact.empty() && compact.back() == ' ') compact.pop_back();
        if (!out.empty()) out += ";;";
        out += description + " (" + compact + ")";
    }
    return out;
}

std::optional<std::string> QtKit::choose_file(FileDialogKind kind, std::string_view filter,
                                              std::string_view title) {
    const QString qt_filter = qs(qt_file_filter(filter));
    const QString chosen =
        kind == FileDialogKind::Open
            ? QFileDialog::getOpenFileName(impl_->window, qs(title), QString(), qt_filter)
            : QFileDialog::getSaveFileName(impl_->window, qs(title), QString(), qt_filter);
    // Both Qt choosers return an empty string on cancel, which maps to Cancel and nullopt.
    impl_->last = chosen.isEmpty() ? Answer::Cancel : Answer::Ok;
    if (chosen.isEmpty()) return std::nullopt;
    return ss(chosen);
}

// A modal, read-only viewer in a fixed-pitch font; a file that cannot be read shows a message
// instead.
void QtKit::view_text_file(std::string_view path, std::string_view title) {
    QDialog viewer(impl_->window);
    viewer.setWindowTitle(qs(title));
    auto* layout = new QVBoxLayout(&viewer);
    auto* text = new QPlainTextEdit(&viewer);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QFile file(qs(path));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        text->setPlainText(QString::fromUtf8(file.readAll()));
    else
        text->setPlainText("The file " + qs(path) + " cannot be read.");
    layout->addWidget(text);
    if (impl_->window) viewer.resize(impl_->window->size() * 0.8);
    viewer.exec();
}

// False when the file cannot be opened or the print dialog is cancelled; the file is opened first,
// so no dialog appears for a missing file.
bool QtKit::print_text_file(std::string_view path) {
    QFile file(qs(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QPrinter printer;
    QPrintDialog dialog(&printer, impl_->window);
    if (dialog.exec() != QDialog::Accepted) return false;
    QTextDocument document;
    document.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    document.setPlainText(QString::fromUtf8(file.readAll()));
    document.print(&printer);
    return true;
}

// One help window is made on demand and reused; each call loads the page again and raises the
// window.
void QtKit::show_help(std::string_view help_file, int topic) {
    Impl& m = *impl_;
    if (!m.help_window) {
        m.help_window = new QDialog(m.window);
        m.help_window->setWindowTitle("Kolvex Help");
        auto* layout = new QVBoxLayout(m.help_window);
        m.help_browser = new QTextBrowser(m.help_window);
        m.help_browser->setOpenExternalLinks(true);
        layout->addWidget(m.help_browser);
        m.help_window->resize(700, 520);
    }
    // Topics are the anchors "topic<N>" of the help page.
    if (QFile::exists(qs(help_file))) {
        QUrl url = QUrl::fromLocalFile(qs(help_file));
        // Topic 0 opens the top of the page; topic 7 opens the anchor topic7.
        if (topic != 0) url.setFragment(QString("topic%1").arg(topic));
        m.help_browser->setSource(url);
    } else {
        m.help_browser->setPlainText("The help file " + qs(help_file) + " was not found.");
    }
    m.help_window->show();
    m.help_window->raise();
}

// Blocks user input across the application while the program runs. Each wait slice runs Qt events
// for up to half a slice, so the windows repaint, and the filter is removed when the wait ends.
ProgramResult QtKit::run_program(const std::string& program, const std::vector<std::string>& arguments) {
    InputBlocker blocker;
    qApp->installEventFilter(&blocker);
    const ProgramResult result = run_and_wait(program, arguments, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, wait_slice_ms / 2);
    });
    qApp->removeEventFilter(&blocker);
    return result;
}

}  // namespace kolvex::gui

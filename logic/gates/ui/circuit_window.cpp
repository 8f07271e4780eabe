/*
 * Connects the Qt widgets of the circuit box to its editor and data. Mouse events, buttons and
 * menu commands are passed to the editor, and most handlers then end in after_event, which brings
 * the pin fields, texts, buttons, cursor and menu in line with the new state and asks for a
 * repaint. Typed text goes the other way, straight into the box on every change. When the mode or
 * the whole circuit changes, enable_fields, button_texts and show_table must be run as well, since
 * after_event does not cover them. busy_ marks cursor moves in the table made by the code itself.
 */
#include "logic/gates/ui/circuit_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QValidator>

#include "logic/gates/circuit_file.h"
#include "logic/gates/circuit_geometry.h"
#include "logic/gates/commands.h"
#include "logic/gates/ui/circuit_symbols.h"
#include "logic/gates/ui/frame.h"
#include "util/input_file.h"
#include "util/path.h"

namespace logic {

namespace {

constexpr const char* kCaption = "KOPPLINGSBOXEN";
constexpr int kButtonBottom = 36;  // of "Analysera" and "Klocksignal"

// Input texts are written in lower case.
class LowerCase final : public QValidator {
  public:
    using QValidator::QValidator;
    // Rewrites the text in place and accepts anything, so typing is never refused, only changed to
    // lower case.
    State validate(QString& input, int&) const override {
        input = input.toLower();
        return Acceptable;
    }
};

// The line edit becomes the validator's parent, so the validator goes away with it when
// sync_fields deletes a pin field.
void lower_case(QLineEdit* e) { e->setValidator(new LowerCase(e)); }

QPushButton* button(QWidget* parent, const QString& text, QRect r) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(r);
    // the serif font, made smaller where the longest text would not fit the button
    QFont f = lt_gdi().font_serif;
    // Each text is measured against each button, whatever its own caption, so the size still fits
    // after button_texts has changed it. At a width of 90 the font shrinks while a text takes more
    // than 82 pixels, but not below 8 pixels, and not for a text of 180 or more.
    for (const char* t : {"Klocksignal", "Modifiera", "Funktionstabell"})
        while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(t) > r.width() - 8 &&
               QFontMetrics(f).horizontalAdvance(t) < 2 * r.width())
            f.setPixelSize(f.pixelSize() - 1);
    b->setFont(f);
    // A click on the button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The file dialog of a circuit file: saving asks before overwriting, opening wants a file.
plat::FileDialogRequest tb1_request(plat::FileDialogRequest::Kind kind) {
    plat::FileDialogRequest r;
    r.kind = kind;
    bool save = kind == plat::FileDialogRequest::Save;
    r.title = save ? "Spara Koppling" : "Läs in koppling";
    r.filters = {{"Koppling (*.tb1)", "*.tb1"}};
    r.default_ext = "tb1";
    r.overwrite_prompt = save;
    r.must_exist = !save;
    return r;
}

}  // namespace

// Builds the left column from the font units: variable rows at the top, then the table mode button
// and the table. The callbacks are set before the final after_event, which calls into the editor.
CircuitWindow::CircuitWindow(QWidget* parent) : QWidget(parent) {
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y;
    setObjectName("Toolbox");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("voltrixFitsArea", true);
    resize(68 * kGrid, 48 * kGrid);
    // the headings go under the buttons also where the units are small
    top_ = std::max(0, kButtonBottom + 4 + QFontMetrics(g.font_small).height() - 3 * v);

    box.message = [this](const std::string& t, CircuitField f) { message(t, f); };
    // The editor opens no dialogs itself for these two steps: it gets the answer to the save
    // question, and from save whether the circuit was really written.
    editor.ask_save = [](const std::string& q) {
        return lt_dialogs().message_box(kCaption, q, plat::BoxIcon::Question,
                                        plat::BoxButtons::YesNoCancel);
    };
    editor.save = [this] { return save(); };

    mode_button = button(this, "Analysera", QRect(10, kButtonBottom - 26, 90, 26));
    clock_button = button(this, "Klocksignal", QRect(110, kButtonBottom - 26, 90, 26));
    clock_button->setEnabled(false);
    // Variable rows are 4 * v / 3 apart, so 40 * v / 3 is the height of ten of them: with v = 15 a
    // row takes 20 pixels and ten take 200. The figure does not follow kCircuitVariables.
    table_mode_button =
        button(this, "Funktionstabell", QRect(20, top_ + 2 * v + 40 * v / 3, 180, 26));
    table = new QPlainTextEdit(this);
    table->setGeometry(u, top_ + 4 * v + 40 * v / 3, 200, 650 - 4 * v - 40 * v / 3);
    table->setReadOnly(true);
    table->setLineWrapMode(QPlainTextEdit::NoWrap);
    table->setFont(g.font_main);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int i = 0; i < kCircuitVariables; ++i) {
        names[i] = new QLineEdit(this);
        names[i]->setGeometry(3 * u, top_ + 3 * v + 4 * i * v / 3, 6 * u, 20);
        names[i]->setMaxLength(static_cast<int>(kCircuitNameField));
        values[i] = new QLineEdit(this);
        values[i]->setGeometry(12 * u, top_ + 3 * v + 4 * i * v / 3, 10 * u, 20);
        values[i]->setMaxLength(static_cast<int>(kCircuitValueField));
        for (QLineEdit* e : {names[i], values[i]}) {
            e->setFont(g.font_small);
            lower_case(e);
            style_field(e, true);
        }
        // Each change is written to the box at once, so the box has the current text without a
        // separate step to commit it.
        connect(names[i], &QLineEdit::textChanged, this,
                [this, i](const QString& t) { box.name_field[i] = t.toStdString(); });
        connect(values[i], &QLineEdit::textChanged, this,
                [this, i](const QString& t) { box.value_field[i] = t.toStdString(); });
    }
    connect(mode_button, &QPushButton::clicked, this, [this] {
        // The fields, captions and table are renewed only if the editor reports true; after_event
        // runs either way.
        if (editor.mode_button()) {
            enable_fields(!box.analysing);
            button_texts();
            show_table();
        }
        after_event();
    });
    connect(clock_button, &QPushButton::clicked, this, [this] {
        editor.clock_button();
        // The table is refreshed here only when the box's text is empty, which clears the old one
        // from view.
        if (box.table.empty()) show_table();
        after_event();
        setFocus();
    });
    connect(table_mode_button, &QPushButton::clicked, this, [this] {
        editor.table_mode_button();
        enable_fields(true);
        button_texts();
        show_table();
        after_event();
    });
    connect(table, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // The signal also comes when the code fills the table or moves its cursor. Without the
        // busy_ test, select_table_row would set off this handler again.
        if (busy_ || !box.analysing) return;
        // the header and the one-line text without variables are no rows: the row stays
        int line = table->textCursor().blockNumber();
        // Block 0 is the header, so a block number equals the row number: with row_count 8, blocks
        // 1 to 8 are accepted. A click elsewhere puts the selection back on the current row.
        if (line < 1 || line > box.row_count || box.table_variables == 0) {
            select_table_row();
            setFocus();
            return;
        }
        // The row must be chosen before the evaluation, so that the pin colours painted afterwards
        // belong to it.
        box.select_row(line);
        box.evaluate_all();
        select_table_row();
        after_event();
        setFocus();
    });
    after_event();
}

// Sets the colours only; the caller must also set the read-only state to match.
void CircuitWindow::style_field(QLineEdit* e, bool editable) {
    e->setStyleSheet(editable ? "QLineEdit { background: rgb(128,255,128); color: rgb(0,0,255); }"
                              : "QLineEdit { background: rgb(255,190,190); color: rgb(0,128,0); }");
}

// Shows the text first and then moves the focus to the field concerned, with its content selected
// for retyping. For a pin, index is the slot, and the entry can be null when that slot has no
// fields.
void CircuitWindow::message(const std::string& text, CircuitField f) {
    lt_dialogs().message_box(kCaption, text, plat::BoxIcon::None, plat::BoxButtons::Ok);
    QLineEdit* e = nullptr;
    if (f.kind == CircuitField::VariableName) e = names[f.index];
    if (f.kind == CircuitField::VariableValue) e = values[f.index];
    if (f.kind == CircuitField::Pin) e = fields_[f.index][f.pin];
    if (e) {
        e->setFocus();
        e->selectAll();
    }
}

// The mode button names what a click leads to, while the table button names the kind of table in
// use.
void CircuitWindow::button_texts() {
    mode_button->setText(box.analysing ? "Modifiera" : "Analysera");
    table_mode_button->setText(box.test_vectors ? "Testvektorer" : "Funktionstabell");
    clock_button->setEnabled(editor.clock_enabled);
}

void CircuitWindow::show_table() {
    busy_ = true;
    const LtGdi& g = lt_gdi();
    table->setFont(box.table_font == TableFont::Main    ? g.font_main
                   : box.table_font == TableFont::Small ? g.font_small
                                                        : g.font_tiny);
    // Carriage returns and one final newline are dropped, so that the text has no empty block
    // after its last row and block numbers agree with row numbers.
    QString t = QString::fromStdString(box.table);
    t.remove('\r');
    if (t.endsWith('\n')) t.chop(1);
    table->setPlainText(t);
    busy_ = false;
    // Called after busy_ has been cleared, as select_table_row sets and clears the flag itself.
    if (box.analysing) select_table_row();
}

void CircuitWindow::select_table_row() {
    busy_ = true;
    QTextBlock b = table->document()->findBlockByNumber(box.current_row);
    if (b.isValid()) {
        QTextCursor c(b);
        // Keeping the anchor at the start of the block selects the whole line, which makes the
        // current row visible.
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        table->setTextCursor(c);
    }
    busy_ = false;
}

void CircuitWindow::enable_fields(bool on) {
    for (auto& row : fields_)
        for (QLineEdit* e : row)
            if (e) e->setReadOnly(!on), style_field(e, on);
    for (int i = 0; i < kCircuitVariables; ++i)
        for (QLineEdit* e : {names[i], values[i]}) e->setReadOnly(!on), style_field(e, on);
}

// Makes the line edits match the components: creates those missing, deletes those no longer needed
// and moves the rest. The text is set only on creation, so a slot that gets a new component needs
// a call in between, with the slot empty, to lose its old fields.
void CircuitWindow::sync_fields() {
    for (int s = 0; s < kCircuitSlots; ++s) {
        ComponentSlot& slot = box.components[s];
        // An unused slot, or one without fields, counts zero pins, so the loop below deletes
        // whatever edits it still has.
        int pins = slot.used && slot.has_fields ? lt_component_input_count(slot.type) : 0;
        for (int p = 0; p < kCircuitPins; ++p) {
            // A reference to the pointer, so that creating and deleting update fields_ itself.
            QLineEdit*& e = fields_[s][p];
            if (p < pins && !e) {
                e = new QLineEdit(this);
                e->setFont(lt_gdi().font_small);
                e->setTextMargins(0, 0, 0, 0);
                e->setFrame(true);
                e->setText(QString::fromStdString(slot.field[p]));
                lower_case(e);
                style_field(e, !box.analysing);
                e->setReadOnly(box.analysing);
                // Captures the indices and looks the slot up at each change. It is connected after
                // setText, so the initial text is not written back.
                connect(e, &QLineEdit::textChanged, this, [this, s, p](const QString& t) {
                    box.components[s].field[p] = t.toStdString();
                });
                // Qt does not show a child by itself when it is added to a window already visible.
                e->show();
            } else if (p >= pins && e) {
                delete e;
                e = nullptr;
            }
            if (e) {
                // Done on every call, so the fields follow a component while it is dragged.
                Point at = lt_field_place(slot.type, p, {slot.x, slot.y});
                e->setGeometry(at.x, at.y, kFieldWidth, kFieldHeight);
            }
        }
    }
}

// Run after nearly every event. The button flags and the editor state are read after settle, so
// anything it changes shows at once.
void CircuitWindow::after_event() {
    sync_fields();
    // the names and values can be set by a load as well
    for (int i = 0; i < kCircuitVariables; ++i) {
        // Written only when different, because setText moves the text cursor to the end and would
        // disturb someone typing in the middle.
        if (names[i]->text().toStdString() != box.name_field[i])
            names[i]->setText(QString::fromStdString(box.name_field[i]));
        if (values[i]->text().toStdString() != box.value_field[i])
            values[i]->setText(QString::fromStdString(box.value_field[i]));
    }
    editor.settle();
    mode_button->setEnabled(editor.mode_enabled);
    clock_button->setEnabled(editor.clock_enabled);
    setCursor(editor.state == EditorState::Placing ? Qt::CrossCursor : Qt::ArrowCursor);
    update_menu();
    update();
}

// Does nothing when the window does not sit in a TrainerFrame. Load and save keep the text the
// frame gave them; the other entries take theirs from the editor.
void CircuitWindow::update_menu() {
    auto* frame = dynamic_cast<TrainerFrame*>(window());
    if (!frame) return;
    for (const MenuEntry& m : editor.menu())
        if (QAction* a = frame->menu_action(m.command)) {
            if (m.command != kCmdCircuitLoad && m.command != kCmdCircuitSave)
                a->setText(QString::fromStdString(m.text));
            a->setEnabled(m.enabled);
        }
}

void CircuitWindow::on_activated(bool active) {
    if (active) update_menu();
}

void CircuitWindow::on_menu_popup() {
    editor.popup_init();
    after_event();
}

void CircuitWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const LtGdi& g = lt_gdi();
    const int u = g.unit_x, v = g.unit_y;
    p.setFont(g.font_small);
    lt_draw_label(p, 2 * u, top_ + 3 * v, "Variabel", 1);
    lt_draw_label(
        p, 11 * u, top_ + 3 * v,
        box.test_vectors ? QString("Vektorer (%1)").arg(kCircuitVectorForm) : "Visa värde(n)", 1);
    p.setFont(g.font_main);
    for (int i = 0; i < kCircuitVariables; ++i)
        lt_draw_label(p, 2 * u - 2, top_ + 3 * v + (4 * i + 4) * v / 3 - 5, QString::number(i + 1),
                      1);
    // Keeps symbols from being painted over the left column. It is set after the labels, which lie
    // in that column and would be cut off.
    p.setClipRect(QRect(kWorkAreaLeft, 0, width() - kWorkAreaLeft, height()));
    for (int s = 0; s < kCircuitSlots; ++s)
        if (box.components[s].used) lt_circuit_draw_component(p, box, s, box.components[s].mode);
    // A negative number means no outline. It is drawn last so that it lies over the components.
    int o = editor.outline_component();
    if (o >= 0)
        lt_circuit_draw_outline(p, box.components[o].type, box.components[o].x,
                                box.components[o].y);
}

void CircuitWindow::resizeEvent(QResizeEvent*) {
    // A resize that arrives before the constructor has made the table has nothing to adjust.
    if (table == nullptr) return;
    // the table ends at 650, or above the window's bottom when the window is lower
    const QRect t = table->geometry();
    // In a window 500 high with the table at y = 200, the table ends at 492 and is 292 high. It
    // keeps at least 60 pixels, even if it then runs past the bottom.
    table->setGeometry(t.x(), t.y(), t.width(), std::max(60, std::min(650, height() - 8) - t.y()));
}

void CircuitWindow::mouseMoveEvent(QMouseEvent* e) {
    // Mouse tracking is on, so this runs for moves without a pressed button too.
    editor.mouse_move({e->position().toPoint().x(), e->position().toPoint().y()});
    after_event();
}

void CircuitWindow::mousePressEvent(QMouseEvent* e) {
    Point p{e->position().toPoint().x(), e->position().toPoint().y()};
    if (e->button() == Qt::LeftButton) editor.left_down(p);
    if (e->button() == Qt::RightButton) editor.right_down(p);
    setFocus();
    after_event();
}

void CircuitWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        editor.left_up({e->position().toPoint().x(), e->position().toPoint().y()});
    after_event();
}

// Copies at most the first 31 characters of the name to the clipboard; an empty name leaves the
// clipboard alone. Qt sends this in place of the second press, so left_down is not called for it.
void CircuitWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    std::string name =
        editor.double_click({e->position().toPoint().x(), e->position().toPoint().y()});
    if (!name.empty()) {
        copied = QString::fromStdString(name.substr(0, 31));
        QApplication::clipboard()->setText(copied);
    }
}

void CircuitWindow::closeEvent(QCloseEvent* e) {
    if (!ask_on_close()) {
        e->ignore();
        return;
    }
    e->accept();
}

// False covers an empty circuit, a cancelled dialog and a failed write. The circuit is marked as
// saved only after a successful write.
bool CircuitWindow::save() {
    if (box.component_count == 0) {
        message("Det finns ingen koppling att spara", {});
        return false;
    }
    auto path = lt_file_dialog(tb1_request(plat::FileDialogRequest::Save));
    if (!path || !lt_circuit_save_file(box, *path)) return false;
    editor.mark_saved();
    return true;
}

// Everything that can stop the load, from the save question to a file that does not open, comes
// before the circuit is cleared.
void CircuitWindow::load() {
    if (!editor.save_question()) return;
    auto path = lt_file_dialog(tb1_request(plat::FileDialogRequest::Open));
    // cancelling the dialog, or a file that cannot be read, keeps the circuit as it is
    if (!path) return;
    FILE* probe = kit::open_input(*path);
    if (probe == nullptr) {
        message("Kan inte öppna filen '" + kit::path_file_name(*path) + "'", {});
        return;
    }
    std::fclose(probe);
    editor.clear_work_area();
    editor.reset_after_clear();
    // Removes the old pin fields while the slots are empty. Without this, an edit in a slot that
    // is filled again would survive and go on showing its old text.
    sync_fields();
    bool tv = false;
    const bool whole = lt_circuit_load_file(box, *path, &tv);
    if (tv) editor.table_mode_button();
    editor.box().enable_inputs(true);
    enable_fields(true);
    button_texts();
    show_table();
    // a circuit read only in part is not the file's
    if (whole) editor.mark_saved();
}

// Returns true when the command was dealt with, which includes those ignored during analysis;
// false leaves it to the caller.
bool CircuitWindow::on_command(int id) {
    if (int type = lt_component_type_for_command(id)) {
        if (box.analysing) return true;
        editor.new_component(type);
        after_event();
        return true;
    }
    switch (id) {
        case kCmdDelete:
            editor.delete_key();
            break;
        case kCmdUp:
        case kCmdDown:
            // Outside analysis there is no row to move, so the command is reported as not handled.
            if (!box.analysing) return false;
            if (id == kCmdUp ? editor.row_up() : editor.row_down()) select_table_row();
            break;
        case kCmdCircuitLoad:
            if (box.analysing) return true;
            load();
            break;
        case kCmdCircuitSave:
            if (box.analysing) return true;
            save();
            break;
        case kCmdCircuitClear:
            // The view is renewed only when the editor reports that it has cleared the circuit.
            if (editor.clear_work_area_asked()) {
                enable_fields(true);
                button_texts();
                show_table();
            }
            break;
        default:
            return false;
    }
    after_event();
    return true;
}

}  // namespace logic

/*
 * Shows the module being debugged as coloured source, or the machine code from the PC down, and
 * turns toolbar, menu, wheel and scroll bar input into debugger calls. Commands go out through
 * `dispatch`, which is on_command unless replaced, and the debugger answers through the listener
 * methods, which adjust the scroll state and ask for a repaint. The scroll state `s_` ties
 * everything together: its `first` is the line at the top of both the margin and the text, and 0
 * means that no position is chosen yet. Both child widgets leave their painting to the window,
 * which works out the rows afresh at each paint.
 */
#include "sld/ui/debugger_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

#include "sld/commands.h"
#include "sld/ui/watch_model.h"

namespace sldui {

namespace cmd = sld::cmd;

namespace {

// kLight is both the background of halted source and the fill of a disabled breakpoint mark;
// kRunning is the source background while the target runs.
const QColor kRed(240, 0, 0), kLight(230, 255, 255), kRunning(230, 230, 230),
    kDisasmText(64, 64, 64);

QColor qcolour(sld::Ink ink) {
    const sld::Rgb c = sld::ink_colour(ink);
    return QColor(c.r, c.g, c.b);
}

// A 16 by 16 button picture: a short mark in a frame.
QIcon tool_icon(const char* mark, QColor colour) {
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(90, 90, 90));
    // A one pixel outline reaches one pixel past the given size, so 15 by 15 fills the 16 by 16
    // picture exactly.
    p.drawRect(0, 0, 15, 15);
    QFont f = p.font();
    // The size is set in pixels, not points, so that the mark fits the frame whatever the screen's
    // resolution.
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(mark));
    return QIcon(pm);
}

}  // namespace

// The margin: PC arrow, breakpoint marks and their popup.
class SldMargin final : public QWidget {
  public:
    explicit SldMargin(SldWindow& w) : QWidget(&w), w_(w) {
        // The background comes from the palette, so paint_margin draws marks only and may return
        // early, leaving an empty strip.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(230, 230, 230));
        setPalette(pal);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        w_.paint_margin(p);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) w_.margin_popup(e->position().toPoint().y());
        if (e->button() == Qt::LeftButton) w_.margin_click(e->position().toPoint().y());
    }

  private:
    SldWindow& w_;
};

// The painted source or disassembly.
class SldDisplay final : public QWidget {
  public:
    explicit SldDisplay(SldWindow& w) : QWidget(&w), w_(w) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        w_.paint_source(p);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const int line = w_.s_.first + e->position().toPoint().y() / std::max(1, w_.lh_);
        if (e->button() == Qt::LeftButton) {
            w_.set_cursor_line(line);
            update();
            return;
        }
        // The popup exists for disassembly only; a right click on source does nothing.
        if (e->button() != Qt::RightButton || !w_.d_.sld_display_is_asm()) return;
        // the items carry the numbers of the commands they stand for
        QMenu menu(this);
        menu.addAction("Step Instruction")->setData(cmd::kStepInto);
        menu.addAction("Next Instruction")->setData(cmd::kStepOver);
        menu.addSeparator();
        menu.addAction("Restart")->setData(cmd::kRestart);
        QAction* a = menu.exec(e->globalPosition().toPoint());
        // The menu returns null when it is dismissed without a choice.
        if (a == nullptr) return;
        // Restart from here restarts at once; the toolbar's asks first
        if (const int id = a->data().toInt(); id == cmd::kRestart)
            w_.d_.sld_restart();
        else
            w_.dispatch(id);
    }

  private:
    SldWindow& w_;
};

// The order matters: the font metrics come before anything that divides by them, and the window
// registers as a listener only once the margin, view, bar and module list exist, because the
// callbacks use them without null checks.
SldWindow::SldWindow(sld::Debugger& d, const QFont& font, QWidget* parent)
    : QWidget(parent), d_(d), font_(font) {
    // The buttons look up `dispatch` at the moment they are clicked, so a replacement set after
    // construction takes effect for them too.
    dispatch = [this](int id) { return on_command(id); };
    setObjectName("VekSldChild");
    setWindowTitle("Sld");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    const QFontMetrics fm(font_);
    // Both metrics are used as divisors when pixels become rows and columns, so they are kept at 1
    // or more.
    lh_ = std::max(1, fm.height());
    cw_ = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    build_toolbar();
    margin_ = new SldMargin(*this);
    margin_->setObjectName("VekSldMarginChild");
    view_ = new SldDisplay(*this);
    view_->setObjectName("VekSldDisplayChild");
    view_->setFont(font_);
    bar_ = new QScrollBar(Qt::Vertical, this);
    // This signal reports user actions, not setValue calls. When it arrives the slider position is
    // already updated but the value is not, which is why the thumb case reads sliderPosition.
    connect(bar_, &QScrollBar::actionTriggered, this, [this](int action) {
        if (syncing_) return;
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                scroll_code(sld::kLineUp);
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                scroll_code(sld::kLineDown);
                break;
            case QAbstractSlider::SliderPageStepSub:
                scroll_code(sld::kPageUp);
                break;
            case QAbstractSlider::SliderPageStepAdd:
                scroll_code(sld::kPageDown);
                break;
            case QAbstractSlider::SliderMove:
                scroll_code(sld::kThumbTrack, bar_->sliderPosition());
                break;
            case QAbstractSlider::SliderToMinimum:
                scroll_code(sld::kTop);
                break;
            case QAbstractSlider::SliderToMaximum:
                scroll_code(sld::kBottom);
                break;
            default:
                break;
        }
        // the bar shows what sld_scroll chose
        QTimer::singleShot(0, this, [this] { sync_bar(); });
    });
    d_.add_listener(this);
    fill_modules();
    resize(600, 400);
}

// The debugger holds a pointer to this window, so it has to be taken off the list before the
// window is gone.
SldWindow::~SldWindow() { d_.remove_listener(this); }

void SldWindow::build_toolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("SldToolbar");
    toolbar_->setIconSize(QSize(16, 16));
    struct Button {
        int id;
        const char* tip;
        const char* mark;
        QColor colour;
        QKeySequence key;  // the frame's Debug toolbar holds the others
        const char* key_text;
    };
    // An entry with key_text only mentions its key in the tooltip, while one with a `key` also
    // registers it as a shortcut. Registering the former here too would make the keys ambiguous
    // with those of the frame's toolbar.
    const Button buttons[] = {
        {cmd::kStepOver, "Step Over", "O", QColor(0, 0, 192), {}, "F10"},
        {cmd::kStepInto, "Step Into/Instruction", "I", QColor(0, 0, 192), {}, "F11"},
        {cmd::kStepOut, "Step Out", "U", QColor(0, 0, 192), {}, "Shift+F11"},
        {cmd::kRunNoBreaks, "Run, Ignore breakpoints", "R!", QColor(0, 128, 0),
         Qt::CTRL | Qt::Key_F5, nullptr},
        {cmd::kRun, "Run", "R", QColor(0, 128, 0), {}, "F5"},
        {cmd::kBreakDialog, "Breakpoints", "B", QColor(240, 0, 0), Qt::CTRL | Qt::Key_B, nullptr},
        {cmd::kRestart, "Restart", "<<", QColor(64, 64, 64), {}, "Ctrl+Shift+F5"},
    };
    for (const Button& b : buttons) {
        QAction* a = toolbar_->addAction(tool_icon(b.mark, b.colour), b.tip);
        const QString key = b.key_text != nullptr
                                ? QKeySequence(b.key_text).toString(QKeySequence::NativeText)
                                : b.key.toString(QKeySequence::NativeText);
        if (!b.key.isEmpty()) a->setShortcut(b.key);
        a->setToolTip(QString("%1 (%2)").arg(b.tip, key));
        a->setData(b.id);
        // The id is captured by value because the button table is gone once this method returns.
        connect(a, &QAction::triggered, this, [this, id = b.id] { dispatch(id); });
    }
    QAction* help = toolbar_->addAction(tool_icon("?", QColor(0, 0, 0)), "Help on the debugger");
    help->setObjectName("SldHelp");
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    help->setToolTip(
        QString("Help on the debugger (%1)")
            .arg(QKeySequence(QKeySequence::HelpContents).toString(QKeySequence::NativeText)));
    // The callback is tested at click time, so the button does nothing until the owner has set
    // one.
    connect(help, &QAction::triggered, this, [this] {
        if (show_help) show_help();
    });
    toolbar_->addSeparator();
    modules_ = new QComboBox(toolbar_);
    modules_->setObjectName("SldModules");
    modules_->setFixedWidth(170);
    modules_->setFont(font_);
    modules_->setEditable(false);
    toolbar_->addWidget(modules_);
    // `activated` is sent for choices by the user, not for setCurrentIndex, so clearing the
    // selection at the end does not call this again.
    connect(modules_, &QComboBox::activated, this, [this](int index) {
        // fill_modules adds the names in the order of modules(), so a list index is also a module
        // index; the test guards against a module list that has become shorter since.
        if (index < 0 || index >= static_cast<int>(d_.modules().size())) return;
        d_.sld_set_display_module(d_.modules()[static_cast<size_t>(index)].get());
        d_.sld_set_display_file(d_.sld_display_module());
        sld_scroll_to_exec_line();
        sld_update_title();
        repaint_views();
        modules_->setCurrentIndex(-1);
    });
}

// Separators, the help button and the module list carry no number and read as 0, so this is
// meaningful for nonzero ids only.
QAction* SldWindow::tool_action(int id) const {
    for (QAction* a : toolbar_->actions())
        if (a->data().toInt() == id) return a;
    return nullptr;
}

void SldWindow::fill_modules() {
    modules_->clear();
    for (const auto& m : d_.modules()) modules_->addItem(QString::fromStdString(m->file_name));
    // A combo box selects the first item added to it, so the selection is cleared again after
    // filling.
    modules_->setCurrentIndex(-1);
}

// Counts whole rows only: a height of 100 with 13 pixel rows gives 7. The painting code adds one
// for the row cut off at the bottom. The result is at least 1, even for a collapsed view.
int SldWindow::visible_rows() const { return std::max(1, view_->height() / lh_); }

// The margin and the view get the same top and height, so that a y in either one means the same
// row. In a window 600 wide with a 16 pixel bar, the view starts at 30 and is 554 wide.
void SldWindow::layout_views() {
    const int top = toolbar_->sizeHint().height() + 2;
    toolbar_->setGeometry(0, 0, width(), top - 2);
    const int bw = bar_->sizeHint().width();
    const int h = std::max(0, height() - top);
    margin_->setGeometry(0, top, kMarginWidth, h);
    view_->setGeometry(kMarginWidth, top, std::max(0, width() - kMarginWidth - bw), h);
    bar_->setGeometry(width() - bw, top, bw, h);
    // This comes last because it reads the height the view has just been given.
    s_.rows = visible_rows();
}

// A new height changes how many rows fit. Source is scrolled so that the execution line stays in
// view; disassembly starts at the PC anyway and only needs its range worked out again.
void SldWindow::resizeEvent(QResizeEvent*) {
    layout_views();
    if (d_.sld_view_is_disassembly())
        sld_scroll(0);
    else
        sld_scroll_to_exec_line();
}

void SldWindow::wheelEvent(QWheelEvent* e) {
    // Each wheel event moves by one line, however large its delta is.
    sld_scroll(e->angleDelta().y() < 0 ? 1 : -1);
    e->accept();
}

void SldWindow::closeEvent(QCloseEvent* e) {
    // The close is refused, so the window stays open unless end_session is set and ends it. The
    // timer has this window as its context and is dropped if the window is destroyed first.
    e->ignore();
    // the session's end destroys this window once the event is done
    if (end_session) QTimer::singleShot(0, this, [this] { end_session(); });
}

// The result tells whether the number belongs to this window, not whether something happened: a
// declined restart or an unset callback still gives true.
bool SldWindow::on_command(int id) {
    switch (id) {
        case cmd::kStepOver:
            d_.sld_step(sld::kStepOver);
            return true;
        case cmd::kStepInto:
            d_.sld_step(sld::kStepInto);
            return true;
        case cmd::kStepOut:
            d_.sld_step(sld::kStepOut);
            return true;
        case cmd::kRestart:
            if (d_.host().ide_ask_yes_no("Restart Debugged Program?")) d_.sld_restart();
            return true;
        case cmd::kRun:
            d_.sld_step(sld::kStepRun);
            // The target may be running now, and the step and run buttons must be disabled for as
            // long as it is.
            sld_update_commands();
            return true;
        case cmd::kRunNoBreaks:
            d_.sld_step(sld::kStepRunNoBreaks);
            sld_update_commands();
            return true;
        case cmd::kUpdateAuto:
            d_.watches().sld_update_auto_pane();
            return true;
        case cmd::kShowGlobals:
            if (show_globals) show_globals();
            return true;
        case cmd::kBreakDialog:
            if (break_dialog) break_dialog();
            // The dialog may have changed breakpoints, so the marks are painted again when it
            // returns.
            repaint_views();
            return true;
        case cmd::kHalt:
            // the frame has halted the target: the views show where it stopped
            d_.sld_refresh_views();
            return true;
        default:
            return false;
    }
}

void SldWindow::views_changed() { sld_refresh_views(); }

// Breakpoints are drawn in the margin only, so the text needs no repaint.
void SldWindow::breakpoints_changed() { margin_->update(); }

void SldWindow::display_changed() {
    // Zero makes the next scroll work out the range for the new module; until then neither margin
    // marks nor source rows are painted.
    s_.first = 0;
    // the line clicked was one of the module shown before
    cursor_line_ = 0;
    if (modules_->count() != static_cast<int>(d_.modules().size())) fill_modules();
    sld_update_title();
}

// The module is set first because the scroll depends on the lines of the module shown. The repaint
// at the end is unconditional: the PC can move within the page without any scrolling, and
// sld_scroll repaints only when the top line changes.
void SldWindow::sld_refresh_views() {
    d_.sld_set_display_module(nullptr);
    sld_scroll_to_exec_line();
    sld_update_title();
    repaint_views();
}

void SldWindow::sld_update_title() {
    std::string t;
    if (d_.sld_view_is_disassembly()) {
        t = "(Dissassembly)";
    } else {
        const sld::SldModule* m = d_.sld_display_module();
        t = "Debug: '" + (m != nullptr ? m->file_name : d_.sld_display_file_name()) + "'";
    }
    setWindowTitle(QString::fromStdString(t));
    // The cast gives null when the window is not placed directly in an MDI child, and then only
    // its own title is set.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowTitle(windowTitle());
}

void SldWindow::sld_update_commands() {
    const bool halted = !d_.target().ide_target_is_running();
    // Actions without a number read as 0 and are skipped, so help and the module list stay usable
    // while the target runs.
    for (QAction* a : toolbar_->actions())
        if (a->data().toInt() != 0) a->setEnabled(halted);
}

void SldWindow::sync_bar() {
    // The flag makes the bar's handler ignore anything that is set off by these updates, so that a
    // scroll cannot start another one.
    syncing_ = true;
    bar_->setRange(1, std::max(1, s_.last));
    bar_->setPageStep(std::max(1, s_.rows));
    bar_->setValue(std::max(1, s_.first));
    syncing_ = false;
}

// Zero does not mean "no movement" here: it works out the line range again. Any other n moves the
// top line by n, with sld_scroll_target deciding where it ends up.
void SldWindow::sld_scroll(int n) {
    s_.rows = visible_rows();
    const int before = s_.first;
    if (n == 0) {
        sld_scroll_range(s_, d_.sld_display_line_count());
        sync_bar();
    } else {
        // A move needs a valid range and top line to start from, so they are established first if
        // none has been chosen.
        if (s_.first <= 0) sld_scroll_range(s_, d_.sld_display_line_count());
        s_.first = sld::sld_scroll_target(s_, n);
        sync_bar();
    }
    d_.set_first_visible_line(s_.first);
    if (s_.first != before) repaint_views();
}

void SldWindow::sld_scroll_to_exec_line() {
    sld_update_commands();
    s_.rows = visible_rows();
    if (s_.first <= 0) sld_scroll(0);
    const int delta = sld::sld_exec_scroll_delta(s_, d_.sld_exec_line());
    // A delta of 0 must not be passed on, since sld_scroll would take it as a request to work out
    // the range again.
    if (delta != 0) sld_scroll(delta);
}

// Turns the absolute target of a bar action into a relative move, so that all scrolling goes
// through sld_scroll. With first 10 and target 25 it scrolls by 15.
void SldWindow::scroll_code(int code, int track) {
    s_.rows = visible_rows();
    const int to = sld::sld_scroll_code_target(s_, code, track);
    if (to != s_.first) sld_scroll(to - s_.first);
}

void SldWindow::repaint_views() {
    margin_->update();
    view_->update();
}

int SldWindow::pc_arrow_row() const {
    if (d_.target().ide_target_is_running()) return -1;
    // the machine code is shown from the PC down
    if (d_.sld_view_is_disassembly()) return 0;
    if (!d_.sld_display_is_exec()) return -1;
    const int row = d_.sld_exec_line() - s_.first;
    return row >= 0 && row <= s_.rows ? row : -1;
}

void SldWindow::paint_margin(QPainter& p) {
    if (d_.target().ide_target_is_running() || s_.first <= 0) return;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    const int x = 15;
    // The bound is inclusive so that the row cut off at the bottom gets its marks too.
    for (int i = 0; i <= s_.rows; ++i) {
        const int line = s_.first + i;
        if (i == pc_arrow_row()) {
            QPolygon poly;
            for (const sld::Point& q : sld::sld_pc_arrow(x, i * lh_)) poly << QPoint(q.x, q.y);
            p.setBrush(kRed);
            p.drawPolygon(poly);
        }
        const bool on = d_.sld_line_break_enabled(line), off = d_.sld_line_break_disabled(line);
        if (on || off) {
            // y is the bottom of the row. With 13 pixel rows, row 0 gives y 13 and a mark from (3,
            // 2) to (15, 12). It is drawn after the arrow and lies on top where they meet.
            const int y = (i + 1) * lh_;
            p.setPen(Qt::black);
            p.setBrush(on ? kRed : kLight);
            p.drawRoundedRect(QRect(QPoint(x - 12, y - 11), QPoint(x, y - 1)), 3, 3);
            // The arrow is drawn without an outline, so the pen is taken away again for the rows
            // that follow.
            p.setPen(Qt::NoPen);
        }
    }
}

// Builds the text and colour spans of the rows in view. Both paint_source and row_text use it, so
// the text reported is the text painted.
std::vector<SldWindow::Row> SldWindow::rows_for_paint() const {
    std::vector<Row> rows;
    const int n = s_.rows + 1;
    const int width_chars = view_->width() / cw_;
    // Fills short rows with blanks to the view's width and leaves longer ones uncut; a view 554
    // wide with 7 pixel characters gives 79 columns.
    auto pad = [width_chars](std::string t) {
        if (static_cast<int>(t.size()) < width_chars)
            t.resize(static_cast<size_t>(width_chars), ' ');
        return t;
    };
    const bool running = d_.target().ide_target_is_running();
    if (d_.sld_view_is_disassembly()) {
        // Machine code is listed from the PC and ignores the scroll position. Each call returns
        // the address of the next instruction; once that is 0, or if no disassembler is set, the
        // remaining rows stay blank.
        uint32_t at = d_.target().ide_target_get_pc();
        for (int r = 0; r < n; ++r) {
            std::string text;
            if (disassemble && at != 0) at = disassemble(at, text);
            rows.push_back({pad(text), {}});
        }
        return rows;
    }
    const sld::SldModule* m = d_.sld_display_module();
    if (m == nullptr || s_.first <= 0) return rows;
    std::vector<std::string_view> lines;
    for (const auto& l : m->lines) lines.push_back(l.text);
    // The colouring of the top row depends on whether a block comment opened above it, so the
    // lines before it have to be examined. Running source is plain grey and language 'A' has its
    // own colouring, so neither needs this.
    bool in_comment = !running && m->language != 'A' && sld::sld_in_block_comment(lines, s_.first);
    for (int r = 0; r < n; ++r) {
        const int line = s_.first + r;
        if (line < 1 || line > static_cast<int>(lines.size())) break;
        Row row;
        // Tabs are expanded before the spans are made, because paint_source uses span starts as
        // screen columns. Lines count from 1, the vector from 0.
        row.text = sld::sld_expand_tabs(lines[static_cast<size_t>(line - 1)]);
        if (m->language == 'A')
            row.spans = sld::sld_asm_spans(row.text);
        else if (running)
            row.spans = {{0, static_cast<int>(row.text.size()), sld::Ink::kGrey}};
        else
            row.spans = sld::sld_c_spans(row.text, in_comment);
        // Padding comes after the spans, so they cover the line's own characters and not the added
        // blanks.
        row.text = pad(row.text);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string SldWindow::row_text(int r) const {
    const std::vector<Row> rows = rows_for_paint();
    return r >= 0 && r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)].text : "";
}

void SldWindow::paint_source(QPainter& p) {
    const bool running = d_.target().ide_target_is_running();
    const bool disasm = d_.sld_view_is_disassembly();
    p.fillRect(view_->rect(), disasm || !running ? kLight : kRunning);
    p.setFont(font_);
    // drawText takes the baseline, not the top of the text, so the ascent is added to each row's
    // top.
    const int ascent = QFontMetrics(font_).ascent();
    const std::vector<Row> rows = rows_for_paint();
    for (size_t r = 0; r < rows.size(); ++r) {
        const int y = static_cast<int>(r) * lh_;
        const int line = s_.first + static_cast<int>(r);
        if (!disasm && line == cursor_line_)
            p.fillRect(0, y, view_->width(), lh_, QColor(200, 230, 255));
        const Row& row = rows[r];
        if (disasm) {
            p.setPen(kDisasmText);
            p.drawText(0, y + ascent, QString::fromStdString(row.text));
            continue;
        }
        for (const sld::Span& s : row.spans) {
            if (s.ink == sld::Ink::kBlank) continue;
            p.setPen(qcolour(s.ink));
            // Spans are placed on a grid of character cells, so a span starting at column 4 with 7
            // pixel characters begins at x 28. This lines up only with a fixed pitch font, as cw_
            // is the width of one 'M'.
            p.drawText(s.start * cw_, y + ascent,
                       QString::fromStdString(row.text.substr(static_cast<size_t>(s.start),
                                                              static_cast<size_t>(s.length))));
        }
    }
}

// Uses the same row arithmetic as paint_margin, so the line changed is the one whose mark is drawn
// at y.
bool SldWindow::margin_click(int y) {
    if (d_.target().ide_target_is_running()) return false;
    const int line = s_.first + y / lh_;
    if (!d_.sld_display_has_point(line)) return false;
    d_.toggle_line_break(line);
    margin_->update();
    return true;
}

std::vector<sld::MarginItem> SldWindow::margin_popup(int y, int pick) {
    if (d_.target().ide_target_is_running()) return {};
    const int line = s_.first + y / lh_;
    std::vector<sld::MarginItem> items = sld::sld_margin_menu(d_, line);
    if (items.empty()) return items;
    int chosen = 0;
    if (pick >= 0) {
        // `pick` is an index into the items, not a command number; one past the end chooses
        // nothing.
        chosen =
            pick < static_cast<int>(items.size()) ? items[static_cast<size_t>(pick)].command : 0;
    } else {
        QMenu menu(this);
        for (const sld::MarginItem& i : items) menu.addAction(i.text)->setData(i.command);
        QAction* a = menu.exec(QCursor::pos());
        chosen = a != nullptr ? a->data().toInt() : 0;
    }
    // Zero stands for no choice, so a dismissed menu changes nothing, and the items are returned
    // either way.
    if (chosen != 0) sld::sld_margin_choose(d_, line, chosen);
    margin_->update();
    return items;
}

}  // namespace sldui

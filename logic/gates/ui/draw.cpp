/*
 * Scales the trainer's drawing to the screen and supplies the pens, texts, symbols and dialogs its
 * views share. lt_create_gdi_objects picks a font size, and the units u and v measured from that
 * font set the size of the symbols and input fields laid out below. Views read the objects through
 * lt_gdi, which creates them on first use; widgets take their geometry when they are made, so a
 * wanted size must be set up before them. The dialog helpers pass through lt_dialogs, where one
 * installed object replaces the Qt dialogs for them all. The objects, dialogs, last folder and
 * question source are unlocked globals of this file.
 */
#include "logic/gates/ui/draw.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <memory>

#include "logic/gates/shell.h"
#include "platform/ui/qt_dialogs.h"
#include "util/path.h"

namespace logic {

namespace {

// kept to the end of the process: fonts must not outlive the application's font database
LtGdi* g_gdi = nullptr;
// Borrowed, not owned: an installed object must stay alive until it is replaced or set back to
// null.
plat::Dialogs* g_dialogs = nullptr;

// The style hint steers font matching when none of the named families is installed, so the
// fallback is still a serif or a typewriter face.
QFont make_font(int points, int dpi, bool roman) {
    QFont f;
    // a serif of the classic narrow metrics where one is installed: the layouts are cut to them
    if (roman)
        f.setFamilies({"Liberation Serif", "Nimbus Roman", "Times New Roman", "Serif"});
    else
        f.setFamily("Monospace");
    f.setStyleHint(roman ? QFont::Serif : QFont::TypeWriter);
    if (!roman) f.setFixedPitch(true);
    // Points become pixels, rounded to the nearest by adding half of 72: 11 points at 96 dpi give
    // (1056 + 36) / 72 = 15. Qt refuses a pixel size of zero or less, hence the floor of 1.
    f.setPixelSize(std::max(1, (points * dpi + 36) / 72));
    return f;
}

// Flat caps end a line exactly at its end points, so wide pens do not overshoot; mitred joins keep
// box corners square.
QPen solid(int width, QColor c) {
    QPen p(c);
    p.setWidth(width);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

}  // namespace

// On -1 the objects in use stay as they were. On success they are replaced as a whole, so no
// reference from lt_gdi may be kept across this call.
int lt_create_gdi_objects(int screen_height, int dpi_y, QSize view_area) {
    int base = lt_base_size_for_height(screen_height);
    if (base == 0) {
        lt_dialogs().message_box(kLtCaption, kLtTooLow, plat::BoxIcon::Error, plat::BoxButtons::Ok);
        return -1;
    }
    if (dpi_y <= 0) dpi_y = 96;
    // the smallest font still draws the tiny texts (base - 5 points) with a pixel or more
    constexpr int kSmallestBase = 8;
    while (view_area.isValid() && base > kSmallestBase) {
        const QFontMetrics fm(make_font(base, dpi_y, false));
        if (kLtLargestViewUnitsX * std::max(1, fm.averageCharWidth()) <= view_area.width() &&
            kLtLargestViewUnitsY * std::max(1, fm.lineSpacing()) <= view_area.height())
            break;
        --base;
    }
    auto* g = new LtGdi;
    g->base_size = base;
    g->font_small = make_font(base - 2, dpi_y, false);
    g->font_tiny = make_font(base - 5, dpi_y, false);
    g->font_main = make_font(base, dpi_y, false);
    g->font_huge = make_font(4 * base, dpi_y, false);
    g->font_serif = make_font(base, dpi_y, true);
    g->font_serif_small = make_font(base - 4, dpi_y, true);
    // The units are measured before the letter spacing is changed, since the spacing is then
    // fitted to unit_x.
    QFontMetrics fm(g->font_main);
    g->unit_x = std::max(1, fm.averageCharWidth());
    g->unit_y = std::max(1, fm.lineSpacing());
    // every character of the main font one unit wide, so texts line up with the unit grid
    const qreal advance = QFontMetricsF(g->font_main).horizontalAdvance(QLatin1Char('0'));
    // The real advance can be a fraction: 7.8 px in a unit of 8 gets 0.2 px of spacing, without
    // which a text of 40 characters would end 8 px short of its column. The other fonts keep their
    // natural spacing.
    if (advance > 0 && advance != g->unit_x)
        g->font_main.setLetterSpacing(QFont::AbsoluteSpacing, g->unit_x - advance);
    g->grid_step_x = g->grid_step_y = 15;
    g->pen_thin = solid(1, Qt::black);
    g->pen_medium = solid(2, Qt::black);
    g->pen_thick = solid(3, Qt::black);
    g->pen_white = solid(1, Qt::white);
    g->pen_white_thick = solid(3, Qt::white);
    g->pen_white_wide = solid(4, Qt::white);
    // These pens and the brushes below take the colours that lt_signal returns, so lines, areas
    // and dots of one value match.
    g->pen_one = solid(2, g->colour_one);
    g->pen_zero = solid(2, g->colour_zero);
    g->pen_undefined = solid(2, QColor(140, 140, 140));
    g->pen_grey_thick = solid(3, QColor(148, 148, 148));
    g->pen_dot_red = solid(1, QColor(255, 0, 0));
    g->pen_dot_red.setStyle(Qt::DotLine);
    g->pen_dot = solid(1, Qt::black);
    g->pen_dot.setStyle(Qt::DotLine);
    g->pen_green_wide = solid(4, QColor(0, 192, 0));
    g->pen_red_wide = solid(4, QColor(255, 0, 0));
    g->brush_one = QBrush(g->colour_one);
    g->brush_zero = QBrush(g->colour_zero);
    g->brush_panel = QBrush(QColor(240, 240, 240));
    // The old set goes only now, when the new one is complete.
    delete g_gdi;
    g_gdi = g;
    return 0;
}

// Needs a running QGuiApplication for the screen and fonts. No view area is passed on this path,
// so the size follows the screen height alone. Without a screen it assumes 768 px and 96 dpi.
const LtGdi& lt_gdi() {
    if (!g_gdi) {
        QScreen* s = QGuiApplication::primaryScreen();
        int h = s ? s->geometry().height() : 768;
        int dpi = s ? static_cast<int>(s->logicalDotsPerInchY()) : 96;
        // a screen too small still gets drawing objects of the small size
        if (lt_create_gdi_objects(std::max(h, 600), dpi) != 0) lt_create_gdi_objects(768, 96);
    }
    return *g_gdi;
}

void lt_set_dialogs(plat::Dialogs* d) { g_dialogs = d; }

// The Qt object is built on the first call even when another is installed, and it lives to the end
// of the process.
plat::Dialogs& lt_dialogs() {
    static plat::QtDialogs qt;
    return g_dialogs ? *g_dialogs : qt;
}

namespace {

std::string g_file_folder;  // empty: the home folder

}  // namespace

void lt_set_file_folder(const std::string& folder) { g_file_folder = folder; }

std::string lt_file_folder() {
    return g_file_folder.empty() ? QDir::homePath().toStdString() : g_file_folder;
}

// The request is taken by value so that the folder can be filled in without touching the caller's
// copy. A cancelled dialog leaves the remembered folder alone.
std::optional<std::string> lt_file_dialog(plat::FileDialogRequest r) {
    if (r.initial_dir.empty()) r.initial_dir = lt_file_folder();
    std::optional<std::string> chosen = lt_dialogs().file_dialog(r);
    if (chosen) {
        // An empty folder part is not stored, because an empty g_file_folder means the home
        // folder.
        const std::string folder = kit::path_dir_name(*chosen);
        if (!folder.empty()) g_file_folder = folder;
    }
    return chosen;
}

int lt_error_box(const std::string& text) {
    return lt_dialogs().message_box(kLtCaption, text, plat::BoxIcon::Error, plat::BoxButtons::Ok);
}
int lt_warning_box(const std::string& text) {
    return lt_dialogs().message_box(kLtCaption, text, plat::BoxIcon::Warning, plat::BoxButtons::Ok);
}
namespace {

std::function<std::string()> g_question_source;

// "Voltrix - <window>" for a question of a window, else "Voltrix".
std::string question_caption() {
    // An empty std::function throws when called, so it is tested first; no source and an empty
    // name both give the plain caption.
    const std::string who = g_question_source ? g_question_source() : std::string();
    return who.empty() ? std::string(kLtCaption) : std::string(kLtCaption) + " - " + who;
}

}  // namespace

// A source that captures an object has to be taken out again, by passing nullptr, before that
// object dies.
void lt_set_question_source(std::function<std::string()> name) {
    g_question_source = std::move(name);
}

int lt_yesnocancel_box(const std::string& text) {
    return lt_dialogs().message_box(question_caption(), text, plat::BoxIcon::Question,
                                    plat::BoxButtons::YesNoCancel);
}
int lt_yesno_box(const std::string& text) {
    return lt_dialogs().message_box(question_caption(), text, plat::BoxIcon::Question,
                                    plat::BoxButtons::YesNo);
}

// The radius is a whole number, so an odd diameter loses a pixel: 11 gives r = 5 and a rectangle
// 10 px wide. Outline and filling come from the painter's current pen and brush.
void lt_circle(QPainter& p, int x, int y, int diameter) {
    int r = diameter / 2;
    p.drawEllipse(QRect(x - r, y - r, 2 * r, 2 * r));
}

// The painter does not get its old brush back: after the restore it is set to white, so shapes
// drawn next are filled white. The outline uses the caller's pen.
void lt_fill_dot(QPainter& p, int x, int y, int diameter, const QColor& colour) {
    p.save();
    p.setBrush(colour);
    lt_circle(p, x, y, diameter);
    p.restore();
    p.setBrush(Qt::white);
}

// A white disc with a black one of half the diameter inside; for 11 the radii are 5 and 2.
void lt_draw_input_one(QPainter& p, int x, int y, int diameter) {
    lt_fill_dot(p, x, y, diameter, Qt::white);
    lt_fill_dot(p, x, y, diameter / 2, Qt::black);
}

// The box is v high whatever font is set, and the text hangs from its top, so a smaller font sits
// above the bottom line. The width is only an estimate; TextDontClip lets a longer text run past
// it.
void lt_draw_text(QPainter& p, int x, int bottom, const QString& text) {
    QFontMetrics fm(p.font());
    int v = lt_v();
    QRect r(x, bottom - v, (static_cast<int>(text.size()) + 1) * fm.averageCharWidth(), v);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextDontClip, text);
}

// Unlike lt_draw_text, the box has the height of the current font. The pen stays white or black
// afterwards.
void lt_draw_label(QPainter& p, int x, int bottom, const QString& text, int mode) {
    p.setPen(mode == 0 || mode == 3 ? Qt::white : Qt::black);
    QFontMetrics fm(p.font());
    QRect r(x, bottom - fm.height(), (static_cast<int>(text.size()) + 1) * fm.averageCharWidth(),
            fm.height());
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextDontClip, text);
}

void lt_draw_centred(QPainter& p, int left, int top, int right, int bottom, const QString& text) {
    p.drawText(QRect(left, top, right - left, bottom - top),
               Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
}

// One letter to each row of height v, from y down to y + 3v. The main font stays set on the
// painter.
void lt_draw_mux_text(QPainter& p, int x, int y) {
    p.setFont(lt_gdi().font_main);
    const int u = lt_u(), v = lt_v();
    const char* letters[] = {"M", "U", "X"};
    for (int i = 0; i < 3; ++i)
        lt_draw_centred(p, x, y + i * v, x + u, y + (i + 1) * v, letters[i]);
}

// y is the bottom of the first text row, so its dot is centred half a row higher, at y - v / 2;
// the next row's dot is at y + v / 2.
void lt_draw_input_legend(QPainter& p, int x, int y) {
    const int u = lt_u(), v = lt_v();
    p.setPen(lt_gdi().pen_thin);
    lt_fill_dot(p, x, y - v / 2, 11, Qt::white);
    lt_draw_text(p, x + u, y, "motsvarar '0' på ingång");
    lt_draw_input_one(p, x, y + v / 2, 11);
    lt_draw_text(p, x + u, y + v, "motsvarar '1' på ingång");
    lt_draw_text(p, x + u, y + 2 * v, "'klicka' för att ändra värdet på ingången");
}

// The input legend ends at y + 2v and one row is left blank. The row with its bottom at y + 4v has
// its middle at 7v / 2: for v = 16 that is 56, between 48 and 64.
void lt_draw_legend(QPainter& p, int x, int y) {
    const int u = lt_u(), v = lt_v();
    lt_draw_input_legend(p, x, y);
    lt_fill_dot(p, x, y + 7 * v / 2, lt_dot_size(), lt_gdi().colour_zero);
    lt_draw_text(p, x + 2 * u, y + 4 * v, "motsvarar '0' på utgång");
    lt_fill_dot(p, x, y + 9 * v / 2, lt_dot_size(), lt_gdi().colour_one);
    lt_draw_text(p, x + 2 * u, y + 5 * v, "motsvarar '1' på utgång");
}

// Without a focus policy a click leaves the keyboard focus where it was. The button is not made
// checkable: its value is state_, which a click alone does not change.
LtToggle::LtToggle(QWidget* parent, bool sunken) : QAbstractButton(parent), sunken_(sunken) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

// The range is not checked; a value other than 1 or 2 is painted like 0.
void LtToggle::set_state(int s) {
    if (s == state_) return;
    state_ = s;
    update();
}

void LtToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRect r = rect();
    if (sunken_) {
        p.fillRect(r, QColor(240, 240, 240));
        p.setPen(QColor(128, 128, 128));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(Qt::white);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    // The margin of 3 keeps the outline inside the widget: 12 by 16 px gives a circle of 9. The
    // mark is inset by 9 / 4 = 2.25 px on each side, so it is 4.5 px across.
    int d = std::min(r.width(), r.height()) - 3;
    QRectF c(r.center().x() - d / 2.0 + 0.5, r.center().y() - d / 2.0 + 0.5, d, d);
    p.setPen(QPen(QColor(96, 96, 96), 1));
    p.setBrush(state_ == 2 ? QColor(200, 200, 200) : QColor(Qt::white));
    p.drawEllipse(c);
    if (state_ == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        double k = d / 4.0;
        p.drawEllipse(c.adjusted(k, k, -k, -k));
    }
}

// A greyed toggle (2) goes to 1, as 0 does; null is ignored.
void lt_toggle_check(LtToggle* t) {
    if (t) t->set_state(t->state() == 1 ? 0 : 1);
}

namespace {

// The parent owns the toggle. It is 1.5u wide, with the product taken first: u = 7 gives 210 / 20
// = 10.
LtToggle* make_toggle(int x, int top, QWidget* parent, bool visible) {
    auto* t = new LtToggle(parent);
    t->setGeometry(x, top, lt_u() * 30 / 20, lt_v());
    t->setVisible(visible);
    return t;
}

}  // namespace

// The toggle's middle falls at y + v / 2, where lt_draw_gate starts the input line of a Not gate.
// The other entries of t are not touched; while null they read as 0.
void lt_create_toggle1(GateInputs& g, int x, int y, QWidget* parent, bool visible) {
    g.t[0] = make_toggle(x, y, parent, visible);
    g.x = x;
    g.y = y;
}

// The tops put the middles on the two input lines at y and y + v, one pixel low: for v = 16 the
// tops are y - 7 and y + 9, the middles y + 1 and y + 17.
void lt_create_toggle2(GateInputs& g, int x, int y, QWidget* parent, bool visible) {
    const int v = lt_v();
    g.t[0] = make_toggle(x, y - v / 2 + 1, parent, visible);
    g.t[1] = make_toggle(x, y + v / 2 + 1, parent, visible);
    g.x = x;
    g.y = y;
}

// The middles follow the Nand3 input lines at y - v / 2, y + v / 2 and y + 3v / 2.
void lt_create_toggle3(GateInputs& g, int x, int y, QWidget* parent, bool visible) {
    const int v = lt_v();
    g.t[0] = make_toggle(x, y - v + 1, parent, visible);
    g.t[1] = make_toggle(x, y + 1, parent, visible);
    g.t[2] = make_toggle(x, y + v + 1, parent, visible);
    g.x = x;
    g.y = y;
}

// The body spans 3u to 7u and the output dot sits at 10u from the origin. The output is worked out
// from the toggles at each painting, so after a toggle changes the view only has to repaint.
void lt_draw_gate(QPainter& p, Gate kind, const GateInputs& g) {
    const LtGdi& gdi = lt_gdi();
    const int u = gdi.unit_x, v = gdi.unit_y, X = g.x, Y = g.y;
    p.setPen(gdi.pen_thin);
    p.setBrush(Qt::white);
    bool negated =
        kind == Gate::Not || kind == Gate::Nand || kind == Gate::Nor || kind == Gate::Nand3;
    if (kind == Gate::Not) {
        p.drawLine(X + 30 * u / 20, Y + v / 2, X + 3 * u, Y + v / 2);
        p.drawRect(QRect(QPoint(X + 3 * u, Y - v / 2), QPoint(X + 7 * u, Y + 3 * v / 2)));
        p.drawLine(X + 8 * u, Y + v / 2, X + 10 * u, Y + v / 2);
    } else if (kind == Gate::Nand3) {
        for (int k : {-1, 1, 3}) p.drawLine(X + u + 2, Y + k * v / 2, X + 3 * u, Y + k * v / 2);
        p.drawRect(QRect(QPoint(X + 3 * u, Y - v), QPoint(X + 7 * u, Y + 2 * v)));
        p.drawLine(X + 7 * u, Y + v / 2, X + 10 * u, Y + v / 2);
    } else {
        p.drawLine(X + 30 * u / 20, Y, X + 3 * u, Y);
        p.drawLine(X + 30 * u / 20, Y + v, X + 3 * u, Y + v);
        p.drawRect(QRect(QPoint(X + 3 * u, Y - v / 2), QPoint(X + 7 * u, Y + 3 * v / 2)));
        p.drawLine(X + 7 * u, Y + v / 2, X + 10 * u, Y + v / 2);
    }
    // The circle spans 7u to 8u. It comes after the lines because its white filling has to cover
    // the start of the output line, which for Nand, Nor and Nand3 begins at 7u.
    if (negated)
        p.drawEllipse(
            QRect(QPoint(X + 7 * u, Y + v / 2 - u / 2), QPoint(X + 8 * u, Y + v / 2 + u / 2)));
    bool out = lt_gate_output(kind, g.in(0), g.in(1), g.in(2));
    lt_fill_dot(p, X + 10 * u, Y + v / 2, lt_dot_size(), lt_signal(out));
    p.setFont(gdi.font_main);
    switch (kind) {
        case Gate::Not:
            lt_draw_label(p, X + 9 * u / 2, Y + v, "1", 1);
            break;
        case Gate::And:
        case Gate::Nand:
        case Gate::Nand3:
            // The label is drawn with mnemonics on, so a single & has to be doubled.
            lt_draw_label(p, X + 9 * u / 2, Y + v, "&&", 1);
            break;
        case Gate::Or:
        case Gate::Nor:
            // The & underlines the > after it, which makes the "greater or equal" sign of the
            // symbol.
            lt_draw_label(p, X + 4 * u, Y + v, "&>1", 1);
            break;
        case Gate::Xor:
            lt_draw_label(p, X + 4 * u, Y + v, "=1", 1);
            break;
    }
    p.setPen(gdi.pen_thin);
}

// The parent owns the fields; the vector only points to them. The cell width is rounded before it
// is multiplied, so neighbours touch without gaps: w = 30 and u = 8 give 24 px, and field 3 starts
// at x + 72.
std::vector<QLineEdit*> lt_create_edit_row(int count, int x, int y, int w, int h, bool read_only,
                                           QWidget* parent) {
    std::vector<QLineEdit*> row;
    const int cw = w * lt_u() / 10, ch = h * lt_v() / 14;
    for (int i = 0; i < count; ++i) {
        auto* e = new QLineEdit("0", parent);
        e->setGeometry(x + i * cw, y, cw, ch);
        e->setFont(lt_gdi().font_main);
        e->setAlignment(Qt::AlignCenter);
        e->setReadOnly(read_only);
        e->setTextMargins(0, 0, 0, 0);
        row.push_back(e);
    }
    return row;
}

// The last line is at x + 7 * step; none closes the eighth cell.
void lt_draw_bit_ticks(QPainter& p, int x, int step, int y, int length) {
    for (int i = 0; i < 8; ++i) p.drawLine(x + i * step, y, x + i * step, y + length);
}

}  // namespace logic

/*
 * Draws the labels, signal marks, arrows and register modules of the datapath views and builds
 * their fields, buttons and check boxes. Units and fonts are copied from lt_gdi by Look::get, and
 * the result is passed to the drawing helpers as k. Helpers that save and restore the painter
 * leave its pen, brush and font as they found them; the arrows and the clock triangle use the pen
 * the caller has set, and lt_draw_view_module leaves its own pen and brush behind.
 */
#include "logic/datapath/ui/look.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPolygon>
#include <QPushButton>
#include <QStyle>
#include <QValidator>
#include <algorithm>

#include "logic/gates/ui/draw.h"

namespace logic::datapath {

namespace {

// Typed letters become upper case.
class UpperCase final : public QValidator {
  public:
    using QValidator::QValidator;
    // The text is changed in place through the reference, and the answer is Acceptable whatever
    // was typed, so this converts input and refuses none.
    State validate(QString& text, int&) const override {
        text = text.toUpper();
        return Acceptable;
    }
};

}  // namespace

const Look& Look::get() {
    // The trainer's units and fonts, as the frame created them.
    static Look look;
    // The copy is made on each call, not just the first, so a change in lt_gdi reaches the views
    // at their next call. The returned reference is to one shared object.
    const LtGdi& g = lt_gdi();
    look.u = g.unit_x;
    look.v = g.unit_y;
    look.base = g.base_size;
    look.main = g.font_main;
    look.small = g.font_small;
    look.serif = g.font_serif;
    look.serif_small = g.font_serif_small;
    return look;
}

void lt_draw_label(QPainter& p, int x, int bottom, const QString& text, const QFont& font,
                   const QColor& background) {
    p.save();
    p.setFont(font);
    const QFontMetrics fm(font);
    const QRect r(x, bottom - fm.height(), fm.horizontalAdvance(text) + 1, fm.height());
    // The default background is transparent, with alpha 0, so then whatever lies under the text
    // stays visible.
    if (background.alpha()) p.fillRect(r, background);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    p.restore();
}

void lt_draw_label_right(QPainter& p, int x, int bottom, const QString& text, const QFont& font) {
    lt_draw_label(p, x - QFontMetrics(font).horizontalAdvance(text), bottom, text, font);
}

void lt_draw_signal_mark(QPainter& p, const Look& k, int x, int y, int value) {
    // Halving and doubling makes the height even, so the mark is centred: with v = 19 it is 18
    // high and runs from y - 9 to y + 8.
    p.fillRect(QRect(x, y - k.v / 2, k.u / 2, k.v / 2 * 2), value ? kColourOne : kColourZero);
}

void lt_draw_signal_bar(QPainter& p, const Look& k, int x, int y, int value) {
    p.fillRect(QRect(x, y - k.v / 2, 6 * k.u, k.v / 2 * 2), value ? kColourOne : kColourZero);
}

void lt_draw_signal_dot(QPainter& p, const Look& k, int x, int y, int value) {
    p.save();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(value ? kColourOne : kColourZero);
    p.drawEllipse(QRect(x, y - k.v / 2 - 4, 10, 12));
    p.restore();
}

void lt_draw_bit_lines(QPainter& p, const Look& k, int x, int y1, int y2, uint8_t byte,
                       bool undefined) {
    p.save();
    for (int i = 0; i < 8; ++i) {
        const bool one = byte & (0x80 >> i);
        const QColor c = undefined ? kColourUndefined : (one ? kColourOne : kColourZero);
        p.setPen(QPen(c, 2));
        // Lines are 5 pixels apart and i / 4 adds 6 more from the fifth line on. With u = 10 the
        // offsets from x are 9, 14, 19, 24 and then 35, 40, 45, 50.
        const int lx = x + 5 * i + 6 * (i / 4) + k.u / 2 + 4;
        p.drawLine(lx, y1, lx, y2);
    }
    p.restore();
}

namespace {

void arrow(QPainter& p, int x, int width, int y1, int y2) {
    // The sign lets one set of formulas serve both directions. From y1 = 0 to y2 = 40 the stems
    // end at 32, the base of the head lies at 30 and its tip at 40, so the stems run 2 pixels into
    // the head. The head is filled with the caller's brush.
    const int dir = y2 > y1 ? 1 : -1;
    const int stem = y2 - 8 * dir;
    p.drawLine(x, y1, x, stem);
    p.drawLine(x + width, y1, x + width, stem);
    const QPoint head[] = {
        {x + width / 2, y2}, {x + width + 4, y2 - 10 * dir}, {x - 4, y2 - 10 * dir}};
    p.drawPolygon(head, 3);
}

}  // namespace

void lt_draw_bus_arrow(QPainter& p, const Look& k, int x, int y1, int y2) {
    arrow(p, x, 2 * k.u, y1, y2);
}

void lt_draw_line_arrow(QPainter& p, const Look& k, int x, int y1, int y2) {
    arrow(p, x, k.u, y1, y2);
}

void lt_draw_clock(QPainter& p, int x, int y1, int ym, int y2, int w) {
    p.drawLine(x, y1, x + w, ym);
    p.drawLine(x + w, ym, x, y2);
}

// A display has no output box and shows the bus byte, grey when nothing drives it. The other kinds
// show their own value, and do so only if they have an output label; a register also gets its load
// mark and clock input.
void lt_draw_view_module(QPainter& p, const Look& k, const RegisterModule& m, bool driven,
                         uint8_t bus) {
    const int u = k.u, v = k.v, x = m.x, y = m.y;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(x, y, 6 * u, 3 * v);
    lt_draw_label(p, x + 2 * u - 3, y + v, m.name, k.serif_small);
    if (m.kind != RegisterModule::kDisplay) {
        if (m.kind == RegisterModule::kRegister) {
            lt_draw_label(p, x - 3 * u, y + 2 * v, m.ld_label, k.serif_small);
            lt_draw_signal_mark(p, k, x - k.u / 2, y + 3 * v / 2, m.ld);
            lt_draw_clock(p, x, y + 3, y + 7, y + 11, u);
            lt_draw_label(p, x - 2 * u - 2, y + v - 2, "CP", k.serif_small);
            p.drawLine(x - 5, y + v / 2 - 1, x, y + v / 2 - 1);
        }
        if (m.oe_label[0]) {
            p.setBrush(Qt::white);
            p.drawRect(x, y + 4 * v, 6 * u, v);
            lt_draw_label(p, x - 7 * u / 2, y + 5 * v, m.oe_label, k.serif_small);
            lt_draw_signal_bar(p, k, x, y + 9 * v / 2, m.oe);
        }
    }
    if (m.kind == RegisterModule::kDisplay)
        lt_draw_bit_lines(p, k, x, y + 3 * v, y + 4 * v, bus, !driven);
    else if (m.oe_label[0])
        lt_draw_bit_lines(p, k, x, y + 3 * v, y + 4 * v, m.value, false);
}

QLineEdit* lt_make_field(QWidget* parent, const QFont& font, int x, int y, int w, int h,
                         bool read_only, const char* text) {
    auto* e = new QLineEdit(parent);
    e->setFont(font);
    e->setGeometry(x, y, w, h);
    e->setTextMargins(0, 0, 0, 0);
    e->setReadOnly(read_only);
    e->setAlignment(Qt::AlignCenter);
    // The field is the validator's parent and deletes it along with itself.
    if (!read_only) e->setValidator(new UpperCase(e));
    e->setText(text);
    return e;
}

void lt_set_text(QLineEdit* field, const QString& text) {
    if (field->text() != text) field->setText(text);
}

QPushButton* lt_make_button(QWidget* parent, const QString& text, const QFont& font, int x, int y,
                            int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setFont(font);
    b->setGeometry(x, y, w, h);
    // Without focus, a click on the button leaves the caret in the field being edited.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QCheckBox* lt_make_box(QWidget* parent, int x, int y, int w, int h) {
    auto* c = new QCheckBox(parent);
    c->setGeometry(x, y, w, h);
    // the style's indicator shrinks to the box so that it is drawn whole
    const int side = std::min(w, h) - 2;
    // The style sheet is set only if the style's own indicator is too large. A box of 15 by 19
    // gives side = 13; a very small box still gets an indicator of 4 pixels.
    if (side < c->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c) ||
        side < c->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, c))
        c->setStyleSheet(QString("QCheckBox { spacing: 0px; } QCheckBox::indicator { width: %1px; "
                                 "height: %1px; }")
                             .arg(std::max(side, 4)));
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

}  // namespace logic::datapath

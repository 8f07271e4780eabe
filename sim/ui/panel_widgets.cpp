/*
 * Stateless helpers that either build and query Qt widgets or draw through a painter the caller
 * has already opened. User input comes back as plain command numbers, with 0 from the popup and
 * the key lookup meaning that nothing was chosen. The paint functions set the pen, and the lamp
 * also the brush, without restoring them, so a caller must set its own before drawing more.
 */
#include "sim/ui/panel_widgets.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolBar>
#include <cstdio>

#include "sim/controller.h"
#include "sim/ui/pictures.h"

namespace simui {

QToolBar* sim_make_toolbar(QWidget* parent, const std::function<void(int)>& send) {
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(16, 16));
    // The index picks both the table row and the picture, so the two must stay in the same order.
    for (int i = 0; i < 9; ++i) {
        const sim::ToolButton& b = sim::kToolButtons[i];
        QAction* a = bar->addAction(QIcon(sim_toolbar_image(i)), b.tip);
        a->setToolTip(sim::sim_toolbar_tip(b.command));
        a->setData(b.command);
        // The lambda holds copies of the callback and the number because it outlives this call;
        // with the bar as context, the connection ends when the bar is destroyed.
        QObject::connect(a, &QAction::triggered, bar, [send, cmd = b.command] { send(cmd); });
    }
    return bar;
}

int sim_popup_menu(QWidget* parent, const std::vector<sim::MenuItem>& items, const QPoint& global) {
    QMenu menu(parent);
    for (const sim::MenuItem& i : items) {
        // Id 0 marks a separator, which keeps 0 free as the result for a dismissed menu.
        if (i.id == 0) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(QString::fromStdString(i.text))->setData(i.id);
    }
    QAction* a = menu.exec(global);
    return a != nullptr ? a->data().toInt() : 0;
}

int sim_grid_key_command(int key) {
    switch (key) {
        case Qt::Key_Left:
            return sim::SIMCMD_GRID_LEFT;
        case Qt::Key_Up:
            return sim::SIMCMD_GRID_UP;
        case Qt::Key_Down:
            return sim::SIMCMD_GRID_DOWN;
        case Qt::Key_Right:
            return sim::SIMCMD_GRID_RIGHT;
        default:
            return 0;
    }
}

void sim_set_field_text(QLineEdit* field, const std::string& text) {
    const QString t = QString::fromStdString(text);
    // Setting even an equal text would move the cursor and drop the selection.
    if (field->text() == t) return;
    const QSignalBlocker block(field);
    field->setText(t);
}

QFont sim_panel_font(int point_size) {
    QFont f("monospace");
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSize(point_size);
    return f;
}

void sim_paint_listing_line(QPainter& p, const QRect& r, int ascent,
                            const sim::LineColours& colours, const char* text) {
    p.fillRect(r, QColor(colours.background.r, colours.background.g, colours.background.b));
    p.setPen(QColor(colours.text.r, colours.text.g, colours.text.b));
    // Qt takes y as the baseline, hence the added ascent.
    p.drawText(r.x(), r.y() + ascent, QString::fromLatin1(text));
}

void sim_paint_counters(QPainter& p, const QColor& colour, int ascent, QPoint cycles_at,
                        uint64_t cycles, QPoint bytes_at, uint64_t bytes, int digits) {
    p.setPen(colour);
    p.drawText(cycles_at + QPoint(0, ascent),
               QString::fromStdString(sim::sim_counter_text(cycles, digits)));
    p.drawText(bytes_at + QPoint(0, ascent),
               QString::fromStdString(sim::sim_counter_text(bytes, digits)));
}

void sim_paint_lamp(QPainter& p, QPoint centre, int radius, bool lit, const QColor& unlit) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(lit ? QColor(255, 0, 0) : unlit);
    p.drawEllipse(centre, radius, radius);
}

void sim_paint_stack(QPainter& p, int ascent, const StackLook& look, const StackPlaces& at,
                     uint32_t first, const uint8_t bytes[8], bool changed) {
    const QPoint down(0, ascent);
    p.setPen(look.text);
    p.drawText(at.sp_heading + down, "SP");
    p.drawText(at.value_heading + down, "(SP)");
    char buf[32];
    for (uint32_t i = 0; i < 8; ++i) {
        // The mask wraps addresses: from FFFE with mask FFFF the lines show FFFE, FFFF, 0000. The
        // format must take one unsigned and one int.
        std::snprintf(buf, sizeof buf, look.line_format, (first + i) & look.address_mask, bytes[i]);
        p.drawText(at.line[i] + down, buf);
    }
    const QPoint tip = at.arrow.p2();
    const QPoint back = at.arrow_head;
    p.setPen(QPen(changed ? QColor(255, 0, 0) : Qt::white, 3));
    p.drawLine(at.arrow);
    // With the tip at (20,10) and a head of (4,3), the barbs end at (16,7) and (16,13).
    p.drawLine(tip, tip - QPoint(back.x(), back.y()));
    p.drawLine(tip, tip + QPoint(-back.x(), back.y()));
}

}  // namespace simui

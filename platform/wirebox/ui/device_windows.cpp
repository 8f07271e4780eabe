/*
 * Draws the simulated devices in windows of their own, turns clicks and key presses into device
 * input, and places the windows inside an MDI area or as tool windows beside an owner. The windows
 * ask for their device at each use and allow for null, since it can close while they exist. The
 * host observes the library, making and removing windows as devices open and close, while a timer
 * calls flush() to refresh the handles listed in dirty_. Placement tries to cover nothing first
 * and then gives way step by step.
 */
#include "platform/wirebox/ui/device_windows.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/mdi.h"

namespace wboxui {

namespace {

// The unit of every drawing: the height of the application font, so the windows scale with
// the screen.
int unit(const QWidget* w) { return std::max(8, QFontMetrics(w->font()).height()); }

// The width a subwindow needs to show its whole title beside its icon and buttons.
int title_width(const QMdiSubWindow* sub, const QString& title) {
    QFont bold = sub->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const QMargins m = sub->contentsMargins();
    // The top margin of a subwindow holds its title bar; the font height plus 6 stands in when
    // that margin is smaller. Four such squares are added below for the icon and the buttons.
    const int bar = std::max(m.top(), fm.height() + 6);
    return fm.horizontalAdvance(title) + 4 * bar + m.left() + m.right();
}

// A device of type LED at 0x80 gives "LED at $0080"; a base of more than four digits keeps them
// all.
QString title_of(wbox::Device* d) {
    const wbox::DeviceTypeInfo* info = wbox::find_device_type(d->type());
    return QString("%1 at $%2")
        .arg(info ? info->name : "Device")
        .arg(QString::number(d->base(), 16).toUpper().rightJustified(4, '0'));
}

// Eight lamps: bit 7 on the left.
class LedWindow final : public DeviceWindow {
  public:
    using DeviceWindow::DeviceWindow;
    QSize sizeHint() const override { return {unit(this) * 14, unit(this) * 4}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(40, 40, 40));
        auto* d = static_cast<wbox::LatchDevice*>(device());
        const uint8_t v = d ? d->value() : 0;
        const double cell = width() / 8.0;
        const double r = std::min(cell, height() * 0.6) * 0.35;
        for (int i = 0; i < 8; ++i) {
            // Lamp i counts from the left, so a value of 0x81 lights the two outer lamps.
            const bool lit = (v >> (7 - i)) & 1;
            const QPointF c(cell * (i + 0.5), height() * 0.4);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(lit ? QColor(255, 40, 30) : QColor(90, 20, 20));
            p.drawEllipse(c, r, r);
            p.setPen(Qt::white);
            p.drawText(QRectF(c.x() - cell / 2, height() * 0.7, cell, height() * 0.3),
                       Qt::AlignCenter, QString::number(7 - i));
        }
    }
};

// Eight switches: a click toggles one; bit 7 on the left.
class DipWindow final : public DeviceWindow {
  public:
    using DeviceWindow::DeviceWindow;
    QSize sizeHint() const override { return {unit(this) * 14, unit(this) * 6}; }

  protected:
    // A text line at the top ("ON") and one at the bottom (the bit numbers); the levers between.
    QRectF lever(int i) const {
        const double cell = width() / 8.0, line = unit(this);
        // The lever starts 1.2 lines from the top and ends 1.4 lines above the bottom, which
        // leaves the strip for the numbers.
        return QRectF(cell * i + cell * 0.25, line * 1.2, cell * 0.5, height() - line * 2.6);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(30, 60, 160));
        auto* d = static_cast<wbox::DipSwitch*>(device());
        const uint8_t v = d ? d->switches() : 0;
        for (int i = 0; i < 8; ++i) {
            const QRectF r = lever(i);
            const bool on = (v >> (7 - i)) & 1;
            p.fillRect(r, QColor(230, 230, 230));
            // The knob fills the upper half of the lever when the switch is on and the lower half
            // when it is off.
            QRectF knob(r.x(), on ? r.y() : r.center().y(), r.width(), r.height() / 2);
            p.fillRect(knob, QColor(60, 60, 60));
            p.setPen(Qt::white);
            p.drawText(
                QRectF(r.x() - r.width() / 2, r.bottom(), r.width() * 2, height() - r.bottom()),
                Qt::AlignCenter, QString::number(7 - i));
        }
        // Uses the white pen that the loop left set.
        p.drawText(QRectF(0, 0, width() - unit(this) / 2, unit(this) * 1.2),
                   Qt::AlignRight | Qt::AlignVCenter, "ON");
    }
    void mousePressEvent(QMouseEvent* e) override {
        auto* d = static_cast<wbox::DipSwitch*>(device());
        if (!d) return;
        // The whole column takes the click, not just the lever: at width 160, x = 50 gives i = 2
        // and toggles bit 5.
        const int i = static_cast<int>(e->position().x() / (width() / 8.0));
        if (i < 0 || i > 7) return;
        d->set_switches(static_cast<uint8_t>(d->switches() ^ (1u << (7 - i))));
        changed();
        update();
    }
};

// Segments a-g in bits 0-6 and the point in bit 7 (seven-segment digit), or two digits.
void draw_digit(QPainter& p, const QRectF& r, uint8_t segments) {
    const double w = r.width(), h = r.height(), t = std::max(2.0, w * 0.14);
    const double x = r.x(), y = r.y();
    const QRectF seg[7] = {
        {x + t, y, w - 2 * t, t},                            // a
        {x + w - t, y + t, t, h / 2 - 1.5 * t},              // b
        {x + w - t, y + h / 2 + t / 2, t, h / 2 - 1.5 * t},  // c
        {x + t, y + h - t, w - 2 * t, t},                    // d
        {x, y + h / 2 + t / 2, t, h / 2 - 1.5 * t},          // e
        {x, y + t, t, h / 2 - 1.5 * t},                      // f
        {x + t, y + h / 2 - t / 2, w - 2 * t, t},            // g
    };
    // Unlit segments are painted in a dark red, so the whole digit shape stays visible.
    for (int i = 0; i < 7; ++i)
        p.fillRect(seg[i], (segments >> i) & 1 ? QColor(255, 60, 40) : QColor(70, 20, 20));
    p.setBrush((segments & 0x80) ? QColor(255, 60, 40) : QColor(70, 20, 20));
    p.setPen(Qt::NoPen);
    // The point lies outside r: its centre is t beyond the right edge and its radius is t / 2, so
    // a caller has to leave 1.5 t free there.
    p.drawEllipse(QPointF(x + w + t, y + h - t / 2), t / 2, t / 2);
}

// Indexed by a value from 0 to 15; the bits of an entry select segments as in draw_digit.
constexpr uint8_t kHexSegments[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                      0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};

class SegmentWindow final : public DeviceWindow {
  public:
    // With hex set the byte is shown as two digits, one for each half; otherwise its bits are the
    // segments themselves.
    SegmentWindow(wbox::Library& lib, int handle, QWidget* parent, bool hex)
        : DeviceWindow(lib, handle, parent), hex_(hex) {}
    QSize sizeHint() const override { return {unit(this) * (hex_ ? 8 : 5), unit(this) * 6}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::black);
        auto* d = static_cast<wbox::LatchDevice*>(device());
        const uint8_t v = d ? d->value() : 0;
        const double m = height() * 0.12;
        // the digits keep their shape in a window made wider for its title, centred
        const double dw =
            std::min(hex_ ? (width() - 4 * m) / 2 - m : width() - 3 * m, (height() - 2 * m) * 0.55);
        // The extra m leaves room for the point of a single digit; with two digits, 2.5 m is the
        // gap between them. A single digit at 200 by 100 has m = 12 and dw = min(164, 41.8) =
        // 41.8, so used is 53.8 and x is 73.1.
        const double used = hex_ ? 2 * dw + 2.5 * m : dw + m;
        const double x = std::max(m, (width() - used) / 2);
        if (!hex_) {
            draw_digit(p, QRectF(x, m, dw, height() - 2 * m), v);
            return;
        }
        // The high half goes on the left: 0xA5 shows A, then 5.
        draw_digit(p, QRectF(x, m, dw, height() - 2 * m), kHexSegments[v >> 4]);
        draw_digit(p, QRectF(x + dw + 2.5 * m, m, dw, height() - 2 * m), kHexSegments[v & 15]);
    }

  private:
    bool hex_;
};

// A 4 x 4 pad of hexadecimal keys.
class KeyboardWindow final : public DeviceWindow {
  public:
    KeyboardWindow(wbox::Library& lib, int handle, QWidget* parent)
        : DeviceWindow(lib, handle, parent) {
        auto* g = new QGridLayout(this);
        // The labels and codes run in parallel, row by row, so both must change together: button 3
        // is labelled A and sends 0xA, button 12 is labelled * and sends 0xE.
        const char* keys = "123A456B789C*0#D";
        const uint8_t codes[16] = {1, 2, 3, 0xA, 4, 5, 6, 0xB, 7, 8, 9, 0xC, 0xE, 0, 0xF, 0xD};
        for (int i = 0; i < 16; ++i) {
            auto* b = new QPushButton(QString(QChar(keys[i])), this);
            // Without a focus policy the buttons leave the keyboard focus where it was when they
            // are clicked.
            b->setFocusPolicy(Qt::NoFocus);
            const uint8_t code = codes[i];
            connect(b, &QPushButton::clicked, this, [this, code] {
                // Looked up at the click, not when the button is made, because the device may have
                // closed since.
                if (auto* k = dynamic_cast<wbox::Keyboard*>(device())) {
                    k->press_key(code);
                    changed();
                }
            });
            g->addWidget(b, i / 4, i % 4);
        }
        waiting_ = new QLabel(this);
        g->addWidget(waiting_, 4, 0, 1, 4);
    }
    void refresh() override {
        auto* k = dynamic_cast<wbox::Keyboard*>(device());
        waiting_->setText(QString("Keys waiting: %1").arg(k ? k->keys_waiting() : 0));
    }

  private:
    QLabel* waiting_;
};

// The drilling machine: head position, spindle, work piece and holes drilled.
class DrillWindow final : public DeviceWindow {
  public:
    DrillWindow(wbox::Library& lib, int handle, QWidget* parent)
        : DeviceWindow(lib, handle, parent) {
        piece_ = new QCheckBox("Work piece in place", this);
        // Set before the signal is connected, so that preparing the box writes nothing to the
        // device.
        piece_->setChecked(true);
        connect(piece_, &QCheckBox::toggled, this, [this](bool on) {
            if (auto* d = dynamic_cast<wbox::Drill*>(device())) {
                d->set_piece(on);
                changed();
            }
        });
    }
    QSize sizeHint() const override { return {unit(this) * 12, unit(this) * 12}; }

  protected:
    void resizeEvent(QResizeEvent*) override {
        // No layout manages the box, so it is put back in the lower left corner on each resize.
        piece_->move(4, height() - piece_->sizeHint().height() - 4);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(235, 235, 225));
        auto* d = dynamic_cast<wbox::Drill*>(device());
        if (!d) return;
        const int u = unit(this);
        const double travel = height() - 5.0 * u;
        // Spreads head positions 0 to kTravel over the free height: at height 240 with u = 20,
        // travel is 140 and head 4 puts the block's top at 20 + 70 = 90. At full travel the block
        // ends at height - 3u, just where the work piece begins, and the bit below it goes through
        // the piece.
        const double head_y = u + travel * d->head() / wbox::Drill::kTravel;
        p.fillRect(QRectF(width() / 2.0 - u, head_y, 2.0 * u, u), QColor(80, 80, 90));
        p.fillRect(QRectF(width() / 2.0 - u / 6.0, head_y + u, u / 3.0, u), QColor(60, 60, 60));
        if (d->piece())
            p.fillRect(QRectF(u, height() - 3.0 * u, width() - 2.0 * u, u / 2.0),
                       QColor(160, 110, 60));
        p.setPen(Qt::black);
        const uint8_t c = d->control();
        p.drawText(4, u,
                   QString("Motor %1  Holes %2")
                       .arg(c & wbox::kDrillMotor ? "on" : "off")
                       .arg(d->holes()));
    }

  private:
    QCheckBox* piece_;
};

// A small terminal for a serial channel: what the program sends, and keys typed go to it.
class ConsoleWindow final : public DeviceWindow {
  public:
    ConsoleWindow(wbox::Library& lib, int handle, QWidget* parent)
        : DeviceWindow(lib, handle, parent) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        text_ = new QPlainTextEdit(this);
        text_->setReadOnly(true);
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        text_->setFont(f);
        // The filter sees key presses before the text field does, which lets them go to the device
        // although the field is read-only.
        text_->installEventFilter(this);
        v->addWidget(text_);
        hint_ = QSize(QFontMetrics(f).averageCharWidth() * 82, QFontMetrics(f).height() * 20);
    }
    QSize sizeHint() const override { return hint_; }
    void refresh() override {
        auto* c = dynamic_cast<wbox::Console*>(device());
        if (!c || c->screen().size() == shown_) return;
        // A screen shorter than shown_ was cleared or trimmed, so the field is emptied and filled
        // again from the start.
        if (c->screen().size() < shown_) {
            text_->clear();
            shown_ = 0;
        }
        std::string add = c->screen().substr(shown_);
        // Counts raw screen bytes, including those the loop below leaves out, so it has to come
        // from the screen's size and not from the length of the displayed text.
        shown_ = c->screen().size();
        QString t;
        for (char ch : add) {
            // A CR LF pair gives one line break because the CR is dropped. Of the other control
            // characters only newline and tab pass, and bytes from 0x80 up become the Latin-1
            // characters of the same number.
            if (ch == '\r') continue;
            if (ch == '\n' || ch == '\t' || (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F))
                t += QChar(static_cast<unsigned char>(ch));
        }
        // insertPlainText writes at the cursor, which a click may have moved, so it goes to the
        // end first.
        text_->moveCursor(QTextCursor::End);
        text_->insertPlainText(t);
        text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    }
    // Typed text goes to the device as the program's received bytes.
    void type(const QString& text) {
        if (auto* c = dynamic_cast<wbox::Console*>(device())) {
            // The device takes bytes, so each Latin-1 character becomes one; type_text then drops
            // zeros.
            c->type_text(text.toLatin1().toStdString());
            changed();
        }
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == text_ && e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                type("\r");
            else if (k->key() == Qt::Key_Backspace)
                type("\b");
            else if (!k->text().isEmpty())
                type(k->text());
            // Key presses stop here even when they carry no text, such as the arrow keys, so the
            // field does not act on them.
            return true;
        }
        return DeviceWindow::eventFilter(o, e);
    }

  private:
    QPlainTextEdit* text_;
    QSize hint_;
    size_t shown_ = 0;
};

}  // namespace

// With a parent the widget is a tool window that stays with it; without one it is a plain widget
// that an MDI area can wrap.
DeviceWindow::DeviceWindow(wbox::Library& lib, int handle, QWidget* parent)
    : QWidget(parent, parent != nullptr ? Qt::Tool : Qt::Widget), lib_(lib), handle_(handle) {
    if (wbox::Device* d = device()) setWindowTitle(title_of(d));
}

// Returns null for a closed handle or a type without a window. The static_casts in the lamp,
// switch and segment windows rely on this mapping matching OpenSim, which makes a DipSwitch for
// kDipSwitch and a LatchDevice for the LED and both display types.
DeviceWindow* make_device_window(wbox::Library& lib, int handle, QWidget* parent) {
    wbox::Device* d = lib.device(handle);
    if (!d) return nullptr;
    switch (d->type()) {
        case wbox::kLed:
            return new LedWindow(lib, handle, parent);
        case wbox::kDipSwitch:
            return new DipWindow(lib, handle, parent);
        case wbox::kSevenSegment:
            return new SegmentWindow(lib, handle, parent, false);
        case wbox::kHexDisplay:
            return new SegmentWindow(lib, handle, parent, true);
        case wbox::kKeyboard:
            return new KeyboardWindow(lib, handle, parent);
        case wbox::kDrill:
            return new DrillWindow(lib, handle, parent);
        case wbox::kConsole:
            return new ConsoleWindow(lib, handle, parent);
        default:
            return nullptr;
    }
}

namespace {
// Pixels left free at the right and top edges and between columns, and also the step of the search
// downwards.
constexpr int kGap = 8;
}

// Positions count from the area's top left corner, and the rectangles in taken must use the same
// origin. For an area of 400 by 300 and a size of 100 by 80, x tries 292, 184 and 76, and y runs
// from 8 to 216 in each column. A size that does not fit gives nullopt.
std::optional<QPoint> device_window_free_place(QSize area, QSize size,
                                               const std::vector<QRect>& taken) {
    const int w = size.width(), h = size.height();
    auto free_at = [&](const QRect& r) {
        // Taken rectangles grow by 4 pixels on each side before the test. One that is 80 high at y
        // = 8 fills rows 8 to 87 and blocks down to row 91, so the next step free below it is 96.
        for (const QRect& t : taken)
            if (t.adjusted(-kGap / 2, -kGap / 2, kGap / 2, kGap / 2).intersects(r)) return false;
        return true;
    };
    // columns from the right edge leftwards, each filled from the top
    for (int x = area.width() - w - kGap; x >= 0; x -= w + kGap)
        for (int y = kGap; y + h <= area.height(); y += kGap) {
            const QRect r(x, y, w, h);
            if (free_at(r)) return r.topLeft();
        }
    return std::nullopt;
}

// Gives a position even when nothing is free, possibly on top of other windows. A window larger
// than the area starts at 0, which keeps its top left corner inside.
QPoint device_window_place(QSize area, QSize size, const std::vector<QRect>& taken) {
    if (std::optional<QPoint> p = device_window_free_place(area, size, taken)) return *p;
    // no free place: the top right corner, as far inside as the size allows
    return {std::max(0, area.width() - size.width() - kGap),
            std::min(kGap, std::max(0, area.height() - size.height()))};
}

DeviceWindowHost::DeviceWindowHost(wbox::Library& lib, QWidget* owner, QMdiArea* area)
    : lib_(lib), owner_(owner), area_(area) {
    lib_.set_observer(this);
    // Devices opened before the observer was set were not announced to this host, so their windows
    // are made here.
    for (int h : lib_.handles()) device_opened(h);
    connect(&timer_, &QTimer::timeout, this, [this] { flush(); });
    timer_.start(50);
}

DeviceWindowHost::~DeviceWindowHost() {
    // The library keeps a bare pointer to its observer, so it must be cleared before the host is
    // gone.
    lib_.set_observer(nullptr);
    for (auto& [h, w] : windows_) {
        // Otherwise the delete below would emit destroyed, and the handler from device_opened
        // would erase the entry from windows_ while this loop walks it.
        QObject::disconnect(w, nullptr, this, nullptr);
        // In an area this is the subwindow, which deletes the device window inside it as its
        // child.
        delete frame_of(h);
    }
}

std::vector<QRect> DeviceWindowHost::taken_in_area(const QWidget* frame, Cover cover) const {
    std::set<const QWidget*> devices;
    for (auto& [h, other] : windows_) devices.insert(frame_of(h));
    std::vector<QRect> taken;
    for (QMdiSubWindow* s : area_->subWindowList()) {
        // The frame being placed is left out, or its present position would count as occupied.
        if (s == frame || !s->isVisible()) continue;
        const bool device = devices.count(s) != 0;
        const bool keep = s->property(kKeepClearProperty).toBool();
        // kNothing counts every other visible window whole. kBodies still does so for device and
        // keep-clear windows, kDevicesAndBodies only for keep-clear ones, and kAllButTitles for
        // none; a window not counted whole blocks just its title bar.
        if (cover == Cover::kNothing || (device && cover == Cover::kBodies) ||
            (keep && cover != Cover::kAllButTitles)) {
            taken.push_back(s->geometry());
            continue;
        }
        // the title bar with its buttons stays in sight
        const QRect g = s->geometry();
        taken.push_back(
            QRect(g.left(), g.top(), g.width(), std::max(1, s->contentsMargins().top())));
    }
    return taken;
}

void DeviceWindowHost::place(QWidget* frame) {
    if (area_) {
        // covering nothing, else only other windows' bodies, else device windows too
        const QSize room = area_->viewport()->size();
        std::optional<QPoint> p;
        // Runs from the strictest cover to the laxest; the first place found stands, as later
        // passes are skipped once p is set.
        for (Cover c : {Cover::kNothing, Cover::kBodies, Cover::kDevicesAndBodies})
            if (!p) p = device_window_free_place(room, frame->size(), taken_in_area(frame, c));
        // The last resort protects title bars alone, and takes the top right corner when even that
        // leaves no free place.
        if (!p)
            p = device_window_place(room, frame->size(),
                                    taken_in_area(frame, Cover::kAllButTitles));
        frame->move(*p);
        return;
    }
    std::vector<QRect> taken;
    for (QWidget* f : shown_frames())
        if (f != frame) taken.push_back(f->geometry());
    // a tool window: inside the owner's screen, down the owner's right side
    QRect room = owner_ ? owner_->geometry() : QRect(0, 0, 800, 600);
    if (owner_ && owner_->screen()) room &= owner_->screen()->availableGeometry();
    // device_window_place counts from 0, 0, so the frames are shifted into the room's coordinates
    // and the result is shifted back: with the room at (300, 100), a frame at (500, 108) becomes
    // (200, 8).
    for (QRect& t : taken) t.translate(-room.topLeft());
    frame->move(room.topLeft() +
                device_window_place(room.size(), frame->frameGeometry().size(), taken));
}

void DeviceWindowHost::device_opened(int handle) {
    // A handle that already has a window is left alone, so a repeated call makes no second one.
    if (windows_.count(handle)) return;
    // In an area the window starts without a parent, and addSubWindow puts it into a subwindow;
    // otherwise the owner becomes its parent.
    DeviceWindow* w = make_device_window(lib_, handle, area_ ? nullptr : owner_);
    if (!w) return;
    windows_[handle] = w;
    // a window its area closed (at the IDE's exit) is no longer ours
    connect(w, &QObject::destroyed, this, [this, handle] {
        // When destroyed is emitted the DeviceWindow part is already gone, so the entries are
        // erased by handle without touching the window.
        windows_.erase(handle);
        dirty_.erase(handle);
    });
    w->resize(w->sizeHint());
    QWidget* frame = w;
    if (area_) {
        QMdiSubWindow* sub = area_->addSubWindow(w, plat::kFixedSubWindowFlags);
        // its close button hides it; show_all brings it back while the device is open
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        // Widens the hint where the title needs it; the height of 0 leaves the hinted height as it
        // is.
        sub->resize(sub->sizeHint().expandedTo(QSize(title_width(sub, w->windowTitle()), 0)));
        frame = sub;
    }
    // place() works with the frame's size, so it has to follow the resize, and it comes before
    // show() so that the window does not appear elsewhere and jump.
    place(frame);
    // The device may already hold keys or printed text, so the window is filled once without
    // waiting for a change.
    w->refresh();
    frame->show();
}

void DeviceWindowHost::device_closed(int handle) {
    auto it = windows_.find(handle);
    dirty_.erase(handle);
    if (it == windows_.end()) return;
    DeviceWindow* w = it->second;
    QObject::disconnect(w, nullptr, this, nullptr);
    // frame_of() finds the window through windows_, so it must run before the entry is erased.
    QWidget* frame = frame_of(handle);
    windows_.erase(it);
    // removeSubWindow takes the subwindow out of the area without deleting it, so it is hidden and
    // deleted here. deleteLater waits for the event loop, which lets an event in progress on the
    // window finish.
    if (area_ && frame != w) area_->removeSubWindow(frame);
    frame->hide();
    frame->deleteLater();
}

// Gives the widget to move, show and raise: the subwindow around a device window in an area, else
// the window itself, or null when the handle has no window.
QWidget* DeviceWindowHost::frame_of(int handle) const {
    DeviceWindow* w = window_of(handle);
    if (!w) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && area_) return sub;
    return w;
}

std::vector<QWidget*> DeviceWindowHost::shown_frames() const {
    std::vector<QWidget*> shown;
    for (auto& [h, w] : windows_)
        if (QWidget* f = frame_of(h); f->isVisible()) shown.push_back(f);
    return shown;
}

void DeviceWindowHost::show_all() {
    // a window its area took along (the IDE closing its windows) comes back too
    for (int h : lib_.handles())
        if (!windows_.count(h)) device_opened(h);
    for (auto& [h, w] : windows_) {
        QWidget* frame = frame_of(h);
        // A hidden frame is placed anew, since other windows may have moved into its old spot;
        // visible ones stay where they are.
        if (!frame->isVisible()) {
            place(frame);
            frame->show();
        }
        // The window inside a subwindow can be hidden separately from its frame, so it is shown as
        // well.
        w->show();
        frame->raise();
    }
}

// Takes corner in the coordinates that move() uses for the frames, and stacks them upwards from
// its bottom right.
void DeviceWindowHost::stack_in_corner(const QRect& corner) {
    // QRect::bottom() is the last row inside, so 1 is added to get the edge: a corner from 0 with
    // height 600 gives 600, and frames 100 and 150 high then get their tops at 500 and 350.
    int bottom = corner.bottom() + 1;
    for (QWidget* frame : shown_frames()) {
        // at most a quarter of the corner's window, as far as the device lets it shrink
        frame->resize(frame->size().boundedTo(corner.size() / 2));
        // Read after the resize, because a minimum size can keep the frame higher than was asked.
        bottom -= frame->height();
        frame->move(std::max(corner.left(), corner.right() + 1 - frame->width()),
                    std::max(corner.top(), bottom));
    }
    raise_all();
}

void DeviceWindowHost::raise_all() {
    for (QWidget* frame : shown_frames()) frame->raise();
}

// The widest shown frame plus a gap on both sides: widths 100 and 140 give 156. With none shown it
// is 0, without gaps.
int DeviceWindowHost::column_width() const {
    int w = 0;
    for (QWidget* f : shown_frames()) w = std::max(w, f->width());
    return w > 0 ? w + 2 * kGap : 0;
}

// Moves only the shown device windows that overlap a visible window marked with
// kKeepClearProperty; without an area it does nothing.
void DeviceWindowHost::make_room() {
    if (!area_) return;
    std::vector<QRect> keep;
    for (QMdiSubWindow* s : area_->subWindowList())
        if (s->isVisible() && s->property(kKeepClearProperty).toBool())
            keep.push_back(s->geometry());
    for (QWidget* frame : shown_frames()) {
        for (const QRect& k : keep)
            if (k.intersects(frame->geometry())) {
                place(frame);
                // One overlap is reason enough to move, and place() has already looked at all the
                // marked windows.
                break;
            }
    }
}

DeviceWindow* DeviceWindowHost::window_of(int handle) const {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second;
}

void DeviceWindowHost::flush() {
    // refresh() must not mark handles itself, as dirty_ is being walked here and is cleared
    // afterwards. Handles whose window has gone are skipped.
    for (int h : dirty_)
        if (DeviceWindow* w = window_of(h)) w->refresh();
    dirty_.clear();
}

}  // namespace wboxui

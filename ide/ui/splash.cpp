/*
 * Draws the splash picture and the program icon with one board routine, and shows the splash as a
 * window over its owner. ide_splash_show makes the picture and gives it to a SplashScreen, whose
 * paint event puts the profile's texts and the text line over it. The places of these texts are
 * fixed pixel numbers that must agree with the picture's layout.
 */
#include "ide/ui/splash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace ide {

namespace {

// A board with one chip and traces on both sides of it (the splash picture and the icon).
struct Board {
    QRectF board;
    qreal radius;
    QRectF chip;
    int traces;
    qreal first_y, step, trace_length, pen_width;
};

// Lengths are in the painter's units, so a scaled painter scales the whole board. The chip is
// drawn last and covers the trace ends at its edges. The splash's seven traces run from y 95 in
// steps of 30 to 275, within its chip from 80 to 280.
void draw_board(QPainter& p, const Board& b) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 110, 60));
    p.drawRoundedRect(b.board, b.radius, b.radius);
    p.setPen(QPen(QColor(220, 190, 90), b.pen_width));
    for (int i = 0; i < b.traces; ++i) {
        const qreal y = b.first_y + b.step * i;
        p.drawLine(QPointF(b.chip.left() - b.trace_length, y), QPointF(b.chip.left(), y));
        p.drawLine(QPointF(b.chip.right(), y), QPointF(b.chip.right() + b.trace_length, y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 34));
    p.drawRect(b.chip);
}

}  // namespace

QImage ide_splash_picture(const std::string& chip_label) {
    QImage img(654, 441, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 441);
    sky.setColorAt(0, QColor(18, 52, 96));
    sky.setColorAt(1, QColor(190, 214, 236));
    p.fillRect(img.rect(), sky);
    // a board with one chip and its traces, on the left
    draw_board(p, {QRectF(30, 60, 260, 250), 12, QRectF(110, 80, 100, 200), 7, 95, 30, 50, 3});
    p.setPen(QColor(230, 230, 230));
    QFont f("Sans", 16, QFont::Bold);
    p.setFont(f);
    p.drawText(QRectF(110, 80, 100, 200), Qt::AlignCenter, QString::fromStdString(chip_label));
    // a light panel under the text lines
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawRoundedRect(QRectF(308, 132, 336, 200), 8, 8);
    // the product name above the feature lines
    p.setPen(Qt::white);
    p.setFont(QFont("Sans", 28, QFont::Bold));
    p.drawText(QPointF(320, 120), "BRANT 6");
    return img;
}

QPixmap ide_program_pixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The board is laid out on a square of 32 units: at size 16 the factor is 0.5, and the traces,
    // 2 units wide, become 1 pixel.
    p.scale(size / 32.0, size / 32.0);
    draw_board(p, {QRectF(1, 1, 30, 30), 4, QRectF(10, 5, 12, 22), 4, 8, 5.5, 6, 2});
    p.end();
    return pm;
}

QIcon ide_program_icon() {
    QIcon icon;
    for (int size : {16, 32}) icon.addPixmap(ide_program_pixmap(size));
    return icon;
}

// The profile is kept by reference and must outlive the splash.
SplashScreen::SplashScreen(const IdeProfile& profile, QImage picture, int ms, QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
      profile_(profile),
      picture_(std::move(picture)) {
    setObjectName("BR6VU12##SplashScreenClass");
    setWindowTitle(objectName());  // names the window for the window manager's lists
    // Closing deletes the window, so it must be made with new and not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setEnabled(false);
    setFixedSize(picture_.size());
    // The timer is tied to this object and does not fire once the splash is deleted.
    if (ms > 0) QTimer::singleShot(ms, this, &QWidget::close);
}

void SplashScreen::set_text_line(const QString& text) {
    text_line_ = text;
    update();
}

void SplashScreen::ide_splash_set_colour(QColor c, bool repaint) {
    colour_ = c;
    if (repaint) update();
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
    p.setFont(QFont());
    p.setPen(colour_);
    int i = 0;
    // Baselines step by 14 from 150: eight feature lines end at 248, and a ninth at 262 would run
    // into the notices that start at 260.
    for (const auto& s : profile_.feature_lines)
        p.drawText(320, 150 + 14 * i++, QString::fromStdString(s));
    i = 0;
    for (const auto& s : profile_.notice_lines)
        p.drawText(320, 260 + 14 * i++, QString::fromStdString(s));
    i = 0;
    // Two licence lines, at 350 and 364, fit above the version at 380; a third would fall at 378.
    for (const auto& s : profile_.licence_lines)
        p.drawText(40, 350 + 14 * i++, QString::fromStdString(s));
    p.setPen(QColor(255, 0, 0));
    p.drawText(40, 380, QString::fromStdString(profile_.version));
    if (!text_line_.isEmpty()) p.drawText(40, 400, text_line_);
}

SplashScreen* ide_splash_show(const IdeProfile& profile, QWidget* owner, int ms) {
    if (!owner) return nullptr;
    auto* s = new SplashScreen(profile, ide_splash_picture(profile.chip_label), ms, owner);
    // A hidden owner is passed over for the primary screen. With no screen either, the fixed area
    // puts the 654 by 441 window at 185, 164: 512 - 327 and 384 - 220.
    QRect area = owner->isVisible() ? owner->geometry()
                                    : (QGuiApplication::primaryScreen()
                                           ? QGuiApplication::primaryScreen()->availableGeometry()
                                           : QRect(0, 0, 1024, 768));
    s->move(area.x() + area.width() / 2 - s->width() / 2,
            area.y() + area.height() / 2 - s->height() / 2);
    s->show();
    return s;
}

}  // namespace ide

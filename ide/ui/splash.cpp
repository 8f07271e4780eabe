#include "ide/ui/splash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace ide {

QImage ide_splash_picture() {
    QImage img(654, 441, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 441);
    sky.setColorAt(0, QColor(18, 52, 96));
    sky.setColorAt(1, QColor(190, 214, 236));
    p.fillRect(img.rect(), sky);
    // a board with one chip and its traces, on the left
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 110, 60));
    p.drawRoundedRect(QRectF(30, 60, 260, 250), 12, 12);
    p.setPen(QPen(QColor(220, 190, 90), 3));
    for (int i = 0; i < 7; ++i) {
        p.drawLine(QPointF(60, 95 + 30 * i), QPointF(110, 95 + 30 * i));
        p.drawLine(QPointF(210, 95 + 30 * i), QPointF(260, 95 + 30 * i));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 34));
    p.drawRect(QRectF(110, 80, 100, 200));
    p.setPen(QColor(230, 230, 230));
    QFont f("Sans", 16, QFont::Bold);
    p.setFont(f);
    p.drawText(QRectF(110, 80, 100, 200), Qt::AlignCenter, "VU12");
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

QIcon ide_program_icon() {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 110, 60));
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 4, 4);
        p.setPen(QPen(QColor(220, 190, 90), 2));
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(4, 8 + 5.5 * i), QPointF(10, 8 + 5.5 * i));
            p.drawLine(QPointF(22, 8 + 5.5 * i), QPointF(28, 8 + 5.5 * i));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 34));
        p.drawRect(QRectF(10, 5, 12, 22));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

SplashScreen::SplashScreen(const IdeProfile& profile, QImage picture, int ms, QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
      profile_(profile),
      picture_(std::move(picture)) {
    setObjectName("BR6VU12##SplashScreenClass");
    setWindowTitle(objectName());  // names the window for the window manager's lists
    setAttribute(Qt::WA_DeleteOnClose);
    setEnabled(false);
    setFixedSize(picture_.size());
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
    for (const auto& s : profile_.feature_lines)
        p.drawText(320, 150 + 14 * i++, QString::fromStdString(s));
    i = 0;
    for (const auto& s : profile_.notice_lines)
        p.drawText(320, 260 + 14 * i++, QString::fromStdString(s));
    i = 0;
    for (const auto& s : profile_.licence_lines)
        p.drawText(40, 350 + 14 * i++, QString::fromStdString(s));
    p.setPen(QColor(255, 0, 0));
    p.drawText(40, 380, QString::fromStdString(profile_.version));
    if (!text_line_.isEmpty()) p.drawText(40, 400, text_line_);
}

SplashScreen* ide_splash_show(const IdeProfile& profile, QWidget* owner, int ms) {
    if (!owner) return nullptr;
    auto* s = new SplashScreen(profile, ide_splash_picture(), ms, owner);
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

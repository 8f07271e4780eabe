// The start-up splash: our own picture drawn in code with the product's texts, closing itself
// after its time (0: until closed).
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <string>

#include "ide/ui/profile.h"

namespace ide {

// The splash picture, 654 by 441 pixels, with `chip_label` on its board's chip.
QImage ide_splash_picture(const std::string& chip_label);
// The program's icon: the splash's board with its chip, at 16 and 32 pixels.
QIcon ide_program_icon();
// The program icon drawn at `size` pixels square (the installed icons come from here).
QPixmap ide_program_pixmap(int size);

class SplashScreen : public QWidget {
    Q_OBJECT
  public:
    SplashScreen(const IdeProfile& profile, QImage picture, int ms, QWidget* owner);
    void set_text_line(const QString& text);
    void ide_splash_set_colour(QColor c, bool repaint);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    const IdeProfile& profile_;
    QImage picture_;
    QString text_line_;
    QColor colour_ = Qt::black;
};

// Shows the splash centred over the owner; null without an owner.
SplashScreen* ide_splash_show(const IdeProfile& profile, QWidget* owner, int ms);

}  // namespace ide

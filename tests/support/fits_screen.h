// Checks that a window at its own size fits a 1024x768 screen with the window manager's title
// bar and frame around it, and keeps a picture of it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <string>

#include "tests/support/shots.h"

namespace kit::testing {

inline void expect_fits_small_screen(QWidget& w, const std::string& name,
                                     const std::string& group) {
    const QSize screen(1024, 768), decorations(12, 40);
    w.adjustSize();
    w.show();
    QApplication::processEvents();
    const QSize s = w.size() + decorations;
    EXPECT_LE(s.width(), screen.width()) << name << " is " << w.width() << " wide";
    EXPECT_LE(s.height(), screen.height()) << name << " is " << w.height() << " high";
    w.grab().save(QString::fromStdString(shot_dir(group) + "/dialog_" + name + ".png"));
    w.hide();
}

}  // namespace kit::testing

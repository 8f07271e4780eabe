// Answers the message boxes and file dialogs of the views and keeps what they were asked.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "logic/datapath/ui/prompts.h"

namespace logic::datapath {

inline QApplication& gui_app() {
    static int argc = 1;
    static char name[] = "datapath_ui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ViewTest : public ::testing::Test {
  protected:
    std::vector<std::string> errors, warnings, questions, infos;
    UiPrompts::Answer answer = UiPrompts::kNo;
    bool yes = false;
    QString save_path, open_path;
    UiPrompts saved;

    void SetUp() override {
        gui_app();
        saved = lt_prompts();
        UiPrompts& p = lt_prompts();
        p.error = [this](QWidget*, const QString& t) { errors.push_back(t.toStdString()); };
        p.warning = [this](QWidget*, const QString& t) { warnings.push_back(t.toStdString()); };
        p.info = [this](QWidget*, const QString& t) { infos.push_back(t.toStdString()); };
        p.yes_no_cancel = [this](QWidget*, const QString& t) {
            questions.push_back(t.toStdString());
            return answer;
        };
        p.yes_no = [this](QWidget*, const QString& t) {
            questions.push_back(t.toStdString());
            return yes;
        };
        p.save_file = [this](QWidget*, const QString&, const QString&, const QString&) {
            return save_path;
        };
        p.open_file = [this](QWidget*, const QString&, const QString&, const QString&) {
            return open_path;
        };
    }
    void TearDown() override { lt_prompts() = saved; }

    // Shown and active, so that focus moves as it would for a user.
    static void activate(QWidget* w) {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    static QString dir() {
        const QString d = QString(KIT_BINARY_DIR) + "/datapath_ui";
        QDir().mkpath(d);
        return d;
    }
    // A picture of the view, saved for a person to look at.
    static QImage shot(QWidget* w, const char* name) {
        const QImage img = w->grab().toImage();
        img.save(dir() + "/" + name + ".png");
        return img;
    }
};

}  // namespace logic::datapath

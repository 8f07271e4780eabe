// A trainer frame for GUI tests, with recorded help and scripted message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <filesystem>

#include "logic/gates/ui/draw.h"
#include "logic/gates/ui/frame.h"
#include "platform/dialogs.h"
#include "platform/ui/help.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

namespace logic::testing {

inline QApplication& app() { return kit::testing::qt_app("logic_gates_ui_test"); }

class FrameTest : public ::testing::Test {
  protected:
    FrameTest() {
        app();
        lt_create_gdi_objects(768, 96);
        lt_set_dialogs(&dialogs);
        frame = std::make_unique<TrainerFrame>(help, "/opt/voltrix");
        frame->resize(1400, 900);
        frame->show();
    }
    ~FrameTest() override {
        frame.reset();
        lt_set_dialogs(nullptr);
    }
    // Sends a command through the item of the current menu bar, as a click on it would.
    void menu(int command) {
        QAction* a = frame->menu_action(command);
        ASSERT_NE(a, nullptr) << command;
        a->trigger();
        QApplication::processEvents();
    }
    template <class View>
    View* active() {
        return dynamic_cast<View*>(frame->active_view());
    }
    // Saves a picture of a widget for a person to look at.
    static void save(QWidget* w, const std::string& name) {
        w->grab().save(
            QString::fromStdString(kit::testing::shot_dir("voltrix") + "/" + name + ".png"));
    }

    plat::RecordingHelp help;
    plat::ScriptedDialogs dialogs;
    std::unique_ptr<TrainerFrame> frame;
};

}  // namespace logic::testing

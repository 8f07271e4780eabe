// Answers the trainer's message boxes and file dialogs for the views and keeps what was asked.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "logic/gates/ui/draw.h"
#include "platform/dialogs.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

namespace logic::datapath {

inline QApplication& gui_app() { return kit::testing::qt_app("datapath_ui_test"); }

// Boxes sorted by kind; questions answered with `answer` (Yes, No or Cancel); file dialogs
// answered with save_path / open_path (empty: cancelled).
class RecordingDialogs final : public plat::Dialogs {
  public:
    std::vector<std::string> errors, warnings, questions, infos;
    int answer = plat::kAnswerNo;
    std::string save_path, open_path;
    std::vector<std::string> dialog_folders;        // the folder each file dialog started in
    std::vector<plat::FileDialogRequest> requests;  // every file dialog asked

    // sees each question with its caption as it is asked
    std::function<void(const std::string& caption, const std::string& text)> on_question;

    int message_box(const std::string& caption, const std::string& text, plat::BoxIcon icon,
                    plat::BoxButtons buttons) override {
        if (icon == plat::BoxIcon::Question && on_question) on_question(caption, text);
        switch (icon) {
            case plat::BoxIcon::Error:
                errors.push_back(text);
                break;
            case plat::BoxIcon::Warning:
                warnings.push_back(text);
                break;
            case plat::BoxIcon::Question:
                questions.push_back(text);
                break;
            default:
                infos.push_back(text);
                break;
        }
        return buttons == plat::BoxButtons::Ok ? plat::kAnswerOk : answer;
    }
    std::optional<std::string> file_dialog(const plat::FileDialogRequest& r) override {
        dialog_folders.push_back(r.initial_dir);
        requests.push_back(r);
        const std::string& p = r.kind == plat::FileDialogRequest::Save ? save_path : open_path;
        if (p.empty()) return std::nullopt;
        return p;
    }
    int custom_dialog(const std::string&, const std::string&) override { return -1; }
};

class ViewTest : public ::testing::Test {
  protected:
    RecordingDialogs dialogs;
    std::vector<std::string>& errors = dialogs.errors;
    std::vector<std::string>& warnings = dialogs.warnings;
    std::vector<std::string>& questions = dialogs.questions;
    std::vector<std::string>& infos = dialogs.infos;

    void SetUp() override {
        gui_app();
        lt_create_gdi_objects(768, 96);
        lt_set_dialogs(&dialogs);
    }
    void TearDown() override { lt_set_dialogs(nullptr); }

    // Shown and active, so that focus moves as it would for a user.
    static void activate(QWidget* w) {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // the folder of the test's files
    std::string dir() const { return tmp_.str(); }
    // A picture of the view, saved for a person to look at.
    static QImage shot(QWidget* w, const char* name) {
        const QImage img = w->grab().toImage();
        img.save(
            QString::fromStdString(kit::testing::shot_dir("datapath_ui") + "/" + name + ".png"));
        return img;
    }

  private:
    kit::testing::TempDir tmp_{"datapath_ui_"};
};

}  // namespace logic::datapath

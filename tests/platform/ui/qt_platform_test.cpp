/*
 * Checks the Qt settings store and the Qt dialogs with no user present. A dialog blocks the
 * calling test until it is answered, so a zero-delay timer is queued first; its callback runs in
 * the dialog's own event loop, finds the open window by object name, type or modality, and answers
 * it. The order matters: without a queued answer the call would not return. Values seen inside the
 * callback, such as the width, are carried out through captured locals and checked afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_settings.h"
#include "tests/support/files.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_dir.h"

namespace {

// The one application of the program (the other suite of this program may have made it).
void app() { kit::testing::qt_app("platform_ui_test"); }

// The search path has to be redirected before a store is created, since QSettings settles its file
// location on construction. The file then lies under the organisation's folder and is named after
// the key.
TEST(QtSettingsStore, ValuesUnderOrganisationAndKey) {
    app();
    const kit::testing::TempDir tmp("platform_ui_settings_");
    const std::string dir = tmp.str();
    // never the user's own settings
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir));
    {
        // The inner block destroys the first store, which writes its values to disk, so the second
        // store shows that they really persisted.
        plat::QtSettingsStore s("BRANT6_VU12");
        EXPECT_FALSE(s.read("MRU0").has_value());
        s.write("MRU0", "/w/a b.s12");
        EXPECT_EQ(s.qsettings().organizationName().toStdString(), "Valdor");
    }
    plat::QtSettingsStore again("BRANT6_VU12");
    EXPECT_EQ(again.read("MRU0").value_or(""), "/w/a b.s12");
    EXPECT_TRUE(std::filesystem::exists(dir + "/Valdor/BRANT6_VU12.conf"));
}

TEST(QtDialogs, FilterAndNamedDialogs) {
    app();
    // Patterns separated by semicolons become separated by spaces inside brackets, and entries are
    // joined with two semicolons, the form Qt's file dialog expects.
    EXPECT_EQ(plat::qt_filter({{"Source File (.asm,.s12)", "*.asm;*.s12"}, {"Any File (*.*)", "*"}})
                  .toStdString(),
              "Source File (.asm,.s12) (*.asm *.s12);;Any File (*.*) (*)");
    // a label that names its own patterns is not given them twice
    EXPECT_EQ(plat::qt_filter({{"Koppling (*.tb1)", "*.tb1"}}).toStdString(), "Koppling (*.tb1)");
    plat::QtDialogs d;
    // Escape on the save question answers -1; the Go To Line dialog ignores it and OK gives 0
    // for letters
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "ASKABOUTSAVE" && w->isVisible())
                static_cast<QDialog*>(w)->reject();
    });
    plat::ChoiceRequest ask;
    ask.name = "ASKABOUTSAVE";
    ask.text = "'a.s12' has changes that are not saved.";
    ask.choices = {{"Save the changes", 1}, {"Drop the changes", 0}, {"Cancel", -1}};
    ask.default_answer = 1;
    ask.escape_answer = -1;
    // reject is what QDialog calls for Escape, so the dialog must turn it into escape_answer.
    EXPECT_EQ(d.choice_dialog(ask), -1);
    // Enter presses the default button
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "ASKABOUTSAVE" && w->isVisible())
                QTest::keyClick(w, Qt::Key_Return);
    });
    // The same request is asked again; Enter must give default_answer, 1, though -1 was the last
    // result.
    EXPECT_EQ(d.choice_dialog(ask), 1);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "GOTOLINE" && w->isVisible()) {
                // One callback does three things in order: tries to cancel, types letters,
                // accepts. The dialog has to survive the cancel for the typed text to count.
                auto* dlg = static_cast<QDialog*>(w);
                dlg->reject();  // ignored
                if (auto* e = dlg->findChild<QLineEdit*>("2018")) e->setText("abc");
                dlg->accept();
            }
    });
    EXPECT_EQ(d.custom_dialog("GOTOLINE", "1"), 0);
}

TEST(QtDialogs, SeveralFilesTypedInQuotesAreAllChosen) {
    app();
    // Three files exist but two are named, so a result holding b02.c would show that more than the
    // typed names was taken.
    const kit::testing::TempDir tmp("platform_ui_files_");
    const std::string dir = tmp.str();
    for (const char* f : {"b01.c", "b02.c", "b03.c"})
        kit::testing::write_file(dir + "/" + f, "int x;\n");
    plat::QtDialogs d;
    plat::FileDialogRequest r;
    r.title = "Add File(s) to Project";
    r.initial_dir = dir;
    r.must_exist = true;
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible()) {
                // fileNameEdit is a child of Qt's own file dialog; a native system dialog has no
                // such widget to find.
                f->findChild<QLineEdit*>("fileNameEdit")->setText("\"b01.c\" \"b03.c\"");
                // QFileDialog declares accept as protected while QDialog has it public. The cast
                // makes the call compile, and being virtual it still runs the file dialog's
                // version.
                static_cast<QDialog*>(f)->accept();
            }
    });
    EXPECT_EQ(d.file_dialog_files(r), (std::vector<std::string>{dir + "/b01.c", dir + "/b03.c"}));
}

TEST(QtDialogs, AnOverlongLineIsCutInTheBox) {
    app();
    // The path is 3 + 1500 + 10 = 1513 characters long. The shown text must be under 260, so the
    // middle is dropped while the start, the file name and the second line stay.
    const std::string path = "/w/" + std::string(1500, 'p') + "/robot.m12";
    const std::string text = "Project file: '" + path + "' can't be found\nsecond line";
    const QString shown = plat::qt_box_text(text);
    EXPECT_LT(shown.size(), 260);
    EXPECT_TRUE(shown.startsWith("Project file: '/w/ppp"));
    EXPECT_TRUE(shown.contains("robot.m12' can't be found\nsecond line"));
    EXPECT_EQ(plat::qt_box_text("short\ntext").toStdString(), "short\ntext");
    plat::QtDialogs d;
    // 0 means the callback found no box. The upper bound checks that the unbroken path doesn't
    // stretch the window.
    int width = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QDialog*>(w); b && b->isVisible()) {
                width = b->width();
                b->reject();
            }
    });
    d.message_box("t", text, plat::BoxIcon::Error, plat::BoxButtons::Ok);
    EXPECT_GT(width, 0);
    EXPECT_LT(width, 1000);
}

// A short question under a long title is as wide as its title, so no window manager cuts it.
TEST(QtDialogs, AShortBoxIsAsWideAsItsTitle) {
    app();
    const QString title = "VEK12 - first_lab (Debug) - MC9S12DG256 (68HCS12)";
    plat::QtDialogs d;
    int width = 0, need = 0;
    QTimer::singleShot(0, [&] {
        if (auto* b = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            width = b->width();
            // The title is measured with the box's own font, and both values are read before
            // reject ends the box.
            need = b->fontMetrics().horizontalAdvance(title);
            b->reject();
        }
    });
    d.message_box(title.toStdString(), "Restart?", plat::BoxIcon::Question,
                  plat::BoxButtons::YesNo);
    EXPECT_GT(need, 0);
    EXPECT_GT(width, need + 100);  // the title bar's buttons too
}

TEST(QtDialogs, AboutShowsItsTextsOnceAndEveryDialogClosesTheSplashFirst) {
    app();
    plat::QtDialogs d;
    int before = 0;
    // Counts calls of the hook: one for the about box and one for the message box make the 2
    // expected at the end.
    d.before_show = [&] { ++before; };
    d.fill_about = [](QWidget* dlg) {
        auto* l = new QLabel("VERSION 2.0", dlg);
        l->setObjectName("2018");
        dlg->layout()->addWidget(l);
    };
    // -1 means the about box was not seen. Once found, it restarts at 0 and each label containing
    // VERSION adds 1. The same text arrives both through fill_about and as the dialog's argument,
    // so showing it twice would give 2.
    int shown = -1;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "IDD_ABOUT" && w->isVisible()) {
                shown = 0;
                for (QLabel* l : w->findChildren<QLabel*>()) shown += l->text().contains("VERSION");
                static_cast<QDialog*>(w)->accept();
            }
    });
    d.custom_dialog("IDD_ABOUT", "VERSION 2.0");
    EXPECT_EQ(shown, 1);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QDialog*>(w); b && b->isVisible()) b->reject();
    });
    d.message_box("t", "text", plat::BoxIcon::Info, plat::BoxButtons::Ok);
    EXPECT_EQ(before, 2);
}

}  // namespace

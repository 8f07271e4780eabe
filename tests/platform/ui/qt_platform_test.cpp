#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>
#include <filesystem>

#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_settings.h"

namespace {

// The one application of the program (the other suite of this program may have made it).
void app() {
    static int argc = 1;
    static char name[] = "platform_ui_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

TEST(QtSettingsStore, ValuesUnderOrganisationAndKey) {
    app();
    std::string dir = KIT_BINARY_DIR "/platform_ui_settings";
    std::filesystem::remove_all(dir);
    // never the user's own settings
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir));
    {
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
    EXPECT_EQ(plat::qt_filter({{"Source File (.asm,.s12)", "*.asm;*.s12"}, {"Any File (*.*)", "*"}})
                  .toStdString(),
              "Source File (.asm,.s12) (*.asm *.s12);;Any File (*.*) (*)");
    plat::QtDialogs d;
    // Escape on the save question answers -1; the Go To Line dialog ignores it and OK gives 0
    // for letters
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "ASKABOUTSAVE" && w->isVisible())
                static_cast<QDialog*>(w)->reject();
    });
    EXPECT_EQ(d.custom_dialog("ASKABOUTSAVE", "'a.s12'"), -1);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "GOTOLINE" && w->isVisible()) {
                auto* dlg = static_cast<QDialog*>(w);
                dlg->reject();  // ignored
                if (auto* e = dlg->findChild<QLineEdit*>("2018")) e->setText("abc");
                dlg->accept();
            }
    });
    EXPECT_EQ(d.custom_dialog("GOTOLINE", "1"), 0);
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

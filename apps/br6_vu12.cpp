// br6_vu12: the assembler IDE. Takes one source file to open.
#include <QApplication>
#include <QScreen>
#include <unistd.h>

#include <filesystem>

#include "ide/ui/frame.h"
#include "ide/ui/splash.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_settings.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ide::IdeProfile profile = ide::IdeProfile::br6_vu12();
    plat::QtSettingsStore settings(profile.settings_key.c_str());
    plat::QtDialogs dialogs;
    ide::IdeFrame frame(profile, settings, dialogs);
    dialogs.set_owner(&frame);

    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    frame.paths().init(ec ? std::string(argv[0]) : exe.string());
    frame.runner().start_dir = frame.paths().start_dir;
    if (!frame.paths().start_dir.empty() && ::chdir(frame.paths().start_dir.c_str()) != 0) {
        // stay in the folder we were started in
    }
    if (QScreen* s = QGuiApplication::primaryScreen()) frame.setGeometry(s->availableGeometry());
    frame.show();
    if (auto* splash = ide::ide_splash_show(frame.profile(), &frame, profile.splash_ms)) splash->set_text_line("");
    if (argc > 1) frame.ide_open_command_line_file(argv[1]);
    frame.ide_update_menus();
    return app.exec();
}

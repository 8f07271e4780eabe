// br6_tuva: the assembler IDE of the TUVA training computer. Takes one source file to open.
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <filesystem>

#include "ide/ui/frame.h"
#include "ide/ui/splash.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_settings.h"
#include "tuva/ui/tuva_link.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ide::IdeProfile profile = ide::IdeProfile::br6_tuva();
    plat::QtSettingsStore settings(profile.settings_key.c_str());
    plat::QtDialogs dialogs;
    ide::IdeFrame frame(profile, settings, dialogs);
    dialogs.set_owner(&frame);
    tuvaui::tuva_install_assembler(frame);
    new tuvaui::TuvaSimulatorLink(frame);  // owned by the frame
    dialogs.fill_about = [&frame](QWidget* d) { ide::ide_fill_about(d, frame.profile()); };

    // a relative path on the command line names a file from the folder the user started in
    std::string arg = argc > 1 ? argv[1] : "";
    if (!arg.empty() && arg[0] != '"' && arg[0] != '/')
        arg = (std::filesystem::current_path() / arg).string();
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    frame.paths().init(ec ? std::string(argv[0]) : exe.string());
    frame.runner().start_dir = frame.paths().start_dir;
    if (!frame.paths().start_dir.empty() && ::chdir(frame.paths().start_dir.c_str()) != 0) {
        // stay in the folder we were started in
    }
    frame.ide_show_over_work_area();
    QPointer<ide::SplashScreen> splash =
        ide::ide_splash_show(frame.profile(), &frame, profile.splash_ms);
    if (splash) splash->set_text_line("");
    dialogs.before_show = [&splash] {
        if (splash) splash->close();
    };
    frame.before_dialog = dialogs.before_show;
    if (!arg.empty()) frame.ide_open_command_line_file(arg);
    frame.ide_update_menus();
    return app.exec();
}

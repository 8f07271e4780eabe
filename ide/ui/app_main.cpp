#include "ide/ui/app_main.h"

#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <filesystem>

#include "ide/ui/splash.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_settings.h"
#include "util/atomic_file.h"
#include "util/data_dir.h"

namespace ide {

int ide_run_program(int argc, char** argv, IdeProfile profile,
                    const std::function<void(IdeFrame&)>& install) {
    // A program killed in the middle of an assembly or a save leaves no temporaries.
    kit::install_temp_cleanup();
    QApplication app(argc, argv);
    plat::QtSettingsStore settings(profile.settings_key.c_str());
    plat::QtDialogs dialogs;
    IdeFrame frame(profile, settings, dialogs);
    dialogs.set_owner(&frame);
    install(frame);
    dialogs.fill_about = [&frame](QWidget* d) { ide_fill_about(d, frame.profile()); };

    // a relative path on the command line names a file from the folder the user started in
    std::string arg = argc > 1 ? argv[1] : "";
    if (!arg.empty() && arg[0] != '"' && arg[0] != '/')
        arg = (std::filesystem::current_path() / arg).string();
    frame.paths().init(kit::program_file(argv[0]));
    frame.runner().start_dir = frame.paths().start_dir;
    if (!frame.paths().start_dir.empty() && ::chdir(frame.paths().start_dir.c_str()) != 0) {
        // stay in the folder we were started in
    }
    frame.ide_start_folders();
    frame.ide_show_over_work_area();
    QPointer<SplashScreen> splash = ide_splash_show(frame.profile(), &frame, profile.splash_ms);
    if (splash) splash->set_text_line("");
    // no question may hide under the splash: it goes before any dialog shows
    dialogs.before_show = [&splash] {
        if (splash) splash->close();
    };
    frame.before_dialog = dialogs.before_show;
    if (!arg.empty()) frame.ide_open_command_line_file(arg);
    frame.ide_update_menus();
    return app.exec();
}

}  // namespace ide

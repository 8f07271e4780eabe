// vek12: the C IDE. Takes one workspace file (.w12) to open.
#include <QApplication>
#include <QPointer>
#include <filesystem>

#include "cide/ui/cide_frame.h"
#include "cide/ui/vek12_debugger.h"
#include "ide/term_settings.h"
#include "ide/ui/simulator_link.h"
#include "ide/ui/splash.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_settings.h"
#include "util/atomic_file.h"
#include "util/data_dir.h"

int main(int argc, char** argv) {
    kit::install_temp_cleanup();
    QApplication app(argc, argv);
    plat::QtSettingsStore settings(ide::IdeProfile::vek12().settings_key.c_str());
    plat::QtSettingsStore port_store(ide::kPortMapSettingsKey);  // shared with br6_vu12
    plat::QtDialogs dialogs;
    cide::CideFrame frame(settings, dialogs);
    dialogs.set_owner(&frame);
    dialogs.fill_about = [&frame](QWidget* d) { ide::ide_fill_about(d, frame.profile()); };
    frame.set_simulator_host(std::make_unique<ide::SimulatorLink>(frame));
    cide::cide_install_terminals(frame, port_store);
    frame.install_debugger(std::make_unique<cide::Vek12Debugger>(frame));

    // a relative path on the command line names a file from the folder the user started in
    std::string arg = argc > 1 ? argv[1] : "";
    if (!arg.empty() && arg[0] != '"' && arg[0] != '/')
        arg = (std::filesystem::current_path() / arg).string();
    frame.prj_init_paths(kit::program_file(argv[0]), arg);
    frame.ide_show_over_work_area();
    QPointer<ide::SplashScreen> splash =
        ide::ide_splash_show(frame.profile(), &frame, frame.profile().splash_ms);
    dialogs.before_show = [&splash] {
        if (splash) splash->close();
    };
    frame.prj_open_workspace_file(arg);
    frame.ide_update_menus();
    return app.exec();
}

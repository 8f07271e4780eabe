// Voltrix: the logic trainer. The command line is not read.
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <filesystem>

#include "logic/datapath/ui/views.h"
#include "logic/gates/shell.h"
#include "logic/gates/ui/draw.h"
#include "logic/gates/ui/frame.h"
#include "logic/gates/ui/translations.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/qt_dialogs.h"
#include "util/atomic_file.h"
#include "util/data_dir.h"

int main(int argc, char** argv) {
    kit::install_temp_cleanup();
    QApplication app(argc, argv);
    logic::lt_install_swedish_qt_texts(app);
    std::string start_dir = kit::program_dir();
    if (start_dir.empty()) {
        QMessageBox::warning(nullptr, logic::kLtCaption, logic::kLtNoStartDir);
        return -1;
    }
    if (::chdir(start_dir.c_str()) != 0) {
        QMessageBox::warning(nullptr, logic::kLtCaption, logic::kLtNoStartDir);
        return -1;
    }
    plat::QtDialogs dialogs;
    logic::lt_set_dialogs(&dialogs);
    plat::QtHelp help;
    logic::TrainerFrame frame(help, start_dir);
    frame.set_extra_view_factory(logic::make_datapath_view);
    dialogs.set_owner(&frame);
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    int height = screen ? screen->geometry().height() : 768;
    int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
    // the register-transfer views are installed here as the frame's extra view factory
    frame.setGeometry(area);
    // on a small screen the font (and every unit) shrinks until the largest window fits
    if (logic::lt_create_gdi_objects(height, dpi, frame.view_area_for(area)) != 0) return 0;
    frame.showMaximized();
    return app.exec();
}

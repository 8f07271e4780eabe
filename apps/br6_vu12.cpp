// br6_vu12: the assembler IDE. Takes one source file to open.
#include "ide/ui/app_main.h"
#include "ide/ui/assembler_link.h"
#include "ide/ui/simulator_link.h"
#include "ide/ui/terminal_link.h"
#include "platform/ui/qt_settings.h"

int main(int argc, char** argv) {
    std::unique_ptr<plat::QtSettingsStore> port_store;  // the port map, shared with vek12
    return ide::ide_run_program(argc, argv, ide::IdeProfile::br6_vu12(), [&](ide::IdeFrame& frame) {
        ide::ide_install_assembler(frame);
        frame.set_simulator_host(std::make_unique<ide::SimulatorLink>(frame));
        port_store = std::make_unique<plat::QtSettingsStore>(ide::kPortMapSettingsKey);
        new ide::TerminalHost(frame, *port_store);  // owned by the frame
    });
}

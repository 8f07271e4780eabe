// br6_vu12: the assembler IDE. Takes one source file to open.
#include "ide/ui/app_main.h"
#include "ide/ui/assembler_link.h"
#include "ide/ui/simulator_link.h"
#include "ide/ui/terminal_link.h"

int main(int argc, char** argv) {
    return ide::ide_run_program(argc, argv, ide::IdeProfile::br6_vu12(), [](ide::IdeFrame& frame) {
        ide::ide_install_assembler(frame);
        frame.set_simulator_host(std::make_unique<ide::SimulatorLink>(frame));
        new ide::TerminalHost(frame);  // owned by the frame
    });
}

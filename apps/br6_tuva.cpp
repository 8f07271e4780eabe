// br6_tuva: the assembler IDE of the TUVA training computer. Takes one source file to open.
#include "ide/ui/app_main.h"
#include "tuva/ui/tuva_link.h"

int main(int argc, char** argv) {
    return ide::ide_run_program(argc, argv, ide::IdeProfile::br6_tuva(), [](ide::IdeFrame& frame) {
        tuvaui::tuva_install_assembler(frame);
        frame.set_simulator_host(std::make_unique<tuvaui::TuvaSimulatorLink>(frame));
    });
}

#include "ide/ui/assembler_link.h"

#include <memory>
#include <string>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "ide/ui/frame.h"
#include "ide/ui/simulator_link.h"
#include "sim/run.h"

namespace ide {

void ide_install_assembler(IdeFrame& frame) {
    auto backend = std::make_shared<asmcpu12::Cpu12Backend>();
    frame.assembler = [backend, &frame](const std::string& line, const std::string& work_dir,
                                        kit::MessageSink& out) {
        // one assembler object per run; the IDE's processor family is the HCS12
        kasm::AsmRunMade made;
        kasm::asm_run(out, *backend, kit::from_asm_model(kasm::kModelHCS12), work_dir, line,
                      nullptr, &made);
        // the simulator says so when it loads the S-records on a chip of another family
        if (auto* link = dynamic_cast<SimulatorLink*>(frame.simulator_host()))
            link->simulated().loader.note_built_family(made.srec_path, made.code_family);
    };
    frame.asm_keyword_test = [](std::string_view word) {
        std::string w(word);
        return kasm::asm_is_keyword(w.c_str());
    };
}

}  // namespace ide

// The SX debug-line writer of debug-information mode, for any driver of the core: install it
// with Assembler::set_debug_recorder and set the debug_info switch (asm_main_with).
#pragma once

#include "asm/asm.h"
#include "asm/cpu12/debuginfo.h"

namespace asmcpu12 {

class SxDebugRecorder final : public kasm::DebugRecorder {
  public:
    void begin(kasm::Assembler& as, FILE* temp) override;
    void begin_pass2(kasm::Assembler& as) override;
    void code_line(kasm::Assembler& as) override;
    void stab(kasm::Assembler& as, const char* line) override;
    void end_pass2(kasm::Assembler& as) override;

  private:
    DebugInfo dbg_;
};

}  // namespace asmcpu12

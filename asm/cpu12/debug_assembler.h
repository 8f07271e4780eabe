// The absolute assembler with debug-information mode: a driver that sets the debug_info switch
// (asm_main_with) gets the SX lines after the S-records of its load file.
#pragma once

#include <memory>
#include <string>

#include "asm/asm.h"
#include "asm/cpu12/debuginfo.h"

namespace asmcpu12 {

class DebugAssembler : public kasm::Assembler {
public:
    DebugAssembler(kit::MessageSink& out, kasm::Backend& backend,
                   int family = kasm::kModelHCS12);
    ~DebugAssembler() override;

    void asm_begin_pass2() override;
    void asm_stab() override;
    void asm_list_line() override;
    // The symbol records after pass 2 (called by the core in debug-information mode).
    virtual void asm_emit_symbol_debug();

private:
    class Host;
    bool debugging() { return switches().debug_info && debug_file() != nullptr; }

    DebugInfo dbg_;
    std::string main_module_;
    std::string module_path_;
    std::unique_ptr<Host> host_;
};

}  // namespace asmcpu12

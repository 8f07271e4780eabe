/*
 * Adapts the assembler core's debug-recorder callbacks to the SX record writer. Each callback
 * after begin() wraps the assembler in a short-lived host view and forwards to the one DebugInfo
 * member, which holds the state that lasts between calls. begin() has to come first because it
 * supplies the output file and clears that state; with a null file the other callbacks write
 * nothing.
 */
#include "asm/cpu12/debug_recorder.h"

namespace asmcpu12 {

namespace {

// What debug-information mode reads of a run, from the assembler's public state.
class RunHost final : public DebugHost {
  public:
    explicit RunHost(kasm::Assembler& a) : a_(a) {}
    int32_t location() const override { return a_.location(); }
    uint32_t listing_address() const override { return a_.listing_address(); }
    int file_line() const override { return a_.file_line(); }
    // DebugInfo::asm_stab builds a std::string from this pointer for type records, which must not
    // be null, so a missing module becomes an empty name.
    const char* current_module() const override {
        const char* m = a_.current_module();
        return m != nullptr ? m : "";
    }
    const char* main_module() const override { return a_.main_module(); }
    const char* module_path() const override { return a_.module_path().c_str(); }
    bool c_source() const override { return a_.switches().c_source; }
    void for_each_module(const std::function<void(const char*, const char*)>& f) override {
        a_.for_each_module(f);
    }
    kasm::AsmSymbol* find_symbol(const char* name) override { return a_.asm_symbol_find(name); }
    void for_each_symbol(const std::function<void(kasm::AsmSymbol&)>& f) override {
        a_.for_each_symbol(f);
    }
    int32_t eval_text(const char* text) override { return a_.asm_eval(text); }
    void warning(const char* text) override { a_.asm_warning(text); }
    void warning_at(const char* text, const char* path, int line) override {
        a_.asm_warning_at(text, path, line);
    }
    const char* read_line() override { return a_.read_continuation_line(); }

  private:
    kasm::Assembler& a_;
};

}  // namespace

void SxDebugRecorder::begin(kasm::Assembler& /*as*/, FILE* temp) { dbg_.begin(temp); }

void SxDebugRecorder::begin_pass2(kasm::Assembler& as) {
    // The host holds just a reference to the assembler and lives for this call; DebugInfo keeps no
    // pointer to it.
    RunHost host(as);
    dbg_.begin_pass2(host);
}

void SxDebugRecorder::code_line(kasm::Assembler& as) {
    RunHost host(as);
    dbg_.code_line(host);
}

void SxDebugRecorder::stab(kasm::Assembler& as, const char* line) {
    RunHost host(as);
    dbg_.asm_stab(host, line);
}

void SxDebugRecorder::end_pass2(kasm::Assembler& as) {
    RunHost host(as);
    dbg_.asm_emit_symbol_debug(host);
}

}  // namespace asmcpu12

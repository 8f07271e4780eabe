/*
 * Connects the assembler's pass-2 events to a DebugInfo writer that puts SX debug lines into the
 * run's debug file. The nested host adapter answers the writer's questions about the running
 * assembler. The start of pass 2 has to come first: it captures the main module's name and path
 * and hands over the output file before stab, code or symbol records are written. With debugging
 * off, stab lines go to the base class and no records are made.
 */
#include "asm/cpu12/debug_assembler.h"

namespace asmcpu12 {

namespace {

// The module path and the module list where the core offers them.
template <class A>
std::string module_path_of(A& a) {
    // The test is settled at compile time for each core type. The fallback reads current_path(),
    // so this must be called while the main source is the current file.
    if constexpr (requires { a.module_path(); })
        return a.module_path();
    else
        return a.current_path();
}

template <class A, class F>
void modules_of(A& a, F f) {
    // A core without for_each_module never calls f, so the main source is then the sole file with
    // a module record.
    if constexpr (requires { a.for_each_module(f); })
        a.for_each_module(f);
}

}  // namespace

class DebugAssembler::Host final : public DebugHost {
public:
    explicit Host(DebugAssembler& a) : a_(a) {}
    int32_t location() const override { return a_.location(); }
    // On an instruction line the listing address is the location at the line's start.
    uint32_t listing_address() const override { return static_cast<uint32_t>(a_.line_location()); }
    int file_line() const override { return a_.file_line(); }
    const char* current_module() const override { return a_.current_module(); }
    const char* main_module() const override { return a_.main_module_.c_str(); }
    const char* module_path() const override { return a_.module_path_.c_str(); }
    bool c_source() const override { return a_.switches().c_source; }
    void for_each_module(const std::function<void(const char*, const char*)>& f) override {
        // The receiver gets bare pointers into the core's strings. DebugInfo::begin_pass2 copies
        // them before its callback returns.
        modules_of(a_, [&](const std::string& display, const std::string& module) {
            f(display.c_str(), module.c_str());
        });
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
    // A nullptr here is what ends the continuation loop for type entries in DebugInfo::asm_stab.
    const char* read_line() override { return a_.asm_read_line() ? a_.line_start() : nullptr; }

private:
    DebugAssembler& a_;
};

DebugAssembler::DebugAssembler(kit::MessageSink& out, kasm::Backend& backend, int family)
    : kasm::Assembler(out, backend, family), host_(std::make_unique<Host>(*this)) {}

DebugAssembler::~DebugAssembler() = default;

void DebugAssembler::asm_begin_pass2() {
    kasm::Assembler::asm_begin_pass2();
    if (!debugging()) return;
    // The main source is current again here.
    main_module_ = current_module() != nullptr ? current_module() : "";
    module_path_ = module_path_of(*this);
    dbg_.begin(debug_file());
    // The start line leads the lines that follow the S9 record.
    std::fputs("SX:C:s:start\n", debug_file());
    dbg_.begin_pass2(*host_);
}

void DebugAssembler::asm_stab() {
    if (!debugging()) {
        kasm::Assembler::asm_stab();
        return;
    }
    dbg_.asm_stab(*host_, line_start());
}

void DebugAssembler::asm_list_line() {
    if (debugging() && code_line()) dbg_.code_line(*host_);
    kasm::Assembler::asm_list_line();
}

void DebugAssembler::asm_emit_symbol_debug() {
    if (debugging()) dbg_.asm_emit_symbol_debug(*host_);
}

}  // namespace asmcpu12

// The absolute assembler on a source, as the IDE's Assemble runs it.
#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "ide/assemble.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kit::fuzz::put("a.s12", kit::fuzz::bytes(data, size));
    kit::StringSink out;
    asmcpu12::Cpu12Backend backend;
    kasm::Assembler as(out, backend, kasm::kModelHCS12);
    as.set_work_dir(kit::fuzz::dir());
    as.asm_main(ide::ide_assemble_command_line(path));
    kit::fuzz::clear();
    return 0;
}

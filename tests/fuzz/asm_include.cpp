// The absolute assembler on an include file, named by a source and by the S-record driver's
// include path (the build's form of the assembler); the size's parity picks the form.
#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "ide/assemble.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::fuzz::put("inc/defs.inc", kit::fuzz::bytes(data, size));
    const std::string main =
        kit::fuzz::put("a.s12",
                       "        org     $2000\n        include \"inc/defs.inc\"\n"
                       "last    wrd     last\n");
    kit::StringSink out;
    asmcpu12::Cpu12Backend backend;
    kasm::Assembler as(out, backend, kasm::kModelHCS12);
    as.set_work_dir(kit::fuzz::dir());
    if (size % 2 == 0) {
        as.asm_main(ide::ide_assemble_command_line(main));
    } else {
        kasm::DriverSwitches sw;
        sw.srec_name = kit::fuzz::at("a");
        sw.include_paths.push_back(kit::fuzz::at("inc"));
        as.asm_main_with(sw, "\"" + main + "\"");
    }
    kit::fuzz::clear();
    return 0;
}

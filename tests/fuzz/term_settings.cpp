// Terminal settings: the "#+" lines of a project makefile, read by the terminals as the C IDE
// hooks them into the project manager, then written back.
#include "ide/term_settings.h"

#include "tests/fuzz/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kit::fuzz;
    const std::string path = put("robot/robot.m12", bytes(data, size));
    {
        ide::TerminalSettings terminals;
        ProjectRun p;
        p.prj.term_read_settings_entry = [&](const std::string& key, FILE* f) {
            terminals.term_read_settings_entry(key, f);
        };
        p.prj.term_write_settings = [&](FILE* f) { terminals.term_write_settings(f); };
        p.prj.prj_set_project_path(path.c_str());
        if (p.prj.prj_read_makefile() == 1) p.prj.prj_write_makefile();
    }
    clear();
    return 0;
}

// A workspace file read by the project manager (with the project it names) and written back.
#include "tests/fuzz/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kit::fuzz;
    put("robot/robot.m12", "# V 1.8.6 (27 December, 2011)\n");
    const std::string path = put("ws.w12", bytes(data, size));
    {
        ProjectRun p;
        p.prj.prj_set_workspace_path(path.c_str());
        if (p.prj.prj_read_workspace_file() == 1) p.prj.prj_write_workspace();
    }
    clear();
    return 0;
}

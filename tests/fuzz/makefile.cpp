// A project makefile read by the project manager and written back, then read by the built-in
// make, which goes through its rules without running a command (-n).
#include "cide/make.h"
#include "tests/fuzz/project.h"

namespace {

// Nothing a makefile names may run here.
class NoRunner final : public cide::ToolRunner {
  public:
    int run_tool(const std::string&, const std::vector<std::string>&, const char*,
                 const std::string&) override {
        return 1;
    }
    int run_command(const std::string&, const std::string&) override { return 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kit::fuzz;
    const std::string text(bytes(data, size));
    const std::string path = put("robot/robot.m12", text);
    put("robot/main.c", "int x;\n");
    {
        ProjectRun p;
        p.prj.prj_set_project_path(path.c_str());
        if (p.prj.prj_read_makefile() == 1) p.prj.prj_write_makefile();
    }
    put("robot/robot.m12", text);
    {
        kit::StringSink out;
        NoRunner runner;
        cide::ToolPaths paths{at("inst/bin"), at("robot"), at("robot")};
        cide::Make make(out, runner, paths);
        make.make_main({"make", "-n", "-f" + path, "-c", size % 2 ? "Debug" : "Final"});
    }
    clear();
    return 0;
}

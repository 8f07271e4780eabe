// C programs through the real chain for the debugger's tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/runtime/program.h"

namespace sldtest {

// Each C source through cpp, dorn12 -g and sel12 -g, then trl -g after the debug start-up code
// with the debug libraries into dir/prog.s19.
inline bool build(const std::string& dir, const std::vector<std::string>& sources, std::string* log,
                  const std::string& options = "") {
    const std::string bin = std::string(KIT_BINARY_DIR);
    std::string objs;
    const auto run = [](const std::string& cmd, std::string* out) {
        return rttest::run_command(cmd, out);
    };
    const auto q = [](const std::string& s) { return "\"" + s + "\""; };
    for (const std::string& src : sources) {
        const std::string m = std::filesystem::path(src).stem().string();
        if (run(q(bin + "/apps/cpp") + " " + q(src) + " " + q(dir + "/" + m + ".i"), log) != 0 ||
            run("cd " + q(dir) + " && " + q(bin + "/apps/dorn12") + " -g " + options + " " + m +
                    ".i " + m + ".s12",
                log) != 0 ||
            run("cd " + q(dir) + " && " + q(SLD_SEL12) + " -e -g -o " + m + ".o12 " + m + ".s12",
                log) != 0)
            return false;
        objs += " " + m + ".o12";
    }
    return run("cd " + q(dir) + " && " + q(SLD_TRL) + " -g -I " + q(bin + "/config/vek12") +
                   " -i default.lsc -m prog.map -o prog.s19 -L " + q(bin + "/lib/vek12") +
                   " -l libcd.e12 -l libed.e12 -l librtkd.e12 -l libccd.e12 " +
                   q(bin + "/runtime/obj/debug/_startup.o12") + objs,
               log) == 0;
}

}  // namespace sldtest

// Size sweeps: each reader on inputs of growing size. The complexity fit over N shows whether
// the time grows near linearly (a fault shows as N^2): trl with N script groups, make with N
// macros and an N-deep dependency chain, a project file of N files, the assembler with includes
// N deep.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "cide/make.h"
#include "cide/project.h"
#include "platform/dialogs.h"
#include "toolchain/linker/linker.h"
#include "util/sink.h"

namespace fs = std::filesystem;

namespace {

// A fresh temporary folder, removed with the object.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "sizesXXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    std::string file(const std::string& name, const std::string& text) const {
        const fs::path p = path / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

// Runs in `dir` for the object's lifetime (the assembler reads from the current folder).
struct InDir {
    fs::path old = fs::current_path();
    explicit InDir(const fs::path& dir) { fs::current_path(dir); }
    ~InDir() { fs::current_path(old); }
};

class NullRunner final : public cide::ToolRunner {
  public:
    int run_tool(const std::string&, const std::vector<std::string>&, const char*,
                 const std::string&) override {
        return 0;
    }
    int run_command(const std::string&, const std::string&) override { return 0; }
};

void sweep(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(benchmark::kMillisecond);
}

// One module with N segments of two bytes, a script that puts each in a group of its own and
// places every group.
void BM_TrlScriptGroups(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TempDir dir;
    std::string mod = "mod:m:O12:m.o12\n", code, script, layout = "layout {\n";
    for (int i = 0; i < n; ++i) {
        mod += "seg:s" + std::to_string(i) + ":2\n";
        code += "C:s" + std::to_string(i) + "\tA7A7\n";
        script += "group(x, g" + std::to_string(i) + ") { s" + std::to_string(i) + " }\n";
        layout += (i ? ",\n" : "") +
                  kit::format("0x%X, 0x%X <= g%d", 0x4000 + 2 * i, 0x4000 + 2 * i + 1, i);
    }
    const std::string m = dir.file("m.o12", mod + code + "e\n");
    const std::string s = dir.file("p.lsc", script + layout + "\n}\n");
    const std::string out = (dir.path / "p.s19").string();
    for (auto _ : state) {
        kit::StringSink o, e;
        trl::Linker l(o, e);
        if (l.run({"-i", s, "-o", out, m}) != 0) {
            state.SkipWithError(e.text().substr(0, 200).c_str());
            return;
        }
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_TrlScriptGroups)->Apply(sweep);

// Runs make on the makefile once per iteration, with commands that do nothing.
void run_make(benchmark::State& state, const std::string& makefile, int n) {
    for (auto _ : state) {
        kit::StringSink out;
        NullRunner runner;
        cide::Make make(out, runner);
        make.make_main({"make", "-f" + makefile});
    }
    state.SetComplexityN(n);
}

// N macros, each defined from the one before; one target whose command uses the last.
void BM_MakeMacros(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TempDir dir;
    std::string text = "M0 = x\n";
    for (int i = 1; i < n; ++i)
        text += "M" + std::to_string(i) + " = $(M" + std::to_string(i - 1) + ")\n";
    text += "all:\n\techo $(M" + std::to_string(n / 2) + ")\n";
    const std::string mf = dir.file("m", text);
    run_make(state, mf, n);
}
BENCHMARK(BM_MakeMacros)->Apply(sweep);

// N targets each depending on the next, walked as a wide tree: target t depends on t+1 and
// the leaf (so the chain stays within the depth bound, the lookups grow with N).
void BM_MakeTargets(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TempDir dir;
    dir.file("leaf", "");
    std::string text = "all:";
    for (int i = 0; i < n; ++i) text += " t" + std::to_string(i);
    text += "\n\techo all\n";
    for (int i = 0; i < n; ++i)
        text += "t" + std::to_string(i) + ": " + (dir.path / "leaf").string() + "\n\techo\n";
    const std::string mf = dir.file("m", text);
    run_make(state, mf, n);
}
BENCHMARK(BM_MakeTargets)->Apply(sweep);

// A project of N source files: added, written as the project makefile and read back.
void BM_ProjectFiles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TempDir dir;
    for (int i = 0; i < n; ++i) dir.file("f" + std::to_string(i) + ".c", "int x;\n");
    const std::string m12 = (dir.path / "p.m12").string();
    for (auto _ : state) {
        kit::StringSink out;
        plat::ScriptedDialogs dialogs;
        cide::Project prj(out, dialogs);
        prj.prj_set_project_path(m12.c_str());
        prj.prj_config_init_defaults(cide::kExecutable);
        for (int i = 0; i < n; ++i)
            prj.prj_add_file((dir.path / ("f" + std::to_string(i) + ".c")).string(), "", 0);
        prj.prj_write_makefile();
        cide::Project back(out, dialogs);
        back.prj_set_project_path(m12.c_str());
        if (back.prj_read_makefile() != 1 || back.files().size() != static_cast<size_t>(n)) {
            state.SkipWithError("project did not read back");
            return;
        }
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ProjectFiles)->Apply(sweep);

// Includes N deep: i.inc holds one byte and includes i+1.inc.
void BM_AsmIncludeDepth(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TempDir dir;
    for (int i = 0; i < n; ++i)
        dir.file(std::to_string(i) + ".inc",
                 "\tfcb 1\n" + (i + 1 < n ? "\tinclude \"" + std::to_string(i + 1) + ".inc\"\n"
                                          : std::string()));
    dir.file("main.s12", "\torg $1000\n\tinclude \"0.inc\"\n");
    InDir in(dir.path);
    for (auto _ : state) {
        kit::StringSink out;
        asmcpu12::Cpu12Backend backend;
        kasm::Assembler as(out, backend, kasm::kModelHCS12);
        if (as.asm_main("-w \"main.s12\"") != 1) {
            state.SkipWithError(out.text().substr(0, 200).c_str());
            return;
        }
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_AsmIncludeDepth)->Apply(sweep);

}  // namespace

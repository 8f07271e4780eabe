// Links a generated program of N modules (code, data, local and global references, debug lines)
// into a load file with a map. Reports modules and input bytes per second; the complexity fit
// over N shows whether the time grows linearly with the number of modules.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "toolchain/linker/linker.h"

namespace fs = std::filesystem;

namespace {

// Module i: 32 code bytes calling the previous module's function, 8 data bytes, debug lines.
std::string module_text(int i) {
    const std::string m = kit::format("m%d", i);
    std::string t = "mod:" + m + ":O12:" + m + ".o12\nseg:text:32\nseg:data:8\nseg:bss:4\n";
    t += "C:text\tCC000016000016000020FEA7A7A7A7A7\nC:text\tA7A7A7A7A7A7A7A7A7A7A7A7A7A7A73D\n";
    t += "C:data\t0102030405060708\nC:bss\t00000000\n";
    t += "RG:text:" + m + ":00000004:O:W:f" + std::to_string(i > 0 ? i - 1 : 0) + ":4\n";
    t += "RG:text:" + m + ":00000007:O:W:v" + std::to_string(i > 0 ? i - 1 : 0) + ":5\n";
    t += "RL:text:" + m + ":00000001:O:W:00000004:data:3\n";
    t += "G:text:" + m + ":00000000:f" + std::to_string(i) + "\n";
    t += "G:bss:" + m + ":00000000:v" + std::to_string(i) + "\n";
    t += "SY:A:M:" + m + "$/src/" + m + ".s\n";
    for (int l = 0; l < 6; ++l)
        t += "SY:A:X:" + m + ":" + std::to_string(l + 3) + ":text:" + std::to_string(l * 3) + "\n";
    t += "SY:A:F:" + m + ":text:f" + std::to_string(i) + ":00000000:3\n";
    t += "SY:A:E:" + m + ":text:f" + std::to_string(i) + ":1F:9\n";
    t += "e\n";
    return t;
}

void BM_Link(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string tmpl = (fs::temp_directory_path() / "trlbenchXXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = tmpl;
    std::vector<std::string> args = {
        "-g", "-R", "text:0x4000", "-m", (dir / "p.map").string(), "-o", (dir / "p.s19").string()};
    int64_t bytes = 0;
    for (int i = 0; i < n; ++i) {
        std::string text = module_text(i);
        bytes += static_cast<int64_t>(text.size());
        fs::path p = dir / kit::format("m%d.o12", i);
        std::ofstream(p, std::ios::binary) << text;
        args.push_back(p.string());
    }
    for (auto _ : state) {
        kit::StringSink out, err;
        trl::Linker l(out, err);
        int code = l.run(args);
        if (code != 0) {
            state.SkipWithError(err.text().c_str());
            break;
        }
    }
    state.SetComplexityN(n);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["modules/s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
    fs::remove_all(dir);
}

BENCHMARK(BM_Link)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

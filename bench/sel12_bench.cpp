// Assembles a generated program of N blocks (code referring to data, to imports and to other
// code, branches, data words) with sel12, and the same program with the GNU assembler. Reports
// source lines per second, and beside GNU as the ratio of the two times (ours_over_gnu), also
// from runs of both in turn (BM_Paired).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/sink.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLinesPerBlock = 12;

// Block i in sel12 syntax (gnu = false) or GNU syntax.
std::string block(int i, bool gnu) {
    const std::string n = std::to_string(i);
    const std::string prev = std::to_string(i > 0 ? i - 1 : 0);
    std::string t;
    t += gnu ? "\t.text\n" : "\ttext\n";
    t += "f" + n + ":\tldd #v" + n + "+2\n";
    t += "\tjsr ext\n";
    t += "\tldaa v" + prev + ",x\n";
    t += "\tmovw #f" + prev + ",ebuf\n";
    t += "\tlbne f" + prev + "\n";
    t += "\tbra f" + n + "\n";
    t += "\tdbne a,f" + n + "\n";
    t += "\trts\n";
    t += gnu ? "\t.data\n" : "\tsegment data\n";
    t += "v" + n + ":\t" + (gnu ? ".word" : "fdb") + " f" + n + ",ext\n";
    t += std::string("\t") + (gnu ? ".byte" : "fcb") + " 1,2,3,4\n";
    return t;
}

struct Program {
    fs::path dir;
    int lines = 0;
};

Program make_program(int blocks) {
    std::string tmpl = (fs::temp_directory_path() / "sel12benchXXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return {};
    Program p{tmpl, 0};
    std::ofstream ours(p.dir / "p.s12", std::ios::binary);
    std::ofstream gnu(p.dir / "p.s", std::ios::binary);
    ours << "\timport ext, ebuf\n";
    for (int i = 0; i < blocks; ++i) {
        ours << block(i, false);
        gnu << block(i, true);
    }
    p.lines = 1 + blocks * kLinesPerBlock;
    return p;
}

std::map<int64_t, double> g_sel12;  // seconds per run by block count

void BM_Sel12(benchmark::State& state) {
    const Program p = make_program(static_cast<int>(state.range(0)));
    if (p.dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path old = fs::current_path();
    fs::current_path(p.dir);
    double total = 0;
    for (auto _ : state) {
        kit::StringSink out, err;
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = sel12::sel12_main({"-g", "p.s12"}, out, err);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rc != 0) {
            state.SkipWithError(err.text().c_str());
            break;
        }
    }
    g_sel12[state.range(0)] = total / static_cast<double>(state.iterations());
    fs::current_path(old);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(p.lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    fs::remove_all(p.dir);
}

void BM_GnuAs(benchmark::State& state) {
    const Program p = make_program(static_cast<int>(state.range(0)));
    if (p.dir.empty() || std::system("m68hc11-as --version >/dev/null 2>&1") != 0) {
        state.SkipWithError("GNU assembler not available");
        return;
    }
    const std::string cmd =
        "m68hc11-as -m68hcs12 -o " + (p.dir / "p.o").string() + " " + (p.dir / "p.s").string();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(cmd.c_str());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rc != 0) {
            state.SkipWithError("GNU assembler failed");
            break;
        }
    }
    // Time of sel12 over time of GNU on the same program: below 1 means sel12 is faster.
    const double gnu = total / static_cast<double>(state.iterations());
    if (g_sel12.count(state.range(0)) != 0 && gnu > 0)
        state.counters["ours_over_gnu"] = g_sel12[state.range(0)] / gnu;
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(p.lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    fs::remove_all(p.dir);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// sel12 and GNU as in turn on the same program, each run timed by itself: the ratio of the two
// medians (ours_over_gnu) follows a changing machine load less than two separate series do.
void BM_Paired(benchmark::State& state) {
    const Program p = make_program(static_cast<int>(state.range(0)));
    if (p.dir.empty() || std::system("m68hc11-as --version >/dev/null 2>&1") != 0) {
        state.SkipWithError("no temporary folder or no GNU assembler");
        return;
    }
    const std::string cmd =
        "m68hc11-as -m68hcs12 -o " + (p.dir / "p.o").string() + " " + (p.dir / "p.s").string();
    const fs::path old = fs::current_path();
    fs::current_path(p.dir);
    std::vector<double> ours, gnu;
    for (auto _ : state) {
        kit::StringSink out, err;
        auto t0 = std::chrono::steady_clock::now();
        const int rc = sel12::sel12_main({"-g", "p.s12"}, out, err);
        ours.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        t0 = std::chrono::steady_clock::now();
        const int grc = std::system(cmd.c_str());
        gnu.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (rc != 0 || grc != 0) {
            state.SkipWithError(rc != 0 ? err.text().c_str() : "GNU assembler failed");
            break;
        }
    }
    fs::current_path(old);
    fs::remove_all(p.dir);
    const double o = median(ours), g = median(gnu);
    state.counters["ours_ms"] = o * 1e3;
    state.counters["gnu_ms"] = g * 1e3;
    if (g > 0) state.counters["ours_over_gnu"] = o / g;
}

BENCHMARK(BM_Sel12)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuAs)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paired)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(11);

}  // namespace

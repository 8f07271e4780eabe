// Assembler throughput: one generated program of more than 100,000 lines that uses every
// mnemonic row and addressing mode, assembled by asm_main and, in the same run, by the GNU
// assembler on the same program in its syntax. Reports lines per second and the time ratio,
// also from runs of both in turn (BM_Paired).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "tests/asm/cpu12/gen_program.h"
#include "tests/asm/cpu12/tools.h"

namespace {

using namespace asmcpu12;

constexpr int kModel = kasm::kModelHCS12X;
constexpr size_t kMinLines = 100000;

struct Workload {
    gen::Program prog;
    size_t lines = 0;
    bool ok = false;
    std::string problem;
};

size_t count_lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Statements both assemblers accept (found once with a slotted program, as in the
// differential test), repeated in blocks until the program has enough lines.
// The run's files live in a temporary folder, removed at exit.
struct WorkDir {
    std::filesystem::path dir;
    WorkDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "asm_bench_XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) {
            dir = tmpl;
            std::filesystem::current_path(dir);
        }
    }
    ~WorkDir() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

const Workload& workload() {
    static WorkDir work;
    static Workload w = [] {
        Workload r;
        std::vector<gen::Stmt> stmts = gen::cpu12_statements(kModel);
        gen::Program probe = gen::make_program(stmts, kModel, 8);
        tools::write_file("asm_bench_probe.asm", probe.ours);
        tools::write_file("asm_bench_probe.s", probe.gnu);
        kit::StringSink sink;
        Cpu12Backend backend;
        kasm::Assembler as(sink, backend);
        as.asm_main("asm_bench_probe.asm");
        std::string err;
        tools::run({"m68hc11-as", "-mm9s12x", "-o", "asm_bench_probe.o", "asm_bench_probe.s"},
                   &err);
        std::set<int> refused;  // statement indices
        auto collect = [&](const std::string& text, const char* marker, int first_line) {
            std::istringstream in(text);
            std::string line;
            while (std::getline(in, line)) {
                size_t q = line.find(marker);
                if (q == std::string::npos) continue;
                size_t p = line.find_last_of(":(", q - 1);
                if (p == std::string::npos) continue;
                int n = std::atoi(line.c_str() + p + 1);
                if (n >= first_line) refused.insert((n - first_line) / 2);
            }
        };
        collect(sink.text(), "): error: ", 3);
        collect(err, ": Error: ", 2);
        std::vector<gen::Stmt> kept;
        for (size_t i = 0; i < stmts.size(); ++i)
            if (refused.count(static_cast<int>(i)) == 0) kept.push_back(stmts[i]);
        int blocks = static_cast<int>(kMinLines / kept.size()) + 1;
        r.prog = gen::make_stream_program(kept, kModel, blocks);
        r.lines = count_lines(r.prog.ours);
        tools::write_file("asm_bench.asm", r.prog.ours);
        tools::write_file("asm_bench.s", r.prog.gnu);
        r.ok = true;
        return r;
    }();
    return w;
}

double g_ours = 0, g_gnu = 0;  // seconds per assembly

void BM_AsmMain(benchmark::State& state) {
    const Workload& w = workload();
    kit::StringSink sink;
    Cpu12Backend backend;
    kasm::Assembler as(sink, backend);
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int ok = as.asm_main("asm_bench.asm");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (ok != 1) {
            state.SkipWithError(("asm_main failed: " + sink.text().substr(0, 300)).c_str());
            return;
        }
        sink.clear();
    }
    g_ours = total / static_cast<double>(state.iterations());
    state.counters["lines"] = static_cast<double>(w.lines);
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(w.lines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_GnuAs(benchmark::State& state) {
    const Workload& w = workload();
    double total = 0;
    for (auto _ : state) {
        std::string err;
        auto t0 = std::chrono::steady_clock::now();
        int rc = tools::run({"m68hc11-as", "-mm9s12x", "-o", "asm_bench.o", "asm_bench.s"}, &err);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rc != 0) {
            state.SkipWithError(("m68hc11-as failed: " + err.substr(0, 300)).c_str());
            return;
        }
    }
    g_gnu = total / static_cast<double>(state.iterations());
    state.counters["lines"] = static_cast<double>(w.lines);
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(w.lines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    // Time of ours over time of GNU on the same work: below 1 means ours is faster.
    if (g_ours > 0) state.counters["ours_over_gnu"] = g_ours / g_gnu;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Both assemblers in turn on the same program, each run timed by itself: the ratio of the two
// medians (ours_over_gnu) follows a changing machine load less than two separate series do.
void BM_Paired(benchmark::State& state) {
    const Workload& w = workload();
    kit::StringSink sink;
    Cpu12Backend backend;
    kasm::Assembler as(sink, backend);
    std::vector<double> ours, gnu;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const int ok = as.asm_main("asm_bench.asm");
        ours.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (ok != 1) {
            state.SkipWithError(("asm_main failed: " + sink.text().substr(0, 300)).c_str());
            return;
        }
        sink.clear();
        std::string err;
        t0 = std::chrono::steady_clock::now();
        const int rc =
            tools::run({"m68hc11-as", "-mm9s12x", "-o", "asm_bench.o", "asm_bench.s"}, &err);
        gnu.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (rc != 0) {
            state.SkipWithError(("m68hc11-as failed: " + err.substr(0, 300)).c_str());
            return;
        }
    }
    const double o = median(ours), g = median(gnu);
    state.counters["lines"] = static_cast<double>(w.lines);
    state.counters["ours_ms"] = o * 1e3;
    state.counters["gnu_ms"] = g * 1e3;
    if (g > 0) state.counters["ours_over_gnu"] = o / g;
}

BENCHMARK(BM_AsmMain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuAs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(11);

}  // namespace

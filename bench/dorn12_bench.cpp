// dorn12: lines per second on a generated source of a few thousand lines, peak memory per source
// byte on sources of several shapes, the growth of compile time with the number of functions,
// a struct of 65,536 members, and the code size and cycle count of a CRC and a
// sort program run in the simulator.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ccomp/ccomp.h"
#include "tests/runtime/program.h"
#include "util/sink.h"

namespace {

namespace fs = std::filesystem;

std::string temp_dir(const char* name) {
    const fs::path dir = fs::temp_directory_path() / (std::string("dorn12_bench_") + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// A preprocessed source: globals, and functions with loops, arithmetic, calls and switches.
std::string generated_source(int functions, int* lines) {
    std::ostringstream s;
    s << "# 1 \"gen.c\"\nshort table[64];\nlong total;\nchar flags[16];\n";
    for (int f = 0; f < functions; ++f) {
        s << "short f" << f << "(short a, short b)\n{\n"
          << "    short i, s = 0;\n"
          << "    long acc = a;\n"
          << "    for (i = 0; i < b; i++) {\n"
          << "        s += table[i & 63] * " << (f % 7 + 1) << ";\n"
          << "        if (s > 1000) s -= a;\n"
          << "        else s = s << 1;\n"
          << "        acc = acc * 3 + s;\n"
          << "    }\n"
          << "    switch (a & 7) {\n"
          << "    case 0: s = 1; break;\n    case 1: s = 2; break;\n    case 2: s = 4; break;\n"
          << "    case 3: s = 8; break;\n    case 4: s = 16; break;\n    default: s = 0;\n    }\n"
          << "    flags[a & 15] = (char)(s ^ b);\n"
          << "    total += acc;\n";
        if (f > 0)
            s << "    return s + f" << (f - 1) << "(b, a);\n";
        else
            s << "    return s;\n";
        s << "}\n";
    }
    const std::string text = s.str();
    *lines = 0;
    for (char ch : text) *lines += ch == '\n';
    return text;
}

void BM_CompileGeneratedSource(benchmark::State& state) {
    const std::string dir = temp_dir("lines");
    int lines = 0;
    const std::string text = generated_source(150, &lines);
    // The compiler reads the source named by the line marker for its source-line comments.
    std::ofstream(dir + "/gen.c") << text.substr(text.find('\n') + 1);
    std::ofstream(dir + "/gen.i") << "# 1 \"" << dir << "/gen.c\"\n"
                                  << text.substr(text.find('\n') + 1);
    const std::string in = dir + "/gen.i", out = dir + "/gen.s12";
    for (auto _ : state) {
        kit::StringSink err, msg;
        ccomp::CcIo io{err, msg, nullptr, {}};
        const char* argv[] = {"dorn12", in.c_str(), out.c_str()};
        if (ccomp::cc_main(3, argv, io) != 0) {
            state.SkipWithError(err.text().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_CompileGeneratedSource)->Unit(benchmark::kMillisecond);

// One function of `statements` lines: assignments, ifs, loops, calls, small switches and gotos,
// chosen by a fixed pseudo-random sequence.
std::string long_function(int statements) {
    std::ostringstream s;
    s << "short g[16];\nshort h(short x) { return x + 1; }\nshort big(short a, short b)\n{\n"
      << "    short c = 0, i = 0, k;\n";
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int n = 0; n < statements; ++n) {
        const uint32_t k = next(49) + 1;
        switch (next(9)) {
            case 0:
                s << "    c += a * " << k << " - b;\n";
                break;
            case 1:
                s << "    if (a > " << k << ") b += " << k << "; else c -= a;\n";
                break;
            case 2:
                s << "    for (i = 0; i < " << k % 5 << "; i++) g[i & 15] += i;\n";
                break;
            case 3:
                s << "    while (b > " << k << ") { b -= 3; if (b == 7) break; }\n";
                break;
            case 4:
                s << "    c = h(c) ^ " << k << ";\n";
                break;
            case 5:
                s << "    switch (c & 3) { case 0: a++; break; case 1: b--; break; default: c = "
                  << k << "; }\n";
                break;
            case 6:
                s << "    if (c < " << k << " && a != b) { k = g[" << k % 16 << "]; g["
                  << (k + 1) % 16 << "] = k + c; }\n";
                break;
            case 7:
                s << "    a = (a << 1) | (b >> " << k % 8 << ");\n";
                break;
            default:
                s << "    if (a == " << k << ") goto done" << n << "; c++; done" << n << ": ;\n";
                break;
        }
    }
    s << "    return a + b + c;\n}\n";
    return s.str();
}

// A function whose switch has `cases` cases.
std::string long_switch(int cases) {
    std::ostringstream s;
    s << "short sw(short a)\n{\n    short r = 0;\n    switch (a) {\n";
    for (int n = 0; n < cases; ++n) s << "    case " << n * 3 << ": r = " << n % 97 << "; break;\n";
    s << "    }\n    return r;\n}\n";
    return s.str();
}

void compile_text(benchmark::State& state, const char* name, const std::string& text,
                  const char* option) {
    const std::string dir = temp_dir(name);
    std::ofstream(dir + "/p.c") << text;
    const std::string in = dir + "/p.c", out = dir + "/p.s12";
    for (auto _ : state) {
        kit::StringSink err, msg;
        ccomp::CcIo io{err, msg, nullptr, {}};
        const char* argv[] = {"dorn12", option, in.c_str(), out.c_str()};
        if (ccomp::cc_main(4, argv, io) != 0) {
            state.SkipWithError(err.text().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Compile time must grow about linearly with the length of one function (20,000 lines: < 1 s).
void BM_CompileOneLongFunction(benchmark::State& state) {
    compile_text(state, "long", long_function(static_cast<int>(state.range(0))), "-O");
}
BENCHMARK(BM_CompileOneLongFunction)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

void BM_CompileSwitchCases(benchmark::State& state) {
    compile_text(state, "switch", long_switch(static_cast<int>(state.range(0))), "-O");
}
BENCHMARK(BM_CompileSwitchCases)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Runs the dorn12 program on `in` in a fresh child; false when it fails. Its peak resident size
// comes from wait4, so it is the compiler's own, whatever this process holds.
bool run_dorn12(const std::string& in, const std::string& out, double* seconds, long* peak_kb) {
    const char* argv[] = {DORN12, in.c_str(), out.c_str(), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, DORN12, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *peak_kb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A source of about `bytes` bytes made by repeating `unit(n)` for n = 0, 1, ...
template <typename Unit>
std::string repeated(size_t bytes, Unit unit) {
    std::string text;
    text.reserve(bytes + 256);
    for (long n = 0; text.size() < bytes; ++n) text += unit(n);
    return text;
}

constexpr size_t kMB = 1 << 20;

// Shapes of source for the peak-memory figure: each is compiled by the dorn12 program itself,
// and its peak resident size per source byte is set against the goal (20).
struct Shape {
    const char* name;
    size_t megabytes;
    std::string (*make)(size_t bytes);
};

std::string shape_generated(size_t bytes) {
    int lines = 0;
    const size_t per = generated_source(100, &lines).size() / 100;
    std::string text = generated_source(static_cast<int>(bytes / per) + 1, &lines);
    return text.substr(text.find('\n') + 1);
}

std::string shape_globals(size_t bytes) {
    return repeated(bytes, [](long n) { return "int g" + std::to_string(n) + ";\n"; });
}

std::string shape_empty_lines(size_t bytes) { return std::string(bytes, '\n') + "int x;\n"; }

// Small functions named f0, f1, ... in order, as a program generator writes them.
std::string shape_functions(size_t bytes) {
    return repeated(bytes, [](long n) {
        return "int f" + std::to_string(n) + "(int a)\n{\n    return a + " +
               std::to_string(n % 100) + ";\n}\n";
    });
}

const Shape kShapes[] = {{"generated", 5, shape_generated},
                         {"globals", 100, shape_globals},
                         {"empty_lines", 40, shape_empty_lines},
                         {"functions", 40, shape_functions}};

void BM_PeakMemory(benchmark::State& state) {
    const Shape& shape = kShapes[state.range(0)];
    const std::string dir = temp_dir(shape.name);
    const std::string text = shape.make(shape.megabytes * kMB);
    std::ofstream(dir + "/p.c") << text;
    const std::string in = dir + "/p.c", out = dir + "/p.s12";
    double seconds = 0;
    long peak_kb = 0;
    for (auto _ : state) {
        double s = 0;
        long kb = 0;
        if (!run_dorn12(in, out, &s, &kb)) {
            state.SkipWithError((std::string("dorn12 failed on ") + shape.name).c_str());
            return;
        }
        seconds += s;
        peak_kb = std::max(peak_kb, kb);
    }
    fs::remove_all(dir);
    const double bytes = static_cast<double>(text.size());
    state.SetLabel(shape.name);
    state.counters["source_MB"] = bytes / kMB;
    state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024;
    state.counters["bytes_per_source_byte"] = static_cast<double>(peak_kb) * 1024 / bytes;
    state.counters["goal_bytes_per_byte"] = 20;
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PeakMemory)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// Compile time per source megabyte of sequentially named functions at 5, 20 and 40 MB: the time
// must grow linearly (the largest of the three figures against the smallest, goal_ratio 1.3).
void BM_SecondsPerMegabyte(benchmark::State& state) {
    const std::string dir = temp_dir("growth");
    const size_t sizes[] = {5, 20, 40};
    double per_mb[3] = {};
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const std::string text = shape_functions(sizes[k] * kMB);
            std::ofstream(dir + "/p.c") << text;
            // the fastest of three runs: other work on the machine only ever adds time
            double best = 0;
            for (int run = 0; run < 3; ++run) {
                double s = 0;
                long kb = 0;
                if (!run_dorn12(dir + "/p.c", dir + "/p.s12", &s, &kb)) {
                    state.SkipWithError("dorn12 failed on the functions");
                    return;
                }
                best = run == 0 ? s : std::min(best, s);
            }
            per_mb[k] = best / (static_cast<double>(text.size()) / kMB);
        }
    }
    fs::remove_all(dir);
    for (int k = 0; k < 3; ++k)
        state.counters["s_per_MB_at_" + std::to_string(sizes[k])] = per_mb[k];
    state.counters["ratio_largest_to_smallest"] =
        *std::max_element(per_mb, per_mb + 3) / *std::min_element(per_mb, per_mb + 3);
    state.counters["goal_ratio"] = 1.3;
}
BENCHMARK(BM_SecondsPerMegabyte)->Unit(benchmark::kMillisecond)->Iterations(1);

// A struct of 65,536 members and reads of some of them: member lookup by hash (seconds against
// goal_seconds, 1).
void BM_StructOf65536Members(benchmark::State& state) {
    std::ostringstream s;
    s << "struct big {\n";
    for (int i = 0; i < 65536; ++i) s << "    char m" << i << ";\n";
    s << "};\nstruct big b;\nshort f(void)\n{\n    return b.m0";
    for (int i = 1; i < 65536; i += 4099) s << " + b.m" << i;
    s << " + b.m65535;\n}\n";
    const std::string dir = temp_dir("members");
    std::ofstream(dir + "/p.c") << s.str();
    const std::string in = dir + "/p.c", out = dir + "/p.s12";
    double seconds = 0;
    for (auto _ : state) {
        kit::StringSink err, msg;
        ccomp::CcIo io{err, msg, nullptr, {}};
        const char* argv[] = {"dorn12", in.c_str(), out.c_str()};
        const auto t0 = std::chrono::steady_clock::now();
        if (ccomp::cc_main(3, argv, io) != 0) {
            state.SkipWithError(err.text().c_str());
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
    state.counters["goal_seconds"] = 1;
}
BENCHMARK(BM_StructOf65536Members)->Unit(benchmark::kMillisecond);

const char* kCrc =
    "#include <stdint.h>\n"
    "int32_t res[1];\n"
    "uint8_t data[256];\n"
    "uint16_t crc16(const uint8_t *p, int16_t n) {\n"
    "    uint16_t crc = 0xFFFF;\n"
    "    int16_t i;\n"
    "    while (n-- > 0) {\n"
    "        crc ^= (uint16_t)*p++ << 8;\n"
    "        for (i = 0; i < 8; i++)\n"
    "            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;\n"
    "    }\n"
    "    return crc;\n"
    "}\n"
    "int main(void) {\n"
    "    int16_t i;\n"
    "    for (i = 0; i < 256; i++) data[i] = (uint8_t)(i * 7 + 3);\n"
    "    res[0] = crc16(data, 256);\n"
    "    return 0;\n"
    "}\n";

const char* kSort =
    "#include <stdint.h>\n"
    "int32_t res[1];\n"
    "int16_t v[64];\n"
    "void sort(int16_t *a, int16_t n) {\n"
    "    int16_t i, j, t;\n"
    "    for (i = 1; i < n; i++) {\n"
    "        t = a[i];\n"
    "        for (j = i; j > 0 && a[j - 1] > t; j--) a[j] = a[j - 1];\n"
    "        a[j] = t;\n"
    "    }\n"
    "}\n"
    "int main(void) {\n"
    "    int16_t i;\n"
    "    for (i = 0; i < 64; i++) v[i] = (int16_t)((i * 37 + 11) % 64 - 32);\n"
    "    sort(v, 64);\n"
    "    res[0] = v[0] + v[63];\n"
    "    return 0;\n"
    "}\n";

// Compiles a program through cpp, dorn12, sel12 and trl and runs it; false when no code came out.
bool build(rttest::Program* p, const std::string& dir, const char* source, std::string* why,
           const std::string& options = "-O") {
    std::ofstream(dir + "/p.c") << source;
    const std::string bin = std::string(KIT_BINARY_DIR) + "/apps/";
    std::string log;
    if (rttest::run_command("\"" + bin + "cpp\" \"" + dir + "/p.c\" \"" + dir + "/p.i\"", &log) !=
            0 ||
        rttest::run_command("cd \"" + dir + "\" && \"" + bin + "dorn12\" " + options + " p.i p.s12",
                            &log) != 0) {
        *why = log;
        return false;
    }
    std::ifstream in(dir + "/p.s12");
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find("\tRTS\n") == std::string::npos) {
        *why = "no code generated";
        return false;
    }
    rttest::build_and_run(p, dir, {{"p", text.str()}}, {"libc.e12", "libe.e12", "libcc.e12"},
                          50000000);
    *why = p->error;
    return p->error.empty();
}

// Builds and runs a program once per iteration; reports its cycles and text size.
void run_program(benchmark::State& state, const std::string& dir_name, const std::string& source,
                 const std::string& options = "-O") {
    const std::string dir = temp_dir(dir_name.c_str());
    uint64_t cycles = 0;
    uint32_t code = 0;
    for (auto _ : state) {
        rttest::Program p;
        std::string why;
        if (!build(&p, dir, source.c_str(), &why, options)) {
            state.SkipWithError(why.c_str());
            return;
        }
        cycles = p.sim.cycles();
        code = p.symbols.count("__text__size") ? p.symbols["__text__size"] : 0;
    }
    state.counters["cycles"] = static_cast<double>(cycles);
    state.counters["text_bytes"] = code;
}

// Text size and cycles of every end-to-end program of the tests, in each optimisation mode.
void run_fixture(benchmark::State& state, const std::string& name, const std::string& options) {
    std::ifstream in(std::string(KIT_E2E_DIR) + "/" + name + ".c");
    std::stringstream text;
    text << in.rdbuf();
    run_program(state, "e2e_" + name, text.str(), options);
}

void BM_CrcProgram(benchmark::State& state) { run_program(state, "crc", kCrc); }
void BM_SortProgram(benchmark::State& state) { run_program(state, "sort", kSort); }
BENCHMARK(BM_CrcProgram)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SortProgram)->Unit(benchmark::kMillisecond)->Iterations(1);

const int kFixtures = [] {
    for (const auto& e : fs::directory_iterator(KIT_E2E_DIR)) {
        if (e.path().extension() != ".c") continue;
        const std::string name = e.path().stem().string();
        for (const char* options : {"", "-O", "-Osp"})
            benchmark::RegisterBenchmark(
                ("BM_EndToEnd/" + name + "/" + (options[0] ? options : "plain")).c_str(),
                [name, options](benchmark::State& s) { run_fixture(s, name, options); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
    return 0;
}();

}  // namespace

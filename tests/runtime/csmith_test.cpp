// Programs of an outside generator (Csmith) against an outside 16-bit compiler: each program is
// built with avr-gcc (int is 16 bits there too) at -O0 and at -O2 and run in simavr; it counts
// when both print the same checksum on the serial port. Then it goes through our chain in every
// compiler mode and must print that checksum (fixtures/csmith/kit_csmith.h: our side writes it
// into kit_out). A program our chain refuses or computes wrong is reported with its seed.
// CI runs seeds 1 to 40; KIT_CSMITH_SEEDS=n runs n seeds from KIT_CSMITH_START (default 1);
// KIT_CSMITH_FILE=path runs that program (a saved or reduced one) in place of each seed's.
// Without csmith, avr-gcc or simavr the test skips, and fails under CI=true.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/runtime/program.h"
#include "tests/support/files.h"

namespace {

constexpr int kShards = 4;

// Seeds CI runs: the first few dozen, as they come.
constexpr long kCiSeeds = 40;

// Options for a 16-bit target: no 64-bit types, no unions (their byte order differs), no packed
// structs, no bit-fields (Csmith sizes them for a 32-bit int, and a 16-bit int refuses them, on
// avr-gcc too); sizes kept small so the code fits and a run stays short.
const char kCsmithOptions[] =
    "--no-longlong --no-math64 --no-unions --no-packed-struct --no-bitfields --max-funcs 4 "
    "--max-block-depth 3 "
    "--max-block-size 4 --max-array-len-per-dim 4 --max-expr-complexity 6";

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

bool have(const std::string& cmd) {
    std::string log;
    return rttest::run_command(cmd, &log) == 0;
}

std::string fixtures() { return std::string(KIT_FIXTURES) + "/csmith"; }

// The checksum line simavr shows for a build at `level`; empty when it does not build or end.
std::string avr_checksum(const std::string& dir, const char* level, std::string* log) {
    const std::string elf = dir + "/avr" + level + ".elf";
    if (rttest::run_command("avr-gcc -mmcu=atmega1280 -w -" + std::string(level) +
                                " -DUNSAFE_FLOAT -I \"" + fixtures() +
                                "\" -I /usr/include/csmith -o \"" + elf + "\" \"" + dir +
                                "/driver.c\"",
                            log) != 0)
        return "";
    std::string out;
    if (rttest::run_command("timeout 20 simavr -m atmega1280 -f 16000000 \"" + elf + "\"", &out) !=
        0)
        return "";
    const size_t at = out.find("checksum = ");
    if (at == std::string::npos) return "";
    size_t end = at + 11;
    while (end < out.size() && std::isxdigit(static_cast<unsigned char>(out[end]))) ++end;
    return out.substr(at, end - at);
}

// What our chain prints in `options`, or the failure with "refused: " / "failed: " in front.
std::string our_checksum(const std::string& dir, const char* options) {
    const std::string bin = std::string(KIT_BINARY_DIR) + "/apps/";
    std::string log;
    if (rttest::run_command("\"" + bin + "cpp\" -DUNSAFE_FLOAT -I \"" + fixtures() +
                                "/include\" -I \"" + fixtures() + "\" -I /usr/include/csmith \"" +
                                dir + "/driver.c\" \"" + dir + "/p.c\"",
                            &log) != 0)
        return "refused: cpp: " + log;
    rttest::Program p;
    p.script = rttest::kWideCodeScript;
    std::string assembly;
    // some programs loop for a few hundred million instructions (simavr gets 20 s for them)
    rttest::compile_and_run_c(&p, dir, dir + "/p.c", options, &assembly, 600000000);
    if (!p.error.empty()) {
        const bool refused = p.error.rfind("dorn12", 0) == 0 || p.error.rfind("sel12", 0) == 0;
        // the first few error lines, without the warnings
        std::string errors;
        size_t at = 0;
        for (int n = 0; n < 6 && at < p.error.size();) {
            size_t end = p.error.find('\n', at);
            if (end == std::string::npos) end = p.error.size();
            const std::string line = p.error.substr(at, end - at);
            at = end + 1;
            if (line.find("Warning") != std::string::npos) continue;
            errors += "\n    " + line.substr(0, 300);
            ++n;
        }
        return (refused ? "refused: " : "failed: ") + errors;
    }
    if (!p.symbols.count("_kit_out")) return "failed: no _kit_out in the map";
    std::string text;
    for (uint32_t a = p.symbols["_kit_out"]; text.size() < 63; ++a) {
        const char ch = static_cast<char>(p.byte(a));
        if (!ch) break;
        text += ch;
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.rfind("checksum = ", 0) != 0)
        return "failed: printed \"" + text + "\" (main returned " +
               std::to_string(p.sim.regs().d()) + ")";
    return text;
}

class Csmith : public ::testing::TestWithParam<int> {};

TEST_P(Csmith, ChecksumsEqualAvrGcc) {
    if (!have("csmith --version") || !have("avr-gcc --version") || !have("which simavr")) {
        GTEST_SKIP() << "csmith, avr-gcc or simavr is missing";
    }
    const long start = env_number("KIT_CSMITH_START", 1);
    const long seeds = env_number("KIT_CSMITH_SEEDS", kCiSeeds);
    int counted = 0, disagree = 0, refused = 0, wrong = 0, builds = 0;
    for (long i = GetParam(); i < seeds; i += kShards) {
        const long seed = start + i;
        const std::string dir = rttest::fresh_dir("csmith_" + std::to_string(GetParam()));
        std::string log;
        const char* file = std::getenv("KIT_CSMITH_FILE");
        if (file && *file)
            kit::testing::write_file(dir + "/s.c", kit::testing::read_file(file));
        else
            ASSERT_EQ(rttest::run_command("csmith --seed " + std::to_string(seed) + " " +
                                              kCsmithOptions + " -o \"" + dir + "/s.c\"",
                                          &log),
                      0)
                << log;
        kit::testing::write_file(dir + "/driver.c",
                                 kit::testing::read_file(fixtures() + "/driver.c"));
        const std::string o0 = avr_checksum(dir, "O0", &log);
        const std::string o2 = avr_checksum(dir, "O2", &log);
        if (o0.empty() || o0 != o2) {
            ++disagree;
            continue;
        }
        ++counted;
        for (const char* options : rttest::kCompilerModes) {
            ++builds;
            const std::string got = our_checksum(dir, options);
            if (got == o0) continue;
            const bool was_refused = got.rfind("refused: ", 0) == 0;
            ++(was_refused ? refused : wrong);
            ADD_FAILURE() << "csmith seed " << seed << ", dorn12 "
                          << (*options ? options : "(plain)") << ": "
                          << (was_refused ? "" : "avr-gcc " + o0 + ", ours ") << got
                          << "\nreplay: KIT_CSMITH_START=" << seed << " KIT_CSMITH_SEEDS=1";
        }
    }
    std::printf(
        "csmith shard %d: %d programs counted (%d without one avr-gcc checksum), %d builds, "
        "%d refused, %d wrong\n",
        GetParam(), counted, disagree, builds, refused, wrong);
}

INSTANTIATE_TEST_SUITE_P(Shards, Csmith, ::testing::Range(0, kShards));

}  // namespace

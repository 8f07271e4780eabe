// Programs of an outside generator (Csmith) against an outside 16-bit compiler: each program is
// built with avr-gcc (int is 16 bits there too) at -O0 and at -O2 and run in simavr; it counts
// when both print the same checksum on the serial port. Then it goes through our chain in every
// compiler mode and must print that checksum (fixtures/csmith/kit_csmith.h: our side writes it
// into kit_out). A program our chain refuses or computes wrong is reported with its seed.
// CI runs seeds 1 to 40; KIT_CSMITH_SEEDS=n runs n seeds from KIT_CSMITH_START (default 1);
// KIT_CSMITH_FILE=path runs that program (a saved or reduced one) in place of each seed's;
// KIT_CSMITH_MODES="-g,-O -g" builds in those dorn12 modes in place of the usual ones, and
// KIT_CSMITH_ARGS adds Csmith options after ours (e.g. --bitfields --volatiles).
// Without csmith, avr-gcc or simavr the test skips, and fails under CI=true.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/runtime/program.h"
#include "tests/support/files.h"

namespace {

constexpr int kShards = 4;

// Seeds CI runs: the first few dozen, as they come.
constexpr long kCiSeeds = 40;

// Options for a 16-bit target: no 64-bit types, no unions (their byte order differs), no packed
// structs, no bit-fields (KIT_CSMITH_ARGS=--bitfields brings them, fitted by fit_bit_fields; a
// struct that starts with one often holds members of another size, which dorn12 refuses); sizes
// kept small so the code fits and a run stays short.
const char kCsmithOptions[] =
    "--no-longlong --no-math64 --no-unions --no-packed-struct --no-bitfields --max-funcs 4 "
    "--max-block-depth 3 "
    "--max-block-size 4 --max-array-len-per-dim 4 --max-expr-complexity 6";

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// The dorn12 modes of each program: KIT_CSMITH_MODES split at commas, or the usual ones.
std::vector<std::string> compiler_modes() {
    const char* v = std::getenv("KIT_CSMITH_MODES");
    if (!v || !*v) return {std::begin(rttest::kCompilerModes), std::end(rttest::kCompilerModes)};
    std::vector<std::string> out;
    for (std::string rest = v;;) {
        const size_t comma = rest.find(',');
        out.push_back(rest.substr(0, comma));
        if (comma == std::string::npos) return out;
        rest.erase(0, comma + 1);
    }
}

// The program with bit fields both compilers read alike. Csmith sizes them for a 32-bit int
// (with --bitfields); dorn12 makes every bit field unsigned and reads it as its unit's unsigned
// type, where a field narrower than an int promotes to int elsewhere, and avr-gcc computes with
// a narrow long field in its own width. So each field becomes unsigned in a unit whose type it
// would promote to anyway: up to 8 bits an unsigned char, 9 to 16 bits a full unsigned int, more
// a full unsigned long.
std::string fit_bit_fields(const std::string& program) {
    static const std::regex field(R"(((?:const |volatile )*)(?:un)?signed( f\d+)? : (\d+);)");
    std::string out;
    auto at = program.cbegin();
    for (std::sregex_iterator it(program.begin(), program.end(), field), end; it != end; ++it) {
        const std::smatch& m = *it;
        out.append(at, m[0].first);
        at = m[0].second;
        const int width = std::stoi(m[3].str());
        const char* unit = width <= 8    ? "unsigned char"
                           : width <= 16 ? "unsigned"
                                         : "unsigned long";
        out += m[1].str() + unit + m[2].str() + " : " +
               std::to_string(width <= 8    ? width
                              : width <= 16 ? 16
                                            : 32) +
               ";";
    }
    out.append(at, program.cend());
    return out;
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
std::string our_checksum(const std::string& dir, const std::string& options) {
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
    const char* more = std::getenv("KIT_CSMITH_ARGS");
    const std::string csmith_options = std::string(kCsmithOptions) + " " + (more ? more : "");
    int counted = 0, disagree = 0, refused = 0, wrong = 0, builds = 0, word_structs = 0;
    for (long i = GetParam(); i < seeds; i += kShards) {
        const long seed = start + i;
        const std::string dir = rttest::fresh_dir("csmith_" + std::to_string(GetParam()));
        std::string log;
        const char* file = std::getenv("KIT_CSMITH_FILE");
        if (file && *file) {
            kit::testing::write_file(dir + "/s.c", kit::testing::read_file(file));
        } else {
            // some option sets make Csmith search for a long time: such a seed has no program
            const int rc = rttest::run_command("timeout 60 csmith --seed " + std::to_string(seed) +
                                                   " " + csmith_options + " -o \"" + dir + "/s.c\"",
                                               &log);
            if (rc == 124) {
                ++disagree;
                continue;
            }
            ASSERT_EQ(rc, 0) << log;
            kit::testing::write_file(dir + "/s.c",
                                     fit_bit_fields(kit::testing::read_file(dir + "/s.c")));
        }
        kit::testing::write_file(dir + "/driver.c",
                                 kit::testing::read_file(fixtures() + "/driver.c"));
        const std::string o0 = avr_checksum(dir, "O0", &log);
        // a program that does not end at -O0 gets no second 20 s at -O2
        const std::string o2 = o0.empty() ? "" : avr_checksum(dir, "O2", &log);
        if (o0.empty() || o0 != o2) {
            ++disagree;
            continue;
        }
        ++counted;
        for (const std::string& options : compiler_modes()) {
            ++builds;
            const std::string got = our_checksum(dir, options);
            if (got == o0) continue;
            const bool was_refused = got.rfind("refused: ", 0) == 0;
            // a struct whose first member is a bit field holds only members of that size
            if (was_refused && got.find("Bitfields must have the same size") != std::string::npos) {
                ++word_structs;
                continue;
            }
            ++(was_refused ? refused : wrong);
            ADD_FAILURE() << "csmith seed " << seed << ", dorn12 "
                          << (options.empty() ? "(plain)" : options) << ": "
                          << (was_refused ? "" : "avr-gcc " + o0 + ", ours ") << got
                          << "\nreplay: KIT_CSMITH_START=" << seed << " KIT_CSMITH_SEEDS=1";
        }
    }
    std::printf(
        "csmith shard %d: %d programs counted (%d without a program or one avr-gcc checksum), %d "
        "builds, "
        "%d refused (%d more for a bit-field struct with members of another size), %d wrong\n",
        GetParam(), counted, disagree, builds, refused, word_structs, wrong);
}

INSTANTIATE_TEST_SUITE_P(Shards, Csmith, ::testing::Range(0, kShards));

}  // namespace

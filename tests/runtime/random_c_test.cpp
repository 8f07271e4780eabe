// Random C programs (tests/runtime/random_c.h), built for the host with the undefined-behaviour
// sanitizer (the programs must be free of it) and through the whole chain in every compiler mode
// against the host's checksums (KIT_RANDOM_C_TARGET=0 leaves the target out).
// KIT_RANDOM_C_SEEDS=n runs n seeds (default 300), KIT_RANDOM_C_START=s starts at seed s
// (default 1); the seeds are shared out over the shards. KIT_RANDOM_C_FILE=path runs that program
// (a saved or reduced one) instead, once in every shard. KIT_RANDOM_C_FORMS switches forms of the
// generator on and off (tests/runtime/random_c.h).
#include "tests/runtime/random_c.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runtime/program.h"
#include "tests/support/files.h"

namespace {

constexpr int kShards = 12;

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

bool have_gcc() {
    std::string log;
    return rttest::run_command("gcc --version", &log) == 0;
}

// The checksums the host computes; false with the reason in *log.
bool host_checks(const std::string& dir, std::vector<uint32_t>* out, std::string* log) {
    std::ofstream(dir + "/driver.c")
        << "#include <stdio.h>\n#define main prog_main\n#include \"p.c\"\n#undef main\n"
           "int main(void) {\n  int i, r = prog_main();\n  printf(\"%d\", r);\n"
           "  for (i = 0; i < "
        << rttest::kRandomChecks
        << "; ++i) printf(\" %lu\", (unsigned long)res_ck[i]);\n"
           "  printf(\"\\n\");\n  return 0;\n}\n";
    if (rttest::run_command(
            "cd \"" + dir +
                "\" && gcc -w -O0 -DKIT_HOST -fsanitize=undefined,float-cast-overflow "
                "-fno-sanitize-recover=all -o host driver.c",
            log) != 0)
        return false;
    std::string text;
    if (rttest::run_command("\"" + dir + "/host\"", &text) != 0) {
        *log += text;
        return false;
    }
    std::istringstream in(text);
    long r;
    in >> r;
    unsigned long v;
    while (in >> v) out->push_back(static_cast<uint32_t>(v));
    if (r != 0 || out->size() != static_cast<size_t>(rttest::kRandomChecks)) {
        *log += "host run: " + text;
        return false;
    }
    return true;
}

// What went wrong with one mode of one program; empty when its checksums equal the host's.
std::string run_mode(const std::string& dir, const char* options, const std::vector<uint32_t>& want,
                     bool* refused) {
    rttest::Program p;
    p.script = rttest::kWideCodeScript;  // floats bring the float library
    std::string assembly;
    rttest::compile_and_run_c(&p, dir, dir + "/p.c", options, &assembly, 20000000);
    *refused = !p.error.empty() && p.error.rfind("cpp", 0) != 0 &&
               p.error.find("cycle cap") == std::string::npos &&
               p.error.find("stopped") == std::string::npos;
    if (!p.error.empty()) return p.error;
    if (!p.symbols.count("_res_ck")) return "no _res_ck in the map";
    std::string diff;
    if (p.sim.regs().d() != 0) diff += "main returned " + std::to_string(p.sim.regs().d()) + "\n";
    for (int i = 0; i < rttest::kRandomChecks; ++i) {
        const uint32_t got = p.quad(p.symbols["_res_ck"] + static_cast<uint32_t>(4 * i));
        if (got != want[static_cast<size_t>(i)])
            diff += "res_ck[" + std::to_string(i) + "] = " + std::to_string(got) + ", host " +
                    std::to_string(want[static_cast<size_t>(i)]) + "\n";
    }
    return diff;
}

class RandomC : public ::testing::TestWithParam<int> {};

TEST_P(RandomC, ChecksumsEqualTheHost) {
    if (!have_gcc()) {
        GTEST_SKIP() << "gcc is missing";
    }
    const long count = env_number("KIT_RANDOM_C_SEEDS", 300);
    const long start = env_number("KIT_RANDOM_C_START", 1);
    const bool target = env_number("KIT_RANDOM_C_TARGET", 1) != 0;
    int runs = 0, wrong = 0, refused = 0;
    const char* file = std::getenv("KIT_RANDOM_C_FILE");
    const rttest::RandomForms forms = rttest::random_forms_from_env();
    for (long i = GetParam(); i < (file && *file ? GetParam() + 1 : count); i += kShards) {
        const auto seed = static_cast<uint32_t>(start + i);
        const std::string dir = rttest::fresh_dir("random_c_" + std::to_string(GetParam()));
        const std::string program =
            file && *file ? kit::testing::read_file(file) : rttest::random_c_program(seed, forms);
        kit::testing::write_file(dir + "/p.c", program);
        std::vector<uint32_t> want;
        std::string log;
        ASSERT_TRUE(host_checks(dir, &want, &log)) << "seed " << seed << ": " << log << program;
        if (!target) continue;
        for (const char* options : rttest::kCompilerModes) {
            ++runs;
            bool was_refused = false;
            const std::string diff = run_mode(dir, options, want, &was_refused);
            if (diff.empty()) continue;
            ++(was_refused ? refused : wrong);
            ADD_FAILURE() << "seed " << seed << ", dorn12 " << (*options ? options : "(plain)")
                          << ":\n"
                          << diff << "replay: KIT_RANDOM_C_START=" << seed
                          << " KIT_RANDOM_C_SEEDS=1\n"
                          << program;
        }
    }
    if (target)
        std::printf("random C shard %d: %d builds, %d wrong, %d refused\n", GetParam(), runs, wrong,
                    refused);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomC, ::testing::Range(0, kShards));

}  // namespace

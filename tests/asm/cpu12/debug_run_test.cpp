// Debug-information mode in whole runs: the SX lines after the S9 record of the load file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "asm/cpu12/cpu12.h"
#include "asm/cpu12/debug_recorder.h"
#include "tests/asm/cpu12/tools.h"
#include "tests/support/temp_dir.h"

namespace asmcpu12 {
namespace {

// Collects the names in the current directory that look like the debug temporary: a leading R, at
// least seven characters and no dot. Comparing the set before and after a run shows whether one
// was left behind.
std::set<std::string> temporaries() {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::string n = e.path().filename().string();
        if (n.size() >= 7 && n[0] == 'R' && n.find('.') == std::string::npos) out.insert(n);
    }
    return out;
}

// Golden texts hold @CWD@ where the folder's path belongs, as that differs from run to run. Call
// it inside the scratch folder; KIT_FIXTURES must be an absolute path for the same reason.
std::string expected(const char* golden) {
    std::string text = tools::read_file(std::string(KIT_FIXTURES "/") + golden);
    std::string cwd = std::filesystem::current_path().string();
    for (size_t p; (p = text.find("@CWD@")) != std::string::npos;) text.replace(p, 5, cwd);
    return text;
}

std::string after_s9(const std::string& srec) {
    // The newline in the pattern ties S9 to the start of a line, so the same characters inside a
    // record do not match.
    size_t p = srec.find("\nS9");
    if (p == std::string::npos) return "no S9 record";
    // Continues from inside the S9 line to its end; what follows is the debug text, or nothing.
    p = srec.find('\n', p + 1);
    return p == std::string::npos ? "" : srec.substr(p + 1);
}

// Runs the test body in a folder of its own: the temporary goes to the current directory, and
// the cases of this suite may run side by side.
struct InFolder : kit::testing::TempDir {
    InFolder() : TempDir("debug_run_", kEnter, kShort) {}
};

void check_run(const char* source, const char* golden, bool c_source) {
    std::string base = std::filesystem::path(source).stem().string();
    // Must come before the copy and the run, which both use relative names.
    InFolder folder;
    std::filesystem::copy_file(std::string(KIT_FIXTURES "/") + source, source,
                               std::filesystem::copy_options::overwrite_existing);
    // Taken before the run so that only files the run itself adds can make the final comparison
    // fail.
    std::set<std::string> before = temporaries();
    kit::StringSink sink;
    Cpu12Backend backend;
    kasm::Assembler as(sink, backend);
    SxDebugRecorder recorder;
    as.set_debug_recorder(&recorder);
    kasm::DriverSwitches sw;
    sw.debug_info = true;
    sw.c_source = c_source;
    // ASSERT_EQ returns from the function on failure, which is why check_run is void; the load
    // file is then not read.
    ASSERT_EQ(as.asm_main_with(sw, source), 1) << sink.text();
    EXPECT_EQ(after_s9(tools::read_file(base + ".s19")), expected(golden));
    EXPECT_EQ(temporaries(), before) << "the debug temporary was left behind";
}

TEST(DebugRun, CompilerOutputGivesCLines) { check_run("debug_prog.s", "debug_prog.sx", true); }

TEST(DebugRun, AssemblySourceGivesLineAndSymbolRecords) {
    check_run("debug_asm.asm", "debug_asm.sx", false);
}

// A recorder is attached here too, so this shows that the switch, not the recorder, decides
// whether debug lines are written.
TEST(DebugRun, WithoutTheSwitchNothingFollowsS9) {
    InFolder folder;
    std::filesystem::copy_file(KIT_FIXTURES "/debug_asm.asm", "plain_asm.asm",
                               std::filesystem::copy_options::overwrite_existing);
    kit::StringSink sink;
    Cpu12Backend backend;
    kasm::Assembler as(sink, backend);
    SxDebugRecorder recorder;
    as.set_debug_recorder(&recorder);
    ASSERT_EQ(as.asm_main("plain_asm.asm"), 1) << sink.text();
    EXPECT_EQ(after_s9(tools::read_file("plain_asm.s19")), "");
}

}  // namespace
}  // namespace asmcpu12

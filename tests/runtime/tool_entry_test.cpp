// The console tools' entries (and the assembler's, which the IDEs call in their own process) when
// memory runs out: each allocation of a small run in turn is made to fail, and either the code
// copes with it (the run's outputs are whole) or the run ends with "Memory exhausted", a failure
// and no temporary left, the old output kept. And absasm takes "--" as the end of its options.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "sld/driver.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "toolchain/linker/linker.h"
#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/sink.h"

namespace {
std::atomic<long> g_allocations{0};
std::atomic<long> g_fail_at{-1};    // the allocation that fails; -1: none
std::atomic<bool> g_thrown{false};  // a failure was thrown (a nothrow one may be coped with)

void* allocate(std::size_t n, bool throwing) {
    if (g_allocations.fetch_add(1, std::memory_order_relaxed) == g_fail_at.load()) {
        if (!throwing) return nullptr;
        g_thrown = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    if (throwing) throw std::bad_alloc();
    return nullptr;
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n, true); }
void* operator new[](std::size_t n) { return allocate(n, true); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, false); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, false); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
using kit::testing::read_file;
using kit::testing::write_file;

const char* kSource =
    "\ttext\nstart\tldaa #1\n\tjsr sub\n\tbra start\nsub\tldab #2\n\trts\n"
    "\tdata\ntab\tfcb 1,2,3\n\tbss\nbuf\trmb 2\n\tglobal start\n";

// The folder's files and their contents.
std::map<std::string, std::string> listing(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = read_file(e.path());
    return files;
}

struct Tool {
    const char* name;
    // The entry on arguments made beforehand: nothing of the test allocates while it runs.
    int (*entry)(kit::MessageSink& out, kit::MessageSink& err);
    bool removes_old_output;  // a failed run leaves no output, not even an old one
};

const std::vector<std::string> kSel12Args{"-L", "-g", "t.s12"};
const std::vector<std::string> kTrlArgs{"-g", "-o", "p.s19", "-m", "p.map", "in.o12"};
const std::vector<std::string> kSldArgs{"t.s19", "run"};

const Tool kTools[] = {
    {"sel12",
     [](kit::MessageSink& out, kit::MessageSink& err) {
         return sel12::sel12_main(kSel12Args, out, err);
     },
     false},
    {"trl",
     [](kit::MessageSink& out, kit::MessageSink& err) {
         try {
             trl::Linker linker(out, err);
             return linker.run(kTrlArgs);
         } catch (const kit::FatalError&) {
             return 1;
         }
     },
     true},
    {"assembler",
     [](kit::MessageSink& out, kit::MessageSink&) {
         static asmcpu12::Cpu12Backend backend;
         return kasm::asm_run(out, backend, kit::CpuFamily::kHcs12, {}, "-L t.s12") == 1 ? 0 : 1;
     },
     false},
    {"sld",
     [](kit::MessageSink& out, kit::MessageSink& err) {
         return sld::sld_driver(kSldArgs, out, err);
     },
     false},
};

class ToolEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp_.emplace("tool_entry", kit::testing::TempDir::kEnter);
        dir_ = tmp_->path();
        write_file(dir_ / "t.s12", kSource);
        kit::StringSink out, err;
        ASSERT_EQ(sel12::sel12_main({"-o", "in.o12", "t.s12"}, out, err), 0) << out.text();
        for (const char* old : {"t.o12", "t.lst", "p.s19", "p.map", "t.s19"})
            write_file(dir_ / old, "old\n");
    }

    std::optional<kit::testing::TempDir> tmp_;
    fs::path dir_;
};

TEST_F(ToolEntry, MemoryRunningOutEndsTheRunCleanly) {
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        const auto before = listing(dir_);
        long count = 0;
        {
            kit::StringSink out, err;
            const long start = g_allocations.load();
            tool.entry(out, err);
            count = g_allocations.load() - start;
        }
        const auto done = listing(dir_);
        ASSERT_GT(count, 0);
        for (long at = 0; at < count; ++at) {
            for (const auto& [name, text] : before) write_file(dir_ / name, text);
            kit::StringSink out, err;
            int code = 0;
            g_thrown = false;
            g_fail_at = g_allocations.load() + at;
            try {
                code = tool.entry(out, err);
            } catch (const std::bad_alloc&) {
                g_fail_at = -1;
                ADD_FAILURE() << "bad_alloc escaped at allocation " << at;
                continue;
            }
            g_fail_at = -1;
            if (!g_thrown) continue;
            auto after = listing(dir_);
            if (code == 0) {
                // A failure that the code could do without (a thread to close a file on).
                EXPECT_EQ(after, done) << "allocation " << at;
                continue;
            }
            const std::string messages = out.text() + err.text();
            EXPECT_NE(messages.find("Memory exhausted"), std::string::npos)
                << "allocation " << at << ": " << messages;
            if (tool.removes_old_output)
                for (const auto& [name, text] : before)
                    if (!after.count(name)) after[name] = text;
            EXPECT_EQ(after, before) << "allocation " << at;
        }
        for (const auto& [name, text] : listing(dir_))
            if (!before.count(name)) fs::remove(dir_ / name);
        for (const auto& [name, text] : before) write_file(dir_ / name, text);
    }
}

int run_program(const std::vector<std::string>& argv) {
    const pid_t pid = kit::testing::spawn_quiet(argv);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// After "--" a name may begin with '-'.
TEST_F(ToolEntry, DoubleDashEndsTheOptions) {
    fs::copy_file(dir_ / "t.s12", dir_ / "-a.s12");
    EXPECT_EQ(run_program({KIT_ABSASM, "--", "-a.s12", "-a.s19"}), 0);
    EXPECT_EQ(read_file(dir_ / "-a.s19").substr(0, 2), "S1");
    EXPECT_EQ(run_program({KIT_ABSASM, "-a.s12", "-a.s19", "x"}), 2);
}

}  // namespace

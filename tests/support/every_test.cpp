// Linked into every test program.
// - With the CI environment variable set (CI installs every outside tool) a skipped test ends
//   its program with a failure instead of counting as skipped.
// - The program works in a fresh folder of its own (kit::testing::program_dir), so a file a test
//   writes by a relative name never meets one of another program run beside it.
// - fontconfig keeps its caches until the process ends: no leak of ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

class SkipsFailInCi final : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& r) override {
        if (!r.skipped()) return;
        std::fprintf(stderr, "A test may not skip in CI: %s\n", r.message());
        std::fflush(nullptr);
        std::_Exit(1);
    }
};

const bool installed = [] {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && *ci != 0)
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkipsFailInCi);
    return true;
}();

const bool in_own_folder = [] {
    std::filesystem::current_path(kit::testing::program_dir().path());
    return true;
}();

}  // namespace

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// The line loop allocates nothing per line: a source twice as long makes no more allocations
// (messages may allocate; this source has none).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "asm_fixture.h"

namespace {
std::atomic<long> g_news{0};
}

void* operator new(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kasm_test {
namespace {

long allocations_for(int repeats) {
    std::string source = "\torg $1000\nk\tequ 5\n";
    for (int i = 0; i < repeats; ++i)
        source +=
            "\tnop\n\tfcb 1,k+2,*-*\n\tfdb $1234\n#if k\n\tbyt (k*3)%%7\n#else\n\tnop\n#endif\n"
            "; comment\n\tfcs \"text\"\n\trmb 2\n";
    AsmRun run;
    write_file("t.s12", source);
    const long before = g_news.load();
    EXPECT_EQ(run.as.asm_main("-L -w t.s12"), 1);
    return g_news.load() - before;
}

TEST(AllocTest, LineLoopAllocatesNothingPerLine) {
    const long small = allocations_for(100);
    const long large = allocations_for(200);
    EXPECT_EQ(large, small);
}

}  // namespace
}  // namespace kasm_test

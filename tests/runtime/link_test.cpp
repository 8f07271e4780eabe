// Programs whose modules reach each other's segments PC-relatively, linked by trl and run.
#include <gtest/gtest.h>

#include "tests/runtime/program.h"

namespace {

// Four words of res collect one result each: an indirect load through ptr, a load from the other
// module's data, the value returned by a call through fptr into the other module's text, and the
// address of val. _main clears D before it returns.
TEST(RuntimeLink, PcRelativeReferencesAcrossSegmentsAndModules) {
    const char* main_module =
        "        export  _main, res, val\n"
        "        import  ival, fptr\n"
        "        text\n"
        "_main:  ldd     [ptr,pcr]\n"
        "        std     res,pcr\n"
        "        ldd     ival,pcr\n"
        "        std     res+2,pcr\n"
        "        jsr     [fptr,pcr]\n"
        "        std     res+4,pcr\n"
        "        leax    val,pcr\n"
        "        stx     res+6,pcr\n"
        "        ldd     #0\n"
        "        rts\n"
        "        segment data\n"
        "val:    fdb     $1234\n"
        "ptr:    fdb     val\n"
        "        segment bss\n"
        "res:    ds      8\n";
    const char* other_module =
        "        export  ival, fptr\n"
        "        segment data\n"
        "ival:   fdb     $5678\n"
        "fptr:   fdb     fn\n"
        "        text\n"
        "        nop\n"
        "fn:     ldd     #$9ABC\n"
        "        rts\n";
    rttest::Program p;
    rttest::build_and_run(&p, rttest::fresh_dir("pcr_link"),
                          {{"a", main_module}, {"b", other_module}}, {});
    ASSERT_EQ(p.error, "");
    // The symbol map yields the address of res, and the words follow two bytes apart, up to res +
    // 6 in the eight bytes reserved. The last is compared with val's linked address, not a
    // constant, so placement may change.
    const uint32_t res = p.symbols["res"];
    EXPECT_EQ(p.word(res), 0x1234);
    EXPECT_EQ(p.word(res + 2), 0x5678);
    EXPECT_EQ(p.word(res + 4), 0x9ABC);
    EXPECT_EQ(p.word(res + 6), p.symbols["val"]);
}

}  // namespace

// Whole runs of asm_main with the CPU12/XGATE back end: what only the two passes, the model
// switch, the messages and the listing show.
#include <gtest/gtest.h>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "tests/asm/cpu12/tools.h"
#include "tests/support/mutate.h"

namespace asmcpu12 {
namespace {

struct RunResult {
    int result = 0;
    std::string messages;
    std::string srec;  // "" when no load file was left
    std::string listing;
};

// Runs one source through a new assembler in the current directory. `name` is the stem of the
// .asm, .s19 and .lst files, so tests that use different names do not touch each other's files.
RunResult assemble(const std::string& name, const std::string& source,
                   const char* options = "-L -w") {
    tools::write_file(name + ".asm", source);
    // A load file from an earlier run must go first, otherwise a run that fails would seem to have
    // left one.
    std::remove((name + ".s19").c_str());
    kit::StringSink sink;
    Cpu12Backend backend;
    kasm::Assembler as(sink, backend);
    RunResult r;
    r.result = as.asm_main(std::string(options) + " " + name + ".asm");
    r.messages = sink.text();
    // The stream only tests whether the file exists; srec stays empty when it does not, which the
    // callers take as "no load file".
    std::ifstream s19(name + ".s19");
    if (s19) r.srec = tools::read_file(name + ".s19");
    r.listing = tools::read_file(name + ".lst");
    return r;
}

// The data bytes of all S1 records, as "A6 02 ...".
std::string srec_bytes(const std::string& srec) {
    // The map orders the bytes by address, whatever the order of the records. Addresses are not
    // shown, so bytes on both sides of a hole appear next to each other.
    std::map<uint32_t, uint8_t> img;
    // This text can never equal a string of hex bytes, so a caller's comparison fails and shows
    // the reason.
    if (!tools::parse_srec(srec, &img)) return "bad S-records";
    std::vector<uint8_t> v;
    for (auto& [a, b] : img) v.push_back(b);
    return tools::hex_bytes(v.data(), v.size());
}

// The size picked while fwd is still unknown must hold once it is known, or every later address
// would shift. `ldaa fwd,X` therefore keeps the four-byte form with a 16-bit offset (A6 E2 00 13),
// although $13 would fit a shorter one, while `ldaa start,PCR` refers backwards and takes three
// bytes.
TEST(AsmRun, ForwardReferencesKeepTheirSizeInBothPasses) {
    RunResult r = assemble("run_forward",
                           " OPTION HCS12\n"
                           "start: ldaa 2,X\n"
                           " ldaa fwd,X\n"
                           " ldx fwd,PCR\n"
                           " bra fwd\n"
                           " dbne A,fwd\n"
                           " brset 0,X,#1,fwd\n"
                           "fwd: nop\n"
                           " ldaa start,PCR\n");
    EXPECT_EQ(r.result, 1) << r.messages;
    EXPECT_EQ(r.messages, "No Errors.");
    // fwd lies at $13, and relative operands count from the end of their instruction: the bra at
    // $0A ends at $0C, so its offset is $13 - $0C = 07. The last ldaa ends at $17, so start at 0
    // is -$17, which gives the low byte E9.
    EXPECT_EQ(srec_bytes(r.srec),
              "A6 02 A6 E2 00 13 EE FA 00 09 20 07 04 20 04 0E 00 01 00 A7 A6 F9 E9");
}

TEST(AsmRun, ListingShowsCpu12BytesAndXgateWords) {
    RunResult r = assemble("run_listing",
                           " ldaa 2,X\n"
                           " OPTION XGATE\n"
                           " ldb R1,(R2,#31)\n"
                           " add R1,#$1234\n");
    EXPECT_EQ(r.result, 1) << r.messages;
    // CPU12 code is listed byte by byte, XGATE code as whole 16-bit words. The ldaa takes two
    // bytes, so the XGATE part starts at 000002.
    EXPECT_NE(r.listing.find("000000 A6 02 "), std::string::npos) << r.listing;
    EXPECT_NE(r.listing.find("000002 415F "), std::string::npos) << r.listing;
    // An add with a 16-bit immediate becomes two instruction words, the low byte $34 first and
    // then the high byte $12, both on the one listing line.
    EXPECT_NE(r.listing.find("000004 E134 E912 "), std::string::npos) << r.listing;
}

struct MessageCase {
    // Also the stem of the files the case writes, so it must differ from case to case.
    const char* name;
    const char* source;
    const char* message;  // expected in the messages
    bool load_file;       // a load file is left (no errors)
};

// The fixture has no state of its own; it only ties the parameter type to the test.
class AsmRunMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(AsmRunMessages, Reports) {
    const MessageCase& c = GetParam();
    RunResult r = assemble(c.name, c.source);
    EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
    // Errors and a load file exclude each other, while a warning still leaves one, as run_direct
    // and run_trap show.
    EXPECT_EQ(!r.srec.empty(), c.load_file) << r.messages;
    EXPECT_EQ(r.result, c.load_file ? 1 : 0);
}

// The distance cases lie just past what a branch can reach. In run_short the bra ends at 203, so t
// is -203 away, below -128. In run_loop_far the dbne ends at 304, and -304 is below -256. In
// run_xgate_far the distance is -1028 bytes or -514 words, below -512. In run_xgate_odd, the
// two-byte nop and one reserved byte put t at the odd address 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsmRunMessages,
    ::testing::Values(
        MessageCase{"run_model", " OPTION HCS12\n nop\n addx #1\n",
                    "(3): error: Invalid instruction for this model", false},
        MessageCase{"run_model_x", " OPTION HCS12X\n addx #1\n tfr A,XH\n", "No Errors.", true},
        MessageCase{"run_xh_in_12", " OPTION HCS12\n tfr A,XH\n", "(2): error: Bad Register(s)",
                    false},
        MessageCase{"run_xgate_cpu", " OPTION XGATE\n ldaa #1\n", "(2): error: Illegal mnemonic",
                    false},
        MessageCase{"run_register", " ldaa X\n", "(1): error: Syntax Error", false},
        MessageCase{"run_direct", " inc <$40\n",
                    "(1): warning: Direct Page is not allowed, substituting with extended mode",
                    true},
        MessageCase{"run_trap", " trap #$20\n", "(1): warning: Unrecognized trap vector", true},
        MessageCase{"run_short", "t: nop\n ds 200\n bra t\n",
                    "(3): error: 8-bit displacement truncated", false},
        MessageCase{"run_xgate_far", " OPTION XGATE\nt: nop\n ds 1024\n bra t\n",
                    "(4): error: Branch to long", false},
        MessageCase{"run_xgate_odd", " OPTION XGATE\n nop\n ds 1\nt: nop\n bne t\n",
                    "(5): error: Branch to misaligned instruction", false},
        MessageCase{"run_loop_far", "t: nop\n ds 300\n dbne A,t\n",
                    "(3): error: 9-bit displacement truncated", false}));

// A run says which family its code needs and where its S-records went: the HCS12X once any
// part was assembled for it or for the XGATE, else the family it started with.
TEST(AsmRun, ReportsTheFamilyItsCodeNeeds) {
    using F = kit::CpuFamily;
    struct Case {
        const char* source;
        // `start` is the family handed to the run, `needs` the one it must report. The third case
        // returns to HCS12 after an addx and must still report the HCS12X.
        F start, needs;
    } cases[] = {
        {" nop\n", F::kHcs12, F::kHcs12},
        {" nop\n", F::kHc12, F::kHc12},
        {" OPTION HCS12X\n addx #1\n OPTION HCS12\n nop\n", F::kHcs12, F::kHcs12x},
        {" OPTION XGATE\n nop\n", F::kHcs12, F::kHcs12x},
        {" nop\n", F::kHcs12x, F::kHcs12x},
    };
    for (const Case& c : cases) {
        tools::write_file("made.asm", c.source);
        kit::StringSink sink;
        Cpu12Backend backend;
        kasm::AsmRunMade made;
        EXPECT_EQ(kasm::asm_run(sink, backend, c.start, "", "-L -w made.asm", nullptr, &made), 1)
            << sink.text();
        EXPECT_EQ(made.code_family, c.needs) << c.source;
        // The path is the source name with its extension replaced, still relative to the current
        // directory.
        EXPECT_EQ(made.srec_path, "made.s19");
    }
}

// Sources with bytes changed, spans cut or inserted and lines doubled, dropped or swapped: every
// run ends with its messages; a run with errors leaves no load file, one without leaves a
// readable one.
TEST(AsmRun, MutatedSourcesEndCleanly) {
    // The seed mixes conditionals, forward and backward references, data directives and all three
    // OPTION models, so that small changes reach many different paths of the assembler.
    const std::string seed_source =
        " OPTION HCS12\n"
        "#define LIMIT 4\n"
        "start: org $1000\n"
        "#if LIMIT > 2\n"
        " ldaa #LIMIT\n"
        "#else\n"
        " ldab #1\n"
        "#endif\n"
        "loop: ldx table,pcr\n"
        " movw 2,x+,0,y\n"
        " dbne a,loop\n"
        " brset $40,#$80,loop\n"
        " jsr [d,x]\n"
        " lbra far\n"
        "table: fcb 1,2,'a',\"str\"\n"
        " fdb start,table+2\n"
        " rmb 3\n"
        "far: equ *\n"
        " OPTION XGATE\n"
        " add R1,R2,R3\n"
        " ldw R4,(R5,#2)\n"
        " bra far\n"
        " OPTION HCS12X\n"
        " tfr a,xh\n"
        " end start\n";
    kit::testing::Mutator mutate(20261219, " \t\n,#$%@'\"()[]+-*/<>=:;.0123456789abxyABXYDPCRS");
    const int runs = kit::testing::mutation_runs();
    for (int i = 0; i < runs; ++i) {
        const std::string text = mutate(seed_source);
        // The same file name serves every run, which works because assemble() deletes the previous
        // load file first.
        const RunResult r = assemble("run_mutated", text);
        // Any other result ends the test at once, whereas the checks below note a failure and go
        // on. The seed and run number in the text help to find the failing source again.
        ASSERT_TRUE(r.result == 0 || r.result == 1) << "seed " << mutate.seed() << " run " << i;
        // Only needed as the target of parse_srec; a mutated source has no expected bytes to
        // compare.
        std::map<uint32_t, uint8_t> img;
        if (r.result == 0)
            EXPECT_EQ(r.srec, "") << "seed " << mutate.seed() << " run " << i << "\n" << text;
        else
            EXPECT_TRUE(tools::parse_srec(r.srec, &img))
                << "seed " << mutate.seed() << " run " << i << "\n"
                << text;
    }
}

}  // namespace
}  // namespace asmcpu12

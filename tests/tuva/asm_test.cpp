// The TUVA assembler back end: encodings and messages of single statements, the round trip
// from the decoder's text back to the same bytes for every opcode, and the listing layout.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/tuva/tuva_tools.h"
#include "tuva/cpu.h"

namespace tuva {
namespace {

using testing::assemble;
using testing::image_bytes;
using testing::srec_image;

// The first error message of a run, or "".
std::string first_error(const std::string& messages) {
    // Diagnostics sit in the messages after the marker "error: ", whose seven characters are
    // skipped by at + 7. If no newline follows, end is npos and the count is still huge after the
    // subtraction, so substr clamps it and returns the rest of the text.
    const size_t at = messages.find("error: ");
    if (at == std::string::npos) return "";
    const size_t end = messages.find('\n', at);
    return messages.substr(at + 7, end - at - 7);
}

// One table row. An empty error means the statement must assemble, and that field alone decides
// which branch check() takes. A source may hold several lines joined by \n when a label or EQU is
// needed.
struct Statement {
    const char* source;  // one statement, assembled at ORG $10
    const char* bytes;   // expected bytes, or "" with an error
    const char* error;   // expected error, or ""
};

// Runs each row as its own small program. The name and row index together give every run a
// distinct name, and SCOPED_TRACE adds the source to any failure, since the assertions are shared
// by all rows.
void check(const Statement* cases, size_t n, const char* name) {
    for (size_t i = 0; i < n; ++i) {
        const Statement& c = cases[i];
        SCOPED_TRACE(c.source);
        const testing::AsmRun r =
            assemble(kit::format("%s_%zu", name, i), std::string("\tORG\t$10\n") + c.source + "\n");
        // Compared for every row: a good row has the error "", which is also what first_error
        // returns when nothing was reported, so an unexpected error fails here with the full
        // messages.
        EXPECT_EQ(first_error(r.messages), c.error) << r.messages;
        if (c.error[0] == '\0') {
            std::map<int, int> image;
            // ASSERT leaves check() at once, so an unreadable S-record image also skips the
            // remaining rows; the EXPECT lines let the loop go on.
            ASSERT_TRUE(srec_image(r.srec, &image)) << r.srec;
            EXPECT_EQ(image_bytes(image), c.bytes);
            EXPECT_EQ(r.result, 1);
        } else {
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.srec, "") << "an erroneous run leaves no S-record file";
        }
    }
}

TEST(TuvaAsm, EncodingsOfEveryClass) {
    // Displacements count from the address after the branch: HERE is $10 and the next instruction
    // $12, so BRA HERE stores $10 - $12 = -2, or FE. Multiplication binds tighter than addition:
    // $10+2*3 is $16, where strict left to right would give $36. Mnemonics, register names and
    // option words are accepted in either case.
    const Statement cases[] = {
        {"\tNOP", "00", ""},
        {"\tpshx", "6F", ""},
        {"\tANDCC\t#$FE", "26 FE", ""},
        {"\tSTX\t$80", "15 80", ""},
        {"\tLEAX\tA,X", "77", ""},
        {"\tLEAX\t5,X", "76 05", ""},
        {"\tLEAX\t1,-X", "74", ""},
        {"\tLEAS\t-1,SP", "E3 FF", ""},
        {"\tINC\t,SP", "E4", ""},
        {"\tDEC\t$20", "46 20", ""},
        {"\tTST\t,X", "DE", ""},
        {"\tADDA\t#%101", "2A 05", ""},
        {"\tSBCB\t$21", "35 21", ""},
        {"\tEORA\t,X", "CB", ""},
        {"\tCPX\t#10", "50 0A", ""},
        {"\tLDS\t$FF", "0E FF", ""},
        {"\tJMP\tB,X", "98", ""},
        {"\tJSR\t2,X", "9B 02", ""},
        {"\tJSR\t$40", "69 40", ""},
        {"\tLDAA\t#-1", "0F FF", ""},
        {"\tLDAA\t1,X+", "7B", ""},
        {"\tldaa\ta,x", "83", ""},
        {"\tLDAB\t1,-X", "80", ""},
        {"\tLDX\tB,X", "88", ""},
        {"\tSTAA\t,X", "89", ""},
        {"\tSTAB\t$10,X", "90 10", ""},
        {"\tLDAA\t'A'", "0B 41", ""},
        {"\tLDAA\t$10+2*3", "0B 16", ""},
        {"\tTFR\tB,A", "02", ""},
        {"\tTFR\tsp,x", "06", ""},
        {"\tEXG\tA,CCR", "08", ""},
        {"\tBHS\t*+2", "", "Bad operand syntax"},
        {"HERE\tBRA\tHERE", "5A FE", ""},
        {"\tBLO\tNEXT\nNEXT\tNOP", "61 00 00", ""},
        {"\tBHS\tNEXT\nNEXT\tNOP", "62 00 00", ""},
        {"\tFCB\t$12,'x'", "12 78", ""},
        {"ABC\tEQU\t5\n\tLDAA\tABC,X", "81 05", ""},
        {"A_1\tEQU\t7\n\tLDAA\tA_1", "0B 07", ""},
        {"\tLDAA\t#$ff", "0F FF", ""},
        {"\tOPTION\tnolist\n\tNOP", "00", ""},
        {"\tOPTION\tListCond\n\tNOP", "00", ""},
    };
    check(cases, std::size(cases), "enc");
}

TEST(TuvaAsm, OperandErrors) {
    // Texts must match exactly, including capitals: ANDCC expects "Illegal Addressing Mode", other
    // rows "Illegal addressing mode". In the FAR row the branch ends at $12 and RMB 128 puts FAR
    // 128 bytes beyond it, one more than a signed byte holds.
    const Statement cases[] = {
        {"\tLDAA\t5,X+", "", "Only 1,-X and 1,X+ can be encoded"},
        {"\tSTAB\t0,-X", "", "Only 1,-X and 1,X+ can be encoded"},
        {"\tLDAA\t,X+", "", "Syntax Error"},
        {"\tEXG\tB,A", "", "Illegal register combination"},
        {"\tEXG\tCCR,A", "", "Illegal register combination"},
        {"\tTFR\tA,X", "", "Illegal register combination"},
        {"\tTFR\tA", "", "Bad register(s)"},
        {"\tTFR\tA,Q", "", "Bad register(s)"},
        {"\tBRA\tFAR\n\tRMB\t128\nFAR\tNOP", "", "8-bit displacement truncated"},
        {"\tBRA\t#1", "", "Illegal addressing mode"},
        {"\tBRA\t,Y", "", "Bad operand syntax"},
        {"\tLDAA\t#$100", "", "Word sized operand/data truncated"},
        {"\tSTAA\t#1", "", "Illegal addressing mode"},
        {"\tANDCC\t$10", "", "Illegal Addressing Mode"},
        {"\tASL\t,SP", "", "Illegal addressing mode"},
        {"\tLDX\t,X", "", "Illegal addressing mode"},
        {"\tLDAA\tX", "", "Syntax Error"},
        {"\tLDAA\t5,Y", "", "Syntax Error"},
        {"\tLDAA\t#5;x", "", "Syntax Error"},
        {"\tLDAA\t$1G", "", "Illegal hexadecimal digit"},
        {"\tLDAA\t%102", "", "Illegal binary digit"},
        {"\tLDAA\t12AB", "", "Illegal decimal digit"},
        {"\tLDAA\t0x10", "", "Illegal decimal digit"},
        {"\tLDAA\t*", "", "Syntax Error"},
        {"\tOPTION\tHCS12", "", "Unrecognised option"},
        {"\tOPTION", "", "'option' requires argument(s)"},
        {"\tFOO", "", "Illegal mnemonic"},
    };
    check(cases, std::size(cases), "err");
}

// A step the CPU cannot encode is one error: the instruction keeps its size in both passes, so
// the labels after it do not move.
TEST(TuvaAsm, RefusedStepKeepsTheLabelsInPlace) {
    // The third step uses a label defined only on the following line, so its value is still
    // unknown when the first pass reads it. The size chosen there has to match the second pass all
    // the same.
    for (const char* step : {"5,X+", "0,-X", "LATER,X+"}) {
        SCOPED_TRACE(step);
        // One branch goes back across the refused instruction and one goes forward after it, so
        // labels on both sides are used. A size that differed between passes would shift LATER and
        // AHEAD.
        const testing::AsmRun r =
            assemble("step", std::string("\tORG\t$10\nBACK\tLDAA\t") + step +
                                 "\nLATER\tNOP\n\tBRA\tBACK\n\tBRA\tAHEAD\nAHEAD\tNOP\n");
        EXPECT_EQ(first_error(r.messages), "Only 1,-X and 1,X+ can be encoded") << r.messages;
        EXPECT_EQ(r.messages.find("Phase error"), std::string::npos) << r.messages;
        EXPECT_NE(r.messages.find("1 error(s)"), std::string::npos) << r.messages;
        EXPECT_TRUE(r.srec.empty());
    }
}

TEST(TuvaAsm, BranchRangeLimits) {
    // 127 forward and 128 back are the last displacements that fit.
    const Statement cases[] = {
        {"\tBRA\tFAR\n\tRMB\t127\nFAR\tNOP", "", ""},
        {"BACK\tRMB\t126\n\tBRA\tBACK", "", ""},
        {"BACK\tRMB\t127\n\tBRA\tBACK", "", "8-bit displacement truncated"},
    };
    // Not passed to check(), because only the message matters here; the empty bytes fields are
    // never compared. From address 0, the first row branches from 2 to 129, which is +127. The
    // second ends its branch at 128 and goes back to 0, which is -128. The third ends at 129 and
    // needs -129, so it is refused.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].source);
        const testing::AsmRun r = assemble(kit::format("range_%zu", i),
                                           std::string("\tORG\t$00\n") + cases[i].source + "\n");
        EXPECT_EQ(first_error(r.messages), cases[i].error) << r.messages;
    }
}

TEST(TuvaAsm, ListingColumnAndBanner) {
    const testing::AsmRun r = assemble("listing",
                                       "\tORG\t$20\nSTART\tNOP\n\tLDAA\t#$3F\n"
                                       "\tFCB\t1,2,3,4,5,6,7,8\n");
    ASSERT_EQ(r.result, 1) << r.messages;
    // rfind with position 0 can only match at the start, so this requires the banner to be the
    // very first text of the listing.
    EXPECT_EQ(r.listing.rfind("TAMtuva - TUVA Absolute crossassembler, Version 2.0\n", 0), 0u)
        << r.listing;
    EXPECT_NE(r.listing.find("\nFile: listing.stuva\n"), std::string::npos) << r.listing;
    // A row shows the address, the bytes, the source line number and then the source text
    // unchanged. START is number 2 because the ORG line counts as 1.
    EXPECT_NE(r.listing.find("\n0020 00                   2. START\tNOP\n"), std::string::npos)
        << r.listing;
    EXPECT_NE(r.listing.find("\n0021 0F 3F                3. \tLDAA\t#$3F\n"), std::string::npos)
        << r.listing;
    // Eight FCB bytes do not fit on one row: the seventh and eighth go to a continuation row that
    // has neither address nor line number.
    EXPECT_NE(r.listing.find("\n     07 08            \n"), std::string::npos) << r.listing;
}

// Every opcode, disassembled where it lies, assembles back to the same bytes.
TEST(TuvaAsm, DisassemblyRoundTripsForEveryOpcode) {
    kit::StringSink out;
    Bus bus(out, nullptr);
    Cpu cpu(bus);
    int chunk = 0;
    int op = 0;
    // op carries on across chunks while address starts again at 0, since all 256 opcodes do not
    // fit below $F0 in one program.
    while (op < 256) {
        std::string source = "\tORG\t$00\n";
        std::map<int, int> want;
        int address = 0;
        for (; op < 256 && address + 2 <= 0xF0; ++op) {
            const OpInfo& info = kOpcodeMap[op];
            // $F8 is -8 as a signed displacement, so a two-byte branch at $40 is shown with the
            // target $40 + 2 - 8 = $3A. The text holds that target, and the assembler must turn it
            // back into $F8.
            const uint8_t operand = info.mode == kRel ? 0xF8 : 0x35;
            bus.tuva_mem_poke(address, static_cast<uint8_t>(op));
            bus.tuva_mem_poke(address + 1, operand);
            int cycles = 0;
            int flow = 0;
            // The returned length decides how many bytes are expected and where the next opcode
            // goes. Advancing by exactly that much keeps each instruction at the address the
            // assembler will give it, which branch targets depend on.
            const int len = cpu.tuva_execute(address, false, true, &cycles, &flow);
            source += std::string("\t") + cpu.text() + "\n";
            for (int i = 0; i < len; ++i) want[address + i] = bus.tuva_mem_peek(address + i);
            address += len;
        }
        const testing::AsmRun r = assemble(kit::format("roundtrip_%d", chunk++), source);
        ASSERT_EQ(r.result, 1) << r.messages << source;
        std::map<int, int> got;
        ASSERT_TRUE(srec_image(r.srec, &got));
        EXPECT_EQ(image_bytes(got), image_bytes(want)) << source;
    }
    // An opcode is placed only while address is at most $EE, so even with one-byte instructions a
    // chunk holds at most 239 of them and a second is needed.
    EXPECT_GE(chunk, 2);
}

TEST(TuvaAsm, TableHasNinetyRowsInLetterGroups) {
    EXPECT_EQ(tuva_mnemonic_count(), 90);
    // Each letter must yield a group, even an empty one, that ends with a row whose tail is null.
    // Tails omit the first letter and must contain no capitals.
    for (char c = 'a'; c <= 'z'; ++c)
        for (const TuvaMnemonicRow* r = tuva_mnemonic_group(c); r->tail != nullptr; ++r)
            for (const char* t = r->tail; *t != '\0'; ++t) EXPECT_FALSE(*t >= 'A' && *t <= 'Z');
}

}  // namespace
}  // namespace tuva

namespace tuva {
namespace {

// Random operand soup after every mnemonic: the run ends with errors counted, never a crash.
TEST(TuvaAsm, RandomOperandsEndCleanly) {
    const char alphabet[] = "#$%'ABXSPCRabx,+-*/()<>=!&|^~0123456789FG_.\"?@` ";
    // The fixed seed makes the source identical on every run, so a failure can be repeated.
    // Unsigned arithmetic wraps by definition, and the upper bits are used because the low bits of
    // such a generator repeat quickly.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::string source = "\tORG\t$00\n";
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        for (const TuvaMnemonicRow* r = tuva_mnemonic_group(letter); r->tail != nullptr; ++r) {
            for (int k = 0; k < 4; ++k) {
                std::string operand;
                const int len = 1 + static_cast<int>(next() % 12);
                // sizeof counts the terminating zero of the array, so one is subtracted to keep it
                // out of the operands.
                for (int i = 0; i < len; ++i) operand += alphabet[next() % (sizeof alphabet - 1)];
                source += std::string("\t") + letter + r->tail + "\t" + operand + "\n";
                // Going back to $00 after each statement stops addresses from building up over the
                // hundreds of lines, whatever the previous operand did.
                source += "\tORG\t$00\n";
            }
        }
    }
    const testing::AsmRun r = assemble("soup", source);
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.messages.find("error(s)"), std::string::npos) << r.messages;
}

}  // namespace
}  // namespace tuva

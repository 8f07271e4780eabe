// A long program of every mnemonic row and addressing mode (the statements of the assembler
// benchmark, in blocks) keeps the exact bytes of its listing and load file: the fingerprints of
// both files are fixed here, so a change of speed that changes one byte shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "tests/asm/cpu12/gen_program.h"
#include "tests/asm/cpu12/tools.h"

namespace asmcpu12 {
namespace {

uint64_t fnv64(const std::string& s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The listing without its banner (it names the version) and with the folder of the run taken
// out of the paths in messages.
std::string listing_body(const std::string& lst) {
    const size_t k = lst.find("\nFile: ");
    const size_t e = k == std::string::npos ? 0 : lst.find('\n', k + 1);
    std::string body = e == std::string::npos ? std::string() : lst.substr(e + 1);
    const std::string dir = std::filesystem::current_path().generic_string() + "/";
    for (size_t p; (p = body.find(dir)) != std::string::npos;) body.erase(p, dir.size());
    return body;
}

int assemble(const std::string& name, const std::string& text, std::string* messages) {
    tools::write_file(name + ".asm", text);
    kit::StringSink sink;
    Cpu12Backend backend;
    kasm::Assembler as(sink, backend);
    const int r = as.asm_main("-L " + name + ".asm");
    *messages = sink.text();
    return r;
}

// The statements this assembler takes (one per slot of a probe program, as the benchmark
// finds them).
std::vector<gen::Stmt> accepted(int model) {
    const std::vector<gen::Stmt> stmts = gen::cpu12_statements(model);
    std::string messages;
    assemble("hash_probe", gen::make_program(stmts, model, 8).ours, &messages);
    std::set<size_t> refused;
    std::istringstream in(messages);
    std::string line;
    while (std::getline(in, line)) {
        const size_t q = line.find("): error: ");
        if (q == std::string::npos) continue;
        const size_t p = line.find_last_of("(", q);
        if (p == std::string::npos) continue;
        const int n = std::atoi(line.c_str() + p + 1);
        if (n >= 3) refused.insert(static_cast<size_t>((n - 3) / 2));
    }
    std::vector<gen::Stmt> kept;
    for (size_t i = 0; i < stmts.size(); ++i)
        if (refused.count(i) == 0) kept.push_back(stmts[i]);
    return kept;
}

TEST(OutputFingerprint, StatementBlocks) {
    // HCS12 refuses a few statements in this order: its listing carries the messages.
    struct Case {
        int model;
        int result;
        uint64_t listing;
        uint64_t srec;
    };
    const Case cases[] = {
        {kasm::kModelHCS12, 0, 7130831661460199521ull, 14695981039346656037ull},
        {kasm::kModelHCS12X, 1, 5532224514455464261ull, 12953699688979259105ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const gen::Program prog = gen::make_stream_program(accepted(c.model), c.model, 3);
        std::string messages;
        std::remove("hash_blocks.s19");
        EXPECT_EQ(assemble("hash_blocks", prog.ours, &messages), c.result) << messages;
        const std::string lst = listing_body(tools::read_file("hash_blocks.lst"));
        const std::string s19 = c.result == 1 ? tools::read_file("hash_blocks.s19") : "";
        EXPECT_GT(lst.size(), 300000u);
        EXPECT_EQ(fnv64(lst), c.listing) << fnv64(lst);
        EXPECT_EQ(fnv64(s19), c.srec) << fnv64(s19);
    }
}

// The second pass takes a block the first one skipped (its condition names a later symbol):
// the lines after it stand at another location and model than in the first pass, and a line
// the first pass encoded is skipped.
TEST(OutputFingerprint, PassesThatDiffer) {
    std::string messages;
    ASSERT_EQ(assemble("two_views",
                       " ORG 0\n#if FWD\n OPTION XGATE\n bra *\n#else\n bra *\n ldx 4,pcr\n"
                       "#endif\n nop\nFWD equ 1\n",
                       &messages),
              1)
        << messages;
    const std::string lst = tools::read_file("two_views.lst");
    EXPECT_NE(lst.find("000000 3FFF                 4.  bra *\n"), std::string::npos) << lst;
    EXPECT_NE(lst.find("000002 0100                 9.  nop\n"), std::string::npos) << lst;
    EXPECT_EQ(lst.find("ldx"), std::string::npos) << lst;
    EXPECT_EQ(tools::read_file("two_views.s19"), "S10700003FFF0100B9\nS9030000FC\n");
}

}  // namespace
}  // namespace asmcpu12

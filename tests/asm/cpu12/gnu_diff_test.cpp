// Differential test against the GNU assembler: every mnemonic row with every operand form, in
// both syntaxes, for HCS12, HCS12X and XGATE. Both must refuse the same statements (apart from
// the listed divergences) and give the same bytes for the rest.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "tests/asm/cpu12/gen_program.h"
#include "tests/asm/cpu12/gen_random.h"
#include "tests/asm/cpu12/tools.h"
#include "tests/support/seeds.h"

namespace asmcpu12 {
namespace {

using gen::Stmt;

constexpr int kSlot = 8;  // bytes per statement: the longest instruction is 6

// Where we knowingly differ from the GNU assembler.
enum class Kind { Accept, Bytes };
struct Divergence {
    int model;  // -1: every CPU12 model; 1 also covers HC12 (0)
    Kind kind;
    const char* prefix;  // statement text (our syntax) starts with this
    const char* why;
    const char* also = nullptr;  // and contains this
};

constexpr Divergence kDivergences[] = {
    {-1, Kind::Accept, "tbl ", "TBL takes only the one-byte indexed forms: it has no offset bytes"},
    {-1, Kind::Accept, "etbl ", "ETBL takes only the one-byte indexed forms"},
    {1, Kind::Accept, "sex D,", "SEX D,X and D,Y are accepted (postbyte of TFR D,X/Y)"},
    {-1, Kind::Accept, "wavr", "the GNU assembler has no WAVR"},
    {-1, Kind::Accept, "trap ", "TRAP with a number outside $30-$39 and $40-$FF warns and is kept"},
    {2, Kind::Accept, "tfr ", "HCS12X transfers take the pairs of the HCS12X pair table only"},
    {2, Kind::Accept, "exg ", "HCS12X exchanges take the pairs of the HCS12X pair table only"},
    {2, Kind::Accept, "sex ", "HCS12X SEX takes the pairs of the HCS12X pair table only"},
    {2, Kind::Bytes, "tfr A,D", "HCS12X TFR A,D is postbyte 0C"},
    {2, Kind::Bytes, "gsts 4660", "GSTS extended is 18 7F (GNU writes the indexed opcode 18 6F)"},
    {2, Kind::Bytes, "gsts 256", "GSTS extended is 18 7F"},
    {2, Kind::Bytes, "gsts 65535", "GSTS extended is 18 7F"},
    {3, Kind::Accept, "tst R1,R2", "XGATE TST with two registers is accepted as SUB Rd,R0,Rs"},
    {3, Kind::Bytes, "tfr CCR,", "XGATE TFR CCR,Rs is 00F9 (GNU writes F8, the TFR Rd,CCR opcode)"},
    {3, Kind::Bytes, "tfr R2,PC",
     "XGATE TFR R2,PC is 02FA (GNU writes 08F9; R0-R7 else give 0rFA)"},
    {2, Kind::Accept, "mov",
     "HCS12X moves take 9- and 16-bit PC-relative offsets (GNU: 5-bit only)", ",PCR"},
    {-1, Kind::Accept, "call [", "CALL's indirect forms take X, Y or SP as base", ",PC]"},
};

// In some longer programs GNU writes 0 as the offset of a second-page instruction's 9-bit
// PC-relative operand (18 op F8/F9 nn), where alone it writes the distance, as ours does.
bool gnu_zero_pcr9(const uint8_t* ours, const uint8_t* gnu) {
    if (ours[0] != 0x18 || (ours[2] & 0xFE) != 0xF8 || gnu[3] != 0) return false;
    return std::memcmp(ours, gnu, 3) == 0 && std::memcmp(ours + 4, gnu + 4, kSlot - 4) == 0;
}

// BRSET and BRCLR with a 16-bit PC-relative offset count from the end of the instruction, as the
// simulator executes them; GNU counts from the end of the offset, two bytes before.
bool brset_pcr16(const uint8_t* ours, const uint8_t* gnu) {
    if ((ours[0] != 0x0E && ours[0] != 0x0F) || ours[1] != 0xFA) return false;
    const int o = ours[2] << 8 | ours[3], g = gnu[2] << 8 | gnu[3];
    return ((g - o) & 0xFFFF) == 2 && std::memcmp(ours, gnu, 2) == 0 &&
           std::memcmp(ours + 4, gnu + 4, kSlot - 4) == 0;
}

bool diverges(int model, Kind kind, const std::string& stmt) {
    // Statements carry their label: "L12: tfr A,D".
    size_t colon = stmt.find(": ");
    std::string text = colon == std::string::npos ? stmt : stmt.substr(colon + 2);
    for (const Divergence& d : kDivergences) {
        bool applies = d.model == -1 ? model != 3 : d.model == 1 ? model <= 1 : d.model == model;
        if (d.kind != kind || !applies) continue;
        if (text.rfind(d.prefix, 0) == 0 &&
            (d.also == nullptr || text.find(d.also) != std::string::npos))
            return true;
    }
    return false;
}

// Line numbers of "\"file\" (N): error: text" messages, with their text.
std::map<int, std::string> our_errors(const std::string& messages) {
    std::map<int, std::string> out;
    std::istringstream in(messages);
    std::string line;
    while (std::getline(in, line)) {
        size_t p = line.find("\" (");
        size_t q = line.find("): error: ");
        if (p == std::string::npos || q == std::string::npos) continue;
        out.emplace(std::atoi(line.c_str() + p + 3), line.substr(q + 10));
    }
    return out;
}

// Line numbers of "file:N: Error: text".
std::map<int, std::string> gnu_errors(const std::string& messages) {
    std::map<int, std::string> out;
    std::istringstream in(messages);
    std::string line;
    while (std::getline(in, line)) {
        size_t q = line.find(": Error: ");
        if (q == std::string::npos) continue;
        size_t p = line.rfind(':', q - 1);
        if (p == std::string::npos) continue;
        out.emplace(std::atoi(line.c_str() + p + 1), line.substr(q + 9));
    }
    return out;
}

const char* gnu_option(int model) {
    return model == 3   ? "-mm9s12xg"
           : model == 2 ? "-mm9s12x"
           : model == 1 ? "-m68hcs12"
                        : "-m68hc12";
}

struct Run {
    std::map<int, std::string> errors;  // by statement index
    std::vector<uint8_t> image;
    bool ok = false;
    std::string log;
};

Run assemble_ours(const std::string& text, const std::string& base, size_t count, int model) {
    Run r;
    tools::write_file(base + ".asm", text);
    std::remove((base + ".s19").c_str());
    kit::StringSink sink;
    Cpu12Backend backend;
    kasm::Assembler as(sink, backend, model == 0 ? kasm::kModelHC12 : kasm::kModelHCS12);
    r.ok = as.asm_main(base + ".asm") == 1;
    r.log = sink.text();
    for (auto& [line, msg] : our_errors(sink.text()))
        if (line >= 3) r.errors.emplace((line - 3) / 2, msg);  // model line, then ORG + statement
    std::map<uint32_t, uint8_t> img;
    if (r.ok && tools::parse_srec(tools::read_file(base + ".s19"), &img)) {
        r.image.assign((count + 1) * kSlot, 0);
        for (auto& [a, b] : img)
            if (a < r.image.size()) r.image[a] = b;
    }
    return r;
}

Run assemble_gnu(const std::string& text, const std::string& base, int model, size_t count) {
    Run r;
    tools::write_file(base + ".s", text);
    std::string err;
    int rc = tools::run({"m68hc11-as", gnu_option(model), "-o", base + ".o", base + ".s"}, &err);
    r.log = err;
    for (auto& [line, msg] : gnu_errors(err))
        if (line >= 2) r.errors.emplace((line - 2) / 2, msg);  // ORG + statement
    if (rc == 0 &&
        tools::run({"m68hc11-objcopy", "-O", "binary", base + ".o", base + ".bin"}, &err) == 0) {
        std::string bin = tools::read_file(base + ".bin");
        r.image.assign((count + 1) * kSlot, 0);
        for (size_t i = 0; i < bin.size() && i < r.image.size(); ++i)
            r.image[i] = static_cast<uint8_t>(bin[i]);
        r.ok = true;
    }
    return r;
}

// Assembles stmts with both, compares which each refuses, then the bytes of the rest; returns
// the number of accepted statements.
size_t compare(int model, const std::vector<Stmt>& stmts, bool markers) {
    // One set of files per test: ctest runs them side by side in one folder.
    std::string base =
        std::string(markers ? "gnu_diff_" : "gnu_random_") + gen::model_option(model);
    gen::Program prog = gen::make_program(stmts, model, kSlot, "L", true, markers);

    // Round 1: which statements does each refuse?
    Run ours = assemble_ours(prog.ours, base, stmts.size(), model);
    Run gnu = assemble_gnu(prog.gnu, base, model, stmts.size());
    EXPECT_FALSE(gnu.errors.empty() && !gnu.ok) << "GNU assembler failed:\n" << gnu.log;
    if (gnu.errors.empty() && !gnu.ok) return 0;
    std::set<size_t> refused;
    for (size_t i = 0; i < stmts.size(); ++i) {
        bool o = ours.errors.count(i) != 0, g = gnu.errors.count(i) != 0;
        if (o || g) refused.insert(i);
        if (o == g || diverges(model, Kind::Accept, prog.stmts[i].ours)) continue;
        ADD_FAILURE() << "statement " << i << ": ours \"" << prog.stmts[i].ours << "\" "
                      << (o ? "refused: " + ours.errors[i] : std::string("accepted")) << "; GNU \""
                      << prog.stmts[i].gnu << "\" "
                      << (g ? "refused: " + gnu.errors[i] : std::string("accepted"));
    }

    // Round 2: the refused statements become NOP on both sides; compare every slot.
    std::vector<Stmt> kept = stmts;
    for (size_t i : refused) kept[i] = {"nop", "nop"};
    gen::Program prog2 = gen::make_program(kept, model, kSlot, "L", true, markers);
    Run ours2 = assemble_ours(prog2.ours, base, kept.size(), model);
    Run gnu2 = assemble_gnu(prog2.gnu, base, model, kept.size());
    EXPECT_TRUE(ours2.ok) << "our assembler refused the accepted statements:\n"
                          << ours2.log.substr(0, 4000);
    EXPECT_TRUE(gnu2.ok) << "GNU assembler refused the accepted statements:\n"
                         << gnu2.log.substr(0, 4000);
    if (!ours2.ok || !gnu2.ok) return 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const uint8_t* a = &ours2.image[i * kSlot];
        const uint8_t* b = &gnu2.image[i * kSlot];
        if (std::memcmp(a, b, kSlot) == 0 || diverges(model, Kind::Bytes, prog2.stmts[i].ours) ||
            gnu_zero_pcr9(a, b) || brset_pcr16(a, b))
            continue;
        ADD_FAILURE() << "statement " << i << ": ours \"" << prog2.stmts[i].ours << "\" gives "
                      << tools::hex_bytes(a, kSlot) << "; GNU \"" << prog2.stmts[i].gnu
                      << "\" gives " << tools::hex_bytes(b, kSlot);
    }
    return stmts.size() - refused.size();
}

// The forms of the divergences above that the table leaves out, each once, and the bit and
// CALL instructions with PC-relative labels in the 5-, 9- and 16-bit forms.
const Stmt kPinnedCpu12[] = {
    {"call [D,PC]", "call [d,pc]"},
    {"call [8,PC]", "call [8,pc]"},
    {"trap #40", "trap #40"},
    {"bset @,PCR,#1", "bset @,pc,#1"},
    {"bclr @b,PCR,#2", "bclr @b,pc,#2"},
    {"bset @f,PCR,#4", "bset @f,pc,#4"},
    {"brset @,PCR,#1,@", "brset @,pc,#1,@"},
    {"brclr @b,PCR,#2,@", "brclr @b,pc,#2,@"},
    {"brset @f,PCR,#4,@", "brset @f,pc,#4,@"},
    {"brclr @f,PCR,#8,@n", "brclr @f,pc,#8,@n"},
    {"call @,PCR,1", "call @,pc,1"},
    {"call @b,PCR,2", "call @b,pc,2"},
    {"call @f,PCR,3", "call @f,pc,3"},
};
const Stmt kPinnedXgate[] = {{"tfr R2,PC", "tfr r2,pc"}};

void differential(int model) {
    std::vector<Stmt> stmts = model == 3 ? gen::xgate_statements() : gen::cpu12_statements(model);
    if (model == 3)
        stmts.insert(stmts.end(), std::begin(kPinnedXgate), std::end(kPinnedXgate));
    else
        stmts.insert(stmts.end(), std::begin(kPinnedCpu12), std::end(kPinnedCpu12));
    // The program must really cover the table.
    EXPECT_GT(compare(model, stmts, true), model == 3 ? 150u : 1500u);
}

TEST(GnuDifferential, Hc12) { differential(kasm::kModelHC12); }
TEST(GnuDifferential, Hcs12) { differential(kasm::kModelHCS12); }
TEST(GnuDifferential, Hcs12x) { differential(kasm::kModelHCS12X); }
TEST(GnuDifferential, Xgate) { differential(kasm::kModelXGATE); }

// Random programs (gen_random.h): KIT_GNU_SEEDS programs of each model, from KIT_GNU_START.
void random_programs(int model) {
    const kit::testing::SeedRange seeds = kit::testing::seed_range("GNU", 8);
    for (uint32_t seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        gen::RandomStatements r(seed, model, 400, kSlot);
        const size_t kept = compare(model, r.statements(), false);
        EXPECT_GT(kept, 300u);
        if (::testing::Test::HasFailure() && std::getenv("KIT_GNU_ALL") == nullptr) return;
    }
}

TEST(GnuRandom, Hc12) { random_programs(kasm::kModelHC12); }
TEST(GnuRandom, Hcs12) { random_programs(kasm::kModelHCS12); }
TEST(GnuRandom, Hcs12x) { random_programs(kasm::kModelHCS12X); }
TEST(GnuRandom, Xgate) { random_programs(kasm::kModelXGATE); }

}  // namespace
}  // namespace asmcpu12

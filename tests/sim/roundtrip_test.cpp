// Every statement form of our assembler's CPU12 table, assembled by it and disassembled here,
// gives back the same mnemonic and the same length.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "sim/sim.h"
#include "tests/asm/cpu12/gen_program.h"
#include "tests/asm/cpu12/gen_random.h"
#include "tests/asm/cpu12/tools.h"
#include "tests/support/seeds.h"

namespace {

// Bytes set aside for each statement. Statement i starts at i * kSlot, which is how the checks
// below find its code and measure its length without a listing.
constexpr int kSlot = 8;

// The image holds only addresses that were emitted, so a missing key means a byte the statement
// did not fill. It stays empty when ok is false.
struct Assembled {
    std::map<uint32_t, uint8_t> image;
    std::vector<size_t> refused;  // statement indexes with errors
    bool ok = false;
};

// Writes the text to a file, assembles it, and reads back the S-records or the error messages.
// Files are named after base, so a second call with the same base replaces the first one's. Any
// model other than kModelHC12 is handed to the assembler as kModelHCS12.
Assembled assemble(const std::string& text, const std::string& base,
                   int model = kasm::kModelHCS12) {
    Assembled r;
    asmcpu12::tools::write_file(base + ".asm", text);
    // An output left from an earlier run must not be taken for the result of this one.
    std::remove((base + ".s19").c_str());
    kit::StringSink sink;
    asmcpu12::Cpu12Backend backend;
    kasm::Assembler as(sink, backend,
                       model == kasm::kModelHC12 ? kasm::kModelHC12 : kasm::kModelHCS12);
    r.ok = as.asm_main(base + ".asm") == 1;
    std::istringstream in(sink.text());
    std::string line;
    while (std::getline(in, line)) {
        // Error lines carry their line number between a closing quote and "): error: ". The offset
        // of 3 skips the quote, the space and the parenthesis, and other messages, warnings among
        // them, are passed over.
        const size_t p = line.find("\" (");
        if (p == std::string::npos || line.find("): error: ") == std::string::npos) continue;
        const int n = std::atoi(line.c_str() + p + 3);
        if (n >= 3) r.refused.push_back(static_cast<size_t>((n - 3) / 2));  // OPTION, ORG + line
    }
    if (r.ok) asmcpu12::tools::parse_srec(asmcpu12::tools::read_file(base + ".s19"), &r.image);
    return r;
}

// Takes the mnemonic from an assembler statement or from disassembled text: "L3: ldaa #1" gives
// "LDAA". A label counts only if a colon and a space follow it.
std::string mnemonic_of(const std::string& stmt) {
    const size_t colon = stmt.find(": ");
    std::string t = colon == std::string::npos ? stmt : stmt.substr(colon + 2);
    while (!t.empty() && t[0] == ' ') t.erase(0, 1);
    std::string m;
    for (char c : t) {
        if (c == ' ') break;
        // The cast is needed because toupper is undefined for negative char values other than EOF.
        m += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return m;
}

// Assembler spellings that are other instructions' encodings.
std::string canonical(const std::string& m) {
    // Both sides of a comparison go through this map, so it does not matter which spelling the
    // disassembler prints. The lookup is done once and not repeated, so a value must already be
    // the final name. Spellings that share a name, such as SEX and TFR, are not told apart.
    static const std::map<std::string, std::string> kSame = {
        {"CLC", "ANDCC"}, {"CLI", "ANDCC"}, {"CLV", "ANDCC"}, {"SEC", "ORCC"},  {"SEI", "ORCC"},
        {"SEV", "ORCC"},  {"ABX", "LEAX"},  {"ABY", "LEAY"},  {"INS", "LEAS"},  {"DES", "LEAS"},
        {"TAP", "TFR"},   {"TPA", "TFR"},   {"TXS", "TFR"},   {"TYS", "TFR"},   {"TSX", "TFR"},
        {"TSY", "TFR"},   {"XGDX", "EXG"},  {"XGDY", "EXG"},  {"LSLA", "ASLA"}, {"LSLB", "ASLB"},
        {"LSLD", "ASLD"}, {"LSL", "ASL"},   {"LSLX", "ASLX"}, {"LSLY", "ASLY"}, {"LSLW", "ASLW"},
        {"BHS", "BCC"},   {"BLO", "BCS"},   {"LBHS", "LBCC"}, {"LBLO", "LBCS"}, {"CPS", "CMPS"},
        {"SEX", "TFR"},   {"TBL", "TBL"},
    };
    auto it = kSame.find(m);
    return it == kSame.end() ? m : it->second;
}

// Assembles twice: the first pass finds the statements that the assembler refuses, the second
// assembles the rest, whose bytes are then decoded one statement at a time.
void round_trip(int model) {
    std::vector<asmcpu12::gen::Stmt> stmts = asmcpu12::gen::cpu12_statements(model);
    const std::string base = std::string("sim_roundtrip_") + std::to_string(model);
    // The result's ok is not checked here, since errors are expected in this pass.
    Assembled first = assemble(asmcpu12::gen::make_program(stmts, model, kSlot).ours, base);
    std::vector<asmcpu12::gen::Stmt> kept;
    for (size_t i = 0; i < stmts.size(); ++i)
        if (std::find(first.refused.begin(), first.refused.end(), i) == first.refused.end())
            kept.push_back(stmts[i]);
    const asmcpu12::gen::Program prog = asmcpu12::gen::make_program(kept, model, kSlot);
    const Assembled r = assemble(prog.ours, base);
    ASSERT_TRUE(r.ok) << "our assembler refused the filtered program";
    // Guards against a filter that removes nearly everything and leaves a test that passes without
    // checking much.
    ASSERT_GT(prog.stmts.size(), 500u);

    sim::Simulator s;
    s.sim_set_family(model == kasm::kModelHCS12X ? 2 : 1);
    s.sim_select_derivative(model == kasm::kModelHCS12X ? "MC9S12XDP512" : "MC9S12DG256", true);
    int mismatches = 0;
    for (size_t i = 0; i < prog.stmts.size(); ++i) {
        int length = 0;
        // Rewrites the whole slot at $2000 for each statement, with 0xA7 where nothing was
        // emitted, so that no bytes of the previous statement remain behind a shorter one. The
        // length is the number of emitted bytes.
        for (int k = 0; k < kSlot; ++k) {
            auto it = r.image.find(static_cast<uint32_t>(i * kSlot + k));
            const bool emitted = it != r.image.end();
            length += emitted ? 1 : 0;
            s.bus().sim_mem_write(0x2000 + k, emitted ? it->second : 0xA7);
        }
        int cycles = 0, flow = 0;
        const int ours = s.sim_exec_insn(0x2000, false, true, &cycles, &flow);
        const std::string text = s.insn_text();
        const std::string want = canonical(mnemonic_of(prog.stmts[i].ours));
        const std::string got = canonical(mnemonic_of(text));
        // TRAP numbers that are instructions on the HCS12X decode as those instructions.
        if (model == kasm::kModelHCS12X && want == "TRAP" && length == 2 && got != "TRAP") continue;
        // The count rises only for a real mismatch, because && stops before it otherwise. The
        // first 20 are printed, and the rest still count towards the check after the loop.
        if ((got != want || ours != length) && ++mismatches <= 20)
            ADD_FAILURE() << "'" << prog.stmts[i].ours << "' (" << length
                          << " bytes) disassembles as '" << text << "' (" << ours << " bytes)";
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(RoundTrip, Hcs12) { round_trip(kasm::kModelHCS12); }
TEST(RoundTrip, Hcs12x) { round_trip(kasm::kModelHCS12X); }

}  // namespace

namespace {

// The target of a statement's branch or PC-relative operand ("L12", "L12+3,PCR"), or -1.
int64_t written_target(const std::string& stmt, const asmcpu12::gen::RandomStatements& r) {
    // An operand before ",PCR" is a target whatever the mnemonic; without it, only the branch
    // formats of the assembler's table have one.
    size_t end = stmt.find(",PCR");
    if (end == std::string::npos) {
        const std::string m = stmt.substr(0, stmt.find(' '));
        bool branch = false;
        for (const asmcpu12::AsmMnemonicRow& row : asmcpu12::kCpu12Rows)
            if (row.name == m)
                branch = row.format == 3 || row.format == 4 || row.format == 5 || row.format == 13;
        if (!branch) return -1;
        end = stmt.size();
    }
    // The operand begins after the last space or comma before its end, so "DBNE B,L12" gives
    // "L12".
    size_t start = stmt.find_last_of(" ,", end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    const std::string t = stmt.substr(start, end - start);
    if (t.size() < 2 || t[0] != 'L' || !std::isdigit(static_cast<unsigned char>(t[1]))) return -1;
    size_t used = 0;
    // For "L12+3" the number is 12 and used is 2, which leaves "+3" as the tail to add to the
    // label's value.
    const size_t k = std::stoul(t.substr(1), &used);
    int64_t v = r.label_value(k);
    const std::string tail = t.substr(1 + used);
    if (tail.empty()) return v;
    // Only a sign followed by decimal digits is understood; any other expression gives -1 and its
    // target goes unchecked.
    if (tail.size() < 2 || (tail[0] != '+' && tail[0] != '-') ||
        tail.find_first_not_of("0123456789", 1) != std::string::npos)
        return -1;
    return v + std::stol(tail);
}

// Random programs (gen_random.h) assembled by our assembler and decoded by the simulator where
// they stand: the same mnemonic and length, and every branch and PC-relative operand reaches the
// label it names. KIT_ROUNDTRIP_SEEDS programs of each model, from KIT_ROUNDTRIP_START.
void random_round_trip(int model) {
    constexpr uint32_t kAt = 0x2000;  // where the simulator decodes the program
    sim::Simulator s;
    s.sim_set_family(model == kasm::kModelHCS12X ? 2 : 1);
    s.sim_select_derivative(model == kasm::kModelHCS12X ? "MC9S12XDP512" : "MC9S12DG256", true);
    const kit::testing::SeedRange seeds = kit::testing::seed_range("ROUNDTRIP", 10);
    for (uint32_t seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const asmcpu12::gen::RandomStatements r(seed, model, 400, kSlot);
        std::vector<asmcpu12::gen::Stmt> stmts = r.statements();
        const std::string base = std::string("sim_random_roundtrip_") + std::to_string(model);
        const Assembled first = assemble(
            asmcpu12::gen::make_program(stmts, model, kSlot, "L", true, false).ours, base, model);
        // Refused statements become nop instead of being removed, so the others keep their index,
        // their slot and the label values that r works out.
        for (size_t i : first.refused) stmts[i] = {"nop", "nop"};
        const asmcpu12::gen::Program prog =
            asmcpu12::gen::make_program(stmts, model, kSlot, "L", true, false);
        const Assembled a = assemble(prog.ours, base, model);
        ASSERT_TRUE(a.ok) << "our assembler refused the filtered program";
        // The whole program is loaded before decoding, and each statement is decoded at its own
        // address, because relative operands depend on where they stand.
        for (const auto& [at, b] : a.image) s.bus().sim_mem_write(kAt + at, b);
        int mismatches = 0, targets = 0;
        for (size_t i = 0; i < stmts.size() && mismatches < 10; ++i) {
            const std::string& stmt = stmts[i].ours;
            // rfind with position 0 matches only at the very start, so these are case-sensitive
            // tests of the first letter.
            if (stmts[i].equ || stmt.rfind("D", 0) == 0 || stmt.rfind("F", 0) == 0 ||
                stmt.rfind("R", 0) == 0 || stmt.rfind("A", 0) == 0)
                continue;  // EQU and data
            int length = 0;
            // Counts emitted bytes from the start of the slot up to the first gap, at most kSlot.
            while (length < kSlot && a.image.count(static_cast<uint32_t>(i * kSlot + length)))
                ++length;
            const uint32_t here = kAt + static_cast<uint32_t>(i * kSlot);
            int cycles = 0, flow = 0;
            const int ours = s.sim_exec_insn(here, false, true, &cycles, &flow);
            const std::string text = s.insn_text();
            const std::string want = canonical(mnemonic_of(stmt));
            const std::string got = canonical(mnemonic_of(text));
            // TRAP numbers that are other instructions' opcodes (warned) decode as those.
            if (want == "TRAP" && length == 2 && got != "TRAP") continue;
            bool same = got == want && ours == length;
            const int64_t target = written_target(stmt, r);
            std::string reached;
            if (same && target >= 0) {
                // The target is the last hexadecimal number in the text, or for a PC-relative
                // operand the last one before ",PC", so that a mask or an address printed earlier
                // is not picked up.
                const size_t pc =
                    stmt.find(",PCR") == std::string::npos ? std::string::npos : text.find(",PC");
                const size_t dollar =
                    pc == std::string::npos ? text.rfind('$') : text.rfind('$', pc);
                // A text without a dollar sign gives -1, which can never equal a target masked to
                // 16 bits.
                const long v = dollar == std::string::npos
                                   ? -1
                                   : std::strtol(text.c_str() + dollar + 1, nullptr, 16);
                // Label values count from the program's start, so kAt is added and the sum wraps
                // in 16 bits: 0x40 becomes 0x2040.
                same = v == ((target + kAt) & 0xFFFF);
                ++targets;
                reached = " (target " + std::to_string(target) + ")";
            }
            // The increment is never zero, so it only counts. The loop gives up on this seed after
            // 10 mismatches.
            if (!same && ++mismatches)
                ADD_FAILURE() << "'" << stmt << "'" << reached << " at " << i * kSlot << " ("
                              << length << " bytes) decodes as '" << text << "' (" << ours
                              << " bytes)";
        }
        EXPECT_GT(targets, 20);  // branches and PC-relative operands were checked
    }
}

TEST(RoundTrip, RandomHc12) { random_round_trip(kasm::kModelHC12); }
TEST(RoundTrip, RandomHcs12x) { random_round_trip(kasm::kModelHCS12X); }

}  // namespace

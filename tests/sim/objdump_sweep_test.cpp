// Instruction lengths and mnemonics of the whole opcode space against the GNU disassembler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "tests/support/seeds.h"
#include "tests/support/temp_dir.h"

namespace {

struct Listed {
    std::string mnemonic;
    std::string operands;
    long length = 0;
};

std::string hex_byte(uint8_t b) {
    char buf[4];
    std::snprintf(buf, sizeof buf, " %02x", b);
    return buf;
}

bool have_objdump() { return access("/usr/bin/m68hc11-objdump", X_OK) == 0; }

// Each case sits in a 16-byte slot: its bytes, filler 0x01 (MEM, one byte) up to 8, then NOPs,
// so that a wrong length shows and the next slot is decoded from its start again.
constexpr int kSlot = 16;

std::map<long, Listed> objdump_file(const char* path, const char* machine, long base = 0);

std::map<long, Listed> objdump(const std::vector<std::vector<uint8_t>>& cases,
                               const char* machine) {
    const kit::testing::TempDir tmp("sim_sweep_");
    const std::string path = tmp.str() + "/cases.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f == nullptr) return {};
    for (const auto& c : cases) {
        uint8_t slot[kSlot];
        std::memset(slot, 0xA7, sizeof slot);
        std::memset(slot, 0x01, 8);
        std::memcpy(slot, c.data(), c.size());
        std::fwrite(slot, 1, sizeof slot, f);
    }
    std::fclose(f);
    return objdump_file(path.c_str(), machine);
}

std::map<long, Listed> objdump_file(const char* path, const char* machine, long base) {
    const std::string cmd = std::string("m68hc11-objdump -D -z -b binary --adjust-vma=") +
                            std::to_string(base) + " -m " + machine + " " + path + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::map<long, Listed> out;
    long prev = -1;
    char line[512];
    while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr) {
        unsigned long address = 0;
        char rest[512];
        if (std::sscanf(line, " %lx:\t%511[^\n]", &address, rest) != 2) continue;
        const std::string r = rest;
        const size_t tab = r.find('\t');
        if (tab == std::string::npos) continue;  // continuation line of bytes
        std::string text = r.substr(tab + 1);
        const size_t sp = text.find_first_of(" \t");
        Listed l;
        l.mnemonic = text.substr(0, sp);
        l.operands = sp == std::string::npos ? "" : text.substr(sp);
        if (prev >= 0) out[prev].length = static_cast<long>(address) - prev;
        out[static_cast<long>(address)] = l;
        prev = static_cast<long>(address);
    }
    if (p != nullptr) pclose(p);
    return out;
}

std::vector<std::vector<uint8_t>> opcode_space(bool extended) {
    using sim::isa::has_postbyte;
    using sim::isa::indexed_operands;
    const sim::isa::Table& page2 = extended ? sim::isa::kRows2X : sim::isa::kRows2;
    std::vector<std::vector<uint8_t>> cases;
    for (int op = 0; op < 256; ++op) {
        if (op == 0x18) continue;
        const uint8_t o = static_cast<uint8_t>(op);
        if (has_postbyte(sim::isa::kRows1[op]))
            for (int pb = 0; pb < 256; ++pb) cases.push_back({o, static_cast<uint8_t>(pb)});
        else
            cases.push_back({o});
    }
    for (int op = 0; op < 256; ++op) {
        const uint8_t o = static_cast<uint8_t>(op);
        const int indexed = indexed_operands(page2[op]);
        if (indexed == 0) {
            cases.push_back({0x18, o});
            continue;
        }
        for (int pb = 0; pb < 256; ++pb) cases.push_back({0x18, o, static_cast<uint8_t>(pb)});
        if (indexed == 2)  // idx,idx: sweep the destination postbyte as well
            for (int pb = 0; pb < 256; ++pb)
                cases.push_back({0x18, o, 0x00, static_cast<uint8_t>(pb)});
    }
    return cases;
}

std::string lower_first_word(const char* text) {
    std::string w;
    for (const char* p = text; *p != '\0' && *p != ' '; ++p)
        w += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return w;
}

// Names the GNU disassembler gives to particular encodings of our instructions.
std::string alias(const std::string& m) {
    static const std::map<std::string, std::string> kAlias = {
        {"clc", "andcc"}, {"cli", "andcc"}, {"clv", "andcc"}, {"sec", "orcc"}, {"sei", "orcc"},
        {"sev", "orcc"},  {"abx", "leax"},  {"aby", "leay"},  {"ins", "leas"}, {"des", "leas"},
        {"tap", "tfr"},   {"tpa", "tfr"},   {"txs", "tfr"},   {"tys", "tfr"},  {"tsx", "tfr"},
        {"tsy", "tfr"},   {"xgdx", "exg"},  {"xgdy", "exg"},  {"cps", "cmps"},
    };
    auto it = kAlias.find(m);
    return it == kAlias.end() ? m : it->second;
}

// Encodings where we deliberately differ from the reference disassembler, each with its reason.
bool known_difference(const std::vector<uint8_t>& c, const std::string& ours, long our_len,
                      const Listed& ref, bool extended) {
    const std::set<std::string> transfers = {"tfr", "exg", "sex"};
    const bool same_len = our_len == ref.length;
    if (c[0] == 0xB7) {
        // Illegal transfer postbytes (first code 3, or second code 8-15 before the HCS12X) stop
        // the CPU; the reference shows them as transfers.
        if (ours == "fcb" && our_len == 1 && transfers.count(ref.mnemonic)) return true;
        // Second code 3 or 0xB: no register, no text.
        if (ours.empty() && same_len && transfers.count(ref.mnemonic)) return true;
        // HCS12X high/low-byte transfers: the reference calls some of them SEX.
        if (extended && (c[1] & 0x0F) >= 8 && same_len && transfers.count(ours) &&
            transfers.count(ref.mnemonic))
            return true;
    }
    // Loop primitive operations 6 and 7 are illegal.
    if (c[0] == 0x04 && (c[1] >> 5) >= 6 && ours == "????" && same_len) return true;
    // The reference does not know WAVR.
    if (c[0] == 0x3C && ref.mnemonic == ".byte" && same_len) return true;
    if (c[0] == 0x18) {
        // HC12/HCS12 MOVB/MOVW take only the short index forms; the reference rejects the others.
        if (!extended && c[1] <= 0x0D && ref.operands.find("invalid") != std::string::npos)
            return true;
        // SYS is not modelled: it is a TRAP here.
        if (extended && c[1] == 0xA7 && ours == "trap" && ref.mnemonic == "sys") return true;
        // The reference decodes GSTS idx with a fixed length and GSTS ext as TRAP.
        if (extended && (c[1] == 0x6F || c[1] == 0x7F) && ours == "gsts") return true;
    }
    return false;
}

// The encodings known_difference may excuse: a stream leaves them out, since a different
// length there would put the rest of the stream out of step.
bool may_differ(const std::vector<uint8_t>& c, const std::string& ours, bool extended) {
    if (c[0] == 0xB7 && (ours == "fcb" || ours.empty() || (extended && (c[1] & 0x0F) >= 8)))
        return true;
    if (c[0] == 0x04 && (c[1] >> 5) >= 6) return true;
    if (c[0] == 0x3C) return true;
    if (c[0] == 0x18 && c.size() > 1) {
        if (!extended && c[1] <= 0x0D) return true;
        if (extended && (c[1] == 0xA7 || c[1] == 0x6F || c[1] == 0x7F)) return true;
    }
    return false;
}

void sweep(bool extended) {
    if (!have_objdump()) GTEST_SKIP() << "m68hc11-objdump not installed";
    const auto cases = opcode_space(extended);
    const auto listing = objdump(cases, extended ? "m9s12x" : "m68hc12");
    ASSERT_FALSE(listing.empty());
    sim::Simulator s;
    s.sim_set_family(extended ? 2 : 1);
    s.sim_select_derivative(extended ? "MC9S12XDP512" : "MC9S12DG256", true);
    int mismatches = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        for (int k = 0; k < kSlot; ++k)
            s.bus().sim_mem_write(0x2000 + k,
                                  k < static_cast<int>(c.size()) ? c[k] : (k < 8 ? 0x01 : 0xA7));
        int cycles = 0, flow = 0;
        const int len = s.sim_exec_insn(0x2000, false, true, &cycles, &flow);
        const std::string ours = lower_first_word(s.insn_text());
        auto it = listing.find(static_cast<long>(i) * kSlot);
        ASSERT_NE(it, listing.end()) << "no reference line for case " << i;
        const Listed& ref = it->second;
        if ((alias(ref.mnemonic) == ours && ref.length == len) ||
            known_difference(c, ours, len, ref, extended))
            continue;
        if (++mismatches <= 20) {
            std::string bytes;
            for (uint8_t b : c) bytes += hex_byte(b);
            ADD_FAILURE() << "bytes" << bytes << ": ours '" << s.insn_text() << "' length " << len
                          << ", reference '" << ref.mnemonic << ref.operands << "' length "
                          << ref.length;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ObjdumpSweep, Hcs12) { sweep(false); }
TEST(ObjdumpSweep, Hcs12x) { sweep(true); }

// Targets of the PC-relative offsets in a text: ours "$1234,PC" (the indirect "[$1234,PC]" has
// none), the reference's ",PC {0x1234}" (also written "{0x0x1234}").
std::vector<long> pc_targets(const std::string& text, bool reference) {
    std::vector<long> out;
    if (reference) {
        for (size_t at = text.find(",PC {"); at != std::string::npos;
             at = text.find(",PC {", at + 1)) {
            size_t p = at + 5;
            while (text.compare(p, 2, "0x") == 0) p += 2;
            out.push_back(std::strtol(text.c_str() + p, nullptr, 16) & 0xFFFF);
        }
        return out;
    }
    for (size_t at = text.find(",PC"); at != std::string::npos; at = text.find(",PC", at + 1)) {
        if (at < 5 || text[at - 5] != '$' || (at >= 6 && text[at - 6] == '[')) continue;
        char* end = nullptr;
        const long v = std::strtol(text.c_str() + at - 4, &end, 16);
        if (end == text.c_str() + at) out.push_back(v);
    }
    return out;
}

// The last hexadecimal number of a text ("$1234" ours, "0x1234" the reference's), or -1.
long last_hex(const std::string& text, const char* prefix) {
    const size_t at = text.rfind(prefix);
    if (at == std::string::npos) return -1;
    return std::strtol(text.c_str() + at + std::strlen(prefix), nullptr, 16);
}

// Random instruction streams: random opcodes of both pages with random postbytes and operand
// bytes, back to back, so both decoders must stay in step over the whole stream. Each
// instruction is as long as our decoder says; the reference must find the same boundaries and
// mnemonics, and the same target for every branch. KIT_OBJDUMP_SEEDS streams of each family,
// from KIT_OBJDUMP_START.
void streams(bool extended) {
    if (!have_objdump()) GTEST_SKIP() << "m68hc11-objdump not installed";
    sim::Simulator s;
    s.sim_set_family(extended ? 2 : 1);
    s.sim_select_derivative(extended ? "MC9S12XDP512" : "MC9S12DG256", true);
    const sim::isa::Table& page2 = extended ? sim::isa::kRows2X : sim::isa::kRows2;
    constexpr uint32_t kBase = 0x1000;  // the stream stands in RAM from here
    const kit::testing::SeedRange seeds = kit::testing::seed_range("OBJDUMP", 20);
    for (uint32_t seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Instructions as our decoder sees them where they stand in the stream.
        struct Insn {
            std::vector<uint8_t> bytes;
            std::string mnemonic, text;
            bool branch;
        };
        std::vector<Insn> insns;
        for (uint32_t at = 0; at < 0x2800;) {
            uint8_t bytes[8];
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
            if (rng() % 4 == 0) bytes[0] = 0x18;
            for (uint32_t k = 0; k < 8; ++k) s.bus().sim_mem_write(kBase + at + k, bytes[k]);
            int cycles = 0, flow = 0;
            const int len = s.sim_exec_insn(kBase + at, false, true, &cycles, &flow);
            ASSERT_GE(len, 1);
            ASSERT_LE(len, 8);
            Insn i{std::vector<uint8_t>(bytes, bytes + len), lower_first_word(s.insn_text()),
                   s.insn_text(), false};
            if (may_differ(i.bytes, i.mnemonic, extended)) continue;
            const sim::isa::OpRow& row =
                bytes[0] == 0x18 ? page2[bytes[1]] : sim::isa::kRows1[bytes[0]];
            using namespace sim::isa;
            i.branch = row.kind == kBcc || row.kind == kLbcc || row.kind == kBsr ||
                       row.kind == kLoop || row.kind == kBrset || row.kind == kBrclr;
            insns.push_back(std::move(i));
            at += static_cast<uint32_t>(len);
        }
        // One stream: each instruction right after the previous one.
        const kit::testing::TempDir tmp("sim_stream_");
        const std::string path = tmp.str() + "/stream.bin";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        for (const Insn& i : insns) std::fwrite(i.bytes.data(), 1, i.bytes.size(), f);
        std::fclose(f);
        const auto listing = objdump_file(path.c_str(), extended ? "m9s12x" : "m68hc12", kBase);
        long at = kBase;
        int mismatches = 0;
        for (size_t n = 0; n < insns.size() && mismatches < 10; ++n) {
            const Insn& i = insns[n];
            const long len = static_cast<long>(i.bytes.size());
            auto it = listing.find(at);
            if (it == listing.end()) {
                ADD_FAILURE() << "the reference has no instruction at " << at;
                break;
            }
            const Listed& ref = it->second;
            const bool last = n + 1 == insns.size();
            bool same = alias(ref.mnemonic) == i.mnemonic && (last || ref.length == len);
            // (The reference writes a target below 0 as 0x0xffff....)
            if (same && i.branch)
                same = (last_hex(i.text, "$") & 0xFFFF) == (last_hex(ref.operands, "0x") & 0xFFFF);
            if (same) {
                // PC-relative operands reach the same address; BRSET and BRCLR with a 16-bit
                // offset count from the end of the instruction, the reference two bytes before.
                std::vector<long> want = pc_targets(ref.operands, true);
                if ((i.bytes[0] == 0x0E || i.bytes[0] == 0x0F) && i.bytes[1] == 0xFA)
                    for (long& t : want) t = (t + 2) & 0xFFFF;
                same = pc_targets(i.text, false) == want;
            }
            if (!same && !known_difference(i.bytes, i.mnemonic, len, ref, extended)) {
                ++mismatches;
                std::string bytes;
                for (uint8_t b : i.bytes) bytes += hex_byte(b);
                ADD_FAILURE() << "bytes" << bytes << " at " << std::hex << at << ": ours '"
                              << i.text << "' length " << len << ", reference '" << ref.mnemonic
                              << ref.operands << "' length " << ref.length;
                if (ref.length != len) break;  // out of step from here on
            }
            at += len;
        }
    }
}

TEST(ObjdumpStreams, Hcs12) { streams(false); }
TEST(ObjdumpStreams, Hcs12x) { streams(true); }

}  // namespace

namespace {

// Register block that remembers side-effect reads and ignores writes, so the map stays put.
class QuietRegisters : public sim::BusHooks {
  public:
    void reg_read(uint32_t, uint8_t* v) override {
        ++reads;
        *v = 0;
    }
    void reg_write(uint32_t, uint8_t) override {}
    void reg_peek(uint32_t, uint8_t* v) override { *v = 0; }
    void io_read(uint32_t, uint8_t*) override { ++reads; }
    int reads = 0;
};

// Over the whole opcode space: disassembly changes nothing, and executing consumes exactly the
// bytes that disassembling does.
void same_bytes(bool extended) {
    sim::Simulator s;
    s.sim_set_family(extended ? 2 : 1);
    s.sim_select_derivative(extended ? "MC9S12XDP512" : "MC9S12DG256", true);
    QuietRegisters regs;
    s.bus().set_hooks(&regs);
    const uint8_t ppage = s.bus().sim_get_ppage();
    int failures = 0;
    for (const auto& c : opcode_space(extended)) {
        for (int k = 0; k < kSlot; ++k)
            s.bus().sim_mem_write(0x2000 + k,
                                  k < static_cast<int>(c.size()) ? c[k] : (k < 8 ? 0x01 : 0xA7));
        sim::CpuRegisters start;
        start.pc = 0x2000;
        start.sp = start.x = start.y = 0x3000;
        start.a = 0x00;
        start.b = 0x10;
        start.ccr = 0xD0;
        s.regs() = start;
        s.bus().sim_set_ppage(ppage);
        s.set_cpu_stopped(false);
        int cycles = 0, flow = 0;
        regs.reads = 0;
        const int text_len = s.sim_exec_insn(0x2000, false, true, &cycles, &flow);
        const std::string text = s.insn_text();
        const bool unchanged = std::memcmp(&s.regs(), &start, sizeof start) == 0 &&
                               regs.reads == 0 && s.bus().sim_get_ppage() == ppage;
        const int exec_len = s.sim_exec_insn(0x2000, true, false, &cycles, &flow);
        if ((!unchanged || exec_len != text_len) && ++failures <= 10) {
            std::string bytes;
            for (uint8_t b : c) bytes += hex_byte(b);
            ADD_FAILURE() << "bytes" << bytes << " '" << text << "': disassembly length "
                          << text_len << ", executed " << exec_len
                          << (unchanged ? "" : ", disassembly changed the state");
        }
    }
    EXPECT_EQ(failures, 0);
    s.bus().set_hooks(nullptr);
}

TEST(SameBytes, Hcs12) { same_bytes(false); }
TEST(SameBytes, Hcs12x) { same_bytes(true); }

}  // namespace

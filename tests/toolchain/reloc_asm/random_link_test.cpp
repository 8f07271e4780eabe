// Random programs of several modules, assembled by sel12 and linked by trl, against the same
// programs assembled by the GNU assembler and linked by the GNU linker: the loaded bytes must
// be the same. The modules export their labels and use each other's in every kind of
// relocation field (immediate and extended words, 16-bit indexed offsets, data words and
// longs, moves, and zero-page labels in direct addresses, immediate and data bytes) and their own
// in long and short branches, loops, bit branches and label differences. KIT_LINK_SEEDS programs,
// from KIT_LINK_START.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/seeds.h"
#include "tests/support/temp_dir.h"
#include "toolchain/linker/linker.h"
#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/sink.h"

namespace {

namespace fs = std::filesystem;
using kit::testing::read_file;
using kit::testing::write_file;

// std::system returns a wait status, not an exit code, so the code has to be unpacked. A command
// killed by a signal, or one that could not be started, gives -1, which the callers' comparison
// with 0 treats as a failure.
int run_command(const std::string& cmd) {
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The shell answers 127 for a command it cannot find, so a missing tool makes its comparison false
// and the && chain stops there. Assembler, linker and objcopy are all needed, because the test
// compares loaded bytes and not object modules.
bool have_gnu() {
    return run_command("m68hc11-as --version >/dev/null 2>&1") == 0 &&
           run_command("m68hc11-ld --version >/dev/null 2>&1") == 0 &&
           run_command("m68hc11-objcopy --version >/dev/null 2>&1") == 0;
}

// Bytes of the S1/S2/S3 records by address; false on a malformed record.
bool load_srec(const std::string& text, std::map<uint32_t, uint8_t>* image) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Files with CR LF line ends are accepted; the CR must go before the length checks below,
        // which count characters.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Header, count and end records, and lines too short to hold a type and a count, carry no
        // data to load and are passed over without being an error.
        if (line.size() < 4 || line[0] != 'S' || line[1] < '1' || line[1] > '3') continue;
        // The digit of the type gives the width of the address: S1 has 2 bytes, S2 has 3 and S3
        // has 4.
        const size_t abytes = static_cast<size_t>(line[1] - '0' + 1);
        // The count covers address, data and checksum, in bytes of two hex digits each.
        const size_t count = std::stoul(line.substr(2, 2), nullptr, 16);
        // A record must hold as many digits as its count promises, and the count must cover at
        // least the address and the checksum. An S1 record thus needs a count of 3 or more;
        // without this check the substr calls below could read a shortened field.
        if (line.size() < 4 + count * 2 || count < abytes + 1) return false;
        const uint32_t addr =
            static_cast<uint32_t>(std::stoul(line.substr(4, abytes * 2), nullptr, 16));
        // The checksum stays out of the image: an S1 record with count $13 (19) has 19 - 2 - 1 =
        // 16 data bytes. The test is written as a sum because the unsigned difference could wrap.
        // A later record replaces bytes of an earlier one at the same address.
        for (size_t i = 0; i + abytes + 1 < count; ++i)
            (*image)[addr + static_cast<uint32_t>(i)] = static_cast<uint8_t>(
                std::stoul(line.substr(4 + abytes * 2 + i * 2, 2), nullptr, 16));
    }
    return true;
}

// One module written twice, statement by statement in the same order, so that both assemblers
// should place each label at the same offset.
struct Module {
    std::string ours, gnu;
};

// A program of 2-4 modules in both syntaxes.
class RandomLink {
  public:
    // Works in two passes over the modules: the label tables of all of them must be complete
    // before module() writes the first text, since its operands and import lists refer to the
    // other modules. The same seed gives the same draws, so a failing program can be made again.
    explicit RandomLink(uint32_t seed) : rng_(seed) {
        // Gives 2, 3 or 4 modules, so each has at least one other to import from.
        const int modules = 2 + static_cast<int>(rng_() % 3);
        // Labels first, so that every module can use every other's.
        for (int m = 0; m < modules; ++m) {
            text_.emplace_back();
            data_.emplace_back();
            // A module gets 20 to 59 text statements, about a third of them labelled, and 3 to 10
            // data items, about half of them labelled.
            const int n = 20 + static_cast<int>(rng_() % 40);
            for (int k = 0; k < n; ++k) text_[m].push_back(rng_() % 3 == 0);
            const int d = 3 + static_cast<int>(rng_() % 8);
            for (int k = 0; k < d; ++k) data_[m].push_back(rng_() % 2 == 0);
            // These two labels are also what lets text_label() and data_label() end, as they draw
            // until they hit a labelled entry. The entry symbol t0_0 given to the GNU linker
            // relies on the first one.
            text_[m][0] = true;  // a module starts with a label
            data_[m][0] = true;
        }
        for (int m = 0; m < modules; ++m) modules_.push_back(module(m));
    }
    const std::vector<Module>& modules() const { return modules_; }

  private:
    // A number from 0 to n - 1; n must not be 0.
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    // The module number is part of the name (t1_7 is statement 7 of module 1), so names are unique
    // over the whole program and can all be exported.
    static std::string tname(int m, int k) {
        return "t" + std::to_string(m) + "_" + std::to_string(k);
    }
    static std::string dname(int m, int k) {
        return "d" + std::to_string(m) + "_" + std::to_string(k);
    }

    // A labelled statement of module m's text or data, anywhere (or of this module only).
    std::string text_label(int own = -1) {
        // Draws until a labelled statement comes up. It ends because entry 0 of each module is
        // labelled. With `own` given, the module is fixed and only the statement is drawn.
        for (;;) {
            const int m =
                own >= 0 ? own : static_cast<int>(pick(static_cast<unsigned>(text_.size())));
            const int k = static_cast<int>(pick(static_cast<unsigned>(text_[m].size())));
            if (text_[m][k]) return tname(m, k);
        }
    }
    std::string data_label() {
        for (;;) {
            const int m = static_cast<int>(pick(static_cast<unsigned>(data_.size())));
            const int k = static_cast<int>(pick(static_cast<unsigned>(data_[m].size())));
            if (data_[m][k]) return dname(m, k);
        }
    }
    std::string any_label() { return pick(2) ? text_label() : data_label(); }
    // A byte of some module's zero-page segment (below $100, for the 8-bit fields).
    std::string zpage_label() {
        // The offset is below kZpageBytes, so a result such as z1+5 still lies inside the six
        // bytes that module 1 reserves.
        const int m = static_cast<int>(pick(static_cast<unsigned>(text_.size())));
        const unsigned k = pick(kZpageBytes);
        return "z" + std::to_string(m) + (k == 0 ? "" : "+" + std::to_string(k));
    }
    // Shared by zpage_label(), which keeps its offsets below it, and module(), which reserves this
    // many bytes. Four modules take 24 bytes from $80 on, so the addresses stay below $100 and fit
    // 8-bit fields.
    static constexpr unsigned kZpageBytes = 6;
    // An addend of 1 to 39, or none. It may point past the labelled item into the next ones, which
    // does no harm: the programs are linked and compared but not run.
    std::string plus() {
        const unsigned k = pick(4) == 0 ? 0 : pick(40);
        return k == 0 ? "" : "+" + std::to_string(k);
    }
    // A label of module m's text within `reach` statements of statement k.
    std::string near(int m, int k, int reach) {
        // Tries up to 32 statements from k - reach to k + reach. The longest statement made here
        // is a movw of 6 bytes, so a reach of 12 keeps the distance below 80 bytes and inside an
        // 8-bit displacement.
        const int n = static_cast<int>(text_[m].size());
        for (int i = 0; i < 32; ++i) {
            // The candidate may lie before the first or after the last statement; the next line
            // rejects it before text_ is indexed.
            const int j = k - reach + static_cast<int>(pick(static_cast<unsigned>(2 * reach + 1)));
            if (j >= 0 && j < n && text_[m][j]) return tname(m, j);
        }
        // An empty name means that no label was hit, and statement() then draws another kind of
        // statement.
        return "";
    }

    // One text statement, ours and GNU's.
    std::pair<std::string, std::string> statement(int m, int k) {
        // A `continue` inside the switch comes back here and draws a new kind, which the branch
        // cases use when near() finds no label.
        for (;;) {
            // Cases 0 to 14 are named below; 15 and 16 fall to the default, so about 2 in 17
            // statements have no label in them.
            switch (pick(17)) {
                case 0: {
                    const std::string s = any_label() + plus();
                    return {"ldd #" + s, "ldd #" + s};
                }
                case 1: {
                    const std::string s = any_label() + plus();
                    return {"ldx " + s, "ldx " + s};
                }
                case 2: {
                    const std::string s = data_label() + plus();
                    return {"std " + s, "std " + s};
                }
                case 3: {
                    const std::string s = text_label();
                    const char* op = pick(2) ? "jsr " : "jmp ";
                    return {op + s, op + s};
                }
                case 4: {
                    // The offset is an address not known before linking, so both assemblers have
                    // to keep a 16-bit offset field for it.
                    const std::string s = any_label() + plus();
                    const char* r = pick(2) ? ",x" : ",sp";
                    return {"ldaa " + s + r, "ldaa " + s + r};
                }
                case 5: {
                    // Two relocated fields in one instruction: the immediate word and the
                    // destination address.
                    const std::string a = any_label(), b = data_label() + plus();
                    return {"movw #" + a + "," + b, "movw #" + a + "," + b};
                }
                case 6: {
                    const std::string v = std::to_string(pick(256)), b = data_label() + plus();
                    return {"movb #" + v + "," + b, "movb #" + v + "," + b};
                }
                case 7: {
                    // Long branches within the module: GNU's object module gives a branch into
                    // another module the addend of a field at offset 0 (-(offset + 2) instead
                    // of -2), so its linker misses the target by the field's offset.
                    const char* kLong[] = {"lbra ", "lbne ", "lbeq ", "lbsr "};
                    const std::string op = kLong[pick(4)], s = text_label(m);
                    // The CPU has no long form of BSR, so this entry of the table becomes an
                    // extended JSR to the same label.
                    if (op == "lbsr ") return {"jsr " + s, "jsr " + s};
                    return {op + s, op + s};
                }
                case 8: {
                    const std::string s = near(m, k, 12);
                    if (s.empty()) continue;
                    const char* kShort[] = {"bra ", "bne ", "bcc ", "bsr "};
                    const char* op = kShort[pick(4)];
                    return {op + s, op + s};
                }
                case 9: {
                    const std::string s = near(m, k, 12);
                    if (s.empty()) continue;
                    return {"dbne b," + s, "dbne b," + s};
                }
                case 10: {
                    const std::string s = near(m, k, 10);
                    if (s.empty()) continue;
                    // The two syntaxes differ in the hex prefix of the mask; the branch
                    // displacement is the last byte of the instruction.
                    return {"brset 0,x,#$80," + s, "brset 0,x,#0x80," + s};
                }
                case 11: {
                    // A difference of two labels of this module's text is a constant.
                    const std::string a = text_label(m), b = text_label(m);
                    // The result may be zero or negative, in which case the field holds its 16-bit
                    // two's complement.
                    return {"ldd #" + a + "-" + b, "ldd #" + a + "-" + b};
                }
                case 12: {
                    const std::string s = any_label() + plus();
                    return {"cpx " + s, "cpx " + s};
                }
                case 13: {
                    const std::string s = data_label() + plus();
                    return {"inc " + s, "inc " + s};
                }
                case 14: {
                    // 8-bit fields: direct addresses and immediate bytes.
                    const std::string z = zpage_label();
                    // Direct addressing is forced with < for sel12 and with * for GNU; without a
                    // mark, an assembler could choose the extended form for an address it does not
                    // know yet.
                    switch (pick(4)) {
                        case 0:
                            return {"ldaa <" + z, "ldaa *" + z};
                        case 1:
                            return {"staa <" + z, "staa *" + z};
                        case 2:
                            return {"ldab #" + z, "ldab #" + z};
                        default:
                            return {"bset <" + z + ",#$81", "bset *" + z + ",#0x81"};
                    }
                }
                default: {
                    // Statements without relocation, one or two bytes long, which move the fields
                    // after them to odd and even offsets.
                    const char* kPlain[] = {"nop", "inx", "ldaa #5", "ldd 3,sp", "tfr d,x"};
                    const std::string s = kPlain[pick(5)];
                    return {s, s};
                }
            }
        }
    }

    // Counterpart of statement() for the data segment. Words with a label have two of the seven
    // draws; the default is 5, a plain number.
    std::pair<std::string, std::string> data_item() {
        switch (pick(7)) {
            case 6: {
                const std::string z = zpage_label();
                return {"fcb " + z, ".byte " + z};
            }
            case 0: {
                const std::string v = std::to_string(pick(256));
                return {"fcb " + v, ".byte " + v};
            }
            case 1:
            case 2: {
                const std::string s = any_label() + plus();
                return {"fdb " + s, ".word " + s};
            }
            case 3: {
                const std::string s = any_label() + plus();
                return {"fqb " + s, ".long " + s};
            }
            case 4: {
                // One to six bytes of space, so the words and longs that follow may also start at
                // odd addresses.
                const std::string n = std::to_string(1 + pick(6));
                return {"ds " + n, ".skip " + n};
            }
            default: {
                const std::string v = std::to_string(pick(65536));
                return {"fdb " + v, ".word " + v};
            }
        }
    }

    Module module(int m) {
        Module out;
        std::string exports, globls, imports;
        // The list needs no test for emptiness after this loop: text entry 0 is labelled, so
        // something precedes the commas added below.
        for (size_t k = 0; k < text_[m].size(); ++k)
            if (text_[m][k])
                exports += (exports.empty() ? "" : ",") + tname(m, static_cast<int>(k));
        for (size_t k = 0; k < data_[m].size(); ++k)
            if (data_[m][k]) exports += "," + dname(m, static_cast<int>(k));
        exports += ",z" + std::to_string(m);
        // Imports the labels of all other modules, used or not. A module's own names are left out,
        // since sel12 reports a name both imported and defined as a multiple definition.
        for (size_t o = 0; o < text_.size(); ++o) {
            if (static_cast<int>(o) == m) continue;
            imports += (imports.empty() ? "" : ",") + ("z" + std::to_string(o));
            for (size_t k = 0; k < text_[o].size(); ++k)
                if (text_[o][k])
                    imports += (imports.empty() ? "" : ",") +
                               tname(static_cast<int>(o), static_cast<int>(k));
            for (size_t k = 0; k < data_[o].size(); ++k)
                if (data_[o][k]) imports += "," + dname(static_cast<int>(o), static_cast<int>(k));
        }
        out.ours = "\texport\t" + exports + "\n\timport\t" + imports + "\n\ttext\n";
        out.gnu = "\t.text\n";
        // The export list is split again at its commas, so GNU gets the same global names. It
        // needs no import list, as its assembler takes undefined names as external.
        std::istringstream names(exports);
        for (std::string n; std::getline(names, n, ',');) out.gnu += "\t.globl\t" + n + "\n";
        for (size_t k = 0; k < text_[m].size(); ++k) {
            // Both texts come from one call, and so from the same draws; two calls would give two
            // different statements.
            const auto [ours, gnu] = statement(m, static_cast<int>(k));
            const std::string label = text_[m][k] ? tname(m, static_cast<int>(k)) + ":" : "";
            out.ours += label + "\t" + ours + "\n";
            out.gnu += label + "\t" + gnu + "\n";
        }
        out.ours += "\tsegment\tdata\n";
        out.gnu += "\t.data\n";
        for (size_t k = 0; k < data_[m].size(); ++k) {
            const auto [ours, gnu] = data_item();
            const std::string label = data_[m][k] ? dname(m, static_cast<int>(k)) + ":" : "";
            out.ours += label + "\t" + ours + "\n";
            out.gnu += label + "\t" + gnu + "\n";
        }
        const std::string z = "z" + std::to_string(m);
        out.ours += "\tsegment\tzpage\n" + z + ":\tds\t" + std::to_string(kZpageBytes) + "\n";
        // A section with a name of its own needs the flags "aw" (allocated, writable) to be
        // loaded; the name must match the one in kGnuScript.
        out.gnu +=
            "\t.section .zpage,\"aw\"\n" + z + ":\t.skip\t" + std::to_string(kZpageBytes) + "\n";
        return out;
    }

    // Each draw advances this one generator, so a draw added or removed anywhere changes the
    // programs that the seeds stand for.
    std::mt19937 rng_;
    std::vector<std::vector<bool>> text_, data_;  // labelled statements of each module
    std::vector<Module> modules_;
};

// The three start addresses must be the same as those in the -R options given to trl in the test,
// or all addresses would differ. The page0 region ends at $FF, which keeps the z labels in reach
// of 8-bit fields.
constexpr const char* kGnuScript =
    "MEMORY { page0 (rwx) : ORIGIN = 0x0080, LENGTH = 0x0080\n"
    "         ram (rwx) : ORIGIN = 0x1000, LENGTH = 0x3000\n"
    "         rom (rx) : ORIGIN = 0x4000, LENGTH = 0xC000 }\n"
    "SECTIONS {\n"
    "  .text 0x4000 : { *(.text) } > rom\n"
    "  .data 0x1000 : { *(.data) } > ram\n"
    "  .zpage 0x0080 : { *(.zpage) } > page0\n"
    "}\n";

TEST(RandomLink, SameLoadedBytesAsTheGnuToolchain) {
    if (!have_gnu()) GTEST_SKIP() << "GNU 68HC1x binutils not installed";
    // KIT_LINK_KEEP=1 works in the current folder and leaves the files of the last program.
    std::optional<kit::testing::TempDir> tmp;
    if (std::getenv("KIT_LINK_KEEP") == nullptr)
        tmp.emplace("randlink", kit::testing::TempDir::kEnter);
    write_file("prog.ld", kGnuScript);
    const kit::testing::SeedRange seeds = kit::testing::seed_range("LINK", 10);
    for (uint32_t seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
        // Adds the seed to each failure message below, which is what is needed to repeat that
        // program.
        SCOPED_TRACE("seed " + std::to_string(seed));
        const RandomLink program(seed);
        // Options first, then the modules in the order m0, m1 and so on. gnu_objects is built in
        // the same order, because the order of the inputs decides where each module's part of a
        // segment lies.
        std::vector<std::string> objects = {"-R", "text:0x4000",  "-R", "data:0x1000",
                                            "-R", "zpage:0x0080", "-o", "trl.s19"};
        std::string gnu_objects;
        for (size_t m = 0; m < program.modules().size(); ++m) {
            const std::string name = "m" + std::to_string(m);
            write_file(name + ".s12", program.modules()[m].ours);
            write_file(name + ".s", program.modules()[m].gnu);
            kit::StringSink out, err;
            ASSERT_EQ(sel12::sel12_main({name + ".s12"}, out, err), 0) << err.text() << "\n"
                                                                       << program.modules()[m].ours;
            objects.push_back(name + ".o12");
            ASSERT_EQ(
                run_command("m68hc11-as -m68hcs12 -o " + name + ".o " + name + ".s 2>gnu.err"), 0)
                << read_file("gnu.err") << "\n"
                << program.modules()[m].gnu;
            gnu_objects += " " + name + ".o";
        }
        {
            kit::StringSink out, err;
            trl::Linker l(out, err);
            // Starts as a failure, so a FatalError thrown out of run() is reported by the ASSERT
            // below together with the linker's own messages.
            int code = 1;
            try {
                code = l.run(objects);
            } catch (const kit::FatalError&) {
            }
            ASSERT_EQ(code, 0) << err.text();
        }
        // objcopy runs only when the link succeeded, and appends to gnu.err so that the messages
        // of both tools can be shown.
        ASSERT_EQ(
            run_command("m68hc11-ld -m m68hc12elf -T prog.ld -e t0_0 -o prog.elf" + gnu_objects +
                        " 2>gnu.err && m68hc11-objcopy -O srec prog.elf " + "gnu.s19 2>>gnu.err"),
            0)
            << read_file("gnu.err");
        std::map<uint32_t, uint8_t> ours, gnu;
        ASSERT_TRUE(load_srec(read_file("trl.s19"), &ours));
        ASSERT_TRUE(load_srec(read_file("gnu.s19"), &gnu));
        // With an empty reference image the comparison loop below would have nothing to check.
        ASSERT_FALSE(gnu.empty());
        // Counts the differences of both loops together, so that one wrong address does not flood
        // the log; at most 8 are shown.
        int shown = 0;
        for (const auto& [at, b] : gnu) {
            auto it = ours.find(at);
            if (it != ours.end() && it->second == b) continue;
            if (++shown > 8) break;
            ADD_FAILURE() << std::hex << "at $" << at << ": GNU " << int{b} << ", ours "
                          << (it == ours.end() ? std::string("none")
                                               : std::to_string(int{it->second}));
        }
        // trl rounds a segment up to an even size and loads the zero byte it adds.
        auto padding = [&](uint32_t at, uint8_t b) {
            // Accepts a zero at an odd address directly after a GNU byte and with no GNU byte
            // following. If GNU's text ends at $4124, for example, a zero at $4125 passes, while
            // one at $4126 is a failure.
            return b == 0 && gnu.count(at - 1) && !gnu.count(at + 1) && (at & 1) != 0;
        };
        // Bytes that both images hold were compared above; this pass finds those that trl loads
        // where GNU has nothing.
        for (const auto& [at, b] : ours)
            if (!gnu.count(at) && !padding(at, b) && ++shown <= 8)
                ADD_FAILURE() << std::hex << "at $" << at << ": ours " << int{b} << ", GNU none";
        // Prints the sources once for the whole program and stops, so that with KIT_LINK_KEEP the
        // files left in the folder are those of the failing seed.
        if (shown > 0) {
            for (size_t m = 0; m < program.modules().size(); ++m)
                std::cerr << "---- module " << m << "\n" << program.modules()[m].ours;
            return;
        }
    }
}

}  // namespace

// Debug-information mode: .stab translation, code-line, module and symbol records, the
// temporary file and what lands after the S-records.
#include "asm/cpu12/debuginfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "tests/asm/cpu12/tools.h"

namespace asmcpu12 {
namespace {

// Plays the assembler's part for DebugInfo: a test sets the public fields, calls DebugInfo, then
// checks the warnings gathered here and the text of the Recorder.
class FakeDebugHost final : public DebugHost {
  public:
    int32_t loc = 0;
    int line = 0;
    bool c_mode = false;
    std::string module = "main";
    std::string path = "/src/main.s";
    std::vector<std::pair<std::string, std::string>> modules;  // newest first
    // A deque keeps references to its elements valid while more are appended, so the result of
    // add() and the pointers from find_symbol() stay usable.
    std::deque<kasm::AsmSymbol> symbols;
    std::vector<std::string> pending_lines;  // what read_line gives
    std::string warnings;

    // The symbol keeps pointers into `module` and `path` rather than copies, so set both strings
    // before adding symbols and leave them alone afterwards. A name too long for the symbol's
    // buffer is cut.
    kasm::AsmSymbol& add(const char* name, int32_t value, int flags = 0, int count = 0,
                         int size = 0) {
        kasm::AsmSymbol& s = symbols.emplace_back();
        std::snprintf(s.name, sizeof s.name, "%s", name);
        s.value = value;
        s.flags = flags;
        s.elem_count = count;
        s.elem_size = size;
        s.module = module.c_str();
        s.source_path = path.c_str();
        return s;
    }

    int32_t location() const override { return loc; }
    uint32_t listing_address() const override { return static_cast<uint32_t>(loc); }
    int file_line() const override { return line; }
    const char* current_module() const override { return module.c_str(); }
    const char* main_module() const override { return module.c_str(); }
    const char* module_path() const override { return path.c_str(); }
    bool c_source() const override { return c_mode; }
    void for_each_module(const std::function<void(const char*, const char*)>& f) override {
        for (auto& [d, m] : modules) f(d.c_str(), m.c_str());
    }
    kasm::AsmSymbol* find_symbol(const char* name) override {
        for (auto& s : symbols)
            if (std::strcmp(s.name, name) == 0) return &s;
        return nullptr;
    }
    void for_each_symbol(const std::function<void(kasm::AsmSymbol&)>& f) override {
        for (auto& s : symbols) f(s);
    }
    // Numbers, symbols and '+'.
    int32_t eval_text(const char* text) override {
        // Splits the text at each '+' and sums the terms. With sym = 7, "sym+1\n" gives 7 + 1 = 8.
        int32_t sum = 0;
        std::string t(text);
        size_t pos = 0;
        // With <= an empty text or a trailing '+' still yields one last, empty term, which counts
        // as 0; the break below ends the loop after the last term.
        while (pos <= t.size()) {
            size_t plus = t.find('+', pos);
            std::string term =
                t.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
            while (!term.empty() && static_cast<unsigned char>(term.back()) <= ' ') term.pop_back();
            // A symbol is looked up before the term is read as a number, and a name that is not
            // known counts as 0 through atoi.
            kasm::AsmSymbol* s = find_symbol(term.c_str());
            sum += s != nullptr ? s->value : std::atoi(term.c_str());
            if (plus == std::string::npos) break;
            pos = plus + 1;
        }
        return sum;
    }
    void warning(const char* text) override { warnings += std::string(text) + "\n"; }
    void warning_at(const char* text, const char* p, int l) override {
        warnings += std::string(p) + ":" + std::to_string(l) + ": " + text + "\n";
    }
    // Hands out the pending lines from the front and returns null when none are left.
    const char* read_line() override {
        if (pending_lines.empty()) return nullptr;
        // The line is copied before it is erased, so the returned pointer holds until the next
        // call.
        current_ = pending_lines.front();
        pending_lines.erase(pending_lines.begin());
        return current_.c_str();
    }

  private:
    std::string current_;
};

// getline drops the line ends, so each is put back, also on a last line that had none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l + "\n");
    return out;
}

// A DebugInfo writing into a temporary stream, and what it wrote.
struct Recorder {
    // `out` is opened by its initializer before the constructor body hands it to begin(), and it
    // stays open until the destructor, so text() can read it back.
    FILE* out = std::tmpfile();
    DebugInfo dbg;
    Recorder() { dbg.begin(out); }
    ~Recorder() { std::fclose(out); }
    std::string text() {
        // A stream that was written must be flushed or repositioned before it is read; rewinding
        // also makes the text start with the first record.
        std::fflush(out);
        std::rewind(out);
        std::string s;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) s.append(buf, n);
        return s;
    }
};

TEST(DebugInfo, CompilerStabLinesBecomeSxLines) {
    FakeDebugHost host;
    // C-source mode makes the .stab entries the source of the line records, so the code_line()
    // call near the end must add nothing to the expected text.
    host.c_mode = true;
    host.modules = {{"/src/inc.s", "inc"}, {"/src/main.s", "main"}};
    host.add("_main", 0x1000);
    host.add("_local", 0x2000);
    host.add("_counter", 0x2002);
    Recorder rec;
    DebugInfo& dbg = rec.dbg;
    dbg.begin_pass2(host);

    std::vector<std::string> src = lines_of(tools::read_file(KIT_FIXTURES "/stab_input.s"));
    // Locations as the compiler's code would advance them.
    const std::map<std::string, int32_t> at = {
        {".stab blk e", 0x1002}, {".stab fexit", 0x1004}, {".stab fend", 0x1006}};
    // The location changes only at a line that starts with one of the prefixes above and then
    // holds for the lines after it, until the next such line.
    host.loc = 0x1000;
    for (size_t i = 0; i < src.size(); ++i) {
        for (auto& [prefix, loc] : at)
            if (src[i].rfind(prefix, 0) == 0) host.loc = loc;
        // Continuation lines are read by the type entry itself.
        host.pending_lines.assign(src.begin() + static_cast<long>(i) + 1, src.end());
        // The drop in the count tells how many continuation lines asm_stab() took. If it took two,
        // i moves on by two and the loop's own step reaches the next entry, so no line is handled
        // twice.
        size_t before = host.pending_lines.size();
        dbg.asm_stab(host, src[i].c_str());
        i += before - host.pending_lines.size();
    }
    dbg.code_line(host);  // C-source mode: no assembly-line record
    dbg.asm_emit_symbol_debug(host);
    EXPECT_EQ(rec.text(), tools::read_file(KIT_FIXTURES "/stab_expected.sx"));
    EXPECT_EQ(host.warnings, "Unrecognized '.stab'-entry\n");
}

TEST(DebugInfo, AssemblySymbolsGetTypesAndFunctionRecords) {
    FakeDebugHost host;
    // Set before the first add(), because the symbols point into these strings.
    host.module = "prog";
    host.path = "/src/prog.asm";
    host.modules = {{"/src/prog.asm", "prog"}};
    host.add("buf", 0x1100, 0, 10, 1);
    host.add("x", 0x1200, 0, 1, 2);
    host.add("glob", 0x1300, kasm::kSymGlobal, 1, 4);
    host.add("arr2", 0x1400, 0, 3, 2);
    host.add("arr3", 0x1500, 0, 10, 1);
    host.add("ext", 0, kasm::kSymExtern, 1, 1);
    host.add("cmd", 0, kasm::kSymCmdline, 1, 1);
    host.add("plain", 0x1600);
    kasm::AsmSymbol& fn = host.add("fn", 0x1000, kasm::kSymFuncEntry | kasm::kSymFuncExit);
    fn.def_line = 3;
    fn.exit_value = 0x1010;
    fn.exit_line = 9;
    host.add("lonely", 0x1020, kasm::kSymFuncEntry).def_line = 12;
    Recorder rec;
    DebugInfo& dbg = rec.dbg;
    dbg.begin_pass2(host);
    // c_mode is off in this test, so each code_line() call records the location and line set just
    // before it.
    host.loc = 0x1000;
    host.line = 3;
    dbg.code_line(host);
    host.loc = 0x1002;
    host.line = 4;
    dbg.code_line(host);
    dbg.asm_emit_symbol_debug(host);
    EXPECT_EQ(rec.text(), tools::read_file(KIT_FIXTURES "/asm_symbols_expected.sx"));
    EXPECT_EQ(host.warnings, "/src/prog.asm:12: Function 'lonely' has no exit definition\n");
}

// On success the result is 1 and both outputs are set. A missing comma or an empty part on either
// side gives -1.
TEST(DebugInfo, StabPairNeedsBothParts) {
    FakeDebugHost host;
    host.add("sym", 7);
    int n = 0;
    int32_t v = 0;
    EXPECT_EQ(asm_parse_stab_pair(host, "12,sym+1\n", &n, &v), 1);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(asm_parse_stab_pair(host, "12", &n, &v), -1);
    EXPECT_EQ(asm_parse_stab_pair(host, ",5", &n, &v), -1);
    EXPECT_EQ(asm_parse_stab_pair(host, "5,", &n, &v), -1);
}

TEST(DebugInfo, TruncatedEntriesWriteNothingOrAWarning) {
    FakeDebugHost host;
    Recorder rec;
    // One recorder takes all the cut-off entries in turn, so the expected text below is the sum of
    // what they write.
    for (const char* line :
         {".stab", ".stab \n", ".stab sym", ".stab sym\n", ".stab sym S",
          ".stab sym S:", ".stab type", ".stab type\n", ".stab fstart", ".stab fend :", ".stab blk",
          ".stab blk b 1", ".stab stmt", ".stab dir", ".stab file \"unclosed"})
        rec.dbg.asm_stab(host, line);
    // Only the two empty entry words are unrecognised; the rest are known entries with
    // missing fields.
    EXPECT_EQ(host.warnings, "Unrecognized '.stab'-entry\nUnrecognized '.stab'-entry\n");
    // Known entries with missing fields leave just these four records, with the host's module name
    // and, where there is an address, zero.
    EXPECT_EQ(rec.text(),
              "SX:C:S:S:main:::00000000:\n"
              "SX:C:S:S:main:::00000000:\n"
              "SX:C:T:main:\n"
              "SX:C:T:main:\n");
}

}  // namespace
}  // namespace asmcpu12

// sel12: object modules against golden files, the command line, error cases, the linker and the
// GNU assembler as outside reference.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"
#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/sink.h"

namespace {

namespace fs = std::filesystem;

using kit::testing::read_file;
using kit::testing::write_file;

// What one run of the assembler gives back, as a shell would see it: exit code and both output
// streams.
struct Result {
    int code = 0;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Gives each test a temporary folder of its own, entered as the current one and filled with copies
// of the fixture sources. The assembler is called as a function in this process, so relative names
// in its arguments refer to that folder, and a test may overwrite or delete files without touching
// the fixtures.
class Sel12 : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp_.emplace("sel12_", kit::testing::TempDir::kEnter);
        dir_ = tmp_->path();
        // Takes the plain files alone; the folders `golden` and `gnu` beneath the fixtures are
        // read or copied by the tests that need them.
        for (const auto& e : fs::directory_iterator(KIT_FIXTURES))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir_ / e.path().filename());
    }
    void TearDown() override { tmp_.reset(); }

    // Uses fresh sinks for each call, so the texts returned belong to this run. Arguments are
    // passed as separate words, without a shell in between to strip quotes or split at blanks.
    static Result sel12(const std::vector<std::string>& args) {
        kit::StringSink out, err;
        Result r;
        r.code = sel12::sel12_main(args, out, err);
        r.out = out.text();
        r.err = err.text();
        return r;
    }
    // Assembles `source` (written as t.s12) and returns the run; the module is in t.o12.
    Result assemble(const std::string& source, std::vector<std::string> args = {}) {
        // The source name goes last because option parsing ends at the first word without '-':
        // options placed after it would be ignored.
        write_file(dir_ / "t.s12", source);
        args.push_back("t.s12");
        return sel12(args);
    }
    std::string object(const std::string& name = "t.o12") const { return read_file(dir_ / name); }
    // Files of the folder that are not fixtures.
    std::set<std::string> made_files() const {
        // Compares by name with the fixture folder. The t.s12 that assemble() writes is therefore
        // in the result too, and tests that use it have to expect it.
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (!fs::exists(fs::path(KIT_FIXTURES) / n)) out.insert(n);
        }
        return out;
    }

    // Optional so that the folder can be created in SetUp and removed in TearDown; dir_ is its
    // path and is valid between the two.
    std::optional<kit::testing::TempDir> tmp_;
    fs::path dir_;
};

// The lines of `text` that start with `prefix`.
std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
    // Keeps the order of the lines and drops their line ends. Searching backwards from position 0
    // can match at the very start only, so this is a prefix test.
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// ---- golden modules ----

TEST_F(Sel12, GoldenModules) {
    struct Case {
        const char* source;
        std::vector<std::string> options;
    };
    // The sources assembled with -g also get -d, since debug records contain the path of the
    // source; a fixed folder keeps them equal to the golden text wherever the test runs.
    const Case cases[] = {
        {"two_seg", {}},
        {"far", {}},
        {"kinds", {}},
        {"debug", {"-g", "-d", "/src"}},
        {"cout", {"-g", "-d", "/src"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(std::string(c.source) + ".s12");
        const Result r = sel12(args);
        EXPECT_EQ(r.code, 0) << c.source << "\n" << r.err;
        // The expected module is read from the fixture folder and not from a copy, and the whole
        // text is compared, so a change in the order of records shows as well.
        EXPECT_EQ(object(std::string(c.source) + ".o12"),
                  read_file(fs::path(KIT_FIXTURES) / "golden" / (std::string(c.source) + ".o12")))
            << c.source;
    }
}

// The second visit to text adds its 2 bytes at offset 40, giving a size of 42. Segment x receives
// no code and still has its record, with size 0.
TEST_F(Sel12, CodeLinesAndSegments) {
    // 40 bytes give lines of 16, 16 and 8; text continues where it stopped after data.
    Result r =
        assemble("\tds 40\n\tsegment data\n\tfcb 1\n\tsegment text\n\tfcb 1,2\n\tsegment x\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string o = object();
    EXPECT_EQ(lines_with(o, "seg:"),
              (std::vector<std::string>{"seg:text:42", "seg:data:1", "seg:x:0"}));
    const auto code = lines_with(o, "C:text");
    ASSERT_EQ(code.size(), 4u);
    // The prefix "C:text" with its tab is 7 characters, and 16 bytes take 32 hex digits.
    EXPECT_EQ(code[0].size(), 7u + 32u);
    EXPECT_EQ(code[1].size(), 7u + 32u);
    EXPECT_EQ(code[2], "C:text\t0000000000000000");
    // Returning to a segment starts a new code line, although the line before it had room for 8
    // more bytes.
    EXPECT_EQ(code[3], "C:text\t0102");
    // No exports, no relocations, no -g: none of those records.
    EXPECT_TRUE(lines_with(o, "G:").empty());
    // The prefix "R" covers both the RG and the RL records.
    EXPECT_TRUE(lines_with(o, "R").empty());
    EXPECT_TRUE(lines_with(o, "SY").empty());
    // The module ends with the line "e"; other tests use it as the sign that a module is complete.
    EXPECT_EQ(o.substr(o.size() - 2), "e\n");
}

TEST_F(Sel12, ForwardOrgKeepsItsGap) {
    Result r = assemble(
        "\timport ext\n\tldaa #1\n\torg $10\nat10:\tldd #ext\n\tldd #at10\n\torg $40\n\tsegment "
        "data\n"
        "\tfcb 7\n\torg 4\n\tfdb at10\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string o = object();
    // The last code in text ends at $16, but the later org $40 still counts and makes the size 64.
    // In data the byte at 0, the gap up to 4 and the word there give 6.
    EXPECT_EQ(lines_with(o, "seg:"), (std::vector<std::string>{"seg:text:64", "seg:data:6"}));
    // The gap is zero bytes, so the code after it stays at its offset.
    EXPECT_EQ(lines_with(o, "C:text")[0], "C:text\t86010000000000000000000000000000");
    // The second line starts at offset $10: two LDD of three bytes each, whose operand fields at
    // $11 and $14 are zero and left to the relocation records checked below.
    EXPECT_EQ(lines_with(o, "C:text")[1], "C:text\tCC0000CC000000000000000000000000");
    EXPECT_EQ(lines_with(o, "C:data")[0], "C:data\t070000000000");
    // The import is known by name and gives an RG record, while at10 gives RL records with its
    // offset $10 and its segment. The record in data shows that a field may refer to another
    // segment than its own.
    EXPECT_EQ(lines_with(o, "RG:"), (std::vector<std::string>{"RG:text:t:00000011:O:W:ext:4"}));
    EXPECT_EQ(lines_with(o, "RL:"),
              (std::vector<std::string>{"RL:text:t:00000014:O:W:00000010:text:5",
                                        "RL:data:t:00000004:O:W:00000010:text:10"}));
}

TEST_F(Sel12, PcRelativeOffsetsToOtherSegmentsAndImports) {
    // The 16-bit field keeps the addend less its distance to the end of the instruction; the P
    // record adds the target minus the field's address.
    struct Case {
        const char* source;
        const char* code;
        const char* reloc;
    };
    // In the first case the field is at offset 2 and the instruction ends at 4, so the field holds
    // 0 - 2 = $FFFE. With dat+2 the addend cancels the distance and leaves 0, and e-4 gives -4 - 2
    // = $FFFA. For BRCLR the end is 4 bytes past the start of the field, hence $FFFC; its last
    // byte $FA is the branch back over 6 bytes to the instruction itself.
    const Case cases[] = {
        {"\tsegment data\ndat:\tfdb 0,0\n\ttext\n\tldaa dat,pcr\n", "C:text\tA6FAFFFE",
         "RL:text:t:00000002:P:W:00000000:data:4"},
        {"\tsegment data\ndat:\tfdb 0,0\n\ttext\n\tldd [dat+2,pcr]\n", "C:text\tECFB0000",
         "RL:text:t:00000002:P:W:00000000:data:4"},
        {"\timport e\n\tjsr [e,pcr]\n", "C:text\t15FBFFFE", "RG:text:t:00000002:P:W:e:2"},
        {"\timport e\n\tnop\n\tstd e-4,pcr\n", "C:text\tA76CFAFFFA", "RG:text:t:00000003:P:W:e:3"},
        // Bit instructions count from the end of the offset, BRSET and BRCLR from their end.
        {"\timport e\n\tbset e,pcr,#1\n", "C:text\t0CFAFFFE01", "RG:text:t:00000002:P:W:e:2"},
        {"\timport e\n\tbrclr e,pcr,#1,*\n", "C:text\t0FFAFFFC01FA", "RG:text:t:00000002:P:W:e:2"},
    };
    for (const Case& c : cases) {
        Result r = assemble(c.source);
        EXPECT_EQ(r.code, 0) << c.source << r.err;
        const std::string o = object();
        EXPECT_EQ(lines_with(o, "C:text"), (std::vector<std::string>{c.code})) << c.source;
        // The second letter of the expected record tells which kind to collect. Comparing with a
        // list of one also fails when a second record of that kind is written.
        const char* kind = c.reloc[1] == 'L' ? "RL:" : "RG:";
        EXPECT_EQ(lines_with(o, kind), (std::vector<std::string>{c.reloc})) << c.source;
    }
    // A name that is neither defined nor imported stays an error.
    Result r = assemble("\tldaa nothere,pcr\n");
    EXPECT_EQ(r.code, 1);
}

TEST_F(Sel12, FarCallsLeaveTheirPageToTheLinker) {
    // The page byte of CALL to a relocatable address is 0 with an F record for the same symbol,
    // whatever page the source wrote; an indexed CALL keeps the page it was given.
    struct Case {
        const char* source;
        const char* code;
        std::vector<std::string> relocs;
    };
    // CALL is the opcode, two address bytes and a page byte, so the records lie at offsets 1 and
    // 3, or at 2 and 4 behind the NOP. In the second case the +2 stays in the address field while
    // the page $30 is replaced by 0. The last two cases have nothing to relocate, and their pages
    // 2 and $38 stay in the code.
    const Case cases[] = {
        {"\timport _ff\n\tcall _ff,0\n",
         "C:text\t4A000000",
         {"RG:text:t:00000001:O:W:_ff:2", "RG:text:t:00000003:F:B:_ff:2"}},
        {"\timport _ff\n\tcall _ff+2,$30\n",
         "C:text\t4A000200",
         {"RG:text:t:00000001:O:W:_ff:2", "RG:text:t:00000003:F:B:_ff:2"}},
        {"\tfarseg bank\nsub:\trtc\n\ttext\n\tnop\n\tcall sub,0\n",
         "C:text\tA74A000000",
         {"RL:text:t:00000002:O:W:00000000:bank:5", "RL:text:t:00000004:F:B:00000000:bank:5"}},
        {"\tcall 0,x,2\n", "C:text\t4B0002", {}},
        {"\tcall $8000,$38\n", "C:text\t4A800038", {}},
    };
    for (const Case& c : cases) {
        const Result r = assemble(c.source);
        EXPECT_EQ(r.code, 0) << c.source << r.err;
        const std::string o = object();
        EXPECT_EQ(lines_with(o, "C:text"), (std::vector<std::string>{c.code})) << c.source;
        // Imports and local symbols have different record kinds, so both lists are joined, RG
        // first, and compared as one; an unexpected record of either kind makes the case fail.
        std::vector<std::string> relocs = lines_with(o, "RG:");
        for (const std::string& l : lines_with(o, "RL:")) relocs.push_back(l);
        EXPECT_EQ(relocs, c.relocs) << c.source;
    }
}

TEST_F(Sel12, RefusedBranchesGetDisplacementZero) {
    const Result r = assemble(
        "\timport ext\n\tsegment data\ndat:\tnop\n\ttext\n\tbra ext\n\tbrset 0,x,#1,ext\n"
        "\tdbne a,ext\n\tdbne a,dat\n");
    // Four refused branches, four errors: the exit code is the number of errors.
    EXPECT_EQ(r.code, 4) << r.err;
    // Each branch keeps its full length with 0 as its displacement: 20 00, then 0E 00 01 00, then
    // 04 20 00 twice. Code after a refused branch thus stays at the offset it would have had.
    EXPECT_EQ(lines_with(object(), "C:text"),
              (std::vector<std::string>{"C:text\t20000E000100042000042000"}));
}

TEST_F(Sel12, LabelsMayEndInAColon) {
    // The colon belongs to no name: constants, data labels and code labels alike.
    const Result r = assemble(
        "K:\tequ 5\nS: set 6\n\texport DT\n\tsegment data\nDT:\tfcb K\n\ttext\nL:\tldd #K\n"
        "\tldx #S\n\tldy #DT\n\tbra L\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string o = object();
    // The constants 5 and 6 appear in the code directly, the address of DT is a zero field for the
    // linker, and BRA at offset 9 goes back from 11 to 0, which is $F5. A colon taken into a name
    // would have left these operands undefined.
    EXPECT_EQ(lines_with(o, "C:"),
              (std::vector<std::string>{"C:text\tCC0005CE0006CD000020F5", "C:data\t05"}));
    // The export was written without the colon and must still find the label that has one.
    EXPECT_EQ(lines_with(o, "G:"), (std::vector<std::string>{"G:data:t:00000000:DT"}));
}

TEST_F(Sel12, IncludedFilesAreDebugSourcesOfTheirOwn) {
    // An included file has its own module (main.inc beside main.s12 keeps its extension in the
    // name), its own line numbers, and its functions; static data has its segment and offset.
    fs::create_directory(dir_ / "src");
    // The included code follows main's JSR (3 bytes) and RTS (1 byte), so sub starts at offset 4,
    // its RTS is at 7 and sub_end is 8.
    write_file(dir_ / "src/main.inc", "sub:\tldd #1\n\trts\nsub_end:\n\tfunction sub, sub_end\n");
    write_file(dir_ / "src/main.s12",
               "\texport main\n\ttext\nmain:\tjsr sub\n\trts\nmain_end:\n\tinclude \"main.inc\"\n"
               "\tfunction main, main_end\n\tsegment data\nval:\tfdb 5\ntab:\tfcb 1,2,3\n");
    Result r = sel12({"-g", "src/main.s12"});
    EXPECT_EQ(r.code, 0) << r.err;
    std::string o = object("main.o12");
    const std::string inc = (dir_ / "src/main.inc").string();
    // The main source appears as it was given on the command line, the included one with its full
    // path.
    EXPECT_EQ(lines_with(o, "SY:A:M"),
              (std::vector<std::string>{"SY:A:M:main$src/main.s12", "SY:A:M:main_inc$" + inc}));
    // Line numbers start again at 1 in the included file, while the offsets run on in the same
    // text segment.
    EXPECT_EQ(lines_with(o, "SY:A:X"),
              (std::vector<std::string>{"SY:A:X:main:3:text:0", "SY:A:X:main:4:text:3",
                                        "SY:A:X:main_inc:1:text:4", "SY:A:X:main_inc:2:text:7"}));
    EXPECT_NE(o.find("SY:A:F:main_inc:text:sub:00000004:1\nSY:A:E:main_inc:text:sub:8:3\n"),
              std::string::npos)
        << o;
    EXPECT_NE(o.find("SY:A:F:main:text:main:00000000:3\nSY:A:E:main:text:main:4:5\n"),
              std::string::npos)
        << o;
    // tab lies behind the two bytes of val and so has offset 2. The two items also get different
    // types, one for the three bytes and one for the single word.
    EXPECT_NE(o.find("SY:C:S:S:main:data:tab:00000002:(typ16-main)\n"), std::string::npos) << o;
    EXPECT_NE(o.find("SY:C:S:S:main:data:val:00000000:(typ6)\n"), std::string::npos) << o;

    // With -d the included file is looked for in that folder too.
    r = sel12({"-g", "-d", "/dbg", "src/main.s12"});
    EXPECT_EQ(
        lines_with(object("main.o12"), "SY:A:M"),
        (std::vector<std::string>{"SY:A:M:main$/dbg/main.s12", "SY:A:M:main_inc$/dbg/main.inc"}));
}

TEST_F(Sel12, SymbolTableOverflowIsFatal) {
    std::string source;
    for (int i = 0; i <= kasm::kSymbolChunk * kasm::kMaxSymbolChunks; ++i)
        source += "l" + std::to_string(i) + ":\n";
    const Result r = assemble(source, {"-L"});
    EXPECT_EQ(r.code, sel12::kFatalExit);
    EXPECT_NE(r.err.find("(40001): fatal error: (F1010) Symbol table overflow\n"),
              std::string::npos)
        << r.err.substr(0, 400);
    EXPECT_EQ(r.out, "");  // no summary
    // Neither the module nor the listing asked for with -L may remain after a fatal error; the one
    // new file is the source written by the test.
    EXPECT_EQ(made_files(), std::set<std::string>{"t.s12"});
}

// ---- the command line ----

// ---- the command line ----

TEST(Sel12Options, Table) {
    // A case gives the arguments, a check on the parsed options and the exact text of the
    // messages. A function is used for the check so that a case can look at the few fields it is
    // about.
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const sel12::Options&)> check;
        std::string message;
    };
    using O = sel12::Options;
    const Case cases[] = {
        {{"-L", "-S", "-w", "-g", "-e", "f.s12"},
         [](const O& o) {
             return o.listing && o.symtab && o.warnings && o.debug && o.make_extern &&
                    o.source == "f.s12";
         },
         ""},
        {{"-o", "out.o12", "f.s12"}, [](const O& o) { return o.object_name == "out.o12"; }, ""},
        {{"-o\"my out.o12\"", "f.s12"},
         [](const O& o) { return o.object_name == "my out.o12"; },
         ""},
        {{"-d", "\"c:/src\"", "-r", "main.c", "f.s12"},
         [](const O& o) { return o.source_dir == "c:/src" && o.real_source == "main.c"; },
         ""},
        {{"-d\"dir\"", "-r\"x.c\"", "f"},
         [](const O& o) { return o.source_dir == "dir" && o.real_source == "x.c"; },
         ""},
        {{"-D", "ONE", "-DTWO", "f"},
         [](const O& o) {
             // Both ways of writing the value, as a separate word or joined to the letter, add to
             // the same list in the order given.
             return o.defines == std::vector<std::string>{"ONE", "TWO"};
         },
         ""},
        {{"-I", "inc", "-Iother", "-I", "\"\"", "f"},
         [](const O& o) {
             // The third -I has a quoted empty value; it is dropped and does not become an empty
             // entry in the list.
             return o.include_paths == std::vector<std::string>{"inc", "other"};
         },
         ""},
        {{"-A", "a.c", "f"}, [](const O& o) { return o.c_array == "a.c"; }, ""},
        // Each argument is one value, blanks and apostrophes included.
        {{"-o", "my dir/it's.o12", "-d", "/a b", "-I", "in c", "my dir/it's.s12"},
         [](const O& o) {
             // Blanks and apostrophes stay in the value because they are not separators here:
             // quoting is left to the shell that made the argument list.
             return o.object_name == "my dir/it's.o12" && o.source_dir == "/a b" &&
                    o.include_paths == std::vector<std::string>{"in c"} &&
                    o.source == "my dir/it's.s12";
         },
         ""},
        {{"-Cnocase", "f"}, [](const O& o) { return !o.case_sensitive; }, ""},
        {{"-C", "nocase", "f"}, [](const O& o) { return !o.case_sensitive; }, ""},
        {{"-C", "nopure", "f"}, [](const O& o) { return !o.pure; }, ""},
        {{"-Cnonative", "f"}, [](const O& o) { return !o.native && o.pure; }, ""},
        {{"-C", "dspoff", "f"},
         [](const O& o) { return o.pure && o.source == "f"; },
         "SEL12: Unknown compatibility option -C 'dspoff' is ignored.\n"},
        {{"-x", "-Lx", "f"},
         [](const O& o) { return !o.listing && o.source == "f"; },
         "SEL12: Unknown option 'x' is ignored.\nSEL12: Unknown option 'Lx' is ignored.\n"},
        // The first word without '-' is the source; the rest is ignored.
        {{"a.s12", "-L", "b.s12"},
         [](const O& o) { return o.source == "a.s12" && !o.listing; },
         ""},
        {{"\"my file.s12\""}, [](const O& o) { return o.source == "my file.s12"; }, ""},
        // A value option at the end has an empty value and no source follows.
        {{"-o"}, [](const O& o) { return o.object_name.empty() && o.source.empty(); }, ""},
    };
    // Calls the parser alone, so the files named in the cases need not exist.
    for (const Case& c : cases) {
        kit::StringSink out;
        const O o = sel12::parse_options(c.args, out);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_TRUE(c.check(o)) << shown;
        // Compared for each case, so those with an empty message also require that the parser says
        // nothing.
        EXPECT_EQ(out.text(), c.message) << shown;
    }
}

// A call without arguments asks for the usage text and succeeds, while options without a source
// end with exit code 1.
TEST_F(Sel12, UsageAndNoSource) {
    Result r = sel12({});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("SEL12 - MC68HC12 Relocating crossassembler, Version 1.6.2\n", 0), 0u);
    EXPECT_NE(r.out.find("Usage: SEL12 [ options ] file\n"), std::string::npos);
    EXPECT_NE(r.out.find("         dsnon - Turn recognition of 'native' assembler directives ON\n"),
              std::string::npos);
    // Options without a source are a mistake, not a run.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-w"}, {"-e"}, {"-L", "-o", "x.o12"}, {"-g", "--"}}) {
        r = sel12(args);
        EXPECT_EQ(r.code, 1) << args[0];
        // The two streams are joined, so the message may come on either of them but must be the
        // whole output.
        EXPECT_EQ(r.out + r.err, "SEL12: File name(s) are missing\n") << args[0];
    }
    EXPECT_TRUE(made_files().empty());
    // After "--" a source may begin with '-'.
    fs::copy_file(dir_ / "two_seg.s12", dir_ / "-n.s12");
    r = sel12({"-o", "n.o12", "--", "-n.s12"});
    EXPECT_EQ(r.code, 0) << r.out;
    // The mod: record is made from the source name and not from -o. In the module name '-' becomes
    // '_', while the file name in the record keeps it.
    EXPECT_EQ(lines_with(object("n.o12"), "mod:")[0], "mod:_n:O12:-n.o12");
}

TEST_F(Sel12, ObjectNameAndModuleName) {
    // Both forms of -o name the same file; mod: keeps the source's names.
    Result r = sel12({"-o\"x1.o12\"", "two_seg.s12"});
    EXPECT_EQ(r.code, 0);
    r = sel12({"-o", "x2.o12", "two_seg.s12"});
    EXPECT_EQ(r.code, 0);
    // The output name must not get into the module, otherwise the two texts would differ.
    EXPECT_EQ(object("x1.o12"), object("x2.o12"));
    EXPECT_EQ(lines_with(object("x1.o12"), "mod:")[0], "mod:two_seg:O12:two_seg.o12");

    // A null dbg means that the debug record of the case is not compared.
    struct Case {
        std::vector<std::string> args;
        const char* mod;
        const char* dbg;
    };
    fs::create_directories(dir_ / "src");
    write_file(dir_ / "src" / "My-File.s12", "\tnop\n");
    write_file(dir_ / "src" / "plain.s12", "\tnop\n");
    // The first case writes its path with backslashes, going up and back into the test folder, and
    // they must act as separators here as well. In the next two, -r replaces the name in the
    // records, and -d is put before it when both are given.
    const Case cases[] = {
        {{"-g", "..\\" + dir_.filename().string() + "\\src\\My-File.s12"},
         "mod:My_File:O12:My-File.o12",
         nullptr},
        {{"-g", "-r", "c:/work/main.c", "src/plain.s12"},
         "mod:main:O12:main.o12",
         "SY:A:M:main$c:/work/main.c"},
        {{"-g", "-d", "c:/src", "-r", "main.c", "src/plain.s12"},
         "mod:main:O12:main.o12",
         "SY:A:M:main$c:/src/main.c"},
        {{"-g", "-d", "/x", "src/plain.s12"},
         "mod:plain:O12:plain.o12",
         "SY:A:M:plain$/x/plain.s12"},
    };
    for (const Case& c : cases) {
        r = sel12(c.args);
        EXPECT_EQ(r.code, 0) << c.mod << r.err;
        // On this platform fs::path does not split at backslashes, so the stem is right for the
        // cases with '/' alone; the other file name is written out below.
        const std::string base = fs::path(c.args.back()).stem().string();
        // The object lands in the current directory, named after the source.
        const std::string file =
            c.args.back().find('\\') != std::string::npos ? "My-File.o12" : base + ".o12";
        // With -r main.c the file is still plain.o12: the option changes the names in the records
        // and not the name of the output.
        const std::string o = object(file);
        EXPECT_EQ(lines_with(o, "mod:")[0], c.mod);
        if (c.dbg != nullptr) {
            EXPECT_EQ(lines_with(o, "SY:A:M:")[0], c.dbg);
        }
    }
}

TEST_F(Sel12, CaseAndDefinesAndExterns) {
    // -Cnocase folds names, so Lab and LAB are one symbol.
    Result r = assemble("Lab:\tldd #LAB\n", {"-Cnocase"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The operand of the LDD at offset 0 is the field at 1, and it refers to the label at offset 0
    // of the same segment.
    EXPECT_EQ(lines_with(object(), "RL:"),
              (std::vector<std::string>{"RL:text:t:00000001:O:W:00000000:text:1"}));
    r = assemble("Lab:\tldd #LAB\n");
    // The same source without the option, to show that names are case sensitive by default.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("error: Undefined symbol 'LAB'"), std::string::npos) << r.err;
    // -D enters an absolute name; -e makes undefined names imports.
    r = assemble("\tldd #FLAG\n\tldd #other\n", {"-D", "FLAG", "-e"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Both operands are zero in the code, but for different reasons: FLAG is absolute, while
    // `other` waits for the linker. The single RG record, at offset 4, tells them apart.
    EXPECT_EQ(lines_with(object(), "C:")[0], "C:text\tCC0000CC0000");
    EXPECT_EQ(lines_with(object(), "RG:"),
              (std::vector<std::string>{"RG:text:t:00000004:O:W:other:2"}));
    // With -C nopure no directive of the tables is recognised.
    r = assemble("\tsegment data\n", {"-C", "nopure"});
    // `segment` is no longer known as a directive and is taken for an instruction.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("error: Illegal mnemonic"), std::string::npos) << r.err;
}

// ---- messages, summary and exit codes ----

TEST_F(Sel12, ErrorCases) {
    struct Case {
        const char* source;
        const char* message;
    };
    // Each message is looked up letter by letter in the error output, so a change of wording in
    // the assembler has to be made here too. The text may be the beginning of a longer message.
    const Case cases[] = {
        // Expressions the object format cannot express.
        {"lab:\tldaa #$FF&lab\n", "Non relocatable expression"},
        {"\tsegment data\ndat:\tnop\n\ttext\ncod:\tldd #cod-dat\n", "Non relocatable expression"},
        {"lab:\tldd #0-lab\n", "Non relocatable expression"},
        {"lab:\tldd #lab*2\n", "Non relocatable expression"},
        {"\timport e\nlab:\tldd #lab+e\n", "Non relocatable expression"},
        {"\timport e\n\tbra e\n", "External or undefined operand"},
        {"\tsegment data\ndat:\tnop\n\ttext\n\tdbne a,dat\n", "Illegal branch operand"},
        // Segments.
        {"\tsegment bank1\n\tfarseg bank1\n", "Unconsistent redefinition of segment 'bank1'"},
        {"\tfarseg bank1\n\tsegment bank1\n", "Segment 'bank1' is already declared 'far'"},
        {"\tsegment\n", "Directive needs a segment name"},
        {"\tfarseg ;\n", "Directive needs a segment name"},
        // One name of 127 characters, one of 130.
        {"\tsegment "
         "s123456789s123456789s123456789s123456789s123456789s123456789s123456789s123456789"
         "s123456789s123456789s123456789s123456789s123456\n",
         "Segment name "
         "'s123456789s123456789s123456789s123456789s123456789s123456789s123456789s123456789"
         "s123456789s123456789s123456789s123456789s123456' is to long (max 126 characters)"},
        {"\tfarseg f123456789f123456789f123456789f123456789f123456789f123456789f123456789f123456789"
         "f123456789f123456789f123456789f123456789f123456789\n",
         "Segment name "
         "'f123456789f123456789f123456789f123456789f123456789f123456789f123456789f123456789"
         "f123456789f123456789f123456789f123456789f123456789' is to long (max 128 characters)"},
        {"\tds 32\n\torg $10\n", "New origin will overwrite in current segment"},
        {"\torg fwd\nfwd:\tnop\n", "Forward reference"},
        // Linkage.
        {"\texport nothere\n", "Undefined global symbol"},
        {"c\tequ 5\n\texport c\n", "Constant can't be exported"},
        {"lab:\texport lab\n", "Label not allowed"},
        {"\timport 9x\n", "Illegal name for global/extern"},
        {"\timport q:zz\n", "Integer constant expected"},
        {"\timport dup\ndup:\tnop\n", "Multiple definition"},
        {"\tfunction main\nmain:\tnop\n", "Expected ',END_SYMBOL'"},
        {"\tfunction main,done\nmain:\tnop\n", "Undefined function exit symbol 'done'"},
        {"\tfile\n", "Directive needs a filename"},
        // Debug lines.
        {".stab bogus 1\n", "Unrecognized '.stab'-entry"},
    };
    // All cases run with -g, because some of them concern debug records, such as the .stab line.
    for (const Case& c : cases) {
        const Result r = assemble(c.source, {"-g"});
        // Counts the messages themselves, which have the form "(line): error: text", so that exit
        // code and summary are checked against what was really reported.
        int errors = 0;
        for (size_t at = r.err.find("): error: "); at != std::string::npos;
             at = r.err.find("): error: ", at + 1))
            ++errors;
        // A lower bound, as one mistake may lead to more than one message; the next check ties the
        // exit code to the exact number.
        EXPECT_GE(errors, 1) << c.source;
        EXPECT_EQ(r.code, errors) << c.source << r.err;
        EXPECT_NE(r.err.find(std::string("error: ") + c.message), std::string::npos)
            << c.source << r.err;
        // Without -w the summary consists of the error line alone.
        EXPECT_EQ(r.out, kit::format("-- %d error(s).\n", errors)) << c.source;
        // The module is written all the same.
        EXPECT_EQ(lines_with(object(), "mod:").size(), 1u) << c.source;
    }
}

TEST_F(Sel12, WarningsAndSummary) {
    struct Case {
        const char* source;
        std::vector<std::string> options;
        int code;
        const char* out;
    };
    // An import without a size gives a warning, so a and b count and c:4 does not. Warnings never
    // change the exit code, and without -w they are neither shown nor summed up. In the last case
    // the first LBRA ends at 40005 and would need -40005, which is outside 16 bits, while the
    // second needs exactly 30000 and passes.
    const Case cases[] = {
        {"\timport a,b\n\txref c:4\n", {"-w"}, 0, "-- 2 warning(s).\n"},
        {"\timport a,b\n\txref c:4\n", {}, 0, ""},
        {"\timport a\n\txref b:2\n\tbogus\n", {"-w"}, 1, "-- 1 error(s).\n2 warning(s).\n"},
        {"\tbogus\n\tbogus\n\tbogus\n", {}, 3, "-- 3 error(s).\n"},
        {"\tnop\n", {"-w"}, 0, ""},
        // FILE names the real source once; -r takes precedence.
        {"\tfile \"x.c\"\n\tfile \"y.c\"\n", {"-w"}, 0, "-- 1 warning(s).\n"},
        {"\tfile \"x.c\"\n", {"-w", "-r", "z.c"}, 0, "-- 1 warning(s).\n"},
        // A long branch within the segment whose distance its 16 bits wrap.
        {"st:\tnop\n\tds 40000\n\tlbra st\n\tlbra fw\n\tds 30000\nfw:\tnop\n",
         {"-w"},
         0,
         "-- 1 warning(s).\n"},
    };
    for (const Case& c : cases) {
        const Result r = assemble(c.source, c.options);
        EXPECT_EQ(r.code, c.code) << c.source;
        EXPECT_EQ(r.out, c.out) << c.source << r.err;
        // The module is written in each case, those with errors included.
        EXPECT_TRUE(fs::exists(dir_ / "t.o12"));
    }
    Result r = assemble("\tfile \"x.c\"\n\tfile \"y.c\"\n", {"-w"});
    EXPECT_NE(r.err.find("(2): warning: Defined (first) at line 1, this line is ignored"),
              std::string::npos)
        << r.err;
    // The first FILE line wins: the module is named after x.c although the source is t.s12.
    EXPECT_EQ(lines_with(object(), "mod:")[0], "mod:x:O12:x.o12");
    r = assemble("\tfile \"x.c\"\n", {"-w", "-r", "z.c"});
    EXPECT_NE(r.err.find("(1): warning: Already defined from command line, this line is ignored"),
              std::string::npos);
    // The name from the command line is used even though the FILE line is the first of its kind in
    // the source.
    EXPECT_EQ(lines_with(object(), "mod:")[0], "mod:z:O12:z.o12");
    r = assemble("st:\tnop\n\tds 40000\n\tlbra st\n", {"-w"});
    EXPECT_NE(r.err.find("(3): warning: Displacement (16-bits) truncated\n"), std::string::npos)
        << r.err;
    r = assemble("\timport buf:10, val\n", {"-w"});
    // buf has a size and val has none, so one warning is expected: the position of this message
    // and that of the last "warning:" must be the same.
    EXPECT_EQ(r.err.find("warning: Unsized import, word (2 bytes) assumed"),
              r.err.rfind("warning:"))
        << r.err;
}

TEST_F(Sel12, ErrorCountsAreClamped) {
    std::string source;
    for (int i = 0; i < 300; ++i) source += "\tbogus\n";
    const Result r = assemble(source);
    // An exit status has 8 bits, so 300 would reach the caller as 44, and 256 errors would look
    // like success. The summary still gives the real number.
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "-- 300 error(s).\n");
}

TEST_F(Sel12, FileProblemsLeaveNothingBehind) {
    Result r = sel12({"nothere.s12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "SEL12: Can't open 'nothere.s12'\n");
    // The output that fails is named, not the source.
    r = sel12({"-o", "no/such/dir/x.o12", "two_seg.s12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "SEL12: Can't open 'no/such/dir/x.o12': No such file or directory\n");
    // The C array is the output that fails here, next to a listing and a module that could be
    // written. Neither of those may stay behind, which the check of made_files() further down
    // covers.
    r = sel12({"-L", "-A", "no/such/a.c", "two_seg.s12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "SEL12: Can't open 'no/such/a.c': No such file or directory\n");
    // An output that cannot be written says why: one named like the source (by any spelling)
    // would replace it, a folder is never replaced, a FIFO without a reader would block.
    fs::create_directory(dir_ / "sub");
    // A hard link has a path of its own and no link to follow, so comparing names cannot find it;
    // the assembler has to compare the files themselves.
    fs::create_hard_link(dir_ / "two_seg.s12", dir_ / "sub" / "hard.o12");
    fs::create_symlink(dir_ / "two_seg.s12", dir_ / "sub" / "soft.o12");
    // If the assembler opened the FIFO for writing and waited for a reader, this test would hang
    // instead of failing.
    ASSERT_EQ(::mkfifo((dir_ / "sub" / "fifo.o12").c_str(), 0600), 0);
    const std::string abs = (dir_ / "two_seg.s12").string();
    // Five ways to name the source itself as output (same name, absolute path, detour through a
    // folder, hard link, symbolic link), then a folder and the FIFO. The message must repeat the
    // name as it was given.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } refused[] = {
        {{"-o", "two_seg.s12", "two_seg.s12"},
         "SEL12: Can't open 'two_seg.s12': is also an input file\n"},
        {{"-o", abs, "./two_seg.s12"}, "SEL12: Can't open '" + abs + "': is also an input file\n"},
        {{"-o", "sub/../two_seg.s12", "two_seg.s12"},
         "SEL12: Can't open 'sub/../two_seg.s12': is also an input file\n"},
        {{"-o", "sub/hard.o12", "two_seg.s12"},
         "SEL12: Can't open 'sub/hard.o12': is also an input file\n"},
        {{"-o", "sub/soft.o12", "two_seg.s12"},
         "SEL12: Can't open 'sub/soft.o12': is also an input file\n"},
        {{"-o", "sub", "two_seg.s12"}, "SEL12: Can't open 'sub': is a directory\n"},
        {{"-o", "sub/fifo.o12", "two_seg.s12"},
         "SEL12: Can't open 'sub/fifo.o12': it is a FIFO that nobody reads\n"},
    };
    for (const auto& c : refused) {
        r = sel12(c.args);
        EXPECT_EQ(r.code, 1) << c.args[1];
        EXPECT_EQ(r.out, c.out);
    }
    // The proof that no refused run has truncated or replaced its source.
    EXPECT_EQ(read_file(dir_ / "two_seg.s12"), read_file(fs::path(KIT_FIXTURES) / "two_seg.s12"));
    // The folder was made by this test and has to go before made_files() can be expected to be
    // empty.
    fs::remove_all(dir_ / "sub");
    // A device without an end: it must be refused before reading starts, since reading to its end
    // would never finish.
    r = sel12({"/dev/zero"});
    EXPECT_EQ(r.out, "SEL12: Can't open '/dev/zero': Not a regular file\n");
    EXPECT_EQ(made_files(), std::set<std::string>{});
    // A run with errors leaves its module, listing and C array, and no temporary.
    r = assemble("\tbogus\n", {"-L", "-S", "-A", "t.c"});
    EXPECT_EQ(r.code, 1);
    // Contrast to the refused runs above: errors in the source do not suppress the outputs.
    EXPECT_EQ(made_files(), (std::set<std::string>{"t.s12", "t.o12", "t.lst", "t.c"}));
    // No code was produced, so the array has its frame and no elements.
    EXPECT_EQ(read_file(dir_ / "t.c"), "const unsigned char algo[] = {\n};\n");
    const std::string lst = read_file(dir_ / "t.lst");
    EXPECT_EQ(lst.rfind("SEL12 - MC68HC12 Relocating crossassembler, Version 1.6.2", 0), 0u);
    EXPECT_NE(lst.find("\n--\tSYMBOL TABLE:\n--\tVALUE\tSYMBOL "), std::string::npos);
    // The listing names the source with its full path, although the command line gave it as t.s12.
    EXPECT_NE(lst.find("\"" + (dir_ / "t.s12").string() + "\" line 1, ERROR: Illegal mnemonic\n"),
              std::string::npos)
        << lst;
    // The listing carries its own count of errors, besides the summary on standard output.
    EXPECT_NE(lst.find("\n\n****** Total Errors: 1\n"), std::string::npos);
}

// Sources with bytes changed, spans cut or inserted and lines doubled, dropped or swapped: every
// run ends with an exit code, leaves no temporary, and a clean run leaves a whole module.
TEST_F(Sel12, MutatedSourcesEndCleanly) {
    // Three working sources as starting points, so that a mutation often leaves enough valid text
    // to get past the first lines.
    const std::string seeds[] = {read_file(dir_ / "two_seg.s12"), read_file(dir_ / "kinds.s12"),
                                 read_file(dir_ / "far.s12")};
    // The seed is fixed, so the same sources are made on each run; the characters are those that
    // mean something in operands, such as prefixes, operators, brackets, digits and register
    // names.
    kit::testing::Mutator mutate(4242, " \t\n,#$%'\"()[]+-*:;.0123456789xyXYpcrPCR");
    const int runs = kit::testing::mutation_runs();
    for (int i = 0; i < runs; ++i) {
        const std::string text = mutate(seeds[static_cast<size_t>(i) % std::size(seeds)]);
        // Removes the module of the previous run. Otherwise the check for a complete module could
        // pass on an old file.
        fs::remove(dir_ / "t.o12");
        const Result r = assemble(text, {"-g", "-L"});
        // The seed and the number of the run are printed because both are needed to find the
        // source again. A crash would end the test program itself, as the assembler runs inside
        // it.
        ASSERT_GE(r.code, 0) << "seed " << mutate.seed() << " run " << i;
        ASSERT_LE(r.code, 255);
        // Only runs without errors are held to a complete module; for the others it is enough that
        // the exit code is in range and that no unknown file is left.
        if (r.code == 0) {
            const std::string o = object();
            EXPECT_TRUE(o.size() >= 2 && o.substr(o.size() - 2) == "e\n")
                << "seed " << mutate.seed() << " run " << i << "\n"
                << text;
        }
        // Any other name would be a temporary file that the assembler did not remove or rename.
        for (const std::string& f : made_files())
            EXPECT_TRUE(f == "t.s12" || f == "t.o12" || f == "t.lst")
                << f << " left by run " << i << " of seed " << mutate.seed();
    }
}

// With -S and no -L there is no listing to hold the table, so it goes to standard output. `two`
// has the value 1 because NOP is one byte long.
TEST_F(Sel12, SymbolTableOnStandardOutput) {
    const Result r = assemble("one:\tnop\ntwo:\tnop\n", {"-S"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "\n--\tSYMBOL TABLE:\n--\tVALUE   \tSYMBOL \n\t0000\tone\n\t0001\ttwo\n");
}

// ---- outside references ----

int run_command(const std::string& cmd) {
    // The result is a wait status and has to be unpacked; -1 stands for a command that did not
    // exit by itself.
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST_F(Sel12, LinksWithTrl) {
    // Runs the built program and not the linker class, so it is skipped where that program was not
    // built.
    const fs::path trl = fs::path(KIT_BINARY_DIR) / "apps" / "trl";
    if (!fs::exists(trl)) GTEST_SKIP() << "trl not built";
    // Supplies the two names that two_seg imports, one in text and one in data, so that both kinds
    // of segment are joined from two modules.
    write_file(dir_ / "lib.s12",
               "\texport ext_fn, buf\next_fn:\trts\n\tsegment data\nbuf:\tds 10\n");
    ASSERT_EQ(sel12({"two_seg.s12"}).code, 0);
    ASSERT_EQ(sel12({"lib.s12"}).code, 0);
    ASSERT_EQ(
        run_command(trl.string() + " -R text:0xC000 -R data:0x1000 -o t.s19 two_seg.o12 lib.o12"
                                   " >trl.out 2>trl.err"),
        0)
        << read_file(dir_ / "trl.err");
    const std::string s19 = read_file(dir_ / "t.s19");
    // ldd #table+4, jsr ext_fn, ldx #buf, ldaa value, lbra other, bra start, dbne, fdb start,ext_fn
    EXPECT_NE(s19.find("C000CC100416C01ACE100EB6100818200009"
                       "20EE0430FDC000C01A3D"),
              std::string::npos)
        << s19;
    // table, value = table
    EXPECT_NE(s19.find("1000010203040506070810000000000000"), std::string::npos) << s19;
}

// The bytes and relocation offsets of one section in `objdump -dr` output.
struct Section {
    // Both members use offsets from the start of the section as keys, the same offsets as in the
    // relocation records of a sel12 module.
    std::map<uint32_t, uint8_t> bytes;
    std::set<uint32_t> relocs;
};

Section parse_objdump(const std::string& text) {
    // Reads two kinds of lines: an instruction, with its offset and bytes in pairs of hex digits
    // each followed by a blank, and a relocation, with three tabs, an offset and a type. Other
    // lines match neither pattern and are passed over.
    Section s;
    const std::regex insn(R"(^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+))");
    const std::regex reloc(R"(^\t\t\t([0-9a-f]+): (R_\S+))");
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, reloc)) {
            const std::string type = m[2];
            // These two types mark places for the relaxation of the GNU linker and describe no
            // field to be filled in, so sel12 has no record to match them.
            if (type != "R_M68HC12_RL_JUMP" && type != "R_M68HC12_RL_GROUP")
                s.relocs.insert(std::stoul(m[1], nullptr, 16));
        } else if (std::regex_search(l, m, insn)) {
            // Each line gives its own offset, so an instruction that objdump spreads over two
            // lines is put together correctly.
            uint32_t at = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
            std::istringstream bytes(m[2].str());
            for (std::string b; bytes >> b;)
                s.bytes[at++] = static_cast<uint8_t>(std::stoul(b, nullptr, 16));
        }
    }
    return s;
}

TEST_F(Sel12, GnuAssemblerReference) {
    if (run_command("m68hc11-as --version >/dev/null 2>&1") != 0 ||
        run_command("m68hc11-objdump --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU 68HC1x binutils not installed";
    // These sources lie in a folder of the fixtures that SetUp does not copy. They are one program
    // in two syntaxes and have to be changed together.
    fs::copy_file(fs::path(KIT_FIXTURES) / "gnu" / "prog.s12", dir_ / "prog.s12");
    fs::copy_file(fs::path(KIT_FIXTURES) / "gnu" / "prog.s", dir_ / "prog.s");
    ASSERT_EQ(run_command("m68hc11-as -m68hcs12 -o prog.o prog.s"), 0);
    ASSERT_EQ(run_command("m68hc11-objdump -dr -j .text prog.o >prog.dump"), 0);
    const Section gnu = parse_objdump(read_file(dir_ / "prog.dump"));
    const Result r = sel12({"prog.s12"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string o = object("prog.o12");
    // Joins the code lines into one array whose index is the offset in text; the hex digits start
    // at column 7, behind "C:text" and its tab.
    std::vector<uint8_t> ours;
    for (const std::string& l : lines_with(o, "C:text\t"))
        for (size_t i = 7; i + 1 < l.size(); i += 2)
            ours.push_back(static_cast<uint8_t>(std::stoul(l.substr(i, 2), nullptr, 16)));
    // Relocation fields: offset and size of every RL/RG record of text.
    std::set<uint32_t> offsets;
    std::set<uint32_t> field_bytes;
    for (const char* prefix : {"RL:text:", "RG:text:"})
        for (const std::string& l : lines_with(o, prefix)) {
            // In "RL:text:t:00000014:O:W:..." the search from column 8 finds the colon at 9; the
            // eight digits of the offset start one further, and the size letter is 12 after that
            // colon, at 21.
            const uint32_t at =
                static_cast<uint32_t>(std::stoul(l.substr(l.find(':', 8) + 1, 8), nullptr, 16));
            const char size = l[l.find(':', 8) + 12];
            offsets.insert(at);
            // B is one byte and W two; any other letter is taken as four bytes.
            for (int i = 0; i < (size == 'B' ? 1 : size == 'W' ? 2 : 4); ++i)
                field_bytes.insert(at + static_cast<uint32_t>(i));
        }
    // Both tools must relocate at the same places, even though the contents of those fields are
    // not compared below.
    EXPECT_EQ(offsets, gnu.relocs);
    // An ASSERT, because the loop below looks up each of our offsets in the GNU map, and at()
    // throws for one that is missing.
    ASSERT_EQ(ours.size(), gnu.bytes.size());
    for (uint32_t i = 0; i < ours.size(); ++i) {
        if (field_bytes.count(i)) continue;  // the two tools put different addends there
        EXPECT_EQ(ours[i], gnu.bytes.at(i)) << "at offset " << i;
    }
}

}  // namespace

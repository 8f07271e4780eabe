// The assembly output: golden files for data, shared strings and segments, and -g debug lines;
// constants and float bits; the line writers; data-only output assembled by sel12.
#include "ccomp/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ccomp/sld.h"
#include "tests/ccomp/cc_fixture.h"

namespace {

// Compiles fixture NAME.c with `options`; the FILE line names the source by its base name.
cctest::Run compile_fixture(const std::string& name, const std::vector<std::string>& options) {
    // The folder name comes from test_stem(), and DataOnlyFileWithSel12 rebuilds it with the same
    // expression to find the files written here, so both places must change together.
    std::string dir = cctest::test_stem() + "_dir";  // one folder per test: tests run in parallel
    std::filesystem::create_directories(dir);
    // The source is copied into the test's folder, so the .i and .s files land beside the copy and
    // the fixture folder is only read. A rerun finds the copy from the previous run already there,
    // and without overwrite_existing copy_file would throw on it.
    std::string c_path = dir + "/" + name + ".c";
    std::filesystem::copy_file(std::string(KIT_FIXTURES) + "/" + name + ".c", c_path,
                               std::filesystem::copy_options::overwrite_existing);
    // This default result is what the caller gets when the preprocessor fails. ADD_FAILURE has
    // already marked the test as failed by then, but the caller goes on with its own checks.
    cctest::Run r;
    if (!cctest::preprocess(c_path, dir + "/" + name + ".i")) {
        ADD_FAILURE() << "cpp failed on " << name;
        return r;
    }
    // The caller's options go first, then the input, then the output, the order used by each
    // run_args call in these tests.
    std::vector<std::string> args = options;
    args.push_back(dir + "/" + name + ".i");
    args.push_back(dir + "/" + name + ".s");
    r = cctest::run_args(args);
    // The assembly text is read back from the .s file and stored in the result, because
    // expect_golden compares r.asm_text.
    r.asm_text = cctest::read_file(dir + "/" + name + ".s");
    // The FILE line holds the path the source was compiled under, which contains the test's
    // folder. It is cut to the base name, for example to "gdata.c", so that the golden file does
    // not depend on where the test ran. Only the text in memory changes, and the .s file on disk
    // keeps the full path. When the line is not found the text stays as it is.
    std::string file_line = "\tFILE\t\"" + c_path + "\"\n";
    size_t at = r.asm_text.find(file_line);
    if (at != std::string::npos)
        r.asm_text.replace(at, file_line.size(), "\tFILE\t\"" + name + ".c\"\n");
    return r;
}

// With KIT_UPDATE_GOLDEN in the environment the golden file is first overwritten with the new
// output, so the comparison below then compares the output with itself. Only the presence of the
// variable counts, so even an empty value triggers the rewrite.
void expect_golden(const std::string& name, const cctest::Run& r) {
    std::string golden = std::string(KIT_FIXTURES) + "/" + name + ".s";
    if (std::getenv("KIT_UPDATE_GOLDEN")) cctest::write_file(golden, r.asm_text);
    EXPECT_EQ(r.asm_text, cctest::read_file(golden)) << name;
}

// The name does three jobs: it selects the .c fixture, selects the .s golden file and becomes the
// suffix of the test name. It must therefore be unique and consist of letters, digits and
// underscores, as GoogleTest demands.
struct GoldenCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> messages;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of GoldenCase. It makes a failure show the case name instead of a dump of the object's bytes.
void PrintTo(const GoldenCase& k, std::ostream* os) { *os << k.name; }

// The messages are compared as a complete list in order. An empty list therefore claims that the
// compiler said nothing, and an added warning fails the case as surely as a lost one.
const GoldenCase kGolden[] = {
    {"gdata",
     {"-w6"},
     {"(14) Warning: Incomplete initialization", "(19) Warning: Incomplete initialization"}},
    {"gshare", {}, {}},
    {"gdebug", {"-g"}, {}},
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

// The three checks are EXPECTs, so one run reports a bad exit code, a changed message list and a
// changed text together.
TEST_P(Golden, MatchesFile) {
    const GoldenCase& k = GetParam();
    cctest::Run r = compile_fixture(k.name, k.options);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.messages(), k.messages);
    expect_golden(k.name, r);
}

INSTANTIATE_TEST_SUITE_P(Files, Golden, ::testing::ValuesIn(kGolden),
                         [](const auto& info) { return std::string(info.param.name); });

// Data-only output is a complete module for the relocating assembler.
TEST(OutputAssembles, DataOnlyFileWithSel12) {
    std::string sel12 = std::string(KIT_BINARY_DIR) + "/apps/sel12";
    if (!std::filesystem::exists(sel12)) GTEST_SKIP() << "sel12 not built";
    cctest::Run r = compile_fixture("gdata", {"-g"});
    // This is the folder that compile_fixture has just filled, so gdata.s is already in it.
    std::string dir = cctest::test_stem() + "_dir";
    std::string obj = dir + "/gdata.o12";
    // An object left by an earlier run could satisfy the checks below even if the assembler wrote
    // nothing this time, so it is removed first.
    std::filesystem::remove(obj);
    // The command changes into the folder first, so the relative file names resolve there. Both
    // output streams go to gdata.sel, which is then used as the failure text.
    std::string cmd = "cd \"" + dir + "\" && \"" + sel12 + "\" -e -g gdata.s > gdata.sel 2>&1";
    int rc = std::system(cmd.c_str());
    std::string log = cctest::read_file(dir + "/gdata.sel");
    EXPECT_EQ(rc, 0) << log;
    // Leaving out the first letter lets one search match both "Error" and "error".
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    std::string module = cctest::read_file(obj);
    EXPECT_NE(module.find("G:data:gdata:"), std::string::npos) << module;
    EXPECT_NE(module.find("SY:"), std::string::npos) << module;
}

}  // namespace

namespace {

// A compiler context without a command line, for calling the output functions directly. Members
// are initialised in the order they are declared: io is built from err and out, and c from io, so
// this order must be kept. The type setup runs in the constructor, before a test can make its
// first node.
struct Unit {
    kit::StringSink err, out;
    ccomp::CcIo io{err, out, nullptr, {}};
    ccomp::Cc c{io};
    Unit() { ccomp::cc_types_setup(c); }
    // Makes a node without children. Tests fill in the name, the float value or the subtrees
    // afterwards. The default size of 2 matters for constants, since the size decides how many
    // digits stringconst pads to.
    ccomp::ExprNode* node(int op, int32_t value = 0, int size = 2) {
        ccomp::ExprNode* n = ccomp::cc_make_node(c, op, nullptr, nullptr);
        n->value = value;
        n->size = size;
        return n;
    }
};

// Checks the two writers of constant operands side by side: putconst appends to the context's
// output, stringconst to a string given by the caller. They differ in padding: 10 is "$0A" from
// the first but "$000A" from the second, and 100000 with size 4 is "$186A0" against "$000186A0".
TEST(OutputConstants, OperandText) {
    Unit u;
    auto name = [&](const char* text) {
        ccomp::ExprNode* n = u.node(ccomp::OP_GLOBAL);
        n->name = text;
        return n;
    };
    struct Case {
        ccomp::ExprNode* node;
        const char* put;
        const char* str;
    };
    ccomp::ExprNode* f = u.node(ccomp::OP_FCONST);
    f->fvalue = 1.0;
    ccomp::ExprNode* sum = u.node(ccomp::OP_ADD);
    sum->left = name("x");
    sum->right = u.node(ccomp::OP_ICONST, 4);
    ccomp::ExprNode* neg = u.node(ccomp::OP_NEG);
    neg->left = u.node(ccomp::OP_LABEL, 3);
    // The small values 5 and -9 stay decimal, while 10 and -10 are already hexadecimal. The
    // negative one is cut to its two bytes: 0x10000 - 10 = 0xFFF6. A plain name gets a leading
    // underscore, whereas a name that starts with a dot loses the dot and gets none.
    const Case cases[] = {
        {u.node(ccomp::OP_ICONST, 5), "5", "5"},
        {u.node(ccomp::OP_ICONST, -9), "-9", "-9"},
        {u.node(ccomp::OP_ICONST, 10), "$0A", "$000A"},
        {u.node(ccomp::OP_ICONST, -10), "$FFF6", "$FFF6"},
        {u.node(ccomp::OP_ICONST, 100000, 4), "$186A0", "$000186A0"},
        {f, "$3F800000", "$3F800000"},
        {u.node(ccomp::OP_LABEL, 7), "_7", "_7"},
        {name("main"), "_main", "_main"},
        {name(".mulu32"), "mulu32", "mulu32"},
        {sum, "_x+4", "_x+4"},
        {neg, "-_3", "-_3"},
    };
    for (const Case& k : cases) {
        // putconst appends, so the output is emptied to leave just the text of this case.
        u.c.out.clear();
        ccomp::putconst(u.c, k.node);
        EXPECT_EQ(u.c.out, k.put);
        std::string s;
        ccomp::stringconst(u.c, s, k.node);
        EXPECT_EQ(s, k.str);
    }
    // This must come before the next call, which reports an error on purpose. It shows that none
    // of the operands in the table caused a message.
    EXPECT_EQ(u.err.text(), "");
    u.c.out.clear();
    // A product is not an operand that putconst can write. It reports an internal error and
    // returns, so the test can continue.
    ccomp::putconst(u.c, u.node(ccomp::OP_MUL));
    EXPECT_NE(u.err.text().find("Internal Error (CI 4282)"), std::string::npos);
    u.c.out.clear();
    // A null node produces a visible marker in the output instead of being dereferenced.
    ccomp::putconst(u.c, nullptr);
    EXPECT_EQ(u.c.out, " putconst(NULL) ");
}

// The target's float bits are IEEE single precision: compare with Python's packing.
TEST(OutputConstants, FloatBitsMatchPython) {
    const double values[] = {1.0,        0.5,    -2.5,    3.14159,    0.1,
                             1e-10,      1e30,   -1e30,   123456.789, 65535.0,
                             1.99999999, 3.4e38, 1.2e-38, 7.0e-3,     -123.456};
    // Seventeen significant digits are enough to carry a double through text unchanged, so Python
    // converts exactly the same values. The comma after the last one is legal in a Python list.
    std::string list;
    for (double v : values) list += kit::format("%.17g,", v);
    std::string out = cctest::test_stem() + ".txt";
    // The line break inside the quoted program is needed because Python does not accept a for
    // statement after another statement on the same line. Packing as '>f' and unpacking the same
    // bytes as '>I' gives the bit pattern. struct.pack raises an error for a finite value too
    // large for a float, so the values here stay in range and overflow is left to FloatBitsEdges.
    std::string cmd = "python3 -c \"import struct\nfor v in [" + list +
                      "]: print('%08X' % struct.unpack('>I', struct.pack('>f', v))[0])\" > \"" +
                      out + "\" 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "python3 not available";
    std::istringstream in(cctest::read_file(out));
    for (double v : values) {
        std::string want;
        // The script prints one line per value in list order, so the two sequences advance
        // together. The ASSERT stops at a missing line, because comparing with an empty string
        // would tell nothing.
        ASSERT_TRUE(std::getline(in, want)) << v;
        EXPECT_EQ(kit::format("%08X", ccomp::cc_float_bits(v)), want) << kit::format("%.17g", v);
    }
}

TEST(OutputConstants, FloatBitsEdges) {
    struct Case {
        double value;
        uint32_t bits;
    };
    // The smallest subnormal is 2^-149, about 1.4e-45, and 1e-45 is more than half of it, so it
    // rounds up to 1. For the ties, 1 + 2^-24 lies halfway between mantissas 0 and 1 and goes to
    // 0, and 1 + 3*2^-24 lies between 1 and 2 and goes to 2. Likewise 16777217 is 2^24 + 1 and
    // falls back to 2^24.
    const Case cases[] = {
        {0.0, 0},
        {-0.0, 0x80000000u},  // the sign of zero is kept
        {1e-45, 1},           // subnormals are kept
        {1e39, 0x7F800000u},
        {-1e39, 0xFF800000u},  // overflow is infinity, not a NaN
        {HUGE_VAL, 0x7F800000u},
        {0x1.fffffefffffffp127, 0x7F7FFFFFu},  // below the half-way point to 2^128
        {0x1.ffffffp127, 0x7F800000u},
        {std::nan(""), 0x7FC00000u},
        {1.0 + 1.0 / 16777216.0, 0x3F800000u},  // a tie rounds to even
        {1.0 + 3.0 / 16777216.0, 0x3F800002u},
        {16777217.0, 0x4B800000u},
    };
    // The bits are compared as integers, because as floating-point values 0.0 equals -0.0 and a
    // NaN does not even equal itself.
    for (const Case& k : cases)
        EXPECT_EQ(ccomp::cc_float_bits(k.value), k.bits) << kit::format("%g", k.value);
}

TEST(OutputStrings, QuotableBytes) {
    struct Case {
        std::string bytes;
        bool quotable;
        const char* text;
    };
    // The six control bytes become a backslash and a letter. Note that \t stands for byte 0x0B
    // here, while a real tab, 0x09, cannot be quoted at all. Quotes, plus signs and bytes above
    // 0x7F also make the whole string unquotable.
    const Case cases[] = {
        {"Hello, world%", true, "Hello, world%"},
        {"a-b.c_d", true, "a-b.c_d"},
        {std::string("\x04\x08\n\x0b\x0c\r", 6), true, "\\d\\b\\n\\t\\f\\r"},
        {"a\tb", false, ""},
        {"say \"hi\"", false, ""},
        {"caf\xc3\xa9", false, ""},
        {"a+b", false, ""},
    };
    for (const Case& k : cases) {
        std::string text;
        bool q = ccomp::cc_escape_fcs(k.bytes.data(), static_cast<int>(k.bytes.size()), text);
        EXPECT_EQ(q, k.quotable) << k.bytes;
        // The text is compared only for a quotable string, so this test promises nothing about
        // what is left in it after a refusal.
        if (q) {
            EXPECT_EQ(text, k.text);
        }
    }
}

// Lines that would not fit the writer's line are bounded; long strings fall back to bytes.
TEST(OutputStrings, LongTextStaysWithinLines) {
    // Three writes share one output: a string of 600 bytes, a line of 2000 characters and the line
    // end. They are then checked together, line by line.
    Unit u;
    std::string letters(600, 'x');
    ccomp::cc_out_string(u.c, 9, letters.data(), static_cast<int>(letters.size()));
    ccomp::cc_out_line(u.c, "%s", std::string(2000, 'y').c_str());
    ccomp::cc_end_line(u.c);
    std::istringstream in(u.c.out);
    std::string line;
    size_t longest = 0, fcb_bytes = 0;
    while (std::getline(in, line)) {
        longest = std::max(longest, line.size());
        // A line of n bytes has n - 1 commas, so "$1,$2,$3" counts as two commas plus one. The sum
        // over the lines shows that splitting the string lost no byte.
        if (line.rfind("\tFCB\t", 0) == 0)
            fcb_bytes += static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
    }
    // The exact value matters: no line is longer than 511 characters, and at least one reaches
    // that length, so the long text is cut at the limit and not dropped.
    EXPECT_EQ(longest, 511u);
    EXPECT_EQ(fcb_bytes, 601u);  // the bytes and the terminating zero
    EXPECT_NE(u.c.out.find("_9: \n"), std::string::npos);

    // A string of 1025 bytes is refused: an internal error is reported, and a line naming the
    // label is left in the output.
    std::string huge(1025, 'z');
    ccomp::cc_out_string(u.c, 10, huge.data(), static_cast<int>(huge.size()));
    EXPECT_NE(u.c.out.find("CI100000 label/str/size:\t\"10 "), std::string::npos);
    EXPECT_NE(u.err.text().find("Internal Error (CI 100000)"), std::string::npos);
}

TEST(OutputStrings, IdenticalLiteralsShareALabel) {
    Unit u;
    int a = ccomp::cc_add_string(u.c, "abc", 3);
    int b = ccomp::cc_add_string(u.c, "abd", 3);
    int c = ccomp::cc_add_string(u.c, "ab", 2);
    EXPECT_EQ(ccomp::cc_add_string(u.c, "abc", 3), a);
    EXPECT_EQ(ccomp::cc_add_string(u.c, "ab", 2), c);
    EXPECT_NE(a, b);
    ccomp::cc_flush_strings(u.c);
    EXPECT_EQ(ccomp::cc_add_string(u.c, "abd", 3), b);  // still one label after a flush
    // a function name owned by its __func__ symbol is never shared, either way
    ccomp::SymbolRecord owner{};
    // Passing an owner always makes a new label here: it differs from the shared one, and a second
    // call with the same owner differs again. The last check shows the other direction, where a
    // plain "abc" still finds the first label and not the owned one.
    const int own = ccomp::cc_add_string(u.c, "abc", 3, &owner);
    EXPECT_NE(own, a);
    EXPECT_NE(ccomp::cc_add_string(u.c, "abc", 3, &owner), own);
    EXPECT_EQ(ccomp::cc_add_string(u.c, "abc", 3), a);
}

TEST(OutputDebug, ModuleNames) {
    Unit u;
    // Both kinds of slash end a folder name, the name stops at its first dot, so "a.b.c" gives
    // "a", and a hyphen or a space becomes an underscore.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\src\\my-file.c", "my_file"}, {"a.b.c", "a"}, {"/w/x/main.c", "main"}, {" ", "_"}};
    for (const auto& [path, name] : cases) {
        ccomp::cc_sld_module_name(u.c, path);
        EXPECT_EQ(u.c.sld.module, name) << path;
    }
}

}  // namespace

namespace {

struct TypeLineCase {
    const char* name;
    const char* source;
    // Each line is looked up on its own, so a case says nothing about the order of its lines or
    // about other lines in the output.
    std::vector<std::string> lines;  // lines of the -g output
};

void PrintTo(const TypeLineCase& k, std::ostream* os) { *os << k.name; }

// The numbers follow from the source. Three longs make an array of 12 bytes, written A (12)(typ1).
// A bit-field type holds unit size, width and position, so hi, 5 bits wide at bit 3, is B (2,5:3),
// but its member line puts the position first: (0,3:5). In pointers_share_by_tag the struct takes
// number 16 and its pointer 17, and both variables refer to 17.
const TypeLineCase kTypeLines[] = {
    {"function_pointer",
     "int (*fp)(int);\n",
     {".stab sym G:fp:_fp:(typ16-m)", ".stab type  typ16-m * (typ14) "}},
    {"unnamed_struct",
     "struct { char a; } s;\n",
     {".stab type  typ16-m Z (1)S {\\", "a:(0):(typ3);\\", "}"}},
    {"union_with_tag",
     "union u { char a; long b; } v;\n",
     {".stab type  typ16-m Z (4)U u {\\", "b:(0):(typ1);\\"}},
    {"bit_fields",
     "struct b { unsigned lo : 3; unsigned hi : 5; } v;\n",
     {".stab type  typ16-m B (2,3:0)", ".stab type  typ17-m B (2,5:3)", "lo:(0,0:3):(typ16-m);\\",
      "hi:(0,3:5):(typ17-m);\\"}},
    {"pointers_share_by_tag",
     "struct t { int a; } *p; struct t *q;\n",
     {".stab sym G:p:_p:(typ17-m)", ".stab sym G:q:_q:(typ17-m)",
      ".stab type  typ17-m a *(typ16-m)"}},
    {"arrays_share_by_shape",
     "long a[3]; long b[3]; char c[3];\n",
     {".stab sym G:b:_b:(typ16-m)", ".stab sym G:c:_c:(typ17-m)",
      ".stab type  typ16-m A (12)(typ1)", ".stab type  typ17-m A (3)(typ3)"}},
    {"static_and_global",
     "static unsigned char k = 1; unsigned long g2;\n",
     {".stab sym S:k:_1:(typ4)", ".stab sym G:g2:_g2:(typ2)"}},
    {"enumeration", "enum e { A, B } x;\n", {".stab type  typ16-m e (2)"}},
    {"nomangle_function",
     "__nomangle int raw(void) { return 1; }\n",
     {".stab fstart raw:1", ".stab fend raw:1", "raw:"}},
};

class TypeLines : public ::testing::TestWithParam<TypeLineCase> {};

TEST_P(TypeLines, Written) {
    const TypeLineCase& k = GetParam();
    std::string dir = cctest::test_stem() + "_dir";
    std::filesystem::create_directories(dir);
    // The file must be called m.c, because the expected lines carry that module name, as in
    // typ16-m.
    cctest::write_file(dir + "/m.c", k.source);
    ASSERT_TRUE(cctest::preprocess(dir + "/m.c", dir + "/m.i"));
    cctest::Run r = cctest::run_args({"-g", dir + "/m.i", dir + "/m.s"});
    r.asm_text = cctest::read_file(dir + "/m.s");
    EXPECT_EQ(r.exit, 0) << r.err;
    for (const std::string& line : k.lines)
        EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.asm_text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeLines, ::testing::ValuesIn(kTypeLines),
                         [](const auto& info) { return std::string(info.param.name); });

// The debug type table grows with the file: neither types nor functions past any count lose
// their lines or their code.
TEST(TypeLinesLimit, LargeFilesKeepEveryTypeAndFunction) {
    // Each struct has a tag of its own, so no two can share a type. Numbering starts at 16 for the
    // first struct, which gives s389 the number 16 + 389 = 405 expected below.
    std::string source;
    for (int i = 0; i < 390; ++i) source += kit::format("struct s%d { char c; } v%d;\n", i, i);
    for (int i = 0; i < 500; ++i)
        source += kit::format("int f%d(int a) { return a + %d; }\n", i, i);
    cctest::Run r = cctest::compile(source, {"-g"});
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(r.err.find("Internal Error"), std::string::npos) << r.err;
    EXPECT_TRUE(r.has_line(
        ".stab type  typ405-TypeLinesLimit_LargeFilesKeepEveryTypeAndFunction Z (1)S s389 {\\"))
        << r.asm_text.substr(r.asm_text.size() > 2000 ? r.asm_text.size() - 2000 : 0);
    EXPECT_TRUE(r.has_line("_f499:"));
    size_t returns = 0;
    // The search resumes one character after each match, so it always moves on. Each function has
    // a single return, hence 500 matches for 500 functions.
    for (size_t at = 0; (at = r.asm_text.find("\tRTS\n", at)) != std::string::npos; ++at) ++returns;
    EXPECT_EQ(returns, 500u);
}

}  // namespace

namespace {

struct InitCase {
    const char* name;
    const char* source;
    std::vector<std::string> messages;
    std::vector<std::string> lines;  // lines of the output
};

void PrintTo(const InitCase& k, std::ostream* os) { *os << k.name; }

// Some values need working out. In the shared unit 1 + (3 << 3) + (4 << 8) = 0x419, and 0xABC <<
// 20 plus 0x12345 is 0xABC12345. Twelve ints take 24 bytes, two of them written, which leaves 22,
// or $16, to reserve. Surplus values are dropped and the data is still written: {{1, 2, 3}, {4,
// 5}} gives 1,2,4,5, so the 3 does not move into the next row.
const InitCase kInits[] = {
    {"too_many_elements",
     "int c[2] = {1, 2, 3};",
     {"(1) Error: Too many initializers"},
     {"\tFDB\t$1,$2", "\tEXPORT\t_c\t[r,4]"}},
    {"too_many_members",
     "struct { char a; } s = {1, 2};",
     {"(1) Error: Too many initializers"},
     {"\tFCB\t$1"}},
    {"trailing_comma_fills_silently", "int a[3] = {1, 2,};", {}, {"\tFDB\t$1,$2", "\tFCB\t$0,$0"}},
    {"string_filling_the_array", "char e[3] = \"abc\";", {}, {"\tFCB\t$61,$62,$63"}},
    {"string_too_long",
     "char e[2] = \"abc\";",
     {"(1) Error: Too many initializers"},
     {"\tFCB\t$61,$62"}},
    {"zero_run_is_one_reservation",
     "char r[2147483647] = {1}; int w[12] = {2};",
     {"(1) Warning: Incomplete initialization", "(1) Warning: Incomplete initialization"},
     {"\tFCB\t$1", "\tRMB\t$7FFFFFFE", "\tFDB\t$2", "\tRMB\t$16"}},
    {"short_zero_run_stays_bytes",
     "char q[4] = {1};",
     {"(1) Warning: Incomplete initialization"},
     {"\tFCB\t$1,$0,$0,$0"}},
    {"scalar_in_braces", "int v = {7};", {}, {"_v:\t\tFDB\t\t$7"}},
    {"tentative_then_initialised", "int x; int x = 5;", {}, {"_x:\t\tFDB\t\t$5"}},
    {"initialised_then_tentative", "int y = 6; int y;", {}, {"_y:\t\tFDB\t\t$6"}},
    {"two_initialised_definitions",
     "int x = 4; int x = 5;",
     {"(1) Error: Illegal redeclaration of 'x'"},
     {"_x:\t\tFDB\t\t$4"}},
    {"tentative_without_value_at_the_end",
     "int w; int (*fp)(int w) = 0;",
     {"(1) Warning: Redefinition of 'w' hides earlier declaration"},
     {"_w:\tRMB\t$2"}},
    {"non_constant_address", "int x; int *p = &x + x;", {"(1) Error: Syntax error"}, {}},
    {"integer_as_address", "char *p = (char *)0x1000;", {}, {"_p:\t\tFDB\t$1000"}},
    {"element_address", "int a[5]; int *q = &a[3];", {}, {"_q:\t\tFDB\t_a+6"}},
    {"string_address_offset",
     "char *r = \"xyz\" + 1;",
     {},
     {"_r:\t\tFDB\t_1+1", "_1:\tFCS\t\"xyz\""}},
    {"function_address", "int g(void); int (*fn)(void) = g;", {}, {"_fn:\t\tFDB\t_g"}},
    {"negative_long", "long n = -2;", {}, {"\tFQB\t$FFFFFFFE"}},
    {"float_elements", "float fa[2] = {1.5, 2};", {}, {"\tFQB\t$3FC00000", "\tFQB\t$40000000"}},
    {"nested_braces",
     "struct T { int a[2]; char c; } t = {{1}, 2};",
     {"(1) Warning: Incomplete initialization"},
     {"\tFDB\t$1", "\tFCB\t$0,$0,$2"}},
    {"flat_list_for_nested",
     "struct T { int a[2]; char c; } t = {1, 2, 3};",
     {},
     {"\tFDB\t$1,$2", "\tFCB\t$3"}},
    {"bit_fields_share_their_unit",
     "struct { unsigned a : 3; unsigned b : 5; unsigned c : 8; int i; } b = {1, 3, 4, 5};\n"
     "struct { unsigned long d : 20, e : 12; } l = {0x12345, 0xABC};",
     {},
     {"\tFDB\t$419,$5", "\tFQB\t$ABC12345"}},
    {"elided_braces_2d",
     "int a[2][2] = {1, 2, 3};",
     {"(1) Warning: Incomplete initialization"},
     {"\tFDB\t$1,$2,$3", "\tFCB\t$0,$0"}},
    {"structs_in_array_without_braces",
     "struct P { char c; int i; } sp[] = {1, 2, 3, 4}; int n = sizeof sp;",
     {},
     {"\tFCB\t$1", "\tFDB\t$2", "\tFCB\t$3", "\tFDB\t$4", "_n:\t\tFDB\t\t$6"}},
    {"partial_braces_warn_once",
     "int m[2][3] = {{1}, 2, 3};",
     {"(1) Warning: Incomplete initialization"},
     {"\tFDB\t$1", "\tFCB\t$0,$0,$0,$0", "\tFDB\t$2,$3"}},
    {"too_many_in_an_inner_list",
     "int t[2][2] = {{1, 2, 3}, {4, 5}}; int after = 2;",
     {"(1) Error: Too many initializers"},
     {"\tFDB\t$1,$2,$4,$5", "_after:\t\tFDB\t\t$2"}},
    {"missing_close_brace",
     "int a[2] = {1, 2;\nint after = 2;",
     {"(1) Error: '}' expected"},
     {"\tFDB\t$1,$2", "_after:\t\tFDB\t\t$2"}},
    {"aggregate_without_braces", "int a[2] = 5;", {"(1) Error: Illegal initialization"}, {}},
    {"string_in_braces", "char s[] = {\"ab\"};", {}, {"\tFCB\t$61,$62,$0"}},
    {"automatic_struct_from_another_type",
     "struct S { int a; }; struct T { long b; };\n"
     "int f(struct T t) { struct S s = t; int after = 1; return s.a + after; }",
     {"(2) Error: Illegal initialization"},
     {}},
    {"constants_after_an_error_are_not_refused",
     "int f(void) { return 1 +; }\nint a[2] = {-1, 2 + 3};\nint *p = &a[1];",
     {"(1) Error: Identifier expected"},
     {}},
    {"static_needs_constants",
     "int f(void) { int x = 1;\nstatic int *p[1] = {&x};\nstatic int k[1] = {x}; return 0; }",
     {"(2) Error: Syntax error", "(3) Error: Constant expression expected"},
     {}},
    {"const_goes_to_rodata",
     "const char cc = 1; char dc = 2;",
     {},
     {"\tSEGMENT\trodata", "_cc:\tFCB\t$1", "\tEXPORT\t_cc\t[a,1]", "\tSEGMENT\tdata"}},
};

class Init : public ::testing::TestWithParam<InitCase> {};

TEST_P(Init, DataAndMessages) {
    const InitCase& k = GetParam();
    // All cases run with -w6, so an empty message list means silence at that setting, as for the
    // trailing comma. The exit code is not checked, because many cases are meant to end in an
    // error.
    cctest::Run r = cctest::compile(std::string(k.source) + "\n", {"-w6"});
    EXPECT_EQ(r.messages(), k.messages);
    for (const std::string& line : k.lines)
        EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.asm_text;
}

INSTANTIATE_TEST_SUITE_P(Cases, Init, ::testing::ValuesIn(kInits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

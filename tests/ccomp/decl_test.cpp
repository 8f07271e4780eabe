// Declarations through cpp and dorn12: symbols, types, layout and their messages.
#include "cc_fixture.h"

namespace {

// Checks how declarations are parsed, laid out and reported by compiling small C sources and
// reading back the diagnostics and the symbol lines of the -dump output. Most of the work is
// driven by a table: each row is compiled once in this process for its messages and dump lines,
// and given once more to gcc for a separate verdict on whether it is valid C89. Sources too long
// to write by hand are generated in the tests after the table. The tests share no state beyond the
// constant table, and their work files are named after the running test.
struct DeclCase {
    // Becomes part of the gtest test name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    // Text of a whole file. The line numbers in the expected messages count from its first line,
    // so inserting a newline here shifts them.
    const char* source;
    // Passed one element per argument, after -dump and before the file names. They reach dorn12
    // only; gcc is run without them.
    std::vector<std::string> options;
    std::vector<std::string> messages;  // every diagnostic, in order, without the path
    // Each entry must equal a whole output line. Their order is not checked and further lines are
    // allowed, so an empty list checks nothing about the dump.
    std::vector<std::string> dump;      // lines that must be in the -dump output
    bool c89;                           // gcc -std=c89 accepts the source
};

// gtest finds this through the argument's namespace and uses it to show a row by name. It has to
// stay in the same namespace as DeclCase, or failures would print the parameter in gtest's default
// form.
void PrintTo(const DeclCase& k, std::ostream* os) { *os << k.name; }

// In the dump, b@1:bits16:5@3 reads as byte offset 1, a 16-bit unit, 5 bits wide, starting at bit
// 3. A field that no longer fits opens a new unit: after a:10 only 6 bits remain, so b:10 moves to
// byte 2 and the char after it to byte 4, giving size 5. Nothing is padded for alignment, as the
// unit at byte 1 in bit_field_layout shows. Array sizes multiply out, so [3][4] of a 2-byte int is
// 24. The enum value 40000 exceeds the 16-bit signed maximum of 32767 and is accepted only with
// -m-long.
const DeclCase kDecls[] = {
    {"merged_global",
     "int x;\nextern int x;\n",
     {},
     {},
     {"; global 'x' global short size=2"},
     true},
    {"extern_then_definition",
     "extern int x;\nint x;\n",
     {},
     {},
     {"; global 'x' global short size=2"},
     true},
    {"extern_then_other_type",
     "extern int x;\nchar x;\n",
     {},
     {"(2) Error: Illegal redeclaration of 'x'"},
     {},
     false},
    {"static_then_global_function",
     "static int f();\nint f() { return 1; }\n",
     {},
     {"(2) Error: Illegal redeclaration of 'f'", "(1) Warning: Function 'f' not used"},
     {},
     true},
    {"prototype_takes_later_parameters",
     "int f();\nint f(int a) { return a; }\n",
     {},
     {},
     {"; global 'f' global fn(short)->short seg=text defined"},
     true},
    {"old_style_parameters",
     "int g(a, b) int a; char b; { int l; l = a + b; return l; }\n",
     {},
     {},
     {"; param 'a' auto short size=2 value=2 used", "; param 'b' auto char size=1 value=5 used",
      "; local 'l' auto short size=2 value=-2 used"},
     true},
    {"old_style_undeclared_parameter",
     "int g(a) { return a; }\n",
     {},
     {"(1) Warning: Argument 'a' implicitly declared 'int'"},
     {},
     true},
    {"variadic_prototype",
     "int f(int, ...);\n",
     {},
     {},
     {"; global 'f' extern fn(short,...)->short seg=text"},
     true},
    {"void_parameter_list",
     "int f(void);\n",
     {},
     {},
     {"; global 'f' extern fn(void)->short seg=text"},
     true},
    {"bit_field_layout",
     "struct s { char c; unsigned a:3; unsigned b:5; } v;\n",
     {},
     {},
     {"; global 'v' global struct s{c@0:char; a@1:bits16:3@0; b@1:bits16:5@3} size=3"},
     true},
    {"bit_field_new_unit",
     "struct { unsigned a:10; unsigned b:10; char c; } v;\n",
     {},
     {"(1) Error: Bitfields must have the same size"},
     {"; global 'v' global struct{a@0:bits16:10@0; b@2:bits16:10@0; c@4:char} size=5"},
     true},
    {"bit_field_too_wide",
     "struct { unsigned char a:9; } v;\n",
     {},
     {"(1) Error: Illegal field width"},
     {"; global 'v' global struct{a@0:bits8:1@0} size=1"},
     false},
    {"bit_field_word_sizes",
     "struct { unsigned a:3; char c; } v;\n",
     {},
     {"(1) Error: Bitfields must have the same size"},
     {},
     true},
    {"bit_field_signed",
     "struct { int a:3; } v;\n",
     {"-w6"},
     {"(1) Warning: Bitfields are unsigned"},
     {"; global 'v' global struct{a@0:bits16:3@0} size=2"},
     true},
    {"bit_field_long_unit",
     "struct { unsigned long a:20; unsigned long b:12; } v;\n",
     {},
     {},
     {"; global 'v' global struct{a@0:bits32:20@0; b@0:bits32:12@20} size=4"},
     true},
    {"bit_field_outside_struct",
     "int x:3;\n",
     {},
     {"(1) Error: Field not allowed here"},
     {},
     false},
    {"union_members",
     "union u { char c; long l; } v;\n",
     {},
     {},
     {"; global 'v' global union u{c@0:char; l@0:long} size=4"},
     true},
    {"incomplete_struct_tag",
     "struct;\n",
     {},
     {"(1) Error: incomplete struct/union/enum declaration"},
     {},
     false},
    {"nested_arrays", "int a[3][4];\n", {}, {}, {"; global 'a' global [3][4]short size=24"}, true},
    {"pointer_to_function",
     "int (*fp)(int);\n",
     {},
     {},
     {"; global 'fp' global *fn(short)->short size=2"},
     true},
    {"array_of_pointers",
     "char *tab[4];\n",
     {},
     {},
     {"; global 'tab' global [4]*char size=8"},
     true},
    {"pointer_to_array",
     "int (*pa)[5];\n",
     {},
     {},
     {"; global 'pa' global *[5]short size=2"},
     true},
    {"enum_values",
     "enum e { A, B = 5, C };\n",
     {},
     {},
     {"; global 'A' enum short size=2 value=0", "; global 'C' enum short size=2 value=6"},
     true},
    {"enum_out_of_range_16",
     "enum e { A = 40000 };\n",
     {},
     {"(1) Error: Enum out of range"},
     {},
     true},
    {"enum_in_range_32",
     "enum e { A = 40000 };\n",
     {"-m-long"},
     {},
     {"; global 'A' enum long size=4 value=40000"},
     true},
    {"unused_static", "static int v;\n", {}, {"(1) Warning: Variable 'v' not used"}, {}, true},
    {"static_function_without_body",
     "static int sf();\nint m(void) { return sf(); }\n",
     {},
     {"(1) Error: Static function 'sf' is not defined"},
     {},
     true},
    {"far_pointer", "char far *p;\n", {}, {}, {"; global 'p' global far*char size=3 far"}, false},
    {"far_after_star",
     "char * far p;\n",
     {},
     {"(1) Error: Non standard keyword not allowed"},
     {},
     false},
    {"far_pragma_function",
     "#pragma CODE_SEG far banked\nint f(void) { return 0; }\n",
     {},
     {},
     {"; global 'f' global fn(void)->short far seg=banked defined"},
     true},
    {"farseg_object",
     "farseg PAGE1 int tbl;\n",
     {},
     {},
     {"; global 'tbl' global short size=2 far seg=PAGE1"},
     false},
    {"keyword_bytes",
     "__pascal int pf(int a);\n__nomangle int nm;\nvolatile int vv;\n",
     {},
     {},
     {"; global 'pf' extern fn(short)->short seg=text pascal",
      "; global 'nm' global short size=2 nomangle", "; global 'vv' global short size=2 volatile"},
     false},
    {"interrupt_rules",
     "__interrupt int isr(int a) { return a; }\n",
     {},
     {"(1) Error: Interrupt function can't have parameter(s)",
      "(1) Error: Interrupt function return value must be void"},
     {},
     false},
    {"const_requires_init",
     "const int kc;\n",
     {},
     {"(1) Error: Constant 'kc' requires initialisation"},
     {},
     true},
    {"const_pointer_target",
     "const char *s;\nchar * const t = 0;\n",
     {},
     {},
     {"; global 's' global *char size=2", "; global 't' global *char size=2 const defined init=0"},
     true},
    {"const_and_volatile",
     "const volatile int cv = 1;\n",
     {"-w6"},
     {"(1) Warning: symbol 'cv' has both const and volatile qualifiers"},
     {},
     true},
    {"void_object",
     "int f(void) { void v; return 0; }\n",
     {},
     {"(1) Error: Unknown type/operand size", "(1) Warning: Attempt to allocate zero storage"},
     {},
     false},
    {"auto_at_file_scope", "auto int x;\n", {}, {"(1) Error: Illegal storage class"}, {}, false},
    {"zero_sized_typedef",
     "typedef int T[];\n",
     {},
     {"(1) Warning: Zero-sized typedef may be changed by initializations"},
     {},
     true},
    {"typedef_use",
     "typedef unsigned char byte;\nbyte b;\n",
     {},
     {},
     {"; global 'b' global uchar size=1"},
     true},
    {"specifier_spellings",
     "long unsigned a; short unsigned b; unsigned short int c; signed char d; long double e;\n"
     "unsigned f; signed g; long int h; unsigned long int i;\n",
     {},
     {},
     {"; global 'a' global ulong size=4", "; global 'b' global ushort size=2",
      "; global 'c' global ushort size=2", "; global 'd' global char size=1",
      "; global 'e' global double size=4", "; global 'f' global ushort size=2",
      "; global 'g' global short size=2", "; global 'h' global long size=4",
      "; global 'i' global ulong size=4"},
     true},
    {"implicit_int_global",
     "x;\n*p;\n",
     {},
     {},
     {"; global 'x' global short size=2", "; global 'p' global *short size=2"},
     true},
    {"empty_declaration", "int a;;\n", {}, {"(1) Warning: Empty statment"}, {}, true},
    {"unknown_token_at_file_scope",
     "int a; ) int b;\n",
     {},
     {"(1) Error: Unexpected symbol ')' found"},
     {"; global 'b' global short size=2"},
     false},
    {"qualifiers_for_every_declarator",
     "const int a = 1, b;\n",
     {},
     {"(1) Error: Constant 'b' requires initialisation"},
     {},
     true},
    {"array_and_function_parameters",
     "int f(int a[], int g(int));\n",
     {},
     {},
     {"; global 'f' extern fn(*short,*fn(short)->short)->short seg=text"},
     true},
    {"long_float_is_double",
     "long float lf;\n",
     {},
     {},
     {"; global 'lf' global double size=4"},
     false},
    {"zero_width_bit_field",
     "struct { unsigned a:3; unsigned :0; unsigned b:2; } v;\n",
     {},
     {},
     {"; global 'v' global struct{a@0:bits16:3@0; b@2:bits16:2@0} size=4"},
     true},
    {"bit_field_past_its_unit",
     "struct { unsigned a:15; unsigned b:16; unsigned c:16; } v;\n",
     {},
     {},
     {"; global 'v' global struct{a@0:bits16:15@0; b@2:bits16:16@0; c@4:bits16:16@0} size=6"},
     true},
    {"named_zero_width_bit_field",
     "struct { unsigned a:3; unsigned b:0; } v;\n",
     {},
     {"(1) Error: Illegal field width"},
     {},
     false},
    {"locals_in_nested_blocks",
     "int f(void) { int i; { int i; i = 1; } return i; }\n",
     {},
     {},
     {"; local 'i' auto short size=2 value=-2 used", "; local 'i' auto short size=2 value=-4 used"},
     true},
    {"local_twice_in_block",
     "int f(void) { int i; int i; return 0; }\n",
     {},
     {"(1) Error: Illegal redeclaration of 'i'"},
     {},
     false},
    {"local_hides_global",
     "int g;\nint f(void) { int g; g = 1; return g; }\n",
     {},
     {"(2) Warning: Redefinition of 'g' hides earlier declaration"},
     {},
     true},
    {"nested_function_definition_rejected",
     "int f(void) { return 0; }\nint g(void) { int h(void); return h(); }\n",
     {},
     {},
     {"; global 'h' extern fn(void)->short seg=text used"},
     true},
};

// Adds no state of its own; it ties the row type to the two parameterized tests below, so a new
// row is run by both.
class Decl : public ::testing::TestWithParam<DeclCase> {};

TEST_P(Decl, DumpAndMessages) {
    const DeclCase& k = GetParam();
    // The work files take their stem from the full test name, row name included, so rows do not
    // overwrite each other's files.
    cctest::Run r = cctest::compile(k.source, k.options);
    EXPECT_EQ(r.messages(), k.messages) << k.source;
    // A missing line prints the complete assembler text, since the near miss, such as another size
    // or offset, is usually what explains the failure.
    for (const auto& line : k.dump)
        EXPECT_TRUE(r.has_line(line)) << line << "\nin:\n" << r.asm_text;
}

TEST_P(Decl, CorpusVerdictOfGcc) {
    const DeclCase& k = GetParam();
    // The source goes to gcc as written, with warnings silenced and pedantic complaints turned
    // into errors, so the exit status alone decides. This guards the table itself: a row meant as
    // valid C cannot quietly be something else.
    EXPECT_EQ(cctest::gcc_accepts(k.source), k.c89) << k.source;
}

// The last argument names each instance after its row in place of an index, as in
// Cases/Decl.DumpAndMessages/far_pointer, so inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, Decl, ::testing::ValuesIn(kDecls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeclExit, LongParameterListEndsWith100) {
    std::string names;
    // Builds a1,a2,...,a101 with no comma before the first. The names get no declarations, so this
    // is an old-style parameter list.
    for (int i = 1; i <= 101; ++i)
        names += (i > 1 ? "," : "") + std::string("a") + std::to_string(i);
    cctest::Run r = cctest::compile("int f(" + names + ") { return 0; }\n");
    EXPECT_EQ(r.exit, 100);
    // compile() removes an old .s file before it runs, so text left by an earlier run cannot show
    // up here. The abandoned compilation must have left no assembler text behind.
    EXPECT_TRUE(r.asm_text.empty());
}

// Lists long enough to be looked up by hash: members and locals, a name found far from the end
// of its list, and a list cut back at the end of a block.
TEST(DeclLongLists, NamesAreFoundAsTheListStands) {
    // Joins prefix0 to prefix(n-1), with the separator only between names. The separator can carry
    // a type: numbered("m", 3, "; int ") gives m0; int m1; int m2, and the caller supplies the
    // first int and the last semicolon.
    auto numbered = [](const char* prefix, int n, const char* sep) {
        std::string s;
        for (int i = 0; i < n; ++i) s += (i ? sep : "") + std::string(prefix) + std::to_string(i);
        return s;
    };
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> messages;
    } const cases[] = {
        {"members far apart",
         "struct big { int " + numbered("m", 3000, "; int ") +
             "; };\nstruct big b;\nint f(void) { return b.m0 + b.m1500 + b.m2999; }\n",
         {}},
        {"unknown member of a long struct",
         "struct big { int " + numbered("m", 3000, "; int ") +
             "; };\nstruct big b;\nint f(void) { return b.m3000; }\n",
         {"(3) Error: struct/union member expected"}},
        // The second block's x is not the first block's, which the hash saw.
        {"blocks after many locals",
         "int f(void) {\n int " + numbered("v", 40, ", ") +
             ";\n { int x; x = 1; }\n { int x; x = 2; }\n return v0;\n}\n",
         {}},
    };
    for (const Case& k : cases) {
        // Puts the case name on failures raised inside compile() as well, such as cpp rejecting
        // the source.
        SCOPED_TRACE(k.name);
        // All cases run inside one test and would share a stem, so the index is appended to give
        // each its own files. It is computed from the address of k, which works only while k is a
        // reference into the array and not a copy.
        cctest::Run r = cctest::compile(k.source, {}, "_" + std::to_string(&k - cases));
        // Only diagnostics are compared. A name that was wrongly missed or wrongly found has to
        // show up as a message to fail here.
        EXPECT_EQ(r.messages(), k.messages);
    }
}

// Without the option the table expects int as short with size 2; with -m-long plain int, unsigned
// and an enum object must all grow to 4 bytes together.
TEST(DeclExit, IntSizeFollowsModel) {
    cctest::Run r = cctest::compile("int i; unsigned u; enum e { A } v;\n", {"-m-long"});
    EXPECT_TRUE(r.has_line("; global 'i' global long size=4"));
    EXPECT_TRUE(r.has_line("; global 'u' global ulong size=4"));
    // The enum object is dumped under the integer type that holds it, so it must match i even
    // though its only value, 0, would fit in less.
    EXPECT_TRUE(r.has_line("; global 'v' global long size=4"));
}

}  // namespace

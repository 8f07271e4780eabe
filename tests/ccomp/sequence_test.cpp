// The code sequences of operators and assignments: a C snippet compiled alone, the instruction
// lines of its function in order.
#include <cctype>
#include <set>
#include <sstream>

#include "cc_fixture.h"
#include "tests/ccomp/backend/dual_asm.h"

namespace {

struct Sequence {
    const char* name;
    const char* source;  // defines f
    std::vector<std::string> options;
    std::vector<std::string> lines;  // instructions of f, in order, without the label
};

void PrintTo(const Sequence& k, std::ostream* os) { *os << k.name; }

const Sequence kSequences[] = {
    {"bitfield_constant_clears_then_sets",
     "struct B { unsigned a : 3; unsigned b : 3; } s;\nvoid f(void) { s.b = 5; }\n",
     {},
     {"\tBCLR\t_s+1,#0x38", "\tBSET\t_s+1,#0x28", "\tRTS"}},
    {"bitfield_all_ones_only_sets",
     "struct B { unsigned a : 3; unsigned c : 6; } s;\nvoid f(void) { s.c = 63; }\n",
     {},
     {"\tBSET\t_s,#0x01", "\tBSET\t_s+1,#0xF8", "\tRTS"}},
    {"bitfield_zero_only_clears",
     "struct B { unsigned char x : 2; unsigned char y : 5; } s;\nvoid f(void) { s.y = 0; }\n",
     {},
     {"\tBCLR\t_s,#0x7C", "\tRTS"}},
    {"bitfield_behind_a_pointer",
     "struct B { unsigned a : 4; unsigned b : 4; };\nvoid f(struct B *p) { p->b = 3; }\n",
     {},
     {"\tLDX\t2,SP", "\tBCLR\t1,X,#0xF0", "\tBSET\t1,X,#0x30", "\tRTS"}},
    {"bitfield_value_is_the_stored_field",
     "struct B { unsigned a : 3; } s;\nint f(void) { return s.a = 9; }\n",
     {},
     {"\tBCLR\t_s+1,#0x07", "\tBSET\t_s+1,#0x01", "\tLDD\t#1", "\tRTS"}},
    {"byte_copy_through_two_pointers",
     "void f(char *p, const char *q) { *p++ = *q++; }\n",
     {},
     {"\tLDX\t4,SP", "\tLDY\t2,SP", "\tMOVB\t1,X+,1,Y+", "\tSTX\t4,SP", "\tSTY\t2,SP", "\tRTS"}},
    {"word_copy_through_global_pointers",
     "short *d, *s;\nvoid f(void) { *d++ = *s++; }\n",
     {},
     {"\tLDX\t_s", "\tLDY\t_d", "\tMOVW\t2,X+,2,Y+", "\tSTX\t_s", "\tSTY\t_d", "\tRTS"}},
    {"element_through_a_pointer_variable",
     "short *pp;\nshort f(void) { return pp[-3]; }\n",
     {},
     {"\tLDX\t_pp", "\tLDD\t-6,X", "\tRTS"}},
    {"member_through_a_parameter",
     "struct S { short a, b; };\nvoid f(struct S *p) { p->b = 3; }\n",
     {},
     {"\tLDX\t2,SP", "\tLDD\t#3", "\tSTD\t2,X", "\tRTS"}},
    // address arithmetic under a dereference, and post-increment reads
    {"local_array_by_index_is_d_plus_x",
     "short f(short i) { short a[4]; a[1] = 1; return a[i]; }\n",
     {},
     {"\tLEAS\t-8,SP", "\tLDD\t#1", "\tSTD\t2,SP", "\tLDD\t10,SP", "\tLSLD", "\tLEAX\t0,SP",
      "\tLDD\tD,X", "\tLEAS\t8,SP", "\tRTS"}},
    {"global_array_by_index_has_the_symbol_as_offset",
     "short g[4];\nshort f(short i) { return g[i]; }\n",
     {},
     {"\tLDD\t2,SP", "\tLSLD", "\tTFR\tD,X", "\tLDD\t_g,X", "\tRTS"}},
    {"member_of_a_global_array_element",
     "struct S { short a, b; } s[4];\nshort f(short i) { return s[i].b; }\n",
     {},
     {"\tLDD\t2,SP", "\tLSLD", "\tLSLD", "\tTFR\tD,X", "\tLDD\t_s+2,X", "\tRTS"}},
    {"long_element_adds_the_symbol_once",
     "long l[4];\nlong f(short i) { return l[i]; }\n",
     {},
     {"\tLDD\t2,SP", "\tLSLD", "\tLSLD", "\tADDD\t#_l", "\tTFR\tD,X", "\tLDY\t0,X", "\tLDD\t2,X",
      "\tRTS"}},
    {"element_through_a_pointer_to_pointer",
     "short f(short **pp) { return (*pp)[3]; }\n",
     {},
     {"\tLDX\t[2,SP]", "\tLDD\t6,X", "\tRTS"}},
    {"pointer_minus_constant_is_a_negative_offset",
     "short f(short *p) { return *(p - 2); }\n",
     {},
     {"\tLDX\t2,SP", "\tLDD\t-4,X", "\tRTS"}},
    {"word_read_through_post_increment",
     "short f(short *p) { return *p++; }\n",
     {},
     {"\tLDX\t2,SP", "\tLDD\t2,X+", "\tSTX\t2,SP", "\tRTS"}},
    {"byte_read_through_post_decrement",
     "char f(char *p) { return *p--; }\n",
     {},
     {"\tLDX\t2,SP", "\tLDAB\t1,X-", "\tSTX\t2,SP", "\tRTS"}},
    {"long_read_through_post_increment",
     "long f(long *p) { return *p++; }\n",
     {},
     {"\tLDX\t2,SP", "\tLDY\t0,X", "\tLDD\t2,X", "\tLEAX\t4,X", "\tSTX\t2,SP", "\tRTS"}},
    {"byte_plus_one_is_inc",
     "char c;\nvoid f(void) { c += 1; --c; }\n",
     {},
     {"\tINC\t_c", "\tDEC\t_c", "\tRTS"}},
    {"word_increment_hcs12x",
     "short s;\nvoid f(void) { s++; }\n",
     {"-m-12x"},
     {"\tINCW\t_s", "\tRTS"}},
    {"word_decrement_value_used_hcs12x",
     "unsigned short u;\nunsigned short f(void) { return u--; }\n",
     {"-m-12x"},
     {"\tLDD\t_u", "\tDECW\t_u", "\tRTS"}},
    {"member_plus_parameter_in_place",
     "struct P { short a, b; };\nvoid f(struct P *p, short x) { p->b += x; }\n",
     {},
     {"\tLDX\t2,SP", "\tLDD\t2,X", "\tADDD\t4,SP", "\tSTD\t2,X", "\tRTS"}},
    {"member_minus_product_parks_the_product",
     "struct P { short a, b; };\nvoid f(struct P *p, short x) { p->b -= x * 3; }\n",
     {},
     {"\tLEAS\t-2,SP", "\tLDY\t#3", "\tLDD\t6,SP", "\tEMUL", "\tSTD\t0,SP", "\tLDX\t4,SP",
      "\tLDD\t2,X", "\tSUBD\t0,SP", "\tSTD\t2,X", "\tLEAS\t2,SP", "\tRTS"}},
    {"member_and_sum_combines_with_the_destination",
     "short g;\nstruct P { short a, b; };\nvoid f(struct P *p) { p->b &= g + 1; }\n",
     {},
     {"\tLDD\t_g", "\tADDD\t#1", "\tLDX\t2,SP", "\tANDA\t2,X", "\tANDB\t3,X", "\tSTD\t2,X",
      "\tRTS"}},
    {"word_and_through_a_pointer_uses_x",
     "short w;\nvoid f(short *p) { *p &= w + 0x7F0; }\n",
     {},
     {"\tLDD\t_w", "\tADDD\t#$7F0", "\tLDX\t2,SP", "\tANDA\t0,X", "\tANDB\t1,X", "\tSTD\t0,X",
      "\tRTS"}},
    {"byte_member_eor_constant",
     "struct P { short a; char k; };\nvoid f(struct P *p) { p->k ^= 5; }\n",
     {},
     {"\tLDX\t2,SP", "\tLDAB\t2,X", "\tEORB\t#$05", "\tSTAB\t2,X", "\tRTS"}},
    {"byte_through_post_incremented_pointer_once",
     "char *q;\nvoid f(void) { *q++ += 1; }\n",
     {},
     {"\tLEAS\t-2,SP", "\tLDX\t_q", "\tTFR\tX,D", "\tINX", "\tSTX\t_q", "\tSTD\t0,SP",
      "\tINC\t[0,SP]", "\tLEAS\t2,SP", "\tRTS"}},
    {"word_minus_two_steps_y",
     "short s;\nvoid f(void) { s -= 2; }\n",
     {},
     {"\tLDY\t_s", "\tDEY", "\tDEY", "\tSTY\t_s", "\tRTS"}},
    {"word_plus_constant",
     "short s;\nvoid f(void) { s += 300; }\n",
     {},
     {"\tLDY\t_s", "\tLEAY\t$12C,Y", "\tSTY\t_s", "\tRTS"}},
    {"word_plus_constant_value_used_stays_in_d",
     "short s;\nshort f(void) { return s += 300; }\n",
     {},
     {"\tLDD\t_s", "\tADDD\t#$12C", "\tSTD\t_s", "\tRTS"}},
    {"word_already_in_d_stays_in_d",
     "short s;\nvoid f(void) { while (s > 0) s -= 3; }\n",
     {"-O"},
     {"_2:", "\tLDD\t_s", "\tCPD\t#0", "\tBLE\t_3", "\tSUBD\t#3", "\tSTD\t_s", "\tBRA\t_2",
      "_3:", "\tRTS"}},
};

// The instruction lines between "_f:" and the end of the function.
std::vector<std::string> body_of(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> out;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line == "_f:") {
            inside = true;
            continue;
        }
        if (!inside || line.empty() || line[0] == ';') continue;
        if (line[0] == '_' && line.back() == ':') {
            out.push_back(line);  // a label inside the function
            continue;
        }
        if (line[0] != '\t') break;
        if (line.rfind("\tSEGMENT", 0) == 0 || line.rfind("\tEXPORT", 0) == 0) break;
        out.push_back(line);
        if (line == "\tRTS") break;
    }
    return out;
}

bool is_register(std::string name) {
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return name == "A" || name == "B" || name == "D" || name == "X" || name == "Y" ||
           name == "SP" || name == "PC" || name == "PCR";
}

// The symbols the lines use and do not define: numbered labels go after the lines (branch
// targets), the others are given addresses outside the code.
void outside_symbols(const std::vector<std::string>& lines, cgtest::dual::Symbols* symbols,
                     std::vector<std::string>* labels) {
    std::set<std::string> defined, used;
    std::vector<std::string> order;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] != '\t' && line.back() == ':') {
            defined.insert(line.substr(0, line.size() - 1));
            continue;
        }
        const size_t tab = line.find('\t', 1);
        if (tab == std::string::npos) continue;
        const std::string ops = line.substr(tab + 1);
        for (size_t i = 0; i < ops.size();) {
            const auto ch = static_cast<unsigned char>(ops[i]);
            if (ch == '$' || ch == '%' || std::isdigit(ch)) {
                ++i;
                while (i < ops.size() && std::isalnum(static_cast<unsigned char>(ops[i]))) ++i;
            } else if (ch == '_' || ch == '.' || std::isalpha(ch)) {
                const size_t from = i++;
                while (i < ops.size() && (std::isalnum(static_cast<unsigned char>(ops[i])) ||
                                          ops[i] == '_' || ops[i] == '.'))
                    ++i;
                const std::string name = ops.substr(from, i - from);
                if (name != "." && !is_register(name) && used.insert(name).second)
                    order.push_back(name);
            } else {
                ++i;
            }
        }
    }
    int n = 0;
    for (const std::string& name : order) {
        if (defined.count(name)) continue;
        const bool numbered = name.size() > 1 && name[0] == '_' &&
                              name.find_first_not_of("0123456789", 1) == std::string::npos;
        if (numbered)
            labels->push_back(name);
        else
            symbols->emplace_back(name, kit::format("$%X", 0x1000 + 0x40 * n++));
    }
}

int target_of(const std::vector<std::string>& options) {
    for (const std::string& o : options)
        if (o == "-m-12x") return 2;
    return 1;
}

class Sequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(Sequences, InstructionsOfTheFunction) {
    const Sequence& k = GetParam();
    for (const std::vector<std::string>& mode : {k.options, [&] {
                                                     auto o = k.options;
                                                     o.push_back("-O");
                                                     return o;
                                                 }()}) {
        cctest::Run r = cctest::compile(k.source, mode, k.name);
        EXPECT_EQ(r.messages(), std::vector<std::string>{});
        EXPECT_EQ(body_of(r.asm_text), k.lines) << r.asm_text;
    }
}

// The expected lines are real instructions: both assemblers take them and agree on the bytes.
TEST_P(Sequences, AssembleToTheSameBytesInBothAssemblers) {
    const Sequence& k = GetParam();
    std::string body;
    for (const std::string& line : k.lines) body += line + "\n";
    cgtest::dual::Symbols symbols;
    std::vector<std::string> labels;
    outside_symbols(k.lines, &symbols, &labels);
    cgtest::dual::same_bytes(k.name, body, target_of(k.options), symbols, labels);
}

INSTANTIATE_TEST_SUITE_P(Cases, Sequences, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

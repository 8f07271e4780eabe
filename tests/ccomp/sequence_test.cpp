// The code sequences of operators and assignments: a C snippet compiled alone, the instruction
// lines of its function in order.
#include <cctype>
#include <set>
#include <sstream>

#include "cc_fixture.h"
#include "tests/ccomp/backend/dual_asm.h"

namespace {

// One row serves two tests: the compiler must produce exactly these lines, and both assemblers
// must accept them. The lines therefore keep the exact tabs, letter case and number style of the
// output, for example "#0x38" in one place and "#$38" style in another.
struct Sequence {
    // Used as the test suffix, as the name handed to compile and as the name handed to same_bytes.
    // It must be unique in the table and made of letters, digits and underscores, or GoogleTest
    // refuses the suite.
    const char* name;
    const char* source;  // defines f
    // These also select the assembler target through target_of. The compile test runs each row a
    // second time with -O added, so a row belongs here only if its lines are the same with and
    // without that option. A row that already lists -O simply gets it twice.
    std::vector<std::string> options;
    // Labels within the function are part of the list, numbers included, so a change in how labels
    // are numbered shows up here. Offsets from SP count the two-byte return address: the first
    // parameter of short f(short i) is at 2,SP, and after LEAS -8,SP has made room for a local
    // array of four shorts the same parameter is at 10,SP.
    std::vector<std::string> lines;  // instructions of f, in order, without the label
};

// Shows the row's name in failure reports. It must stay in the same namespace as Sequence so that
// GoogleTest can find it.
void PrintTo(const Sequence& k, std::ostream* os) { *os << k.name; }

// Bit-field masks can be checked by hand. Field b of three bits at bit 3 has the mask 7 << 3 =
// 0x38, and storing 5 sets 5 << 3 = 0x28. The target stores the high byte first, so the low bits
// of a two-byte unit are at _s+1. A field of six bits at bit 3 has the mask 0x3F << 3 = 0x1F8,
// which splits into 0x01 at _s and 0xF8 at _s+1. Storing all ones needs no BCLR and storing zero
// needs no BSET.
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
    {"frame_address_plus_index_as_a_value",
     "short *q;\nvoid f(short i) { short a[4]; q = a + i; }\n",
     {},
     {"\tLEAS\t-8,SP", "\tLDD\t10,SP", "\tLSLD", "\tLEAX\t0,SP", "\tLEAX\tD,X", "\tTFR\tX,D",
      "\tSTD\t_q", "\tLEAS\t8,SP", "\tRTS"}},
    {"unused_frame_address_sum_gives_its_registers_back",
     "void f(short i) { short a[4]; a + i; }\n",
     {},
     {"\tLEAS\t-8,SP", "\tLDD\t10,SP", "\tLSLD", "\tLEAX\t0,SP", "\tLEAX\tD,X", "\tLEAS\t8,SP",
      "\tRTS"}},
    {"bitfield_unit_reached_several_times_adds_the_symbol_first",
     "struct B { unsigned a : 3; unsigned b : 5; } bs[4];\n"
     "void f(short i, unsigned v) { bs[i].b = v; }\n",
     {},
     {"\tLEAS\t-2,SP", "\tLDD\t6,SP", "\tLSLD",      "\tLSLD",       "\tLSLD",
      "\tSTD\t0,SP",   "\tLDD\t4,SP", "\tLSLD",      "\tADDD\t#_bs", "\tTFR\tD,X",
      "\tLDD\t0,SP",   "\tEORA\t0,X", "\tEORB\t1,X", "\tCLRA",       "\tANDB\t#$F8",
      "\tEORA\t0,X",   "\tEORB\t1,X", "\tSTD\t0,X",  "\tLEAS\t2,SP", "\tRTS"}},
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
    {"byte_tested_through_post_increment",
     "short f(const char *s) { short n = 0; while (*s++) n++; return n; }\n",
     {"-O"},
     {"\tLEAS\t-2,SP", "\tCLRA", "\tCLRB", "\tSTD\t0,SP", "_2:", "\tLDX\t4,SP", "\tLDAB\t1,X+",
      "\tSTX\t4,SP", "\tTSTB", "\tBEQ\t_3", "\tLDX\t0,SP", "\tINX", "\tSTX\t0,SP", "\tBRA\t_2",
      "_3:", "\tLDD\t0,SP", "\tLEAS\t2,SP", "\tRTS"}},
    {"long_read_through_post_increment",
     "long f(long *p) { return *p++; }\n",
     {},
     {"\tLDX\t2,SP", "\tLDY\t0,X", "\tLDD\t2,X", "\tLEAX\t4,X", "\tSTX\t2,SP", "\tRTS"}},
    // multiplication, division, shifts, unary operators, conditional, long constants
    {"word_product_loads_the_right_into_y",
     "short f(short a, short b) { return a * b; }\n",
     {},
     {"\tLDY\t4,SP", "\tLDD\t2,SP", "\tEMUL", "\tRTS"}},
    {"square_loads_once_and_copies",
     "short f(short a) { return a * a; }\n",
     {},
     {"\tLDY\t2,SP", "\tTFR\tY,D", "\tEMUL", "\tRTS"}},
    {"volatile_square_reads_twice",
     "volatile short v;\nshort f(void) { return v * v; }\n",
     {},
     {"\tLDY\t_v", "\tLDD\t_v", "\tEMUL", "\tRTS"}},
    {"byte_product_is_mul",
     "char f(char a, char b) { return a * b; }\n",
     {"-Oni"},
     {"\tLDAA\t3,SP", "\tLDAB\t2,SP", "\tMUL", "\tRTS"}},
    {"word_quotient_of_simple_operands",
     "short f(short a, short b) { return a / b; }\n",
     {},
     {"\tLDD\t2,SP", "\tLDX\t4,SP", "\tIDIVS", "\tTFR\tX,D", "\tRTS"}},
    {"unsigned_remainder_stays_in_d",
     "unsigned short f(unsigned short a, unsigned short b) { return a % b; }\n",
     {},
     {"\tLDD\t2,SP", "\tLDX\t4,SP", "\tIDIV", "\tRTS"}},
    {"dividend_waits_on_the_stack",
     "short f(short a, short b, short c) { return a / (b + c); }\n",
     {},
     {"\tLDD\t2,SP", "\tPSHD", "\tLDD\t6,SP", "\tADDD\t8,SP", "\tTFR\tD,X", "\tPULD", "\tIDIVS",
      "\tTFR\tX,D", "\tRTS"}},
    {"signed_byte_quotient_extends_both",
     "char f(char a, char b) { return a / b; }\n",
     {"-Oni"},
     {"\tLDAB\t2,SP", "\tPSHB", "\tLDAB\t4,SP", "\tSEX\tB,X", "\tPULB", "\tSEX\tB,D", "\tIDIVS",
      "\tTFR\tX,B", "\tRTS"}},
    {"unsigned_byte_remainder_clears_both",
     "unsigned char f(unsigned char a, unsigned char b) { return a % b; }\n",
     {"-Oni"},
     {"\tLDAB\t2,SP", "\tPSHB", "\tLDAB\t4,SP", "\tCLRA", "\tTFR\tD,X", "\tPULB", "\tCLRA",
      "\tIDIV", "\tRTS"}},
    {"byte_shifted_out_left_is_zero",
     "char f(char c) { return c << 9; }\n",
     {"-Oni"},
     {"\tCLRB", "\tRTS"}},
    {"signed_byte_shifted_out_right_is_the_sign",
     "char f(char c) { return c >> 9; }\n",
     {"-Oni"},
     {"\tLDAB\t2,SP", "\tBMI\t_2", "\tCLRB", "\tBRA\t_3", "_2:", "\tLDAB\t#$FF", "_3:", "\tRTS"}},
    {"unsigned_word_right_by_eight",
     "unsigned short f(unsigned short s) { return s >> 8; }\n",
     {},
     {"\tLDD\t2,SP", "\tEXG\tB,A", "\tCLRA", "\tRTS"}},
    {"signed_word_right_by_eight",
     "short f(short s) { return s >> 8; }\n",
     {},
     {"\tLDD\t2,SP", "\tEXG\tB,A", "\tSEX\tB,D", "\tRTS"}},
    {"signed_word_shifted_out_right_is_the_sign",
     "short f(short a) { return a >> 20; }\n",
     {},
     {"\tLDD\t2,SP", "\tBMI\t_2", "\tCLRA", "\tCLRB", "\tBRA\t_3", "_2:", "\tLDD\t#$FFFF",
      "_3:", "\tRTS"}},
    {"word_shift_by_a_variable_counts_in_x",
     "short f(short a, short n) { return a << n; }\n",
     {},
     {"\tLDX\t4,SP", "\tLDD\t2,SP", "_3:\tCPX\t#0", "\tBEQ\t_4", "\tTBEQ\tD,_4", "\tDEX", "\tLSLD",
      "\tBRA\t_3", "_4:", "\tRTS"}},
    {"difference_parks_the_right_side",
     "short f(short x, short y, short z) { return (x + 1) - (y + z); }\n",
     {},
     {"\tLEAS\t-2,SP", "\tLDD\t6,SP", "\tADDD\t8,SP", "\tSTD\t0,SP", "\tLDD\t4,SP", "\tSUBD\t0,SP",
      "\tADDD\t#1", "\tLEAS\t2,SP", "\tRTS"}},
    {"high_byte_field_is_tab_clra",
     "struct B { unsigned a : 8; unsigned b : 8; } s;\nunsigned f(void) { return s.b; }\n",
     {},
     {"\tLDD\t_s", "\tTAB", "\tCLRA", "\tRTS"}},
    {"float_negation_flips_the_sign_bit",
     "float f(float x) { return -x; }\n",
     {},
     {"\tLDY\t2,SP", "\tLDD\t4,SP", "\tEXG D,Y", "\tEORA\t#$80", "\tEXG D,Y", "\tRTS"}},
    {"word_negation",
     "short f(short a) { return -a; }\n",
     {},
     {"\tLDD\t2,SP", "\tNEGA", "\tNEGB", "\tSBCA\t#0", "\tRTS"}},
    {"conditional_ends_both_arms_in_d",
     "short f(short c, short a, short b) { return c ? a : b; }\n",
     {},
     {"\tLDD\t2,SP", "\tCPD\t#0", "\tBEQ\t_2", "\tLDD\t4,SP", "\tBRA\t_3", "_2:", "\tLDD\t6,SP",
      "_3:", "\tRTS"}},
    {"negative_byte_argument_is_one_byte",
     "short g(char x);\nshort f(void) { return g((char)-100); }\n",
     {},
     {"\tLDAB\t#$9C", "\tPSHB", "\tJSR\t_g", "\tLEAS\t1,SP", "\tRTS"}},
    {"unused_left_of_a_comma_gives_d_back",
     "short g;\nshort f(short i) { return (g + i, 3); }\n",
     {},
     {"\tLDD\t_g", "\tADDD\t2,SP", "\tLDD\t#3", "\tRTS"}},
    {"long_plus_constant_inline_with_speed",
     "long f(long a) { return a + 5; }\n",
     {"-Osp"},
     {"\tLDY\t2,SP", "\tLDD\t4,SP", "\tADDD\t#0x0005", "\tBCC\t.+3", "\tINY", "\tRTS"}},
    {"constant_minus_long_negates_then_adds",
     "long f(long a) { return 5 - a; }\n",
     {"-Osp"},
     {"\tLDY\t2,SP", "\tLDD\t4,SP", "\tXGDY", "\tCOMA", "\tCOMB", "\tXGDY", "\tCOMA", "\tCOMB",
      "\tADDD\t#1", "\tBCC\t.+3", "\tINY", "\tADDD\t#0x0005", "\tBCC\t.+3", "\tINY", "\tRTS"}},
    // a long times a power of two is a long shift: the routine takes a 4-byte count
    {"long_times_two_pushes_a_long_count",
     "long v, r;\nvoid f(void) { r = v * 2; }\n",
     {},
     {"\tLDY\t#0x0000", "\tLDD\t#0x0001", "\tPSHD", "\tPSHY", "\tLDY\t_v", "\tLDD\t2+_v", "\tPSHD",
      "\tPSHY", "\tJSR\tshl32", "\tLEAS\t8,SP", "\tSTY\t_r", "\tSTD\t2+_r", "\tRTS"}},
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
    // the old value while D holds another: parked in D too, not read through an index register
    {"word_increment_value_used_with_d_busy_hcs12x",
     "long r[4];\nshort k, a, b;\nvoid f(void) { r[k++] = a + b; }\n",
     {"-m-12x"},
     {"\tLEAS\t-2,SP", "\tLDD\t_a", "\tADDD\t_b", "\tLDY\t#0", "\tBITA\t#$80", "\tBEQ\t.+3",
      "\tDEY", "\tSTD\t0,SP", "\tLDD\t_k", "\tINCW\t_k", "\tLSLD", "\tLSLD", "\tADDD\t#_r",
      "\tTFR\tD,X", "\tLDD\t0,SP", "\tSTY\t0,X", "\tSTD\t2,X", "\tLEAS\t2,SP", "\tRTS"}},
    {"byte_quotient_from_x_hcs12x",
     "unsigned char c, d;\nvoid f(void) { c /= d; }\n",
     {"-m-12x"},
     {"\tLDAB\t_d", "\tCLRA", "\tTFR\tD,X", "\tLDAB\t_c", "\tCLRA", "\tIDIV", "\tTFR\tXL,B",
      "\tSTAB\t_c", "\tRTS"}},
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
    // Stores, copies and compound assignments of every size, bit-field compound assignments.
    {"long_copy_through_two_pointers",
     "long *d, *s;\nvoid f(void) { *d++ = *s++; }\n",
     {},
     {"\tLDY\t_s", "\tLDX\t_d", "\tMOVW\t2,y+,2,x+", "\tMOVW\t2,y+,2,x+", "\tSTX\t_d", "\tSTY\t_s",
      "\tRTS"}},
    {"float_copy_through_two_pointers",
     "float *d, *s;\nvoid f(void) { *d-- = *s++; }\n",
     {},
     {"\tLDY\t_s", "\tLDX\t_d", "\tMOVW\t2,y+,2,x+", "\tMOVW\t2,y+,6,x-", "\tSTX\t_d", "\tSTY\t_s",
      "\tRTS"}},
    {"byte_copy_value_used",
     "char *p, *q;\nchar f(void) { return *p++ = *q++; }\n",
     {},
     {"\tLDX\t_q", "\tLDY\t_p", "\tLDAB\t1,X+", "\tSTAB\t1,Y+", "\tSTX\t_q", "\tSTY\t_p", "\tRTS"}},
    {"long_zero_is_two_stores",
     "long l;\nvoid f(void) { l = 0; }\n",
     {},
     {"\tCLRA", "\tCLRB", "\tSTD\t2+_l", "\tSTD\t_l", "\tRTS"}},
    {"long_store_hcs12x_moves_words",
     "long a, b;\nvoid f(void) { a = b; }\n",
     {"-m-12x"},
     {"\tMOVW\t_b,_a", "\tMOVW\t2+_b,2+_a", "\tRTS"}},
    {"long_store_value_used_hcs12x_in_registers",
     "long a, b;\nlong f(void) { return a = b; }\n",
     {"-m-12x"},
     {"\tLDY\t_b", "\tLDD\t2+_b", "\tSTY\t_a", "\tSTD\t2+_a", "\tRTS"}},
    {"long_plus_through_the_routine",
     "long a, b;\nvoid f(void) { a += b; }\n",
     {},
     {"\tLDY\t_b", "\tLDD\t2+_b", "\tPSHD", "\tPSHY", "\tLDY\t_a", "\tLDD\t2+_a", "\tPSHD",
      "\tPSHY", "\tJSR\tadd32", "\tLEAS\t8,SP", "\tSTY\t_a", "\tSTD\t2+_a", "\tRTS"}},
    {"long_member_minus_addresses_once",
     "struct P { short k; long v; };\nvoid f(struct P *p, long b) { p->v -= b; }\n",
     {},
     {"\tLDX\t2,SP", "\tLDY\t4,SP", "\tLDD\t6,SP", "\tPSHD", "\tPSHY", "\tLDY\t2,X", "\tLDD\t4,X",
      "\tPSHD", "\tPSHY", "\tJSR\tsub32", "\tLEAS\t8,SP", "\tSTY\t2,X", "\tSTD\t4,X", "\tRTS"}},
    {"float_times_through_the_routine",
     "float a, b;\nvoid f(void) { a *= b; }\n",
     {},
     {"\tLDY\t_b", "\tLDD\t2+_b", "\tPSHD", "\tPSHY", "\tLDY\t_a", "\tLDD\t2+_a", "\tPSHD",
      "\tPSHY", "\tJSR\tmulf", "\tLEAS\t8,SP", "\tSTY\t_a", "\tSTD\t2+_a", "\tRTS"}},
    {"unsigned_byte_times_constant_mul",
     "unsigned char c;\nvoid f(void) { c *= 3; }\n",
     {},
     {"\tLDAB\t#3", "\tLDAA\t_c", "\tMUL", "\tSTAB\t_c", "\tRTS"}},
    {"signed_byte_times_byte_mul",
     "signed char c, k;\nvoid f(void) { c *= k; }\n",
     {},
     {"\tLDAB\t_k", "\tLDAA\t_c", "\tMUL", "\tSTAB\t_c", "\tRTS"}},
    {"word_times_word_emul",
     "unsigned short u, v;\nvoid f(void) { u *= v; }\n",
     {},
     {"\tLDD\t_v", "\tLDY\t_u", "\tEMUL", "\tSTD\t_u", "\tRTS"}},
    {"word_times_itself_loads_once",
     "int z;\nint f(int n) { z = 1; n *= n; return n; }\n",
     {},
     {"\tLDD\t#1", "\tSTD\t_z", "\tLDY\t2,SP", "\tTFR\tY,D", "\tEMUL", "\tSTD\t2,SP", "\tRTS"}},
    {"unsigned_word_divide_ediv",
     "unsigned short u, v;\nvoid f(void) { u /= v; }\n",
     {},
     {"\tLDX\t_v", "\tLDY\t#0", "\tLDD\t_u", "\tEDIV", "\tSTY\t_u", "\tRTS"}},
    {"unsigned_word_remainder_value_used",
     "unsigned short u, v;\nunsigned short f(void) { return u %= v; }\n",
     {},
     {"\tLDX\t_v", "\tLDY\t#0", "\tLDD\t_u", "\tEDIV", "\tSTD\t_u", "\tRTS"}},
    {"signed_word_divide_idivs",
     "short u, v;\nvoid f(void) { u /= v; }\n",
     {},
     {"\tLDX\t_v", "\tLDD\t_u", "\tIDIVS", "\tTFR\tX,D", "\tSTD\t_u", "\tRTS"}},
    {"unsigned_byte_divide_idiv",
     "unsigned char u, v;\nvoid f(void) { u /= v; }\n",
     {},
     {"\tLDAB\t_v", "\tCLRA", "\tTFR\tD,X", "\tLDAB\t_u", "\tCLRA", "\tIDIV", "\tTFR\tX,B",
      "\tSTAB\t_u", "\tRTS"}},
    {"signed_byte_remainder_idivs",
     "signed char u, v;\nvoid f(void) { u %= v; }\n",
     {},
     {"\tLDAB\t_v", "\tSEX\tB,X", "\tLDAB\t_u", "\tSEX\tB,D", "\tIDIVS", "\tSTAB\t_u", "\tRTS"}},
    {"byte_shift_by_variable_loops_in_memory",
     "unsigned char c, n;\nvoid f(void) { c <<= n; }\n",
     {},
     {"\tLDAB\t_n", "\tLDX\t#_c", "\tTBEQ\tB,_2", "_3:\tASL\t0,X", "\tDBNE\tB,_3", "_2:", "\tRTS"}},
    {"byte_shift_value_is_the_stored_byte",
     "unsigned char c, n;\nunsigned char f(void) { return c <<= n; }\n",
     {},
     {"\tLDAB\t_n", "\tLDX\t#_c", "\tTBEQ\tB,_2", "_4:\tASL\t0,X", "\tDBNE\tB,_4",
      "_2:", "\tLDAB\t0,X", "\tRTS"}},
    {"negative_byte_constant_is_one_byte",
     "signed char sb;\nvoid f(void) { sb = -99; }\n",
     {},
     {"\tLDAB\t#$9D", "\tSTAB\t_sb", "\tRTS"}},
    {"byte_shift_by_two_in_memory",
     "signed char c;\nvoid f(void) { c >>= 2; }\n",
     {},
     {"\tASR\t_c", "\tASR\t_c", "\tRTS"}},
    {"bitfield_plus_constant",
     "struct S { unsigned a : 3; unsigned b : 4; } s;\nvoid f(void) { s.b += 3; }\n",
     {},
     {"\tLDD\t_s", "\tBCLR\t_s+1,#0x78", "\tLSRD", "\tLSRD", "\tLSRD", "\tADDD\t#3", "\tCLRA",
      "\tANDB\t#$0F", "\tLSLD", "\tLSLD", "\tLSLD", "\tORAB\t1+_s", "\tORAA\t_s", "\tSTD\t_s",
      "\tRTS"}},
    {"bitfield_minus_value_used",
     "struct S { unsigned a : 3; unsigned b : 4; } s;\nint f(void) { return s.b -= 1; }\n",
     {},
     {"\tLDD\t_s", "\tBCLR\t_s+1,#0x78", "\tLSRD", "\tLSRD", "\tLSRD", "\tSUBD\t#1", "\tCLRA",
      "\tANDB\t#$0F", "\tPSHD", "\tLSLD", "\tLSLD", "\tLSLD", "\tORAB\t1+_s", "\tORAA\t_s",
      "\tSTD\t_s", "\tPULD", "\tRTS"}},
    {"bitfield_or_parameter_parks_it",
     "struct S { unsigned a : 3; unsigned b : 4; } s;\nvoid f(unsigned k) { s.b |= k; }\n",
     {},
     {"\tLEAS\t-2,SP", "\tLDD\t4,SP",  "\tSTD\t0,SP", "\tLDD\t_s",    "\tBCLR\t_s+1,#0x78",
      "\tLSRD",        "\tLSRD",       "\tLSRD",      "\tORAB\t1,SP", "\tORAA\t0,SP",
      "\tCLRA",        "\tANDB\t#$0F", "\tLSLD",      "\tLSLD",       "\tLSLD",
      "\tORAB\t1+_s",  "\tORAA\t_s",   "\tSTD\t_s",   "\tLEAS\t2,SP", "\tRTS"}},
    {"bitfield_right_shift_behind_a_pointer",
     "struct S { unsigned a : 3; unsigned b : 4; };\nvoid f(struct S *p) { p->b >>= 1; }\n",
     {},
     {"\tLDX\t2,SP", "\tLDD\t0,X", "\tBCLR\t1,X,#0x78", "\tCLRA", "\tANDB\t#$78", "\tLSRD",
      "\tLSRD", "\tLSRD", "\tLSRD", "\tCLRA", "\tANDB\t#$0F", "\tLSLD", "\tLSLD", "\tLSLD",
      "\tORAA\t0,X", "\tORAB\t1,X", "\tSTD\t0,X", "\tRTS"}},
    {"bitfield_constant_in_a_long_unit",
     "struct L { unsigned long lo : 12; unsigned long mid : 15; unsigned long hi : 5; } w;\nvoid "
     "f(void) { w.mid = 0x5555; }\n",
     {},
     {"\tBCLR\t_w,#0x07", "\tBCLR\t_w+1,#0xFF", "\tBCLR\t_w+2,#0xF0", "\tBSET\t_w,#0x05",
      "\tBSET\t_w+1,#0x55", "\tBSET\t_w+2,#0x50", "\tRTS"}},
    {"bitfield_long_unit_word_by_word",
     "struct L { unsigned long lo : 12; unsigned long mid : 15; unsigned long hi : 5; } "
     "w;\nunsigned long v;\nvoid f(void) { w.mid = v; }\n",
     {},
     {"\tLDY\t_v",      "\tLDD\t2+_v",  "\tPSHD",       "\tPSHY",       "\tLDAA\t#$F4",
      "\tJSR\tSHIFT32", "\tPULY",       "\tPULD",       "\tEORA\t_w+2", "\tEORB\t_w+3",
      "\tCLRB",         "\tANDA\t#$F0", "\tEORA\t_w+2", "\tEORB\t_w+3", "\tSTD\t2+_w",
      "\tTFR\tY,D",     "\tEORB\t1+_w", "\tEORA\t_w",   "\tANDA\t#$07", "\tEORB\t1+_w",
      "\tEORA\t_w",     "\tSTD\t_w",    "\tRTS"}},
    {"bitfield_far_position_multiplies",
     "struct S { unsigned a : 3; unsigned b : 5; unsigned c : 4; } s;\nunsigned v;\nunsigned "
     "f(void) { return s.c = v; }\n",
     {},
     {"\tLDD\t_v", "\tPSHD", "\tLDY\t#$100", "\tEMUL", "\tEORB\t1+_s", "\tEORA\t_s", "\tCLRB",
      "\tANDA\t#$0F", "\tEORB\t1+_s", "\tEORA\t_s", "\tSTD\t_s", "\tPULD", "\tCLRA", "\tANDB\t#$0F",
      "\tRTS"}},
    {"bitfield_behind_a_pointer_parameter",
     "struct S { unsigned a : 3; unsigned b : 6; };\nvoid f(struct S *p, unsigned v) { p->b = v; "
     "}\n",
     {},
     {"\tLDD\t4,SP", "\tLSLD", "\tLSLD", "\tLSLD", "\tLDX\t2,SP", "\tEORA\t0,X", "\tEORB\t1,X",
      "\tANDB\t#$F8", "\tANDA\t#$01", "\tEORA\t0,X", "\tEORB\t1,X", "\tSTD\t0,X", "\tRTS"}},
    {"bitfield_times_word_emul",
     "struct S { unsigned a : 3; unsigned b : 6; } s;\nunsigned k;\nvoid f(void) { s.b *= k; }\n",
     {},
     {"\tLEAS\t-2,SP", "\tLDD\t_k",        "\tSTD\t0,SP",
      "\tLDD\t_s",     "\tBCLR\t_s,#0x01", "\tBCLR\t_s+1,#0xF8",
      "\tLSRD",        "\tLSRD",           "\tLSRD",
      "\tLDY\t0,SP",   "\tEMUL",           "\tCLRA",
      "\tANDB\t#$3F",  "\tLSLD",           "\tLSLD",
      "\tLSLD",        "\tORAB\t1+_s",     "\tORAA\t_s",
      "\tSTD\t_s",     "\tLEAS\t2,SP",     "\tRTS"}},
    {"bitfield_divide_constant_idiv",
     "struct S { unsigned a : 3; unsigned b : 6; unsigned c : 7; } s;\nvoid f(void) { s.b /= 5; "
     "}\n",
     {},
     {"\tLDD\t_s",
      "\tBCLR\t_s,#0x01",
      "\tBCLR\t_s+1,#0xF8",
      "\tANDB\t#$F8",
      "\tANDA\t#$01",
      "\tLSRD",
      "\tLSRD",
      "\tLSRD",
      "\tLDX\t#5",
      "\tIDIV",
      "\tTFR\tX,D",
      "\tCLRA",
      "\tANDB\t#$3F",
      "\tLSLD",
      "\tLSLD",
      "\tLSLD",
      "\tORAB\t1+_s",
      "\tORAA\t_s",
      "\tSTD\t_s",
      "\tRTS"}},
    {"bitfield_in_a_long_unit_through_the_routine",
     "struct L { unsigned long lo : 12; unsigned long mid : 15; unsigned long hi : 5; };\nvoid "
     "f(struct L *lp) { lp->hi ^= 7; }\n",
     {},
     {"\tLDY\t#0",      "\tLDD\t#7",    "\tPSHD",       "\tPSHY",
      "\tLDX\t6,SP",    "\tLDY\t0,X",   "\tLDD\t2,X",   "\tBCLR\t0,X,#0xF8",
      "\tPSHD",         "\tPSHY",       "\tLDAA\t#$1B", "\tJSR\tSHIFT32",
      "\tPULY",         "\tPULD",       "\tPSHD",       "\tPSHY",
      "\tJSR\teor32",   "\tLEAS\t8,SP", "\tCLRA",       "\tANDB\t#$1F",
      "\tLDY\t#0",      "\tPSHD",       "\tPSHY",       "\tLDAA\t#$E5",
      "\tJSR\tSHIFT32", "\tPULY",       "\tPULD",       "\tTFR\tY,D",
      "\tORAA\t0,X",    "\tORAB\t1,X",  "\tSTD\t0,X",   "\tRTS"}},
    {"long_member_increment",
     "struct P { short k; long v; };\nvoid f(struct P *p) { p->v++; }\n",
     {},
     {"\tLDX\t2,SP", "\tLDY\t2,X", "\tLDD\t4,X", "\tADDD\t#0x0001", "\tBCC\t.+3", "\tINY",
      "\tSTY\t2,X", "\tSTD\t4,X", "\tRTS"}},
    {"long_pointer_increment_leax",
     "long *x;\nvoid f(void) { x++; }\n",
     {},
     {"\tLDX\t_x", "\tLEAX\t4,X", "\tSTX\t_x", "\tRTS"}},
    {"float_increment_value_used",
     "float f0;\nfloat f(void) { return f0++; }\n",
     {},
     {"\tLDY\t_f0", "\tLDD\t2+_f0", "\tPSHD", "\tPSHY", "\tLDY\t#0x3F80", "\tLDD\t#0x0000",
      "\tPSHD", "\tPSHY", "\tLDY\t_f0", "\tLDD\t2+_f0", "\tPSHD", "\tPSHY", "\tJSR\taddf",
      "\tLEAS\t8,SP", "\tSTY\t_f0", "\tSTD\t2+_f0", "\tPULY", "\tPULD", "\tRTS"}},
};

// The instruction lines between "_f:" and the end of the function.
std::vector<std::string> body_of(const std::string& text) {
    // The text is read line by line in a single pass: skip to the label of f, collect, and stop at
    // the first sign that the function is over. If the label never appears the result is empty,
    // and the comparison with the expected lines fails with the whole assembly text as its
    // message.
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> out;
    // Stays false until the label of f has been seen, so data, directives and functions placed
    // before f are ignored.
    bool inside = false;
    while (std::getline(in, line)) {
        // The whole line must match, so the label has to stand alone, and names that merely end in
        // f are not mistaken for it. The label itself is not collected, which is why the expected
        // lists start with the first instruction.
        if (line == "_f:") {
            inside = true;
            continue;
        }
        // Blank lines and lines that start with a semicolon are dropped, so such lines in the
        // output never disturb a comparison. Testing for an empty line first also keeps line[0]
        // and line.back() below valid.
        if (!inside || line.empty() || line[0] == ';') continue;
        // Accepts both "_2:" alone and "_3:\tCPX\t#0", where the instruction follows on the same
        // line. This test has to come before the next one: a label does not start with a tab, so
        // it would otherwise end the function at its first branch target.
        if (line[0] == '_' && (line.back() == ':' || line.find(":\t") != std::string::npos)) {
            out.push_back(line);  // a label inside the function, alone or before an instruction
            continue;
        }
        // A line that is neither such a label nor indented by a tab does not belong to the body,
        // and it ends the scan.
        if (line[0] != '\t') break;
        // These directives start with a tab just like instructions, so they need a test of their
        // own. Without it they would be collected as if they were code whenever they come before
        // an RTS.
        if (line.rfind("\tSEGMENT", 0) == 0 || line.rfind("\tEXPORT", 0) == 0) break;
        out.push_back(line);
        // The RTS is collected before the loop ends, so the expected lists finish with it. Only
        // the first one counts: a function that returned from the middle would be cut off there,
        // so the functions in the table should have a single RTS at their end.
        if (line == "\tRTS") break;
    }
    return out;
}

// Tells register names from symbols in an operand. Without it outside_symbols would hand out
// addresses for names such as SP or D. The name is taken by value because it is changed to upper
// case here, which is needed for lines such as "MOVW 2,y+,2,x+" that write the registers in lower
// case.
bool is_register(std::string name) {
    // The cast to unsigned char is required because toupper is undefined for negative values other
    // than EOF, and plain char may be signed.
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return name == "A" || name == "B" || name == "D" || name == "X" || name == "Y" ||
           name == "SP" || name == "PC" || name == "PCR" || name == "XL" || name == "XH" ||
           name == "YL" || name == "YH";  // the byte halves of the HCS12X transfers
}

// The symbols the lines use and do not define: numbered labels go after the lines (branch
// targets), the others are given addresses outside the code.
void outside_symbols(const std::vector<std::string>& lines, cgtest::dual::Symbols* symbols,
                     std::vector<std::string>* labels) {
    // The set called used answers whether a name was met before, but it is sorted by name. The
    // separate vector called order keeps the names as they first appear, so the addresses given
    // out below follow the order of the code and not the alphabet.
    std::set<std::string> defined, used;
    std::vector<std::string> order;
    for (const std::string& whole : lines) {
        // A copy is made because a leading label is cut off before the operands are read, while
        // the caller's lines must stay as they are.
        std::string line = whole;  // a label stands alone or before the instruction
        // The colon counts as the end of a label only when the line does not start with a tab. For
        // "_3:\tCPX\t#0" the name _3 is recorded as defined, and "\tCPX\t#0" is left to be read as
        // an ordinary instruction.
        const size_t colon = line.find(':');
        if (!line.empty() && line[0] != '\t' && colon != std::string::npos) {
            defined.insert(line.substr(0, colon));
            line.erase(0, colon + 1);
        }
        // The search starts at 1 to step over the tab in front of the mnemonic, so the tab it
        // finds is the one before the operands: "\tLDD\t2,SP" gives "2,SP". Lines without a second
        // tab have nothing to offer and are skipped. That covers "\tRTS", the empty rest of a
        // label that stood alone, and "\tEXG D,Y", which has a blank there and names only
        // registers.
        const size_t tab = line.find('\t', 1);
        if (tab == std::string::npos) continue;
        const std::string ops = line.substr(tab + 1);
        // Splits the operands into numbers, names and everything else. The loop header does not
        // advance i, so each of the three branches must move it forward by at least one character,
        // or the loop would never end.
        for (size_t i = 0; i < ops.size();) {
            // Held as unsigned char for the same reason as in is_register: the character tests are
            // undefined for negative values.
            const auto ch = static_cast<unsigned char>(ops[i]);
            // A number is swallowed whole together with the letters in it. In "#0x38" the # is
            // passed over and then 0x38 is taken as one piece, and in "#$FFFF" the digits go with
            // the $ sign. Otherwise x38 or FFFF would be picked up as symbols.
            if (ch == '$' || ch == '%' || std::isdigit(ch)) {
                ++i;
                while (i < ops.size() && std::isalnum(static_cast<unsigned char>(ops[i]))) ++i;
            } else if (ch == '_' || ch == '.' || std::isalpha(ch)) {
                // A name runs on through letters, digits, underscores and dots, so "_s+1" yields
                // _s, and the + and the 1 are handled in later rounds. In "2+_b" the number comes
                // first and the name is still found.
                const size_t from = i++;
                while (i < ops.size() && (std::isalnum(static_cast<unsigned char>(ops[i])) ||
                                          ops[i] == '_' || ops[i] == '.'))
                    ++i;
                // A single dot is the current address, as in ".+3", and needs no definition. The
                // insert reports true only for a name not seen before, so a symbol used by several
                // instructions enters the order once.
                const std::string name = ops.substr(from, i - from);
                if (name != "." && !is_register(name) && used.insert(name).second)
                    order.push_back(name);
            } else {
                ++i;
            }
        }
    }
    // Counts only the symbols that receive an address, so numbered labels leave no gaps. The
    // addresses start at $1000 and are $40 apart. In long_times_two_pushes_a_long_count the order
    // of first use is _v, shl32, _r, which gives $1000, $1040 and $1080.
    int n = 0;
    // This needs a second pass over the names, because a branch may come before its label: "BEQ
    // _2" is read before "_2:" is known to be defined. Only after all the lines have been read is
    // the set of defined names complete.
    for (const std::string& name : order) {
        if (defined.count(name)) continue;
        // True for an underscore followed by digits alone, such as _2. Names such as _f0 or _s
        // contain a letter and count as ordinary symbols. The length test is needed because a bare
        // underscore has no non-digit after it and would pass the search.
        const bool numbered = name.size() > 1 && name[0] == '_' &&
                              name.find_first_not_of("0123456789", 1) == std::string::npos;
        if (numbered)
            labels->push_back(name);
        else
            symbols->emplace_back(name, kit::format("$%X", 0x1000 + 0x40 * n++));
    }
}

// Gives the target number that same_bytes expects: 2 when the row asks for -m-12x and 1 in every
// other case. The option must match exactly. Rows with INCW, DECW or XL transfers depend on it,
// since those belong to the HCS12X.
int target_of(const std::vector<std::string>& options) {
    for (const std::string& o : options)
        if (o == "-m-12x") return 2;
    return 1;
}

// Both tests below hang on this one class, so the single instantiation at the end runs each of
// them for every row of the table.
class Sequences : public ::testing::TestWithParam<Sequence> {};

// Compiles the source and compares the body of f with the expected lines, once with the row's own
// options and once with -O added. It asks that the optimiser leaves these sequences alone, since
// both runs share one list.
TEST_P(Sequences, InstructionsOfTheFunction) {
    const Sequence& k = GetParam();
    // The list holds two option sets: a copy of the row's options and the result of a lambda that
    // is called on the spot to add -O. The row itself is const and stays unchanged. The loop keeps
    // the temporary list alive until it ends, so the reference in mode is valid in each round.
    for (const std::vector<std::string>& mode : {k.options, [&] {
                                                     auto o = k.options;
                                                     o.push_back("-O");
                                                     return o;
                                                 }()}) {
        cctest::Run r = cctest::compile(k.source, mode, k.name);
        // No warning or error is accepted in either mode, so the snippets must compile cleanly. If
        // a row starts to fail here, the message list explains a strange or empty body below.
        EXPECT_EQ(r.messages(), std::vector<std::string>{});
        // The two lists must be equal in length, order and text, so an extra instruction fails
        // just as a missing one does. The full assembly is printed on failure, because body_of
        // shows only the part it recognised.
        EXPECT_EQ(body_of(r.asm_text), k.lines) << r.asm_text;
    }
}

// The expected lines are real instructions: both assemblers take them and agree on the bytes.
TEST_P(Sequences, AssembleToTheSameBytesInBothAssemblers) {
    // The compiler is not run in this test: the input is the expected text itself. A mistyped
    // instruction in the table can therefore be found here, independently of whether the compiler
    // produces it.
    const Sequence& k = GetParam();
    // Each line gets its own line end, the last one included, and the leading tabs are kept, since
    // they separate the mnemonic from the label column.
    std::string body;
    for (const std::string& line : k.lines) body += line + "\n";
    // The expected lines are only a fragment of a program. Symbols receives pairs of a name and an
    // address for variables and library routines, while labels receives the branch targets that
    // the fragment uses without defining.
    cgtest::dual::Symbols symbols;
    std::vector<std::string> labels;
    // Has to run before same_bytes, because it fills both lists through the pointers and they are
    // empty until then.
    outside_symbols(k.lines, &symbols, &labels);
    cgtest::dual::same_bytes(k.name, body, target_of(k.options), symbols, labels);
}

// The lambda turns the row's name into the last part of the test name, so a single sequence can be
// selected with a filter. A new row needs no other registration, and both tests pick it up.
INSTANTIATE_TEST_SUITE_P(Cases, Sequences, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

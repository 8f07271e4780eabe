// The assembly text that dorn12 writes: line state, segment lines, names and labels, constants,
// data directives, the string-literal pool, EXPORT lines, function heads, source-line comments
// and the diagnostic blocks that the assembler rejects.
//
// Everything goes into `Cc::out`; the driver writes it to the output file at the end of the run.
// Line convention: a line is written without its newline and stays "open"; the next writer ends
// it (cc_end_line) before it begins its own line. Writers that put whole lines ending in "\n"
// (instruction text) call cc_end_line first and then cc_out_text / cc_out_printf.
//
// Output state lives in `Cc::output` (OutputState in ccomp.h): open-line length and continuation
// kind, segment names, the string pool, the operand register text ("SP") and the push depth that
// operands of locals add (n,SP with n = frame offset + frame size + push depth).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ccomp/ccomp.h"

namespace ccomp {

constexpr int kOutLineMax = 511;  // characters of one formatted line
constexpr int kAsmNameMax = 127;  // a mangled name is cut to this length
constexpr int kStringMax = 1024;  // longest string literal written

// ---- line writers ---------------------------------------------------------------------------
// Ends the open line, writes the formatted text (at most kOutLineMax characters) without its
// newline and marks the line open.
void cc_out_line(Cc& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same, but an empty formatted text writes nothing and leaves the state.
void cc_out_line_nonempty(Cc& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes "\n" when a line is open; resets the line state.
void cc_end_line(Cc& c);
// The next line starts with a newline, without writing one now.
void cc_mark_line_open(Cc& c);
// Direct writes: no line-state change.
void cc_out_text(Cc& c, std::string_view text);
// At a point where no writer looks back into the text: when the output goes to a file and a
// good amount is waiting (with `everything`, any amount), writes it there, so a long output
// never sits in memory whole. The first failed write leaves its errno in c.out_error.
void cc_out_drain(Cc& c, bool everything = false);
void cc_out_printf(Cc& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "_%u:" as an open line (a code label; the next instruction shares its line).
void cc_out_label(Cc& c, unsigned label);
// The data label of an object ("_name:\t" or "_%u:\t") as an open line.
void cc_out_data_label(Cc& c, const SymbolRecord* sym);
// "\tFILE\t\"%s\"\n".
void cc_out_file_directive(Cc& c, const std::string& path);

// ---- names ----------------------------------------------------------------------------------
// "main" -> "_main"; ".mulu32" -> "mulu32"; __nomangle names unchanged; cut to 127 characters.
std::string cc_asm_name(const char* name, bool nomangle = false);
std::string cc_asm_name(const SymbolRecord* sym);
// "_name:\t" for a global object, else "_%u:\t" with its label number.
std::string cc_data_label(const SymbolRecord* sym);

// ---- header and segments --------------------------------------------------------------------
void cc_out_header(Cc& c);
void cc_out_segment(Cc& c);       // always writes the code (or far-code) segment line
void cc_out_data_segment(Cc& c);  // these three write only when the kind or name changes
void cc_out_rodata_segment(Cc& c);
void cc_out_bss_segment(Cc& c);
void cc_set_far_code_segment(Cc& c, const std::string& name);
void cc_set_code_segment(Cc& c, const std::string& name);
void cc_set_data_segment(Cc& c, const std::string& name);
void cc_set_rodata_segment(Cc& c, const std::string& name);
void cc_set_bss_segment(Cc& c, const std::string& name);
const std::string& cc_code_segment_name(const Cc& c);
const std::string& cc_far_code_segment_name(const Cc& c);

// ---- constants ------------------------------------------------------------------------------
// Operand text of a constant tree: integers (-9..9 in decimal, else hex of the low 16 bits,
// "$%2.2X" here and "$%2.4X" for stringconst; a 4-byte node keeps all 32 bits), floats (their
// single-precision bits), labels "_n", names, locals (offset + frame size + push depth), sums,
// differences, negations. Another node raises internal error 4282.
void putconst(Cc& c, const ExprNode* node);
void stringconst(Cc& c, std::string& dest, const ExprNode* node);
// IEEE single-precision bits (float and double are both 4 bytes on the target), rounded to
// nearest even; subnormals and the sign of zero are kept. Defined in simplify.cpp.
uint32_t cc_float_bits(double value);

// ---- data directives ------------------------------------------------------------------------
void cc_out_fcb(Cc& c, unsigned byte);          // FCB lines of up to 12 bytes
void cc_out_fdb(Cc& c, const ExprNode* node);   // FDB lines of up to 9 words
void cc_out_fdb_value(Cc& c, unsigned word);    // the same with a raw 16-bit value
void cc_out_long_words(Cc& c, uint32_t value);  // " fdb $hi,$lo"
void cc_out_long_words_float(Cc& c, double value);
void cc_out_fqb(Cc& c, const ExprNode* node);
void cc_out_fqb_value(Cc& c, uint32_t value);
void cc_out_fqb_float(Cc& c, double value);
void cc_out_labeled_fqb(Cc& c, const SymbolRecord* sym, const ExprNode* node);
void cc_out_labeled_fqb_value(Cc& c, const SymbolRecord* sym, uint32_t value);
void cc_out_fdb_line(Cc& c, const ExprNode* node);
void cc_out_fdb_line_value(Cc& c, unsigned value);
void cc_out_labeled_fdb(Cc& c, const SymbolRecord* sym, const ExprNode* node);
void cc_out_labeled_fdb_value(Cc& c, const SymbolRecord* sym, unsigned value);
void cc_out_fcb_line(Cc& c, const ExprNode* node);
void cc_out_fcb_line_value(Cc& c, unsigned value);
void cc_out_labeled_fcb(Cc& c, const SymbolRecord* sym, const ExprNode* node);
void cc_out_labeled_fcb_value(Cc& c, const SymbolRecord* sym, unsigned value);
// Storage of an object without initialiser (bss, or rodata for const), with its debug line.
void cc_out_rmb(Cc& c, SymbolRecord* sym, int alignment);
// "\tEXPORT\t_name\t[r,size]" ([a,size] for const).
void cc_out_export(Cc& c, const SymbolRecord* sym);

// ---- functions ------------------------------------------------------------------------------
// Frame comments under -dump, segment line, NOP under -g, EXPORT for a global, the label.
void cc_out_function_head(Cc& c, SymbolRecord* fn);
void cc_out_function_end(Cc& c, const SymbolRecord* fn);  // "; end of function:'%s'" (-dump)
void cc_dump_symbol(Cc& c, const SymbolRecord* sym);

// ---- string literals ------------------------------------------------------------------------
// The label number of a literal; identical literals share one label.
int cc_add_string(Cc& c, const char* bytes, int length, SymbolRecord* owner = nullptr);
void cc_flush_strings(Cc& c);
void cc_out_string(Cc& c, int label, const char* bytes, int length);
// The quoted-string text of the bytes, or false when some byte cannot be written that way.
bool cc_escape_fcs(const char* bytes, int length, std::string& escaped);

// ---- source-line comments -------------------------------------------------------------------
// "; %5d | %s" for every source line not yet written up to the position's line.
void cc_out_source_lines(Cc& c, const SourcePosition* pos);
void cc_out_source_lines_to(Cc& c, int line);  // of the file being read
void cc_out_source_lines_in(Cc& c, SourceText* text, int line);

// ---- diagnostic blocks ----------------------------------------------------------------------
void cc_out_invalid_mode(Cc& c, const char* where, const std::string& mode_text);
// "\n-- OP_ERROR" block: error number, statement position (or none), operand description.
void cc_dump_op_error(Cc& c, int error, const SourcePosition* stmt, const std::string* mode_text,
                      int mode_size);
const char* cc_op_error_name(int error);  // "g_longload" ... or nullptr

// ---- inline assembly arguments --------------------------------------------------------------
std::string cc_asm_arg_local(const Cc& c, int operand_offset);  // "%d,SP"
std::string cc_asm_arg_name(const char* name, bool nomangle);   // "_%s" or "%s"
std::string cc_asm_arg_const(int32_t value);                    // "0x%2.2X"

}  // namespace ccomp

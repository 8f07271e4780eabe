// Writers of debug record lines.
//
// The same record comes in two forms: the absolute "SX:" lines of a load file (and of the
// absolute assembler's debug mode) and the segment-relative "SY:" lines of an object module.
// Each record has one struct holding every field of both forms and one writer taking the form;
// the SX form drops the segment where its line has none. The named writers below are the
// fixed-form entries:
//   obj_write_dbg_module, obj_dbg_*, obj_write_sx_*   -> SX lines
//   sel_write_dbg_module, sel_write_sy_*               -> SY lines
#pragma once

#include <cstdint>
#include <string_view>

#include "util/textout.h"

namespace kit {

enum class DbgForm : char { SX = 'X', SY = 'Y' };

// "S?:%c:M:%s$%s\n"
struct DbgModule {
    char kind = 'A';  // 'A' assembly source, 'C' C source
    std::string_view module;
    std::string_view path;  // the source file
};

// SX "SX:A:X:%s:%d:%X\n" (module, line, address)
// SY "SY:A:X:%s:%d:%s:%X\n" (module, line, segment, offset)
struct DbgAsmLine {
    std::string_view module;
    int line = 0;
    std::string_view segment;  // SY only
    uint32_t address = 0;      // address (SX) or offset in the segment (SY)
};

// start: SX "SX:A:F:%s:%s:%X:%d\n"          (module, name, address, line)
//        SY "SY:A:F:%s:%s:%s:%8.8X:%d\n"    (module, segment, name, offset, line)
// end:   SX "SX:A:E:%s:%s:%X:%d\n"          SY "SY:A:E:%s:%s:%s:%X:%d\n"
struct DbgAsmFunc {
    std::string_view module;
    std::string_view segment;  // SY only
    std::string_view name;     // function name
    uint32_t address = 0;      // entry (start) or exit (end) address / offset
    int line = 0;              // line of the entry or exit
};

// statement ('X') and function exit ('Z'):
//   SX "SX:C:X:%s:%d:%d:%X\n" (module, first, second, address)
//   SY "SY:C:X:%s:%d:%d:%s:%X\n" (module, first, second, segment, offset)
struct DbgCPoint {
    std::string_view module;
    int first = 0;
    int second = 0;
    std::string_view segment;  // SY only
    uint32_t address = 0;
};

// "S?:C:B:%s$%d$%c$%d$%8.8X\n" (both forms alike; the segment is not written)
struct DbgCBlock {
    std::string_view file;  // empty except in the first block after a file/dir entry
    int block = 0;
    char kind = 'B';
    int value = 0;
    std::string_view segment;  // not written
    uint32_t address = 0;
};

// "S?:C:S:%c:%s:%s:%s:%8.8X:%s" (kind, module, segment, symbol, value, rest with its newline)
struct DbgCSym {
    char kind = 'S';  // 'S' or 'f'
    std::string_view module;
    std::string_view segment;
    std::string_view symbol;
    uint32_t value = 0;
    std::string_view rest;  // rest of the entry text, newline included
};

// "S?:C:S:%c:%s:%s": the entry's kind letter, the module, the entry text after its kind letter
// and one separator (newline included). An entry "G x:y\n" gives "S?:C:S:G:<module>:x:y\n".
struct DbgCSymOther {
    std::string_view module;
    std::string_view entry;
};

// start: SX "SX:C:F:%s:%s:%8.8X:%d\n" (module, symbol, address, line)
//        SY "SY:C:F:%s:%s:%s:%8.8X:%d\n" (module, segment, symbol, value, line)
// end ('E'): the same with the end address
struct DbgCFunc {
    std::string_view module;
    std::string_view segment;  // SY only
    std::string_view symbol;   // the function symbol's name
    uint32_t address = 0;
    int line = 0;
};

void dbg_write_module(TextOut& out, DbgForm form, const DbgModule& r);
void dbg_write_asm_line(TextOut& out, DbgForm form, const DbgAsmLine& r);
void dbg_write_asm_fstart(TextOut& out, DbgForm form, const DbgAsmFunc& r);
void dbg_write_asm_fend(TextOut& out, DbgForm form, const DbgAsmFunc& r);
void dbg_write_c_stmt(TextOut& out, DbgForm form, const DbgCPoint& r);
void dbg_write_c_fexit(TextOut& out, DbgForm form, const DbgCPoint& r);
void dbg_write_c_block(TextOut& out, DbgForm form, const DbgCBlock& r);
void dbg_write_c_sym(TextOut& out, DbgForm form, const DbgCSym& r);
void dbg_write_c_sym_other(TextOut& out, DbgForm form, const DbgCSymOther& r);
// "S?:C:T:%s": the type text with its newline; continuation lines are written unchanged by the
// caller (plain out.write).
void dbg_write_c_type(TextOut& out, DbgForm form, std::string_view text);
void dbg_write_c_fstart(TextOut& out, DbgForm form, const DbgCFunc& r);
void dbg_write_c_fend(TextOut& out, DbgForm form, const DbgCFunc& r);
// "SX:C:s:%s\n"; "SX:C:s:start\n" for an empty name.
void dbg_write_c_start(TextOut& out, std::string_view name);

// ---- fixed-form entries ----
inline void obj_write_dbg_module(TextOut& o, const DbgModule& r) {
    dbg_write_module(o, DbgForm::SX, r);
}
inline void obj_dbg_asm_line(TextOut& o, const DbgAsmLine& r) {
    dbg_write_asm_line(o, DbgForm::SX, r);
}
inline void obj_dbg_asm_fstart(TextOut& o, const DbgAsmFunc& r) {
    dbg_write_asm_fstart(o, DbgForm::SX, r);
}
inline void obj_dbg_asm_fend(TextOut& o, const DbgAsmFunc& r) {
    dbg_write_asm_fend(o, DbgForm::SX, r);
}
inline void obj_dbg_c_stmt(TextOut& o, const DbgCPoint& r) { dbg_write_c_stmt(o, DbgForm::SX, r); }
inline void obj_dbg_c_fexit(TextOut& o, const DbgCPoint& r) {
    dbg_write_c_fexit(o, DbgForm::SX, r);
}
inline void obj_dbg_c_fstart(TextOut& o, const DbgCFunc& r) {
    dbg_write_c_fstart(o, DbgForm::SX, r);
}
inline void obj_dbg_c_fend(TextOut& o, const DbgCFunc& r) { dbg_write_c_fend(o, DbgForm::SX, r); }
inline void obj_write_sx_asm_line(TextOut& o, const DbgAsmLine& r) {
    dbg_write_asm_line(o, DbgForm::SX, r);
}
inline void obj_write_sx_asm_fstart(TextOut& o, const DbgAsmFunc& r) {
    dbg_write_asm_fstart(o, DbgForm::SX, r);
}
inline void obj_write_sx_asm_fend(TextOut& o, const DbgAsmFunc& r) {
    dbg_write_asm_fend(o, DbgForm::SX, r);
}
inline void obj_write_sx_c_stmt(TextOut& o, const DbgCPoint& r) {
    dbg_write_c_stmt(o, DbgForm::SX, r);
}
inline void obj_write_sx_c_fexit(TextOut& o, const DbgCPoint& r) {
    dbg_write_c_fexit(o, DbgForm::SX, r);
}
inline void obj_write_sx_c_block(TextOut& o, const DbgCBlock& r) {
    dbg_write_c_block(o, DbgForm::SX, r);
}
inline void obj_write_sx_c_sym(TextOut& o, const DbgCSym& r) { dbg_write_c_sym(o, DbgForm::SX, r); }
inline void obj_write_sx_c_sym_other(TextOut& o, const DbgCSymOther& r) {
    dbg_write_c_sym_other(o, DbgForm::SX, r);
}
inline void obj_write_sx_c_type(TextOut& o, std::string_view text) {
    dbg_write_c_type(o, DbgForm::SX, text);
}
inline void obj_write_sx_c_fstart(TextOut& o, const DbgCFunc& r) {
    dbg_write_c_fstart(o, DbgForm::SX, r);
}
inline void obj_write_sx_c_fend(TextOut& o, const DbgCFunc& r) {
    dbg_write_c_fend(o, DbgForm::SX, r);
}

inline void sel_write_dbg_module(TextOut& o, const DbgModule& r) {
    dbg_write_module(o, DbgForm::SY, r);
}
inline void sel_write_sy_asm_line(TextOut& o, const DbgAsmLine& r) {
    dbg_write_asm_line(o, DbgForm::SY, r);
}
inline void sel_write_sy_asm_fstart(TextOut& o, const DbgAsmFunc& r) {
    dbg_write_asm_fstart(o, DbgForm::SY, r);
}
inline void sel_write_sy_asm_fend(TextOut& o, const DbgAsmFunc& r) {
    dbg_write_asm_fend(o, DbgForm::SY, r);
}
inline void sel_write_sy_c_stmt(TextOut& o, const DbgCPoint& r) {
    dbg_write_c_stmt(o, DbgForm::SY, r);
}
inline void sel_write_sy_c_fexit(TextOut& o, const DbgCPoint& r) {
    dbg_write_c_fexit(o, DbgForm::SY, r);
}
inline void sel_write_sy_c_block(TextOut& o, const DbgCBlock& r) {
    dbg_write_c_block(o, DbgForm::SY, r);
}
inline void sel_write_sy_c_sym(TextOut& o, const DbgCSym& r) { dbg_write_c_sym(o, DbgForm::SY, r); }
inline void sel_write_sy_c_sym_other(TextOut& o, const DbgCSymOther& r) {
    dbg_write_c_sym_other(o, DbgForm::SY, r);
}
inline void sel_write_sy_c_type(TextOut& o, std::string_view text) {
    dbg_write_c_type(o, DbgForm::SY, text);
}
inline void sel_write_sy_c_fstart(TextOut& o, const DbgCFunc& r) {
    dbg_write_c_fstart(o, DbgForm::SY, r);
}
inline void sel_write_sy_c_fend(TextOut& o, const DbgCFunc& r) {
    dbg_write_c_fend(o, DbgForm::SY, r);
}

}  // namespace kit

// Writers of object-module text lines (.o12 modules and .e12 libraries).
//
// Each writer writes one whole line. Lines with several fields take a small struct whose members
// stand in the order of the line's fields, so that designated initialisers read like the line:
//     obj_write_g(out, {.segment = "text", .module = "m", .value = 0x100, .name = "start"});
// Texts are written unchanged; hexadecimal digits are upper case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/textout.h"

namespace kit {

// "mod:%s:%s:%s\n" / "xmod:%s:%s:%s\n"
struct ObjModuleHeader {
    std::string_view module;  // module name
    std::string_view type;    // module type, e.g. "O12"
    std::string_view file;    // source or output file name
};

// "seg:%s:%d\n", "seg:%s:0x%X\n"; "seg:!..." for a far segment
struct ObjSegment {
    std::string_view name;
    uint32_t size = 0;
    bool far = false;
};

// "RL:%s:%s:%8.8X:%c:%c:%8.8X:%s:%d\n"
struct ObjLocalReloc {
    std::string_view segment;  // segment holding the field
    std::string_view module;
    uint32_t offset = 0;  // of the field
    char kind = 'O';      // 'A', 'O', 'P' or 'F'
    char size = 'W';      // 'B', 'W' or 'L'
    uint32_t target_offset = 0;
    std::string_view target_segment;
    int line = 0;  // source line
};

// "RG:%s:%s:%8.8X:%c:%c:%s:%d\n"
struct ObjGlobalReloc {
    std::string_view segment;
    std::string_view module;
    uint32_t offset = 0;
    char kind = 'O';
    char size = 'W';
    std::string_view symbol;
    int line = 0;
};

// "G:%s:%s:%8.8X:%s\n"
struct ObjGlobalDef {
    std::string_view segment;
    std::string_view module;
    uint32_t value = 0;  // offset in the segment
    std::string_view name;
};

// A module name from a file's stem: each character but a letter, digit or '_' becomes '_', so
// any file name gives a name the readers take ("_" for an empty stem).
std::string obj_module_name(std::string_view stem);
// A header's file field from a file name: a control character becomes '_' (a record is one line).
std::string obj_file_field(std::string_view name);

// Bytes of one code line ("C:" lines) at most; the writers of modules cut their code this way.
inline constexpr size_t kObjCodeLineBytes = 16;

void obj_write_archive_begin(TextOut& out);              // "A\n"
void obj_write_archive_end(TextOut& out);                // "E\n"
void obj_write_end(TextOut& out);                        // "e\n"
void obj_write_es(TextOut& out, std::string_view text);  // "ES:%s\n"
void obj_write_mod(TextOut& out, const ObjModuleHeader& h);
void obj_write_xmod(TextOut& out, const ObjModuleHeader& h);
void obj_write_seg(TextOut& out, const ObjSegment& s);      // decimal size
void obj_write_seg_hex(TextOut& out, const ObjSegment& s);  // "0x%X" size
// "C:%s\t", then "%2.2X" per byte, then "\n" (any number of bytes; callers cut at 16).
void obj_write_code(TextOut& out, std::string_view segment, const uint8_t* bytes, size_t count);
void obj_write_rl(TextOut& out, const ObjLocalReloc& r);
void obj_write_rg(TextOut& out, const ObjGlobalReloc& r);
void obj_write_g(TextOut& out, const ObjGlobalDef& g);

}  // namespace kit

/*
 * Writes object modules as text, one record per line: a tag, its fields separated by colons, and a
 * newline. The writers keep no state and check no order, so the caller decides the sequence of
 * records. Fields are printed as given; obj_module_name and obj_file_field prepare names
 * beforehand.
 */
#include "util/objrec.h"

#include "util/recline.h"

namespace kit {

namespace {
// printf arguments for a string_view field: "%.*s"
#define SV(s) static_cast<int>((s).size()), (s).data()
}  // namespace

std::string obj_module_name(std::string_view stem) {
    std::string name(stem);
    // Replaces byte by byte, so "my-file.v2" becomes "my_file_v2" and a two-byte UTF-8 letter
    // becomes two underscores. Different stems can meet in one name, as "a-b" and "a_b" do.
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
    return name.empty() ? "_" : name;
}

std::string obj_file_field(std::string_view name) {
    std::string field(name);
    // The cast keeps bytes from 128 up, which a signed char would make negative and so less than
    // 32. Colons stay too.
    for (char& c : field)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '_';
    return field;
}

void obj_write_archive_begin(TextOut& out) { out.write("A\n"); }
void obj_write_archive_end(TextOut& out) { out.write("E\n"); }
void obj_write_end(TextOut& out) { out.write("e\n"); }

void obj_write_es(TextOut& out, std::string_view text) { out.printf("ES:%.*s\n", SV(text)); }

void obj_write_mod(TextOut& out, const ObjModuleHeader& h) {
    out.printf("mod:%.*s:%.*s:%.*s\n", SV(h.module), SV(h.type), SV(h.file));
}

void obj_write_xmod(TextOut& out, const ObjModuleHeader& h) {
    out.printf("xmod:%.*s:%.*s:%.*s\n", SV(h.module), SV(h.type), SV(h.file));
}

void obj_write_seg(TextOut& out, const ObjSegment& s) {
    out.printf("seg:%s%.*s:%u\n", s.far ? "!" : "", SV(s.name), s.size);
}

// Same record as obj_write_seg but with the size in hexadecimal: 256 is written as "0x100" instead
// of "256".
void obj_write_seg_hex(TextOut& out, const ObjSegment& s) {
    out.printf("seg:%s%.*s:0x%X\n", s.far ? "!" : "", SV(s.name), s.size);
}

// Each byte becomes two digits, high half first, so 0x3F gives "3F". A count of 0 still writes the
// tag, the segment, the tab and the newline.
void obj_write_code(TextOut& out, std::string_view segment, const uint8_t* bytes, size_t count) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    RecLine(out).str("C:").str(segment).chr('\t').end();
    char buf[2 * 64];
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        buf[n++] = kHex[bytes[i] >> 4];
        buf[n++] = kHex[bytes[i] & 15];
        // The buffer holds 64 whole bytes, so a pair of digits is never split and the test after
        // each pair is enough.
        if (n == sizeof buf) {
            out.write(std::string_view(buf, n));
            n = 0;
        }
    }
    out.write(std::string_view(buf, n));
    out.write("\n");
}

// The place being relocated is given as segment, module and offset; the target follows with its
// offset before its segment.
void obj_write_rl(TextOut& out, const ObjLocalReloc& r) {
    RecLine l(out);
    l.str("RL:").str(r.segment).chr(':').str(r.module).chr(':').hex8(r.offset).chr(':');
    l.chr(r.kind).chr(':').chr(r.size).chr(':').hex8(r.target_offset).chr(':');
    l.str(r.target_segment).chr(':').dec(r.line).chr('\n').end();
}

// The target is a symbol name here, in place of the offset and segment of an RL record.
void obj_write_rg(TextOut& out, const ObjGlobalReloc& r) {
    RecLine l(out);
    l.str("RG:").str(r.segment).chr(':').str(r.module).chr(':').hex8(r.offset).chr(':');
    l.chr(r.kind).chr(':').chr(r.size).chr(':').str(r.symbol).chr(':').dec(r.line).chr('\n');
    l.end();
}

void obj_write_g(TextOut& out, const ObjGlobalDef& g) {
    RecLine l(out);
    l.str("G:").str(g.segment).chr(':').str(g.module).chr(':').hex8(g.value).chr(':');
    l.str(g.name).chr('\n').end();
}

}  // namespace kit

#include "util/objrec.h"

namespace kit {

namespace {
// printf arguments for a string_view field: "%.*s"
#define SV(s) static_cast<int>((s).size()), (s).data()
}  // namespace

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

void obj_write_seg_hex(TextOut& out, const ObjSegment& s) {
    out.printf("seg:%s%.*s:0x%X\n", s.far ? "!" : "", SV(s.name), s.size);
}

void obj_write_code(TextOut& out, std::string_view segment, const uint8_t* bytes, size_t count) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.printf("C:%.*s\t", SV(segment));
    char buf[2 * 64];
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        buf[n++] = kHex[bytes[i] >> 4];
        buf[n++] = kHex[bytes[i] & 15];
        if (n == sizeof buf) {
            out.write(std::string_view(buf, n));
            n = 0;
        }
    }
    out.write(std::string_view(buf, n));
    out.write("\n");
}

void obj_write_rl(TextOut& out, const ObjLocalReloc& r) {
    out.printf("RL:%.*s:%.*s:%8.8X:%c:%c:%8.8X:%.*s:%d\n", SV(r.segment), SV(r.module), r.offset,
               r.kind, r.size, r.target_offset, SV(r.target_segment), r.line);
}

void obj_write_rg(TextOut& out, const ObjGlobalReloc& r) {
    out.printf("RG:%.*s:%.*s:%8.8X:%c:%c:%.*s:%d\n", SV(r.segment), SV(r.module), r.offset, r.kind,
               r.size, SV(r.symbol), r.line);
}

void obj_write_g(TextOut& out, const ObjGlobalDef& g) {
    out.printf("G:%.*s:%.*s:%8.8X:%.*s\n", SV(g.segment), SV(g.module), g.value, SV(g.name));
}

}  // namespace kit

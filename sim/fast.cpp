// Simulator::run_steps: a batch of instructions on a register file held in locals.
//
// The first-page rows of the common kinds (loads, stores, ALU, single-operand, branches, loops,
// stack, jumps, bit operations) are expanded per opcode into threaded cases, their row a
// constant. Such an instruction runs here only when all its bytes and operands lie on direct
// memory pages; otherwise, and for every other instruction, the registers are written back and
// the decoder's handler runs it. Before it changes anything, a fast case decides whether it can
// finish. The cases take the instruction set's rules (registers, postbytes, loops, stack codes,
// ALU) from exec_pure.h and exec_alu.h, as the handlers do; they add only the access to memory,
// the lengths and the cycles, which the co-simulation tests hold against the handlers.
//
// Each address is decoded once into the decode cache: the address of its case, its bytes, and
// for the 5-bit constant-offset indexed forms the offset (the index register has a case of its
// own). A cache page holds the decodings of one CPU page and is tagged with the memory it was
// decoded from; it is checked whenever the run enters it (branches, jumps, the handlers), and
// emptied when the page map shows other memory there. A write into decoded memory drops the
// decodings around that byte: the fast cases check the watched pages themselves, the bus notes
// every other write. The addresses of the request's stop map hold a stop case in place of their
// decoding, so that only they are looked at.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/exec_alu.h"
#include "sim/sim.h"

namespace sim {
namespace {

using namespace isa;
using exec::acc;
using exec::alu_arith;
using exec::alu_condition;
using exec::alu_stores;
using exec::alu_unary;
using exec::bits_taken;
using exec::bits_tested;
using exec::bits_written;
using exec::ccr_op;
using exec::inc_dec_xy;
using exec::index_value;
using exec::Indexed;
using exec::IndexedAddress;
using exec::loop_code;
using exec::loop_counter;
using exec::loop_defined;
using exec::loop_offset;
using exec::loop_op;
using exec::loop_step;
using exec::LoopStep;
using exec::mul_ab;
using exec::reg16;
using exec::reg_d;
using exec::set_index;
using exec::set_loop_counter;
using exec::set_nz;
using exec::set_reg16;
using exec::set_reg_d;
using exec::stack_bytes;
using exec::stacked_value;
using exec::unary_reads;
using exec::unary_stores;
using exec::unstack;

// The registers while a batch runs, held in locals.
using Core = CpuRegisters;

// A memory operand: its address, form, operand bytes after the opcode, and the index register
// update of an auto increment or decrement (reg -1: none).
struct Operand {
    uint16_t address = 0;
    uint8_t form = 0;
    uint8_t bytes = 0;
    int8_t reg = -1;
    uint16_t reg_value = 0;
};

// Decodes the operand at `p`; false for the forms left to the handlers (PC-relative,
// accumulator offsets, indirect).
template <int M>
[[gnu::always_inline]] inline bool decode(const Core& c, const uint8_t* p, uint8_t direct,
                                          Operand& o) {
    if constexpr (M == kDir) {
        o.address = static_cast<uint16_t>(direct << 8 | p[0]);
        o.form = kFDir;
        o.bytes = 1;
        return true;
    } else if constexpr (M == kExt) {
        o.address = static_cast<uint16_t>(p[0] << 8 | p[1]);
        o.form = kFExt;
        o.bytes = 2;
        return true;
    } else if constexpr (M == kIdx) {
        const Indexed f = exec::indexed(p[0]);
        if (f.reg == 3 || f.kind > exec::kIxConst16) return false;
        const IndexedAddress a = exec::indexed_address(f, c, index_value(c, f.reg), p + 1);
        o.address = a.address;
        o.form = f.form;
        o.bytes = static_cast<uint8_t>(1 + f.extra);
        if (f.kind == exec::kIxAuto) {
            o.reg = static_cast<int8_t>(f.reg);
            o.reg_value = a.moved;
        }
        return true;
    } else {
        return false;
    }
}

// One decoded address: its case in the running batch function, the instruction's bytes and, for
// V > 0, the indexed operand.
struct Entry {
    const void* label;
    uint8_t raw[6];
    int16_t offset;
};
static_assert(sizeof(Entry) == 16);

// Cases by index: opcode * 4 + V, V 1-3 the 5-bit constant-offset indexed forms on X, Y, SP;
// then the undecoded entry, the handlers and the stop mark.
constexpr uint16_t kMiss = 1024, kGeneric = 1025, kMark = 1026;
constexpr size_t kMapBytes = 8192;

// Decodes the operand; V > 0 takes the entry's indexed operand.
template <int M, int V>
[[gnu::always_inline]] inline bool operand(const Core& c, const uint8_t* p, uint8_t direct,
                                           const Entry& e, Operand& o) {
    if constexpr (V > 0 && M == kIdx) {
        o.address = static_cast<uint16_t>(index_value(c, V - 1) + e.offset);
        o.form = kFIdx;
        o.bytes = 1;
        return true;
    } else {
        return decode<M>(c, p, direct, o);
    }
}

// The 5-bit constant-offset indexed form at `p` (after the opcode) as V (0: another form).
inline int constant_index(const uint8_t* p, Entry& e) {
    const Indexed f = exec::indexed(p[0]);
    if (f.kind != exec::kIxConst5 || f.reg == 3) return 0;
    e.offset = f.value;
    return f.reg + 1;
}

}  // namespace

// Calls off the fast cases' hot path.
#define KIT_RARE [[gnu::noinline, gnu::cold]]

struct DecodeCache {
    Entry entries[65536] = {};
    const void* const* cases = nullptr;  // of the batch function the labels belong to
    const uint8_t* tag[256] = {};   // memory each page was decoded from (null: nothing decoded)
    uint8_t* writes[256] = {};      // the bus's write pages the watch was set up for
    uint8_t pages[256] = {};        // the tagged pages
    uint8_t marks[kMapBytes] = {};  // the stop map the entries carry (see apply_marks)
    bool any_marks = false;
    int tagged = 0;
    uint32_t map_gen = 0;
    int family = -1;

    static bool overlaps(const uint8_t* a, const uint8_t* b) { return a < b + 256 && b < a + 256; }
    bool decoded(const uint8_t* w) const {
        for (int i = 0; i < tagged; ++i)
            if (overlaps(w, tag[pages[i]])) return true;
        return false;
    }
    void clear(int page) {
        Entry* e = &entries[page << 8];
        for (int i = 0; i < 256; ++i) e[i].label = cases[kMiss];
    }
    // The page map now shows other memory at `page`.
    KIT_RARE void retag(MemoryBus& bus, int page) {
        clear(page);
        if (tag[page] != nullptr) {
            for (int i = 0; i < tagged; ++i)
                if (pages[i] == page) {
                    pages[i] = pages[--tagged];
                    break;
                }
        }
        tag[page] = bus.read_page(page);
        if (tag[page] == nullptr) return;
        pages[tagged++] = static_cast<uint8_t>(page);
        for (int q = 0; q < 256; ++q) {
            uint8_t* w = bus.write_page(q);
            if (w != nullptr && overlaps(w, tag[page])) bus.set_watched(q, true);
        }
    }
    void flush(MemoryBus& bus) {
        for (int i = 0; i < tagged; ++i) {
            clear(pages[i]);
            tag[pages[i]] = nullptr;
        }
        tagged = 0;
        for (int q = 0; q < 256; ++q) {
            bus.set_watched(q, false);
            writes[q] = bus.write_page(q);
        }
        map_gen = bus.map_generation();
    }
    // Drops the decodings that may hold the byte at `w`.
    KIT_RARE void written(const uint8_t* w) {
        for (int i = 0; i < tagged; ++i) {
            const int page = pages[i];
            if (w < tag[page] || w >= tag[page] + 256) continue;
            const int at = static_cast<int>(w - tag[page]);
            Entry* e = &entries[page << 8];
            for (int k = std::max(0, at - 7); k <= at; ++k) e[k].label = cases[kMiss];
        }
    }
    // Takes the stop map of a request (null: none): the entries of addresses whose mark
    // changed are decoded again, and a marked one decodes as the stop case.
    void apply_marks(const uint8_t* map) {
        if (map == nullptr) {
            if (!any_marks) return;
            for (size_t i = 0; i < kMapBytes; ++i)
                if (marks[i] != 0) unmark(i, marks[i]);
            any_marks = false;
            return;
        }
        if (std::memcmp(map, marks, kMapBytes) == 0) return;
        for (size_t i = 0; i < kMapBytes; ++i)
            if (map[i] != marks[i]) unmark(i, static_cast<uint8_t>(map[i] ^ marks[i]));
        std::memcpy(marks, map, kMapBytes);
        any_marks = true;
    }
    void unmark(size_t byte, uint8_t bits) {
        marks[byte] = static_cast<uint8_t>(marks[byte] & ~bits);
        for (int b = 0; b < 8; ++b)
            if ((bits >> b & 1) != 0)
                entries[byte * 8 + static_cast<size_t>(b)].label = cases[kMiss];
    }
    bool marked(uint16_t pc) const { return ((marks[pc >> 3] >> (pc & 7)) & 1) != 0; }
    // Decodings for the batch function with the cases `by_index`.
    void adopt(MemoryBus& bus, const void* const* by_index) {
        cases = by_index;
        for (Entry& e : entries) e.label = cases[kMiss];
        std::memset(marks, 0, sizeof marks);
        any_marks = false;
        tagged = 0;
        for (const uint8_t*& t : tag) t = nullptr;
        flush(bus);
    }
    // Catches up with the bus: noted writes and write pages that changed with the map.
    void sync(MemoryBus& bus, int cpu_family) {
        if (cpu_family != family || bus.written_all()) {
            family = cpu_family;
            flush(bus);
        } else {
            for (int i = 0; i < bus.written_count(); ++i) written(bus.written(i));
        }
        bus.clear_written();
        if (bus.map_generation() == map_gen) return;
        map_gen = bus.map_generation();
        for (int q = 0; q < 256; ++q) {
            uint8_t* w = bus.write_page(q);
            if (w == writes[q]) continue;
            writes[q] = w;
            bus.set_watched(q, w != nullptr && decoded(w));
        }
    }
};

namespace {

// What the fast cases reach: the bus's direct pages and the cache their writes may reach into.
struct Mem {
    const MemoryBus& bus;
    DecodeCache& cache;
    uint8_t direct() const { return bus.sim_get_direct(); }
};

[[gnu::always_inline]] inline void commit(Core& c, const Operand& o) {
    if (o.reg >= 0) set_index(c, o.reg, o.reg_value);
}

[[gnu::always_inline]] inline const uint8_t* rd8(const Mem& bus, uint16_t a) {
    const uint8_t* p = bus.bus.read_page(a >> 8);
    return p != nullptr ? p + (a & 0xFF) : nullptr;
}
[[gnu::always_inline]] inline const uint8_t* rd16(const Mem& bus, uint16_t a) {
    return (a & 0xFF) != 0xFF ? rd8(bus, a) : nullptr;
}
// A byte about to be written; the decodings it may hold are dropped first.
[[gnu::always_inline]] inline uint8_t* wr8(const Mem& bus, uint16_t a) {
    uint8_t* p = bus.bus.write_page(a >> 8);
    if (p == nullptr) return nullptr;
    p += a & 0xFF;
    if (bus.bus.watched(a >> 8)) [[unlikely]]
        bus.cache.written(p);
    return p;
}
[[gnu::always_inline]] inline uint8_t* wr16(const Mem& bus, uint16_t a) {
    if ((a & 0xFF) == 0xFF) return nullptr;
    uint8_t* p = wr8(bus, a);
    if (p != nullptr && bus.bus.watched(a >> 8)) [[unlikely]]
        bus.cache.written(p + 1);
    return p;
}

// Room for two stacked bytes below `sp`.
[[gnu::always_inline]] inline bool push2(const Mem& bus, uint16_t sp, uint8_t** lo, uint8_t** hi) {
    *lo = wr8(bus, static_cast<uint16_t>(sp - 1));
    *hi = wr8(bus, static_cast<uint16_t>(sp - 2));
    return *lo != nullptr && *hi != nullptr;
}

// Runs opcode Op at c.pc (its following bytes at p); returns its length, 0 to leave it to the
// handlers with nothing changed.
template <int Op, int V>
[[gnu::always_inline]] inline int fast(Core& c, const uint8_t* p, const Mem& bus, int& cy,
                                       const Entry& e) {
    constexpr OpRow r = kRows1[Op];
    constexpr int K = r.kind, M = r.mode;
    if constexpr (V > 0 && M != kIdx) return 0;
    if constexpr (K == kLd8 || K == kAlu8 || K == kLd16 || K == kAlu16) {
        constexpr bool wide = K == kLd16 || K == kAlu16;
        uint16_t v = 0;
        int len = 0;
        if constexpr (M == kImm) {
            v = wide ? static_cast<uint16_t>(p[0] << 8 | p[1]) : p[0];
            len = wide ? 3 : 2;
            cy = kCycles[r.cls][kFImm];
        } else {
            Operand o;
            if (!operand<M, V>(c, p, bus.direct(), e, o)) return 0;
            const uint8_t* m = wide ? rd16(bus, o.address) : rd8(bus, o.address);
            if (m == nullptr) return 0;
            commit(c, o);
            v = wide ? static_cast<uint16_t>(m[0] << 8 | m[1]) : m[0];
            len = 1 + o.bytes;
            cy = kCycles[r.cls][o.form];
        }
        if constexpr (K == kLd8) {
            acc(c, r.a) = static_cast<uint8_t>(v);
            set_nz<8>(c.ccr, v);
        } else if constexpr (K == kLd16) {
            set_reg16(c, r.a, v);
            set_nz<16>(c.ccr, v);
        } else if constexpr (K == kAlu8) {
            uint8_t& reg = acc(c, r.b);
            const uint8_t out = static_cast<uint8_t>(alu_arith<8>(c.ccr, r.a, reg, v));
            if constexpr (alu_stores(r.a)) reg = out;
        } else {
            const uint16_t out = static_cast<uint16_t>(alu_arith<16>(c.ccr, r.a, reg16(c, r.b), v));
            if constexpr (alu_stores(r.a)) set_reg16(c, r.b, out);
        }
        c.pc = static_cast<uint16_t>(c.pc + len);
        return len;
    } else if constexpr (K == kSt8 || K == kSt16) {
        Operand o;
        if (!operand<M, V>(c, p, bus.direct(), e, o)) return 0;
        uint8_t* m = K == kSt16 ? wr16(bus, o.address) : wr8(bus, o.address);
        if (m == nullptr) return 0;
        commit(c, o);
        if constexpr (K == kSt8) {
            const uint8_t v = acc(c, r.a);
            m[0] = v;
            set_nz<8>(c.ccr, v);
        } else {
            const uint16_t v = reg16(c, r.a);
            m[0] = static_cast<uint8_t>(v >> 8);
            m[1] = static_cast<uint8_t>(v);
            set_nz<16>(c.ccr, v);
        }
        cy = kCycles[r.cls][o.form];
        const int len = 1 + o.bytes;
        c.pc = static_cast<uint16_t>(c.pc + len);
        return len;
    } else if constexpr (K == kUnary) {
        if constexpr (r.b == kTA || r.b == kTB) {
            uint8_t& reg = acc(c, r.b);
            reg = static_cast<uint8_t>(alu_unary<8>(c.ccr, r.a, reg));
            cy = r.cyc;
            c.pc = static_cast<uint16_t>(c.pc + 1);
            return 1;
        } else if constexpr (r.b == kTMem) {
            Operand o;
            if (!operand<M, V>(c, p, bus.direct(), e, o)) return 0;
            const uint8_t* in = unary_reads(r.a) ? rd8(bus, o.address) : nullptr;
            uint8_t* out = unary_stores(r.a) ? wr8(bus, o.address) : nullptr;
            if ((unary_reads(r.a) && in == nullptr) || (unary_stores(r.a) && out == nullptr))
                return 0;
            commit(c, o);
            const uint8_t res = static_cast<uint8_t>(alu_unary<8>(c.ccr, r.a, in ? *in : 0));
            if (out != nullptr) *out = res;
            cy = kCycles[r.cls][o.form];
            const int len = 1 + o.bytes;
            c.pc = static_cast<uint16_t>(c.pc + len);
            return len;
        } else {
            return 0;
        }
    } else if constexpr (K == kShiftD) {
        set_reg_d(c, static_cast<uint16_t>(alu_unary<16>(c.ccr, r.a, reg_d(c))));
        cy = r.cyc;
        c.pc = static_cast<uint16_t>(c.pc + 1);
        return 1;
    } else if constexpr (K == kIncDecXY) {
        inc_dec_xy(c, r.a);
        cy = r.cyc;
        c.pc = static_cast<uint16_t>(c.pc + 1);
        return 1;
    } else if constexpr (K == kBcc) {
        const bool taken = alu_condition(c.ccr, r.a);
        cy = taken ? kBranchTaken : kBranchNotTaken;
        c.pc = static_cast<uint16_t>(c.pc + 2 + (taken ? static_cast<int8_t>(p[0]) : 0));
        return 2;
    } else if constexpr (K == kBsr || K == kJsr) {
        Operand o;
        int len = 2;
        if constexpr (K == kBsr) {
            o.address = static_cast<uint16_t>(c.pc + 2 + static_cast<int8_t>(p[0]));
            cy = r.cyc;
        } else {
            if (!operand<M, V>(c, p, bus.direct(), e, o)) return 0;
            len = 1 + o.bytes;
            cy = kCycles[r.cls][o.form];
        }
        const uint16_t sp = o.reg == 2 ? o.reg_value : c.sp;
        uint8_t *lo = nullptr, *hi = nullptr;
        if (!push2(bus, sp, &lo, &hi)) return 0;
        commit(c, o);
        const uint16_t back = static_cast<uint16_t>(c.pc + len);
        *lo = static_cast<uint8_t>(back);
        *hi = static_cast<uint8_t>(back >> 8);
        c.sp = static_cast<uint16_t>(c.sp - 2);
        c.pc = o.address;
        return len;
    } else if constexpr (K == kJmp) {
        Operand o;
        if (!operand<M, V>(c, p, bus.direct(), e, o)) return 0;
        commit(c, o);
        cy = kCycles[r.cls][o.form];
        c.pc = o.address;
        return 1 + o.bytes;
    } else if constexpr (K == kRts) {
        const uint8_t* hi = rd8(bus, c.sp);
        const uint8_t* lo = rd8(bus, static_cast<uint16_t>(c.sp + 1));
        if (hi == nullptr || lo == nullptr) return 0;
        c.pc = static_cast<uint16_t>(*hi << 8 | *lo);
        c.sp = static_cast<uint16_t>(c.sp + 2);
        cy = r.cyc;
        return 1;
    } else if constexpr (K == kLoop) {
        const uint8_t pb = p[0];
        if (!loop_defined(pb)) return 0;
        const int code = loop_code(pb);
        const LoopStep step = loop_step(loop_op(pb), code, loop_counter(c, code));
        set_loop_counter(c, code, step.value);
        cy = r.cyc;
        c.pc = static_cast<uint16_t>(c.pc + 3 + (step.taken ? loop_offset(pb, p[1]) : 0));
        return 3;
    } else if constexpr (K == kPsh) {
        const uint16_t v = stacked_value(c, r.a);
        if constexpr (stack_bytes(r.a) == 1) {
            uint8_t* m = wr8(bus, static_cast<uint16_t>(c.sp - 1));
            if (m == nullptr) return 0;
            *m = static_cast<uint8_t>(v);
            c.sp = static_cast<uint16_t>(c.sp - 1);
        } else {
            uint8_t *lo = nullptr, *hi = nullptr;
            if (!push2(bus, c.sp, &lo, &hi)) return 0;
            *lo = static_cast<uint8_t>(v);
            *hi = static_cast<uint8_t>(v >> 8);
            c.sp = static_cast<uint16_t>(c.sp - 2);
        }
        cy = r.cyc;
        c.pc = static_cast<uint16_t>(c.pc + 1);
        return 1;
    } else if constexpr (K == kPul) {
        if constexpr (stack_bytes(r.a) == 1) {
            const uint8_t* m = rd8(bus, c.sp);
            if (m == nullptr) return 0;
            unstack(c, r.a, *m);
            c.sp = static_cast<uint16_t>(c.sp + 1);
        } else {
            const uint8_t* hi = rd8(bus, c.sp);
            const uint8_t* lo = rd8(bus, static_cast<uint16_t>(c.sp + 1));
            if (hi == nullptr || lo == nullptr) return 0;
            unstack(c, r.a, static_cast<uint16_t>(*hi << 8 | *lo));
            c.sp = static_cast<uint16_t>(c.sp + 2);
        }
        cy = r.cyc;
        c.pc = static_cast<uint16_t>(c.pc + 1);
        return 1;
    } else if constexpr (K == kLea) {
        Operand o;
        if (!operand<kIdx, V>(c, p, 0, e, o)) return 0;
        commit(c, o);
        set_reg16(c, r.a, o.address);
        cy = kCycles[r.cls][o.form];
        const int len = 1 + o.bytes;
        c.pc = static_cast<uint16_t>(c.pc + len);
        return len;
    } else if constexpr (K == kQuiet) {
        cy = r.cyc;
        c.pc = static_cast<uint16_t>(c.pc + 1);
        return 1;
    } else if constexpr (K == kAndcc || K == kOrcc) {
        c.ccr = ccr_op(K, c.ccr, p[0]);
        cy = r.cyc;
        c.pc = static_cast<uint16_t>(c.pc + 2);
        return 2;
    } else if constexpr (K == kMul) {
        mul_ab(c);
        cy = r.cyc;
        c.pc = static_cast<uint16_t>(c.pc + 1);
        return 1;
    } else if constexpr (K == kBset || K == kBclr || K == kBrset || K == kBrclr) {
        constexpr bool branch = K == kBrset || K == kBrclr;
        Operand o;
        if (!operand<M, V>(c, p, bus.direct(), e, o)) return 0;
        const uint8_t* in = rd8(bus, o.address);
        uint8_t* out = branch ? nullptr : wr8(bus, o.address);
        if (in == nullptr || (!branch && out == nullptr)) return 0;
        commit(c, o);
        const uint8_t mask = p[o.bytes];
        const uint8_t m = *in;
        const int len = 1 + o.bytes + (branch ? 2 : 1);
        cy = kCycles[r.cls][o.form];
        int off = 0;
        if constexpr (branch) {
            if (bits_taken(K, m, mask)) off = static_cast<int8_t>(p[o.bytes + 1]);
        } else {
            *out = bits_written(K, m, mask);
            set_nz<8>(c.ccr, bits_tested(K, m, mask));
        }
        c.pc = static_cast<uint16_t>(c.pc + len + off);
        return len;
    } else {
        return 0;
    }
}

// Kinds with a fast case, and those of them that may leave the page.
constexpr bool has_fast_case(const OpRow& r) {
    switch (r.kind) {
        case kLd8:
        case kAlu8:
        case kLd16:
        case kAlu16:
        case kSt8:
        case kSt16:
        case kUnary:
        case kShiftD:
        case kIncDecXY:
        case kBcc:
        case kBsr:
        case kJsr:
        case kJmp:
        case kRts:
        case kLoop:
        case kPsh:
        case kPul:
        case kLea:
        case kQuiet:
        case kAndcc:
        case kOrcc:
        case kMul:
        case kBset:
        case kBclr:
        case kBrset:
        case kBrclr:
            return true;
        default:
            return false;
    }
}
constexpr bool flows(const OpRow& r) {
    switch (r.kind) {
        case kBcc:
        case kBsr:
        case kJsr:
        case kJmp:
        case kRts:
        case kLoop:
        case kBrset:
        case kBrclr:
            return true;
        default:
            return false;
    }
}
// The most cycles of any first-page instruction.
constexpr int max_cycles() {
    int most = kBranchTaken;
    for (const OpRow& r : kRows1) {
        most = std::max(most, static_cast<int>(r.cyc));
        for (uint8_t n : kCycles[r.cls]) most = std::max(most, static_cast<int>(n));
    }
    return most;
}
constexpr uint64_t kMaxCycles = max_cycles();
static_assert(kMaxCycles <= 32);
// Instructions between two settles of the tally (its cycles stay below 2^24).
constexpr uint64_t kMaxChunk = (uint64_t{1} << 24) / kMaxCycles - 1;

// Decodes the instruction at `code` (at least 8 bytes before the page ends) into `e`.
inline void fill(Entry& e, const uint8_t* code, const void* const* cases) {
    std::memcpy(e.raw, code, sizeof e.raw);
    const OpRow& r = kRows1[code[0]];
    if (!has_fast_case(r)) {
        e.label = cases[kGeneric];
        return;
    }
    const int v = r.mode == kIdx ? constant_index(code + 1, e) : 0;
    e.label = cases[code[0] * 4 + v];
}

[[gnu::always_inline]] inline bool marked(const uint8_t* map, uint16_t pc) {
    return ((map[pc >> 3] >> (pc & 7)) & 1) != 0;
}

}  // namespace

BatchResult Simulator::run_steps_slow(const BatchRequest& q, bool started) {
    BatchResult res;
    const uint64_t start = cycles_;
    while (res.steps < q.max_steps) {
        if (stopped_) {
            res.stop = BatchStop::kStopped;
            break;
        }
        if (cycles_ >= q.cycle_limit) {
            res.stop = BatchStop::kCycles;
            break;
        }
        if (q.stop_map != nullptr && (started || res.steps != 0) && marked(q.stop_map, regs_.pc)) {
            res.stop = BatchStop::kAddress;
            break;
        }
        const uint32_t hooks = bus_.hook_accesses();
        const StepStatus status = step();
        ++res.steps;
        res.bytes += static_cast<uint64_t>(last_length_);
        if (status != StepStatus::kOk) {
            res.stop =
                status == StepStatus::kIllegal ? BatchStop::kIllegal : BatchStop::kUnreadable;
            break;
        }
        if (q.stop_on_hook && bus_.hook_accesses() != hooks) {
            res.stop = BatchStop::kHook;
            break;
        }
    }
    res.cycles = cycles_ - start;
    return res;
}

BatchResult Simulator::run_steps(const BatchRequest& q) {
    if (stopped_) {
        BatchResult res;
        res.stop = BatchStop::kStopped;
        return res;
    }
    // The device exchange around every instruction needs the plain steps.
    if (cpu_hooks_->poll) return run_steps_slow(q);
    return run_fast(q);
}

// Threaded dispatch: every fast case ends with its own jump to the next instruction's case,
// taken from the decode cache. Within `chunk` instructions neither the step limit nor the cycle
// limit can be reached by fast cases; the handlers and the stop marks end a chunk.
BatchResult Simulator::run_fast(const BatchRequest& q) {
    // clang-format off
#define KIT_L(h, l) &&op_##h##l##_0, &&op_##h##l##_1, &&op_##h##l##_2, &&op_##h##l##_3,
#define KIT_L16(h) \
    KIT_L(h, 0) KIT_L(h, 1) KIT_L(h, 2) KIT_L(h, 3) KIT_L(h, 4) KIT_L(h, 5) KIT_L(h, 6) KIT_L(h, 7) \
    KIT_L(h, 8) KIT_L(h, 9) KIT_L(h, A) KIT_L(h, B) KIT_L(h, C) KIT_L(h, D) KIT_L(h, E) KIT_L(h, F)
    static const void* const kCases[kMark + 1] = {
        KIT_L16(0) KIT_L16(1) KIT_L16(2) KIT_L16(3) KIT_L16(4) KIT_L16(5) KIT_L16(6) KIT_L16(7)
        KIT_L16(8) KIT_L16(9) KIT_L16(A) KIT_L16(B) KIT_L16(C) KIT_L16(D) KIT_L16(E) KIT_L16(F)
        &&miss, &&generic, &&mark};
#undef KIT_L16
#undef KIT_L
    // clang-format on

    if (!cache_) cache_.reset(new DecodeCache);
    DecodeCache& cache = *cache_;
    if (cache.cases != kCases) cache.adopt(bus_, kCases);
    cache.sync(bus_, family_);
    cache.apply_marks(q.stop_map);
    Entry* const entries = cache.entries;
    const Mem mem{bus_, cache};

    Core c = regs_;
    const uint64_t start = cycles_, max_steps = q.max_steps, cycle_limit = q.cycle_limit;
    uint64_t cycles = cycles_, left = max_steps, chunk = 0, bytes = 0;
    // Bytes (from bit 24) and cycles (below) of the fast cases since the last settle.
    uint64_t tally = 0;
    auto settle = [&] {
        cycles += tally & 0xFFFFFF;
        bytes += tally >> 24;
        tally = 0;
    };
    BatchStop stop = BatchStop::kLimit;
    bool slow = false;
    const Entry* e = nullptr;

// Next instruction in the same cache page.
#define KIT_GO                                                     \
    do {                                                           \
        if (__builtin_sub_overflow(chunk, 1, &chunk)) [[unlikely]] \
            goto refill;                                           \
        goto * e->label;                                           \
    } while (0)
// The instruction `length` bytes on, in the same cache page: the entry pointer moves on by
// itself, so that the next dispatch waits for no load.
#define KIT_NEAR(length) \
    do {                 \
        e += (length);   \
        KIT_GO;          \
    } while (0)
// Next instruction anywhere: its cache page is checked against the page map first.
#define KIT_FAR                                                             \
    do {                                                                    \
        if (cache.tag[c.pc >> 8] != bus_.read_page(c.pc >> 8)) [[unlikely]] \
            cache.retag(bus_, c.pc >> 8);                                   \
        e = &entries[c.pc];                                                 \
        KIT_GO;                                                             \
    } while (0)
#define KIT_CASE(h, l, v)                                                         \
    op_##h##l##_##v : {                                                           \
        int cy = 0;                                                               \
        const int length = fast<0x##h##l, v>(c, e->raw + 1, mem, cy, *e);         \
        if (length == 0) goto generic;                                            \
        tally += static_cast<uint64_t>(length) << 24 | static_cast<uint64_t>(cy); \
        if constexpr (flows(kRows1[0x##h##l]))                                    \
            KIT_FAR;                                                              \
        else                                                                      \
            KIT_NEAR(length);                                                     \
    }
#define KIT_CASE4(h, l) \
    KIT_CASE(h, l, 0)   \
    KIT_CASE(h, l, 1)   \
    KIT_CASE(h, l, 2)   \
    KIT_CASE(h, l, 3)
#define KIT_CASE16(h) \
    KIT_CASE4(h, 0)   \
    KIT_CASE4(h, 1)   \
    KIT_CASE4(h, 2)   \
    KIT_CASE4(h, 3)   \
    KIT_CASE4(h, 4)   \
    KIT_CASE4(h, 5)   \
    KIT_CASE4(h, 6)   \
    KIT_CASE4(h, 7)   \
    KIT_CASE4(h, 8)   \
    KIT_CASE4(h, 9)   \
    KIT_CASE4(h, A)   \
    KIT_CASE4(h, B)   \
    KIT_CASE4(h, C)   \
    KIT_CASE4(h, D)   \
    KIT_CASE4(h, E)   \
    KIT_CASE4(h, F)

    KIT_FAR;

refill : {
    chunk = 0;
    settle();
    if (left == 0) goto done;
    if (cycles >= cycle_limit) {
        stop = BatchStop::kCycles;
        goto done;
    }
    const uint64_t room = (cycle_limit - cycles) / kMaxCycles;
    chunk = std::min({left, std::max<uint64_t>(room, 1), kMaxChunk});
    left -= chunk;
    --chunk;
    e = &entries[c.pc];
    goto * e->label;
}

mark : {
    // A marked address stops the run, except as its first instruction, which the handlers run.
    if (max_steps - left - chunk - 1 != 0) {
        ++left;
        stop = BatchStop::kAddress;
        goto done;
    }
    goto generic;
}

miss : {
    const int off = c.pc & 0xFF;
    const uint8_t* code = cache.tag[c.pc >> 8];
    Entry& fresh = entries[c.pc];
    if (cache.marked(c.pc)) {
        fresh.label = &&mark;
        goto mark;
    }
    if (code == nullptr || off > 0xF8) {
        fresh.label = &&generic;
        goto generic;
    }
    fill(fresh, code + off, kCases);
    goto* fresh.label;
}

    KIT_CASE16(0)
    KIT_CASE16(1)
    KIT_CASE16(2)
    KIT_CASE16(3)
    KIT_CASE16(4)
    KIT_CASE16(5)
    KIT_CASE16(6)
    KIT_CASE16(7)
    KIT_CASE16(8)
    KIT_CASE16(9)
    KIT_CASE16(A)
    KIT_CASE16(B)
    KIT_CASE16(C)
    KIT_CASE16(D)
    KIT_CASE16(E)
    KIT_CASE16(F)

generic : {
    // Through the handlers, on the real registers; the chunk ends here.
    left += chunk;
    chunk = 0;
    settle();
    regs_ = c;
    cycles_ = cycles;
    const uint32_t hooks = bus_.hook_accesses();
    const uint16_t pc = c.pc;
    int cy = 0;
    const int length = exec_at(pc, &cy);
    cycles_ += static_cast<uint64_t>(cy);
    cycles = cycles_;
    bytes += static_cast<uint64_t>(length);
    c = regs_;
    cache.sync(bus_, family_);
    const StepStatus status = step_status(pc, length);
    if (status != StepStatus::kOk) [[unlikely]] {
        stop = status == StepStatus::kIllegal ? BatchStop::kIllegal : BatchStop::kUnreadable;
        goto done;
    }
    if (stopped_) [[unlikely]] {
        stop = BatchStop::kStopped;
        goto done;
    }
    if (q.stop_on_hook && bus_.hook_accesses() != hooks) [[unlikely]] {
        stop = BatchStop::kHook;
        goto done;
    }
    if (cpu_hooks_->poll) [[unlikely]] {
        // A peripheral link changed: the rest with the device exchange.
        slow = true;
        goto done;
    }
}
    KIT_FAR;
#undef KIT_CASE16
#undef KIT_CASE4
#undef KIT_CASE
#undef KIT_FAR
#undef KIT_NEAR

done:
    settle();
    regs_ = c;
    cycles_ = cycles;
    const uint64_t steps = max_steps - left - chunk;
    BatchResult res;
    res.steps = steps;
    res.cycles = cycles - start;
    res.bytes = bytes;
    res.stop = stop;
    if (slow && steps < max_steps) {
        BatchRequest rest = q;
        rest.max_steps = max_steps - steps;
        const BatchResult more = run_steps_slow(rest, true);
        res.steps += more.steps;
        res.cycles += more.cycles;
        res.bytes += more.bytes;
        res.stop = more.stop;
    }
    return res;
}

void Simulator::CacheDeleter::operator()(DecodeCache* cache) const { delete cache; }

}  // namespace sim

// Bump arenas and the symbol lists that serve as scopes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ccomp/ccomp.h"

namespace ccomp {

constexpr size_t kBlockBytes = 32768;
// A function's block is kept for the next function, except under AddressSanitizer, which then
// sees a record of an ended function that someone still reads.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReuseBlocks = false;
#else
constexpr bool kReuseBlocks = true;
#endif

// A block is one allocation: this header, then `capacity` bytes of data at an aligned offset.
struct ArenaBlock {
    ArenaBlock* prev;
    size_t capacity;
    unsigned char* data();
};

constexpr size_t kBlockHeader =
    (sizeof(ArenaBlock) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

unsigned char* ArenaBlock::data() { return reinterpret_cast<unsigned char*>(this) + kBlockHeader; }

namespace {

ArenaBlock* new_block(size_t capacity) {
    void* mem = std::calloc(1, kBlockHeader + capacity);
    if (!mem) return nullptr;
    return new (mem) ArenaBlock{nullptr, capacity};
}

void free_chain(Arena& a) {
    ArenaBlock* b = a.block;
    while (b) {
        ArenaBlock* prev = b->prev;
        std::free(b);
        b = prev;
    }
    a = Arena{};
}

}  // namespace

void* cc_alloc(Cc& c, size_t size) {
    bool global = c.global_count > 0;
    Arena& a = global ? c.global_arena : c.func_arena;
    // Multiples of the pointer alignment: records hold pointers on a 64-bit host.
    constexpr size_t kAlign = alignof(std::max_align_t) < 8 ? alignof(std::max_align_t) : 8;
    size = (size + kAlign - 1) & ~(kAlign - 1);
    if (size == 0) size = kAlign;
    if (a.block && a.remaining >= size) {
        void* p = a.block->data() + a.offset;
        a.offset += size;
        a.remaining -= size;
        return p;
    }
    // A request above the block size gets a block of its own.
    size_t capacity = size > kBlockBytes ? size : kBlockBytes;
    ArenaBlock* b = nullptr;
    if (kReuseBlocks && capacity == kBlockBytes && c.spare_block) {
        b = c.spare_block;
        c.spare_block = nullptr;
    } else {
        b = new_block(capacity);
    }
    if (!b) {
        cc_error(c, global ? 146 : 140);
        cc_exit(c, c.errors > 0 ? c.errors : 1);
    }
    b->prev = a.block;
    a.block = b;
    a.offset = size;
    a.remaining = capacity - size;
    return b->data();
}

void cc_free_arena(Cc& c) { free_chain(c.global_arena); }

void cc_free_all(Cc& c) {
    std::free(c.spare_block);
    c.spare_block = nullptr;
    free_chain(c.global_arena);
    free_chain(c.func_arena);
    free_chain(c.kept_arena);
}

void cc_end_func_arena(Cc& c, bool keep) {
    Arena& f = c.func_arena;
    if (!keep || !f.block) {
        // The newest block, cleared where it was used, serves the next function: one function
        // after another does not clear a whole block each.
        if (kReuseBlocks && f.block && !c.spare_block && f.block->capacity == kBlockBytes) {
            ArenaBlock* b = f.block;
            f.block = b->prev;
            std::memset(b->data(), 0, f.offset);
            b->prev = nullptr;
            c.spare_block = b;
        }
        free_chain(f);
        return;
    }
    ArenaBlock* oldest = f.block;
    while (oldest->prev) oldest = oldest->prev;
    oldest->prev = c.kept_arena.block;
    c.kept_arena.block = f.block;
    f = Arena{};
}

const char* cc_strdup(Cc& c, const char* text) {
    size_t n = std::strlen(text);
    char* p = static_cast<char*>(cc_alloc(c, n + 1));
    std::memcpy(p, text, n);
    p[n] = 0;
    return p;
}

const char* cc_strdup(Cc& c, const std::string& text) {
    char* p = static_cast<char*>(cc_alloc(c, text.size() + 1));
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    return p;
}

SymbolRecord* cc_lookup_in_list(const char* name, SymbolRecord* last) {
    for (SymbolRecord* s = last; s; s = s->prev)
        if (s->name && std::strcmp(s->name, name) == 0) return s;
    return nullptr;
}

// Open addressing over the names of one list: the newest record of a name wins, as the search
// from the end of the list finds it. The table lies in the global arena, so that a list of the
// file scope can be indexed from inside a function body.
struct NameHash {
    SymbolRecord* last = nullptr;  // the newest record indexed
    uint32_t count = 0, mask = 0;
    SymbolRecord** slots = nullptr;
};

namespace {

constexpr int kHashFrom = 32;  // list length from which a lookup builds the hash

uint32_t name_hash(const char* s) {
    uint32_t h = 2166136261u;
    for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    return h;
}

SymbolRecord** hash_slots(Cc& c, uint32_t n) {
    ++c.global_count;
    auto* slots = static_cast<SymbolRecord**>(cc_alloc(c, sizeof(SymbolRecord*) * n));
    --c.global_count;
    return slots;
}

void hash_put(Cc& c, NameHash& h, SymbolRecord* s);

void hash_grow(Cc& c, NameHash& h) {
    const uint32_t old_size = h.mask + 1;
    SymbolRecord** old = h.slots;
    const uint32_t size = h.slots ? old_size * 2 : 64;
    h.slots = hash_slots(c, size);
    h.mask = size - 1;
    h.count = 0;
    if (old)
        for (uint32_t i = 0; i < old_size; ++i)
            if (old[i]) hash_put(c, h, old[i]);
}

void hash_put(Cc& c, NameHash& h, SymbolRecord* s) {
    if (!s->name || !s->name[0]) return;
    if (!h.slots || (h.count + 1) * 2 > h.mask + 1) hash_grow(c, h);
    for (uint32_t i = name_hash(s->name) & h.mask;; i = (i + 1) & h.mask) {
        if (!h.slots[i]) {
            h.slots[i] = s;
            ++h.count;
            return;
        }
        if (std::strcmp(h.slots[i]->name, s->name) == 0) {
            h.slots[i] = s;
            return;
        }
    }
}

// Brings the hash up to the list's end: the records after the indexed one, or the whole list
// when that one is no longer on it (the list was cut back).
void hash_sync(Cc& c, NameHash& h, const SymbolList& list) {
    if (h.last == list.last) return;
    SymbolRecord* s = list.last;
    while (s && s != h.last) s = s->prev;
    if (!s) {
        h = NameHash{};
        for (SymbolRecord* r = list.first; r; r = r->next) hash_put(c, h, r);
    } else {
        for (SymbolRecord* r = s->next; r; r = r->next) hash_put(c, h, r);
    }
    h.last = list.last;
}

}  // namespace

SymbolRecord* cc_find_in_list(Cc& c, const SymbolList& list, const char* name) {
    if (!list.hash) {
        int n = 0;
        for (SymbolRecord* s = list.last; s; s = s->prev, ++n) {
            if (s->name && std::strcmp(s->name, name) == 0) return s;
            if (n > kHashFrom) break;
        }
        if (n <= kHashFrom) return nullptr;
        ++c.global_count;
        list.hash = cc_new<NameHash>(c);
        --c.global_count;
    }
    NameHash& h = *list.hash;
    hash_sync(c, h, list);
    if (!h.slots) return nullptr;
    for (uint32_t i = name_hash(name) & h.mask; h.slots[i]; i = (i + 1) & h.mask)
        if (std::strcmp(h.slots[i]->name, name) == 0) return h.slots[i];
    return nullptr;
}

// The file scope's names: open addressing over (hash, record), so a lookup of a name that is
// not there reads one slot and no record.
namespace {

uint32_t mixed_hash(const char* name) {
    uint32_t h = name_hash(name);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}

}  // namespace

size_t GlobalIndex::probe(uint32_t h, const char* name) const {
    const size_t mask = slots.size() - 1;
    size_t i = h & mask;
    for (; slots[i].sym; i = (i + 1) & mask)
        if (slots[i].hash == h && std::strcmp(slots[i].sym->name, name) == 0) break;
    return i;
}

SymbolRecord* GlobalIndex::find(const char* name) const {
    if (slots.empty()) return nullptr;
    return slots[probe(mixed_hash(name), name)].sym;
}

void GlobalIndex::put(SymbolRecord* sym) {
    if ((count + 1) * 4 > slots.size() * 3) {
        std::vector<Slot> old;
        old.swap(slots);
        slots.assign(old.empty() ? 256 : old.size() * 2, Slot{});
        const size_t mask = slots.size() - 1;
        for (const Slot& o : old) {
            if (!o.sym) continue;
            size_t i = o.hash & mask;
            while (slots[i].sym) i = (i + 1) & mask;
            slots[i] = o;
        }
    }
    const uint32_t h = mixed_hash(sym->name);
    Slot& slot = slots[probe(h, sym->name)];
    if (!slot.sym) ++count;
    slot = Slot{h, sym};
}

void GlobalIndex::clear() {
    slots.clear();
    slots.shrink_to_fit();
    count = 0;
}

SymbolRecord* cc_lookup_global(Cc& c, const char* name) { return c.global_index.find(name); }

SymbolRecord* cc_lookup_symbol(Cc& c, const char* name) {
    if (SymbolRecord* s = cc_lookup_in_list(name, c.locals.last)) return s;
    return cc_lookup_global(c, name);
}

void cc_append_global(Cc& c, SymbolRecord* sym) {
    cc_append_symbol(sym, c.globals);
    if (sym->name) c.global_index.put(sym);
}

void cc_append_symbol(SymbolRecord* sym, SymbolList& list) {
    sym->next = nullptr;
    if (!list.first) {
        list.first = list.last = sym;
        sym->prev = nullptr;
    } else {
        sym->prev = list.last;
        list.last->next = sym;
        list.last = sym;
    }
}

namespace {

// A repeated file-scope declaration merges into the first symbol of that name.
void merge_global(Cc& c, SymbolRecord*& sym, SymbolRecord* old) {
    SymbolRecord* s = sym;
    if (!cc_types_identical(old->type, s->type) || old->nomangle != s->nomangle ||
        old->reserved != s->reserved || old->far != s->far || old->interrupt != s->interrupt ||
        old->is_const != s->is_const)
        cc_error_at_line(c, s->decl_line, M_ILLEGAL_REDECLARATION, s->name);
    if (s->type && s->type->kind == TK_FUNC) {
        if (!s->type->members.first && old->type && old->type->kind == TK_FUNC)
            s->type->members = old->type->members;
        if (s->type->array) old->type = s->type;
    }
    if (old->sclass != s->sclass) {
        if (old->sclass == SC_TYPEDEF || s->sclass == SC_TYPEDEF) {
            cc_error_args(c, M_ILLEGAL_REDECLARATION, s->name);
            return;
        }
        if (old->sclass != SC_STATIC) {
            if (s->sclass == SC_GLOBAL) {
                old->sclass = SC_GLOBAL;
                old->type = s->type;
                old->segment = s->segment;
                old->pos = s->pos;
                old->emitted = 0;
                c.emit_rescan = true;
            } else if (s->sclass == SC_STATIC) {
                old->sclass = SC_GLOBAL;
                old->value = -1;
                old->pos = s->pos;
            }
        } else {
            if (s->sclass == SC_GLOBAL) cc_error_args(c, M_ILLEGAL_REDECLARATION, s->name);
            old->segment = s->segment;
        }
    }
    old->pos = s->pos;
    sym = old;
}

}  // namespace

void cc_insert_symbol(Cc& c, SymbolRecord*& sym, SymbolList& list) {
    SymbolRecord* s = sym;
    if (&list == &c.globals) {
        if (SymbolRecord* old = cc_lookup_global(c, s->name)) {
            merge_global(c, sym, old);
            return;
        }
        cc_append_global(c, s);
        return;
    } else if (s->name && s->name[0]) {
        SymbolRecord* same = cc_find_in_list(c, list, s->name);
        switch (s->sclass) {
            case SC_STATIC:
            case SC_GLOBAL:
            case SC_EXTERN:
            case SC_PARAM:
                if (same)
                    cc_error_at_line(c, s->decl_line, M_ILLEGAL_REDECLARATION, s->name);
                else if (cc_lookup_global(c, s->name))
                    cc_error_args(c, M_REDEFINITION_HIDES_EARLIER_DECLARATION, s->name);
                break;
            case SC_AUTO:
                if (same && same->block_level == s->block_level)
                    cc_error_at_line(c, s->decl_line, M_ILLEGAL_REDECLARATION, s->name);
                else if (cc_lookup_global(c, s->name))
                    cc_error_args(c, M_REDEFINITION_HIDES_EARLIER_DECLARATION, s->name);
                break;
            default:
                break;
        }
    }
    cc_append_symbol(s, list);
}

}  // namespace ccomp

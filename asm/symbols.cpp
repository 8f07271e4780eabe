// Symbol table: 256 hash chains over records allocated in chunks of 200, plus a lookup index.
#include <cstring>

#include "asm/asm.h"
#include "asm/text.h"

namespace kasm {

namespace {

// Keeps one record per symbol name and follows it through the passes. A name is cut at the first
// blank or at kMaxIdent characters, folded, hashed and looked up in an open-addressed index; a
// miss can insert a record, which joins both a chain and the index. Pass 0 fills in values and
// remembers which record each line defined; pass 1 reuses those records, compares the values and
// reports errors. Chains, index and remembered entries hold bare pointers into the chunks, so they
// are reset together. The index size must stay a power of two, because slots are picked with a
// mask.
constexpr size_t kIndexStart = 1024;

// FNV-1a over a folded name.
inline uint32_t hash_step(uint32_t h, char c) {
    return (h ^ static_cast<unsigned char>(c)) * 16777619u;
}
constexpr uint32_t kHashSeed = 2166136261u;

// Must give the same result as the running hash in asm_symbol_find, since index_find compares
// hashes before names.
uint32_t name_hash(const char* name) {
    uint32_t h = kHashSeed;
    for (; *name != '\0'; ++name) h = hash_step(h, *name);
    return h;
}

}  // namespace

void Assembler::asm_symtab_init() {
    line_changed();  // cached tokens may point at records
    // These entries point into the chunks dropped below, as do the chains and the index.
    pass_symbols_.clear();
    pass_symbol_next_ = 0;
    for (int i = 0; i < 256; ++i) chains_[i] = tails_[i] = nullptr;
    chunks_.clear();
    chunks_.push_back(std::make_unique<AsmSymbol[]>(kSymbolChunk));
    chunk_used_ = 0;
    index_.assign(kIndexStart, IndexSlot{});
    index_used_ = 0;
}

// Leaves an empty table that still works: index_find returns null on an empty index, and the next
// insert makes a new chunk and a new index.
void Assembler::asm_symtab_free() {
    line_changed();
    pass_symbols_.clear();
    pass_symbol_next_ = 0;
    for (int i = 0; i < 256; ++i) chains_[i] = tails_[i] = nullptr;
    chunks_.clear();
    chunk_used_ = 0;
    index_.clear();
    index_used_ = 0;
}

// Folds to upper case unless names are case sensitive. The result goes through unsigned char so
// that bytes from 0x80 up do not turn negative.
int Assembler::asm_fold_case(int c) const {
    if (case_sensitive_) return c;
    return static_cast<unsigned char>(ascii_upper(static_cast<char>(c)));
}

// Linear probing from the hashed slot. Entries are not removed one by one, so an empty slot proves
// the name absent, and index_add keeps at least half the slots empty, so the loop ends. The key
// must already be folded and cut.
AsmSymbol* Assembler::index_find(const char* key, uint32_t hash) const {
    if (index_.empty()) return nullptr;
    const size_t mask = index_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const IndexSlot& slot = index_[i];
        if (slot.symbol == nullptr) return nullptr;
        if (slot.hash == hash && std::strcmp(slot.symbol->name, key) == 0) return slot.symbol;
    }
}

void Assembler::index_add(AsmSymbol* s) {
    if (index_.empty()) index_.assign(kIndexStart, IndexSlot{});
    // Doubles before the table gets more than half full: with 1024 slots the 512th entry still
    // fits, while the 513th gives 1026 > 1024 and grows it to 2048.
    if (2 * (index_used_ + 1) > index_.size()) {
        std::vector<IndexSlot> old(index_.size() * 2);
        old.swap(index_);
        const size_t mask = index_.size() - 1;
        // Slots depend on the mask, so each entry is placed anew, using its stored hash rather
        // than reading the name again.
        for (const IndexSlot& r : old) {
            if (r.symbol == nullptr) continue;
            size_t i = r.hash & mask;
            while (index_[i].symbol != nullptr) i = (i + 1) & mask;
            index_[i] = r;
        }
    }
    const size_t mask = index_.size() - 1;
    size_t i = s->key_hash & mask;
    while (index_[i].symbol != nullptr) i = (i + 1) & mask;
    index_[i] = {s->key_hash, s};
    ++index_used_;
}

// Chain number: the sum of the folded bytes modulo 256. "AB" gives 65 + 66 = 131, and so does "ab"
// when case is folded.
int Assembler::asm_symbol_hash(const char* name) const {
    unsigned sum = 0;
    for (const char* p = name; !is_blank(*p); ++p)
        sum += static_cast<unsigned>(asm_fold_case(static_cast<unsigned char>(*p)));
    return static_cast<int>(sum % 256);
}

// Copies, folds and hashes in one loop. The text need not end after the name, as any blank stops
// it; null means no such symbol.
AsmSymbol* Assembler::asm_symbol_find(const char* name) {
    char key[kMaxIdent + 1];
    int n = 0;
    uint32_t h = kHashSeed;
    while (!is_blank(name[n]) && n < kMaxIdent) {
        key[n] = static_cast<char>(asm_fold_case(static_cast<unsigned char>(name[n])));
        h = hash_step(h, key[n]);
        ++n;
    }
    key[n] = '\0';
    return index_find(key, h);
}

// The view may lack a terminator, so the name is copied first. The use is counted even when
// nothing is found.
AsmSymbol* Assembler::find_symbol(std::string_view name) {
    ++symbol_uses_;
    char key[kMaxIdent + 1];
    const size_t n = name.size() < static_cast<size_t>(kMaxIdent) ? name.size() : kMaxIdent;
    std::memcpy(key, name.data(), n);
    key[n] = '\0';
    return asm_symbol_find(key);
}

// The name `text` (up to a blank, at most kMaxIdent characters) folded as the table keeps it
// equals `name`.
bool Assembler::same_name(const char* name, const char* text) const {
    int n = 0;
    for (; !is_blank(text[n]) && n < kMaxIdent; ++n)
        if (name[n] != static_cast<char>(asm_fold_case(static_cast<unsigned char>(text[n]))))
            return false;
    // Rejects a record name that is longer than the text: for "AB" against "A" the loop stops at n
    // = 1, where 'B' still stands.
    return name[n] == '\0';
}

// The record the first pass found at this place of the current line, when it has the name
// `text`: names are unique and records stay for the run, so it is the one the table holds.
AsmSymbol* Assembler::first_pass_symbol(int place, const char* text) {
    if (pass_ != 1) return nullptr;
    const size_t count = pass_symbols_.size();
    size_t i = pass_symbol_next_;
    // The position has passed the current line, as when the lines start over, so search from the
    // beginning.
    if (i > 0 && i <= count && pass_symbols_[i - 1].line > global_line_) i = 0;
    while (i < count && pass_symbols_[i].line < global_line_) ++i;
    // Stays at the line's first entry, not behind the match, so that other places on the same line
    // can still be found.
    pass_symbol_next_ = i;
    for (; i < count && pass_symbols_[i].line == global_line_; ++i)
        if (pass_symbols_[i].place == place && same_name(pass_symbols_[i].symbol->name, text))
            return pass_symbols_[i].symbol;
    return nullptr;
}

void Assembler::keep_first_pass_symbol(int place, AsmSymbol* s) {
    if (pass_ != 0 || s == nullptr) return;
    // Room for a fixed number, made once: the lines after the last one look their names up.
    if (pass_symbols_.capacity() == 0) pass_symbols_.reserve(kPassSymbols);
    if (pass_symbols_.size() < kPassSymbols) pass_symbols_.push_back({global_line_, place, s});
}

// Each chunk is an array of its own, so adding one moves no record and pointers to records stay
// valid. chunk_used_ counts only the last chunk. Returns null once kMaxSymbolChunks chunks are
// full.
AsmSymbol* Assembler::asm_symtab_alloc() {
    if (chunks_.empty() || chunk_used_ == kSymbolChunk) {
        if (static_cast<int>(chunks_.size()) >= kMaxSymbolChunks) return nullptr;
        chunks_.push_back(std::make_unique<AsmSymbol[]>(kSymbolChunk));
        chunk_used_ = 0;
    }
    return &chunks_.back()[chunk_used_++];
}

// Returns null after an error if the name exists, and throws SymbolOverflow when no record is
// left.
AsmSymbol* Assembler::asm_symbol_insert(const char* name, int32_t value, int line, int flags,
                                        int elem_count) {
    if (asm_symbol_find(name) != nullptr) {
        asm_error("(F1024)");
        return nullptr;
    }
    AsmSymbol* s = asm_symtab_alloc();
    if (s == nullptr) throw SymbolOverflow();
    int n = 0;
    while (!is_blank(name[n]) && n < kMaxIdent) {
        s->name[n] = static_cast<char>(asm_fold_case(static_cast<unsigned char>(name[n])));
        ++n;
    }
    s->name[n] = '\0';
    // index_add places the record by this hash, so it must be set first.
    s->key_hash = name_hash(s->name);
    s->value = value;
    s->def_line = line;
    s->flags = flags;
    s->elem_count = elem_count;
    s->section = (flags & kSymExtern) ? nullptr : current_section_;
    s->module = nullptr;
    s->source_path = current_path();
    const int h = asm_symbol_hash(s->name);
    // Appending at the tail keeps each chain in order of insertion.
    if (tails_[h] != nullptr)
        tails_[h]->next = s;
    else
        chains_[h] = s;
    tails_[h] = s;
    index_add(s);
    return s;
}

AsmSymbol* Assembler::asm_symbol_get(const char* text) {
    const char* save = lx_.cursor;
    lx_.cursor = text;
    AsmSymbol* s = nullptr;
    if (asm_read_identifier()) {
        s = asm_symbol_find(lx_.ident);
        if (s == nullptr) s = asm_symbol_insert(lx_.ident, 0, 0, kSymUndef, 0);
    }
    lx_.cursor = save;
    return s;
}

void Assembler::asm_define_symbol(const char* line_text, int32_t value, bool phase_check) {
    AsmSymbol* s = nullptr;
    if (pass_ == 1) {
        // The identifier read as asm_symbol_get reads it.
        const char* save = lx_.cursor;
        lx_.cursor = line_text;
        if (asm_read_identifier()) s = first_pass_symbol(kDefinitionPlace, lx_.ident);
        lx_.cursor = save;
    }
    if (s == nullptr) {
        s = asm_symbol_get(line_text);
        keep_first_pass_symbol(kDefinitionPlace, s);
    }
    if (s == nullptr) return;
    // Pass 0 settles the flags: a placeholder becomes defined and keeps its other flags, while a
    // second definition, or one of an external symbol, becomes kSymMulti.
    if (pass_ == 0) {
        if (s->flags & kSymMulti) return;
        if (s->flags & kSymUndef) {
            s->flags = (s->flags & ~kSymUndef) | kSymDefined;
            s->value = value;
            s->def_line = global_line_;
            s->def_file_line = file_line_;
        } else if (s->flags & (kSymDefined | kSymExtern)) {
            // Replaces all other flags, so further definitions return early above and pass 1
            // reports each of them.
            s->flags = kSymMulti;
        } else if (s->flags & (kSymGlobal | kSymFuncEntry | kSymFuncExit)) {
            s->flags |= kSymDefined;
            s->value = value;
            s->def_line = global_line_;
            s->def_file_line = file_line_;
        } else {
            asm_error("(F1023)");
        }
        return;
    }
    if (s->def_line == 0) {
        s->def_line = global_line_;
        s->def_file_line = file_line_;
    }
    if (s->flags & kSymMulti) {
        asm_error("Multiple definition");
    } else if (!(s->flags & (kSymNoPhase | kSymAbsolute)) && phase_check && s->value != value) {
        phase_flag_ = true;
        asm_error("Phase error between passes");
    } else {
        s->module = current_module();
    }
}

AsmSymbol* Assembler::asm_reference_symbol(const char* name) {
    AsmSymbol* s = asm_symbol_find(name);
    if (s == nullptr) s = asm_symbol_insert(name, 0, 0, kSymUndef, 0);
    if (s == nullptr) return nullptr;
    return note_reference(s);
}

// Counts a reference to the record s in the current expression.
AsmSymbol* Assembler::note_reference(AsmSymbol* s) {
    ++symbol_uses_;
    if (pass_ == 0) {
        // Every reference to a placeholder is forward; the first one is recorded.
        if (s->flags & kSymUndef) {
            ++expr_fwd_;
            if (!(s->flags & kSymForward)) {
                s->fwd_line = file_line_;
                s->flags |= kSymForward;
            }
        }
    } else {
        if ((s->flags & kSymUndef) || s->def_line > global_line_) {
            ++expr_fwd_;
            expr_last_sym_ = s;
        }
        if (s->flags == kSymUndef) asm_errorf("%s: '%s'", "Undefined symbol", s->name);
    }
    return s;
}

// Every record in allocation order (each one is linked into its chain as it is made), for
// changes that do not depend on the order.
template <class F>
void Assembler::for_each_record(F f) {
    for (size_t c = 0; c < chunks_.size(); ++c) {
        // Only the last chunk is partly filled: 450 records in chunks of 200 are visited as 200,
        // 200 and 50.
        const int used = c + 1 == chunks_.size() ? chunk_used_ : kSymbolChunk;
        for (int i = 0; i < used; ++i) f(chunks_[c][i]);
    }
}

void Assembler::asm_defines_reset() {
    for_each_record([](AsmSymbol& s) {
        // Names given on a driver's command line stay defined.
        if ((s.flags & kSymDefine) && !(s.flags & kSymCmdline)) s.flags = kSymDefine | kSymUndef;
    });
}

// Turns remaining placeholders into external symbols; defining one later in pass 0 makes it
// kSymMulti.
void Assembler::asm_symbols_make_extern() {
    for_each_record([](AsmSymbol& s) {
        if (s.flags & kSymUndef) s.flags = (s.flags & ~kSymUndef) | kSymExtern;
    });
}

void Assembler::asm_define_cmdline_symbol(const char* text, int32_t value) {
    if (pass_ != 0) return;
    char name[kMaxIdent + 1];
    int n = 0;
    // A ':' ends the name as well as a blank; an empty name is ignored.
    while (text[n] != '\0' && text[n] != ':' && !is_blank(text[n]) && n < kMaxIdent) {
        name[n] = text[n];
        ++n;
    }
    name[n] = '\0';
    if (n == 0) return;
    AsmSymbol* s = asm_symbol_find(name);
    if (s == nullptr)
        s = asm_symbol_insert(name, value, 0, -128, 0);
    else
        s->flags |= kSymMulti;
}

void Assembler::asm_list_symbols() {
    const bool to_listing = listing_ && lst_ != nullptr;
    if (to_listing)
        std::fputs("\n--\tSYMBOL TABLE:\n--\tVALUE\tSYMBOL ", lst_);
    else
        out_.print("\tValue   \tSymbol ");
    for_each_symbol([&](AsmSymbol& s) {
        // Shown as unsigned 32 bits with at least four digits: 31 prints as 001F and -1 as
        // FFFFFFFF.
        const unsigned v = static_cast<uint32_t>(s.value) & 0xFFFFFFFFu;
        if (to_listing)
            std::fprintf(lst_, "\n\t%4.4X\t%s", v, s.name);
        else
            out_.printf("\t%4.4X\t%s", v, s.name);
    });
}

}  // namespace kasm

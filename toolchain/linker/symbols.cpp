// Symbol lists (defined, referenced, library index), binding, and the map file.
#include <algorithm>

#include "toolchain/linker/linker.h"
#include "util/path.h"

namespace trl {

// Keeps the tables of defined, referenced and library symbols and writes the map from them.
// SymbolList holds the symbols and finds them by name, and the Linker reaches its three lists
// through one shared lookup() that cuts long names. trl_read_globals() enters definitions from the
// G records of a module file; trl_read_references() enters references from its RG records and
// marks the library symbols they need. trl_count_unresolved() then ties references to definitions,
// and it has to run before trl_report_undefined() and trl_write_map(), which look at nothing but
// that tie.
TrlSymbol* SymbolList::find(std::string_view name) const {
    auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : it->second;
}

// Doesn't test whether the name is already there; lookup() calls it after find() has failed. The
// symbol is allocated on its own, so the returned pointer stays valid when the list grows.
TrlSymbol* SymbolList::add(std::string name) {
    auto s = std::make_unique<TrlSymbol>();
    s->name = std::move(name);
    TrlSymbol* p = s.get();
    // Uses p->name because the parameter has been moved from by now.
    index_.emplace(p->name, p);
    items_.push_back(std::move(s));
    return p;
}

namespace {

// The symbol name at the front of `text` (letters, digits and '_'); `cut` says whether it was
// longer than the table keeps.
std::string symbol_key(std::string_view text, bool* cut) {
    // Stops at the first character that can't be in a name, so "foo:12" gives "foo", and text
    // starting with ':' gives an empty key.
    size_t n = 0;
    while (n < text.size() && is_ident_char(text[n])) ++n;
    *cut = n > kSymbolNameMax;
    return std::string(text.substr(0, std::min(n, kSymbolNameMax)));
}

// Returns null for text without a name at its front, and for an unknown name when create is false.
// Names that agree in their first kSymbolNameMax characters share one symbol.
TrlSymbol* lookup(Linker& l, SymbolList& list, std::string_view text, bool create) {
    bool cut = false;
    std::string key = symbol_key(text, &cut);
    if (key.empty()) return nullptr;
    if (TrlSymbol* s = list.find(key)) return s;
    if (!create) return nullptr;
    // Reported when the symbol is created; later lookups of the same long name find the cut one
    // and stay silent.
    if (cut) l.trl_diag(0, "symbol name truncated to '%s'", key);
    return list.add(std::move(key));
}

}  // namespace

TrlSymbol* Linker::trl_defined_symbol(std::string_view name, bool create) {
    return lookup(*this, defined_, name, create);
}
TrlSymbol* Linker::trl_referenced_symbol(std::string_view name, bool create) {
    return lookup(*this, referenced_, name, create);
}
TrlSymbol* Linker::trl_library_symbol(std::string_view name, bool create) {
    return lookup(*this, libindex_, name, create);
}

// These symbols get no module, file or segment here. A module that defines one of the names
// afterwards is therefore reported as a multiple definition, with "<linker>" as the first place.
void Linker::trl_define_linker_symbols() {
    rom_sym_ = trl_defined_symbol("__rom_code_enabled", true);
    if (rom_sym_)
        rom_sym_->value = rom_ ? 1 : 0;
    else
        trl_diag(0, "can't define  '%s'", "__rom_code_enabled");
    heap_sym_ = trl_defined_symbol("__heap_start", true);
    if (!heap_sym_) trl_diag(0, "can't define  '%s'", "__heap_start");
}

void Linker::trl_define_segment_symbols(TrlSegment& seg) {
    // "abs" gets no start, size and end symbols, and the map leaves out segments without them. A
    // segment "text" gets __text__start, __text__size and __text__end.
    if (kit::txt_equal_nocase(seg.name, "abs")) return;
    seg.start_sym = trl_defined_symbol(kit::format("__%s__start", seg.name.c_str()), true);
    seg.size_sym = trl_defined_symbol(kit::format("__%s__size", seg.name.c_str()), true);
    seg.end_sym = trl_defined_symbol(kit::format("__%s__end", seg.name.c_str()), true);
    if (!seg.start_sym || !seg.size_sym || !seg.end_sym)
        trl_diag(0, "can't define segment '%s'", seg.name);
}

// Takes records of the form "G:segment:rest". The segments and modules they name must be known
// already, because neither is created here.
void Linker::trl_read_globals(TrlModuleFile& mf) {
    for (const std::string& line : mf.lines) {
        if (line.rfind("G:", 0) != 0) continue;
        std::string_view t = std::string_view(line).substr(2);
        size_t c = t.find(':');
        std::string_view segname = t.substr(0, c);
        std::string_view rest = c == std::string_view::npos ? std::string_view() : t.substr(c + 1);
        GRecord r;
        bool cut = false;
        // The name is tested before the lookups, so creating the symbol below can't fail for want
        // of a usable name.
        if (c == std::string_view::npos || !trl_parse_g(r, rest) ||
            symbol_key(r.name, &cut).empty()) {
            trl_record_diag(mf, line, "unreadable global definition '%s'", rest);
            continue;
        }
        // Looked up without creating first, to tell a new symbol from one that was defined before.
        TrlSymbol* s = trl_defined_symbol(r.name, false);
        bool fresh = !s;
        if (fresh) s = trl_defined_symbol(r.name, true);
        // The code below uses the pointer without another test and so counts on a level 2 message
        // not returning. The same holds for the module and segment lookups.
        if (!s) trl_diag(2, "no memory for symbols");
        TrlModule* m = module_entry_of(r.module);
        if (!m) trl_diag(2, "can't lookup module '%s'", r.module);
        // A repeated definition from the same module isn't an error: it replaces value and segment
        // but keeps the file. One from another module falls through to the messages, and the first
        // definition stays.
        if (fresh || s->module == m) {
            TrlSegment* seg = trl_find_segment(segname, false);
            if (!seg) trl_diag(2, "can't lookup segment '%s'", segname);
            s->value = static_cast<int32_t>(r.value);
            s->segment = seg;
            if (fresh) {
                s->module = m;
                s->file = &mf;
            }
            continue;
        }
        const std::string first = s->module ? s->module->file : std::string("<linker>");
        // If the library index knows the name as well, the library is given as the second place
        // instead of the module file.
        if (TrlSymbol* lib = trl_library_symbol(s->name, false))
            trl_diag(1, "multiple definitions of symbol '%s' in module '%s' and library '%s'",
                     s->name, first, lib->library ? lib->library->path : std::string());
        else if (!mf.name.empty())
            trl_diag(1, "multiple definitions of symbol '%s' in modules '%s' and '%s'", s->name,
                     first, kit::path_file_name(mf.name));
        else
            trl_diag(1, "multiple definitions of symbol '%s' in module '%s' and <Unknown>", s->name,
                     first);
    }
}

// Takes new values from the G records for symbols that exist already. Segment, module and file
// stay as trl_read_globals() set them, and a name that is no longer in the table is reported, not
// added.
void Linker::trl_update_globals(TrlModuleFile& mf) {
    for (const std::string& line : mf.lines) {
        if (line.rfind("G:", 0) != 0) continue;
        std::string_view t = std::string_view(line).substr(2);
        size_t c = t.find(':');
        std::string_view rest = c == std::string_view::npos ? std::string_view() : t.substr(c + 1);
        GRecord r;
        if (c == std::string_view::npos || !trl_parse_g(r, rest)) {
            trl_record_diag(mf, line, "unreadable global definition '%s'", rest);
            continue;
        }
        TrlSymbol* s = trl_defined_symbol(r.name, false);
        if (!s)
            trl_diag(1, "Symbol '%s' is dropped", r.name);
        else
            s->value = static_cast<int32_t>(r.value);
    }
}

// Returns how many symbols entered the referenced table for the first time. Further references to
// a known symbol don't count, so a file that brings nothing new gives 0.
int Linker::trl_read_references(TrlModuleFile& mf) {
    int fresh = 0;
    for (const std::string& line : mf.lines) {
        if (line.rfind("RG", 0) != 0) continue;
        std::string_view t = std::string_view(line).substr(2);
        if (t.empty() || t[0] != ':') {
            trl_record_diag(mf, line, "bad relocation record '%s'", line);
            continue;
        }
        t.remove_prefix(1);
        size_t n = 0;
        while (n < t.size() && is_ident_char(t[n])) ++n;
        // The segment name in "RG:segment:rest" is checked for its form and closing ':' but not
        // used; the symbol and module come from the rest.
        if (n >= t.size() || t[n] != ':') {
            trl_record_diag(mf, line, "bad relocation record '%s'", line);
            continue;
        }
        std::string_view rest = t.substr(n + 1);
        RgRecord r;
        if (!trl_parse_rg(r, rest)) {
            trl_record_diag(mf, line, "unreadable relocation command '%s'", rest);
            continue;
        }
        TrlSymbol* s = trl_referenced_symbol(r.symbol, false);
        if (!s) {
            s = trl_referenced_symbol(r.symbol, true);
            if (!s) {
                trl_record_diag(mf, line, "unreadable relocation command '%s'", rest);
                continue;
            }
            ++fresh;
        }
        // Done for known symbols too, so a library entry is marked even if the reference was first
        // seen earlier.
        if (TrlSymbol* lib = trl_library_symbol(s->name, false)) lib->needed = true;
        TrlModule* m = module_entry_of(r.module);
        if (!m) trl_diag(2, "can't lookup module '%s'", r.module);
        // Overwritten by each record, so the undefined symbol messages name the module of the last
        // reference read.
        s->module = m;
    }
    return fresh;
}

// The symbol must have been referenced before; an unknown name is a level 2 error.
void Linker::trl_mark_unresolvable(std::string_view name) {
    TrlSymbol* s = trl_referenced_symbol(name, false);
    if (!s) trl_diag(2, "cant reset '%s'", name);
    s->unresolvable = true;
}

int Linker::trl_count_unresolved() {
    int n = 0;
    for (const auto& r : referenced_.all()) {
        // A tie once made is kept, so the method can be called again after more definitions were
        // read and searches just for what is still open. Symbols marked unresolvable are not left
        // out of the count.
        if (r->definition) continue;
        r->definition = defined_.find(r->name);
        if (!r->definition) ++n;
    }
    return n;
}

void Linker::trl_bind_symbols() {
    for (const auto& s : defined_.all()) {
        // Symbols made by the linker itself have no file and so no parts to check.
        if (!s->file) continue;
        bool ok = false;
        // Changes nothing: it checks that the symbol's segment is among the parts of the file that
        // defined it.
        for (const TrlSegmentPart& p : s->file->parts) ok = ok || p.segment == s->segment;
        if (!ok) trl_diag(2, "can't bind symbols segment '%s'", s->name);
    }
}

void Linker::trl_report_undefined() {
    for (const auto& r : referenced_.all())
        if (!r->definition)
            trl_diag(1, "In file '%s': undefined symbol '%s'", r->module ? r->module->file : "",
                     r->name);
}

namespace {

// Each word brings its own leading blank, so the result can be appended directly and is empty if
// no bit matches. Paged code with both low bits set gives " PAGED CODE READ/WRITE".
std::string type_words(int t) {
    std::string s;
    if (t & kTypePaged) s += " PAGED";
    if (t & kTypeCode) s += " CODE";
    switch (t & 3) {
        case 3:
            s += " READ/WRITE";
            break;
        case 1:
            s += " READ ONLY";
            break;
        case 2:
            s += " WRITE-VOLATILE";
            break;
        default:
            break;
    }
    return s;
}

// %X takes an unsigned int, so wider values are cut to their low 32 bits and -1 prints as
// FFFFFFFF.
unsigned u(int64_t v) { return static_cast<unsigned>(v); }

}  // namespace

// Appends to map and keeps what is in it. Pieces start with a line end instead of closing with
// one, so a new section has to bring its own.
void Linker::trl_write_map(std::string& map, const std::string& output_name, bool rom) {
    const char* rule = "\n---------------------------";
    map += kit::format("TRL (Version %s)- Link/Load Summary: '%s'", kVersion, output_name.c_str());
    if (rom) map += "\n\n-- Created data references segment for ROM code\n";
    if (!script_dirs_.empty()) {
        map += "\nSCRIPT FILES FROM THE FOLLOWING PATH(S):";
        for (const std::string& p : script_dirs_) map += "\n  '" + trl_display_path(p) + "'";
        map += "\n";
    }
    if (!scripts_read_.empty()) {
        map += "\nSCRIPT READ FROM THE FOLLOWING FILE(S):";
        for (const std::string& p : scripts_read_) map += "\n  '" + p + "'";
        map += "\n";
    }
    if (!libraries_.empty()) {
        map += rule;
        map += "\n SEARCHED LIBRARIES:";
        for (const auto& l : libraries_) map += "\n '" + l->path + "'";
        map += "\n";
    }
    if (!memory_.empty()) {
        map += rule;
        map += "\n TARGET MEMORY DEFINITIONS";
        // Block ends are exclusive, hence the - 1: 0x8000 to 0xC000 prints as 00008000 - 0000BFFF,
        // (16 kByte). The division drops fractions, so a block below 1024 bytes shows 0 kByte.
        for (const TrlMemoryBlock& b : memory_)
            map += kit::format("\n %8.8X - %8.8X, (%d kByte)", u(b.start), u(b.end - 1),
                               static_cast<int>((b.end - b.start) / 1024)) +
                   type_words(b.type);
        map += "\n";
    }
    map += rule;
    if (has_entry_)
        map += "\n PROGRAM ENTRY:'" + entry_ + "'";
    else
        map += "\n WARNING, No entry defined.";
    if (overlap_) {
        map += rule;
        map += "\n WARNING: Application has overlapping segments and may not work";
    }
    map += rule;
    map += "\n GROUPS AND SEGMENTS:";
    for (const auto& g : groups_) {
        map += "\n\n  GROUP '" + g->name + "'," + type_words(g->type);
        if (g->members.empty()) {
            map += "\n   NO SEGMENTS";
            continue;
        }
        // Groups that aren't loaded are listed by segment name alone, without addresses.
        if (g->type & kTypeNoLoad) {
            map += "\n   SEGMENTS";
            for (const TrlGroupMember& m : g->members) map += "\n   '" + m.segment_name + "'";
            continue;
        }
        if (g->size != 0)
            map += kit::format(" ,allocation to: %8.8X - %8.8X, (size: %d Bytes)", u(g->base),
                               u(g->base + g->size - 1), static_cast<int>(g->size));
        else
            map += "\n   SEGMENTS";
        for (const TrlGroupMember& m : g->members) {
            const TrlSegment* s = m.segment;
            // Members without a segment or with size 0 are left out; for size 0, base + size - 1
            // would lie before the base.
            if (!s || s->size == 0) continue;
            map += kit::format("\n   %8.8X %8.8X '%s'", u(s->base), u(s->base + s->size - 1),
                               s->name.c_str());
            // The segment is loaded at base but used at ref, so both ranges are printed.
            if (s->ref != s->base) {
                map += "\n   ->initialized data, segment referenced at:";
                map += kit::format("\n   ->%8.8X %8.8X, copy of '%s'", u(s->ref),
                                   u(s->ref + s->size - 1), s->name.c_str());
            }
        }
    }
    bool consts = false;
    for (const auto& s : defined_.all()) {
        // Linker symbols have no segment and are skipped here. An "abs" value is printed as it
        // stands, with no base added.
        if (!s->segment || !kit::txt_equal_nocase(s->segment->name, "abs")) continue;
        if (!consts) {
            map += rule;
            map += "\nUSER DEFINED CONSTANTS:";
            consts = true;
        }
        map += kit::format("\n   '%s'=%8.8X", s->name.c_str(), u(s->value));
    }
    map += rule;
    map += "\nLINKER DEFINED CONSTANTS:";
    map += kit::format("\n   __rom_code_enabled = %d", rom_sym_ ? rom_sym_->value : 0);
    map += kit::format("\n   __heap_start = %8.8X", u(heap_sym_ ? heap_sym_->value : 0));
    for (const auto& seg : segments_) {
        if (!seg->start_sym || !seg->size_sym || !seg->end_sym) continue;
        map += "\n  from segment '" + seg->name + "'";
        for (const TrlSymbol* s : {seg->start_sym, seg->end_sym, seg->size_sym})
            map += kit::format("\n   %8.8X '%s'", u(s->value), s->name.c_str());
    }
    map += rule;
    map += "\nGLOBAL SYMBOL(S):";
    // Sorts the symbols by module once, so the loop below needn't go through the whole table for
    // each module.
    std::unordered_map<const TrlModule*, std::vector<const TrlSymbol*>> by_module;
    for (const auto& s : defined_.all())
        if (s->module) by_module[s->module].push_back(s.get());
    for (const auto& m : modules_) {
        if (m->file == linkout_file_) continue;
        map += kit::format("\n\n in module: '%s' of type '%s' defined in file '%s'",
                           m->name.c_str(), m->type.c_str(), m->file.c_str());
        auto it = by_module.find(m.get());
        if (it == by_module.end()) continue;
        for (const auto& seg : segments_) {
            if (kit::txt_equal_nocase(seg->name, "abs")) continue;
            // The heading waits for the first matching symbol, so segments in which this module
            // defines nothing don't appear.
            bool head = false;
            for (const TrlSymbol* s : it->second) {
                if (s->segment != seg.get()) continue;
                if (!head) {
                    map += "\n  in segment: '" + seg->name + "'";
                    head = true;
                }
                // The value is an offset into the segment. With base 0x9000, ref 0x2000 and value
                // 0x10 this prints 00009010, but referenced at 00002010; other segments show the
                // ref address alone.
                if (rom && seg->name == "data")
                    map += kit::format("\n   %8.8X '%s', but referenced at %8.8X",
                                       u(seg->base + s->value), s->name.c_str(),
                                       u(seg->ref + s->value));
                else
                    map += kit::format("\n   %8.8X '%s'", u(seg->ref + s->value), s->name.c_str());
            }
        }
    }
    bool undef = false;
    for (const auto& r : referenced_.all()) {
        if (r->definition) continue;
        if (!undef) {
            map += rule;
            map += "\nUNDEFINED GLOBAL SYMBOL(S):";
            undef = true;
        }
        map += "\n '" + r->name + "' referenced from '" + (r->module ? r->module->file : "") + "'";
    }
}

}  // namespace trl

/*
 * Parses the text of type records into a table of slots indexed by type id, and answers queries
 * about size, kind, class, pointee and printable name. Ids below kFirstUserType are the number in
 * the token itself; higher ones are handed out in turn and remembered by token, so a structure
 * member may reserve an id that a later record fills. Pointers, functions and arrays link to their
 * target through a chain id. Most queries follow aliases first, so sld_resolve_forward_types has
 * to run after the structure records are in and before anyone asks about a forward-declared
 * structure.
 */
#include "sld/types.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "util/txt.h"

namespace sld {

namespace {

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

const char* skip_blanks(const char* p) { return kit::txt_skip_blanks(p); }

// The token at p: blanks skipped, one '(' skipped, then up to ')', a blank or the end.
std::string take_token(const char*& p) {
    p = skip_blanks(p);
    if (*p == '(') ++p;
    const char* s = p;
    while (*p != '\0' && *p != ')' && !kit::txt_is_blank(*p)) ++p;
    return std::string(s, p);
}

// Reads a decimal number (optional '-'); false when there are no digits.
bool take_int(const char*& p, int* out) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // Without digits both p and *out stay as they were, so a caller that ignores the result keeps
    // its own default.
    if (end == p) return false;
    p = end;
    *out = static_cast<int>(v);
    return true;
}

struct KindInfo {
    char letter;
    const char* c_name;  // null: none
    // For integer kinds the sign tells signedness: 1 signed, -1 unsigned. Floating kinds have 2,
    // and 0 is also what sld_type_class returns for a letter that is not in the table.
    int value_class;
};

// Order matters: is_builtin_letter accepts exactly the first 16 rows, 'V' to 'P'. A row inserted
// among them pushes 'P' out of that range, so new kinds belong at the end unless the bound changes
// too.
constexpr KindInfo kKinds[] = {
    {'V', "void", 0},
    {'L', "long", 1},
    {'l', "unsigned long", -1},
    {'C', "char", 1},
    {'c', "unsigned char", -1},
    {'S', "short", 1},
    {'s', "unsigned short", -1},
    {'g', "float", 2},
    {'G', "double", 2},
    {'h', "long double", 2},
    {'R', "const char", 0},
    {'I', "int", 1},
    {'i', "unsigned int", -1},
    {'E', "enum", 1},
    {'F', "()", 0},
    {'P', "*", 0},
    {'e', nullptr, -1},
    {'B', nullptr, -1},
    {'A', nullptr, 5},
    {'Z', nullptr, 4},
    {'W', nullptr, 0},
};

const KindInfo* kind_info(char k) {
    for (const KindInfo& i : kKinds)
        if (i.letter == k) return &i;
    return nullptr;
}

bool is_builtin_letter(char k) {
    for (int i = 0; i < 16; ++i)
        if (kKinds[i].letter == k) return true;
    return false;
}

}  // namespace

int TypeTable::sld_type_id(const std::string& token) const {
    if (token.compare(0, 3, "typ") != 0) return kNoType;
    // A token without '-' carries its id: "typ5" gives 5, while trailing text or a number outside
    // the built-in range gives kNoType. A token with '-' is known only if sld_new_type_id
    // registered it before.
    if (token.find('-') == std::string::npos) {
        const char* p = token.c_str() + 3;
        int n = 0;
        if (!take_int(p, &n) || *p != '\0') return kNoType;
        return n >= 0 && n < kFirstUserType ? n : kNoType;
    }
    const auto it = names_.find(token);
    return it == names_.end() ? kNoType : it->second;
}

int TypeTable::sld_new_type_id(const std::string& token) {
    // Ids are never reused until sld_free_types, and the last slot is never handed out. Callers
    // must expect kNoType once the table is full.
    if (token.empty() || next_user_ >= kTypeSlots - 1) return kNoType;
    const int id = next_user_++;
    names_.emplace(token, id);  // a later duplicate never shadows the first
    return id;
}

int TypeTable::sld_type_resolve_alias(int id) const {
    // An alias of 0 or less ends the walk. The guard limits it to kTypeSlots steps, so aliases
    // that form a ring cannot hang the debugger.
    for (int guard = 0; guard < kTypeSlots && filled(id) && slots_[id]->alias > 0; ++guard)
        id = slots_[id]->alias;
    return id;
}

// The table keeps ownership of the returned entry. The pointer dies with sld_free_types, or when
// define_struct puts a new structure into the same slot.
const SldType* TypeTable::sld_type_entry(int id) const {
    id = sld_type_resolve_alias(id);
    return filled(id) ? slots_[id].get() : nullptr;
}

int TypeTable::sld_type_size(int id) const {
    const SldType* t = sld_type_entry(id);
    return t != nullptr ? t->size : 0;
}

char TypeTable::sld_type_kind(int id) const {
    const SldType* t = sld_type_entry(id);
    return t != nullptr ? t->kind : '\0';
}

int TypeTable::sld_type_class(int id) const {
    const SldType* t = sld_type_entry(id);
    if (t == nullptr) return kClassNoEntry;
    const KindInfo* k = kind_info(t->kind);
    return k != nullptr ? k->value_class : 0;
}

int TypeTable::sld_bitfield_width(int id) const {
    const SldType* t = sld_type_entry(id);
    return t != nullptr && t->kind == 'B' ? t->width : 0;
}

int TypeTable::sld_bitfield_shift(int id) const {
    const SldType* t = sld_type_entry(id);
    return t != nullptr && t->kind == 'B' ? t->shift : 0;
}

int TypeTable::sld_pointee_type(int id) const {
    const int r = sld_type_resolve_alias(id);
    // A built-in id has no chain to follow and is returned as its own pointee.
    if (r < kFirstUserType && r >= 0) return r;
    if (!filled(r) || slots_[r]->chain < 0) return kNoType;
    return sld_type_resolve_alias(slots_[r]->chain);
}

void TypeTable::sld_free_types() {
    // Every id and entry pointer obtained earlier is invalid after this, since numbering starts
    // again at kFirstUserType.
    for (auto& s : slots_) s.reset();
    names_.clear();
    next_user_ = kFirstUserType;
    pointer_names_ = kFirstUserType;
    errors_ = 0;
}

void TypeTable::sld_resolve_forward_types() {
    for (int id = kFirstUserType; id < kTypeSlots; ++id) {
        SldType* t = slots_[id].get();
        // A negative size marks a structure known only by its tag. It is aliased to the lowest id
        // holding a structure with that tag and a positive size; without a match it stays as it
        // is. The size test also keeps an entry from matching itself.
        if (t == nullptr || t->size >= 0 || t->tag.empty()) continue;
        for (int j = kFirstUserType; j < kTypeSlots; ++j) {
            const SldType* c = slots_[j].get();
            if (c != nullptr && c->kind == 'Z' && c->size > 0 && c->tag == t->tag) {
                t->alias = j;
                break;
            }
        }
    }
}

SldType* TypeTable::define_base(int id, const std::string& name, int size, char kind) {
    if (id < 0 || id >= kTypeSlots) return nullptr;
    // The first definition wins: an occupied slot comes back unchanged, possibly with another kind
    // than the one asked for.
    if (slots_[id]) return slots_[id].get();
    auto t = std::make_unique<SldType>();
    t->name = name;
    t->size = size;
    t->kind = kind;
    slots_[id] = std::move(t);
    return slots_[id].get();
}

// Pointers and far pointers take the size the compiler writes for the built-in pointer type.
int TypeTable::pointer_size() const {
    return filled(15) && slots_[15]->size > 0 ? slots_[15]->size : 2;
}

// chain: '*'... '(' token ')'. Each star makes one more pointer entry; the final token must
// already have an id. 0 on success with *out_id the first link.
int TypeTable::parse_chain(const char*& p, int* out_id) {
    p = skip_blanks(p);
    if (*p == '*') {
        ++p;
        const std::string pname = kit::format("(typ%d-PTRTYPE)", pointer_names_++);
        // The id is taken before the recursion, so outer links have lower ids. With N the next
        // free id, "**(typ5)" makes N point to N+1 and N+1 to 5, and returns N. Entries are filled
        // only as the recursion unwinds, so an unknown final token leaves no half-built links.
        const int id = sld_new_type_id(pname);
        int inner = kNoType;
        if (parse_chain(p, &inner) != 0) return -1;
        if (id == kNoType) return -1;
        if (!filled(id)) {
            SldType* t = define_base(id, pname, pointer_size(), 'P');
            t->chain = inner;
        }
        *out_id = id;
        return 0;
    }
    const std::string token = take_token(p);
    if (*p == ')') ++p;
    const int id = sld_type_id(token);
    if (id == kNoType) return -1;
    *out_id = id;
    return 0;
}

int TypeTable::define_pointer(int id, const std::string& name, const char* p, char kind) {
    if (filled(id) || id < 0 || id >= kTypeSlots) return 0;
    int size = pointer_size();
    p = skip_blanks(p);
    // A size of its own (far pointers); "(typ14)" after a function's '*' is its chain.
    if (*p == '(' && std::isdigit(static_cast<unsigned char>(p[1]))) {
        ++p;
        int n = 0;
        if (take_int(p, &n) && n > 0) size = n;
        while (*p != '\0' && *p != ')') ++p;
        if (*p == ')') ++p;
        p = skip_blanks(p);
    }
    // The entry being defined is itself the pointer, so its own star is dropped here. "(4)*(typ5)"
    // thus gives one entry of size 4 chained to 5; any further stars become entries of their own
    // in parse_chain.
    if (kind == 'a' && *p == '*') ++p;
    int link = kNoType;
    if (parse_chain(p, &link) != 0) return 0;
    SldType* t = define_base(id, name, size, 'P');
    t->chain = link;
    if (kind == '*') t->kind = 'F';
    return 0;
}

int TypeTable::define_array(int id, const std::string& name, const char* p) {
    if (filled(id) || id < 0 || id >= kTypeSlots || *p != '(') return 0;
    ++p;
    int size = 0;
    if (!take_int(p, &size)) return 0;
    while (*p != '\0' && *p != ')') ++p;
    if (*p == ')') ++p;
    int link = kNoType;
    // The slot is filled only after the chain has parsed, so an array with an unknown element type
    // leaves it empty.
    if (parse_chain(p, &link) != 0) return 0;
    SldType* t = define_base(id, name, size, 'A');
    t->chain = link;
    return 0;
}

int TypeTable::define_struct(const std::string& name, const char* p, const std::string& token) {
    int id = sld_type_id(token);
    if (*p != '(') return 1;
    ++p;
    int size = 0;
    take_int(p, &size);
    while (*p != '\0' && *p != ')') ++p;
    if (*p == ')') ++p;
    p = skip_blanks(p);
    auto t = std::make_unique<SldType>();
    t->name = name;
    t->size = size;
    t->kind = 'Z';
    t->is_union = *p == 'U';
    if (*p != '\0') ++p;
    p = skip_blanks(p);
    std::string tag;
    if (*p != '{') {
        const char* s = p;
        while (is_ident(*p)) ++p;
        tag.assign(s, p);
        p = skip_blanks(p);
    }
    // A token of its own gets an id of its own: two structures with one tag (an inner block's,
    // another module's) stay apart. Only a token that can have no id takes the tag's entry.
    if (id == kNoType && !tag.empty() && token.find('-') == std::string::npos) {
        for (int i = 0; i < kTypeSlots; ++i)  // every slot: a gap does not end the search
            if (filled(i) && slots_[i]->kind == 'Z' && slots_[i]->tag == tag) {
                id = i;
                break;
            }
    }
    if (id == kNoType) id = sld_new_type_id(token);
    if (*p != '{') {
        out_->print("Invalid struct type entry");
        return 1;
    }
    if (id == kNoType) {
        ++errors_;
        return 1;
    }
    t->tag = tag;
    SldType* entry = t.get();
    // Unlike define_base, this replaces whatever the slot held. The entry goes in before its
    // members are read, so a malformed member returns 1 but leaves the structure with the members
    // parsed so far. The raw pointer stays valid because the move transfers ownership, not the
    // object.
    slots_[id] = std::move(t);
    ++p;
    for (;;) {
        p = skip_blanks(p);
        if (*p == '}' || *p == '\0') break;
        // One member reads "count:(2):(typ5);", which gives name count, offset 2 and type 5. The
        // part after a comma inside the first parentheses is optional and describes a bit field.
        SldMember m;
        const char* s = p;
        while (is_ident(*p)) ++p;
        m.name.assign(s, p);
        if (p[0] != ':' || p[1] != '(') return 1;
        p += 2;
        if (!take_int(p, &m.offset)) return 1;
        if (*p == ',') {
            ++p;
            if (!take_int(p, &m.shift) || *p != ':') return 1;
            ++p;
            if (!take_int(p, &m.width)) return 1;
        }
        if (p[0] != ')' || p[1] != ':') return 1;
        p += 2;
        if (*p != '(') return 1;
        const std::string mt = take_token(p);
        if (*p != ')') return 1;
        ++p;
        if (*p != ';') return 1;
        ++p;
        m.type = sld_type_id(mt);
        // An unknown member type gets its id now; when its own record arrives, the token lookup
        // finds this id and fills the slot.
        if (m.type == kNoType) m.type = sld_new_type_id(mt);
        entry->members.push_back(std::move(m));
    }
    return 0;
}

int TypeTable::sld_parse_type_record(const char* text) {
    const char* p = text;
    std::string name;
    if (!kit::txt_is_blank(*p)) {
        const char* s = p;
        while (is_ident(*p)) ++p;
        name.assign(s, p);
        if (*p != '\0') ++p;
    }
    const std::string token = take_token(p);
    if (*p == ')') ++p;
    p = skip_blanks(p);
    const char kind = *p;
    if (kind == '\0') return 0;
    p = skip_blanks(p + 1);
    // The flag splits the work: structures are parsed only while it is set, all other kinds only
    // while it is clear. A record skipped for this reason returns 0, just like a parsed one.
    if (multiline_) return kind == 'Z' ? define_struct(name, p, token) : 0;
    if (kind == 'Z') return 0;
    int id = sld_type_id(token);
    if (id == kNoType) id = sld_new_type_id(token);
    if (id == kNoType) return 0;
    switch (kind) {
        case 'a':
        case '*':
            return define_pointer(id, name, p, kind);
        case 'A':
            return define_array(id, name, p);
        case 'B': {
            if (*p != '(') return 0;
            const int size = std::atoi(p + 1);
            const char* c = std::strchr(p, ',');
            const char* d = std::strchr(p, ':');
            SldType* t = define_base(id, name, size, 'B');
            // define_base may hand back an earlier entry of another kind, which must not receive
            // bit-field values.
            if (t != nullptr && t->kind == 'B') {
                t->width = c != nullptr ? std::atoi(c + 1) : 0;
                t->shift = d != nullptr ? std::atoi(d + 1) : 0;
            }
            return 0;
        }
        default:
            break;
    }
    // Plain letters count only for built-in ids, whereas 'e' is accepted for any id. Whatever
    // remains is reported and returns 1.
    if (kind == 'e' || (id < kFirstUserType && is_builtin_letter(kind))) {
        const int size = *p == '(' ? std::atoi(p + 1) : 0;
        define_base(id, name, size, kind);
        return 0;
    }
    std::string whole(text);
    if (!whole.empty() && whole.back() == '\n') whole.pop_back();
    out_->printf("Warning: Unrecognized type '%s'\n", whole.c_str());
    return 1;
}

// k is the kind of the entry being named and stays the same through the recursion; it matters only
// at the built-in end. A pointer to a pointer to int becomes "int *" plus "*", so "int **", while
// an array of such single pointers starts from "int" and gives "int*".
std::string TypeTable::chain_name(int link, char k) const {
    if (link < 0) return " INVAL TYPEDID";
    if (link < 14) {
        const SldType* t = filled(link) ? slots_[link].get() : nullptr;
        const KindInfo* i = t != nullptr ? kind_info(t->kind) : nullptr;
        std::string s = t == nullptr ? ".?." : (i != nullptr && i->c_name ? i->c_name : "");
        return k == 'P' ? s + " *" : s;
    }
    if (link < kFirstUserType) return "";
    const SldType* t = sld_type_entry(link);
    if (t != nullptr && t->kind == 'P') return chain_name(t->chain, k) + "*";
    return "";
}

std::string TypeTable::sld_type_name(int id) const {
    id = sld_type_resolve_alias(id);
    if (id == kNoType || id < 0 || id >= kTypeSlots) return "<UNKNOWN>";
    const SldType* t = slots_[id].get();
    // Structures are tested before the id range, so they show their quoted tag whichever slot they
    // occupy.
    if (t != nullptr && t->kind == 'Z') return t->tag.empty() ? "" : "'" + t->tag + "'";
    if (id < kFirstUserType) {
        if (t == nullptr) return ".?.";
        const KindInfo* i = kind_info(t->kind);
        return i != nullptr && i->c_name ? i->c_name : "";
    }
    if (t == nullptr) return "";
    return chain_name(t->chain, t->kind);
}

}  // namespace sld

// Object-module reader: numbers and names, module files, segments, headers and records.
#include <algorithm>
#include <cctype>

#include "toolchain/linker/linker.h"
#include "util/objrec.h"

namespace trl {

// Accepts ASCII letters, digits and '_' by range, so the result does not depend on the locale.
// take_ident and the segment option parser end a name at the first character refused here.
bool is_ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The cast makes the answer the same whether plain char is signed or not. Control characters and
// NUL count as blanks, and so do bytes from 0x80 up, because they turn negative.
static bool is_blank(char c) { return static_cast<signed char>(c) <= 32; }

// The prefix test alone would let "text" match a field "text2:10", so the character after the name
// must be ':', a blank or the end of the text.
bool segment_field_matches(std::string_view text, std::string_view name) {
    if (text.substr(0, name.size()) != name) return false;
    return text.size() == name.size() || text[name.size()] == ':' || is_blank(text[name.size()]);
}

static std::string_view take_ident(std::string_view s, bool dash) {
    size_t n = 0;
    while (n < s.size() && (is_ident_char(s[n]) || (dash && s[n] == '-'))) ++n;
    return s.substr(0, n);
}

static int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // 99 is above both bases in use, so the caller's single test d >= base rejects non-digits
    // together with digits too large for the base.
    return 99;
}

// Digits in `base` up to a blank or ':'; an optional '-', in base 16 an optional "0x".
int trl_parse_digits(std::string_view t, int64_t* out, int base) {
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && t[i] == '-') {
        neg = true;
        ++i;
    }
    // Two characters must remain before the prefix is looked at. A bare "0x" is skipped and then
    // fails for having no digits, while "-0x10" gives -16.
    if (base == 16 && i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X'))
        i += 2;
    int64_t v = 0;
    size_t digits = 0;
    for (; i < t.size() && t[i] != ':' && !is_blank(t[i]); ++i) {
        int d = digit_value(t[i]);
        if (d >= base) return -1;
        v = v * base + d;
        // Testing after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit sum can't overflow however long the text is. The sign is applied afterwards, and
        // *out stays untouched on failure.
        if (v > 0xFFFFFFFFLL) return -1;
        ++digits;
    }
    if (digits == 0) return -1;
    *out = neg ? -v : v;
    return 0;
}

// `base` applies just where the text doesn't settle it: "0x" or '$' means hex and a leading
// decimal digit means decimal. With base 16, "A000" is 40960 but "8000" is decimal 8000, and "-10"
// is -16 because '-' is not a digit.
int Linker::trl_parse_number(std::string_view text, int64_t* out, int base) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return trl_parse_digits(text.substr(2), out, 16);
    if (!text.empty() && text[0] == '$') return trl_parse_digits(text.substr(1), out, 16);
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return trl_parse_digits(text, out, 10);
    return trl_parse_digits(text, out, base);
}

// Reads "name:value" or "name:+other". Problems are reported here and the option is returned as
// far as it was read, so a caller must look at name, has_value and follow to see what it got.
SegmentOption Linker::trl_parse_segment_option(std::string_view text) {
    SegmentOption o;
    size_t n = 0;
    while (n < text.size() && is_ident_char(text[n])) ++n;
    std::string name(text.substr(0, n));
    if (name.size() > kSegmentNameMax) {
        trl_diag(0, "segment name '%s' is truncated%s", name, segment_context_);
        // Only the copy is shortened. n still counts the full name in the text, so the ':' is
        // looked for in the right place.
        name.resize(kSegmentNameMax);
    }
    o.name = name;
    if (n >= text.size() || text[n] != ':') {
        trl_diag(1, "expected ':' in segment directive%s, check options", segment_context_);
        return o;
    }
    std::string_view rest = text.substr(n + 1);
    if (!rest.empty() && rest[0] == '+') {
        rest.remove_prefix(1);
        while (!rest.empty() && is_blank(rest[0])) rest.remove_prefix(1);
        std::string_view fname = take_ident(rest, false);
        if (fname.empty()) {
            trl_diag(1, "no segment to follow%s, check options", segment_context_);
            return o;
        }
        o.follow = segment_named(fname);
        if (!o.follow) {
            trl_diag(1, "invalid segment '%s' to follow%s, check options", fname, segment_context_);
            return o;
        }
        // Places the value at the end of the followed segment as it stands now: base 0x1000 and
        // size 0x200 give 0x1200. has_value stays false, which is why trl_read_header takes such
        // an option as size 0.
        o.value = o.follow->base + o.follow->size;
        return o;
    }
    int64_t v = 0;
    if (trl_parse_number(rest, &v, 16) == 0 && v >= 0) {
        o.value = v;
        o.has_value = true;
    } else if (rest.empty() || rest[0] != ':') {
        trl_diag(1, "unexpected segment base value%s, check options", segment_context_);
    }
    return o;
}

// A non-empty name is registered once: a second call with the same name returns the first file and
// drops the new lines. Files without a name are not indexed, so each call adds another. files_
// owns the objects and the returned pointer stays good as the vector grows.
TrlModuleFile* Linker::trl_add_module_file(const std::string& name,
                                           std::vector<std::string> lines) {
    if (!name.empty()) {
        auto it = file_index_.find(name);
        if (it != file_index_.end()) return it->second;
    }
    auto f = std::make_unique<TrlModuleFile>();
    f->name = name;
    f->lines = std::move(lines);
    if (!name.empty()) file_index_.emplace(name, f.get());
    files_.push_back(std::move(f));
    return files_.back().get();
}

// Searches in order of adding and ignores case, unlike file_index_, which needs the exact name. If
// two names differ just in case, the file added first is returned.
TrlModuleFile* Linker::trl_find_module_file(std::string_view name) const {
    for (const auto& f : files_)
        if (kit::txt_equal_nocase(f->name, name)) return f.get();
    return nullptr;
}

TrlSegment* Linker::segment_named(std::string_view name) const {
    auto it = segment_index_.find(std::string(name));
    return it == segment_index_.end() ? nullptr : it->second;
}

// The segment field at the start of a record's text: up to ':', a blank or the end.
static std::string_view segment_field(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && text[n] != ':' && !is_blank(text[n])) ++n;
    return text.substr(0, n);
}

// The lookup takes the field up to ':' or a blank, so a whole record text can be passed. With
// `create`, a new segment is named after the leading identifier, cut to kSegmentNameMax; text that
// doesn't start with one gives null.
TrlSegment* Linker::trl_find_segment(std::string_view name, bool create) {
    // Segment names are identifiers, so a name matches the field exactly.
    if (TrlSegment* s = segment_named(segment_field(name))) return s;
    if (!create) return nullptr;
    std::string_view id = take_ident(name, false);
    if (id.empty()) return nullptr;
    auto s = std::make_unique<TrlSegment>();
    s->name = std::string(id.substr(0, kSegmentNameMax));
    // Index before moving: after push_back takes the pointer, s is empty. The index holds plain
    // pointers to objects that segments_ owns.
    segment_index_.emplace(s->name, s.get());
    segments_.push_back(std::move(s));
    return segments_.back().get();
}

// Returns the line numbers, in file order, of the records with this tag and segment. The index is
// built on first use, so a pass over each segment doesn't scan the whole file again. The reference
// points into that index, and a rebuild for the same lines invalidates it.
const std::vector<uint32_t>& Linker::trl_records(const std::vector<std::string>& lines,
                                                 std::string_view tag, std::string_view segment) {
    RecordIndex& index = record_index_[&lines];
    // The cache is tied to the vector's address and checked by line count alone. Adding or
    // removing lines triggers a rebuild, but editing a line in place does not.
    if (!index.built || index.line_count != lines.size()) {
        index.by_key.clear();
        index.built = true;
        index.line_count = lines.size();
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string_view l = lines[i];
            const size_t colon = l.find(':');
            // Tags of up to three characters are indexed, so "xmod:" lines are left out.
            // "C:text:4E75" is filed under "C:text".
            if (colon == std::string_view::npos || colon > 3) continue;
            std::string key(l.substr(0, colon + 1));
            key += segment_field(l.substr(colon + 1));
            index.by_key[key].push_back(static_cast<uint32_t>(i));
        }
    }
    static const std::vector<uint32_t> kNone;
    std::string key(tag);
    key += ':';
    key += segment;
    auto it = index.by_key.find(key);
    return it == index.by_key.end() ? kNone : it->second;
}

TrlModule* Linker::module_entry_of(std::string_view name) const {
    auto it = module_index_.find(std::string(name));
    return it == module_index_.end() ? nullptr : it->second;
}

// A known name wins, whatever type and file are passed with it. A new entry needs name, type and
// file all non-empty; otherwise the result is null even with `create` set.
TrlModule* Linker::trl_find_module_entry(std::string_view name, std::string_view type,
                                         std::string_view file, bool create) {
    if (TrlModule* m = module_entry_of(name)) return m;
    if (!create || type.empty() || file.empty() || name.empty()) return nullptr;
    auto m = std::make_unique<TrlModule>();
    m->name = name;
    m->type = type;
    m->file = file;
    module_index_.emplace(m->name, m.get());
    modules_.push_back(std::move(m));
    return modules_.back().get();
}

// Expects "name:type:file". A '-' is allowed in the name but not in the type, and the file is
// whatever remains, further ':' included. Each prefix is removed at its full length before the
// name or type is cut to its limit. Null means a malformed line or an empty field for a module not
// yet known.
TrlModule* Linker::trl_parse_mod_fields(std::string_view text) {
    std::string name(take_ident(text, true));
    text.remove_prefix(name.size());
    if (text.empty() || text[0] != ':') return nullptr;
    text.remove_prefix(1);
    std::string type(take_ident(text, false));
    text.remove_prefix(type.size());
    if (text.empty() || text[0] != ':') return nullptr;
    text.remove_prefix(1);
    if (name.size() > kModuleNameMax) {
        name.resize(kModuleNameMax);
        trl_diag(0, "module name truncated to '%s'", name);
    }
    if (type.size() > kModuleTypeMax) {
        type.resize(kModuleTypeMax);
        trl_diag(0, "module type truncated to '%s'", type);
    }
    return trl_find_module_entry(name, type, text, true);
}

// Needs a "mod:" line first, then any number of "seg:" lines. The first other line ends the header
// and returns 1; if the lines run out before that, the result is -1. On the way it sets mf.module,
// creates segments and adds a part for each usable "seg:" line.
int Linker::trl_read_header(TrlModuleFile& mf) {
    const auto& lines = mf.lines;
    if (lines.empty() || lines[0].rfind("mod:", 0) != 0) return -1;
    TrlModule* m = trl_parse_mod_fields(std::string_view(lines[0]).substr(4));
    if (!m) return -1;
    mf.module = m;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view l = lines[i];
        if (l.rfind("seg:", 0) != 0) return 1;
        l.remove_prefix(4);
        bool far = !l.empty() && l[0] == '!';
        if (far) l.remove_prefix(1);
        // A header line's problems name the file and line (an option's name nothing more).
        segment_context_ =
            kit::format(" in file '%s' at line %d", mf.name.c_str(), static_cast<int>(i + 1));
        SegmentOption o = trl_parse_segment_option(l);
        // Cleared at once, so that an option parsed outside a header doesn't get messages naming
        // this file and line.
        segment_context_.clear();
        TrlSegment* seg = o.name.empty() ? nullptr : trl_find_segment(o.name, true);
        if (!seg) continue;
        seg->far = far;
        int64_t size = o.has_value ? o.value : 0;
        if (size > kSegmentSizeMax) {
            trl_diag(1, "segment '%s' of file '%s' is too large (size:0x%x)", seg->name, mf.name,
                     size);
            // After the error the part is kept with size 0, so reading goes on and later header
            // lines can still be checked.
            size = 0;
        }
        mf.parts.push_back({seg, 0, size});
        trl_define_segment_symbols(*seg);
    }
    return -1;
}

void Linker::trl_read_xmods(TrlModuleFile& mf) {
    // The parse is run for its effect: each well-formed line enters its module in modules_, from
    // which trl_write_xmod_records later writes.
    for (const std::string& l : mf.lines)
        if (l.rfind("xmod:", 0) == 0 && !trl_parse_mod_fields(std::string_view(l).substr(5)))
            trl_diag(1, "parse error in xmod '%s'", l);
}

// `type` goes in and out: while empty it takes the type of this file, and later files must then
// match it exactly. trl_read_all_headers passes common_type_, so the first file decides for the
// whole link. A missing "e" record is reported without failing the call.
int Linker::trl_read_module_header(std::string& type, TrlModuleFile& mf) {
    if (trl_read_header(mf) < 0) {
        trl_diag(1, "file '%s' has invalid header", mf.name);
        return -1;
    }
    if (!type.empty() && mf.module->type != type) {
        trl_diag(1, "can't link type '%s' with type '%s'", type, mf.module->type);
        return -1;
    }
    if (type.empty()) type = mf.module->type;
    if (std::find(mf.lines.begin(), mf.lines.end(), "e") == mf.lines.end())
        trl_diag(1, "file '%s' has no end record", mf.name);
    trl_read_xmods(mf);
    return 0;
}

int Linker::trl_read_all_headers() {
    for (const auto& f : files_)
        if (trl_read_module_header(common_type_, *f) < 0) return -1;
    return 0;
}

namespace {

// Splits one ':'-separated field off the front of `t`.
bool field(std::string_view& t, std::string_view& out) {
    size_t c = t.find(':');
    if (c == std::string_view::npos) return false;
    out = t.substr(0, c);
    t.remove_prefix(c + 1);
    return true;
}

bool hex_field(std::string_view& t, uint32_t& out) {
    std::string_view f;
    int64_t v = 0;
    if (!field(t, f) || trl_parse_digits(f, &v, 16) < 0) return false;
    // The parser accepts a '-', so a negative field wraps to 32 bits: "-4" becomes FFFFFFFC.
    out = static_cast<uint32_t>(v);
    return true;
}

bool letter_field(std::string_view& t, char& out) {
    std::string_view f;
    if (!field(t, f) || f.size() != 1) return false;
    out = f[0];
    return true;
}

bool size_of_letter(char c, int& size) {
    switch (c) {
        case 'B':
            size = 1;
            return true;
        case 'W':
            size = 2;
            return true;
        case 'L':
            size = 4;
            return true;
        default:
            return false;
    }
}

bool decimal_rest(std::string_view t, int& out) {
    while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
    int64_t v = 0;
    if (trl_parse_digits(t, &v, 10) < 0) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool Linker::trl_parse_rl(RlRecord& r, std::string_view t) {
    std::string_view f;
    if (!field(t, f)) return false;
    r.module = f;
    if (!hex_field(t, r.offset) || !letter_field(t, r.kind) || !letter_field(t, r.size_letter) ||
        !size_of_letter(r.size_letter, r.size) || !hex_field(t, r.target_offset) || !field(t, f))
        return false;
    r.target_segment = f;
    return decimal_rest(t, r.line);
}

bool Linker::trl_parse_rg(RgRecord& r, std::string_view t) {
    std::string_view f;
    if (!field(t, f)) return false;
    r.module = f;
    if (!hex_field(t, r.offset) || !letter_field(t, r.kind) || !letter_field(t, r.size_letter) ||
        !size_of_letter(r.size_letter, r.size) || !field(t, f))
        return false;
    r.symbol = f;
    return decimal_rest(t, r.line);
}

bool Linker::trl_parse_g(GRecord& r, std::string_view t) {
    std::string_view f;
    if (!field(t, f)) return false;
    r.module = f;
    if (!hex_field(t, r.value)) return false;
    // The name takes the rest of the text, so it may itself contain ':'.
    r.name = t;
    return true;
}

// The code byte at l[i], l[i+1]: two upper-case hex digits, else -1.
static int hex_pair(const std::string& l, size_t i) {
    auto d = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
    };
    if (i + 1 >= l.size()) return -1;
    int hi = d(l[i]), lo = d(l[i + 1]);
    return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

// Counts the code bytes of a "C:" line and gives its segment as a view into l, which must outlive
// it. "C:text:4E75" gives "text" and 2. Counting stops at the first thing that is not a full
// upper-case pair. Other lines return -1 and leave *segment alone.
int64_t trl_code_line_bytes(const std::string& l, std::string_view* segment) {
    if (l.rfind("C:", 0) != 0) return -1;
    size_t k = 2;
    while (k < l.size() && l[k] != ':' && !is_blank(l[k])) ++k;
    *segment = std::string_view(l).substr(2, k - 2);
    int64_t bytes = 0;
    for (++k; hex_pair(l, k) >= 0; k += 2) ++bytes;
    return bytes;
}

void Linker::trl_record_diag(const TrlModuleFile& mf, const std::string& line, const char* fmt,
                             std::string_view arg) {
    // The line number comes from pointer subtraction, so `line` must be an element of mf.lines
    // itself, not a copy.
    const size_t index = static_cast<size_t>(&line - mf.lines.data());
    std::string text = trl_expand(fmt, {DiagArg(arg)});
    if (!mf.name.empty())
        text +=
            kit::format(" in file '%s' at line %d", mf.name.c_str(), static_cast<int>(index + 1));
    else if (mf.module != nullptr)
        text += kit::format(" in module '%s'", mf.module->name.c_str());
    // The text is passed as an argument and not as the format, since a '%' taken from the record
    // would otherwise be read as a directive.
    trl_diag(1, "%s", text);
}

void Linker::trl_check_module_lines(const std::vector<std::string>& lines, std::string_view file,
                                    size_t first_line) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l == "e") break;
        if (l.rfind("C:", 0) != 0) continue;
        size_t k = 2;
        while (k < l.size() && l[k] != ':' && !is_blank(l[k])) ++k;
        for (++k; k < l.size() && hex_pair(l, k) >= 0; k += 2) {
        }
        while (k < l.size() && is_blank(l[k])) ++k;
        if (k < l.size())
            trl_diag(1, "invalid code in file '%s' at line %d", file,
                     static_cast<int>(first_line + i + 1));
    }
}

// Joins the segment's "C" records in file order into the buffer. Returns -1 as soon as a byte
// would pass `size` or the buffer's end, with the earlier bytes already stored. Less code than
// `size` is no error, and the remainder keeps its contents.
int Linker::trl_read_segment_code(const std::vector<std::string>& lines, const TrlSegment& seg,
                                  std::vector<uint8_t>& buffer, size_t size) {
    size_t at = 0;
    for (uint32_t k : trl_records(lines, "C", seg.name)) {
        const std::string& l = lines[k];
        // Skips "C:", the name and the character after it; for "text" the code starts at index 7.
        for (size_t i = 2 + seg.name.size() + 1;; i += 2) {
            int b = hex_pair(l, i);
            if (b < 0) break;
            if (at >= size || at >= buffer.size()) return -1;
            buffer[at++] = static_cast<uint8_t>(b);
        }
    }
    return 1;
}

int64_t Linker::trl_copy_code_lines(const std::vector<std::string>& lines, const TrlSegment& seg,
                                    std::string& out) {
    int64_t bytes = 0;
    for (uint32_t k : trl_records(lines, "C", seg.name)) {
        const std::string& l = lines[k];
        out += l;
        out += '\n';
        for (size_t i = 2 + seg.name.size() + 1; hex_pair(l, i) >= 0; i += 2) ++bytes;
    }
    return bytes;
}

// Signed ranges: 127 fits a 'B' and 128 does not. An unknown size letter fits nothing.
bool Linker::trl_value_fits(int64_t value, char size_letter) {
    switch (size_letter) {
        case 'B':
            return value >= -128 && value <= 127;
        case 'W':
            return value >= -32768 && value <= 32767;
        case 'L':
            return true;
        default:
            return false;
    }
}

void Linker::trl_write_seg_records(std::string& out) const {
    StrOut o(out);
    for (const auto& s : segments_)
        kit::obj_write_seg_hex(
            o, {.name = s->name, .size = static_cast<uint32_t>(s->size), .far = s->far});
}

void Linker::trl_write_xmod_records(std::string& out) const {
    StrOut o(out);
    for (const auto& m : modules_)
        kit::obj_write_xmod(o, {.module = m->name, .type = m->type, .file = m->file});
}

}  // namespace trl

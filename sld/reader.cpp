// sld_read_debug_info: the SX lines of a load file, read in passes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sld/sld.h"
#include "sld/watch.h"
#include "util/input_file.h"
#include "util/sink.h"
#include "util/txt.h"

namespace sld {

namespace {

// Longest field and longest entry label kept; what goes beyond is cut off without a message.
constexpr size_t kFieldMax = 511;
constexpr size_t kLabelMax = 127;

// Moves to the next separator at or after `pos`, copies what follows up to `stop` or the end of
// the line into `out` (at most 511 characters) and answers the position of the stop.
size_t sld_split_field(const std::string& line, size_t pos, char sep, char stop, std::string* out) {
    // The stop answered here is the next call's separator, so calls can be chained. In
    // "SX:C:X:p:12:3:4010" a start at 6 gives "p" and answers 8, then "12" and 11, then "3" and
    // 13, then "4010" and the line's length. Once the line is used up, further calls give empty
    // fields and the same length.
    out->clear();
    const size_t s = line.find(sep, pos);
    if (s == std::string::npos) return line.size();
    size_t e = line.find(stop, s + 1);
    if (e == std::string::npos) e = line.size();
    out->assign(line, s + 1, std::min(e - s - 1, kFieldMax));
    return e;
}

// Optional '-', digits of the base, up to ':' or a character at most ' '. 0, or -1 (value
// unset) for any other character.
int sld_parse_number(const std::string& text, int64_t* value, int base) {
    // Text without digits counts as 0 and succeeds, so a missing field raises no warning. `*value`
    // is written on success alone; callers set their default beforehand.
    size_t i = 0;
    bool neg = false;
    if (i < text.size() && text[i] == '-') {
        neg = true;
        ++i;
    }
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        // As a signed char, a byte above 0x7F is negative and ends the number like a blank does.
        const signed char c = static_cast<signed char>(text[i]);
        if (c == ':' || c <= ' ') break;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        v = v * base + d;
        // Checked after every digit, so `v` never gets near the limit of 64 bits. "1F" in base 16
        // goes 1, then 1 * 16 + 15 = 31.
        if (v > 0xFFFFFFFFLL) return -1;
    }
    *value = neg ? -v : v;
    return 0;
}

// The token of a type text "(typ11)" or "typ11".
std::string type_token(const std::string& text) {
    // For "(typ11)" b moves to 1 and e stops at 6, which gives "typ11". Blank text gives an empty
    // token, and a missing bracket ends the token at the next blank or at the end.
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    if (text[b] == '(') ++b;
    size_t e = b;
    while (e < text.size() && text[e] != ')' && static_cast<signed char>(text[e]) > ' ') ++e;
    return text.substr(b, e - b);
}

std::string without_newline(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The length test is what makes lang_of and rec_of valid: they read positions 3 and 5 unchecked,
// so ask this first.
bool is_sx(const std::string& l) { return l.size() > 5 && l[0] == 'S' && l[1] == 'X'; }
char lang_of(const std::string& l) { return l[3]; }
char rec_of(const std::string& l) { return l[5]; }
// The letter after the record type, used by the S records; '\0' when the line ends before it.
char kind_of(const std::string& l) { return l.size() > 7 ? l[7] : '\0'; }
// The text after "SX:C:T:" (empty when the record ends before it).
const char* body_of(const std::string& l) { return l.size() > 7 ? l.c_str() + 7 : ""; }
// A continued line without its backslash and line end.
std::string without_continuation(const std::string& s) {
    std::string t = without_newline(s);
    if (!t.empty() && t.back() == '\\') t.pop_back();
    return t;
}

}  // namespace

// Leaves the debugger with no module and no entry point, for a user who goes on without symbols.
// The read itself still answers -1.
void Debugger::no_debug_answer() {
    exec_module_ = entry_module_ = display_module_ = nullptr;
    entry_point_ = nullptr;
    host_->ide_post_command(42097);
}

void Debugger::drop_points_at_function_ends() {
    // A C function that never returns (an endless loop at its end) has its closing line at its
    // end address, which is the first byte of the code linked after it: no code of its own.
    for (auto& m : modules_) {
        // Points of modules in other languages are left alone.
        if (m->language != 'C') continue;
        auto& points = m->points;
        const auto at_end = [&m](const std::unique_ptr<SldExecPoint>& p) {
            bool end = false;
            for (const auto& f : m->functions) {
                // The end address is exclusive, and a function that contains the address outranks
                // one that ends there. With f at 0x4000 to 0x4010 and g at 0x4010 to 0x4020 in one
                // module, a point at 0x4010 stays because it is g's first; without g it goes.
                if (f->start_address <= p->address && p->address < f->end_address) return false;
                end = end || p->address == f->end_address;
            }
            return end;
        };
        points.erase(std::remove_if(points.begin(), points.end(), at_end), points.end());
        // Keeps each point's index equal to its place in the vector after the removals.
        for (size_t i = 0; i < points.size(); ++i) points[i]->index = static_cast<int>(i);
    }
}

void Debugger::link_functions() {
    for (auto& m : modules_) {
        // front() and back() below need at least one point. Functions of a module without points
        // keep the links they had.
        if (m->points.empty()) continue;
        for (auto& f : m->functions) {
            f->first = f->exit = nullptr;
            // The search runs on after a match, so of several points at one address the last is
            // linked.
            for (const auto& p : m->points) {
                if (p->address == f->start_address) f->first = p.get();
                // An exit address of 0 means that no exit was recorded.
                if (f->exit_address != 0 && p->address == f->exit_address) f->exit = p.get();
            }
            // With no point exactly at its start, the function falls back to the module's first
            // point.
            if (f->first == nullptr) f->first = m->points.front().get();
            // a C function without an exit never returns; other modules' exits are their last line
            if (f->exit == nullptr && m->language != 'C') f->exit = m->points.back().get();
        }
    }
}

const SldExecPoint* Debugger::sld_find_entry() {
    // Cleared so that the test after the lookups shows whether sld_find_function has set the
    // module of the function it found.
    exec_module_ = nullptr;
    const SldFunction* f = nullptr;
    std::string label = entry_label_;
    // Names are tried in order: the load file's own label, then "startuplabel", then "start". The
    // first one found is the entry.
    if (!label.empty()) f = sld_find_function(label);
    if (f == nullptr) {
        print("No user defined program entry, trying default 'startuplabel'\n");
        label = "startuplabel";
        f = sld_find_function(label);
        if (f == nullptr) {
            print("trying default 'start'\n");
            label = "start";
            f = sld_find_function(label);
        }
    }
    if (f == nullptr || exec_module_ == nullptr) return nullptr;
    for (auto& m : modules_)
        if (m.get() == exec_module_) m->entry_line = f->start_line;
    print(kit::format("Entry point '%s'\n", label.c_str()));
    // Set by link_functions, which must have run before. It can be null, and the caller then
    // treats the file as having no entry.
    return f->first;
}

// Answers 1 when symbols and an entry point are in place, else -1. Old watches, symbols and
// context are dropped before the file is opened, so a failed read does not bring back the earlier
// program.
int Debugger::sld_read_debug_info(const std::string& path) {
    watches_->sld_forget_tables();
    sld_free_symbols();
    sld_reset_context();
    entry_label_.clear();
    int error = 0;
    FILE* f = kit::open_input(path, &error);
    if (f == nullptr) {
        if (kit::input_missing(error))
            print(kit::format("Can't open file '%s'\n", path.c_str()));
        else
            print(kit::format("Can't open file '%s': %s\n", path.c_str(),
                              kit::input_error_text(error).c_str()));
        return -1;
    }
    print("Reading debug info\n");
    std::vector<std::string> lines;
    std::string l;
    // whole lines: a module record holds a source path as long as the system allows
    while (kit::read_physical_line(f, l, std::string::npos)) {
        // Turns a CR LF ending into a plain LF by removing the character before the last, so files
        // from either system read alike.
        if (l.size() >= 2 && l[l.size() - 2] == '\r' && l.back() == '\n') l.erase(l.size() - 2, 1);
        lines.push_back(std::move(l));
    }
    std::fclose(f);

    // Pass 1: modules and the entry label.
    bool complete = false;
    std::string a, b, c, d, e;
    for (const std::string& l : lines) {
        if (!is_sx(l)) continue;
        if (rec_of(l) == 'M') {
            // The module's name runs up to '$' and the path is the rest of the line, so the path
            // may contain colons. Without a '$' the position is the line's length and the path
            // stays empty.
            const size_t at = sld_split_field(l, 6, ':', '$', &a);
            b = at < l.size() ? without_newline(l.substr(at + 1)) : std::string();
            complete = !a.empty() && !b.empty();
            if (complete) sld_add_module(a, b, lang_of(l));
        } else if (rec_of(l) == 's' && l.size() > 7) {
            std::string label = without_newline(l.substr(7));
            if (label.size() > kLabelMax) label.resize(kLabelMax);
            // A later label record replaces an earlier one; an empty label changes nothing.
            if (!label.empty()) entry_label_ = label;
        }
    }
    if (!complete) {
        print("No debug info found\n");
        if (host_->ide_ask_yes_no("Module has no symbolic information, debug anyway?"))
            no_debug_answer();
        return -1;
    }

    // Types: one-line texts, then the structure rounds, then one-line texts again.
    auto one_line_types = [&] {
        types_.set_multiline(false);
        for (const std::string& l : lines)
            if (is_sx(l) && rec_of(l) == 'T' && !kit::txt_is_continued(l.c_str()))
                types_.sld_parse_type_record(body_of(l));
    };
    one_line_types();
    types_.set_multiline(true);
    // A structure may use another that is described further down, so the records are read again
    // while some fail, up to five times. A round without failures ends the repeats.
    for (int round = 0; round < 5; ++round) {
        int failed = 0;
        bool cut = false;
        for (size_t i = 0; i < lines.size() && !cut; ++i) {
            const std::string& l = lines[i];
            if (!is_sx(l) || rec_of(l) != 'T' || !kit::txt_is_continued(l.c_str())) continue;
            std::string joined = without_continuation(body_of(l));
            for (;;) {
                if (++i >= lines.size()) {
                    print("Warning: Incomplete struct type description\n");
                    cut = true;
                    break;
                }
                const std::string& n = lines[i];
                if (kit::txt_is_continued(n.c_str())) {
                    joined += without_continuation(n);
                } else {
                    joined += without_newline(n);
                    break;
                }
            }
            // A record cut off by the end of the file is not parsed, and no further round is
            // started, since it would meet the same end.
            if (!cut) failed += types_.sld_parse_type_record(joined.c_str());
        }
        if (cut || failed == 0) break;
    }
    // One-line texts are read once more now that the structures have been tried, and before the
    // forward types are resolved.
    one_line_types();
    types_.sld_resolve_forward_types();
    if (types_.sld_type_error_count() != 0) {
        print("Fatal: Type errors in debug info\n");
        // Modules and types were already added, so they are taken out again to leave no half-read
        // program behind.
        sld_free_symbols();
        sld_reset_context();
        return -1;
    }

    auto number = [&](const std::string& text, int base, int64_t* v, const char* warning) {
        *v = 0;
        // The value starts at 0 because a failed parse leaves it unset: a bad number gives a
        // warning, and its record is still used with 0.
        if (sld_parse_number(text, v, base) != 0 && warning != nullptr) print(warning);
    };
    static const char kBadLine[] = "Warning: Bad linenumber in symdebug info\n";
    static const char kBadAddr[] = "Warning: Bad address in symdebug info\n";
    int64_t n1, n2, n3;
    // module:line:column:address of the C X and Z lines.
    auto point_fields = [&](const std::string& l) {
        // Leaves the module in `a`, the line in n1, the column in n2 and the address in n3. These
        // variables are shared by the passes, so use them before the next call.
        size_t at = sld_split_field(l, 6, ':', ':', &a);
        at = sld_split_field(l, at, ':', ':', &b);
        at = sld_split_field(l, at, ':', ':', &c);
        sld_split_field(l, at, ':', ':', &d);
        number(b, 10, &n1, kBadLine);
        number(c, 10, &n2, kBadLine);
        number(d, 16, &n3, kBadAddr);
    };
    // Pass 4: X, F and E lines.
    for (const std::string& l : lines) {
        if (!is_sx(l)) continue;
        const char lang = lang_of(l), rec = rec_of(l);
        if (rec == 'X' && lang == 'A') {
            // Assembler points carry no column, so the address is the third field and the column
            // is passed as 0.
            size_t at = sld_split_field(l, 6, ':', ':', &a);
            at = sld_split_field(l, at, ':', ':', &b);
            sld_split_field(l, at, ':', ':', &c);
            number(b, 10, &n1, kBadLine);
            number(c, 16, &n3, kBadAddr);
            sld_add_exec_point(a, static_cast<int>(n1), 0, static_cast<uint32_t>(n3));
        } else if (rec == 'X' && lang == 'C') {
            point_fields(l);
            sld_add_exec_point(a, static_cast<int>(n1), static_cast<int>(n2),
                               static_cast<uint32_t>(n3));
        } else if ((rec == 'F' || rec == 'E') && (lang == 'C' || lang == 'A')) {
            // F and E records have the same layout, with a hexadecimal address third and a decimal
            // line fourth; the last argument tells them apart.
            size_t at = sld_split_field(l, 6, ':', ':', &a);
            at = sld_split_field(l, at, ':', ':', &b);
            at = sld_split_field(l, at, ':', ':', &c);
            sld_split_field(l, at, ':', ':', &d);
            number(c, 16, &n3, kBadAddr);
            number(d, 10, &n1, kBadLine);
            sld_add_function(a, b, static_cast<uint32_t>(n3), static_cast<int>(n1), rec == 'E');
        }
    }
    // Passes 5 and 6: C names of functions, then locals, globals and statics.
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& l : lines) {
            if (!is_sx(l) || rec_of(l) != 'S' || lang_of(l) != 'C') continue;
            const char k = kind_of(l);
            // The first pass takes just the F kind and the second everything else, so the
            // functions' C names are set before any local is added.
            if ((pass == 0) != (k == 'F')) continue;
            // Starts at 8 because the kind letter fills position 7, as in "SX:C:S:L:".
            size_t at = sld_split_field(l, 8, ':', ':', &a);
            at = sld_split_field(l, at, ':', ':', &b);
            at = sld_split_field(l, at, ':', ':', &c);
            if (k == 'F') {
                sld_set_function_cname(a, b, c);
            } else if (k == 'L') {
                at = sld_split_field(l, at, ':', ':', &d);
                at = sld_split_field(l, at, ':', ':', &e);
                n1 = 0;
                sld_parse_number(d, &n1, 10);
                // an inner block's local: "first,last" lines of its block after the type
                std::string scope;
                sld_split_field(l, at, ':', ':', &scope);
                int64_t first = 0, last = 0;
                // A scope of "3,9" gives first 3 and last 9. Without a comma both stay 0.
                if (const size_t comma = scope.find(','); comma != std::string::npos) {
                    sld_parse_number(scope.substr(0, comma), &first, 10);
                    sld_parse_number(scope.substr(comma + 1), &last, 10);
                }
                sld_add_local(a, b, c, static_cast<int>(n1), type_token(e), static_cast<int>(first),
                              static_cast<int>(last));
            } else if (k == 'G') {
                at = sld_split_field(l, at, ':', ':', &d);
                sld_split_field(l, at, ':', ':', &e);
                n3 = 0;
                sld_parse_number(d, &n3, 16);
                sld_add_global(a, b, static_cast<uint32_t>(n3), type_token(e), 1);
            } else if (k == 'S') {
                // A static has one field fewer than a global: its address is the third field and
                // its type the fourth. The final 0 marks it, where a global passes 1.
                sld_split_field(l, at, ':', ':', &d);
                n3 = 0;
                sld_parse_number(c, &n3, 16);
                sld_add_global(a, b, static_cast<uint32_t>(n3), type_token(d), 0);
            }
        }
    // Pass 7: exit points, once every function has its addresses.
    for (const std::string& l : lines) {
        if (!is_sx(l) || rec_of(l) != 'Z') continue;
        point_fields(l);
        // The closing line is recorded twice: as the function's exit, and as an ordinary point
        // that link_functions can find by address.
        sld_add_exit_point(a, static_cast<int>(n1), static_cast<int>(n2),
                           static_cast<uint32_t>(n3));
        sld_add_exec_point(a, static_cast<int>(n1), static_cast<int>(n2),
                           static_cast<uint32_t>(n3));
    }

    // Must come before link_functions, which stores plain pointers to the points; removing a point
    // afterwards would leave them dangling.
    drop_points_at_function_ends();
    for (auto& m : modules_) m->source_loaded = sld_load_module_source(*m) == 1;
    link_functions();

    const SldExecPoint* entry = sld_find_entry();
    if (entry == nullptr) {
        if (host_->ide_ask_yes_no("No entry symbol found, debug with Visual Simulator?"))
            no_debug_answer();
        return -1;
    }
    // sld_find_entry has set exec_module_. Execution, entry and display all start out at the same
    // place.
    entry_module_ = display_module_ = exec_module_;
    sld_set_display_file(exec_module_);
    entry_point_ = exec_point_ = entry;
    return 1;
}

}  // namespace sld

/*
 * Turns assembler state and the compiler's .stab lines into SX debug records, written through one
 * file sink. A run starts with begin(), which binds the sink and resets the state; module records
 * follow, then line and stab records while code is assembled, and last the types and symbols. That
 * last step walks the symbols twice: the first walk stores a type number in the symbols it
 * accepts, and the second reads it back while formatting. Without an output file the entry points
 * after begin() return at once.
 */
#include "asm/cpu12/debuginfo.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "util/sink.h"

namespace asmcpu12 {

namespace {

// The signed compare makes bytes 0x80 to 0xFF blank as well as NUL, so a loop that runs until a
// blank also stops at the end of the string.
bool blank(char c) { return static_cast<signed char>(c) <= 0x20; }

// NUL counts as blank, so without its own test the loop would run past the end of the string.
const char* skip_blanks(const char* p) {
    while (*p != '\0' && blank(*p)) ++p;
    return p;
}

// The text of a line without its line end.
std::string_view strip_eol(const char* p) {
    std::string_view s(p);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Text from column col (1-based), or "" when the line is shorter.
const char* column(const char* line, size_t col) {
    size_t n = std::strlen(line);
    // A short line yields its terminating NUL, so callers may dereference the result at once. For
    // column 7 of "abc" the offset 6 exceeds the length 3 and line + 3 is returned.
    return col - 1 <= n ? line + col - 1 : line + n;
}

// A quoted string without its quotes, or a word up to the first blank.
std::string take_arg(const char* p) {
    p = skip_blanks(p);
    std::string out;
    // A quoted argument may contain blanks and ends at the closing quote, a newline or the end of
    // the text.
    if (*p == '"') {
        for (++p; *p != '\0' && *p != '"' && *p != '\n'; ++p) out += *p;
    } else {
        for (; !blank(*p); ++p) out += *p;
    }
    return out;
}

bool continued(std::string_view raw) {
    // A line longer than one character that ends with a backslash and a newline.
    std::string_view s = raw;
    // A last line without its newline is not continued, even if it ends with a backslash. A
    // carriage return before the newline is dropped before the backslash is looked for.
    if (s.size() < 2 || s.back() != '\n') return false;
    s.remove_suffix(1);
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return !s.empty() && s.back() == '\\';
}

}  // namespace

// Splits at the first comma. The left part goes through atoi, so text that is not a number counts
// as 0 rather than as a failure; the right part is an expression for the host to evaluate. For
// "12,foo+2" the number is 12 and the value is whatever foo+2 evaluates to. On -1 both outputs
// keep their old contents.
int asm_parse_stab_pair(DebugHost& host, const char* text, int* number, int32_t* value) {
    std::string_view s = strip_eol(text);
    size_t comma = s.find(',');
    if (comma == std::string_view::npos) return -1;
    std::string first(s.substr(0, comma));
    std::string second(s.substr(comma + 1));
    if (first.empty() || second.empty()) return -1;
    *number = std::atoi(first.c_str());
    *value = host.eval_text(second.c_str());
    return 1;
}

void DebugInfo::begin(FILE* out) {
    tmp_ = out;
    file_out_ = kit::FileOut(out);
    file_name_.clear();
    dir_name_.clear();
    stmt_line_ = 0;
    block_flag_ = false;
    arrays_.clear();
    // Numbers below 16 are treated as built-in types in asm_stab, so array types are numbered from
    // 16.
    next_type_ = 16;
}

void DebugInfo::begin_pass2(DebugHost& host) {
    if (tmp_ == nullptr) return;
    std::string path = host.module_path();
    // A bare file name gets the working directory in front. A path with a slash, even a relative
    // one such as src/a.asm, is written as it stands, and so is the bare name when getcwd fails.
    if (path.find_first_of("/\\") == std::string::npos) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
    }
    kit::obj_write_dbg_module(file_out_, {host.c_source() ? 'C' : 'A', host.main_module(), path});
    // Every other file opened in pass 1, newest first; the main source is the oldest.
    std::vector<std::pair<std::string, std::string>> mods;
    host.for_each_module(
        [&](const char* display, const char* module) { mods.emplace_back(display, module); });
    // The main source has its record already and is listed last, so the last entry is dropped. The
    // test is needed because pop_back on an empty vector is undefined.
    if (!mods.empty()) mods.pop_back();
    for (const auto& [display, module] : mods)
        kit::obj_write_dbg_module(file_out_, {'A', module, display});
}

void DebugInfo::code_line(DebugHost& host) {
    // In C-source mode the line records come from the stmt entries handled in asm_stab instead.
    if (tmp_ == nullptr || host.c_source()) return;
    kit::obj_write_sx_asm_line(
        file_out_, {host.current_module(), host.file_line(), {}, host.listing_address()});
}

void DebugInfo::asm_stab(DebugHost& host, const char* line) {
    if (tmp_ == nullptr) return;
    // The entry word starts at column 7, and argument columns follow from its length plus one
    // separator: 7 + 3 + 1 = 11 for dir, 12 for stmt, 13 for fexit. For fstart column 13 is the
    // separator itself, which skip_blanks passes over.
    const char* word = column(line, 7);
    size_t wlen = 0;
    while (!blank(word[wlen])) ++wlen;
    std::string_view entry(word, wlen);
    const char* module = host.current_module();
    int number = 0;
    int32_t value = 0;

    if (entry == "init") {
        file_name_.clear();
        stmt_line_ = 0;
        block_flag_ = false;
    } else if (entry == "dir") {
        dir_name_ = take_arg(column(line, 11));
        block_flag_ = false;
    } else if (entry == "file") {
        file_name_ = take_arg(column(line, 12));
        block_flag_ = false;
    } else if (entry == "stmt" || entry == "fexit") {
        bool stmt = entry == "stmt";
        // An entry without a usable number and value pair is dropped with no record.
        if (asm_parse_stab_pair(host, column(line, stmt ? 12 : 13), &number, &value) == 1) {
            if (stmt) stmt_line_ = number;
            kit::DbgCPoint rec{module, number, value, {}, static_cast<uint32_t>(host.location())};
            if (stmt)
                kit::obj_write_sx_c_stmt(file_out_, rec);
            else
                kit::obj_write_sx_c_fexit(file_out_, rec);
        }
    } else if (entry == "fstart" || entry == "fend") {
        bool start = entry == "fstart";
        const char* p = skip_blanks(column(line, start ? 13 : 12));
        std::string name;
        while (*p != '\0' && *p != ':' && !blank(*p)) name += *p++;
        // The argument has the form name:line, so "foo:12" gives foo and 12; without a colon the
        // line is 0.
        int fline = *p == ':' ? std::atoi(p + 1) : 0;
        kasm::AsmSymbol* sym = name.empty() ? nullptr : host.find_symbol(name.c_str());
        if (sym != nullptr) {
            // The start address is the symbol's value, while the end address is wherever the
            // location counter stands when the fend line is reached.
            uint32_t addr =
                start ? static_cast<uint32_t>(sym->value) : static_cast<uint32_t>(host.location());
            kit::DbgCFunc rec{module, {}, sym->name, addr, fline};
            if (start)
                kit::obj_write_sx_c_fstart(file_out_, rec);
            else
                kit::obj_write_sx_c_fend(file_out_, rec);
        }
    } else if (entry == "type") {
        const char* text = skip_blanks(column(line, 12));
        std::string_view body = strip_eol(text);
        size_t name_end = 0;
        while (name_end < body.size() && !blank(body[name_end])) ++name_end;
        std::string_view name = body.substr(0, name_end);
        bool builtin = false;
        if (name.size() > 3 && name.substr(0, 3) == "typ") {
            int n = 0;
            size_t i = 3;
            bool digits = false;
            while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
                n = n * 10 + (name[i] - '0');
                digits = true;
                // Leaving early keeps a long run of digits from overflowing n; anything above 99
                // is already known not to be built in. Thus typ15 counts as built in and typ16
                // does not.
                if (n > 99) break;
                ++i;
            }
            builtin = digits && n < 16;
        }
        // The record keeps the text from column 12 with its blanks; the blank-skipped copy above
        // serves only the name test.
        std::string from12(strip_eol(column(line, 12)));
        std::string record =
            builtin ? " " + from12 + "\n" : std::string(module) + ":" + from12 + "\n";
        kit::obj_write_sx_c_type(file_out_, record);
        // DebugAssembler returns line_start() both for this line and for the next one, so line,
        // word and entry must not be used once the first read_line call has been made.
        // Continuation lines are copied with their backslash.
        bool more = continued(line);
        while (more) {
            const char* next = host.read_line();
            if (next == nullptr) break;
            file_out_.write(strip_eol(next));
            file_out_.write("\n");
            more = continued(next);
        }
    } else if (entry == "sym") {
        char kind = *column(line, 11);
        if (blank(kind)) {
            // No entry text: nothing to record.
        } else if (kind == 'S' || kind == 'f') {
            // The entry has the form text:name:rest, so "foo:_foo:(typ4)" splits into foo, _foo
            // and (typ4). Unlike fstart, an unknown name still produces a record, with address 0.
            const char* p = skip_blanks(column(line, 13));
            std::string text, name;
            while (*p != '\0' && *p != ':' && *p != '\n') text += *p++;
            if (*p == ':') ++p;
            while (*p != '\0' && *p != ':' && *p != '\n') name += *p++;
            if (*p == ':') ++p;
            std::string rest(strip_eol(p));
            kasm::AsmSymbol* sym = name.empty() ? nullptr : host.find_symbol(name.c_str());
            kit::obj_write_sx_c_sym(
                file_out_, {kind, module, "", text,
                            sym != nullptr ? static_cast<uint32_t>(sym->value) : 0u, rest + "\n"});
        } else {
            std::string entry = std::string(strip_eol(column(line, 11))) + "\n";
            kit::obj_write_sx_c_sym_other(file_out_, {module, entry});
        }
    } else if (entry == "blk") {
        char kind = *column(line, 11);
        if (asm_parse_stab_pair(host, column(line, 13), &number, &value) == 1) {
            // Only the first blk entry after an init, dir or file entry carries the file name;
            // later ones pass an empty name until block_flag_ is cleared again.
            const char* fname = block_flag_ ? "" : file_name_.c_str();
            block_flag_ = true;
            kit::obj_write_sx_c_block(
                file_out_,
                {fname, number, kind, value, {}, static_cast<uint32_t>(host.location())});
        }
    } else {
        host.warning("Unrecognized '.stab'-entry");
    }
}

// Declares the element types that asm_stab_type_of refers to by number: typ2 has 4 bytes, typ4 has
// 1 and typ6 has 2. The array table restarts along with them.
void DebugInfo::asm_stab_type_builtin() {
    kit::obj_write_sx_c_type(file_out_, " typ2 l (4)\n");
    kit::obj_write_sx_c_type(file_out_, " typ4 c (1)\n");
    kit::obj_write_sx_c_type(file_out_, " typ6 s (2)\n");
    arrays_.clear();
    next_type_ = 16;
}

// One element of 1, 2 or 4 bytes maps to type 4, 6 or 2. Anything else becomes an array type, and
// a later symbol with the same count and size reuses its number without a second record. Ten
// 2-byte elements in module m, seen first, write "m: typ16-m A (20)(typ6)".
int DebugInfo::asm_stab_type_of(DebugHost& host, kasm::AsmSymbol& sym) {
    if (sym.elem_count == 1) {
        if (sym.elem_size == 1) return 4;
        if (sym.elem_size == 2) return 6;
        if (sym.elem_size == 4) return 2;
    }
    for (const ArrayType& a : arrays_)
        if (a.count == sym.elem_count && a.size == sym.elem_size) return a.number;
    int n = next_type_++;
    arrays_.push_back({n, sym.elem_count, sym.elem_size});
    const char* module = sym.module != nullptr ? sym.module : host.main_module();
    const char* elem = sym.elem_size == 2 ? "typ6" : sym.elem_size == 4 ? "typ2" : "typ4";
    // Widening before the multiplication keeps a large array's byte total from overflowing int.
    long long total = static_cast<long long>(sym.elem_count) * sym.elem_size;
    kit::obj_write_sx_c_type(
        file_out_, kit::format("%s: typ%d-%s A (%lld)(%s)\n", module, n, module, total, elem));
    return n;
}

// A symbol without a built-in type uses sym.debug_type, so asm_stab_type_of must have filled it in
// first. A local byte v at 0x1000 gives "S:v:00001000:(typ4)"; a global one starts with G and
// repeats the name.
void DebugInfo::asm_stab_symbol_record(DebugHost& host, kasm::AsmSymbol& sym) {
    const char* module = sym.module != nullptr ? sym.module : host.main_module();
    bool global = (sym.flags & kasm::kSymGlobal) != 0;
    uint32_t v = static_cast<uint32_t>(sym.value);
    const char* single = nullptr;
    if (sym.elem_count == 1) {
        single = sym.elem_size == 1   ? "typ4"
                 : sym.elem_size == 2 ? "typ6"
                 : sym.elem_size == 4 ? "typ2"
                                      : nullptr;
    }
    std::string entry;
    if (single != nullptr) {
        entry = global ? kit::format("G:%s:%s:%8.8X:(%s)\n", sym.name, sym.name, v, single)
                       : kit::format("S:%s:%8.8X:(%s)\n", sym.name, v, single);
    } else {
        entry = global
                    ? kit::format("G:%s:%s:%8.8X:(typ%d-%s)\n", sym.name, sym.name, v,
                                  sym.debug_type, module)
                    : kit::format("S:%s:%8.8X:(typ%d-%s)\n", sym.name, v, sym.debug_type, module);
    }
    kit::obj_write_sx_c_sym_other(file_out_, {module, entry});
}

void DebugInfo::asm_emit_symbol_debug(DebugHost& host) {
    if (tmp_ == nullptr) return;
    asm_stab_type_builtin();
    const int skip = kasm::kSymExtern | kasm::kSymCmdline;
    // Types get a walk of their own so that their records precede the symbol records that refer to
    // them.
    host.for_each_symbol([&](kasm::AsmSymbol& s) {
        if ((s.flags & skip) != 0 || s.elem_count <= 0 || host.c_source()) return;
        s.debug_type = asm_stab_type_of(host, s);
    });
    host.for_each_symbol([&](kasm::AsmSymbol& s) {
        if ((s.flags & skip) != 0) return;
        const char* module = s.module != nullptr ? s.module : host.main_module();
        bool entry = (s.flags & kasm::kSymFuncEntry) != 0;
        bool exit = (s.flags & kasm::kSymFuncExit) != 0;
        // Entry and exit are handled separately: a function with just one of them still gets that
        // record, and the warning points at the source line where it was defined. These records
        // are written in C-source mode too.
        if (entry) {
            kit::obj_write_sx_asm_fstart(
                file_out_, {module, {}, s.name, static_cast<uint32_t>(s.value), s.def_line});
            if (!exit) {
                std::string msg = "Function '" + std::string(s.name) + "' has no exit definition";
                host.warning_at(msg.c_str(), s.source_path, s.def_line);
            }
        }
        if (exit) {
            kit::obj_write_sx_asm_fend(
                file_out_, {module, {}, s.name, static_cast<uint32_t>(s.exit_value), s.exit_line});
            if (!entry) {
                std::string msg = "Function '" + std::string(s.name) + "' has no entry definition";
                host.warning_at(msg.c_str(), s.source_path, s.exit_line);
            }
        }
        if (!entry && !exit && s.elem_count > 0 && !host.c_source())
            asm_stab_symbol_record(host, s);
    });
}

}  // namespace asmcpu12

// SY debug records: the .stab lines of compiler output and the records of symbols and
// functions written at the end of a run.
#include <cstdlib>
#include <cstring>

#include "asm/text.h"
#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/debugrec.h"

namespace sel12 {

using kasm::AsmSymbol;

namespace {

// Cuts every trailing CR and LF, so "abc\r\n" gives "abc" and a bare line end gives an empty view.
// The view points into the caller's text: one taken from line_ holds only until the next
// asm_read_line().
std::string_view strip_eol(const char* p) {
    std::string_view s(p);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The backslash must be the last character before the line end; a blank after it ends the
// continuation.
bool continued(const char* line) {
    const std::string_view s = strip_eol(line);
    return !s.empty() && s.back() == '\\';
}

std::string take_arg(const char* p) {
    char buf[kasm::kMaxPath + 64];
    kasm::copy_arg(buf, kasm::skip_space_tab(p), sizeof buf);
    return buf;
}

// A type name "typN" with N below 16.
bool builtin_type(std::string_view text) {
    if (text.size() < 4 || text.substr(0, 3) != "typ") return false;
    int n = 0;
    size_t i = 3;
    // Stopping once n reaches 100 keeps a long run of digits from overflowing n, and such a number
    // fails the range test anyway. "typ15" gives 15 and passes; "typ16" gives 16 and fails.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100; ++i)
        n = n * 10 + (text[i] - '0');
    // i is still 3 when no digit followed the prefix, so "typx" is refused although n is 0.
    return i > 3 && n < 16;
}

}  // namespace

// The lines after a type entry that ends in a backslash, copied as they stand.
void RelocAssembler::copy_continuation_lines() {
    // Starts from the type line still held in line_. Each read replaces line_, so the caller must
    // have written its own record first, and the backslash test has to be repeated on the new
    // text.
    bool more = continued(line_);
    while (more) {
        // Input that ends right after a backslash is an error; the lines copied up to then stay in
        // dbg_.
        if (asm_read_line() == 0) {
            asm_error("Read Error: Possibly last line continuation");
            return;
        }
        dbg_.write(strip_eol(line_));
        dbg_.write("\n");
        more = continued(line_);
    }
}

// Handles one .stab line: the first word selects the kind of record, and the rest is parsed as
// that kind needs. Records go to dbg_ in source order, stamped with the current segment and
// location. Entries whose operands don't parse write nothing; an unknown word is reported.
void RelocAssembler::asm_stab() {
    // Steps over the five characters of ".stab", so the directive has to begin in the first column
    // of line_.
    const char* p = kasm::skip_space_tab(line_ + 5);
    const char* w = p;
    while (!kasm::is_blank(*p)) ++p;
    const std::string_view word(w, static_cast<size_t>(p - w));
    p = kasm::skip_space_tab(p);
    // Before any segment is current the records name "text", the segment run_pass() starts each
    // pass in.
    const std::string_view seg =
        current_ != nullptr ? std::string_view(current_->name) : std::string_view("text");
    const auto offset = static_cast<uint32_t>(loc_);
    // "number,expression"
    const auto pair = [&](const char* text, int* number, int32_t* value) {
        // The split is at the first comma and both halves must be non-empty: "30,8" gives number
        // 30 and value 8, while ",8" and "30," return false and leave the outputs alone. The
        // second half goes through the assembler's evaluator, so it may be an expression; the
        // first is a plain decimal number.
        const std::string s(strip_eol(text));
        const size_t comma = s.find(',');
        if (comma == std::string::npos || comma == 0 || comma + 1 >= s.size()) return false;
        *number = std::atoi(s.substr(0, comma).c_str());
        *value = asm_eval(s.substr(comma + 1).c_str());
        return true;
    };
    int number = 0;
    int32_t value = 0;
    if (word == "init") {
        stab_file_.clear();
        // The flag makes the next block record carry stab_file_. After "init" that name is empty
        // until a "file" entry sets it.
        stab_first_block_ = true;
    } else if (word == "dir") {
        stab_first_block_ = true;
    } else if (word == "file") {
        stab_file_ = take_arg(p);
        stab_first_block_ = true;
    } else if (word == "stmt" || word == "fexit") {
        if (pair(p, &number, &value)) {
            const kit::DbgCPoint r{module_, number, value, seg, offset};
            if (word == "stmt")
                kit::sel_write_sy_c_stmt(dbg_, r);
            else
                kit::sel_write_sy_c_fexit(dbg_, r);
        }
    } else if (word == "fstart" || word == "fend") {
        // The operand is "name:line", and a missing line counts as 0. The symbol must already be
        // known, otherwise no record is written.
        std::string name;
        while (*p != '\0' && *p != ':' && !kasm::is_blank(*p)) name += *p++;
        const int line = *p == ':' ? std::atoi(p + 1) : 0;
        AsmSymbol* s = name.empty() ? nullptr : asm_symbol_find(name.c_str());
        if (s != nullptr) {
            // The segment comes from the symbol's own section, not from the one current at this
            // line. The start record takes the symbol's value as its address, the end record the
            // present location, since the symbol marks only the start.
            const Segment* sg = segment_of(s->section);
            const std::string_view sname = sg != nullptr ? std::string_view(sg->name) : seg;
            if (word == "fstart")
                kit::sel_write_sy_c_fstart(
                    dbg_, {module_, sname, s->name, static_cast<uint32_t>(s->value), line});
            else
                kit::sel_write_sy_c_fend(dbg_, {module_, sname, s->name, offset, line});
        }
    } else if (word == "type") {
        const std::string_view text = strip_eol(p);
        size_t n = 0;
        while (n < text.size() && !kasm::is_blank(text[n])) ++n;
        // Built-in numbers are below 16 and mean the same in each module, so "typ4 ..." gets just
        // a leading blank. Other types get the module name in front, so that "typ17" of two
        // modules stays apart.
        std::string record = builtin_type(text.substr(0, n)) ? std::string(" ") : module_ + ":";
        record.append(text);
        record.push_back('\n');
        kit::sel_write_sy_c_type(dbg_, record);
        copy_continuation_lines();
    } else if (word == "sym") {
        const char kind = *p;
        if ((kind == 'S' || kind == 'f') && p[1] == ':') {
            // The fields are name, symbol and the rest: "S:count:_count:(typ2)" gives name
            // "count", symbol "_count" and rest "(typ2)". An unknown symbol still gets its record,
            // with address 0.
            const char* q = p + 2;
            std::string name, symbol;
            while (*q != '\0' && *q != ':' && *q != '\n') name += *q++;
            if (*q == ':') ++q;
            while (*q != '\0' && *q != ':' && *q != '\n') symbol += *q++;
            if (*q == ':') ++q;
            AsmSymbol* s = symbol.empty() ? nullptr : asm_symbol_find(symbol.c_str());
            kit::sel_write_sy_c_sym(dbg_, {kind, module_, seg, name,
                                           s != nullptr ? static_cast<uint32_t>(s->value) : 0u,
                                           std::string(strip_eol(q)) + "\n"});
        } else if (kind != '\0' && kind != '\n') {
            kit::sel_write_sy_c_sym_other(dbg_, {module_, std::string(strip_eol(p)) + "\n"});
        }
    } else if (word == "blk") {
        const char kind = *p;
        // The operand is one kind character, a comma, then number and expression: "k,2,40" gives
        // kind 'k', number 2 and value 40. The first-block flag is cleared only here, after a
        // successful parse, so a malformed entry doesn't use up the file name.
        if (kind != '\0' && p[1] == ',' && pair(p + 2, &number, &value)) {
            const std::string file = stab_first_block_ ? stab_file_ : std::string();
            stab_first_block_ = false;
            kit::sel_write_sy_c_block(dbg_, {file, number, kind, value, seg, offset});
        }
    } else {
        asm_error("Unrecognized '.stab'-entry");
    }
}

// Runs after pass 2, when symbol values are final. It walks the symbols twice: first to number and
// write the array types, then to write functions and variables, which refer to those numbers.
void RelocAssembler::emit_debug_symbols() {
    kit::sel_write_sy_c_type(dbg_, " typ2 l (4)\n");
    kit::sel_write_sy_c_type(dbg_, " typ4 c (1)\n");
    kit::sel_write_sy_c_type(dbg_, " typ6 s (2)\n");
    const int skip = kasm::kSymExtern | kasm::kSymCmdline | kasm::kSymUndef;
    const auto data_symbol = [&](const AsmSymbol& s) {
        // Only symbols with a known element size and count describe data; a plain label has
        // neither and gets no variable record.
        return !(s.flags & skip) && s.elem_size > 0 && s.elem_count > 0;
    };
    // Gives the base type of a lone 1, 2 or 4 byte element. Null means an array type is needed,
    // which includes a single element of another size, such as 8 bytes.
    const auto single = [](const AsmSymbol& s) -> const char* {
        if (s.elem_count != 1) return nullptr;
        return s.elem_size == 1   ? "typ4"
               : s.elem_size == 2 ? "typ6"
               : s.elem_size == 4 ? "typ2"
                                  : nullptr;
    };
    struct ArrayType {
        int number, count, size;
    };
    // One entry per distinct pair of count and size, in order of discovery. In C mode the type
    // records come from the .stab lines, so none are made up here.
    std::vector<ArrayType> arrays;
    if (!c_mode_) {
        for_each_symbol([&](AsmSymbol& s) {
            if (!data_symbol(s) || single(s) != nullptr) return;
            for (const ArrayType& a : arrays)
                if (a.count == s.elem_count && a.size == s.elem_size) {
                    s.debug_type = a.number;
                    return;
                }
            // Numbers start at 16 to stay clear of the built-in ones. Two symbols of ten 2-byte
            // elements share typ16, written with total (20) and element type typ6.
            const int n = 16 + static_cast<int>(arrays.size());
            arrays.push_back({n, s.elem_count, s.elem_size});
            s.debug_type = n;
            // Element sizes other than 2 and 4 are described as bytes: three elements of 8 bytes
            // become 24 bytes of typ4.
            const char* elem = s.elem_size == 2 ? "typ6" : s.elem_size == 4 ? "typ2" : "typ4";
            // Widened before multiplying, because count times size can exceed an int.
            const long long total = static_cast<long long>(s.elem_count) * s.elem_size;
            kit::sel_write_sy_c_type(dbg_,
                                     kit::format("%s: typ%d-%s A (%lld)(%s)\n", module_.c_str(), n,
                                                 module_.c_str(), total, elem));
        });
    }
    for_each_symbol([&](AsmSymbol& s) {
        if (s.flags & skip) return;
        const bool entry = (s.flags & kasm::kSymFuncEntry) != 0;
        const bool exit = (s.flags & kasm::kSymFuncExit) != 0;
        const Segment* sg = segment_of(s.section);
        const std::string_view seg =
            sg != nullptr ? std::string_view(sg->name) : std::string_view("text");
        // A function belongs to the file that defines its entry, with that file's lines.
        const std::string_view module = debug_module(s.module);
        if (entry) {
            kit::sel_write_sy_asm_fstart(
                dbg_, {module, seg, s.name, static_cast<uint32_t>(s.value), s.def_file_line});
            if (!exit)
                asm_warning_at(kit::format("Function '%s' has no exit definition", s.name),
                               s.source_path, s.def_file_line);
        }
        if (exit) {
            kit::sel_write_sy_asm_fend(
                dbg_, {module, seg, s.name, static_cast<uint32_t>(s.exit_value), s.exit_line});
            if (!entry)
                asm_warning_at(kit::format("Function '%s' has no entry definition", s.name),
                               s.source_path, s.exit_line);
        }
        // Functions are finished at this point, and in C mode the variables have come from .stab
        // entries.
        if (entry || exit || c_mode_ || !data_symbol(s)) return;
        const char* t = single(s);
        std::string type;
        if (t != nullptr)
            type = t;
        else
            type.append("typ")
                .append(std::to_string(s.debug_type))
                .append("-")
                .append(module_.c_str());
        const std::string rest = "(" + type + ")\n";
        if (s.flags & kasm::kSymGlobal) {
            // The linker finds an exported symbol's address by its name.
            kit::sel_write_sy_c_sym_other(
                dbg_, {module_, std::string("G:") + s.name + ":" + s.name + ":" + rest});
            return;
        }
        // A static one carries its segment and offset, which the linker turns into its address.
        kit::sel_write_sy_c_sym(dbg_,
                                {'S', module_, seg, s.name, static_cast<uint32_t>(s.value), rest});
    });
}

}  // namespace sel12

// The sel12 program: command line, the run's files, the two passes, the object module, the
// summary and the exit code.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "asm/text.h"
#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/debugrec.h"
#include "util/objrec.h"
#include "util/path.h"

namespace sel12 {

using kasm::AsmSymbol;

namespace {

// Both slash styles count as separators, whatever the platform.
bool has_separator(std::string_view path) {
    return path.find_first_of("/\\") != std::string_view::npos;
}

// Uses the error_code form so that a deleted or unreadable working directory yields "." instead of
// an exception.
std::string current_directory() {
    std::error_code ec;
    const auto p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

// An argument's value: the whole argument, without the quotes around it when it has them.
std::string arg_value(std::string_view text) {
    // The length test keeps a lone quote character from being taken as both the opening and the
    // closing one. A pair with nothing between gives an empty value.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

}  // namespace

void print_usage(kit::MessageSink& out) {
    out.printf("%s - %s Relocating crossassembler, Version %s", kProgram, kTarget, kVersion);
    out.printf("\n%s\n\n", kNotice);
    out.printf("%s creates a binary object file named \"file%s\")\n", kProgram, ".o12");
    out.print("(Link and load with 'TRL')\n");
    out.printf("from an assembly source file e.g. \"file%s\"\n", ".s12");
    out.print("Usage: ");
    out.print(kProgram);
    out.print(" [ options ] file\n");
    out.print("options: -L Create list file \"file.lst\"\n");
    out.print("         -w Print warnings\n");
    out.print("         -S Print symbol table\n");
    out.print("         -g Generate source level debug information\n");
    out.print("         -o [FILENAME] Rename output file\n");
    out.print("         -d [DIRECTORY] Set directory for source (debugger info)\n");
    out.print("         -D SYMBOL Enter 'SYMBOL' as defined in symbol table\n");
    out.print("         -I [FILENAME] Include file\n");
    out.print("         -e Treat undefined symbols as declared externals\n");
    out.print("compatibility options: -C option\n");
    out.print("         dspoff - Turn recognition of 'pure' assembler directives OFF \n");
    out.print("         dsnon - Turn recognition of 'native' assembler directives ON\n");
}

// Scans left to right and stops at the first argument that isn't an option, which becomes the
// source; whatever follows it is not read. Unknown options are reported and skipped, so parsing
// itself can't fail. An empty source is left for sel12_main() to refuse.
Options parse_options(const std::vector<std::string>& args, kit::MessageSink& out) {
    Options o;
    size_t i = 0;
    // The value of an option that takes one: the next argument (none when missing).
    auto next_value = [&](std::string* dst) {
        // The next argument is taken even if it starts with a dash: "-o -g" names the object "-g"
        // and doesn't turn debugging on. A missing value gives an empty string, which for -o means
        // the default name.
        if (i + 1 < args.size())
            *dst = arg_value(args[++i]);
        else
            *dst = std::string();
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {  // the end of the options: the next argument is the source as it is
            if (i + 1 < args.size()) o.source = args[i + 1];
            break;
        }
        if (a.empty() || a[0] != '-') {
            o.source = arg_value(a);
            break;
        }
        const std::string w = a.substr(1);
        std::string value;
        if (w == "L")
            o.listing = true;
        else if (w == "S")
            o.symtab = true;
        else if (w == "g")
            o.debug = true;
        else if (w == "w")
            o.warnings = true;
        else if (w == "e")
            o.make_extern = true;
        else if (w == "d")
            next_value(&o.source_dir);
        else if (w == "o")
            next_value(&o.object_name);
        else if (w == "A")
            next_value(&o.c_array);
        else if (w == "r")
            next_value(&o.real_source);
        else if (w == "D") {
            next_value(&value);
            if (!value.empty()) o.defines.push_back(value);
        } else if (w == "I") {
            next_value(&value);
            // Paths beyond the core's limit are dropped without a message, here and in the joined
            // form below.
            if (!value.empty() &&
                o.include_paths.size() < static_cast<size_t>(kasm::kMaxIncludePaths))
                o.include_paths.push_back(value);
        } else if (!w.empty() && w[0] == 'C') {
            std::string word = w.substr(1);
            // The word may be joined to -C or be the next argument.
            if (word.empty() && i + 1 < args.size()) word = args[++i];
            if (word == "nopure")
                o.pure = false;
            else if (word == "nonative")
                o.native = false;
            else if (word == "nocase")
                o.case_sensitive = false;
            else
                out.printf("%s: Unknown compatibility option -C '%s' is ignored.\n", kProgram,
                           word.c_str());
        } else if (w.size() > 1 && (w[0] == 'o' || w[0] == 'd' || w[0] == 'r') && w[1] == '"') {
            std::string v = arg_value(w.substr(1));
            (w[0] == 'o' ? o.object_name : w[0] == 'd' ? o.source_dir : o.real_source) = v;
        } else if (w.size() > 1 && w[0] == 'D') {
            o.defines.push_back(w.substr(1));
        } else if (w.size() > 1 && w[0] == 'I') {
            const std::string v = arg_value(w.substr(1));
            if (!v.empty() && o.include_paths.size() < static_cast<size_t>(kasm::kMaxIncludePaths))
                o.include_paths.push_back(v);
        } else {
            out.printf("%s: Unknown option '%s' is ignored.\n", kProgram, w.c_str());
        }
    }
    return o;
}

// Opens the source, then checks all output names, then opens the outputs. Checking first means a
// refused name leaves no output opened. On failure the reason is in open_problem_, except for a
// name clash, which is printed here.
bool RelocAssembler::open_files() {
    // The directory is dropped, so for "src/foo.s12" the default outputs are "foo.o12" and
    // "foo.lst" in the current directory.
    base_ = kit::path_strip_ext(kit::path_file_name(opt_.source));
    if (asm_open_source(opt_.source.c_str()) == 0) {
        open_problem_ = kit::format("Can't open '%s'", opt_.source.c_str());
        // A file that wasn't found gets the short message; other causes are appended to it.
        if (const std::string why = open_failure_text(); why != "File not found")
            open_problem_ += ": " + why;
        return false;
    }
    main_path_ = current_path();
    object_path_ = opt_.object_name.empty() ? base_ + ".o12" : opt_.object_name;
    // The message names the output that failed and why.
    auto refuse = [&](const std::string& output, const std::string& why) {
        open_problem_ = kit::format("Can't open '%s': %s", output.c_str(), why.c_str());
        return false;
    };
    auto cannot_open = [&](const std::string& output) {
        // errno is copied first, because the calls that build the message may change it.
        const int e = errno;
        return refuse(output, e == EISDIR  ? "is a directory"
                              : e == ENXIO ? "it is a FIFO that nobody reads"
                                           : std::strerror(e));
    };
    // An output that names the source would replace it.
    auto is_input = [&](const std::string& output) {
        // refuse() returns false by design, so negating it makes this test true while it also
        // stores the message. The source must already be open, or was_read() could not know it.
        return was_read(output) && !refuse(output, "is also an input file");
    };
    if (opt_.listing && is_input(base_ + ".lst")) return false;
    if (is_input(object_path_)) return false;
    if (!opt_.c_array.empty() && is_input(opt_.c_array)) return false;
    // Two outputs in one file would keep only the last one written.
    std::vector<std::string> outputs{object_path_};
    if (opt_.listing) outputs.push_back(base_ + ".lst");
    if (!opt_.c_array.empty()) outputs.push_back(opt_.c_array);
    if (const std::string twice = kit::shared_output(outputs); !twice.empty()) {
        std_.printf("%s: '%s' is named for two outputs\n", kProgram, twice.c_str());
        // Tells run() that the message is out, since open_problem_ was not set for this case.
        output_clash_ = true;
        return false;
    }
    if (opt_.listing) {
        if (!listing_file_.open(base_ + ".lst", "R")) return cannot_open(base_ + ".lst");
        guard_output(listing_file_);
        // listing_out_ writes through the FILE that listing_file_ owns, so it has to be reset
        // before that file is committed or discarded.
        listing_out_ = std::make_unique<kit::FileOut>(listing_file_.file());
    }
    if (!object_file_.open(object_path_, "R")) return cannot_open(object_path_);
    guard_output(object_file_);
    if (!opt_.c_array.empty()) {
        if (!carray_file_.open(opt_.c_array, "R")) return cannot_open(opt_.c_array);
        guard_output(carray_file_);
        // Opens the array initializer; run() writes the closing brace after both passes.
        std::fputs("const unsigned char algo[] = {\n", carray_file_.file());
    }
    return true;
}

// After pass 1 a label defined on the line lies in the segment that is current.
void RelocAssembler::fix_label_segment() {
    // Called after every line of pass 1. Only a symbol defined on this very line is moved, so an
    // earlier definition of the same name keeps its section. Absolute and multiply defined symbols
    // are left alone, since their values aren't tied to the current segment.
    if (!label_present_ || current_ == nullptr) return;
    AsmSymbol* s = asm_symbol_find(label_name_);
    if (s == nullptr || s->def_line != global_line_ ||
        (s->flags & (kasm::kSymAbsolute | kasm::kSymMulti)))
        return;
    if (s->flags & kasm::kSymDefined) s->section = current_section_;
}

void RelocAssembler::run_pass(bool second) {
    // The old segment is dropped without storing loc_, so its location must have been saved before
    // a pass starts; sel_begin_pass2() does that after pass 1.
    current_ = nullptr;
    sel_switch_section("text");
    while (asm_read_line()) {
        // Collects the bytes of one source line for the listing, so it has to be empty before
        // asm_line() fills it through output_byte().
        line_bytes_.clear();
        asm_line();
        if (!second) {
            fix_label_segment();
            continue;
        }
        // Hand-written source gets its line records here. In C mode they come from the "stmt"
        // entries instead, which refer to the compiler's source lines.
        if (opt_.debug && !c_mode_ && code_line() && current_ != nullptr)
            kit::sel_write_sy_asm_line(
                dbg_, {in_main_file() ? std::string_view(module_) : current_module(), file_line(),
                       current_->name, static_cast<uint32_t>(line_location())});
        asm_list_line();
    }
}

// The last entry of modules_ is the main source. Its records must use module_, which may have been
// derived from -r or a file directive and so differ from the name of the file read.
std::string_view RelocAssembler::debug_module(const char* file_module) const {
    if (file_module == nullptr || modules_.empty() || modules_.back().module == file_module)
        return module_;
    return file_module;
}

// Runs between the passes. It settles the module name and the source path for the debugger, writes
// the module records, resets the segment locations and starts the listing. All this must precede
// pass 2, whose records and listing lines rely on it.
void RelocAssembler::sel_begin_pass2() {
    // An -r name wins over the file directive, and that over the name given on the command line.
    // With -d only the file name is kept: "lib/foo.s12" and -d /src give "/src/foo.s12", and the
    // object field becomes "foo.o12".
    std::string real = !opt_.real_source.empty()  ? opt_.real_source
                       : !file_directive_.empty() ? file_directive_
                                                  : opt_.source;
    if (!opt_.source_dir.empty()) {
        real = opt_.source_dir + "/" + kit::path_file_name(real);
    }
    real_path_ = real;
    const std::string part = kit::path_strip_ext(kit::path_file_name(real));
    module_ = kit::obj_module_name(part);
    file_field_ = part + ".o12";
    // A name with a separator is kept as given, even if relative; a bare one gets the current
    // directory in front.
    debug_path_ = has_separator(real) ? real : current_directory() + "/" + real;
    if (opt_.debug) {
        kit::sel_write_dbg_module(dbg_, {c_mode_ ? 'C' : 'A', module_, debug_path_});
        // Each included file is a source of its own, once: in the -d folder like the main
        // source, else by the absolute path it was read from, so that the debugger finds it.
        std::vector<const ModuleName*> mods;
        for (const ModuleName& m : modules_) mods.push_back(&m);
        if (!mods.empty()) mods.pop_back();  // the main source
        std::vector<std::string_view> written;
        for (const ModuleName* m : mods) {
            // A file included several times has several entries, and only its first one writes a
            // record.
            if (std::find(written.begin(), written.end(), m->module) != written.end()) continue;
            written.push_back(m->module);
            std::string path = m->path;
            if (!opt_.source_dir.empty()) {
                path = opt_.source_dir + "/" + kit::path_file_name(m->path);
            } else {
                std::error_code ec;
                const std::filesystem::path full = std::filesystem::absolute(m->path, ec);
                // If the absolute path can't be formed, the path as read is kept.
                if (!ec) path = full.string();
            }
            kit::sel_write_dbg_module(dbg_, {'A', m->module, path});
        }
    }
    // loc_ is the live counter of the current segment and saved holds it otherwise, so it is
    // stored before the locations are cleared.
    if (current_ != nullptr) current_->saved = loc_;
    sel_sections_clear_locations();
    // Only after the whole of pass 1 is it known which symbols have no definition, so a forward
    // reference isn't mistaken for an external.
    if (opt_.make_extern) asm_symbols_make_extern();
    source_arg_ = opt_.source;
    asm_begin_pass2();
    if (listing_out_) {
        list_banner();
        // The core's messages and listing options go to the same listing.
        lst_ = listing_file_.file();
        // A listing switched off near the end of pass 1 would otherwise stay off at the top of
        // pass 2.
        list_out_ = true;
        nolist_pending_ = false;
    }
}

void RelocAssembler::list_banner() {
    listing_out_->printf("%s - %s Relocating crossassembler, Version %s", kProgram, kTarget,
                         kVersion);
    listing_out_->printf("\n%s\n\n", kNotice);
    listing_out_->printf("\nFile: %s\n", (base_ + ".lst").c_str());
}

void RelocAssembler::output_byte(uint8_t byte) {
    put_code_byte(byte);
    // Gap filler goes into the code but not into the listing, where a large gap would print rows
    // of filler.
    if (!gap_bytes_) line_bytes_.push_back(byte);
}

void RelocAssembler::output_origin(int32_t) {}

void RelocAssembler::asm_list_line() {
    // pass() counts from 0, so 1 is the second pass. line_listed_ lets the line be listed early
    // without run_pass() printing it again.
    if (!listing_out_ || !list_out_ || pass() != 1 || line_listed_) return;
    if (cond_skip_ != 0 && !listcond_) return;
    line_listed_ = true;
    char head[16];
    if (show_loc_)
        std::snprintf(head, sizeof head, "%6.6X", list_addr_ & 0xFFFFFFu);
    else
        std::snprintf(head, sizeof head, "      ");
    std::string codes;
    size_t i = 0;
    // Six bytes at three characters each fill the 18 columns that resize() pads to. A line of 8
    // bytes shows six beside the source text and the other two on a row of their own below.
    for (; i < line_bytes_.size() && i < 6; ++i) codes += kit::format(" %2.2X", line_bytes_[i]);
    codes.resize(18, ' ');
    std::string text(line_);
    if (text.empty() || text.back() != '\n') text += '\n';
    listing_out_->printf("%s%s %4d. %s", head, codes.c_str(), file_line(), text.c_str());
    while (i < line_bytes_.size()) {
        std::string more;
        for (size_t j = 0; j < 6 && i < line_bytes_.size(); ++j, ++i)
            more += kit::format(" %2.2X", line_bytes_[i]);
        listing_out_->printf("      %s\n", more.c_str());
    }
    // Takes effect after printing, so the line that turns the listing off is itself still listed.
    if (nolist_pending_) {
        list_out_ = false;
        nolist_pending_ = false;
    }
}

// Goes to the listing when there is one, else to the standard sink. Values have at least four hex
// digits: 0x12 prints as 0012, and longer values print in full.
void RelocAssembler::write_symbol_table(kit::TextOut* listing) {
    if (listing != nullptr) {
        listing->write("\n--\tSYMBOL TABLE:\n--\tVALUE\tSYMBOL ");
        for_each_symbol([&](AsmSymbol& s) {
            listing->printf("\n\t%4.4X\t%s", static_cast<uint32_t>(s.value), s.name);
        });
        listing->write("\n");
        return;
    }
    std_.print("\n--\tSYMBOL TABLE:\n--\tVALUE   \tSYMBOL ");
    for_each_symbol([&](AsmSymbol& s) {
        std_.printf("\n\t%4.4X\t%s", static_cast<uint32_t>(s.value), s.name);
    });
    std_.print("\n");
}

// Completes the segments, collects the records of exported symbols and writes the module in one
// go: header, segment list, code, relocations and symbols, debug records, end record.
void RelocAssembler::write_object() {
    if (current_ != nullptr) current_->saved = loc_;
    for (auto& seg : segments_) {
        // Pending output must be flushed before the segment's code text is written below, or it
        // would be missing from the object.
        flush_pending(*seg);
        seg->size = seg->saved;
    }
    for_each_symbol([&](AsmSymbol& s) {
        if (!(s.flags & kasm::kSymGlobal) ||
            (s.flags & (kasm::kSymExtern | kasm::kSymUndef | kasm::kSymCmdline)))
            return;
        // An export needs a segment to be relative to, so global symbols without one get no record
        // here.
        if (!(s.flags & kasm::kSymDefined) || s.section == nullptr) return;
        const Segment* seg = segment_of(s.section);
        if (seg == nullptr) return;
        kit::obj_write_g(g_, {seg->name, module_, static_cast<uint32_t>(s.value), s.name});
    });
    if (opt_.symtab) write_symbol_table(listing_out_.get());
    kit::FileOut out(object_file_.file());
    kit::obj_write_mod(out, {module_, "O12", file_field_});
    for (const auto& seg : segments_)
        kit::obj_write_seg(out, {seg->name, static_cast<uint32_t>(seg->size), seg->far});
    for (const auto& seg : segments_) out.write(seg->code.text());
    out.write(rg_.text());
    out.write(rl_.text());
    out.write(g_.text());
    if (opt_.debug) out.write(dbg_.text());
    kit::obj_write_end(out);
    // A failed write skips the commit. Either failure counts as an error, so it shows in the
    // summary and the exit code.
    if (out.failed() || !commit_output(object_file_)) {
        ++errors_;
        out_.printf("%s: Can't write '%s'\n", kProgram, object_path_.c_str());
    }
}

void RelocAssembler::summary() {
    if (errors_ > 0) std_.printf("-- %d error(s).\n", errors_);
    if (opt_.warnings && warnings_ > 0) {
        // The dashes open the summary line once: they come with the error count, or with the
        // warnings if there were no errors.
        if (errors_ == 0) std_.print("-- ");
        std_.printf("%d warning(s).\n", warnings_);
    }
}

// Resets the state of the core and the driver, opens the files, runs both passes and writes the
// object, then finishes the C array and the listing. Only SymbolOverflow is caught here; running
// out of memory passes on to sel12_main().
int RelocAssembler::run(const Options& options) {
    opt_ = options;
    asm_init();
    asm_symtab_init();
    asm_sections_free();
    asm_pp_reset();
    segments_.clear();
    current_ = nullptr;
    current_section_ = nullptr;
    paths_.clear();
    pass_ = 0;
    errors_ = warnings_ = 0;
    output_clash_ = false;
    main_path_ = "";
    listing_ = opt_.listing;
    symtab_ = opt_.symtab;
    warnings_on_ = opt_.warnings;
    case_sensitive_ = opt_.case_sensitive;
    switches_.debug_info = opt_.debug;
    for (const std::string& p : opt_.include_paths) asm_add_include_path(p.c_str());
    reset_pass_state();
    asm_modules_clear();
    if (!open_files()) {
        if (!output_clash_) std_.printf("%s: %s\n", kProgram, open_problem_.c_str());
        close_all_files();
        return 1;
    }
    try {
        // Command line symbols are entered before pass 1, so that the first source line can
        // already test them.
        for (const std::string& d : opt_.defines) asm_define_cmdline_symbol(d.c_str(), 0);
        run_pass(false);
        sel_begin_pass2();
        run_pass(true);
        if (opt_.debug) emit_debug_symbols();
        write_object();
    } catch (const SymbolOverflow&) {
        // Fatal: the run ends here, without an object file, a listing or a summary.
        kit::Diagnostic d;
        d.file = current_path();
        d.line = file_line_;
        d.severity = kit::Severity::Fatal;
        d.number = 1010;
        out_.report(d, kit::format("\"%s\" (%d): fatal error: %s\n", current_path(), file_line_,
                                   "(F1010) Symbol table overflow"));
        close_all_files();
        // The writer goes before the file it writes through.
        listing_out_.reset();
        listing_file_.discard();
        carray_file_.discard();
        object_file_.discard();
        lst_ = nullptr;
        return kFatalExit;
    }
    close_all_files();
    auto cannot_write = [&](const std::string& name) {
        ++errors_;
        out_.printf("%s: Can't write '%s'\n", kProgram, name.c_str());
    };
    if (carray_file_.file() != nullptr) {
        std::fputs("};\n", carray_file_.file());
        if (!commit_output(carray_file_)) cannot_write(opt_.c_array);
    }
    // lst_ points at the same FILE as the listing, so it is cleared before that file is committed.
    lst_ = nullptr;
    if (listing_out_) {
        // The total is written before the listing is committed. A failed commit of the listing
        // itself can therefore appear only in the summary and the exit code.
        if (errors_ > 0) listing_out_->printf("\n\n****** Total Errors: %d\n", errors_);
        listing_out_.reset();
        if (!commit_output(listing_file_)) cannot_write(base_ + ".lst");
    }
    object_file_.discard();
    summary();
    return kit::exit_code(errors_);
}

int sel12_main(const std::vector<std::string>& args, kit::MessageSink& out,
               kit::MessageSink& diag) {
    try {
        if (args.empty()) {
            print_usage(out);
            return 0;
        }
        const Options o = parse_options(args, out);
        // Reached when there were options but no file, as with "-g" alone; without any arguments
        // the usage text is printed and the exit code is 0.
        if (o.source.empty()) {
            out.printf("%s: File name(s) are missing\n", kProgram);
            return 1;
        }
        RelocAssembler as(out, diag);
        return as.run(o);
    } catch (const std::bad_alloc&) {
        // The assembler is gone and with it its temporaries.
        out.printf("%s: Memory exhausted\n", kProgram);
        return 1;
    }
}

}  // namespace sel12

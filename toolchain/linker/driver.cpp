// Driver of trl: diagnostics, options, usage and the order of the phases.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <unordered_map>

#include "toolchain/linker/linker.h"
#include "util/debugrec.h"
#include "util/input_file.h"
#include "util/objrec.h"
#include "util/path.h"

namespace trl {

// Expands %x, %c, %d and %s from the argument list, taken from left to right. Widths and
// precisions are not parsed, so a format must use the bare letters. A directive with no argument
// left prints nothing.
std::string trl_expand(const char* fmt, const std::vector<DiagArg>& args) {
    std::string out;
    size_t next = 0;
    auto arg = [&]() -> const DiagArg* { return next < args.size() ? &args[next++] : nullptr; };
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        // A lone % at the end must leave the loop here, or the loop's own step would run past the
        // terminating zero.
        if (!*p) break;
        const DiagArg* a = nullptr;
        switch (*p) {
            case 'X':
            case 'x':
                // Hex is printed as eight upper-case digits of the low 32 bits, so 0x1F appears as
                // 0000001F.
                if ((a = arg())) out += kit::format("%8.8X", static_cast<unsigned>(a->i));
                break;
            case 'c':
                if ((a = arg())) out += static_cast<char>(a->i);
                break;
            case 'd':
                if ((a = arg())) out += kit::format("%lld", static_cast<long long>(a->i));
                break;
            case 's':
                // A number passed to %s is printed in decimal, so a mismatch of the two still
                // gives readable text.
                if ((a = arg())) out += a->kind == DiagArg::Str ? a->s : std::to_string(a->i);
                break;
            default:
                // Any other letter stands for itself and uses up no argument, which is how %%
                // prints one percent sign.
                out += *p;
                break;
        }
    }
    return out;
}

// Level 0 is a warning, 1 an error and 2 a fatal error. Errors only raise errors_, which callers
// compare before and after a phase, while a fatal one also throws, so code after a level 2 call
// may rely on not being reached.
void Linker::trl_diag_v(int level, const char* fmt, const std::vector<DiagArg>& args) {
    static constexpr const char* kPrefix[] = {"Warning: ", "Error: ", "Fatal Error: "};
    // Only warnings can be silenced, and only those raised after -w has been parsed.
    if (level <= 0 && warnings_off_) return;
    std::string text = kPrefix[std::clamp(level, 0, 2)];
    text += trl_expand(fmt, args);
    text += '\n';
    kit::Diagnostic d;
    d.severity = level >= 2   ? kit::Severity::Fatal
                 : level >= 1 ? kit::Severity::Error
                              : kit::Severity::Warning;
    err_.report(d, text);
    if (level >= 1) ++errors_;
    if (level >= 2) throw kit::FatalError(text);
}

// Leaves by the same exception as a fatal message, but prints nothing and does not count an error.
void Linker::end_run() { throw kit::FatalError("trl: run ended"); }

void Linker::trl_usage() {
    // Some lines are built from several entries, such as the default output names, so the order
    // matters and a line ends only where an entry holds a newline.
    static constexpr const char* kLines[] = {
        "\tusage: trl <options> <filename(s)>\n\n",
        "\tlinker options:\n",
        "\t-o<outfile name>  Put linker/loader output on 'outfile name'\n",
        "\t\tdefault linker output is \"",
        "sometrloutname.trl",
        "\"\n\n",
        "\t\tdefault loader output is \"",
        "sometrloutname.s19 (.ihx)",
        "\"\n\n",
        "\t-g Preserve any symbolic debug information\n",
        "\t-w Don't print warnings\n",
        "\t-v Be verbose\n",
        "\t-r Just link, skip loader phase\n\n",
        "\t-i <filename> include a linker script file\n",
        "\t-I <path> set extra path for linker script file\n\n",
        "\t-Ac Create archive\n",
        "\t-As <rel_source_path> Substitute source path \n",
        "\tSubstitutes all source file path info with <rel_source_path>\n",
        "\twhere 'rel_source_path' is relative the TRL installation directory\n",
        "\tadditional loader options (no -r flag):\n",
        "\t-m<filename> Create cross reference file 'filename'\n",
        "\t-M Create cross reference file <name of outfile>.map\n",
        "\t-L <path> Add 'path' to library path's search list\n",
        "\t-l <library name> Add 'library name' to library name search list\n",
        "\t-R <segment name>:<address>  Relocate 'segment name' to 'address' (hex value)\n",
        "\t-P Create ROM-code\n\n",
        "\tHCS12 -----------------------\n",
        "\t-hl Linear address translation\n",
        "\t-hb Banked address translation\n",
        "\t-----------------------------\n",
    };
    out_.print("TRL - linker/loader for text object modules, version ");
    out_.print(kVersion);
    out_.printf("\n%s\n",
                "Links modules and libraries into S-records, objects or archives.\n"
                "Placement follows a linker script or the default groups.");
    for (const char* l : kLines) out_.print(l);
}

// Returns the index of the first argument that is not an option, or args.size() if there is none.
// Letters can be bundled, and one that takes a value ends the bundle: -vofoo turns on verbose
// output and then sets the output name to foo. Script option lines use the same parser, but plain
// words in them are skipped instead of ending the scan.
size_t Linker::trl_parse_options(const std::vector<std::string>& args, size_t i, bool from_script) {
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-") continue;
        if (arg == "--" && !from_script) return i + 1;  // the end of the options
        if (arg.empty() || arg[0] != '-') {
            if (from_script) continue;  // a script option line names no input files
            return i;
        }
        for (size_t j = 1; j < arg.size(); ++j) {
            // A letter that takes a value takes the rest of the argument, or the next argument.
            auto value = [&](size_t from) -> std::string {
                std::string v = arg.substr(std::min(from, arg.size()));
                // Advancing i here makes the outer loop skip the value. arg stays bound to the
                // option itself, so it can still be read afterwards. With no next argument the
                // value is empty.
                if (v.empty() && i + 1 < args.size()) v = args[++i];
                return v;
            };
            // Set once the rest of the argument is used up, so that the characters of a value are
            // not read as option letters.
            bool ends = false;
            const char c = arg[j];
            switch (c) {
                case 'A': {
                    const char n = j + 1 < arg.size() ? arg[j + 1] : '\0';
                    if (n == 'c') {
                        archive_ = true;
                        ends = true;
                    } else if (n == 's') {
                        archive_src_ = value(j + 2);
                        archive_src_set_ = true;
                        ends = true;
                    } else {
                        trl_diag(0, "unknown Archive-option '%s', ignored", arg.substr(j + 1));
                        // Steps over the unknown second letter, which would otherwise be taken for
                        // an option of its own.
                        ++j;
                    }
                    break;
                }
                case 'I':
                    trl_add_script_path(value(j + 1));
                    ends = true;
                    break;
                case 'L':
                    lib_dirs_.add_unique(value(j + 1));
                    ends = true;
                    break;
                case 'M':
                    map_M_ = true;
                    break;
                case 'P':
                    rom_ = true;
                    break;
                case 'R': {
                    std::string v = value(j + 1);
                    SegmentOption o = trl_parse_segment_option(v);
                    // An empty name means there is nothing to apply. A segment to follow takes
                    // precedence over an address; allocate_defaults() later uses the first to
                    // choose the group and the second as the start of the group.
                    if (!o.name.empty()) {
                        TrlSegment* s = trl_find_segment(o.name, true);
                        if (o.follow)
                            s->follow = o.follow;
                        else if (o.has_value)
                            s->base = o.value;
                    }
                    ends = true;
                    break;
                }
                case 'g':
                    debug_ = true;
                    break;
                case 'h': {
                    const char n = j + 1 < arg.size() ? arg[j + 1] : '\0';
                    if (n == 'b' || n == 'l') {
                        paging_ = n == 'b' ? 2 : 1;
                    } else {
                        // With no second letter the message shows the h itself.
                        trl_diag(0, "unknown option '%s', ignored",
                                 n ? arg.substr(j + 1) : arg.substr(j));
                    }
                    // The second letter is consumed but the bundle goes on, so -hbg selects banked
                    // translation and debug info.
                    ++j;
                    break;
                }
                case 'i': {
                    std::string v = value(j + 1);
                    // The script is read at this point, while the arguments after it are still
                    // unparsed.
                    if (trl_read_script(v)) {
                        trl_diag(1, "failed to parse '%s'", v);
                        end_run();
                    }
                    ends = true;
                    break;
                }
                case 'l':
                    lib_names_.push_back({value(j + 1), false});
                    ends = true;
                    break;
                case 'm': {
                    std::string v = value(j + 1);
                    // The first -m wins. The value of a later one is still taken, so its file name
                    // does not end up among the inputs.
                    if (!map_m_) {
                        map_m_ = true;
                        map_name_ = v;
                    }
                    ends = true;
                    break;
                }
                case 'o': {
                    std::string v = value(j + 1);
                    // The fatal error throws before output_ changes, so a first name is never
                    // replaced.
                    if (output_set_) trl_diag(2, "cannot install multiple output files");
                    output_ = v;
                    output_set_ = true;
                    ends = true;
                    break;
                }
                case 'r':
                    load_ = false;
                    break;
                case 'v':
                    verbose_ = true;
                    out_.print("TRL - I'm now very verbose...\n");
                    break;
                case 'w':
                    warnings_off_ = true;
                    break;
                default:
                    trl_diag(0, "unknown option '%s', ignored", arg.substr(j));
                    break;
            }
            if (ends) break;
        }
    }
    return i;
}

std::string Linker::default_output() const {
    return load_ ? "sometrloutname.s19" : "sometrloutname.trl";
}

// The stem ends at the first dot, not the last: prog.v2.s19 gives prog. A name without a dot is
// kept whole.
std::string Linker::output_stem() const {
    const std::string name = kit::path_file_name(output_);
    return name.substr(0, name.find('.'));
}

std::string Linker::linkout_module_name() const {
    // Keep this as one expression: the view refers to the temporary string from output_stem(),
    // which is gone when the statement ends.
    return kit::obj_module_name(std::string_view(output_stem()).substr(0, kModuleNameMax));
}

// Empty lines in the middle are kept, but a final newline adds no empty line: "a\n\nb\n" gives
// "a", "" and "b".
static std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        lines.emplace_back(text, pos, nl - pos);
        pos = nl + 1;
    }
    return lines;
}

// Reads in blocks of 64 KiB and joins lines that cross a block border. Failure to open or read
// gives an empty list and a nonzero *error, so the caller must test *error, as an empty file gives
// an empty list too.
std::vector<std::string> Linker::read_lines_file(const std::string& path, int* error) {
    *error = 0;
    FILE* f = kit::open_input(path, error);
    if (f == nullptr) return {};
    // Closes the file on every way out, including the exception thrown by the size check below.
    std::unique_ptr<FILE, int (*)(FILE*)> closer(f, &std::fclose);
    std::vector<std::string> lines;
    std::unordered_map<std::string, int64_t> code;  // per segment, in the module being read
    auto take = [&](std::string line) {
        // Drops the carriage return of a CRLF line end, so later parsers see the same text for
        // both line styles.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view seg;
        if (line.rfind("mod:", 0) == 0) {
            // A file may hold several modules, and the size limit applies to each one separately.
            code.clear();
        } else if (const int64_t n = trl_code_line_bytes(line, &seg); n > 0) {
            int64_t& total = code[std::string(seg)];
            total += n;
            // Checked while reading, so a segment that is too large ends the run before the rest
            // of the file is loaded.
            if (total > kSegmentSizeMax)
                trl_diag(2, "segment '%s' of file '%s' is too large (size:0x%x)", seg, path, total);
        }
        // The line is moved only here, after the last use of seg, which is a view and may point
        // into it.
        lines.push_back(std::move(line));
    };
    std::string part;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        size_t from = 0;
        for (const char* nl;
             (nl = static_cast<const char*>(std::memchr(buf + from, '\n', n - from)));) {
            const size_t at = static_cast<size_t>(nl - buf);
            part.append(buf + from, at - from);
            take(std::move(part));
            // A moved-from string has no specified content, so it is cleared before the next line
            // is collected.
            part.clear();
            from = at + 1;
        }
        // Keeps the unfinished tail for the next block: "ab\ncd" followed by "ef\n" gives the
        // lines "ab" and "cdef".
        part.append(buf + from, n - from);
    }
    // Lines read before a failure are thrown away. EIO stands in when errno is zero, because a
    // zero *error would look like success.
    if (std::ferror(f)) {
        *error = errno ? errno : EIO;
        return {};
    }
    // A last line without a newline still counts; an empty part means the file ended right after
    // one.
    if (!part.empty()) take(std::move(part));
    return lines;
}

void Linker::read_input_files(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        // A name already in the index is skipped, so a file named twice is not linked twice.
        if (file_index_.count(n)) continue;
        int error = 0;
        std::vector<std::string> lines = read_lines_file(n, &error);
        if (error != 0) {
            // A missing file gets the short message. The call throws, so the longer one below is
            // reached only for other errors.
            if (kit::input_missing(error)) trl_diag(2, "can't open '%s'", n);
            trl_diag(2, "can't open '%s': %s", n, kit::input_error_text(error));
        }
        // Has to run before the next call, which takes the lines away by move.
        trl_check_module_lines(lines, n, 0);
        trl_add_module_file(n, std::move(lines));
    }
}

// Copies the modules in the order of files_ into one text, enclosed by the archive's begin and end
// records. Nothing is linked, and finish_output() decides whether the result is kept.
void Linker::archive() {
    kit::AtomicFile f;
    if (!f.open(output_, "tr")) trl_diag(2, "can't create output filename");
    std::string text;
    StrOut o(text);
    kit::obj_write_archive_begin(o);
    for (const auto& mf : files_) trl_archive_copy_module(text, *mf);
    kit::obj_write_archive_end(o);
    finish_output(f, text, output_);
}

// Removes a plain file, never a link, directory, device or FIFO of that name.
void Linker::remove_file(const std::string& name) { kit::remove_failed_output(name); }

// Outputs that would destroy an input, a directory or each other end the run before anything is
// written.
void Linker::check_outputs(std::vector<std::string> inputs) {
    // Adds the files in read_files_ to those passed in. The call made after the libraries are
    // known passes an empty list and so tests against read_files_ alone.
    inputs.insert(inputs.end(), read_files_.begin(), read_files_.end());
    std::vector<std::string> outputs{output_};
    if (map_wanted_) outputs.push_back(map_name_);
    for (const std::string& o : outputs) {
        std::string why = kit::output_refusal(o, inputs);
        if (!why.empty()) trl_diag(2, "can't write '%s': %s", o, why);
    }
    if (map_wanted_ && kit::same_output(output_, map_name_))
        trl_diag(2, "the map file '%s' is also the output file", map_name_);
}

void Linker::remove_old_output() {
    // An output named like one of the inputs is never deleted.
    std::error_code ec;
    // The test is for the same file on disk, so another spelling of the path also matches. With an
    // error code supplied, a missing file gives false instead of an exception. The link output
    // must be skipped: load() names it after output_, so it would match and the old file would
    // never be removed.
    for (const auto& f : files_)
        if (!f->name.empty() && !f->link_output &&
            std::filesystem::equivalent(f->name, output_, ec))
            return;
    for (const std::string& f : read_files_)
        if (std::filesystem::equivalent(f, output_, ec)) return;
    remove_file(output_);
}

// Installs the finished text, or with any error so far discards the new file and removes the old
// one. The main output goes through remove_old_output(), which spares inputs.
void Linker::finish_output(kit::AtomicFile& f, const std::string& text, const std::string& name) {
    if (errors_ > 0) {
        f.discard();
        if (name == output_)
            remove_old_output();
        else
            remove_file(name);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), f.file());
    if (!f.commit()) {
        // Counted as an error, so the exit code that callers take from errors_ afterwards reflects
        // the failure.
        trl_diag(1, "can't install output file '%s'", name);
        if (name == output_) remove_old_output();
    }
}

// Reads headers, globals and references of each module, then pulls in library modules until the
// references are met or no progress is possible. References still open at the end are left for the
// caller to count and report.
void Linker::load_inputs() {
    trl_open_libraries();
    // Extracted library modules are appended to the list while it is walked.
    for (size_t k = 0; k < files_.size(); ++k) {
        // The reference is to the module itself, not to its slot in files_, so it stays valid when
        // the list grows.
        TrlModuleFile& mf = *files_[k];
        if (trl_read_module_header(common_type_, mf) < 0) end_run();
        trl_read_globals(mf);
        trl_read_references(mf);
        mf.processed = true;
    }
    // Comes before the first count of unresolved names, so that linker symbols are already defined
    // when libraries are searched.
    trl_define_linker_symbols();
    trl_index_libraries();
    // An extracted module can bring references of its own, so one pass may not be enough. The loop
    // stops when nothing is open, when the libraries report failure, or at the pass limit.
    for (int pass = 0; pass < kResolvePassesMax; ++pass) {
        if (trl_count_unresolved() == 0) break;
        if (trl_resolve_from_libraries() < 0) break;
    }
    trl_close_libraries();
}

// Merges all modules into the text of a single one. The first walk fixes the offset of every part
// and the symbols are bound to those offsets; the second walk copies the code and rewrites
// relocations, globals and debug lines to match.
void Linker::link(std::string& linkout, const std::string& linkout_file) {
    // Place the parts: per segment, the running sum of the earlier parts' sizes.
    std::unordered_map<const TrlSegment*, int64_t> at;
    for (const auto& mf : files_)
        for (TrlSegmentPart& p : mf->parts) {
            int64_t& next = at[p.segment];
            // Text parts of 0x10, 6 and 4 bytes in three modules get the offsets 0, 0x10 and 0x16.
            p.offset = next;
            next += p.size;
            mf->part_offsets.emplace(p.segment->name, p.offset);
        }
    // Has to wait until all parts have offsets, since a module may refer to one that comes later
    // in the list.
    trl_bind_symbols();

    // The record kinds are collected apart because the output groups them by kind, while the
    // modules are walked only once.
    std::string code, relocs, defs, segdebug, typedebug;
    for (const auto& mf : files_) {
        if (debug_) trl_copy_debug_types(mf->lines, typedebug, false);
        for (const TrlSegmentPart& p : mf->parts) {
            TrlSegment& seg = *p.segment;
            // Adds up the size of the linked segment, which is complete only after the loop; this
            // is one reason why the header records are written below it.
            seg.size += p.size;
            int64_t n = trl_copy_code_lines(mf->lines, seg, code);
            if (n > p.size) {
                trl_diag(1, "module '%s' holds more code than its size in segment '%s'",
                         mf->module ? mf->module->name : mf->name, seg.name);
            }
            // Bytes that the module skipped (a forward org) are zeros in the linked segment.
            for (int64_t pad = p.size - n; pad > 0;) {
                // Two digits stand for one byte. A gap of 40 bytes becomes records of 16, 16 and 8
                // bytes, with 32, 32 and 16 zeros. If the module holds more code than its size,
                // pad is negative and the loop does not run.
                int64_t k = std::min<int64_t>(pad, 16);
                code +=
                    "C:" + seg.name + "\t" + std::string(static_cast<size_t>(2 * k), '0') + "\n";
                pad -= k;
            }
            trl_rewrite_relocs(*mf, p, relocs);
            trl_rewrite_globals(*mf, p, defs);
            if (debug_) trl_rewrite_debug(mf->lines, seg, segdebug, p.offset, false);
        }
    }

    StrOut o(linkout);
    const std::string name = linkout_module_name();
    kit::obj_write_mod(o, {.module = name, .type = common_type_, .file = linkout_file});
    trl_write_seg_records(linkout);
    trl_write_xmod_records(linkout);
    linkout += code;
    linkout += defs;
    linkout += relocs;
    if (debug_) {
        linkout += typedebug;
        linkout += segdebug;
    }
    kit::obj_write_end(o);
}

// Turns exhausted memory into an ordinary fatal message. That call throws too, so the caller must
// catch kit::FatalError for this and every other fatal case.
int Linker::run(const std::vector<std::string>& args) {
    try {
        return run_phases(args);
    } catch (const std::bad_alloc&) {
        trl_diag(2, "Memory exhausted");
    }
    return 1;
}

// Settles the options and names first, checks the outputs before any input module is read, then
// makes an archive or goes on to link. No arguments at all gives the usage text and exit code 1.
int Linker::run_phases(const std::vector<std::string>& args) {
    if (args.empty()) {
        trl_usage();
        return 1;
    }
    size_t first = trl_parse_options(args, 0, false);
    // Done after all options are parsed, since the default name depends on whether -r was given.
    if (output_.empty()) output_ = default_output();
    if (map_m_ && map_M_) trl_diag(0, "-m and -M flags seen, extra option ignored");
    // Needs output_ to be set already: with -o prog.s19 the map is prog.map. A name given by -m
    // takes precedence.
    if (!map_m_ && map_M_) map_name_ = output_stem() + ".map";
    map_wanted_ = map_m_ || map_M_;
    if (verbose_) {
        if (load_) out_.print("Executable output\n");
        if (debug_) out_.print("Preserving debug info\n");
        if (rom_) out_.print("Preparing for ROM(FLASH) based application\n");
        out_.printf("Installing outfile '%s'\n", output_.c_str());
        if (map_wanted_) out_.printf("Installing crossref file '%s'\n", map_name_.c_str());
        if (archive_) out_.print("Creating Archive\n");
        if (archive_src_set_) out_.printf("Setting archive srcdir '%s'\n", archive_src_.c_str());
    }
    std::vector<std::string> inputs;
    // Everything after the first file name is taken as a file name, even if it starts with a dash;
    // only a single "-" is skipped.
    for (size_t k = first; k < args.size(); ++k)
        if (args[k] != "-") inputs.push_back(args[k]);
    if (inputs.empty()) trl_diag(2, "File name(s) are missing");
    check_outputs(inputs);
    read_input_files(inputs);

    if (archive_) {
        archive();
        return kit::exit_code(errors_);
    }

    // From here on a failed run leaves no output file, not even an old one.
    try {
        return link_and_load();
    } catch (const kit::FatalError&) {
        // The old output is removed before the exception goes on, so the caller still sees the
        // original failure.
        remove_old_output();
        throw;
    } catch (const std::bad_alloc&) {
        remove_old_output();
        throw;
    }
}

// Without -r the references must all be resolved, and the linked text goes on to load(). With -r
// only the headers are read, open references are accepted, and the linked text itself becomes the
// output.
int Linker::link_and_load() {
    if (load_) {
        load_inputs();
        // The libraries are known now; none of them is an output either.
        check_outputs({});
        // Undefined names end the run before linking, so link() works on resolved references when
        // loading.
        if (trl_count_unresolved() > 0) {
            trl_report_undefined();
            remove_old_output();
            return 1;
        }
    } else if (trl_read_all_headers() < 0) {
        remove_old_output();
        return 1;
    }

    // The link output of a load never reaches the disk: it is read back from memory.
    linkout_file_ = kit::obj_file_field(load_ ? "trlinkout.tmp" : output_);
    std::string linkout;
    link(linkout, linkout_file_);

    if (!load_) {
        kit::AtomicFile f;
        if (!f.open(output_, "tr")) trl_diag(2, "can't create temporary file for linkout");
        finish_output(f, linkout, output_);
        return kit::exit_code(errors_);
    }
    load(linkout);
    return kit::exit_code(errors_);
}

// Treats the linked text as one more module, places its segments and writes the load file and the
// map. Both files are opened first, so a name that cannot be created ends the run before the
// placement work.
void Linker::load(const std::string& linkout_text) {
    kit::AtomicFile loadout;
    if (!loadout.open(output_, "tr")) trl_diag(2, "can't create temporary file for loadout");
    kit::AtomicFile mapfile;
    std::string map;
    // Stays null when no map is wanted; the code below and write_load_file() use it as the switch.
    std::string* mapp = nullptr;
    if (map_wanted_) {
        if (map_name_.empty() || !mapfile.open(map_name_, "tr"))
            trl_diag(2, "can't create cross reference file");
        mapp = &map;
    }

    auto lo = std::make_unique<TrlModuleFile>();
    lo->name = output_;  // messages name the output, not the module's file field
    lo->lines = split_lines(linkout_text);
    lo->link_output = true;
    TrlModuleFile& linkout = *lo;
    files_.push_back(std::move(lo));
    if (trl_read_module_header(common_type_, linkout) < 0) end_run();
    trl_update_globals(linkout);

    for (const auto& seg : segments_)
        if (!seg->start_sym) trl_define_segment_symbols(*seg);
    // Sizes are rounded up to an even number, 5 to 6 while 6 stays, and replace the sums made by
    // link(). This must happen before trl_allocate(), which computes addresses from them.
    for (const TrlSegmentPart& p : linkout.parts) p.segment->size = (p.size + 1) & ~int64_t{1};

    std::string loadtext;
    if (trl_allocate() == 0) {
        trl_check_placement();  // its errors keep the map but no load file
        TrlSegment* bss = nullptr;
        for (const auto& seg : segments_) {
            if (kit::txt_equal_nocase(seg->name, "abs")) continue;
            const bool is_bss = kit::txt_equal_nocase(seg->name, "bss");
            // An empty bss keeps its place: the heap and a ROM link's data copy follow it.
            if (seg->size == 0 && !(is_bss && seg->base >= 0)) seg->base = seg->ref = 0;
            // These symbols can get their values only now that the bases are known. The end symbol
            // is one past the last byte: base 0x1000 with size 0x20 gives 0x1020.
            if (seg->start_sym) seg->start_sym->value = static_cast<int32_t>(seg->base);
            if (seg->size_sym) seg->size_sym->value = static_cast<int32_t>(seg->size);
            if (seg->end_sym) seg->end_sym->value = static_cast<int32_t>(seg->base + seg->size);
            if (is_bss) bss = seg.get();
        }
        // Must come before the map and the load file, because it can change the ref of data, which
        // relocation uses.
        set_heap_start(bss);
        if (mapp) trl_write_map(map, output_, rom_);
        // Placement errors stop the load file here, while the map above has already been written
        // to show where things ended up.
        if (errors_ == 0) write_load_file(loadtext, linkout, mapp);
    }

    extract_files_.clear();
    record_index_.clear();
    if (mapp) {
        map += "\n---\n End of listfile\n";
        // The map is kept even if the link had errors. It is committed before the load file, so a
        // failure here counts as an error and finish_output() then drops the load file as well.
        std::fwrite(map.data(), 1, map.size(), mapfile.file());
        if (!mapfile.commit()) trl_diag(1, "can't install output file '%s'", map_name_);
    }
    finish_output(loadout, loadtext, output_);
}

// Sets the heap symbol behind the last memory in use. bss is null when there is no such segment;
// the address then comes from data or from the highest placed segment.
void Linker::set_heap_start(TrlSegment* bss) {
    // ROM code places the copy of the data after bss.
    if (rom_ && !bss)
        for (const auto& seg : segments_)
            if (kit::txt_equal_nocase(seg->name, "data") && seg->size > 0)
                trl_diag(1, "no 'bss' segment present for data segment copy");
    if (!heap_sym_) return;
    TrlSegment* data = segment_named("data");
    if (bss) {
        const int64_t bss_end = bss->base + bss->size;
        int64_t heap = bss_end;
        if (rom_ && data) {
            // In a ROM link data is stored at its base but runs from a copy behind bss. With bss
            // at 0x1000 of 0x200 bytes and data of 0x40, data is relocated for 0x1200 and the heap
            // starts at 0x1240.
            data->ref = bss_end;
            heap = bss_end + data->size;
        }
        heap_sym_->value = static_cast<int32_t>(heap);
        return;
    }
    // No bss: the heap starts after the initialised data, else after the highest placed segment.
    if (data && data->size > 0) {
        heap_sym_->value = static_cast<int32_t>(data->ref + data->size);
        return;
    }
    // Segments of no-load groups do not count, and with nothing placed the heap starts at 0.
    int64_t high = 0;
    for (const auto& seg : segments_)
        if (seg->size > 0 && seg->base >= 0 && !(seg->group_type & kTypeNoLoad))
            high = std::max(high, seg->base + seg->size);
    heap_sym_->value = static_cast<int32_t>(high);
}

// Builds the load file from the segments in emit_, then the vectors, the entry record and, with
// -g, the debug lines. Each segment is read into a buffer, relocated for ref and written at base,
// two addresses that differ for data in a ROM link. A fatal error throws, and run_phases() then
// removes the output.
void Linker::write_load_file(std::string& text, const TrlModuleFile& linkout, std::string* map) {
    SrecWriter w(text);
    w.trl_srec_header();
    for (TrlSegment* seg : emit_) {
        // Tested before the buffer is created, since a negative size would turn into a huge
        // unsigned one.
        if (seg->size < 0 || seg->size > kSegmentSizeMax)
            trl_diag(2, "can't get enough memory for segment '%s'", seg->name);
        std::vector<uint8_t> buf(static_cast<size_t>(seg->size));
        if (trl_read_segment_code(linkout.lines, *seg, buf, buf.size()) < 0)
            trl_diag(2, "can't read segment '%s'", seg->name);
        if (trl_relocate_segment(linkout, map, *seg, buf, seg->ref) < 0)
            trl_diag(2, "can't relocate segment (statics) '%s'", seg->name);
        // Skipped only after relocation, so an empty segment still passes through the steps above
        // but writes no record.
        if (seg->size == 0) continue;
        if (verbose_)
            out_.printf("Emit '%s' at %8.8X, size = %4.4X\n", seg->name.c_str(),
                        static_cast<unsigned>(seg->base), static_cast<unsigned>(seg->size));
        w.trl_srec_data(buf.data(), static_cast<uint32_t>(seg->base), buf.size());
    }
    for (const auto& [at, name] : vectors_) {
        const TrlSymbol* s = defined_.find(name);
        // A vector whose symbol is not defined is left out without a message.
        if (s == nullptr) continue;
        // A symbol in a segment holds an offset, so the run address of the segment is added; one
        // without a segment is already absolute.
        const auto v = static_cast<uint32_t>(s->segment ? s->segment->ref + s->value : s->value);
        // The high byte comes first and only the low 16 bits are kept: 0xC123 is written as C1 23.
        const uint8_t word[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
        w.trl_srec_data(word, at, 2);
    }
    // The entry stays 0 when none was named or its symbol is not defined.
    uint32_t entry = 0;
    if (has_entry_) {
        if (const TrlSymbol* s = defined_.find(entry_))
            entry = static_cast<uint32_t>(s->segment ? s->segment->ref + s->value : s->value);
    }
    w.trl_srec_end(entry);
    // The S-records are complete here; debug lines are appended to the same text after the end
    // record.
    if (!debug_) return;
    StrOut o(text);
    if (has_entry_) kit::dbg_write_c_start(o, entry_);
    trl_copy_debug_types(linkout.lines, text, true);
    // Segment lines in address order, so that each module's lines ascend.
    std::vector<TrlSegment*> order = emit_;
    // Sorted by ref, not base, because the debug lines are rewritten for the addresses at which
    // the code runs. The sort works on a copy, leaving emit_ in its order.
    std::stable_sort(order.begin(), order.end(),
                     [](const TrlSegment* a, const TrlSegment* b) { return a->ref < b->ref; });
    for (TrlSegment* seg : order) trl_rewrite_debug(linkout.lines, *seg, text, seg->ref, true);
}

}  // namespace trl

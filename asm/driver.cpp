// The assembler driver: command line, the two passes, the file stack, the line loop, messages,
// the outputs and the summary.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "asm/asm.h"
#include "asm/text.h"
#include "util/atomic_file.h"
#include "util/cmdline.h"
#include "util/data_dir.h"
#include "util/input_file.h"
#include "util/path.h"

namespace kasm {

namespace fs = std::filesystem;

// One entry of the include stack with its read-ahead buffer. It does not close fp itself:
// close_current_file and close_all_files do. The interned names stay valid after the entry is
// gone, until the next run clears paths_.
struct Assembler::SourceFile {
    const char* path = nullptr;    // interned; what messages show
    const char* module = nullptr;  // interned module name
    // Set on the entry being covered when a file is pushed on top of it, and read back by
    // asm_pop_file.
    int saved_line = 0;            // the including file's line number
    FILE* fp = nullptr;
    std::string real;       // resolved path, the key of open_real_
    bool mid_line = false;  // the last read stopped inside an over-long line
    // Read ahead in blocks: the unread text is buf[begin, end).
    std::unique_ptr<char[]> buf;
    size_t begin = 0;
    size_t end = 0;
    bool at_end = false;   // nothing more comes from fp
    bool has_nul = false;  // a NUL byte was read (a line then ends at it for the assembler)
};

// Held together so that asm_remove_outputs can drop a run's files at once; an output that was not
// asked for is never opened, yet discard is called on it as well.
struct Assembler::Outputs {
    kit::AtomicFile listing;
    kit::AtomicFile srec;
    kit::AtomicFile carray;
};

namespace {

// Gives an empty string instead of throwing when the directory cannot be determined;
// asm_open_source then leaves out the start directory.
std::string current_directory() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ec ? std::string() : cwd.string();
}

// '\' and '/' are both separators; "//" collapses.
std::string normalize_path(std::string_view path) {
    // Only separators change, "." and ".." stay: "a\b//../c" becomes "a/b/../c".
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

// For messages: canonical form with '/' separators, a relative path taken from `base` (empty:
// the current directory).
std::string canonical_fwd(std::string_view path, const std::string& base = {}) {
    fs::path p(normalize_path(path));
    std::error_code ec;
    if (p.is_relative()) p = (base.empty() ? fs::current_path(ec) : fs::path(base)) / p;
    // Purely textual, so the file need not exist and links are not followed: "src/../inc/a.h" with
    // base "/w" gives "/w/inc/a.h".
    return p.lexically_normal().generic_string();
}

// The resolved form of an opened file's path: links followed, "." and ".." gone.
std::string real_path_of(const std::string& path) {
    if (char* r = ::realpath(path.c_str(), nullptr)) {
        // realpath allocates its result, and the owner frees it even if building the string
        // throws.
        const std::unique_ptr<char, void (*)(void*)> owned(r, &std::free);
        return std::string(r);
    }
    return canonical_fwd(path);
}

// Read-ahead buffer of a source file; holds more than one line of the longest kind.
constexpr size_t kReadBlock = size_t{1} << 16;
// The refill loop in read_counted_line relies on this: a partial line shorter than kMaxLine always
// leaves room in the buffer, so each read can bring something new.
static_assert(kReadBlock > static_cast<size_t>(kMaxLine) + 1);

}  // namespace

// asm_init runs here before a work directory can be set; asm_main and asm_main_with run it again
// and pick the directory up.
Assembler::Assembler(kit::MessageSink& out, Backend& backend, kit::CpuFamily family)
    : out_(out), backend_(backend), family_(family) {
    asm_init();
}

Assembler::~Assembler() { close_all_files(); }

// open_real_ must be emptied with the stack: a path left in it would make the next pass take the
// main source for a recursion and skip it.
void Assembler::close_all_files() {
    for (auto& f : files_)
        if (f->fp != nullptr) std::fclose(f->fp);
    files_.clear();
    open_real_.clear();
}

// One search may try several folders, and open_error_ keeps the most telling failure: a denied
// access in the first folder survives a plain miss in the next.
FILE* Assembler::open_read(const std::string& path) {
    int err = 0;
    FILE* f = kit::open_input(path, &err);
    if (f == nullptr) {
        // A file that is there but cannot be read says more than a later miss.
        if (open_error_ == 0 || kit::input_missing(open_error_)) open_error_ = err;
        return nullptr;
    }
    // setvbuf has to come before the first read of the stream.
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    return f;
}

// Places a relative name in the work directory. A name with a leading slash or backslash, an empty
// name, or an unset work directory leaves the name as it is.
std::string Assembler::at(std::string_view name) const {
    if (work_dir_.empty() || name.empty() || name[0] == '/' || name[0] == '\\')
        return std::string(name);
    return work_dir_ + "/" + std::string(name);
}

std::string Assembler::open_failure_text() const {
    return kit::input_error_text(open_error_ == 0 ? ENOENT : open_error_);
}

void Assembler::asm_init() {
    listing_ = true;
    warnings_on_ = false;
    symtab_ = false;
    case_sensitive_ = true;
    srec_class_ = 2;
    model_ = kit::to_asm_model(family_);
    wide_code_ = false;
    switches_ = DriverSwitches{};
    asm_include_paths_clear();
    close_all_files();
    asm_modules_clear();
    // Identities from an earlier run must not count, or a file written then could not be read as a
    // source now.
    read_ids_.clear();
    output_ids_.clear();
    program_dir_ = kit::program_dir();
    // Files are looked for here after the folder of the including file; a set work directory takes
    // the place of the process's current one.
    start_dir_ = work_dir_.empty() ? current_directory() : work_dir_;
    entry_defined_ = false;
    entry_ = 0;
    org_seen_ = false;
    first_org_ = 0;
    end_symbol_.clear();
    current_section_ = nullptr;
}

// Null stands for an unknown directory; the pointer holds until the next asm_init.
const char* Assembler::asm_program_dir() const {
    return program_dir_.empty() ? nullptr : program_dir_.c_str();
}

const char* Assembler::asm_start_dir() const {
    return start_dir_.empty() ? nullptr : start_dir_.c_str();
}

// Callers keep the pointer while more paths are added, so paths_ must be a container whose
// elements stay in place.
const char* Assembler::intern_path(std::string_view path) {
    return paths_.emplace(path).first->c_str();
}

// Letters and digits stay, the rest becomes '_': "dir/my-file.asm" gives "my_file". Since the
// extension is dropped, two files can arrive at one name, which file_module resolves.
std::string Assembler::module_name_of(std::string_view path) const {
    std::string name = kit::path_strip_ext(kit::path_file_name(path));
    for (char& c : name)
        if (static_cast<unsigned char>(c) >= 0x80 || !is_alnum(c)) c = '_';
    return name;
}

const char* Assembler::file_module(const std::string& real, std::string_view opened) {
    if (auto it = file_modules_.find(real); it != file_modules_.end()) return it->second;
    std::string name = module_name_of(opened);
    if (module_names_.count(name) != 0) {
        std::string full(kit::path_file_name(opened));
        for (char& c : full)
            if (static_cast<unsigned char>(c) >= 0x80 || !is_alnum(c)) c = '_';
        name = full;
        for (int n = 2; module_names_.count(name) != 0; ++n) name = full + std::to_string(n);
    }
    module_names_.insert(name);
    const char* m = intern_path(name);
    file_modules_.emplace(real, m);
    return m;
}

// The three tables go together: a name left in module_names_ would push a file of the next run to
// a longer name.
void Assembler::asm_modules_clear() {
    modules_.clear();
    file_modules_.clear();
    module_names_.clear();
}

// With the stack empty, as after the last file is popped, messages name the main source; before a
// source is known the path is empty.
const char* Assembler::current_path() const {
    return files_.empty() ? (source_arg_.empty() ? "" : main_path_) : files_.back()->path;
}

const char* Assembler::current_module() const {
    return files_.empty() ? nullptr : files_.back()->module;
}

// Makes text the current line without reading a file and clears the state of the line much as
// asm_read_line does, though show_loc_ and code_line_ keep their values. Text longer than the
// buffer is cut.
void Assembler::set_line(const char* text) {
    std::snprintf(line_, sizeof line_, "%s", text);
    line_changed();
    lx_.cursor = line_;
    lx_.line_start = line_;
    lx_.last_token = 0;
    line_loc_ = loc_;
    line_done_ = line_error_ = label_present_ = label_by_directive_ = false;
    line_listed_ = false;
    list_count_ = 0;
    byte_mode_ = false;
}

// ---- messages ----

void Assembler::report(const char* kind, std::string_view text, const char* path, int line) {
    const std::string shown = canonical_fwd(path, work_dir_);
    // Messages are put between the listing's lines in the last pass. kind is told apart by its
    // first letter alone, and the explicit length is needed because text may lack a closing NUL.
    if (lst_ != nullptr && pass_ == 1) {
        if (kind[0] == 'e')
            std::fprintf(lst_, "\"%s\" line %d, ERROR: %.*s\n", shown.c_str(), line,
                         static_cast<int>(text.size()), text.data());
        else
            std::fprintf(lst_, "\"%s\" LINE: %d,WARNING: %.*s\n", shown.c_str(), line,
                         static_cast<int>(text.size()), text.data());
    }
    kit::Diagnostic d;
    d.file = shown;
    d.line = line;
    d.severity = kind[0] == 'e' ? kit::Severity::Error : kit::Severity::Warning;
    out_.report(d, kit::format("\"%s\" (%d): %s: %.*s\n", shown.c_str(), line, kind,
                               static_cast<int>(text.size()), text.data()));
}

// Ends the line in either pass, but shows and counts the error in the last one, so that a fault
// met in both is told once. A line reports at most one error, and a pass at most one phase error.
void Assembler::asm_error(std::string_view text) {
    // Counted even when nothing is shown, because keep_line compares this number to learn whether
    // encoding a line raised an error.
    ++error_calls_;
    line_done_ = true;
    if (pass_ != 1) return;
    const bool phase = text == "Phase error between passes";
    // Returns before line_error_ is set, so that another error on the same line can still be
    // shown.
    if (phase && phase_errors_ > 0) return;
    if (line_error_) return;
    line_error_ = true;
    if (phase) ++phase_errors_;
    ++errors_;
    report("error", text, current_path(), file_line_);
}

// Formats the text only when asm_error could show it. error_calls_ may rise twice for one message,
// which does no harm as it is tested only for a change.
void Assembler::asm_errorf(const char* fmt, ...) {
    ++error_calls_;
    if (pass_ != 1 || line_error_) {
        line_done_ = true;
        return;
    }
    va_list ap;
    va_start(ap, fmt);
    const std::string text = kit::vformat(fmt, ap);
    va_end(ap);
    asm_error(text);
}

// warning_calls_ rises even when the warning is not shown: a line that warned must not be kept,
// since reusing its bytes in the second pass would skip the encoder and lose the warning.
void Assembler::asm_warning_at(std::string_view text, const char* path, int line) {
    ++warning_calls_;
    if (!warnings_on_ || pass_ != 1) return;
    ++warnings_;
    report("warning", text, path, line);
}

void Assembler::asm_warning(std::string_view text) {
    asm_warning_at(text, current_path(), file_line_);
}

void Assembler::asm_warningf(const char* fmt, ...) {
    ++warning_calls_;
    if (!warnings_on_ || pass_ != 1) return;
    va_list ap;
    va_start(ap, fmt);
    const std::string text = kit::vformat(fmt, ap);
    va_end(ap);
    asm_warning(text);
}

// An error of the run itself (files, limits): shown in either pass and counted.
void Assembler::run_error(std::string_view text, const char* path, int line) {
    // Skips the line and pass tests of asm_error. reset_pass_state zeroes errors_, so a count made
    // in the first pass lasts only if the second is not begun.
    ++errors_;
    report("error", text, path, line);
}

// ---- include paths ----

void Assembler::asm_include_paths_clear() { include_paths_.clear(); }

void Assembler::asm_add_include_path(const char* option_text) {
    char path[kMaxPath + 64];
    copy_arg(path, skip_blanks(option_text), sizeof path);
    if (path[0] == '\0') {
        asm_warning("Pathname should be quoted, option ignored");
        return;
    }
    if (static_cast<int>(include_paths_.size()) >= kMaxIncludePaths) {
        asm_errorf("Include stack is exhausted, '%s' is ignored", path);
        return;
    }
    include_paths_.emplace_back(path);
}

// Tries the paths in the order they were added and returns the entry that held the file, or
// nullptr with the results untouched. An entry that starts with '.' is taken relative to the
// program's directory, which then comes back in prefix.
const char* Assembler::asm_search_include_paths(const char* name, std::string* prefix,
                                                FILE** opened, std::string* path) {
    for (const std::string& entry : include_paths_) {
        std::string tried;
        if (!entry.empty() && entry[0] == '.') {
            tried = normalize_path(program_dir_ + "/" + entry + "/" + name);
            if (FILE* f = open_read(tried)) {
                *prefix = program_dir_;
                *opened = f;
                *path = tried;
                return entry.c_str();
            }
        } else {
            tried = normalize_path(entry + "/" + name);
            if (FILE* f = open_read(tried)) {
                prefix->clear();
                *opened = f;
                *path = tried;
                return entry.c_str();
            }
        }
    }
    return nullptr;
}

// ---- file stack ----

int Assembler::asm_open_source(const char* path) {
    // The search tries the name as given, the including file's folder, the start directory and the
    // include paths, and stops at the first file that opens. The result is 0 when the path is too
    // long or nothing opens; a file skipped on purpose gives 1.
    if (!kit::path_fits(std::strlen(path))) {
        asm_error("(F1034)");
        open_error_ = ENAMETOOLONG;
        return 0;
    }
    const std::string norm = normalize_path(path);
    // Cleared for each search, so that open_failure_text speaks of this file and not of an earlier
    // one.
    open_error_ = 0;
    std::string opened = at(norm);
    FILE* fp = open_read(opened);
    std::string display;
    // A path with a drive ("c:...") is tried only as written.
    const bool drive = norm.size() > 1 && norm[1] == ':';
    if (fp == nullptr && !files_.empty() && !drive) {
        const std::string cur = files_.back()->path;
        const std::string dir = kit::path_dir_name(cur);
        if (!dir.empty()) {
            opened = normalize_path(dir + "/" + path);
            fp = open_read(opened);
        }
    }
    if (fp == nullptr && !start_dir_.empty() && !drive) {
        opened = normalize_path(start_dir_ + "/" + path);
        fp = open_read(opened);
    }
    if (fp == nullptr && !drive) {
        std::string prefix;
        const char* entry = asm_search_include_paths(path, &prefix, &fp, &opened);
        // display differs from opened just for entries below the program's directory, where it
        // shows the entry as it was given.
        if (entry != nullptr && !prefix.empty()) display = std::string(entry) + "/" + norm;
    }
    if (fp == nullptr) return 0;
    std::unique_ptr<FILE, int (*)(FILE*)> owned(fp, &std::fclose);  // until it is on the stack
    // An output met as an input is not read, and it is not written either. The error is counted
    // in the last pass, so that the run fails and writes no output at all.
    if (kit::FileId id; kit::file_id(fp, &id)) {
        // The id comes from the open stream and not from the name. It is noted even if the file is
        // then refused, and that is what makes commit_output discard an output met here.
        if (std::find(read_ids_.begin(), read_ids_.end(), id) == read_ids_.end())
            read_ids_.push_back(id);
        if (std::find(output_ids_.begin(), output_ids_.end(), id) != output_ids_.end()) {
            owned.reset();
            if (pass_ == 1)
                run_error(kit::format("Can't read '%s': it is also an output file",
                                      canonical_fwd(opened, work_dir_).c_str()),
                          current_path(), file_line_);
            // A return of 1 keeps dir_include from also reporting that the file could not be
            // opened.
            return 1;
        }
    }
    // A file already on the stack, by whatever name it was reached, is not read again.
    std::string real = real_path_of(opened);
    // close_current_file takes the path out again, so a file may be included several times in a
    // row; only nesting it in itself is refused.
    if (open_real_.count(real) != 0) {
        owned.reset();
        asm_warning("Recursion in file stack, file ignored");
        return 1;
    }
    if (display.empty()) display = opened;
    // Nested includes are searched in the folder of the including file; keep that path.
    if (!files_.empty()) files_.back()->saved_line = file_line_;
    file_line_ = 0;
    auto f = std::make_unique<SourceFile>();
    f->path = intern_path(opened);
    f->module = file_module(real, opened);
    f->fp = fp;
    // Buffers of closed files serve again, so a source with many includes does not allocate 64 KB
    // for each of them.
    if (!spare_buffers_.empty()) {
        f->buf = std::move(spare_buffers_.back());
        spare_buffers_.pop_back();
    } else {
        f->buf = std::make_unique<char[]>(kReadBlock);
    }
    // Inserted first, because the next line moves the string away.
    open_real_.insert(real);
    f->real = std::move(real);
    // Recorded in the first pass only; the second opens the same files and would repeat them.
    if (pass_ == 0) modules_.push_front(ModuleName{normalize_path(display), f->module, opened});
    files_.push_back(std::move(f));
    // Given up last: an exception before this point still closes the file through owned, as
    // SourceFile would not.
    owned.release();
    return 1;
}

bool Assembler::was_read(const std::string& path) const {
    kit::FileId id;
    return kit::file_id(path, &id) &&
           std::find(read_ids_.begin(), read_ids_.end(), id) != read_ids_.end();
}

// Notes the identity of a file that already stands where the output will go, so that
// asm_open_source can refuse to read it.
void Assembler::guard_output(const kit::AtomicFile& file) {
    if (kit::FileId id; kit::file_id(file.target(), &id)) output_ids_.push_back(id);
}

// Looks once more at the end, since a file may have become an input after open_outputs checked it;
// the output is then dropped and finish reports that it could not be written.
bool Assembler::commit_output(kit::AtomicFile& file) {
    if (was_read(file.target())) {
        file.discard();
        return false;
    }
    return file.commit();
}

// Must not be called with an empty stack; the callers test for that first.
void Assembler::close_current_file() {
    // Off the stack first: whatever fails after, the file is closed once.
    std::unique_ptr<SourceFile> f = std::move(files_.back());
    files_.pop_back();
    std::fclose(f->fp);
    open_real_.erase(f->real);
    // Up to four buffers are kept for later files; a further one is freed together with f.
    if (spare_buffers_.size() < 4) spare_buffers_.push_back(std::move(f->buf));
}

// Drops text up to and including the next '\n'. New blocks overwrite the old ones, as nothing of
// this line is needed any more, and at the end of the file the buffer is left empty.
void Assembler::skip_rest_of_line(SourceFile& f) {
    for (;;) {
        if (const void* nl = std::memchr(f.buf.get() + f.begin, '\n', f.end - f.begin)) {
            f.begin = static_cast<size_t>(static_cast<const char*>(nl) - f.buf.get()) + 1;
            return;
        }
        f.begin = f.end = 0;
        if (f.at_end) return;
        const size_t got = std::fread(f.buf.get(), 1, kReadBlock, f.fp);
        if (got == 0) {
            f.at_end = true;
            return;
        }
        f.end = got;
    }
}

// Copies the next line of the top file into line_ with its newline and a closing NUL. It returns
// false when that file is used up and never moves on to the including file, which is left to
// asm_read_line. Continuation lines come through here as well, so they are counted too.
bool Assembler::read_counted_line() {
    SourceFile& f = *files_.back();
    line_changed();
    // Up to the next '\n', at most kMaxLine characters; the line buffer stays as it was at the
    // end of the file.
    size_t n;
    for (;;) {
        const size_t left = f.end - f.begin;
        // Looking at no more than kMaxLine characters bounds n, so line_ must hold kMaxLine + 1
        // with the NUL.
        const size_t room = left < static_cast<size_t>(kMaxLine) ? left : kMaxLine;
        if (const void* nl = std::memchr(f.buf.get() + f.begin, '\n', room)) {
            n = static_cast<size_t>(static_cast<const char*>(nl) - (f.buf.get() + f.begin)) + 1;
            break;
        }
        // Text without a newline is handed out in two cases: the limit is reached, or the file
        // ends in an unfinished line.
        if (left >= static_cast<size_t>(kMaxLine) || (f.at_end && left > 0)) {
            n = room;
            break;
        }
        if (f.at_end) return false;
        // The partial line moves to the front so that the read can complete it: with 100
        // characters left, up to 65436 more fit behind them.
        std::memmove(f.buf.get(), f.buf.get() + f.begin, left);
        f.begin = 0;
        f.end = left;
        const size_t got = std::fread(f.buf.get() + f.end, 1, kReadBlock - f.end, f.fp);
        // The loop then turns once more and hands out what is left, or returns false if nothing
        // is.
        if (got == 0) f.at_end = true;
        if (std::memchr(f.buf.get() + f.end, '\0', got) != nullptr) f.has_nul = true;
        f.end += got;
    }
    std::memcpy(line_, f.buf.get() + f.begin, n);
    line_[n] = '\0';
    f.begin += n;
    // An over-long line is one line: its first kMaxLine characters, the rest dropped (one
    // warning for it, not one message for every piece).
    const bool cut = n == static_cast<size_t>(kMaxLine) && line_[n - 1] != '\n';
    if (cut) skip_rest_of_line(f);
    // The rest of an over-long line is no new line of the file.
    if (!f.mid_line) {
        ++file_line_;
        ++global_line_;
        ++list_line_;
    }
    // The scan for the length is needed only once the file has shown a NUL; until then the length
    // is simply n.
    const size_t len = f.has_nul ? std::strlen(line_) : n;
    line_len_ = len;
    f.mid_line = !cut && len > 0 && line_[len - 1] != '\n';
    return true;
}

// Returns 0 when no file is left, which ends the pass. Otherwise the including file goes on with
// the line number that asm_open_source saved in it.
int Assembler::asm_pop_file() {
    label_present_ = false;
    if (files_.empty()) return 0;
    close_current_file();
    if (files_.empty()) return 0;
    file_line_ = files_.back()->saved_line;
    file_changed_ = true;
    return 1;
}

// ---- lines ----

int Assembler::asm_read_line() {
    if (end_seen_) {
        while (!files_.empty()) close_current_file();
        return 0;
    }
    line_done_ = line_error_ = label_present_ = label_by_directive_ = false;
    show_loc_ = false;
    line_listed_ = false;
    code_line_ = false;
    list_count_ = 0;
    byte_mode_ = false;
    // An exhausted file is popped and reading goes on in the one that included it, until a line
    // comes or the stack is empty.
    for (;;) {
        if (files_.empty()) return 0;
        if (read_counted_line()) break;
        if (asm_pop_file() == 0) return 0;
    }
    const size_t len = line_len_;
    lx_.cursor = line_;
    lx_.line_start = line_;
    lx_.last_token = 0;
    if (len >= static_cast<size_t>(kMaxLine)) asm_warning("Source line is to long");
    // CR LF is cut down to '\n', so later tests for the end of a line meet one form.
    if (len >= 2 && line_[len - 2] == '\r' && line_[len - 1] == '\n') {
        line_[len - 2] = '\n';
        line_[len - 1] = '\0';
    }
    return 1;
}

// Skips a .stab line and its continuation lines (lines ending in a backslash).
void Assembler::process_stab_skip() {
    // Reads with read_counted_line, so the skipped lines are counted but a continuation cannot run
    // on into the including file.
    for (;;) {
        const size_t len = std::strlen(line_);
        if (!(len > 1 && line_[len - 2] == '\\' && line_[len - 1] == '\n')) return;
        if (files_.empty() || !read_counted_line()) {
            asm_error("Read Error: Possibly last line continuation");
            return;
        }
    }
}

void Assembler::asm_stab() {
    if (debug_recorder_ != nullptr)
        debug_recorder_->stab(*this, line_);
    else
        process_stab_skip();
}

// Overwrites line_, so pointers into the earlier text then show the new line; nullptr means that
// the file has ended.
const char* Assembler::read_continuation_line() {
    if (files_.empty() || !read_counted_line()) return nullptr;
    return line_;
}

// The bytes of the first pass for the current line, when it was kept and nothing it depends on
// has changed.
bool Assembler::reuse_kept_line() {
    // kept_ is ordered by sequence, so kept_next_ only moves forward. The number counts calls of
    // asm_line, and an entry meets its own line as long as both passes count alike.
    const int seq = line_sequence_;
    while (kept_next_ < kept_.size() && kept_[kept_next_].sequence < seq) ++kept_next_;
    if (kept_next_ == kept_.size() || kept_[kept_next_].sequence != seq) return false;
    const KeptLine& k = kept_[kept_next_];
    // The bytes hold for one location, model and text. If one differs, for example because earlier
    // code changed its length, the line is encoded afresh.
    if (k.location != loc_ || k.model != model_ || cond_skip_ != 0) return false;
    // Together with the test for the NUL this compares whole texts; kept_text_ itself has no
    // separators between lines.
    if (std::strncmp(line_, kept_text_.data() + k.text, k.text_len) != 0 ||
        line_[k.text_len] != '\0')
        return false;
    ins_ = AsmInstruction{};
    ins_.format = k.format;
    line_loc_ = loc_;
    list_addr_ = static_cast<uint32_t>(loc_);
    show_loc_ = true;
    lx_.cursor = line_;
    lx_.line_start = line_;
    // Kept lines have a format from 1 to 127, for which asm_line drops the pending label as well.
    asm_pending_label_clear();
    const uint8_t* b = kept_bytes_.data() + k.bytes;
    for (int i = 0; i < k.byte_count; ++i) emit_one(b[i]);
    byte_mode_ = k.byte_mode;
    line_done_ = true;
    return true;
}

// Keeps the line just encoded in the first pass when its bytes depend on nothing but its text,
// the model and the location.
void Assembler::keep_line(size_t text_len, size_t bytes_from, unsigned errors, unsigned warnings,
                          unsigned symbols, int result) {
    const size_t count = kept_bytes_.size() - bytes_from;
    // A changed counter means that the encoder raised a message or used a symbol, whose value may
    // differ in the second pass. The size tests keep the lengths within the 16-bit fields of
    // KeptLine and the text offset within 32 bits.
    if (result < 0 || errors != error_calls_ || warnings != warning_calls_ ||
        symbols != symbol_uses_ || text_len > 0xFFFF || count > static_cast<size_t>(kListBytes) ||
        ins_.format < 1 || ins_.format > 127 || kept_text_.size() > 0xFFFFFFFFu - text_len) {
        // Takes back the captured bytes of a line that is not kept, so kept_bytes_ holds nothing
        // but what the entries of kept_ refer to.
        kept_bytes_.resize(bytes_from);
        return;
    }
    KeptLine k;
    k.sequence = line_sequence_;
    k.text = static_cast<uint32_t>(kept_text_.size());
    k.text_len = static_cast<uint16_t>(text_len);
    k.byte_count = static_cast<uint16_t>(count);
    k.bytes = static_cast<uint32_t>(bytes_from);
    k.location = line_loc_;
    k.model = model_;
    k.format = ins_.format;
    k.byte_mode = byte_mode_;
    kept_text_.append(line_, text_len);
    kept_.push_back(k);
}

void Assembler::asm_line() {
    if (keep_lines_) {
        // Counted before any early return and in both passes, so that the same line gets the same
        // number.
        ++line_sequence_;
        if (pass_ == 1 && reuse_kept_line()) return;
    }
    ins_ = AsmInstruction{};
    line_loc_ = loc_;
    show_loc_ = true;
    lx_.cursor = line_;
    lx_.line_start = line_;

    // Preprocessor lines are offered first, also while a block is skipped.
    const char* p = skip_blanks(line_);
    // asm_find_pp_keyword may move kw; that it still equals p is one of the conditions for keeping
    // the line further down.
    const char* kw = p;
    if (const int code = asm_find_pp_keyword(&kw)) {
        lx_.cursor = kw;
        show_loc_ = false;
        // When the preprocessor declines the word, the line goes on as ordinary assembly text.
        if (asm_pp_directive(code)) {
            line_done_ = true;
            show_loc_ = false;
            return;
        }
    }
    show_loc_ = true;
    if (cond_skip_ != 0 || line_[0] == '\n' || line_[0] == '\0' || is_comment_char(line_[0])) {
        line_done_ = true;
        show_loc_ = false;
        return;
    }
    // The skip runs even when no debug data is wanted, or the continuation lines would be
    // assembled as source.
    if (line_[0] == '.' && std::strncmp(line_, ".stab", 5) == 0) {
        if (pass_ == 1 && switches_.debug_info)
            asm_stab();
        else
            process_stab_skip();
        line_done_ = true;
        show_loc_ = false;
        return;
    }

    // Label in column 1.
    lx_.cursor = line_;
    // A blank in column 1 means that there is no label, so an indented first word is read as a
    // directive or a mnemonic.
    if (!is_blank(line_[0])) {
        if (asm_read_identifier()) {
            label_present_ = true;
            std::memcpy(label_name_, lx_.ident, sizeof label_name_);
            asm_accept_char(':');
        } else {
            asm_error("Illegal label");
            while (!is_blank(*lx_.cursor)) ++lx_.cursor;
        }
    }
    // Saved because a directive may move loc_ before the label is defined below, as ALIGN does
    // with its padding.
    const int32_t label_loc = loc_;

    lx_.cursor = skip_space_tab(lx_.cursor);
    if (*lx_.cursor == '\n' || *lx_.cursor == '\0' || *lx_.cursor == '\r' ||
        is_comment_char(*lx_.cursor))
        line_done_ = true;
    list_addr_ = static_cast<uint32_t>(loc_);

    // The backend is asked only when no directive matches, so a directive wins over a mnemonic of
    // the same name.
    if (!line_done_ && asm_directive() == 0) {
        const char* c = lx_.cursor;
        if (backend_.lookup_mnemonic(model_, &c, &ins_)) {
            lx_.cursor = c;
        } else {
            ins_.format = AsmInstruction::kNoFormat;
            asm_error("Illegal mnemonic");
        }
    }
    // An instruction ends the data behind an earlier label. This comes before the line's own label
    // is made pending, which would otherwise be dropped at once.
    if (ins_.format >= 1 && ins_.format <= 127) asm_pending_label_clear();
    // Defines a label that no directive has defined itself, also when the line holds nothing else.
    if (label_present_ && !label_by_directive_) {
        asm_define_symbol(label_name_, label_loc, true);
        show_loc_ = true;
        asm_pending_label_set(label_name_, label_loc);
    }
    if (!line_done_) {
        const char* operand = skip_space_tab(lx_.cursor);
        lx_.cursor = operand;
        // Lines without a label or a preprocessor word, in an active block, may be kept.
        const bool keep = keep_lines_ && pass_ == 0 && !label_present_ && cond_skip_ == 0 &&
                          is_blank(line_[0]) && !switches_.debug_info && kw == p;
        // Taken before encode, so that keep_line can see what it changed; bytes_from marks where
        // the captured bytes of this line begin.
        const unsigned errors = error_calls_, warnings = warning_calls_, symbols = symbol_uses_;
        const size_t bytes_from = kept_bytes_.size();
        capturing_ = keep;
        const int r = backend_.encode(*this, ins_, operand);
        capturing_ = false;
        if (keep) keep_line(std::strlen(line_), bytes_from, errors, warnings, symbols, r);
        // A failed encoding lists no bytes, even if some were put there before it failed.
        if (r < 0) list_count_ = 0;
        if (pass_ == 1 && switches_.debug_info && ins_.format <= 20) {
            code_line_ = true;
            if (debug_recorder_ != nullptr && !switches_.c_source)
                debug_recorder_->code_line(*this);
        }
        line_done_ = true;
    }
}

// ---- passes ----

void Assembler::reset_pass_state() {
    // Both passes must start alike, or labels would get other locations in the second.
    // entry_defined_, org_seen_ and first_org_ are not reset here and carry over.
    dpr_ = 0;
    loc_ = 0;
    line_loc_ = 0;
    list_addr_ = 0;
    file_line_ = global_line_ = list_line_ = 0;
    errors_ = 0;
    end_seen_ = false;
    phase_flag_ = false;
    phase_errors_ = 0;
    orgs_in_pass_ = 0;
    listcond_ = false;
    file_changed_ = false;
    close_all_files();
}

// Opens the source first, so that each output name can be checked against it, and leaves it on the
// stack for the first pass. A false return comes with a reported error, and run then discards the
// outputs opened so far.
bool Assembler::open_outputs() {
    base_name_ = kit::path_strip_ext(kit::path_file_name(source_arg_));
    if (asm_open_source(source_arg_.c_str()) == 0) {
        run_error(kit::format("%s: '%s'", open_failure_text().c_str(), source_arg_.c_str()),
                  source_arg_.c_str(), 0);
        return false;
    }
    main_path_ = files_.back()->path;
    outputs_ = std::make_unique<Outputs>();
    // An output never replaces the source.
    auto is_input = [&](const std::string& name) {
        if (!was_read(at(name))) return false;
        run_error(kit::format("Can't write '%s': it is also an input file", name.c_str()),
                  main_path_, 0);
        return true;
    };
    // Two outputs in one file would keep only the last one written.
    {
        // These names must be built just as they are for the opening further down; a change in one
        // place needs the same in the other.
        std::vector<std::string> names;
        if (listing_) names.push_back(at(base_name_ + ".lst"));
        names.push_back(
            at((switches_.srec_name.empty() ? base_name_ : switches_.srec_name) + ".s19"));
        if (!switches_.c_array_name.empty()) names.push_back(at(switches_.c_array_name));
        if (const std::string twice = kit::shared_output(names); !twice.empty()) {
            run_error(kit::format("'%s' is named for two outputs", twice.c_str()), main_path_, 0);
            return false;
        }
    }
    if (listing_) {
        lst_name_ = base_name_ + ".lst";
        lst_path_ = lst_name_;
        if (is_input(lst_path_)) return false;
        if (!outputs_->listing.open(at(lst_path_), "L")) {
            run_error(kit::format("Can't create '%s'", lst_path_.c_str()), main_path_, 0);
            return false;
        }
        guard_output(outputs_->listing);
        // Only borrowed: the stream belongs to outputs_, so lst_ has to be cleared before outputs_
        // goes.
        lst_ = outputs_->listing.file();
        if (!lst_buffer_) lst_buffer_ = std::make_unique<char[]>(kOutputBuffer);
        std::setvbuf(lst_, lst_buffer_.get(), _IOFBF, kOutputBuffer);
    }
    srec_path_ = (switches_.srec_name.empty() ? base_name_ : switches_.srec_name) + ".s19";
    if (is_input(srec_path_)) return false;
    if (!outputs_->srec.open(at(srec_path_), "S")) {
        run_error(kit::format("Can't create '%s'", srec_path_.c_str()), main_path_, 0);
        return false;
    }
    guard_output(outputs_->srec);
    srec_ = outputs_->srec.file();
    if (!srec_buffer_) srec_buffer_ = std::make_unique<char[]>(kOutputBuffer);
    std::setvbuf(srec_, srec_buffer_.get(), _IOFBF, kOutputBuffer);
    // The writer refers to srec_out_ and so has to be reset before it, as finish and
    // asm_remove_outputs do.
    srec_out_ = std::make_unique<kit::FileOut>(srec_);
    srec_writer_ = std::make_unique<kit::SRecordWriter>(*srec_out_, kit::kSRecAssembler);
    if (switches_.debug_info) {
        // Collects what the recorder writes until finish copies it behind the S-records.
        if ((debug_ = kit::open_scratch_file(at("."), "R")) == nullptr) {
            run_error("Can't create the debug temporary file", main_path_, 0);
            return false;
        }
        if (debug_recorder_ != nullptr) debug_recorder_->begin(*this, debug_);
    }
    if (!switches_.c_array_name.empty()) {
        if (is_input(switches_.c_array_name)) return false;
        if (!outputs_->carray.open(at(switches_.c_array_name), "C")) {
            run_error(kit::format("Can't create '%s'", switches_.c_array_name.c_str()), main_path_,
                      0);
            return false;
        }
        guard_output(outputs_->carray);
        carray_ = outputs_->carray.file();
        carray_col_ = 0;
        // finish writes the closing brace and looks at carray_col_ to see whether a line break is
        // still due.
        std::fputs("const unsigned char algo[] = {\n", carray_);
    }
    return true;
}

// Gives up the outputs of a run that did not complete finish. The borrowed streams and the writer
// are cleared first, since they depend on the files in outputs_.
void Assembler::asm_remove_outputs() {
    lst_ = nullptr;
    srec_ = nullptr;
    srec_writer_.reset();
    srec_out_.reset();
    carray_ = nullptr;
    if (debug_ != nullptr) {
        std::fclose(debug_);
        debug_ = nullptr;
    }
    if (outputs_) {
        outputs_->listing.discard();
        outputs_->srec.discard();
        outputs_->carray.discard();
        outputs_.reset();
    }
}

void Assembler::asm_begin_pass2() {
    dpr_ = 0;
    asm_defines_reset();
    module_path_ = source_arg_;
    // Changes only the path that names the module; the source itself is still opened from
    // source_arg_.
    if (!switches_.output_dir.empty()) {
        module_path_ = switches_.output_dir + "/" + kit::path_file_name(module_path_);
    }
    main_module_ = intern_path(module_name_of(module_path_));
    if (switches_.debug_info && debug_recorder_ != nullptr) debug_recorder_->begin_pass2(*this);
    asm_pp_reset();
    reset_pass_state();
    warnings_ = 0;
    // From here on errors and warnings are shown; both counts have just been set to 0, so they
    // cover this pass alone.
    pass_ = 1;
    if (listing_) list_header();
    if (srec_class_ == 0) srec_class_ = 2;
    asm_srec_set_type(srec_class_, 0);
    begin_block(0);
    // A failure leaves the stack empty, so the pass ends at once, and the counted error makes
    // finish discard the load file.
    if (asm_open_source(source_arg_.c_str()) == 0)
        run_error(kit::format("%s: '%s'", open_failure_text().c_str(), source_arg_.c_str()),
                  source_arg_.c_str(), 0);
    // Starts the pass with the family's model again, whatever model the first pass ended with.
    model_ = kit::to_asm_model(family_);
}

// The stack is empty by now, so the place is taken from main_lines_, the last line read in the
// main file.
void Assembler::check_open_blocks() {
    if (cond_level_ > 0 && pass_ == 1)
        run_error("Conditional block not closed at the end of the source (#endif missing)",
                  main_path_, main_lines_);
}

// Writes the last S-records, copies the debug data behind them, and then commits or discards each
// file. The listing comes last, so a failure to write the others is still in its error total.
void Assembler::finish() {
    asm_srec_flush();
    // Without a start the load file starts at the first ORG: say so when that holds no code.
    if (!entry_defined_ && org_seen_ && !first_org_code_)
        asm_warning_at(kit::format("The program starts at $%04X, the first ORG, which holds no "
                                   "code: name its start with END label",
                                   static_cast<unsigned>(first_org_)),
                       first_org_path_, first_org_line_);
    // The end record takes the entry if there is one, else the first ORG, else the location
    // reached.
    uint32_t end = static_cast<uint32_t>(entry_defined_ ? entry_ : (org_seen_ ? first_org_ : loc_));
    asm_srec_set_type(9, end);
    asm_srec_write();
    if (debug_ != nullptr) {
        srec_out_->printf("SX:C:s:%s\n", switches_.start_symbol.empty()
                                             ? "start"
                                             : switches_.start_symbol.c_str());
        std::fflush(srec_);
        // The scratch file turns from writing to reading, which a stdio stream permits only after
        // a flush or a reposition.
        std::fflush(debug_);
        std::rewind(debug_);
        if (srec_ != nullptr) asm_copy_stream(srec_, debug_);
    }
    // Has to be read before srec_out_ is destroyed below.
    const bool srec_ok = !srec_out_->failed();
    srec_writer_.reset();
    srec_out_.reset();
    // Counting the failure as an error sends it through the branch that removes the load file.
    if (errors_ == 0 && !srec_ok)
        run_error(kit::format("Can't write '%s'", srec_path_.c_str()), main_path_, 0);
    if (errors_ > 0) {
        // A run with errors leaves no load file, not even an older one.
        outputs_->srec.discard();
        // An older load file that this run has read as an input is left in place.
        if (!was_read(at(srec_path_))) kit::remove_failed_output(at(srec_path_));
    } else if (!commit_output(outputs_->srec)) {
        run_error(kit::format("Can't write '%s'", srec_path_.c_str()), main_path_, 0);
    }
    srec_ = nullptr;
    if (carray_ != nullptr) {
        std::fputs(carray_col_ == 0 ? "};\n" : "\n};\n", carray_);
        carray_ = nullptr;
        if (!commit_output(outputs_->carray))
            run_error(kit::format("Can't write '%s'", switches_.c_array_name.c_str()), main_path_,
                      0);
    }
    if (lst_ != nullptr) {
        if (errors_ > 0) std::fprintf(lst_, "\n\n****** Total Errors: %d\n", errors_);
        lst_ = nullptr;
        if (!commit_output(outputs_->listing))
            run_error(kit::format("Can't write '%s'", lst_path_.c_str()), main_path_, 0);
    }
    if (debug_ != nullptr) {
        std::fclose(debug_);
        debug_ = nullptr;
    }
    outputs_.reset();
}

void Assembler::summary() {
    if (errors_ == 0 && warnings_on_ && warnings_ == 0) {
        out_.print("No Errors.");
        return;
    }
    out_.print("-- ");
    if (errors_ > 0)
        out_.printf("%d error(s).", errors_);
    else
        out_.print("No Errors.");
    if (warnings_on_ && warnings_ > 0) out_.printf("%d warning(s).", warnings_);
}

void Assembler::asm_copy_stream(FILE* to, FILE* from) {
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(from)) != EOF) std::fputc(c, to);
}

// Takes switches while words begin with '-', and the rest names the source. After L, S or an
// unknown letter the word is skipped to the next blank, so "-Lxyz" equals "-L", whereas -w ends
// right after its letter.
void Assembler::parse_command_line(std::string_view command_line) {
    std::string cmd(command_line);
    const char* p = cmd.c_str();
    while (*p != '\0' && is_blank(*p)) ++p;
    while (*p == '-') {
        ++p;
        if (*p == 'L') {
            listing_ = true;
            while (!is_blank(*p)) ++p;
        } else if (*p == 'S') {
            symtab_ = true;
            while (!is_blank(*p)) ++p;
        } else if (*p == 'w') {
            warnings_on_ = true;
            ++p;
        } else {
            if (warnings_on_) out_.printf("\"\" (0): warning: %s\n", "Unknown Option (ignored) ");
            while (!is_blank(*p)) ++p;
        }
        while (*p != '\0' && is_blank(*p)) ++p;
    }
    if (*p == '"') {
        // quoted by the Windows rules, so that any name reaches the run unchanged
        const std::vector<std::string> words = kit::split_command_line(p);
        source_arg_ = words.empty() ? std::string() : words.front();
        return;
    }
    char path[kMaxPath + 64];  // a longer path stays longer than the limit
    copy_arg(path, p, sizeof path);
    source_arg_ = path;
}

int Assembler::asm_main(std::string_view command_line) {
    asm_init();
    return run(command_line);
}

// asm_init must come first, because it resets the switches and include paths that are set here.
int Assembler::asm_main_with(const DriverSwitches& switches, std::string_view command_line) {
    asm_init();
    switches_ = switches;
    // Decided before the command line is parsed, so a -L there turns the listing on again.
    if (switches_.no_listing) listing_ = false;
    for (const std::string& p : switches_.include_paths) asm_add_include_path(p.c_str());
    return run(command_line);
}

// Carries out one run: the first pass fixes the symbols, the second writes the outputs, and finish
// commits them. It returns 1 without errors and 0 otherwise. The per-run state is reset here, so
// an object can run more than once after asm_init.
int Assembler::run(std::string_view command_line) {
    asm_symtab_init();
    asm_sections_free();
    asm_pp_reset();
    // main_path_ and first_org_path_ may point into this set, so both are set to "" below.
    paths_.clear();
    pass_ = 0;
    errors_ = warnings_ = 0;
    first_org_code_ = false;
    first_org_path_ = "";
    first_org_line_ = 0;
    main_path_ = "";
    source_arg_.clear();
    parse_command_line(command_line);
    reset_pass_state();
    asm_modules_clear();
    try {
        if (source_arg_.empty()) {
            run_error("No source file given", "", 0);
        } else if (open_outputs()) {
            for (const auto& d : cmdline_defines_)
                asm_define_cmdline_symbol(d.first.c_str(), d.second);
            // Lines are kept only for a backend which states that its encoding follows from the
            // text.
            keep_lines_ = backend_.encoding_by_text();
            line_sequence_ = 0;
            kept_.clear();
            kept_text_.clear();
            kept_bytes_.clear();
            while (asm_read_line()) asm_line();
            asm_begin_pass2();
            // Restarted together with kept_next_, so that the second pass numbers its lines like
            // the first and walks kept_ from the beginning.
            line_sequence_ = 0;
            kept_next_ = 0;
            while (asm_read_line()) {
                asm_line();
                asm_list_line();
                // Follows file_line_ while the main file is alone on the stack, so the lines of an
                // include do not disturb it.
                main_lines_ = files_.size() == 1 ? file_line_ : main_lines_;
            }
            // Has to precede finish, so that an open block counts as an error and no load file is
            // written.
            check_open_blocks();
            if (symtab_) asm_list_symbols();
            if (switches_.debug_info && debug_recorder_ != nullptr)
                debug_recorder_->end_pass2(*this);
            finish();
        }
    } catch (const SymbolOverflow&) {
        // The file stack is closed only further down, so the message can still name the line that
        // was reached.
        run_error("(F1010) Symbol table overflow", current_path(), file_line_);
    } catch (const std::bad_alloc&) {
        // The IDEs run this in their own process: the run fails, the window stays.
        run_error("Memory exhausted", current_path(), file_line_);
    }
    keep_lines_ = false;
    // An exception thrown inside encode leaves this set.
    capturing_ = false;
    close_all_files();
    // finish resets outputs_, so only a run that did not complete it gets here with files to drop.
    if (outputs_) asm_remove_outputs();
    summary();
    // The symbol records stay readable until the next run.
    asm_modules_clear();
    return errors_ == 0 ? 1 : 0;
}

// Each call has its own Assembler, so nothing carries over. The work directory is set before
// asm_main, whose asm_init derives the start directory from it. made may be null; otherwise it is
// filled in after a failed run as well.
int asm_run(kit::MessageSink& out, Backend& backend, kit::CpuFamily family,
            const std::string& work_dir, std::string_view command_line,
            const DriverSwitches* switches, AsmRunMade* made) {
    try {
        Assembler as(out, backend, family);
        as.set_work_dir(work_dir);
        const int ok =
            switches ? as.asm_main_with(*switches, command_line) : as.asm_main(command_line);
        if (made != nullptr) *made = {as.srec_file(), as.code_family()};
        return ok;
    } catch (const std::bad_alloc&) {
        // A run that ran out inside reports it with its place (Assembler::run).
        out.print("Error: Memory exhausted\n");
        return 0;
    }
}

}  // namespace kasm

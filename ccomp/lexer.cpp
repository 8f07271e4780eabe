// Reader of preprocessed C: lines, line markers, pragmas, tokens and the source-line store.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "ccomp/ccomp.h"
#include "ccomp/output.h"
#include "ccomp/sld.h"
#include "util/input_file.h"
#include "util/path.h"

namespace ccomp {

namespace {

struct Keyword {
    const char* word;
    int code;
};

// cc_next_token searches this table from the top with an exact, case-sensitive match, so the order
// does not affect the result. Two spellings may share a code, as `far` and `__far` both give 55. A
// word not found here stays T_IDENT.
constexpr Keyword kKeywords[] = {
    {"__asm", 51},    {"__interrupt", 57}, {"__nomangle", 54}, {"__pascal", 52}, {"far", 55},
    {"__far", 55},    {"farseg", 56},      {"__farseg", 56},   {"restrict", 62}, {"inline", 63},
    {"int", 58},      {"char", 65},        {"long", 74},       {"float", 66},    {"double", 67},
    {"return", 83},   {"struct", 68},      {"union", 69},      {"typedef", 80},  {"enum", 70},
    {"static", 81},   {"auto", 77},        {"sizeof", 84},     {"do", 90},       {"if", 87},
    {"else", 88},     {"for", 89},         {"switch", 92},     {"while", 91},    {"short", 75},
    {"extern", 78},   {"case", 93},        {"goto", 82},       {"default", 94},  {"register", 79},
    {"unsigned", 76}, {"break", 85},       {"continue", 86},   {"void", 64},     {"signed", 73},
    {"const", 71},    {"volatile", 72},
};
// A changed table stops the build until this count is changed with it, so an entry cannot get lost
// unnoticed.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 42);

// A row fits a constant when the constant has every flag in `bits` and its value, taken as
// unsigned, is at least `lowest`. Flags the row does not name are ignored.
struct ConstantType {
    uint32_t lowest;
    int bits;
    int token;
};

// Single bits, so read_number can combine them: B_RADIX marks a hex or octal constant, B_U and B_L
// its suffixes, and B_SHORT is set from opt.short_int.
enum : int { B_RADIX = 1, B_U = 2, B_L = 4, B_SHORT = 8 };

// The first fitting row wins, so stricter rows must stay above looser ones. With B_SHORT set,
// 0x9000 passes the first six rows and takes {0x8000, B_RADIX | B_SHORT} for 95. Decimal 36864 is
// the same value without B_RADIX, so it falls to the next row and gets 2, while 100 gets 1 from
// {0, B_SHORT}. The last row fits everything.
constexpr ConstantType kConstantTypes[10] = {
    {0, B_U | B_L, 96},
    {0x80000000u, 0, 96},
    {0x10000, B_U, 96},
    {0, B_L, 2},
    {0x10000, 0, 2},
    {0, B_U | B_SHORT, 95},
    {0x8000, B_RADIX | B_SHORT, 95},
    {0x8000, 0, 2},
    {0, B_SHORT, 1},
    {0, 0, 2},
};

bool is_ident_start(int ch) { return std::isalpha(ch) || ch == '_' || ch == '$'; }
bool is_ident_char(int ch) { return std::isalnum(ch) || ch == '_' || ch == '$'; }
// A newline counts as a blank, which lets cc_skip_blanks run on into following lines. Other
// control characters, such as a form feed, do not, and end up as illegal characters in
// cc_next_token.
bool is_blank(int ch) { return ch == ' ' || ch == '\t' || ch == '\n'; }

// A space is given as 0x20 rather than as itself, since it would be invisible in a message.
std::string printable_char(int ch) {
    if (ch > 32 && ch < 127) return std::string(1, static_cast<char>(ch));
    return kit::format("0x%2.2X", ch & 0xFF);
}

// Messages found while scanning a token belong to the line being read.
void lex_error(Cc& c, int n, const char* arg = nullptr) {
    // report_line otherwise still holds the line where the previous token was finished, and it is
    // put back so that only this message is affected.
    int saved = c.report_line;
    c.report_line = c.input_line;
    if (arg)
        cc_error_args(c, n, arg);
    else
        cc_error(c, n);
    c.report_line = saved;
}

bool is_pseudo_file(const std::string& name) {
    // The length test must come first, because front() and back() are undefined on an empty
    // string.
    return name.size() >= 2 && name.front() == '<' && name.back() == '>';
}

// Where the last character read ended (for token ends).
struct Mark {
    int line, col;
};

// Where the line number of a line marker ("# 12 ..." or "#line 12 ...") starts in `l`, or npos
// when the line is none.
size_t marker_number_at(std::string_view l) {
    // Leading control characters and bytes from 0x80 up are passed over just as cc_read_line does,
    // so both agree on which lines begin with '#'.
    size_t i = 0;
    while (i < l.size() &&
           (static_cast<unsigned char>(l[i]) <= 32 || static_cast<unsigned char>(l[i]) >= 0x80))
        ++i;
    if (i >= l.size() || l[i] != '#') return std::string_view::npos;
    ++i;
    auto blanks = [&] {
        while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    };
    auto digit = [&] { return i < l.size() && std::isdigit(static_cast<unsigned char>(l[i])); };
    blanks();
    if (digit()) return i;
    if (l.substr(i, 4) != "line" ||
        (i + 4 < l.size() && is_ident_char(static_cast<unsigned char>(l[i + 4]))))
        return std::string_view::npos;
    i += 4;
    blanks();
    return digit() ? i : std::string_view::npos;
}

// The file a marker names after its line number at `i`, as the source-line store keeps it; empty
// when it names none (or one too long). A pseudo-file ("<built-in>") is returned as it is.
std::string marker_file(const Cc& c, std::string_view l, size_t i, bool* pseudo) {
    *pseudo = false;
    // The first quote after the number starts the name, and the next quote or the line's end
    // finishes it. Escapes are not interpreted, and flags after the closing quote are ignored.
    size_t q = l.find('"', i);
    if (q == std::string_view::npos) return {};
    size_t e = q + 1;
    while (e < l.size() && l[e] != '"' && l[e] != '\n') ++e;
    std::string name(l.substr(q + 1, e - q - 1));
    // Pseudo names must leave before the path functions below, which would treat them as file
    // names.
    if (is_pseudo_file(name)) {
        *pseudo = true;
        return name;
    }
    // A name with a leading dot is made absolute before it is put in canonical form. Names are
    // compared as strings by the store, so each file needs one spelling.
    if (!name.empty() && name[0] == '.') name = cc_abs_source_path(c, name);
    name = cc_canonical_path(c, name);
    if (!kit::path_fits(name.size())) return {};
    return name;
}

// The path by which the store opens the file it keeps as `name`.
std::string source_path(const Cc& c, const std::string& name) {
    // A stored name that starts with a dot is relative to the current directory, so that directory
    // is put in front for opening. The stored name itself stays unchanged.
    return name[0] == '.' ? cc_current_dir(c) + "/" + name : name;
}

// Applies a marker whose number starts at `i`: it sets the line count, then switches the current
// source if another file is named. A marker without a usable name changes the count alone.
void line_marker(Cc& c, size_t i) {
    const std::string& l = c.line;
    int64_t n = 0;
    while (i < l.size() && std::isdigit(static_cast<unsigned char>(l[i]))) {
        // Digits are dropped once n reaches 100000000, so n ends at 999999999 at most and fits an
        // int.
        if (n < 100000000) n = n * 10 + (l[i] - '0');
        ++i;
    }
    // The marker gives the number of the line after it, and cc_read_line adds one before it hands
    // out a line. After "# 12" this holds 11, and the next code line becomes 12.
    c.input_line = static_cast<int>(n) - 1;
    bool pseudo = false;
    std::string name = marker_file(c, l, i, &pseudo);
    if (pseudo) {
        // "<built-in>", "<command-line>", "<stdin>": names, not files.
        c.source_name = name;
        // Without a current source, cc_find_source_line fails for these lines instead of showing
        // text from the previous file. Because source_name was changed too, a marker that returns
        // to the real file is not taken for a repeat and selects its source again.
        c.cur_source = nullptr;
        return;
    }
    if (name.empty()) return;
    if (name == c.source_name) return;
    if (!c.first_file) {
        // The output's FILE directive and the debug module name come from the first file.
        c.first_file = true;
        c.first_file_name = name;
        cc_out_file_directive(c, name);
        cc_sld_module_name(c, name);
    }
    c.source_name = name;
    cc_load_source_lines(c, name);
}

}  // namespace

// Lists the files that the markers in `input` name, as paths to open, each once and in order of
// first appearance. It uses the same marker parsing as cc_read_line but leaves `c` untouched and
// opens nothing.
std::vector<std::string> cc_marker_files(const Cc& c, std::string_view input) {
    std::vector<std::string> files;
    for (size_t at = 0; at < input.size();) {
        size_t nl = input.find('\n', at);
        // A last line without a newline ends at the input's end; `at` then lands one past it,
        // which stops the loop.
        if (nl == std::string_view::npos) nl = input.size();
        const std::string_view l = input.substr(at, nl - at);
        at = nl + 1;
        const size_t i = marker_number_at(l);
        if (i == std::string_view::npos) continue;
        bool pseudo = false;
        const std::string name = marker_file(c, l, i, &pseudo);
        if (pseudo || name.empty()) continue;
        std::string path = source_path(c, name);
        if (std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(std::move(path));
    }
    return files;
}

// Makes `name` the current source and adds it to the store on first use. An empty name leaves the
// current source as it was, and a file that cannot be opened ends the run with code 2.
void cc_load_source_lines(Cc& c, const std::string& name) {
    if (name.empty()) return;
    // Reusing the entry keeps the line index already built and gives positions from the same file
    // the same SourceText pointer.
    for (SourceText* t : c.sources)
        if (t->name == name) {
            c.cur_source = t;
            return;
        }
    const std::string path = source_path(c, name);
    // Only whether it can be read: its lines are read when they are written.
    FILE* f = kit::open_input(path);
    if (!f) {
        cc_error_args(c, M_CANT_OPEN_INPUT, name.c_str());
        // This relies on cc_exit not returning, since `f` is null here.
        cc_exit(c, 2);
    }
    std::fclose(f);
    auto t = std::make_unique<SourceText>();
    t->name = name;
    t->path = path;
    // The store holds plain pointers to separately allocated entries. cc_make_position copies such
    // a pointer into positions, so an entry must live as long as the positions that refer to it.
    c.sources.push_back(t.release());
    c.cur_source = c.sources.back();
}

namespace {

// Bytes of a file read at a time, for line starts and for lines.
constexpr uint32_t kReadChunk = 1 << 16;

}  // namespace

// Reads the next chunk of the file and appends the offsets of the lines that start in it to
// starts_. Returns false once nothing more can be read. The file is reopened for each chunk, so no
// handle stays open between calls.
bool SourceText::index_more() const {
    if (complete_) return false;
    char buf[kReadChunk];
    size_t got = 0;
    if (FILE* f = kit::open_input(path)) {
        // Reading resumes at indexed_, the number of bytes already examined.
        if (std::fseek(f, static_cast<long>(indexed_), SEEK_SET) == 0)
            got = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
    }
    // Offsets are 32 bits: what lies beyond 4 GB has no lines.
    got = static_cast<size_t>(std::min<uint64_t>(got, UINT32_MAX - indexed_));
    for (size_t i = 0; i < got; ++i) {
        // A line is recorded at its first byte, not after a newline, so a final newline does not
        // create an extra empty line: "a\nbc\n" gives starts 0 and 2. line_open_ survives between
        // calls, so a line that crosses a chunk border is recorded once.
        if (!line_open_) starts_.push_back(static_cast<uint32_t>(indexed_ + i));
        line_open_ = buf[i] != '\n';
    }
    indexed_ += got;
    // An empty read is the end of the file. A failed open or seek also leaves `got` at zero and so
    // ends the index for good.
    complete_ = got == 0;
    return !complete_;
}

// Lines count from 1. The file is indexed only as far as needed to answer, so asking for an early
// line of a large file stays cheap.
bool SourceText::has_line(int n) const {
    if (n < 1) return false;
    while (starts_.size() < static_cast<size_t>(n) && index_more()) {
    }
    return starts_.size() >= static_cast<size_t>(n);
}

// Returns line `n` without its line end, or an empty view when there is no such line or it cannot
// be read. The view points into line_, so the next call on the same SourceText overwrites it.
std::string_view SourceText::line(int n) const {
    line_.clear();
    if (!has_line(n)) return line_;
    has_line(n + 1);  // where the line ends
    const uint32_t from = starts_[static_cast<size_t>(n) - 1];
    const uint32_t to = static_cast<size_t>(n) < starts_.size()
                            ? starts_[static_cast<size_t>(n)] - 1
                            : static_cast<uint32_t>(indexed_);
    if (from < window_at_ || to > window_at_ + window_.size()) {
        // The next lines are mostly asked for next: a window of the file from this line on.
        const uint32_t want = std::max(to - from, kReadChunk);
        window_.clear();
        window_at_ = from;
        if (FILE* f = kit::open_input(path)) {
            window_.resize(want);
            const bool placed = std::fseek(f, static_cast<long>(from), SEEK_SET) == 0;
            // The window shrinks to what was really read, so a failed or short read fails the
            // range test below and gives an empty line instead of padding.
            window_.resize(placed ? std::fread(window_.data(), 1, want, f) : 0);
            std::fclose(f);
        }
    }
    if (from >= window_at_ && to <= window_at_ + window_.size())
        line_.assign(window_, from - window_at_, to - from);
    if (!line_.empty() && line_.back() == '\n') line_.pop_back();  // the last line's end
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();  // a CR LF line end
    return line_;
}

SourceText* cc_current_source_text(Cc& c) { return c.cur_source; }

// Returns false and leaves `out` alone when there is no source or no such line. On success the
// view lasts until the next line is fetched from the same text.
bool cc_find_source_line(const SourceText* text, int line, std::string_view* out) {
    if (!text || !text->has_line(line)) return false;
    *out = text->line(line);
    return true;
}

// Returns null when the line is not available. The pointer has the same short life as the view it
// comes from, so copy the text before asking for another line.
const char* cc_source_line_text(Cc& c, int line) {
    std::string_view l;
    if (!cc_find_source_line(c.cur_source, line, &l)) return nullptr;
    return l.data();  // the line's own store ends it with a 0
}

// Finds the next `ch` without consuming input, and stores its line and 1-based column in `result`.
// It looks through the unread rest of the current line first, then through the lines of the source
// file itself, not the preprocessed input. This is a plain text search, so a match inside a
// comment or string counts. On 0, `result` is unchanged.
int cc_find_char_position(Cc& c, int ch, int result[2]) {
    size_t p = c.line.find(static_cast<char>(ch), c.line_pos);
    if (p != std::string::npos) {
        result[0] = c.input_line;
        result[1] = static_cast<int>(p) + 1;
        return 1;
    }
    for (int n = c.input_line + 1;; ++n) {
        std::string_view l;
        if (!cc_find_source_line(c.cur_source, n, &l)) return 0;
        size_t q = l.find(static_cast<char>(ch));
        if (q != std::string::npos) {
            result[0] = n;
            result[1] = static_cast<int>(q) + 1;
            return 1;
        }
    }
}

int cc_read_line(Cc& c) {
    for (;;) {
        if (c.input_pos >= c.input.size()) {
            c.at_eof = true;
            return 1;
        }
        size_t nl = c.input.find('\n', c.input_pos);
        size_t end = nl == std::string::npos ? c.input.size() : nl;
        c.line.assign(c.input, c.input_pos, end - c.input_pos);
        c.input_pos = nl == std::string::npos ? c.input.size() : nl + 1;
        if (!c.line.empty() && c.line.back() == '\r') c.line.pop_back();
        // The newline is added even when the input's last line has none. The scanner depends on it
        // to end tokens, and it makes c.line non-empty for every line handed out.
        c.line += '\n';
        c.line_pos = 0;
        c.column = 0;
        size_t i = 0;
        while (i < c.line.size() && (static_cast<unsigned char>(c.line[i]) <= 32 ||
                                     static_cast<unsigned char>(c.line[i]) >= 0x80))
            ++i;
        if (i >= c.line.size() || c.line[i] != '#') {
            // Blank lines are handed out and counted too, otherwise later line numbers would drift
            // from the source.
            ++c.input_line;
            return 0;
        }
        if (const size_t number = marker_number_at(c.line); number != std::string::npos) {
            line_marker(c, number);
            continue;
        }
        ++i;
        while (i < c.line.size() && (c.line[i] == ' ' || c.line[i] == '\t')) ++i;
        std::string word;
        while (i < c.line.size() && is_ident_char(static_cast<unsigned char>(c.line[i]))) {
            // Characters past 128 are consumed but not kept, so an overlong word is still passed
            // over whole.
            if (word.size() < 128) word += c.line[i];
            ++i;
        }
        if (word == "pragma") {
            ++c.input_line;
            c.report_line = c.input_line;
            if (c.inside_function > 0) {
                cc_error(c, M_UNKNOWN_DIRECTIVE);
            } else {
                while (i < c.line.size() && (c.line[i] == ' ' || c.line[i] == '\t')) ++i;
                cc_pragma(c, c.line.substr(i));
            }
            continue;
        }
        cc_error(c, M_UNKNOWN_DIRECTIVE);  // "#line" without a number among them
    }
}

void cc_pragma(Cc& c, const std::string& rest) {
    size_t i = 0;
    // Takes the next word from `rest`, or an empty string if something other than an identifier
    // character comes next. A name written with a leading dot or parenthesis is therefore reported
    // as illegal.
    auto word = [&]() {
        std::string w;
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
        while (i < rest.size() && is_ident_char(static_cast<unsigned char>(rest[i]))) {
            if (w.size() < 128) w += rest[i];
            ++i;
        }
        return w;
    };
    auto upper = [](std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    std::string name = upper(word());
    // Selects the segment to set and also indexes `defaults` below, so the two must keep the same
    // order: code, data, read-only data, bss.
    int kind;
    if (name == "TEXT" || name == "CODE_SEG" || name == "CODE_SECTION")
        kind = 0;
    else if (name == "DATA" || name == "DATA_SEG" || name == "DATA_SECTION")
        kind = 1;
    else if (name == "CDATA" || name == "CONST_SEG" || name == "CONST_SECTION")
        kind = 2;
    else if (name == "BSS" || name == "STRING_SEG" || name == "STRING_SECTION")
        kind = 3;
    else {
        cc_error(c, M_UNRECOGNISED_PRAGMA_IGNORED);
        return;
    }
    std::string seg = word();
    if (seg.empty()) {
        cc_error(c, M_ILLEGAL_SEGMENT_NAME_PRAGMA);
        return;
    }
    std::string useg = upper(seg);
    if (useg == "NEAR" || useg == "FAR") {
        if (kind != 0) {
            cc_error(c, M_NEAR_FAR_SEGMENT_NAMES);
            return;
        }
        std::string target = word();
        if (target.empty()) {
            cc_error(c, M_ILLEGAL_SEGMENT_NAME_PRAGMA);
            return;
        }
        // "default" is refused after NEAR or FAR, because the default names below are looked up
        // for the plain form only.
        if (target == "default") {
            cc_error(c, M_NEAR_FAR_SEGMENT_NAMES);
            return;
        }
        if (useg == "NEAR") {
            c.seg.code = target;
            c.seg.current = SEG_CODE;
            c.far_code_pragma = false;
        } else {
            c.seg.far_code = target;
            c.seg.current = SEG_FAR_CODE;
            c.far_code_pragma = true;
        }
        return;
    }
    static const char* const defaults[4] = {"text", "data", "rodata", "bss"};
    if (seg == "default") seg = defaults[kind];
    // Only the code case also changes seg.current and far_code_pragma; the other three just rename
    // their segment.
    switch (kind) {
        case 0:
            c.seg.code = seg;
            c.seg.current = SEG_CODE;
            c.far_code_pragma = false;
            break;
        case 1:
            c.seg.data = seg;
            break;
        case 2:
            c.seg.rodata = seg;
            break;
        default:
            c.seg.bss = seg;
            break;
    }
}

// Moves to the next character, going on to new lines as needed. Afterwards c.ch is between 0 and
// 0x7F, or -1 at the end of the input, where it stays on further calls.
void cc_read_char(Cc& c) {
    for (;;) {
        if (c.at_eof) {
            c.ch = -1;
            return;
        }
        while (c.line_pos >= c.line.size()) {
            if (cc_read_line(c)) {
                c.ch = -1;
                return;
            }
        }
        c.ch = static_cast<unsigned char>(c.line[c.line_pos++]);
        // Dropped bytes are counted as well, which keeps the column equal to line_pos, so it can
        // be used to cut text out of c.line.
        ++c.column;
        if (c.ch >= 0x80) {
            // Bytes from 0x80 up are dropped (0xFF too: it must not end the input).
            if (c.in_comment == 0) lex_error(c, 25, kit::format("0x%2.2X", c.ch).c_str());
            continue;
        }
        return;
    }
}

void cc_skip_blanks(Cc& c) {
    while (is_blank(c.ch)) cc_read_char(c);
}

namespace {

// Line and end column of the character just consumed (read before advancing).
void advance(Cc& c, Mark& m) {
    // The position must be saved before cc_read_char, which may load a new line and so change both
    // input_line and column.
    m.line = c.input_line;
    m.col = c.column;
    cc_read_char(c);
}

// Reads one escape and returns its value, leaving c.ch on the character after it. `newline` is set
// for a backslash at the end of a line, which a string leaves out altogether.
int read_escape(Cc& c, Mark& m, bool& newline) {
    newline = false;
    // c.ch is the backslash
    advance(c, m);
    int ch = c.ch;
    if (ch >= '0' && ch <= '7') {
        int v = 0;
        for (int k = 0; k < 3 && c.ch >= '0' && c.ch <= '7'; ++k) {
            v = v * 8 + (c.ch - '0');
            advance(c, m);
        }
        // The value is sign-extended from 8 bits, as for a signed char: \101 gives 65, but \377
        // gives -1.
        return static_cast<int8_t>(v & 0xFF);
    }
    if (ch == 'x') {
        advance(c, m);
        int v = 0, k = 0;
        // At most two digits are taken, so in "\x414" the escape is 0x41 and the last 4 is an
        // ordinary character.
        for (; k < 2 && std::isxdigit(c.ch); ++k) {
            v = v * 16 + (std::isdigit(c.ch) ? c.ch - '0' : (std::tolower(c.ch) - 'a' + 10));
            advance(c, m);
        }
        if (k == 0) lex_error(c, 111);
        return static_cast<int8_t>(v & 0xFF);
    }
    if (ch == '\n') {
        advance(c, m);
        newline = true;
        return 0;
    }
    // The end of the input is left for the caller, which then misses its closing quote and reports
    // that.
    if (ch == -1) return 0;
    advance(c, m);
    switch (ch) {
        case '"':
        case '\'':
        case '\\':
            return ch;
        case 'a':
            return 7;
        case 'b':
            return 8;
        case 'f':
            return 12;
        case 'n':
            return 10;
        case 'r':
            return 13;
        case 't':
            return 9;
        case 'v':
            return 11;
        default:
            break;
    }
    lex_error(c, 102, printable_char(ch).c_str());
    // After the message, an unknown escape stands for the character itself.
    return ch;
}

// The digits after a decimal point, added to d and to the constant's text.
double read_fraction(Cc& c, Mark& m, double d, std::string& text) {
    // `d` gathers rounding errors digit by digit, so it serves only as the fallback; `text` keeps
    // the digits exactly for decimal_value.
    double scale = 0.1;
    text += '.';
    while (std::isdigit(c.ch)) {
        d += (c.ch - '0') * scale;
        text += static_cast<char>(c.ch);
        scale /= 10;
        advance(c, m);
    }
    return d;
}

// An exponent from its 'e' on, applied to d; one of 1500 or more is an error and leaves d.
double read_exponent(Cc& c, Mark& m, double d, std::string& text) {
    advance(c, m);
    bool neg = false;
    if (c.ch == '+' || c.ch == '-') {
        neg = c.ch == '-';
        advance(c, m);
    }
    int e = 0;
    while (std::isdigit(c.ch)) {
        // Stops growing at six digits, which cannot overflow yet is far above the limit of 1500.
        if (e < 100000) e = e * 10 + (c.ch - '0');
        advance(c, m);
    }
    // The exponent is written back as a number, so one without digits becomes "e0" and the text
    // can still be parsed.
    text += (neg ? "e-" : "e") + std::to_string(e);
    if (e >= 1500)
        lex_error(c, 22);
    else
        for (int k = 0; k < e; ++k) d = neg ? d / 10 : d * 10;
    return d;
}

// A floating constant's value: its text rounded once to the nearest float (ties to even), as the
// target holds float and double; `approx` (the digits accumulated) where that is out of range.
double decimal_value(const std::string& text, double approx) {
    float f = 0;
    // An out-of-range value fails here, which includes a rejected exponent of 1500 or more since
    // it stays in the text. Then `approx` is rounded instead.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
    if (ec == std::errc() && end == text.data() + text.size()) return f;
    return cc_round_float(approx);
}

// Reads a constant that starts with a digit and sets tok with ival or fval. The type of an integer
// comes from its value, radix and suffixes through kConstantTypes.
void read_number(Cc& c, Mark& m) {
    uint32_t v = 0;
    int bits = 0;
    bool is_float = false;
    double d = 0;
    // The leading "0" stands in for a zero consumed below and is harmless before other digits:
    // 12.5 is gathered as "012.5".
    std::string text = "0";
    if (c.ch == '0') {
        advance(c, m);
        if (c.ch == 'x' || c.ch == 'X') {
            advance(c, m);
            while (std::isxdigit(c.ch)) {
                v = v * 16 + static_cast<uint32_t>(
                                 std::isdigit(c.ch) ? c.ch - '0' : std::tolower(c.ch) - 'a' + 10);
                advance(c, m);
            }
            bits |= B_RADIX;
            goto suffix;
        }
        // A zero followed by a point or an exponent is not octal; it goes on to the decimal loop,
        // so 0.5 and 0e1 are floating constants.
        if (c.ch != '.' && c.ch != 'e' && c.ch != 'E') {
            while (c.ch >= '0' && c.ch <= '7') {
                v = v * 8 + static_cast<uint32_t>(c.ch - '0');
                advance(c, m);
            }
            bits |= B_RADIX;
            goto suffix;
        }
    }
    while (std::isdigit(c.ch)) {
        v = v * 10 + static_cast<uint32_t>(c.ch - '0');
        // Whether the constant is floating is known only after its digits, so the integer and
        // floating values are built side by side. `v` wraps modulo 2^32.
        d = d * 10 + (c.ch - '0');
        text += static_cast<char>(c.ch);
        advance(c, m);
    }
    if (c.ch == '.') {
        is_float = true;
        advance(c, m);
        d = read_fraction(c, m, d, text);
    }
    if (c.ch == 'e' || c.ch == 'E') {
        is_float = true;
        d = read_exponent(c, m, d, text);
    }
    if (is_float) {
        // One suffix letter is consumed but has no effect on the value or the token.
        if (c.ch == 'F' || c.ch == 'L' || c.ch == 'f' || c.ch == 'l') advance(c, m);
        c.fval = decimal_value(text, d);
        c.tok = T_FCONST;
        return;
    }
suffix:
    // U and L are each accepted once, in either order; a repeated letter ends the constant.
    for (;;) {
        if ((c.ch == 'L' || c.ch == 'l') && !(bits & B_L)) {
            bits |= B_L;
        } else if ((c.ch == 'U' || c.ch == 'u') && !(bits & B_U)) {
            bits |= B_U;
        } else {
            break;
        }
        advance(c, m);
    }
    if (c.opt.short_int) bits |= B_SHORT;
    // The 32 bits are kept and reread as signed, so 0xFFFFFFFF is stored as -1; the token code
    // carries the difference in type.
    c.ival = static_cast<int32_t>(v);
    c.fval = static_cast<double>(c.ival);
    c.tok = 2;
    for (const ConstantType& row : kConstantTypes)
        if ((bits & row.bits) == row.bits && row.lowest <= v) {
            c.tok = row.token;
            break;
        }
}

// Two- and three-character operators.
int read_operator(Cc& c, Mark& m) {
    int ch = c.ch;
    advance(c, m);
    auto next_is = [&](int want) {
        if (c.ch != want) return false;
        advance(c, m);
        return true;
    };
    switch (ch) {
        case '+':
            return next_is('=') ? T_ADDASG : next_is('+') ? T_INC : T_PLUS;
        case '-':
            if (next_is('>')) return T_ARROW;
            return next_is('=') ? T_SUBASG : next_is('-') ? T_DEC : T_MINUS;
        case '*':
            return next_is('=') ? T_MULASG : T_STAR;
        case '/':
            return next_is('=') ? T_DIVASG : T_SLASH;
        case '%':
            return next_is('=') ? T_MODASG : T_PERCENT;
        case '^':
            return next_is('=') ? T_XORASG : T_CARET;
        case '<':
            if (next_is('<')) return next_is('=') ? T_SHLASG : T_SHL;
            return next_is('=') ? T_LE : T_LT;
        case '>':
            if (next_is('>')) return next_is('=') ? T_SHRASG : T_SHR;
            return next_is('=') ? T_GE : T_GT;
        case '=':
            return next_is('=') ? T_EQ : T_ASSIGN;
        case '!':
            return next_is('=') ? T_NE : T_NOT;
        case '&':
            return next_is('&') ? T_ANDAND : next_is('=') ? T_ANDASG : T_AND;
        case '|':
            return next_is('|') ? T_OROR : next_is('=') ? T_ORASG : T_OR;
        case '?':
            return T_QUEST;
        case '~':
            return T_TILDE;
        case ',':
            return T_COMMA;
        case ':':
            return T_COLON;
        case ';':
            return T_SEMI;
        case '[':
            return T_LBRACK;
        case ']':
            return T_RBRACK;
        case '{':
            return T_LBRACE;
        case '}':
            return T_RBRACE;
        case '(':
            return T_LPAREN;
        case ')':
            return T_RPAREN;
        case '.':
            return T_DOT;
        default:
            // The character has been consumed even so, which lets cc_next_token report it and go
            // on without looping on it.
            return 0;
    }
}

}  // namespace

// Reads the next token into tok, tok_text, the value fields and the position fields. c.ch is
// always one character ahead: it holds the first character after the token on return, and the next
// call starts from it. Comments and illegal characters produce no token and send the loop round
// again.
void cc_next_token(Cc& c) {
    Mark m{c.input_line, c.column};
    for (;;) {
        cc_skip_blanks(c);
        c.tok_line0 = c.input_line;
        // column counts from 1 and token starts count from 0. The end column saved from `m` is
        // that of the last character counted from 1, which is also the offset just past it.
        c.tok_col0 = c.column > 0 ? c.column - 1 : 0;
        c.tok_text.clear();
        if (c.ch == -1) {
            c.tok = T_EOF;
            m = Mark{c.input_line, c.column};
            break;
        }
        // line_pos is already past c.ch, so the token's first character lies one before it.
        size_t start_pos = c.line_pos > 0 ? c.line_pos - 1 : 0;
        int start_line = c.input_line;
        // Every line ends in "\n", so a token never runs past the line it started in.
        auto raw_text = [&]() {
            if (m.line == start_line && static_cast<size_t>(m.col) > start_pos &&
                static_cast<size_t>(m.col) <= c.line.size())
                c.tok_text.assign(c.line, start_pos, static_cast<size_t>(m.col) - start_pos);
        };
        // The character after a point is inspected in c.line without being read, so a point with
        // no digit behind it can still become T_DOT.
        if (std::isdigit(c.ch) || (c.ch == '.' && c.line_pos < c.line.size() &&
                                   std::isdigit(static_cast<unsigned char>(c.line[c.line_pos])))) {
            if (c.ch == '.') {
                // A fraction without an integer part.
                advance(c, m);
                std::string text = "0";
                double d = read_fraction(c, m, 0, text);
                if (c.ch == 'e' || c.ch == 'E') d = read_exponent(c, m, d, text);
                c.fval = decimal_value(text, d);
                c.tok = T_FCONST;
            } else {
                read_number(c, m);
            }
            raw_text();
            break;
        }
        if (is_ident_start(c.ch)) {
            while (is_ident_char(c.ch)) {
                c.tok_text += static_cast<char>(c.ch);
                advance(c, m);
            }
            c.tok = T_IDENT;
            for (const Keyword& k : kKeywords)
                if (c.tok_text == k.word) {
                    c.tok = k.code;
                    break;
                }
            break;
        }
        if (c.ch == '/' && c.line_pos < c.line.size() && c.line[c.line_pos] == '*') {
            int start = c.input_line;
            // Set before the comment is read, so that cc_read_char drops bytes from 0x80 up inside
            // it without a message.
            ++c.in_comment;
            advance(c, m);
            advance(c, m);
            bool closed = false;
            while (c.ch != -1) {
                if (c.ch == '*') {
                    advance(c, m);
                    if (c.ch == '/') {
                        advance(c, m);
                        closed = true;
                        break;
                    }
                    continue;
                }
                advance(c, m);
            }
            --c.in_comment;
            // The message goes to the line where the comment began, as the end of the input says
            // nothing about its place.
            if (!closed) cc_error_at_line(c, start, M_UNEXPECTED_END_FILE_COMMENT, start);
            continue;
        }
        if (c.ch == '\'') {
            advance(c, m);
            int v = 0;
            if (c.ch == '\\') {
                bool nl;
                v = read_escape(c, m, nl);
            } else if (c.ch != '\n' && c.ch != -1) {
                v = c.ch;
                advance(c, m);
            }
            if (c.ch == '\'')
                advance(c, m);
            else
                lex_error(c, 9);
            c.ival = v;
            c.fval = v;
            c.tok = T_ICONST;
            raw_text();
            break;
        }
        if (c.ch == '"') {
            std::string s;
            // Each round reads one literal, and literals separated only by blanks are joined: "ab"
            // "cd" gives one token with the text abcd and str_len 4. The blanks may include line
            // ends.
            for (;;) {
                advance(c, m);  // the opening quote
                for (;;) {
                    if (c.ch == '"') {
                        advance(c, m);
                        break;
                    }
                    // An unclosed string ends at its line's end and keeps the text so far, so the
                    // error does not spread to the next line.
                    if (c.ch == '\n' || c.ch == -1) {
                        lex_error(c, 50);
                        break;
                    }
                    if (c.ch == '\\') {
                        bool nl;
                        int v = read_escape(c, m, nl);
                        if (!nl) s += static_cast<char>(v);
                        continue;
                    }
                    s += static_cast<char>(c.ch);
                    advance(c, m);
                }
                Mark end = m;
                cc_skip_blanks(c);
                m = end;
                if (c.ch != '"') break;
            }
            // Unlike the other tokens, a string stores its decoded contents without quotes. These
            // may contain zero bytes, so str_len gives the true length.
            c.tok_text = s;
            c.str_len = static_cast<int>(s.size());
            c.tok = T_STRING;
            break;
        }
        int start_col = c.column;
        int ch = c.ch;
        int op = read_operator(c, m);
        if (op) {
            c.tok = op;
            raw_text();
            if (op == T_RPAREN || op == T_SEMI || op == T_LBRACE || op == T_RBRACE) {
                // The latest position of each of these four tokens is remembered as line and
                // 1-based column, and is overwritten by the next one of its kind.
                int* slot = op == T_RPAREN   ? c.pos_rparen
                            : op == T_SEMI   ? c.pos_semi
                            : op == T_LBRACE ? c.pos_lbrace
                                             : c.pos_rbrace;
                slot[0] = c.tok_line0;
                slot[1] = start_col;
            }
            break;
        }
        lex_error(c, 25, printable_char(ch).c_str());
    }
    c.tok_line1 = m.line;
    c.tok_col1 = m.col;
    c.report_line = c.input_line;
}

namespace {

// Calls `visit` with each character of the code after the current token, leaving out line
// markers, comments and the insides of string and character constants, until it returns true.
template <typename Visit>
void scan_code_ahead(const Cc& c, Visit visit) {
    enum { CODE, MARKER, LINE_COMMENT, BLOCK_COMMENT, QUOTED } state = CODE;
    // The scan begins in the middle of a line, so a '#' counts as a directive only after the first
    // newline.
    bool at_line_start = false, escaped = false;
    char quote = 0, prev = 0;
    auto scan = [&](const std::string& text, size_t from) {
        for (size_t i = from; i < text.size(); ++i) {
            const char ch = text[i];
            const char before = prev;
            prev = ch;
            switch (state) {
                case MARKER:
                case LINE_COMMENT:
                    if (ch == '\n') state = CODE, at_line_start = true;
                    continue;
                case BLOCK_COMMENT:
                    // Clearing `prev` keeps the closing slash from pairing with a following star
                    // or slash as a new comment.
                    if (before == '*' && ch == '/') state = CODE, prev = 0;
                    continue;
                case QUOTED:
                    if (escaped)
                        escaped = false;
                    else if (ch == '\\')
                        escaped = true;
                    else if (ch == quote || ch == '\n')
                        state = CODE;
                    continue;
                case CODE:
                    break;
            }
            if (ch == '\n') {
                at_line_start = true;
                continue;
            }
            if (at_line_start && ch == '#') {
                state = MARKER;
                continue;
            }
            if (ch != ' ' && ch != '\t') at_line_start = false;
            if (before == '/' && (ch == '/' || ch == '*')) {
                state = ch == '/' ? LINE_COMMENT : BLOCK_COMMENT;
                prev = 0;
                continue;
            }
            if (ch == '"' || ch == '\'') {
                state = QUOTED;
                quote = ch;
                continue;
            }
            if (visit(ch)) return true;
        }
        return false;
    };
    // The state variables live outside `scan`, so a comment still open at the end of the line
    // continues into the input.
    if (!scan(c.line, c.line_pos)) scan(c.input, c.input_pos);
}

}  // namespace

// Decides by the first ';', '=', '{' or '}' ahead: only a '{' with a '(' before it means a
// definition. The text "f(int a) {" gives true, while "f(int a);" and "s {" give false, as does
// reaching the end of the input.
bool cc_definition_follows(const Cc& c) {
    bool paren = false, definition = false;
    scan_code_ahead(c, [&](char ch) {
        if (ch == '(') paren = true;
        if (ch != ';' && ch != '=' && ch != '}' && ch != '{') return false;
        definition = ch == '{' && paren;
        return true;
    });
    return definition;
}

// Tells whether the `open` blocks already entered are all closed in the text ahead. With open at
// 2, "{ } } }" counts 3, 2, 1, 0 and gives true; input that ends earlier gives false.
bool cc_blocks_close_ahead(const Cc& c, int open) {
    bool closed = open <= 0;
    scan_code_ahead(c, [&](char ch) {
        if (ch == '{') ++open;
        if (ch == '}' && --open == 0) closed = true;
        return closed;
    });
    return closed;
}

// Skips to the ')' that closes a parenthesis already consumed, and leaves it as the current token.
// In "a, (b))" the first ')' only brings depth back to 0 and the second stops the loop. A
// semicolon, brace or end of input stops it at any depth, so an unclosed list does not swallow the
// following code.
void cc_skip_to_rparen(Cc& c) {
    for (int depth = 0; c.tok != T_EOF && c.tok != T_SEMI && c.tok != T_LBRACE &&
                        c.tok != T_RBRACE && (c.tok != T_RPAREN || depth > 0);
         cc_next_token(c)) {
        if (c.tok == T_LPAREN) ++depth;
        if (c.tok == T_RPAREN) --depth;
    }
}

// Consumes `token` if it is current. On a mismatch the current token stays after the message, so a
// caller that loops must move on by itself.
void cc_expect(Cc& c, int token) {
    if (c.tok == token) {
        cc_next_token(c);
        return;
    }
    if (c.tok != T_EOF) {
        cc_error_args(c, M_UNEXPECTED_SYMBOL_FOUND, cc_token_name(c).c_str());
        return;
    }
    cc_error(c, M_UNEXPECTED_END_FILE);
    // Nothing can follow the end of the input, so the run ends here, with the number of errors as
    // exit code but never 0.
    cc_exit(c, c.errors > 0 ? c.errors : 1);
}

std::string cc_token_name(const Cc& c) {
    // tok_text holds a string without its quotes, so they are added again for messages.
    if (c.tok == T_STRING) return "\"" + c.tok_text + "\"";
    return c.tok_text;
}

// Copies the current token's position, so it must be called before cc_next_token overwrites those
// fields. `text` is null for tokens from a pseudo-file.
SourcePosition* cc_make_position(Cc& c) {
    auto* p = cc_new<SourcePosition>(c);
    p->text = c.cur_source;
    p->line0 = c.tok_line0;
    p->col0 = c.tok_col0;
    p->line1 = c.tok_line1;
    p->col1 = c.tok_col1;
    return p;
}

// Prepares the scanner before the first cc_next_token. It does not touch input, input_pos or
// input_line, so those must already hold their starting values.
void cc_lex_init(Cc& c) {
    c.line.clear();
    c.line_pos = 0;
    c.column = 0;
    // The blank is skipped by the first cc_next_token, and with c.line empty that makes
    // cc_read_char load the first line.
    c.ch = ' ';
    c.at_eof = false;
    c.tok_text.reserve(8093);
    // Standard input has no file to show lines from; otherwise a main file that cannot be opened
    // ends the run here.
    if (!c.input_is_stdin) cc_load_source_lines(c, c.source_name);
}

}  // namespace ccomp

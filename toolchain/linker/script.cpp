// Linker scripts: entry, memory, group and layout statements and option lines.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "toolchain/linker/linker.h"
#include "util/input_file.h"

namespace trl {

// Reads a linker script in one pass and hands what it finds straight to the Linker: options, the
// entry name, vectors, memory blocks, groups and layout entries. run() takes a keyword and calls
// the method for that statement, which moves the shared position forward with expect() and name()
// and keeps the line count in step. A syntax error is reported through diag() and ends the
// reading, but what was stored before it stays in the Linker. The Linker methods below the class
// find a script by its path or along the script directories, limit the nesting and run a reader
// over the text.
class ScriptReader {
  public:
    ScriptReader(Linker& l, const std::string& text, std::string name)
        : l_(l), t_(text), name_(std::move(name)) {}

    // 0 when the script was read, 1 when it failed.
    int run() {
        while (pos_ < t_.size()) {
            skip_blanks();
            if (pos_ >= t_.size()) break;
            if (t_[pos_] == '\n') {
                ++pos_;
                ++line_;
                continue;
            }
            if (at_comment()) {
                skip_line();
                continue;
            }
            // A '-' where a statement could begin takes the rest of the line as options, even
            // behind a finished statement on the same line.
            if (t_[pos_] == '-') {
                option_line();
                continue;
            }
            std::string kw = ident();
            // No word starts here, as with a stray ')': the rest of the line is passed over
            // without a message.
            if (kw.empty()) {
                skip_line();
                continue;
            }
            if (kw.size() > kScriptWordMax) return script_error(kw);
            // Taken before to_token(), which may run over line ends, so a stored block or group
            // carries the line of its keyword even if the '(' comes lines later.
            stmt_line_ = line_;
            if (!to_token()) return 1;
            bool ok = false;
            if (kit::txt_equal_nocase(kw, "entry"))
                ok = entry();
            else if (kit::txt_equal_nocase(kw, "memory"))
                ok = memory();
            else if (kit::txt_equal_nocase(kw, "group"))
                ok = group();
            else if (kit::txt_equal_nocase(kw, "layout"))
                ok = layout();
            else if (kit::txt_equal_nocase(kw, "vector"))
                ok = vector();
            else
                return script_error(kw);
            if (!ok) return 1;
        }
        return 0;
    }

  private:
    // The signed comparison makes bytes from 0x80 up negative, so they count as blanks too: 0xEF
    // becomes -17. A line end is also a blank, which is why skip_blanks() tests for it separately.
    static bool blank(char c) { return static_cast<signed char>(c) <= 32; }
    bool at_comment() const { return t_.compare(pos_, 2, "//") == 0; }

    void skip_blanks() {
        while (pos_ < t_.size() && t_[pos_] != '\n' && blank(t_[pos_])) ++pos_;
    }
    // Stops on the line end, not behind it, so that the caller's loop still sees it and counts the
    // line.
    void skip_line() {
        while (pos_ < t_.size() && t_[pos_] != '\n') ++pos_;
    }

    // Skips blanks, line ends and // comments; false (with the error) at the end of the file.
    bool to_token() {
        for (;;) {
            skip_blanks();
            if (pos_ >= t_.size()) {
                diag(1, "line %d: unexpected end in script file (missing newline?) ", line_);
                return false;
            }
            if (t_[pos_] == '\n') {
                ++pos_;
                ++line_;
            } else if (at_comment()) {
                skip_line();
            } else {
                return true;
            }
        }
    }

    std::string ident() {
        size_t b = pos_;
        while (pos_ < t_.size() && is_ident_char(t_[pos_])) ++pos_;
        return t_.substr(b, pos_ - b);
    }

    int script_error(const std::string& word) {
        diag(1, "line %d: script error: '%s'", line_, word);
        return 1;
    }

    // Blanks, line ends and comments may stand before the character. On a mismatch the position
    // stays on the character that was found instead.
    bool expect(char c) {
        if (!to_token()) return false;
        if (t_[pos_] != c) {
            diag(1, "script file line %d '%c' expected", line_, c);
            return false;
        }
        ++pos_;
        return true;
    }

    // A name of letters, digits and '_' of at most `max` characters, after the next token start.
    bool name(size_t max, std::string& out) {
        if (!to_token()) return false;
        // If the next character can't be part of a name, the result is empty, the position doesn't
        // move and the method still returns true. Callers that need a name test for that
        // themselves.
        out = ident();
        if (out.size() > max) {
            script_error(out);
            return false;
        }
        return true;
    }

    // A number word: a leading decimal digit is decimal, "0x" hexadecimal.
    static bool number(const std::string& w, int64_t& v) {
        if (w.empty() || w[0] < '0' || w[0] > '9') return false;
        int base = 10;
        size_t i = 0;
        // The size test leaves a bare "0x" to the decimal case, where the 'x' is refused as a
        // digit.
        if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
            base = 16;
            i = 2;
        }
        if (i >= w.size()) return false;
        v = 0;
        for (; i < w.size(); ++i) {
            char c = w[i];
            int d = c >= '0' && c <= '9'     ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : 99;
            // Refuses both foreign characters (99) and hexadecimal digits in a decimal number:
            // "1F" fails at 'F', as 15 >= 10, while "0x1F" gives 1 * 16 + 15 = 31.
            if (d >= base) return false;
            v = v * base + d;
            // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication
            // and can't overflow 64 bits. "0x100000000" is refused at its ninth digit.
            if (v > 0xFFFFFFFFLL) return false;
        }
        return true;
    }

    // 0 stands for "no type letter" and ends the run of letters in memory() and group(), which
    // combine the other results with OR.
    static int type_bit(char c) {
        switch (c) {
            case 'r':
            case 'R':
                return kTypeRead;
            case 'w':
            case 'W':
                return kTypeWrite;
            case 'x':
            case 'X':
                return kTypeCode;
            case 'c':
            case 'C':
                return kTypeNoLoad;
            case 'e':
            case 'E':
                return kTypePaged;
            default:
                return 0;
        }
    }

    void option_line() {
        std::vector<std::string> words;
        for (;;) {
            skip_blanks();
            // A comment is recognized at the start of a word: "-a //b" drops it, while "-a//b"
            // stays one word.
            if (pos_ >= t_.size() || t_[pos_] == '\n' || at_comment()) break;
            size_t b = pos_;
            while (pos_ < t_.size() && !blank(t_[pos_])) ++pos_;
            words.push_back(t_.substr(b, pos_ - b));
        }
        skip_line();
        l_.trl_parse_options(words, 0, true);
    }

    // entry ( name )
    bool entry() {
        if (!expect('(')) return false;
        std::string n;
        if (!name(kEntryNameMax, n)) return false;
        if (n.empty()) {
            diag(1, "script file line %d, entry symbol name expected", line_);
            return false;
        }
        if (!expect(')')) return false;
        // Stored once the ')' has been read, so a broken statement leaves the former entry in
        // place. A second entry statement replaces the first.
        l_.entry_ = n;
        l_.has_entry_ = true;
        return true;
    }

    // vector ( address , symbol ): when the link defines the symbol, its address is the word at
    // the address of the load file (an interrupt vector for a function of a known name)
    bool vector() {
        std::string w, n;
        int64_t at = 0;
        if (!expect('(') || !name(kScriptNameMax, w)) return false;
        // The upper limit keeps both bytes of the word within 64K: at 0xFFFE they take 0xFFFE and
        // 0xFFFF.
        if (!number(w, at) || at < 0 || at > 0xFFFE) return address_error();
        if (!expect(',') || !name(kEntryNameMax, n)) return false;
        if (n.empty()) {
            diag(1, "script file line %d, vector symbol name expected", line_);
            return false;
        }
        if (!expect(')')) return false;
        l_.vectors_.push_back({static_cast<uint32_t>(at), n});
        return true;
    }

    // memory ( types , start , size )
    bool memory() {
        l_.seen_memory_ = true;
        if (!expect('(') || !to_token()) return false;
        int type = 0;
        while (pos_ < t_.size() && !blank(t_[pos_])) {
            int bit = type_bit(t_[pos_]);
            if (!bit) break;
            type |= bit;
            ++pos_;
        }
        // At least one type letter is needed, and a blank or line end must follow the letters: "rx
        // ," is accepted, "rx," is not.
        if (type == 0 || pos_ >= t_.size() || !blank(t_[pos_])) {
            diag(1, "script file line %d type expected", line_);
            return false;
        }
        std::string w;
        int64_t start = 0, size = 0;
        if (!expect(',') || !name(kScriptNameMax, w)) return false;
        if (!number(w, start)) return address_error();
        if (!expect(',') || !name(kScriptNameMax, w)) return false;
        if (!number(w, size)) return address_error();
        if (!expect(')')) return false;
        // number() gives no negative values, so this catches a size of 0.
        if (size <= 0) {
            diag(1, "line %d inconsistent memory layout", line_);
            return false;
        }
        // The end is exclusive: start 0x8000 and size 0x4000 give 0x8000 to 0xC000, with 0xBFFF as
        // the last byte.
        l_.memory_.push_back({start, start + size, type, stmt_line_});
        return true;
    }

    bool address_error() {
        diag(1, "script file line %d address expected", line_);
        return false;
    }

    // group ( types , name ) { segment , segment , ... }
    bool group() {
        l_.seen_group_ = true;
        if (!expect('(') || !to_token()) return false;
        int type = 0;
        while (pos_ < t_.size()) {
            char c = t_[pos_];
            int bit = type_bit(c);
            if (!bit) {
                // A character above 'a' that is no type letter is reported as a bad type. Others,
                // such as a blank or ',', end the letters and are left to expect(',') below, so no
                // blank is needed here.
                if (static_cast<unsigned char>(c) > 'a') {
                    diag(1, "script file line %d type expected", line_);
                    return false;
                }
                break;
            }
            type |= bit;
            ++pos_;
        }
        auto g = std::make_unique<TrlGroup>();
        g->type = type;
        g->line = stmt_line_;
        if (!expect(',') || !name(kScriptNameMax, g->name) || !expect(')') || !expect('{'))
            return false;
        if (!to_token()) return false;
        if (t_[pos_] == '}') {
            ++pos_;
        } else {
            for (;;) {
                TrlGroupMember m;
                if (!name(kScriptNameMax, m.segment_name)) return false;
                m.line = line_;
                // Reached when something other than a name follows '{' or a comma, so a comma
                // right before '}' is an error.
                if (m.segment_name.empty()) {
                    diag(1, "script file line %d '%c' expected", line_, '}');
                    return false;
                }
                g->members.push_back(std::move(m));
                if (!to_token()) return false;
                if (t_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (t_[pos_] == '}') {
                    ++pos_;
                    break;
                }
                diag(1, "script file line %d '%c' expected", line_, '}');
                return false;
            }
        }
        // This is the "{ }" case. The group is dropped with a message and reading goes on, but
        // seen_group_ stays set.
        if (g->members.empty()) {
            diag(0, "empty group '%s' ignored", g->name);
            return true;
        }
        l_.groups_.push_back(std::move(g));
        return true;
    }

    // layout { start , end <= group , ... }
    bool layout() {
        l_.seen_layout_ = true;
        if (!expect('{')) return false;
        for (;;) {
            TrlLayoutEntry e;
            std::string w;
            if (!name(kScriptNameMax, w)) return false;
            e.line = line_;
            e.file = name_;
            // A layout can't be empty: with "{ }", or a comma before '}', the word is empty and
            // number() refuses it.
            if (!number(w, e.start)) {
                diag(1, "script file line %d, start address expected", line_);
                return false;
            }
            if (!expect(',') || !name(kScriptNameMax, w)) return false;
            if (!number(w, e.end)) {
                diag(1, "script file line %d, end address expected", line_);
                return false;
            }
            if (!expect('<')) return false;
            // Blanks may stand between '<' and '=', but not a line end, since skip_blanks() stops
            // there.
            skip_blanks();
            if (pos_ >= t_.size() || t_[pos_] != '=') {
                diag(1, "script file line %d '%c' expected", line_, '=');
                return false;
            }
            ++pos_;
            if (!name(kScriptNameMax, e.group_name)) return false;
            // Equal addresses are refused too. The message uses e.line because the entry may span
            // several lines and line_ may have moved on.
            if (e.start >= e.end) {
                diag(1, "script file line %d, memory block is <= 0", e.line);
                return false;
            }
            l_.layout_.push_back(std::move(e));
            if (!to_token()) return false;
            if (t_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (t_[pos_] == '}') {
                ++pos_;
                return true;
            }
            diag(1, "script file line %d '%c' expected", line_, '}');
            return false;
        }
    }

    Linker& l_;
    // A message of this script, naming its file.
    template <class... A>
    void diag(int level, const char* fmt, const A&... a) {
        std::string text = trl_expand(fmt, {DiagArg(a)...});
        static constexpr std::string_view kHead = "script file line ";
        if (const size_t k = text.find(kHead); k != std::string::npos)
            text.replace(k, kHead.size(), "script file '" + name_ + "' line ");
        else
            text = "script file '" + name_ + "': " + text;
        // Passed as an argument, not as the format, so a '%' in a name or script word isn't
        // expanded a second time.
        l_.trl_diag(level, "%s", text);
    }

    // A reference, so the string must outlive the reader; trl_read_script() holds it in a local
    // while run() works.
    const std::string& t_;
    std::string name_;
    size_t pos_ = 0;
    int line_ = 1;
    int stmt_line_ = 1;
};

void Linker::trl_add_script_path(const std::string& path) { script_dirs_.add_unique(path); }

// Reads a script; a file that is there but unreadable keeps the first such reason in *error.
static bool read_text(const std::string& path, std::string& text, int* error) {
    int e = 0;
    if (kit::read_input(path, &text, &e)) return true;
    // A "missing" error gives way to the next one, any other stays. If the second directory has an
    // unreadable file and the third has none, the second's reason is reported.
    if (*error == 0 || kit::input_missing(*error)) *error = e;
    return false;
}

bool Linker::trl_open_script(const std::string& path, std::string& text, int* error) {
    *error = ENOENT;
    if (path.empty()) return false;
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    // The path as given comes first, then the script directories in their order; the first file
    // that can be read wins.
    if (read_text(p, text, error)) {
        read_files_.push_back(p);
        return true;
    }
    for (const std::string& dir : script_dirs_)
        if (read_text(dir + "/" + p, text, error)) {
            read_files_.push_back(dir + "/" + p);
            return true;
        }
    return false;
}

// Returns 1 for nesting beyond the limit or a script that fails in run(). A script that can't be
// opened is reported and gives 0.
int Linker::trl_read_script(const std::string& path) {
    std::string shown = path;
    for (char& c : shown)
        if (c == '\\') c = '/';
    // A path starting with '.' is shown behind the current directory. This changes the messages,
    // not the path that is opened.
    if (!shown.empty() && shown[0] == '.') {
        std::error_code ec;
        shown = std::filesystem::current_path(ec).generic_string() + "/" + shown;
    }
    if (script_depth_ >= kScriptDepthMax) {
        trl_diag(1, "linker scripts nested too deeply at '%s'", shown);
        return 1;
    }
    std::string text;
    if (int error = 0; !trl_open_script(path, text, &error)) {
        if (kit::input_missing(error))
            trl_diag(1, "can't open script file '%s'", shown);
        else
            trl_diag(1, "can't open script file '%s': %s", shown, kit::input_error_text(error));
        return 0;
    }
    // Noted before the script runs, so an outer script is listed ahead of one read from within it.
    scripts_read_.push_back(trl_display_path(path));
    // Counts the scripts being read at this moment, not those read so far; the level is given back
    // after run(), whatever its result.
    ++script_depth_;
    int rc = ScriptReader(*this, text, trl_display_path(path)).run();
    --script_depth_;
    return rc;
}

}  // namespace trl

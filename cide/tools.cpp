/*
 * Carries out four make commands by sorting their option text into word lists and running
 * toolchain programs on them. A compile is a chain: the preprocessor fills the first temporary,
 * the compiler turns it into the second, the assembler turns that into the third, and the third is
 * installed as the object file. The option buffers outlive a command, so the commands that use
 * them clear them first. The tools run in the working folder, and names this code opens itself are
 * resolved against the same folder.
 */
#include "cide/tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/process.h"
#include "util/atomic_file.h"
#include "util/data_dir.h"
#include "util/input_file.h"
#include "util/path.h"

namespace cide {

namespace {

// The signed comparison makes bytes from 0x80 up negative, so they count as blank along with the
// control characters and the space.
bool blank(char c) { return static_cast<signed char>(c) <= 0x20; }

// Passes over spaces and tabs only. A newline stops it, although blank() lets a newline end a
// word.
size_t skip_blanks(std::string_view s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

// A double-quoted string without its quotes (\" inside stands for a quote), or a word of
// characters from '!' up.
size_t copy_arg(std::string& dst, std::string_view s, size_t i) {
    dst.clear();
    if (i < s.size() && s[i] == '"') {
        ++i;
        while (i < s.size() && s[i] != '"') {
            // The input "a\"b\c" gives a"b\c: a backslash is dropped only in front of a quote and
            // is kept elsewhere.
            if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '"') ++i;
            dst += s[i++];
        }
        // Steps over the closing quote. A string that is never closed runs to the end of the text,
        // where there is nothing to step over.
        if (i < s.size()) ++i;
        return i;
    }
    while (i < s.size() && !blank(s[i])) dst += s[i++];
    return i;
}

std::string to_fwd(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// stat() follows symbolic links, so a link whose target is gone counts as missing.
bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Removes the temporaries it holds when the command ends, whatever the way out.
struct Temps {
    // An empty name means the slot holds no file. Clearing a name is how drop() and settle() keep
    // the destructor from removing that file again.
    std::string names[3];
    ~Temps() {
        for (auto& n : names)
            if (!n.empty()) kit::remove_temp_file(n);
    }
    void drop(int i) {
        if (!names[i].empty()) kit::remove_temp_file(names[i]);
        names[i].clear();
    }
    // Keeps temporary i under the name `to` (when `keep`, with the mode of any output) or
    // removes it; false when keeping fails, the temporary then still held.
    bool settle(int i, bool keep, const std::string& to) {
        if (!keep) {
            drop(i);
            return true;
        }
        if (!kit::install_temp_file(names[i], to)) return false;
        names[i].clear();
        return true;
    }
};

// The files a preprocessed text came from: every name its line marks give (`# 12 "name"` or
// `#line 12 "name"`), once each, with the escapes the preprocessor writes undone.
std::vector<std::string> marked_files(const std::string& text) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline. The next start then becomes size + 1, which still
        // ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (line.empty() || line[0] != '#') continue;
        size_t i = skip_blanks(line, 1);
        if (line.substr(i, 4) == "line") i = skip_blanks(line, i + 4);
        if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) continue;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
        i = skip_blanks(line, i);
        if (i >= line.size() || line[i] != '"') continue;
        std::string name;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            // The character after a backslash is taken as it is, so a doubled backslash gives one,
            // and \" gives a quote instead of ending the name.
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            name += line[i];
        }
        if (name.empty() || name[0] == '<') continue;  // <built-in>, <command-line>
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

}  // namespace

// With work_dir "/w", "a.c" becomes "/w/a.c". An absolute or empty name comes back unchanged, and
// so does any name when work_dir is empty.
std::string ToolPaths::at(std::string_view name) const {
    if (work_dir.empty() || name.empty() || name[0] == '/') return std::string(name);
    return work_dir + "/" + std::string(name);
}

std::vector<std::string> split_command_args(std::string_view text) {
    return plat::split_command_line(text);
}

std::string ToolCommands::config_dir() const {
    return kit::kit_data_dir(paths_.program_dir) + "/config/vek12";
}

// Each single quote closes the current word and starts the next. D'__VEK12' gives "-D" at the
// first quote and "__VEK12" at the second; nothing is left over, so the item is two words. D__VEK
// has no quote and stays the one word "-D__VEK".
size_t ToolCommands::add_opt(ToolOptionBuffers::Text& text, std::string_view chars) {
    std::vector<std::string> words;
    std::string cur = "-";
    bool quoted = false;
    size_t i = 0;
    for (; i < chars.size(); ++i) {
        char c = chars[i];
        if (c == '\'') {
            words.push_back(cur);
            cur.clear();
            quoted = !quoted;
            continue;
        }
        // Inside single quotes a blank is part of the word, so D'A B' keeps its value whole.
        if (!quoted && blank(c)) break;
        cur += c;
    }
    // Text after the last quote is a word of its own. With no such text, an empty word is added
    // only if the quotes are still open.
    if (!cur.empty() || words.empty())
        words.push_back(cur);
    else if (quoted)
        words.push_back(cur);
    return add_words(text, std::move(words));
}

size_t ToolCommands::add_opt_value(ToolOptionBuffers::Text& text, char letter, std::string value) {
    return add_words(text, {std::string{'-', letter}, std::move(value)});
}

size_t ToolCommands::add_words(ToolOptionBuffers::Text& text, std::vector<std::string> words) {
    size_t item = 0;
    // The 3 stands for the blank and two quotes around each word: "-D" and "__VEK12" count as (2 +
    // 3) + (7 + 3) = 15.
    for (const auto& w : words) item += w.size() + 3;
    // The words go in together or not at all, so an option letter is not left in the buffer
    // without its value. The total may reach kLimit but not pass it.
    if (item >= ToolOptionBuffers::kLimit + 1 || text.length + item > ToolOptionBuffers::kLimit) {
        out_.print("Internal buffer overflow (add_opt)\n");
        return 0;
    }
    for (auto& w : words) text.words.push_back(std::move(w));
    text.length += item;
    return item;
}

int ToolCommands::make_cmd_link(std::string_view text) {
    // The configuration directory comes before the words of the command text.
    std::vector<std::string> args{"-I", config_dir()};
    for (auto& a : split_command_args(text)) args.push_back(std::move(a));
    return runner_.run_tool("trl.exe", args, "Linking", paths_.work_dir);
}

int ToolCommands::make_run_assembler(const std::vector<std::string>& args) {
    return runner_.run_tool("sel12.exe", args, "Assembling", paths_.work_dir);
}

int ToolCommands::make_cmd_assm(std::string_view text) {
    buf_.assm.clear();
    size_t i = skip_blanks(text, 0);
    std::string val;
    // Options end at the first word that does not start with '-'. Whatever follows, even if it
    // looks like an option, belongs to the source text.
    while (i < text.size() && text[i] == '-') {
        char c = i + 1 < text.size() ? text[i + 1] : '\0';
        // These letters take a value, either attached or after blanks, and its backslashes become
        // slashes: -I "inc\sys" gives the words "-I" and "inc/sys".
        if (c == 'C' || c == 'D' || c == 'I' || c == 'd' || c == 'o' || c == 'r') {
            i = copy_arg(val, text, skip_blanks(text, i + 2));
            add_opt_value(buf_.assm, c, to_fwd(val));
        } else {
            size_t e = i + 1;
            while (e < text.size() && !blank(text[e])) ++e;
            add_opt(buf_.assm, text.substr(i + 1, e - i - 1));
            i = e;
        }
        i = skip_blanks(text, i);
    }
    add_opt(buf_.assm, "D'__VEK12'");
    add_opt(buf_.assm, "D'_XAS'");
    std::string_view source = text.substr(std::min(i, text.size()));
    while (!source.empty() && blank(source.back())) source.remove_suffix(1);
    std::vector<std::string> args = buf_.assm.words;
    std::vector<std::string> src;
    // Quoted text is split by the Windows rules and may give several words. Unquoted text stays
    // one word, so a name with blanks in it arrives whole.
    if (!source.empty() && source[0] == '"')
        src = split_command_args(source);
    else if (!source.empty())
        src.emplace_back(source);
    out_.print(kit::path_file_name(src.empty() ? std::string() : src[0]));
    out_.print("\n");
    args.insert(args.end(), src.begin(), src.end());
    return make_run_assembler(args);
}

// Returns 1 for a failure found here or in preprocessing, and otherwise passes on the exit code of
// the compiler or assembler. Options are sorted by their first letter: some go to the
// preprocessor, some to the compiler, and g goes to both the compiler and the assembler.
int ToolCommands::make_cmd_comp(std::string_view text) {
    buf_.pre.clear();
    buf_.comp.clear();
    buf_.assm.clear();
    bool keep_prep = false, keep_asm = false;
    std::string obj, val;
    size_t i = skip_blanks(text, 0);
    while (i < text.size() && text[i] == '-') {
        char c = i + 1 < text.size() ? text[i + 1] : '\0';
        // The end of a plain option word. Options with a value move e past that value, which may
        // be quoted and contain blanks.
        size_t e = i + 1;
        while (e < text.size() && !blank(text[e])) ++e;
        std::string_view word = text.substr(i + 1, e - i - 1);
        switch (c) {
            case '+':
            case 'C':
            case 'D':
            case 'M':
            case 'N':
            case 'U':
            case 'V':
            case 'f':
            case 'l':
            case 'v':
                add_opt(buf_.pre, word);
                break;
            case '-':
            case 'O':
            case 'a':
            case 'm':
            case 'w':
                add_opt(buf_.comp, word);
                break;
            case 'g':
                add_opt(buf_.comp, word);
                add_opt(buf_.assm, word);
                break;
            case 'I':
                // The value must follow the letter directly, because copy_arg gives an empty
                // string when it starts at a blank. The d and o options below skip blanks first.
                e = copy_arg(val, text, i + 2);
                add_opt_value(buf_.pre, 'I', to_fwd(val));
                break;
            case 'd':
                e = copy_arg(val, text, skip_blanks(text, i + 2));
                add_opt_value(buf_.assm, 'd', val);
                break;
            case 'o':
                e = copy_arg(val, text, skip_blanks(text, i + 2));
                obj = to_fwd(val);
                break;
            case 'P':
                keep_prep = true;
                break;
            case 'S':
                keep_asm = true;
                break;
            case 'c':
                break;
            default:
                out_.print("Unknown  option (ignored) ");
                break;
        }
        i = skip_blanks(text, e);
    }
    for (const char* m : {"D__VEK", "D__IIS", "D__VEK12", "D_C_COMPILED"}) add_opt(buf_.pre, m);

    std::string source;
    // Only a quoted name is taken as the source; without the quote, source stays empty.
    if (i < text.size() && text[i] == '"') copy_arg(source, text, i);
    std::string outdir;
    // The kept .prep and .S files go beside the object file if its name has a directory, else to
    // the project directory, else to the working folder.
    if (const std::string dir = kit::path_dir_name(obj); !dir.empty())
        outdir = dir;
    else if (!paths_.project_dir.empty())
        outdir = paths_.project_dir;
    else
        outdir = ".";

    std::string name = kit::path_file_name(source);
    size_t dot = name.rfind('.');
    // Exactly one character, c or C, may follow the last dot. In "main.c" the dot is at 4 and 4 +
    // 2 is the size, 6; "main.cpp" has size 8 and is refused.
    if (dot == std::string::npos || dot + 2 != name.size() ||
        std::toupper(static_cast<unsigned char>(name[dot + 1])) != 'C') {
        out_.print("Unknown type of file\n");
        return 1;
    }
    std::string base = name.substr(0, dot);
    std::string kept_prep = outdir + "/" + base + ".prep";
    // Opened only to report an unreadable source before any temporary is made or tool started.
    if (int error = 0; FILE* f = kit::open_input(paths_.at(source), &error)) {
        std::fclose(f);
    } else {
        if (kit::input_missing(error))
            out_.printf("Can't open: %s\n", source.c_str());
        else
            out_.printf("Can't open: %s: %s\n", source.c_str(),
                        kit::input_error_text(error).c_str());
        return 1;
    }
    // From here on, every return removes the temporaries still held, so the error paths need no
    // cleanup of their own.
    Temps tmp;
    const char* prefixes[3] = {"C1", "C2", "C3"};
    for (int k = 0; k < 3; ++k) {
        tmp.names[k] = kit::make_temp_file(paths_.at("."), prefixes[k]);
        if (tmp.names[k].empty()) {
            out_.print("FATAL: Can't create temporary file\n");
            return 1;
        }
    }
    out_.print(name);
    out_.print("\n");

    std::vector<std::string> args = buf_.pre.words;
    args.push_back(source);
    args.push_back(tmp.names[0]);
    if (runner_.run_tool("cpp.exe", args, "Preprocessing", paths_.work_dir) != 0) return 1;

    // No output of the command replaces the source or a file it includes.
    std::vector<std::string> read{paths_.at(source)};
    // The included files are known only from the preprocessor's output, so this check has to
    // follow that run. It also has to come before the first settle() below, which may already
    // replace a file.
    if (std::string prep; kit::read_input(tmp.names[0], &prep))
        for (const std::string& n : marked_files(prep)) read.push_back(paths_.at(n));
    std::vector<std::string> outputs{obj};
    if (keep_prep) outputs.push_back(kept_prep);
    if (keep_asm) outputs.push_back(outdir + "/" + base + ".S");
    for (const std::string& o : outputs) {
        // Without an o option there is no object name to check.
        if (o.empty()) continue;
        if (const std::string why = kit::output_refusal(paths_.at(o), read); !why.empty()) {
            out_.printf("Can't write '%s': it %s\n", o.c_str(), why.c_str());
            return 1;
        }
    }

    args = buf_.comp.words;
    args.push_back(tmp.names[0]);
    args.push_back(tmp.names[1]);
    int r = runner_.run_tool("dorn12.exe", args, "Compiling", paths_.work_dir);
    auto cannot_rename = [&](const std::string& from, const std::string& to) {
        out_.printf("Can't rename file '%s' to '%s'\n", from.c_str(), to.c_str());
        return 1;
    };
    // This comes before the test of r, so the .prep file asked for is kept even when the compiler
    // fails.
    if (const std::string from = tmp.names[0]; !tmp.settle(0, keep_prep, paths_.at(kept_prep)))
        return cannot_rename(from, kept_prep);
    if (r != 0) return r;

    add_opt(buf_.assm, "e");
    // The assembler writes to a temporary, not to the object file itself, so a failed run leaves
    // an earlier object file as it was.
    add_opt_value(buf_.assm, 'o', tmp.names[2]);
    args = buf_.assm.words;
    args.push_back(tmp.names[1]);
    int a = make_run_assembler(args);
    // As with the .prep file, the .S file is kept before the assembler's result is looked at, so
    // it can be read after a failed assembly.
    if (const std::string from = tmp.names[1];
        !tmp.settle(1, keep_asm, paths_.at(outdir + "/" + base + ".S"))) {
        out_.print("\n");
        return cannot_rename(from, outdir + "/" + base + ".S");
    }
    if (a != 0) return a;
    if (const std::string from = tmp.names[2]; obj.empty() || !tmp.settle(2, true, paths_.at(obj)))
        return cannot_rename(from, obj);
    return 0;
}

// Removes the first quoted name in the text and ignores the rest. No quoted name, an empty one or
// a missing file counts as success; only a failed unlink gives 1.
int ToolCommands::make_cmd_rmfi(std::string_view text) {
    size_t q = text.find('"');
    if (q == std::string_view::npos) return 0;
    std::string name;
    copy_arg(name, text, q);
    if (name.empty() || !exists(paths_.at(name))) return 0;
    return ::unlink(paths_.at(name).c_str()) == 0 ? 0 : 1;
}

}  // namespace cide

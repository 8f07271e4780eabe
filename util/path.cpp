/*
 * Rewrites, splits and compares path text that may use either separator. The canonical forms turn
 * '\' into '/', then split the text into a root and segments and rebuild it without "." and
 * resolvable ".."; relative paths are found by comparing two such segment lists. Results for
 * kPathMax buffers mostly pass through put_path, which reports text that is too long. No state is
 * kept between calls, but several functions also change the separators in their input, so those
 * arguments must be writable.
 */
#include "util/path.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "util/txt.h"

namespace kit {

namespace {

inline bool is_sep(char c) { return c == '/' || c == '\\'; }
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Copies `s` into a kPathMax buffer; an empty destination and false when it does not fit.
bool put_path(char* dst, std::string_view s) {
    // The NUL needs a byte too, so kPathMax - 1 characters is the longest text that fits.
    if (s.size() >= kPathMax) {
        dst[0] = '\0';
        return false;
    }
    std::memcpy(dst, s.data(), s.size());
    dst[s.size()] = '\0';
    return true;
}

std::string fwd(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// "//" pairs become "/" from left to right, so a run of three becomes two.
std::string collapse_pairs(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        out.push_back(s[i]);
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') ++i;
    }
    return out;
}

bool has_drive(std::string_view s) { return s.size() >= 2 && is_letter(s[0]) && s[1] == ':'; }

// Splits a '/' path into its root ("", "/", "x:" or "x:/") and its segments.
void split(std::string_view s, std::string& root, std::vector<std::string_view>& segs) {
    // "c:/a/b" gives root "c:/" and segments "a" and "b". The segments are views into s, so its
    // text must outlive them unchanged. An inner "//" gives an empty segment, a trailing '/' gives
    // none.
    size_t i = 0;
    if (has_drive(s)) i = 2;
    if (i < s.size() && s[i] == '/') ++i;
    root.assign(s.substr(0, i));
    while (i < s.size()) {
        size_t j = s.find('/', i);
        if (j == std::string_view::npos) j = s.size();
        segs.push_back(s.substr(i, j - i));
        i = j + 1;
    }
}

bool rooted(const std::string& root) { return !root.empty() && root.back() == '/'; }

// Lexical canonical form of a '/' path.
std::string canonical(std::string_view s) {
    std::string root;
    std::vector<std::string_view> segs, out;
    split(s, root, segs);
    for (std::string_view seg : segs) {
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            // A ".." that has nothing to remove is kept in a path without a rooted start, so
            // "../../a" and "c:../a" stay as they are, while "/../a" becomes "/a".
            if (!out.empty() && out.back() != "..")
                out.pop_back();
            else if (!rooted(root))
                out.push_back(seg);
            continue;
        }
        out.push_back(seg);
    }
    std::string r = root;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i) r.push_back('/');
        r.append(out[i]);
    }
    if (r.empty()) return ".";
    // A trailing '/' survives only after a segment: "a/b/" keeps it, while a bare root already
    // ends in its own.
    if (!out.empty() && !s.empty() && s.back() == '/') r.push_back('/');
    return r;
}

bool same_segment(std::string_view a, std::string_view b) {
    // Linux file names are case-sensitive.
    return a == b;
}

}  // namespace

int path_get_cwd(char* dst) {
    std::error_code ec;
    // The error_code overload reports a failure through ec instead of throwing.
    std::filesystem::path p = std::filesystem::current_path(ec);
    if (ec) {
        dst[0] = '\0';
        return 0;
    }
    return put_path(dst, p.generic_string()) ? 1 : 0;
}

const char* path_last_sep(const char* path) {
    if (!path) return nullptr;
    const char* a = std::strrchr(path, '\\');
    const char* b = std::strrchr(path, '/');
    return a > b ? a : b;
}

const char* path_file_part(const char* path) {
    const char* sep = path_last_sep(path);
    return sep ? sep + 1 : path;
}

std::string path_file_name(std::string_view path) {
    const size_t k = path.find_last_of("/\\");
    return std::string(k == std::string_view::npos ? path : path.substr(k + 1));
}

std::string path_dir_name(std::string_view path) {
    const size_t k = path.find_last_of("/\\");
    if (k == std::string_view::npos) return {};
    return std::string(path.substr(0, k == 0 ? 1 : k));
}

std::string path_strip_ext(std::string_view name) {
    // Without a dot rfind gives npos and the whole name is kept. Pass a file name rather than a
    // path: "a.b/c" would be cut to "a".
    return std::string(name.substr(0, name.rfind('.')));
}

void path_base_name(char* dst, const char* path) {
    std::string_view f = path_file_part(path);
    // The cut is at the first dot, so "d/a.tar.gz" gives "a", where path_strip_ext would leave
    // "a.tar" of the file name.
    put_path(dst, f.substr(0, f.find('.')));
}

void path_dir_part(char* dst, const char* path) { put_path(dst, path_dir_name(path ? path : "")); }

void path_to_fwd(char* path) {
    for (; path && *path; ++path)
        if (*path == '\\') *path = '/';
}

void path_to_back(char* path) { path_to_fwd(path); }

bool path_copy_fwd(char* dst, char* path) {
    // The input is converted before the copy, so it is changed even when the result does not fit
    // dst.
    path_to_fwd(path);
    return put_path(dst, path);
}

bool path_normalize(char* dst, char* path) {
    path_to_fwd(path);
    return put_path(dst, collapse_pairs(path));
}

bool path_canonical_fwd(char* dst, char* path) {
    path_to_fwd(path);
    return put_path(dst, canonical(collapse_pairs(path)));
}

std::string path_canonical_string(std::string_view path) {
    return canonical(collapse_pairs(fwd(path)));
}

bool path_canonicalize(char* path) {
    std::string c = canonical(collapse_pairs(fwd(path)));
    // The result can be longer than the input, since an empty path becomes ".", so path must be a
    // full kPathMax buffer and not just hold its own text.
    if (c.size() >= kPathMax) return false;
    std::memcpy(path, c.c_str(), c.size() + 1);
    return true;
}

bool path_join_canonical(char* dst, const char* dir, const char* name) {
    // The name always goes below dir, even when it starts with '/': "/a" and "/b" give "/a/b". An
    // empty dir gives a rooted result. Doubled separators need no collapsing first because
    // canonical skips empty segments.
    std::string joined = fwd(dir);
    joined.push_back('/');
    joined.append(fwd(name));
    return put_path(dst, canonical(joined));
}

int path_same_root(const char* path1, char* path2) {
    if (!path1 || !path2) return 0;
    // The length tests come first because index 2 is read below; a bare "c:" falls through to the
    // check for a leading separator.
    if (std::strlen(path1) > 2 && std::strlen(path2) > 2 && path1[1] == ':' && path2[1] == ':' &&
        lower(path1[0]) == lower(path2[0]) && is_sep(path1[2]) && is_sep(path2[2])) {
        path2[2] = '/';
        return 1;
    }
    // Without drive letters there is one root on Linux: '/'.
    return (is_sep(path1[0]) && is_sep(path2[0])) ? 1 : 0;
}

int path_is_relative(const char* path) {
    if (!path) return 1;
    if (is_sep(path[0])) return 0;
    // has_drive guarantees two characters, so path[2] is at worst the NUL. "c:a" therefore counts
    // as relative and "c:/a" does not.
    return has_drive(path) && is_sep(path[2]) ? 0 : 1;
}

std::string path_relative_string(const std::string& from, const std::string& path, int from_attr) {
    if (from.empty() || path_is_relative(path.c_str()) || path_is_relative(from.c_str()))
        return path;
    std::string p2 = fwd(path);
    // path_same_root may write into its second argument, so it gets the copy p2 and the caller's
    // path stays intact.
    if (!path_same_root(from.c_str(), p2.data())) return path;
    std::string f = canonical(collapse_pairs(fwd(from)));
    if (from_attr != kPathIsDir) {
        size_t s = f.rfind('/');
        // Drops the file name but keeps the separator of a root: "/d/a.c" becomes "/d", "/a.c"
        // becomes "/" and "c:/a.c" becomes "c:/".
        if (s != std::string::npos) f.erase(s == 0 || (has_drive(f) && s == 2) ? s + 1 : s);
    }
    std::string t = canonical(collapse_pairs(p2));
    std::string froot, troot;
    std::vector<std::string_view> fs, ts;
    // fs and ts are views into f and t, which must not change from here on. The roots are not
    // compared again, as path_same_root has already matched them ignoring drive letter case.
    split(f, froot, fs);
    split(t, troot, ts);
    while (!fs.empty() && fs.back().empty()) fs.pop_back();
    while (!ts.empty() && ts.back().empty()) ts.pop_back();
    size_t common = 0;
    while (common < fs.size() && common < ts.size() && same_segment(fs[common], ts[common]))
        ++common;
    std::string r;
    // One ".." for each segment of from beyond the common part, then the rest of the target: from
    // "/a/b" to "/a/c/d" one segment is common and the result is "../c/d".
    for (size_t i = common; i < fs.size(); ++i) r.append(r.empty() ? ".." : "/..");
    for (size_t i = common; i < ts.size(); ++i) {
        if (!r.empty()) r.push_back('/');
        r.append(ts[i]);
    }
    if (r.empty())
        r.push_back('.');
    else if (common == fs.size())
        r.insert(0, "./");
    return r;
}

bool path_make_relative(char* dst, const char* from, const char* path, int from_attr) {
    if (!from || !path) return put_path(dst, path ? path : "");
    return put_path(dst, path_relative_string(from, path, from_attr));
}

bool path_tidy(char* dst, const char* path) {
    if (!path) {
        dst[0] = '\0';
        return false;
    }
    // The test covers "./a", "../a" and names like ".cfg"; their dot segments are left unresolved.
    if (path[0] == '.') return put_path(dst, fwd(path));
    char cwd[kPathMax];
    if (!path_get_cwd(cwd)) return put_path(dst, fwd(path));
    return put_path(dst, canonical(collapse_pairs(fwd(path))));
}

int path_shorten_display(const char* src, char* dst, size_t n) {
    size_t len = std::strlen(src);
    std::string r;
    if (len <= n) {
        r = src;
    } else if (n < 12) {
        // Below 12 there is no room for the 4 leading characters and the 8 of the filler, so the
        // text is simply cut.
        r.assign(src, txt_char_boundary({src, len}, n));
    } else {
        // whole characters only: the cut ends stay readable (and valid UTF-8)
        r.assign(src, txt_char_boundary({src, len}, 4));
        r.append(".\\....\\.");
        // With n = 20 this is 4 + 8 + 8 characters, exactly n, when no cut has to move to a
        // character boundary.
        r.append(src + txt_char_boundary({src, len}, len - (n - 12), true));
    }
    // This pass also turns the filler's separators into '/'. Only ASCII letters change, so UTF-8
    // bytes and the length stay the same.
    for (char& c : r) c = c == '\\' ? '/' : lower(c);
    std::memcpy(dst, r.c_str(), r.size() + 1);
    return static_cast<int>(r.size());
}

int path_same_stem(const char* path1, const char* path2) {
    std::string_view a = path_file_part(path1), b = path_file_part(path2);
    a = a.substr(0, a.rfind('.'));
    b = b.substr(0, b.rfind('.'));
    return a == b ? 0 : 1;
}

int path_stem_differs(const char* path, const char* name) {
    if (!path || !name || name[0] == '/') return 1;
    const char* f = path_file_part(path);
    for (;; ++f, ++name) {
        // Both must reach a dot together: "x/Main.c" and "main.o" match, but "main" and "main" end
        // without one and count as different.
        if (*f == '.' && *name == '.') return 0;
        if (!*f || !*name || lower(*f) != lower(*name)) return 1;
    }
}

int path_has_ext(const char* path, const char* ext) {
    if (!path || !ext || ext[0] != '.') return 0;
    const char* dot = std::strrchr(path, '.');
    if (!dot) return 0;
    for (; *dot && *ext; ++dot, ++ext)
        if (lower(*dot) != lower(*ext)) return 0;
    // Equal only if both stand at the NUL, so ".c" does not match ".cpp".
    return *dot == *ext;
}

int path_compare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a == '\\' ? '/' : *a;
        char y = *b == '\\' ? '/' : *b;
        // The difference is taken on unsigned bytes, so non-ASCII bytes sort after ASCII ones
        // whatever the signedness of char.
        if (x != y || !x) return static_cast<unsigned char>(x) - static_cast<unsigned char>(y);
    }
}

}  // namespace kit

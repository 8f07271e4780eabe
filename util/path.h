// Path helpers on NUL-terminated strings, built on std::filesystem.
//
// Inside the programs paths use '/'. Input may come from Windows files: '\' is accepted and read
// as a separator everywhere. Results use '/' (the native separator); no '\' is joined into a path.
// Canonical forms are lexical (no disk access): "." segments vanish, ".." removes the segment
// before it, ".." at the root is dropped. A drive prefix such as "c:" counts as a root.
//
// Destinations are buffers of kPathMax bytes. A result that does not fit gives an empty
// destination and a failure result (0 or false); nothing is ever written past kPathMax.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// Bytes of a path buffer, NUL included: what the system allows.
inline constexpr size_t kPathMax = PATH_MAX;
// True when a path of this many characters fits a path buffer (the system's limit).
inline constexpr bool path_fits(size_t length) { return length < kPathMax; }

// The current directory; 1, or 0 (dst empty) when it cannot be read or is too long.
int path_get_cwd(char* dst);
// The later of the last '\' and the last '/'; NULL for none or a NULL path.
const char* path_last_sep(const char* path);
inline char* path_last_sep(char* p) {
    return const_cast<char*>(path_last_sep(static_cast<const char*>(p)));
}
// The text after the last separator, or the whole path.
const char* path_file_part(const char* path);
inline char* path_file_part(char* p) {
    return const_cast<char*>(path_file_part(static_cast<const char*>(p)));
}
// String forms: the text after the last separator, and a name without its last extension.
std::string path_file_name(std::string_view path);
// Everything before the last separator; that separator alone when it is the first character;
// empty when there is none.
std::string path_dir_name(std::string_view path);
std::string path_strip_ext(std::string_view name);
// The file part up to its first '.'.
void path_base_name(char* dst, const char* path);
// Everything before the last separator; that separator alone when it is the first character;
// empty when there is none.
void path_dir_part(char* dst, const char* path);
// '\' to '/' in place.
void path_to_fwd(char* path);
// In place to the native separator form ('/' on Linux, so '\' becomes '/').
void path_to_back(char* path);
// A copy with '\' turned into '/' (in the input as well).
bool path_copy_fwd(char* dst, char* path);
// A copy in which '\' becomes '/' (in the input as well), each "//" becomes "/" (left to right,
// so a run of three becomes two), then separators in native form.
bool path_normalize(char* dst, char* path);
// For messages: path_normalize, then canonical, shown with '/'; the input's '\' become '/'.
bool path_canonical_fwd(char* dst, char* path);
// The same canonical form for a path of any length (the input is not changed).
std::string path_canonical_string(std::string_view path);
// In place: path_normalize, canonical, '/' separators. False (path unchanged) when too long.
bool path_canonicalize(char* path);
// dir, '/' and name, canonical.
bool path_join_canonical(char* dst, const char* dir, const char* name);
// 1 when both paths have the same drive letter (ignoring case) or both are rooted at '/';
// a drive path's separator after "x:" in path2 is then made '/'.
int path_same_root(const char* path1, char* path2);
// 1 for a path without a root ('/', '\' or a drive letter with a separator).
int path_is_relative(const char* path);
// Attribute of `from` for path_make_relative.
enum PathAttr : int { kPathIsFile = 0, kPathIsDir = 0x10 };
// The path relative to `from` ("./x", "../x", "." for the directory itself) when from is not
// empty, path is absolute and both share a root; otherwise a copy of path. With kPathIsFile the
// relation is to from's directory.
bool path_make_relative(char* dst, const char* from, const char* path, int from_attr = kPathIsDir);
// The same relation for paths of any length.
std::string path_relative_string(const std::string& from, const std::string& path,
                                 int from_attr = kPathIsDir);
// A path starting with '.' is copied as written; any other is normalised and canonicalised;
// either way with '/' separators.
bool path_tidy(char* dst, const char* path);
// When src is longer than n (n > 12): its first 4 characters, "\....\." and its last n - 12;
// then over the result '\' becomes '/' and letters lower case. Returns the length. dst needs
// n + 1 bytes (or strlen(src) + 1 when src is not longer than n). The cuts split no UTF-8
// character (txt_char_boundary): a part may then be a byte or three shorter.
int path_shorten_display(const char* src, char* dst, size_t n);
// 0 when the file names without their last extension are equal (case as path_compare), else 1.
int path_same_stem(const char* path1, const char* path2);
// 1 when either is NULL or name starts with '/'; else compares the file part of path with name
// ignoring case up to where both stand at '.', 0 when equal.
int path_stem_differs(const char* path, const char* name);
// 1 when ext starts with '.' and equals, ignoring case, the text from the path's last '.'.
int path_has_ext(const char* path, const char* ext);
// The one comparison of paths: case-sensitive on Linux (case-insensitive on Windows); '\' and
// '/' compare equal. <0, 0, >0 like strcmp.
int path_compare(const char* a, const char* b);

}  // namespace kit

/*
 * Checks the path helpers, which work on plain character buffers of kPathMax bytes and accept both
 * slash and backslash as separators. Several of them write to their input as well as their output,
 * so the tests pass writable arrays where that happens. The cases go from cleaning up a path and
 * its length limits, through splitting and relative paths, to shortening for display and comparing
 * names. Return values differ by helper: some report success, while the comparing ones give 0 for
 * a match.
 */
#include "util/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "util/txt.h"

using namespace kit;

namespace {

// Copies the text first because the call turns the separators of its input forward in place, which
// a string literal wouldn't allow. The input must be shorter than kPathMax.
std::string canon(const char* in) {
    char buf[kPathMax];
    std::strcpy(buf, in);
    char out[kPathMax];
    EXPECT_TRUE(path_canonical_fwd(out, buf)) << in;
    return out;
}

}  // namespace

TEST(PathCanonical, Forms) {
    // A ".." cancels the folder before it. With none left, a rooted path drops it, while a
    // relative one keeps it: in "a/../../b" the first ".." removes a and the second stays, giving
    // "../b". A trailing slash survives, and a path that cancels out completely becomes ".".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b", "/a/b"},
        {"/a//b", "/a/b"},
        {"/../a", "/a"},
        {"a/../../b", "../b"},
        {"./x/y", "x/y"},
        {"\\src\\..\\inc\\a.h", "/inc/a.h"},
        {"c:\\work\\src\\..\\a.s12", "c:/work/a.s12"},
        {"c:\\..\\a", "c:/a"},
        {"/a/b/", "/a/b/"},
        {"a/..", "."},
    };
    for (const auto& c : cases) EXPECT_EQ(canon(c.in), c.out) << c.in;
}

TEST(PathCanonical, InputSeparatorsTurnForwardInPlace) {
    char in[kPathMax] = "c:\\a\\\\b";
    char out[kPathMax];
    path_normalize(out, in);
    EXPECT_STREQ(in, "c:/a//b");
    EXPECT_STREQ(out, "c:/a/b");
    char three[kPathMax] = "a///b";
    // One pass only: the first two slashes become one and the third is kept, so the result can
    // still hold a double slash.
    path_normalize(out, three);
    EXPECT_STREQ(out, "a//b");  // pairs collapse left to right
    char p[kPathMax] = "x\\.\\y\\..\\z";
    EXPECT_TRUE(path_canonicalize(p));
    EXPECT_STREQ(p, "x/z");
    char back[kPathMax] = "a\\b/c";
    path_to_back(back);
    EXPECT_STREQ(back, "a/b/c");  // the native form on Linux has no '\'
}

TEST(PathCanonical, TooLongGivesEmptyResult) {
    // the limit is the system's: far past the old 260 bytes
    static_assert(kPathMax == PATH_MAX && kPathMax > 600);
    char out[kPathMax];
    std::string deep = "/" + std::string(600, 'a');
    EXPECT_TRUE(path_canonical_fwd(out, deep.data()));
    EXPECT_EQ(std::string(out), deep);
    std::string longp = "/" + std::string(kPathMax, 'a');
    EXPECT_FALSE(path_canonical_fwd(out, longp.data()));
    // Failure leaves an empty string, so a caller that ignores the result doesn't read a cut-off
    // path.
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(path_join_canonical(out, "/dir", std::string(kPathMax, 'n').c_str()));
    EXPECT_STREQ(out, "");
    // In place: the path stays as it was.
    char p[kPathMax];
    // The length is kPathMax - 5: one slash, kPathMax - 10 letters and the four characters of
    // "/./.", which then drop out.
    std::string just = "/" + std::string(kPathMax - 10, 'b') + "/./.";
    ASSERT_LT(just.size(), kPathMax);
    std::strcpy(p, just.c_str());
    EXPECT_TRUE(path_canonicalize(p));
    EXPECT_EQ(std::string(p), "/" + std::string(kPathMax - 10, 'b'));
    // A result of kPathMax - 1 characters fits; kPathMax does not.
    EXPECT_TRUE(path_join_canonical(out, "/d", std::string(kPathMax - 4, 'x').c_str()));
    // "/d" and the joining slash take 3 characters, and kPathMax - 4 more make kPathMax - 1,
    // leaving one byte for the terminator.
    EXPECT_EQ(std::strlen(out), kPathMax - 1);
    EXPECT_FALSE(path_join_canonical(out, "/d", std::string(kPathMax - 3, 'x').c_str()));
    EXPECT_TRUE(path_fits(kPathMax - 1));
    EXPECT_FALSE(path_fits(kPathMax));
}

TEST(PathParts, DirBaseFile) {
    char out[kPathMax];
    path_dir_part(out, "c:\\src\\a.s12");
    EXPECT_STREQ(out, "c:\\src");
    // A file directly under the root keeps the separator as its folder, since an empty result
    // means there was no folder at all. Separators are copied as they stand, not turned forward.
    path_dir_part(out, "\\a.s12");
    EXPECT_STREQ(out, "\\");
    path_dir_part(out, "/a.s12");
    EXPECT_STREQ(out, "/");
    path_dir_part(out, "a.s12");
    EXPECT_STREQ(out, "");
    path_dir_part(out, "dir\\sub/x.c");
    EXPECT_STREQ(out, "dir\\sub");
    // The base name ends at the first dot, so "a.b.s12" gives "a" and not "a.b".
    path_base_name(out, "dir/a.b.s12");
    EXPECT_STREQ(out, "a");
    path_base_name(out, "c:\\x\\name");
    EXPECT_STREQ(out, "name");
    EXPECT_STREQ(path_file_part("a/b\\c.s"), "c.s");
    EXPECT_STREQ(path_file_part("plain"), "plain");
    EXPECT_EQ(path_last_sep(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(path_last_sep("none"), nullptr);
}

TEST(PathRelative, FromDirectory) {
    // attr says what from is. As a file, its last part is dropped first, so p.m12 counts from
    // /home/u/proj. From /home/u/proj to /home/u/lib/x.e12 the shared part is /home/u; the one
    // folder left over becomes "..", giving "../lib/x.e12". Targets at or below the start begin
    // with ".".
    const struct {
        const char* from;
        const char* path;
        int attr;
        const char* out;
    } cases[] = {
        {"/home/u/proj", "/home/u/proj/src/a.c", kPathIsDir, "./src/a.c"},
        {"/home/u/proj", "/home/u/lib/x.e12", kPathIsDir, "../lib/x.e12"},
        {"/home/u/proj/", "/home/u/proj", kPathIsDir, "."},
        {"/home/u/proj/p.m12", "/home/u/proj/a.c", kPathIsFile, "./a.c"},
        {"\\home\\u", "\\home\\v\\a.c", kPathIsDir, "../v/a.c"},
        {"/home/U", "/home/u/a.c", kPathIsDir, "../u/a.c"},  // case matters on Linux
        {"c:\\p", "c:\\p\\q\\a.c", kPathIsDir, "./q/a.c"},
        {"c:\\p", "d:\\a.c", kPathIsDir, "d:\\a.c"},    // another root: unchanged
        {"/home/u", "src/a.c", kPathIsDir, "src/a.c"},  // relative path: unchanged
        {"", "/x/a.c", kPathIsDir, "/x/a.c"},
    };
    for (const auto& c : cases) {
        char out[kPathMax];
        path_make_relative(out, c.from, c.path, c.attr);
        EXPECT_STREQ(out, c.out) << c.from << " -> " << c.path;
    }
}

TEST(PathRelative, SameRoot) {
    char p2[kPathMax] = "C:\\y";
    // Drive letters match whatever their case. The second argument has its separators turned
    // forward in place, so it must be writable.
    EXPECT_EQ(path_same_root("c:/x", p2), 1);
    EXPECT_STREQ(p2, "C:/y");
    char p3[kPathMax] = "d:\\y";
    EXPECT_EQ(path_same_root("c:\\x", p3), 0);
    char p4[kPathMax] = "/usr";
    EXPECT_EQ(path_same_root("/home", p4), 1);
    char p5[kPathMax] = "\\usr";
    EXPECT_EQ(path_same_root("/home", p5), 1);
    char p6[kPathMax] = "usr";
    // A relative path has no root, so it can't share one.
    EXPECT_EQ(path_same_root("/home", p6), 0);
    EXPECT_EQ(path_is_relative("a/b"), 1);
    EXPECT_EQ(path_is_relative("/a"), 0);
    EXPECT_EQ(path_is_relative("\\a"), 0);
    EXPECT_EQ(path_is_relative("c:\\a"), 0);
}

TEST(PathTidy, KeepsDotPathsAndCanonicalisesOthers) {
    char out[kPathMax];
    // A leading "." limits the work to turning separators, so the ".." inside stays.
    path_tidy(out, ".\\src\\..\\a.c");
    EXPECT_STREQ(out, "./src/../a.c");
    path_tidy(out, "\\src\\..\\a.c");
    EXPECT_STREQ(out, "/a.c");
}

TEST(PathCwd, MatchesFilesystem) {
    char out[kPathMax];
    EXPECT_EQ(path_get_cwd(out), 1);
    EXPECT_EQ(std::string(out), std::filesystem::current_path().generic_string());
}

TEST(PathDisplay, Shorten) {
    char out[kPathMax];
    // The result is the length written. A path within the limit is still lowercased and its
    // separators turned.
    EXPECT_EQ(path_shorten_display("C:\\Short\\A.s19", out, 30), 14);
    EXPECT_STREQ(out, "c:/short/a.s19");
    const char* longp = "C:\\Programs\\Kit\\Examples\\Lamps\\Blink.S19";
    int n = path_shorten_display(longp, out, 30);
    // The full path has 40 characters. Dots stand in for what is cut from the front folders, while
    // the last folder and file name stay whole: 15 characters for "c:/p./..../.es/", 6 for
    // "lamps/" and 9 for the name make 30.
    EXPECT_EQ(n, 30);
    EXPECT_STREQ(out, "c:/p./..../.es/lamps/blink.s19");
}

TEST(PathNames, StemsAndExtensions) {
    EXPECT_EQ(path_has_ext("dir/a.S12", ".s12"), 1);
    // The extension must be given with its dot and match to the end of the name, though not in
    // case.
    EXPECT_EQ(path_has_ext("dir/a.s12", "s12"), 0);
    EXPECT_EQ(path_has_ext("dir/a.s12x", ".s12"), 0);
    EXPECT_EQ(path_has_ext("noext", ".c"), 0);
    // Works like strcmp: 0 means the stems are equal. Folders and extensions are left out.
    EXPECT_EQ(path_same_stem("src/main.c", "out/main.o12"), 0);
    EXPECT_EQ(path_same_stem("src/a.b.c", "a.b.s"), 0);
    EXPECT_NE(path_same_stem("src/Main.c", "main.o12"), 0);  // case-sensitive on Linux
    // Unlike path_same_stem, this one ignores case. A first name without an extension, a second
    // name with a folder, or a null counts as different.
    EXPECT_EQ(path_stem_differs("src/Main.c", "main.o12"), 0);
    EXPECT_EQ(path_stem_differs("src/main", "main"), 1);
    EXPECT_EQ(path_stem_differs("src/main.c", "/main.c"), 1);
    EXPECT_EQ(path_stem_differs(nullptr, "x"), 1);
    // Both separators compare as equal, but letter case counts.
    EXPECT_EQ(path_compare("a\\b", "a/b"), 0);
    EXPECT_NE(path_compare("a/B", "a/b"), 0);
    EXPECT_LT(path_compare("a", "ab"), 0);
}

namespace {

// A shortened path with a UTF-8 'ö' anywhere is still UTF-8: the cuts keep whole characters.
TEST(PathDisplay, ShortenKeepsWholeCharacters) {
    char out[kPathMax];
    // The first 40 positions cover the whole 20-byte folder part, slashes included, and half of
    // the file name. At 40 letters that name alone exceeds the limit, so it has to be cut too.
    for (size_t at = 0; at < 40; ++at) {
        std::string p = "/home/anna/kurs/lab/" + std::string(40, 'x');
        // One byte becomes two, so a cut between them would leave invalid UTF-8.
        p.replace(at, 1, "\xC3\xB6");
        path_shorten_display(p.c_str(), out, 30);
        EXPECT_TRUE(txt_is_utf8(out)) << p << " -> " << out;
        // An upper bound, not an exact length, as keeping a character whole can leave the result
        // shorter.
        EXPECT_LE(std::strlen(out), 30u);
    }
}

}  // namespace

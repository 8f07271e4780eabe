// trl end to end: options, link (-r), archives, loads with and without a script, libraries,
// symbol errors, relocation, S-records, SX lines and the outside references.
#include "toolchain/linker/linker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using kit::testing::read_file;
using kit::testing::write_file;

// What one run of the linker gave: the value run() returned, or 1 when it threw, and everything it
// wrote to its two sinks.
struct Result {
    int code = 0;
    std::string out, err;
};

// Each test runs in a scratch folder holding a copy of the fixtures.
class Trl : public ::testing::Test {
  protected:
    // kEnter makes the scratch folder current, so tests can pass plain names such as "main.o12" to
    // the linker and look for the results under dir_. Only regular files are copied: the golden
    // folder stays in KIT_FIXTURES and is read from there.
    void SetUp() override {
        tmp_.emplace("trltest", kit::testing::TempDir::kEnter);
        dir_ = tmp_->path();
        for (const auto& e : fs::directory_iterator(KIT_FIXTURES))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir_ / e.path().filename());
    }
    // Destroying the TempDir goes back to the former current folder and deletes the scratch
    // folder, so nothing a test writes there reaches the next one.
    void TearDown() override { tmp_.reset(); }

    // Each call builds a new Linker, so options, symbols and error counts of an earlier call in
    // the same test cannot leak into this one. What carries over is the files in the scratch
    // folder.
    Result trl(std::vector<std::string> args) {
        kit::StringSink out, err;
        trl::Linker l(out, err);
        Result r;
        try {
            r.code = l.run(args);
        } catch (const kit::FatalError&) {
            // A fatal error leaves run() by exception and has no return value, so it is given code
            // 1 here. The sinks are read after the catch, which keeps the text written before the
            // throw.
            r.code = 1;
        }
        r.out = out.text();
        r.err = err.text();
        return r;
    }

    // Files of the scratch folder that are neither fixtures nor named here.
    std::set<std::string> leftovers(std::set<std::string> expected) {
        // A file counts as extra when its name is neither in KIT_FIXTURES nor in `expected`. Only
        // names at the top level are compared, so a fixture whose content changed, or a file
        // inside a subfolder, is not reported.
        std::set<std::string> extra;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::string n = e.path().filename().string();
            if (!fs::exists(fs::path(KIT_FIXTURES) / n) && !expected.count(n)) extra.insert(n);
        }
        return extra;
    }

    // Compares whole files as strings: a single differing byte, line end or missing final newline
    // fails the test.
    void expect_golden(const std::string& produced, const std::string& golden) {
        EXPECT_EQ(read_file(dir_ / produced), read_file(fs::path(KIT_FIXTURES) / "golden" / golden))
            << produced << " differs from golden/" << golden;
    }

    // An optional, because a TempDir can be neither copied nor assigned: SetUp constructs it in
    // place and TearDown chooses the moment it goes.
    std::optional<kit::testing::TempDir> tmp_;
    fs::path dir_;
};

// Asks the shell whether it can find the tool; its output is thrown away and exit status 0 means
// yes. Tests that need an outside program skip themselves when this is false.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// ----- options -----

TEST_F(Trl, UsageAndMissingInputs) {
    // With no arguments at all the usage text goes to standard output, yet the run still counts as
    // failed.
    Result r = trl({});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("\tusage: trl <options> <filename(s)>\n"), std::string::npos);
    EXPECT_NE(r.out.find("4.8.0"), std::string::npos);

    // An option without any file gets further than the empty command line: the output name is
    // chosen and reported first, and the missing inputs are found after that. The exact text fixes
    // this order.
    r = trl({"-v"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "TRL - I'm now very verbose...\nExecutable output\n"
              "Installing outfile 'sometrloutname.s19'\n");
    EXPECT_EQ(r.err, "Fatal Error: File name(s) are missing\n");

    r = trl({"-r", "nothere.o12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Fatal Error: can't open 'nothere.o12'\n");
}

// Runs each option set on the same two modules, which satisfy each other's symbols, so what
// differs between the cases comes from the options alone.
TEST_F(Trl, OptionCases) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;   // expected part of stderr ("" for none at all)
        const char* out;   // expected part of stdout
        const char* file;  // a file the run must leave
    };
    // The rows cover values joined to their letter ("-ox.trl") and given apart ("-o", "y.trl"),
    // letters bundled behind one dash ("-rq"), and wrong values. Unknown letters cost a warning
    // and leave the code at 0, while a bad -R directive or a second -o gives code 1.
    const Case cases[] = {
        {{"-gv", "-r"}, 0, "", "Preserving debug info\n", "sometrloutname.trl"},
        {{"-ox.trl", "-r"}, 0, "", "", "x.trl"},
        {{"-o", "y.trl", "-r"}, 0, "", "", "y.trl"},
        {{"-o", "a", "-o", "b"}, 1, "Fatal Error: cannot install multiple output files\n", "", ""},
        {{"-rq"}, 0, "Warning: unknown option 'q', ignored\n", "", "sometrloutname.trl"},
        {{"-r", "-Ax"}, 0, "Warning: unknown Archive-option 'x', ignored\n", "", ""},
        {{"-hz", "-r"}, 0, "Warning: unknown option 'z', ignored\n", "", ""},
        {{"-hb", "-hl", "-", "-r"}, 0, "", "", "sometrloutname.trl"},
        {{"-wrq"}, 0, "", "", "sometrloutname.trl"},  // -w keeps warnings quiet
        {{"-R", "text:zz", "-Ac"}, 1, "Error: unexpected segment base value", "", ""},
        {{"-ma.map", "-M"},
         0,
         "Warning: -m and -M flags seen, extra option ignored\n",
         "",
         "a.map"},
        {{"-M", "-o", "sub/app.s19"}, 0, "", "", "app.map"},
        {{"-R", "text"}, 1, "Error: expected ':' in segment directive, check options\n", "", ""},
        {{"-R", "a:+b"}, 1, "Error: invalid segment 'b' to follow, check options\n", "", ""},
        {{"-R", "a:+"}, 1, "Error: no segment to follow, check options\n", "", ""},
        {{"-R", "text:zz"}, 1, "Error: unexpected segment base value, check options\n", "", ""},
        {{"-Ac", "-o", "lib.e12"}, 0, "", "", "lib.e12"},
        {{"-v", "-Ac", "-As", "src", "-o", "lib.e12"},
         0,
         "",
         "Creating Archive\nSetting archive srcdir 'src'\n",
         "lib.e12"},
    };
    // Needed by the row with "-o sub/app.s19": the load file goes into sub, but the map that -M
    // names after it is expected as app.map in the current folder.
    fs::create_directory(dir_ / "sub");
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("main.o12");
        args.push_back("io.o12");
        Result r = trl(args);
        std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.code, c.code) << what << "\n" << r.err;
        // An empty `err` is the strict case: standard error must then be empty. A text in `err`
        // has to appear somewhere in the message.
        if (*c.err)
            EXPECT_NE(r.err.find(c.err), std::string::npos) << what << "\n" << r.err;
        else
            EXPECT_EQ(r.err, "") << what;
        // Unlike `err`, an empty `out` asks for nothing, since find("") succeeds on any string.
        EXPECT_NE(r.out.find(c.out), std::string::npos) << what << "\n" << r.out;
        if (*c.file) {
            EXPECT_TRUE(fs::exists(dir_ / c.file)) << what << " " << c.file;
        }
        // The outputs are removed after each case, so that a file left by an earlier row cannot
        // satisfy the existence check of a later one. Removing a name that is not there is no
        // error.
        for (const char* f : {"sometrloutname.trl", "sometrloutname.s19", "x.trl", "y.trl", "a.map",
                              "app.map", "lib.e12"})
            fs::remove(dir_ / f);
    }
    // The check at the end catches files that no row names, such as a temporary that was not
    // renamed or removed. The folder sub itself is allowed.
    EXPECT_EQ(leftovers({"sub"}), std::set<std::string>{});
}

// Any name the file system takes is an output: the module's name is made from it, and no
// message names a file the user did not give.
TEST_F(Trl, OutputNamesOfAnyKind) {
    // The names hold a space, a tab, a quote, a control character and a newline. The empty one
    // gives the files ".s19" and ".trl", and "-d" shows that -o takes the next argument even when
    // it looks like an option.
    const std::string names[] = {"x y", "t\tab", "q\"uote", "c\x01trl", "n\nl", "", "-d"};
    for (const std::string& n : names) {
        SCOPED_TRACE(::testing::PrintToString(n));
        Result r = trl({"-o", n + ".s19", "main.o12", "io.o12"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::is_regular_file(dir_ / (n + ".s19")));
        // A linked object of that name links again.
        r = trl({"-r", "-o", n + ".trl", "main.o12", "io.o12"});
        EXPECT_EQ(r.code, 0) << r.err;
        // The "--" is needed for the name "-d": without it the input "-d.trl" would be read as
        // options.
        r = trl({"-o", "again.s19", "--", n + ".trl"});
        EXPECT_EQ(r.code, 0) << r.err;
        // Linking the two modules with -r first and loading the result must give the same load
        // file, byte for byte, as loading them directly.
        EXPECT_EQ(read_file(dir_ / "again.s19"), read_file(dir_ / (n + ".s19")));
        for (const std::string& f : {n + ".s19", n + ".trl", std::string("again.s19")})
            fs::remove(dir_ / f);
    }
    Result r = trl({"-r", "-o", "a b.c.trl", "main.o12", "io.o12"});
    EXPECT_EQ(r.code, 0);
    // The module's name comes from the file's: the space becomes '_' and everything from the first
    // dot is dropped, so "a b.c.trl" gives "a_b". The last field keeps the real name; the 20
    // characters compared end inside it.
    EXPECT_EQ(read_file(dir_ / "a b.c.trl").substr(0, 20), "mod:a_b:O12:a b.c.tr");
    // After "--" an input may begin with '-'.
    fs::copy_file(dir_ / "main.o12", dir_ / "-main.o12");
    // Everything after "--" is an input, so "-main.o12" is opened as a file and not taken apart as
    // option letters.
    r = trl({"-o", "p.s19", "--", "-main.o12", "io.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(Trl, SegmentBaseOptionForms) {
    // The usage calls the value hexadecimal, but a leading decimal digit reads as decimal.
    const std::pair<const char*, const char*> cases[] = {
        {"text:C000", "0000C000 0000C011 'text'"},
        {"text:0x8000", "00008000 00008011 'text'"},
        {"text:$8000", "00008000 00008011 'text'"},
        {"text:8000", "00001F40 00001F51 'text'"},
    };
    // Each expected line holds the first and last address of text, which is 0x12 bytes long here.
    // "8000" is read as decimal, and 8000 is 0x1F40, so the segment ends at 0x1F40 + 0x11 =
    // 0x1F51. "C000" starts with a letter and is read as hexadecimal without any prefix.
    for (const auto& [opt, line] : cases) {
        Result r = trl({"-R", opt, "-M", "-o", "p.s19", "main.o12", "io.o12"});
        EXPECT_EQ(r.code, 0) << opt << r.err;
        EXPECT_NE(read_file(dir_ / "p.map").find(line), std::string::npos) << opt;
    }
}

// ----- golden outputs -----

TEST_F(Trl, LinkOnlyGolden) {
    // main.o12 is named twice on the command line; in a link with -r that is accepted, and the
    // golden file fixes what comes out.
    Result r = trl({"-r", "-g", "-o", "prog.trl", "main.o12", "io.o12", "main.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    expect_golden("prog.trl", "prog.trl");
    // The link output is itself an input: loading it gives the same bytes as the modules.
    r = trl({"-R", "text:0xC000", "-o", "a.s19", "prog.trl"});
    // Both loads fix text at the same base, so the two files can differ only by what linking in
    // two steps changed.
    EXPECT_EQ(r.code, 0) << r.err;
    r = trl({"-R", "text:0xC000", "-o", "b.s19", "main.o12", "io.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(dir_ / "a.s19"), read_file(dir_ / "b.s19"));
    // Without -o the output and its module are named sometrloutname.
    r = trl({"-r", "main.o12", "io.o12"});
    // rfind with position 0 tests whether the file starts with this header line.
    EXPECT_EQ(read_file(dir_ / "sometrloutname.trl")
                  .rfind("mod:sometrloutname:O12:sometrloutname.trl\n", 0),
              0u);
}

// Builds one archive without and one with debug information. The typed module is written here
// because it holds a source path and a type record that runs over two lines, which the archiver
// has to carry through.
TEST_F(Trl, ArchiveGolden) {
    write_file(dir_ / "typed.o12",
               "mod:typed:O12:typed.o12\nseg:text:0\nSY:C:M:typed$c:\\proj\\typed.c\n"
               "SY:C:T:typed:typ16-typed Z (2) S s{\\\nx:(0):(typ6);}\nSX:C:s:x\ne\n");
    Result r = trl({"-Ac", "-o", "plain.e12", "main.o12", "typed.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    expect_golden("plain.e12", "plain.e12");
    // With -g and -As the source folder in the module records is replaced by "src", and the golden
    // file shows the result.
    r = trl({"-Ac", "-g", "-As", "src", "-o", "debug.e12", "main.o12", "typed.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    expect_golden("debug.e12", "debug.e12");

    // This module record has only "n.s" after the '$', with no folder in front as in
    // "c:\proj\typed.c". There is nothing for -As to replace, so the run stops with a fatal error
    // and leaves no archive.
    write_file(dir_ / "nopath.o12", "mod:n:O12:n.o12\nSY:A:M:n$n.s\ne\n");
    r = trl({"-Ac", "-g", "-As", "src", "-o", "bad.e12", "nopath.o12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Fatal Error: can't substitute path 'SY:A:M:n$n.s"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "bad.e12"));
}

TEST_F(Trl, DefaultGroupsLoadGolden) {
    // Only text has a fixed base; the linker's default groups place the other segments.
    Result r = trl({"-v", "-M", "-R", "text:0xC000", "-o", "dflt.s19", "main.o12", "io.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The size is printed in hexadecimal: 0x12 bytes from C000, so text ends at C011.
    EXPECT_NE(r.out.find("Emit 'text' at 0000C000, size = 0012\n"), std::string::npos);
    expect_golden("dflt.s19", "dflt.s19");
    expect_golden("dflt.map", "dflt.map");
    // Apart from the load file and its map the run may leave nothing behind, temporaries included.
    EXPECT_EQ(leftovers({"dflt.s19", "dflt.map"}), std::set<std::string>{});
}

TEST_F(Trl, ScriptLoadGolden) {
    // The same two modules with a third one, this time placed by a script and with debug lines
    // kept by -g. The map gets its name from -m, not from the output file as with -M.
    Result r = trl({"-g", "-i", "prog.lsc", "-m", "script.map", "-o", "script.s19", "main.o12",
                    "io.o12", "cmod.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    expect_golden("script.s19", "script.s19");
    expect_golden("script.map", "script.map");
}

// ----- libraries -----

TEST_F(Trl, LibraryExtractionOverTwoLevels) {
    // The same library is put into two folders, so that one name given to -l can be found more
    // than once along the search path.
    fs::create_directory(dir_ / "d1");
    fs::create_directory(dir_ / "d2");
    fs::copy_file(dir_ / "lib1.e12", dir_ / "d1/lib1.e12");
    fs::copy_file(dir_ / "lib1.e12", dir_ / "d2/lib1.e12");

    // helper comes from util1, which needs deep from util2; util3 stays out.
    Result r = trl(
        {"-v", "-M", "-R", "text:0x1000", "-L", "d1", "-l", "lib1.e12", "-o", "l.s19", "app.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Combined/Installed search library :'d1/lib1.e12'"), std::string::npos);
    EXPECT_EQ(r.err, "");
    // The map names the module each symbol came from, so it shows which library members were
    // extracted: util1 and util2 are in, util3 is not. In the load file the record's count 0x11 is
    // two address bytes, 14 bytes of code and the checksum.
    std::string map = read_file(dir_ / "l.map");
    EXPECT_NE(map.find("in module: 'util1'"), std::string::npos);
    EXPECT_NE(map.find("in module: 'util2'"), std::string::npos);
    EXPECT_EQ(map.find("in module: 'util3'"), std::string::npos);
    EXPECT_NE(map.find("\n SEARCHED LIBRARIES:\n 'd1/lib1.e12'"), std::string::npos);
    // app at 0x1000 calls util1 at 0x1006, which calls util2 at 0x100A, which calls util1.
    EXPECT_NE(read_file(dir_ / "l.s19").find("S1111000161006A720FE16100A3D1610063D"),
              std::string::npos);

    // The same library in two directories is opened twice; helper is wanted again after util1
    // was extracted, and both copies define it.
    r = trl({"-R", "text:0x1000", "-L", "d1", "-L", "d2", "-L", "d1", "-l", "lib1.e12", "-o",
             "l.s19", "app.o12"});
    // Finding the symbol in a second copy of the library is only a warning; the run succeeds.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "Warning: found multiple library instances of 'helper'\n");

    // A path is opened directly; a module that already defines deep keeps util2 out.
    r = trl({"-v", "-M", "-l", "./d2/lib1.e12", "-o", "d.s19", "appdeep.o12"});
    // appdeep.o12 defines deep itself. The warning tells that the library's version was skipped,
    // and the map must then show util1 without util2.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err,
              "Warning: symbol 'deep' defined in module 'appdeep.o12' and in library "
              "'./d2/lib1.e12', library version skipped\t\n");
    map = read_file(dir_ / "d.map");
    EXPECT_NE(map.find("in module: 'util1'"), std::string::npos);
    EXPECT_EQ(map.find("in module: 'util2'"), std::string::npos);

    // A name without a folder is searched for ("can't find"), while one with a '/' is opened as it
    // stands ("can't open"). The two messages show which way was taken.
    const std::pair<std::vector<std::string>, const char*> failures[] = {
        {{"-l", "libc.e12", "app.o12"}, "Fatal Error: can't find library 'libc.e12'\n"},
        {{"-l", "d9/libc.e12", "app.o12"}, "Fatal Error: can't open library 'd9/libc.e12'\n"},
    };
    for (const auto& [args, err] : failures) {
        r = trl(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, err);
    }
}

// ----- symbols and headers -----

TEST_F(Trl, SymbolAndHeaderErrors) {
    // Each case lists the inputs of one failing load and the whole text expected on standard
    // error, so an extra message or a changed order fails as well.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"main.o12"},
         "Error: In file 'main.o12': undefined symbol 'putc'\n"
         "Error: In file 'main.o12': undefined symbol 'counter'\n"},
        {{"main.o12", "io.o12", "dup.o12"},
         "Error: multiple definitions of symbol 'main' in modules 'main.o12' and 'dup.o12'\n"},
        {{"main.o12", "bad.o12"}, "Error: file 'bad.o12' has invalid header\n"},
        {{"main.o12", "hdronly.o12"}, "Error: file 'hdronly.o12' has invalid header\n"},
        {{"main.o12", "x12.o12"}, "Error: can't link type 'O12' with type 'X12'\n"},
        {{"-r", "x12.o12", "main.o12"}, "Error: can't link type 'X12' with type 'O12'\n"},
        {{"badrl.o12"},
         "Error: non-existing segment 'nosuch' in module 'badrl' (line 1)\nFatal Error: can't "
         "relocate segment (statics) "
         "'text'\n"},
        {{"huge.o12"}, "Error: segment 'text' of file 'huge.o12' is too large (size:0xFFFFFF00)\n"},
    };
    for (const auto& [inputs, err] : cases) {
        std::vector<std::string> args = {"-o", "out.s19"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        // An old output is put in place first. Without it the check below would pass even if the
        // linker merely wrote nothing and left a former load file for the user to mistake for a
        // new one.
        write_file(dir_ / "out.s19", "old\n");
        Result r = trl(args);
        // Only failure is asked for here, not an exact code, as the cases fail in different ways
        // and at different points of the run.
        EXPECT_GE(r.code, 1) << err;
        EXPECT_EQ(r.err, err);
        // A failed run leaves no output, not even an old one.
        EXPECT_FALSE(fs::exists(dir_ / "out.s19")) << err;
        // Removes the file when the check above has failed, so that one wrong case does not also
        // upset the check for leftovers.
        fs::remove(dir_ / "out.s19");
    }
    EXPECT_EQ(leftovers({}), std::set<std::string>{});

    // Code past the address space ends the reading there, whatever the header says.
    std::string code = "mod:code:O12:code.o12\nseg:text:16\n";
    // 8192 hexadecimal digits are 4096 bytes, and 4096 such lines make 0x1000000 bytes. The line
    // of 32 digits adds 0x10, which is the size 0x01000010 in the message. The long line after it
    // would bring the total to 0x01001010, so the number proves that reading stopped before it.
    // The header's size of 16 plays no part.
    const std::string line = "C:text\t" + std::string(8192, 'A') + "\n";
    for (int i = 0; i < 4096; ++i) code += line;
    code += "C:text\t" + std::string(32, 'B') + "\n" + line + "e\n";
    write_file(dir_ / "code.o12", code);
    Result r = trl({"-o", "out.s19", "code.o12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "Fatal Error: segment 'text' of file 'code.o12' is too large (size:0x01000010)\n");
    EXPECT_EQ(leftovers({"code.o12"}), std::set<std::string>{});

    // Damaged modules and inputs that are no files: errors naming the file (and line).
    const std::string head = "mod:solo:O12:solo.o12\nseg:text:4\n";
    const std::pair<std::string, std::string> damaged[] = {
        {head + "C:text\tcc000000\ne\n", "Error: invalid code in file 'd.o12' at line 3\n"},
        {head + "C:text\tCCxx0000\ne\n", "Error: invalid code in file 'd.o12' at line 3\n"},
        {head + "C:text\tCC00000\ne\n", "Error: invalid code in file 'd.o12' at line 3\n"},
        {head + "C:text\tCC000000\n", "Error: file 'd.o12' has no end record\n"},
        {"mod:solo:O12:solo.o12\nseg:text=4\ne\n",
         "Error: expected ':' in segment directive in file 'd.o12' at line 2, check options\n"},
        {head + "C:text\tCC000000\nRL:text:solo:zz\ne\n",
         "Error: unreadable relocation command 'solo:zz' in file 'd.o12' at line 4\n"},
        {head + "C:text\tCC000000\nG:text:solo\ne\n",
         "Error: unreadable global definition 'solo' in file 'd.o12' at line 4\n"},
    };
    for (const auto& [text, err] : damaged) {
        // One file name is used for all the damaged texts, so the messages differ only in what was
        // found and where.
        write_file(dir_ / "d.o12", text);
        Result r = trl({"-o", "out.s19", "d.o12"});
        EXPECT_EQ(r.code, 1) << text;
        EXPECT_EQ(r.err, err) << text;
        EXPECT_FALSE(fs::exists(dir_ / "out.s19")) << text;
    }
    // The counterpart of the damaged cases: a blank after the code and lines ending in CR LF are
    // accepted, so files that passed through another system still load.
    write_file(dir_ / "d.o12", head + "C:text\tCC000000 \r\ne\r\n");
    EXPECT_EQ(trl({"-o", "out.s19", "d.o12"}).code, 0);
    fs::remove(dir_ / "out.s19");
    fs::remove(dir_ / "d.o12");
    fs::create_directory(dir_ / "folder");
    // Opening a pipe without a writer would block, and /dev/zero never ends. A linker that read
    // its inputs without looking at the kind of file would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    // The same refusal is expected on each way in: a module, a script after -i and a library after
    // -l. A script gives a plain error, the others a fatal one.
    const std::pair<std::vector<std::string>, std::string> unreadable[] = {
        {{"pipe"}, "Fatal Error: can't open 'pipe': Not a regular file\n"},
        {{"/dev/zero"}, "Fatal Error: can't open '/dev/zero': Not a regular file\n"},
        {{"-i", "folder", "solo.o12"},
         "Error: can't open script file 'folder': Not a regular file\n"},
        {{"-l", "./folder", "solo.o12"},
         "Fatal Error: can't open library './folder': Not a regular file\n"},
    };
    for (const auto& [inputs, err] : unreadable) {
        std::vector<std::string> args = {"-o", "out.s19"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        Result r = trl(args);
        EXPECT_EQ(r.code, 1) << err;
        EXPECT_EQ(r.err, err);
        EXPECT_FALSE(fs::exists(dir_ / "out.s19")) << err;
    }
    // The pipe and the folder go away as soon as they have served, so that the later runs see only
    // ordinary files.
    fs::remove(dir_ / "pipe");
    fs::remove(dir_ / "folder");

    // A failed run never deletes an input named as its output.
    r = trl({"-o", "main.o12", "main.o12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(read_file(dir_ / "main.o12"), read_file(fs::path(KIT_FIXTURES) / "main.o12"));

    // Exit codes are error counts clamped to 255.
    std::string many = "mod:many:O12:many.o12\nseg:text:2\n";
    // 300 unreadable definitions give 300 errors. An exit status keeps only eight bits, so an
    // unclamped 300 would reach the shell as 44, and 256 errors would even look like success.
    for (int i = 0; i < 300; ++i) many += "G:text:many:zz:x\n";
    write_file(dir_ / "many.o12", many + "e\n");
    r = trl({"-o", "many.s19", "many.o12"});
    EXPECT_EQ(r.code, 255);

    // Long names are cut to what the tables keep.
    std::string longname(130, 's');
    write_file(
        dir_ / "long.o12",
        "mod:long:O12:long.o12\nseg:text:2\nC:text\tA73D\nG:text:long:0:" + longname + "\ne\n");
    r = trl({"-M", "-o", "long.s19", "long.o12"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(fs::exists(dir_ / "long.s19"));
    EXPECT_EQ(r.err, "Warning: symbol name truncated to '" + longname.substr(0, 127) + "'\n");
}

// ----- relocation -----

TEST(TrlInsval, FieldPatches) {
    // One patch of a field: `field` holds the bytes before the patch and `want` those after it,
    // with the highest byte first. `position` is the field's offset in the segment, `base` the
    // segment's address and `target` the address referred to.
    struct Case {
        char kind, size;
        std::vector<uint8_t> field;
        int64_t position, base, target;
        std::vector<uint8_t> want;
        bool truncated;
    };
    // A 'P' field is relative to its own place: 0xC100 - (0xC000 + 0x10) = 0xF0, and the -2
    // already in the field makes 0xEE. An 'O' field adds the target to its content, so 4 + 0x1000
    // = 0x1004. An 'F' field is replaced: 0x55 has no effect on the result. In a byte, -256 still
    // passes without the truncation mark and -257 does not.
    const Case cases[] = {
        {'P', 'W', {0xFF, 0xFE}, 0x10, 0xC000, 0xC100, {0x00, 0xEE}, false},
        {'O', 'W', {0x00, 0x00}, 0, 0xC000, 0x12345, {0x23, 0x45}, true},
        {'O', 'W', {0x00, 0x04}, 0, 0xC000, 0x1000, {0x10, 0x04}, false},
        {'F', 'B', {0x55}, 0, 0xC000, 0x38, {0x38}, false},
        {'O', 'B', {0x00}, 0, 0, -256, {0x00}, false},
        {'O', 'B', {0x00}, 0, 0, -257, {0xFF}, true},
        {'O', 'L', {0, 0, 0, 1}, 0, 0, 0x12345678, {0x12, 0x34, 0x56, 0x79}, false},
    };
    for (const Case& c : cases) {
        kit::StringSink out, err;
        trl::Linker l(out, err);
        // The buffer stands for the segment from its start, so the field has to lie at `position`
        // inside it, with that many zero bytes in front.
        std::vector<uint8_t> buf(static_cast<size_t>(c.position) + c.field.size());
        std::copy(c.field.begin(), c.field.end(), buf.begin() + c.position);
        // The flag starts as false for each case, so a true value can only come from this call.
        bool t = false;
        l.insval(buf.data(), c.position, c.base, c.target, c.kind, c.size, &t);
        std::vector<uint8_t> f(buf.begin() + c.position, buf.end());
        EXPECT_EQ(f, c.want) << c.kind << c.size << " target " << c.target;
        EXPECT_EQ(t, c.truncated) << c.kind << c.size << " target " << c.target;
    }
    kit::StringSink out, err;
    trl::Linker l(out, err);
    uint8_t b[2] = {1, 2};
    bool t = false;
    // An unknown size letter is reported as an internal error. The first byte must keep its value,
    // so the field is not half patched.
    l.insval(b, 0, 0, 5, 'O', 'Q', &t);
    EXPECT_EQ(err.text(), "Error: Internal: Invalid size( insval )\n");
    EXPECT_EQ(b[0], 1);
}

TEST_F(Trl, FarReferencesAndTruncation) {
    // Banked: bank at 0x388000 gives offset 0x8000 and page 0x38; S2 records above 64 KB.
    Result r = trl({"-R", "text:0xC000", "-R", "bank:0x388000", "-o", "far.s19", "far.o12"});
    // The CALL in text gets the offset 0x8000 and the page 0x38, giving 4A 80 00 38. The bank's
    // code stays at its full address 0x388000, which takes three address bytes and therefore an S2
    // record.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(dir_ / "far.s19"),
              "S0030000FC\nS107C0004A80003836\nS2063880000AA790\nS9030000FC\n");
    // 0x4100 lies in a window that is always visible, so the offset is the address itself and the
    // page is the 0x3E that belongs to this window.
    r = trl({"-R", "text:0xC000", "-R", "bank:0x4100", "-o", "far.s19", "far.o12"});
    EXPECT_NE(read_file(dir_ / "far.s19").find("S107C0004A41003E"), std::string::npos);

    // An address the banked window cannot express is an error; page 0, offset 0x8000.
    r = trl({"-R", "text:0xC000", "-R", "bank:0x2000", "-o", "far.s19", "far.o12"});
    // Two errors with the same text are expected and the code is 2. The load file of the run
    // before must be gone as well.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "Error: unsupported translation, NATIVE assumed\nbase at 00002000, \n"
              "Error: unsupported translation, NATIVE assumed\nbase at 00002000, \n");
    EXPECT_FALSE(fs::exists(dir_ / "far.s19"));

    // Linear translation keeps the address.
    r = trl({"-hl", "-R", "text:0xC000", "-R", "bank:0x2000", "-o", "far.s19", "far.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(read_file(dir_ / "far.s19").find("S107C0004A200000CE"), std::string::npos);

    // One truncation warning per segment; every truncated field in the map.
    write_file(
        dir_ / "trunc.o12",
        "mod:trunc:O12:trunc.o12\nseg:text:4\nseg:far2:2\nC:text\t00000000\nC:far2\tA73D\n"
        "RL:text:trunc:00000000:O:W:00000000:far2:7\nRL:text:trunc:00000002:O:W:00000000:far2:8\n"
        "e\n");
    // far2 at 0x12345 does not fit the two 16-bit fields in text, so both references are
    // truncated. The run still succeeds, as truncation is only a warning.
    r = trl({"-m", "t.map", "-R", "far2:0x12345", "-R", "text:0", "-o", "t.s19", "trunc.o12"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err,
              "Warning: At least one local symbol reference is truncated (no more truncations "
              "reported for this segment, check the map-file)\n");
    // The single warning sends the user to the map, so the map must list both places. The 7 and 8
    // are the last fields of the two RL records, not lines of the object file.
    std::string map = read_file(dir_ / "t.map");
    EXPECT_NE(map.find("\nReference at line: 7, module:trunc, truncated from 00012345 \n"),
              std::string::npos);
    EXPECT_NE(map.find("\nReference at line: 8, module:trunc, truncated from 00012345 \n"),
              std::string::npos);
}

TEST_F(Trl, ShortBranchesOutOfRangeAreErrors) {
    // bra at text:0 (field at 1, holding -1) to a place in segment far1, which follows text (2
    // bytes) at 0x1002, or to a symbol that another module exports there.
    struct Case {
        int target;         // offset in far1
        bool global;        // through an RG record
        const char* field;  // the byte written, or nullptr for the error
    };
    // The branch takes two bytes at 0x1000, so its displacement counts from 0x1002, which is where
    // far1 starts. The displacement therefore equals `target`, and 127 (7F) is the largest a
    // signed byte holds. The local and the global route are both tried, since they use different
    // records and name the place differently in the message.
    const Case cases[] = {
        {127, false, "7F"}, {128, false, nullptr}, {200, false, nullptr},
        {127, true, "7F"},  {198, true, nullptr},
    };
    for (const Case& c : cases) {
        // far1 gets target + 1 bytes, so the place branched to is the last byte of the segment.
        // For a global case the module also exports it as dest.
        const std::string far1 =
            kit::format("mod:f:O12:f.o12\nseg:far1:%d\nC:far1\t%s\n%se\n", c.target + 1,
                        std::string(2 * (c.target + 1), '0').c_str(),
                        c.global ? kit::format("G:far1:f:%8.8X:dest\n", c.target).c_str() : "");
        write_file(dir_ / "f.o12", far1);
        const std::string reloc =
            c.global ? "RG:text:b:00000001:P:B:dest:3\n"
                     : kit::format("RL:text:b:00000001:P:B:%8.8X:far1:3\n", c.target);
        // The module declares far1 with size 0, so that its own RL record can name a segment whose
        // bytes come from the other module. The code is a branch, 20, whose field holds FF.
        write_file(dir_ / "b.o12",
                   "mod:b:O12:b.o12\nseg:text:2\nseg:far1:0\nC:text\t20FF\n" + reloc + "e\n");
        // Removes the load file of the case before, so that the checks for a written or missing
        // file speak of this run only.
        fs::remove(dir_ / "b.s19");
        const Result r =
            trl({"-R", "text:0x1000", "-R", "far1:+text", "-o", "b.s19", "b.o12", "f.o12"});
        const std::string what = kit::format("%s %d", c.global ? "RG" : "RL", c.target);
        if (c.field != nullptr) {
            EXPECT_EQ(r.code, 0) << what << r.err;
            // The record holds the two bytes of text at 0x1000: count 05 is two address bytes, 20
            // with its field, and the checksum.
            EXPECT_NE(read_file(dir_ / "b.s19").find(std::string("S1051000") + "20" + c.field),
                      std::string::npos)
                << what;
            continue;
        }
        EXPECT_EQ(r.code, 1) << what;
        const std::string to =
            c.global ? "symbol 'dest'" : kit::format("segment 'far1' offset %8.8X", c.target);
        // The number in brackets is the displacement that did not fit, which here is the target
        // itself. The line comes from the last field of the relocation record.
        EXPECT_EQ(r.err, kit::format("Error: branch out of range (%d) in module 'b', segment "
                                     "'text' (line 3): to %s\n",
                                     c.target, to.c_str()))
            << what;
        EXPECT_FALSE(fs::exists(dir_ / "b.s19")) << what;
    }
    // Backwards: -128 fits, -129 does not.
    for (int back : {128, 129}) {
        // The branch sits at the end of a segment of `back` bytes and jumps to its start. With 128
        // bytes the field is at offset 127, and 0 - 127 - 1 = -128, the lowest value a signed byte
        // holds.
        write_file(dir_ / "k.o12",
                   kit::format("mod:k:O12:k.o12\nseg:text:%d\nC:text\t%s20FF\n"
                               "RL:text:k:%8.8X:P:B:00000000:text:9\ne\n",
                               back, std::string(2 * (back - 2), '0').c_str(), back - 1));
        const Result r = trl({"-R", "text:0x1000", "-o", "k.s19", "k.o12"});
        EXPECT_EQ(r.code, back == 128 ? 0 : 1) << back << r.err;
    }
}

TEST_F(Trl, FarCallsIntoNearSegmentsGetTheWindowsPage) {
    // CALL sub,0 with sub in text: the page of the fixed window the address lies in, else 0
    // (never the address's low byte).
    write_file(dir_ / "nc.o12",
               "mod:nc:O12:nc.o12\nseg:text:5\nC:text\t4A0000003D\n"
               "RL:text:nc:00000001:O:W:00000004:text:2\nRL:text:nc:00000003:F:B:00000004:text:2\n"
               "e\n");
    // sub lies four bytes after the base. At 0xC000 the call becomes 4A C004 3F, at 0x4000 it
    // becomes 4A 4004 3E, and at 0x1010, outside both windows, the page is 00. The low byte of
    // that last address is 14, so a page taken from the address would show.
    const std::pair<const char*, const char*> cases[] = {{"text:0xC000", "4AC0043F3D"},
                                                         {"text:0x4000", "4A40043E3D"},
                                                         {"text:0x1010", "4A1014003D"}};
    for (const auto& [base, code] : cases) {
        const Result r = trl({"-R", base, "-o", "nc.s19", "nc.o12"});
        EXPECT_EQ(r.code, 0) << base << r.err;
        EXPECT_NE(read_file(dir_ / "nc.s19").find(code), std::string::npos) << base;
    }
}

// ----- allocation and scripts -----

// ----- allocation and scripts -----

// ----- allocation and scripts -----

TEST_F(Trl, ScriptErrors) {
    // Each script breaks one rule of the syntax or gives a value out of range. The fourth from the
    // end includes, by "-i s.lsc", the very file it stands in, which must stop with a message
    // rather than recurse without end. In the third the file ends in the middle of a directive.
    const std::pair<const char*, const char*> cases[] = {
        {"memory(RWX, 0x8000, 0x4000)\n", "Error: script file 's.lsc' line 1 type expected\n"},
        {"bogus(1)\n", "Error: script file 's.lsc': line 1: script error: 'bogus'\n"},
        {"\nentry(",
         "Error: script file 's.lsc': line 2: unexpected end in script file (missing newline?) \n"},
        {"entry()\n", "Error: script file 's.lsc' line 1, entry symbol name expected\n"},
        {"entry(main]\n", "Error: script file 's.lsc' line 1 ')' expected\n"},
        {"layout { 0xC000, 0xC000 <= CODE }\n",
         "Error: script file 's.lsc' line 1, memory block is <= 0\n"},
        {"memory(rw , 0x1000, 0)\n",
         "Error: script file 's.lsc': line 1 inconsistent memory layout\n"},
        {"memory(rw , zz, 1)\n", "Error: script file 's.lsc' line 1 address expected\n"},
        {"layout { zz, 1 <= A }\n", "Error: script file 's.lsc' line 1, start address expected\n"},
        {"layout { 1, 0xG <= A }\n", "Error: script file 's.lsc' line 1, end address expected\n"},
        {"group(q, X) { a }\n", "Error: script file 's.lsc' line 1 type expected\n"},
        {"group(x, X) { a b }\n", "Error: script file 's.lsc' line 1 '}' expected\n"},
        {"-i s.lsc\n", "Error: linker scripts nested too deeply at 's.lsc'\n"},
        {"vector(0x1FFFF, _isr)\n", "Error: script file 's.lsc' line 1 address expected\n"},
        {"vector(0xFFF0, )\n", "Error: script file 's.lsc' line 1, vector symbol name expected\n"},
    };
    for (const auto& [script, err] : cases) {
        write_file(dir_ / "s.lsc", script);
        Result r = trl({"-i", "s.lsc", "-o", "s.s19", "main.o12", "io.o12"});
        EXPECT_EQ(r.code, 1) << script;
        // After the specific message the linker adds one closing line for the script, so the whole
        // text is that pair and nothing more. The script that includes itself gives the closing
        // line only once too.
        EXPECT_EQ(r.err, std::string(err) + "Error: failed to parse 's.lsc'\n") << script;
    }
    // A script that cannot be opened has its own message, and no line about failed parsing
    // follows.
    Result r = trl({"-i", "nothere.lsc", "-o", "s.s19", "main.o12", "io.o12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Error: can't open script file 'nothere.lsc'\n");
    EXPECT_FALSE(fs::exists(dir_ / "s.s19"));
}

TEST_F(Trl, ScriptPlacementCases) {
    // A script, the modules it places, and what is expected: the full text on standard error and a
    // part of the map. Whether the run has to succeed is derived from `err`, so there is no
    // separate field for it.
    struct Case {
        const char* script;
        std::vector<std::string> inputs;
        const char* err;
        const char* map;  // expected part of the map
    };
    // Both addresses of a layout belong to the block: 0xC000 to 0xFFFF is 0x4000 bytes, so the
    // 0x5000 bytes of big.o12 run on to 0x10FFF. In the same way data of 0x468 bytes from 0x3000
    // ends at 0x3467 and reaches into bss at 0x3400, which gives one error for the size and
    // another for the overlap.
    const Case cases[] = {
        // Only groups: the default groups place the segments.
        {"group(x,CODE){text, cdata}\n",
         {"main.o12", "io.o12"},
         "Warning: command line options obeyed, group definition(s) ignored\n",
         "GROUP 'TEXTGROUP'"},
        {"group(x, CODE) { text }\nlayout { 0xC000, 0xFFFF <= CODE }\n",
         {"big.o12"},
         "Error: script file 's.lsc': group 'CODE' exceed size in layout at line 2, requested "
         "size:00005000, restricted to:00004000 in layout, segment 'text'\n",
         "allocation to: 0000C000 - 00010FFF"},
        {"group(x, A) { text }\ngroup(x, B) { text }\nlayout { 0, 1 <= A }\n",
         {"solo.o12"},
         "Error: duplicate segment 'text' at lines 1 and 2\n",
         ""},
        {"group(x, A) { text }\ngroup(w, a) { data }\nlayout { 0, 1 <= A }\n",
         {"solo.o12"},
         "Error: duplicate groupname 'a' at lines 1 and 2\n",
         ""},
        {"group(x, A) { text }\nlayout { 0xC000, 0xC0FF <= A ,\n 0xC080, 0xC1FF <= B }\n",
         {"solo.o12"},
         "Warning: memory layouts at lines 2 and 3 overlaps\n"
         "Warning: group 'B' referenced in layout at line 3 is not defined\n"
         "Error: segment 'data' has code/data (size:0x00000002), but is not assigned to any "
         "group\n",
         ""},
        {"group(x, A) { text }\ngroup(w, B) { data }\nlayout { 0x100, 0x1FF <= A }\n",
         {"solo.o12"},
         "Error: group 'B' is not placed by any layout\n",
         ""},
        {"group(x, A) { text } group(w, B) { data }\nlayout { 0x100, 0x1FF <= A, 0x102, 0x1FF <= B "
         "}\n",
         {"solo.o12"},
         "Warning: memory layouts at lines 2 and 2 overlaps\n"
         "Error: script file 's.lsc': groups 'A' and 'B' overlaps at:00000102, segments 'text' "
         "and 'data' (layout lines 2 and 2)\n",
         "\n WARNING: Application has overlapping segments and may not work"},
        // Initialised data larger than its space runs into bss.
        {"group(x, CODE) { text }\ngroup(r, IDATA) { data }\ngroup(w, BSS) { bss }\nlayout {\n"
         "  0x1000, 0x2FFF <= CODE,\n  0x3000, 0x33FF <= IDATA,\n  0x3400, 0x3BFF <= BSS\n}\n",
         {"overflow.o12"},
         "Error: script file 's.lsc': group 'IDATA' exceed size in layout at line 6, requested "
         "size:00000468, restricted to:00000400 in layout, segment 'data'\n"
         "Error: script file 's.lsc': groups 'IDATA' and 'BSS' overlaps at:00003400, segments "
         "'data' and 'bss' (layout lines 6 and 7)\n",
         "00003000 00003467 'data'"},
        // Groups that fit leave room between them; empty groups are not in the way.
        {"group(x, A) { text, none } group(w, B) { data }\nlayout { 0x100, 0x103 <= A, 0x104, "
         "0x105 <= B }\n",
         {"solo.o12"},
         "",
         "00000104 00000105 'data'"},
        {"memory(rw , 0x1000, 0x100)\nmemory(RW , 0x1080, 0x100)\n",
         {"solo.o12"},
         "Warning: user defined memory images at lines 1 and 2 overlaps\n",
         " 00001000 - 000010FF, (0 kByte) READ/WRITE"},
    };
    // Option lines go through the option parser.
    write_file(dir_ / "s.lsc",
               "// libraries\n  -L lib -l libc.e12 // the C library\nentry(main)\n");
    // The error about libc.e12 proves that the -l in the script was obeyed, although it stands in
    // the middle of a line, after -L and before a comment.
    Result r = trl({"-i", "s.lsc", "main.o12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Fatal Error: can't find library 'libc.e12'\n");

    // Sizes alone are enough for the placement checks, so this module has no code records. It is
    // written after the fixtures were copied and does not exist among them.
    write_file(dir_ / "overflow.o12",
               "mod:overflow:O12:overflow.o12\nseg:text:0x10\nseg:data:0x468\nseg:bss:0x20\ne\n");
    for (const Case& c : cases) {
        write_file(dir_ / "s.lsc", c.script);
        // The map is asked for by name in each run, because the failing cases are checked against
        // it too.
        std::vector<std::string> args = {"-i", "s.lsc", "-m", "s.map", "-o", "s.s19"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        Result r = trl(args);
        // The whole text is compared, so a script without complaints must leave standard error
        // empty.
        EXPECT_EQ(r.err, c.err) << c.script;
        // A text with "Error:" means a failing run without a load file. Warnings alone leave the
        // code at 0 and the load file in place.
        const bool failed = std::string(c.err).find("Error:") != std::string::npos;
        EXPECT_EQ(r.code != 0, failed) << c.script;
        EXPECT_EQ(fs::exists(dir_ / "s.s19"), !failed) << c.script;
        // The map is still written when groups do not fit or overlap, as the user needs it to see
        // where things went. Rows with an empty `map` ask nothing here.
        EXPECT_NE(read_file(dir_ / "s.map").find(c.map), std::string::npos) << c.script;
        fs::remove(dir_ / "s.s19");
        fs::remove(dir_ / "s.map");
    }
}

TEST_F(Trl, ScriptSearchLinesAndRomGroups) {
    // Scripts are found through -I directories, as the C IDE passes its configuration folder.
    fs::create_directory(dir_ / "cfg");
    // The script is moved, not copied, so that it can be found only through -I.
    fs::rename(dir_ / "prog.lsc", dir_ / "cfg/prog.lsc");
    Result r =
        trl({"-I", "cfg", "-i", "prog.lsc", "-m", "p.map", "-o", "p.s19", "main.o12", "io.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    std::string map = read_file(dir_ / "p.map");
    EXPECT_NE(map.find("\nSCRIPT FILES FROM THE FOLLOWING PATH(S):\n  'cfg'\n"), std::string::npos)
        << map;

    // Line numbers above 127 are reported as they are.
    write_file(dir_ / "s.lsc", std::string(130, '\n') +
                                   "group(x, A) { text }\n"
                                   "layout { 0, 0x10 <= A,\n 8, 0x20 <= A }\n");
    r = trl({"-i", "s.lsc", "-o", "s.s19", "solo.o12"});
    EXPECT_NE(r.err.find("Warning: memory layouts at lines 132 and 133 overlaps\n"),
              std::string::npos)
        << r.err;

    // ROM code without -g leaves the write groups out of the load file.
    write_file(dir_ / "rom.lsc",
               "group(x, CODE) { text, data }\ngroup(w, RAM) { bss }\n"
               "layout { 0xC000, 0xFFFF <= CODE, 0x1000, 0x1FFF <= RAM }\n");
    // The record S1051000 holds the two bytes of bss at 0x1000. With -P it must be missing, as
    // memory that is written at run time does not belong in a ROM image; with -g added it is there
    // again.
    for (bool g : {false, true}) {
        std::vector<std::string> args = {"-P",      "-i",       "rom.lsc", "-o",
                                         "rom.s19", "main.o12", "io.o12"};
        // The flag goes in front because the end of the list holds the input files.
        if (g) args.insert(args.begin(), "-g");
        r = trl(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(read_file(dir_ / "rom.s19").find("S1051000") != std::string::npos, g);
    }
}

TEST_F(Trl, OverlappingFixedBasesRemoveTheLoadFile) {
    // A good run comes first, so that there is a load file for the failing run to remove.
    ASSERT_EQ(trl({"-o", "p.s19", "solo.o12"}).code, 0);
    ASSERT_TRUE(fs::exists(dir_ / "p.s19"));
    // The text of solo.o12 is four bytes, C000 to C003, so data fixed at C002 lies inside it. Here
    // the bases come from options, so the message has no script name and no layout lines.
    Result r = trl({"-M", "-R", "text:0xC000", "-R", "data:0xC002", "-o", "p.s19", "solo.o12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "Error: groups 'TEXTGROUP' and 'DATAGROUP' overlaps at:0000C002, segments 'text' "
              "and 'data'\n");
    EXPECT_FALSE(fs::exists(dir_ / "p.s19"));
    // The load file is gone, but the map stays and carries the warning.
    EXPECT_NE(read_file(dir_ / "p.map").find("overlapping segments"), std::string::npos);
}

TEST_F(Trl, DefaultPlacementAndHeapStart) {
    // text then cdata from the fixed base; the other groups after the highest end.
    write_file(dir_ / "cd.o12", "mod:cd:O12:cd.o12\nseg:cdata:4\nseg:dpg:2\ne\n");
    // With text 0x12 bytes long the groups follow one another without gaps: cdata from C012, data
    // from C016, bss from C01A and dpg from C01C. The last address in each line still belongs to
    // the segment.
    Result r = trl({"-M", "-R", "text:0xC000", "-o", "p.s19", "main.o12", "io.o12", "cd.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    std::string map = read_file(dir_ / "p.map");
    for (const char* line :
         {"0000C000 0000C011 'text'", "0000C012 0000C015 'cdata'", "0000C016 0000C019 'data'",
          "0000C01A 0000C01B 'bss'", "0000C01C 0000C01D 'dpg'", "__heap_start = 0000C01C"})
        EXPECT_NE(map.find(line), std::string::npos) << line;

    // No bss: not an error; the heap starts after the data.
    r = trl({"-M", "-o", "solo.s19", "solo.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(read_file(dir_ / "solo.map").find("__heap_start = 00000006"), std::string::npos);

    // ROM code without bss: the copy of data has no place; no load file.
    r = trl({"-P", "-o", "rom1.s19", "solo.o12"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Error: no 'bss' segment present for data segment copy\n");
    EXPECT_FALSE(fs::exists(dir_ / "rom1.s19"));

    // ROM code: data is relocated for its copy after bss.
    r = trl({"-P", "-M", "-R", "text:0xC000", "-o", "rom.s19", "main.o12", "io.o12"});
    EXPECT_EQ(r.code, 0) << r.err;
    map = read_file(dir_ / "rom.map");
    EXPECT_NE(map.find("__rom_code_enabled = 1"), std::string::npos);
    EXPECT_NE(map.find("->0000C018 0000C01B, copy of 'data'"), std::string::npos);
    EXPECT_NE(map.find("__heap_start = 0000C01C"), std::string::npos);
    // ldd #msg now loads the address of the copy.
    EXPECT_NE(read_file(dir_ / "rom.s19").find("S115C000CCC018"), std::string::npos);
}

// ----- S-records -----

TEST(TrlSrec, RecordCuts) {
    // A block of bytes and the records it has to be cut into. Only the start of each record is
    // compared, as all the bytes are 0xAA and the count already tells how many there are.
    struct Case {
        uint32_t address;
        size_t length;
        std::vector<std::string> heads;  // type, count and address of each data record
    };
    // The count covers the address, the data and one checksum byte. 40 bytes at C000 become 32 (2
    // + 32 + 1 = 0x23) and 8 at C020. A block across 0x4000 is cut there. The 17 bytes from FFF0
    // end at 0x10000, so the record takes a three-byte address. Records with longer addresses hold
    // at most 30 data bytes here: 0x1FFF0 + 30 = 0x2000E starts the next one.
    const Case cases[] = {
        {0xC000, 40, {"S123C000", "S10BC020"}},
        {0x3FF0, 32, {"S1133FF0", "S1134000"}},
        {0xFFF0, 17, {"S21500FFF0"}},
        {0x1FFF0, 33, {"S22201FFF0", "S20702000E"}},
        {0x1000000, 31, {"S32301000000", "S3060100001E"}},
    };
    for (const Case& c : cases) {
        std::string out;
        trl::SrecWriter w(out);
        std::vector<uint8_t> bytes(c.length, 0xAA);
        w.trl_srec_data(bytes.data(), c.address, bytes.size());
        std::istringstream in(out);
        std::string line;
        size_t i = 0;
        while (std::getline(in, line)) {
            // An ASSERT, because a record too many would read past the end of `heads`.
            ASSERT_LT(i, c.heads.size()) << out;
            EXPECT_EQ(line.rfind(c.heads[i], 0), 0u) << line;
            ++i;
        }
        // Catches the opposite case, fewer records than expected, which the loop alone would not
        // notice.
        EXPECT_EQ(i, c.heads.size()) << out;
    }
    std::string out;
    trl::SrecWriter w(out);
    // The end record carries two address bytes only: 0x1C012 is written as C012, and its checksum
    // is the complement of 03 + C0 + 12 = D5, which is 2A.
    w.trl_srec_header();
    w.trl_srec_end(0);
    w.trl_srec_end(0x1C012);
    EXPECT_EQ(out, "S0030000FC\nS9030000FC\nS903C0122A\n");
}

// ----- debug lines -----

TEST_F(Trl, SxLinesServeTheDebugger) {
    // Reads the load file line by line as a debugger would and collects what each kind of SX line
    // says. The agreement between the kinds is checked after the loop, as a module may be named
    // before its M line has been read.
    Result r = trl({"-g", "-i", "prog.lsc", "-o", "dbg.s19", "main.o12", "io.o12", "cmod.o12"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream in(read_file(dir_ / "dbg.s19"));
    std::string line;
    std::set<std::string> modules, named;
    // The highest address seen so far, kept for each module on its own, because the modules lie at
    // different places in memory.
    std::map<std::string, int64_t> last_x;
    // Function starts and ends by module. They are multisets, so a label that starts twice must
    // also end twice.
    std::map<std::string, std::multiset<std::string>> fstart, fend;
    bool entry = false, in_type = false, records_done = false;
    std::vector<std::string> continuation;
    while (std::getline(in, line)) {
        // A type record may run over several lines. Those that follow have no "SX:" in front, so
        // they have to be taken here, before the tests of the first characters below.
        if (in_type) {
            continuation.push_back(line);
            // A backslash at the end announces another line; the first line without one closes the
            // record.
            in_type = !line.empty() && line.back() == '\\';
            continue;
        }
        // Lines that start with S and something other than X are load records. They must all come
        // before the first SX line.
        if (line[0] == 'S' && line[1] != 'X') {
            EXPECT_FALSE(records_done) << "S-record after SX lines: " << line;
            continue;
        }
        records_done = true;
        ASSERT_EQ(line.rfind("SX:", 0), 0u) << line;
        std::vector<std::string> f;
        std::stringstream ss(line);
        // The parts between the colons: f[0] is "SX", f[1] and f[2] give the kind of line, and the
        // names start at f[3]. Empty parts in the middle are kept, so the positions hold.
        for (std::string p; std::getline(ss, p, ':');) f.push_back(p);
        const std::string kind = f[1] + f[2];
        // The latest such line decides: the value is assigned, not gathered, so the last one has
        // to name main.
        if (kind == "Cs") entry = f[3] == "main";
        // The name in an M line is followed by '$' and the source, so it is cut there to match the
        // plain names of the other lines.
        if (f[2] == "M") modules.insert(f[3].substr(0, f[3].find('$')));
        if (kind == "CT") in_type = line.back() == '\\';
        if (f[2] == "X" || f[2] == "Z") {
            named.insert(f[3]);
            // The address is the last part of the line, whatever stands between. Within a module
            // the addresses may repeat but must not go back.
            int64_t a = std::stoll(f.back(), nullptr, 16);
            if (last_x.count(f[3])) {
                EXPECT_GE(a, last_x[f[3]]) << line;
            }
            last_x[f[3]] = a;
        }
        // Starts and ends are filed under the same module and label, so the two maps are equal
        // exactly when each function has both lines.
        if (f[2] == "F" || f[2] == "E") {
            named.insert(f[3]);
            (f[2] == "F" ? fstart : fend)[f[3]].insert(f[4]);
        }
        // This kind has the module one place further on, in f[4].
        if (f[2] == "S") named.insert(f[4]);
    }
    EXPECT_TRUE(entry);
    // Each module that some line refers to must have introduced itself with an M line, wherever in
    // the file that stands.
    for (const std::string& m : named) EXPECT_TRUE(modules.count(m)) << "no M line for " << m;
    EXPECT_EQ(fstart, fend);
    // The two lines of the type record from cmod.o12 must come through unchanged: the first ends
    // with a backslash, the last does not.
    EXPECT_EQ(continuation, (std::vector<std::string>{"x:(0):(typ6);\\", "y:(2):(typ6);}"}));
}

TEST_F(Trl, ProgramExitCodes) {
    // The other tests call the Linker class directly; this one starts the built program, so it
    // also covers how main turns a result into an exit status. If the program has not been built,
    // the test is skipped.
    const fs::path exe = fs::path(KIT_BINARY_DIR) / "apps" / "trl";
    if (!fs::exists(exe)) GTEST_SKIP() << "trl not built";
    // Runs the program in the scratch folder with its output sent to two files, which each call
    // overwrites. -1 stands for a run that did not end normally, for example by a signal.
    auto status = [&](const std::string& args) {
        int rc = std::system((exe.string() + " " + args + " >out.txt 2>err.txt").c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    EXPECT_EQ(status(""), 1);
    EXPECT_EQ(status("-o a -o b main.o12"), 1);
    // Has to be read before the next call of status, which replaces the file.
    EXPECT_EQ(read_file(dir_ / "err.txt"), "Fatal Error: cannot install multiple output files\n");
    EXPECT_EQ(status("-R text:0xC000 -o p.s19 main.o12 io.o12"), 0);
    EXPECT_EQ(status("-o p.s19 main.o12"), 1);
}

// Loads the S-records into the simulator by hand and runs the program, so that a wrong address or
// a wrong patch shows in what the code does and not only in the text of the file.
TEST_F(Trl, TheSimulatorRunsTheLoadFile) {
    Result r = trl({"-i", "prog.lsc", "-o", "p.s19", "main.o12", "io.o12"});
    ASSERT_EQ(r.code, 0) << r.err;
    sim::Simulator cpu;
    cpu.sim_select_derivative("MC9S12DG256", true);
    std::istringstream in(read_file(dir_ / "p.s19"));
    uint32_t entry = 0;
    for (std::string l; std::getline(in, l);) {
        // Gives byte i after the two characters of the record type: 0 is the count, 1 and 2 the
        // address, and the data starts at 3.
        auto byte = [&](size_t i) {
            return static_cast<uint8_t>(std::stoul(l.substr(2 + 2 * i, 2), nullptr, 16));
        };
        const size_t count = byte(0);
        // The S9 record holds the address where the program starts.
        if (l[1] == '9') entry = static_cast<uint32_t>(byte(1) << 8 | byte(2));
        if (l[1] != '1') continue;
        const uint32_t at = static_cast<uint32_t>(byte(1) << 8 | byte(2));
        // The count includes the checksum, which stands at index `count` and is left out by the
        // '<'. With count 7 the data are the bytes 3 to 6.
        for (size_t i = 3; i < count; ++i) {
            uint8_t* p = cpu.bus().sim_map_address(at + static_cast<uint32_t>(i - 3));
            // No memory at this address would mean that the linker placed code or data outside
            // what the chosen chip has.
            ASSERT_NE(p, nullptr);
            *p = byte(i);
        }
    }
    ASSERT_EQ(entry, 0xC000u);
    cpu.sim_set_pc(entry);
    cpu.sim_set_register(1, 0x3F00);
    // main: ldd #msg, jsr putc (ldaa #'A', staa counter, nop, rts), staa counter, bra *
    for (int i = 0; i < 20 && cpu.sim_get_pc() != 0xC009; ++i) cpu.step();
    // The loop gives up after 20 steps, so a program that has gone astray fails here and does not
    // hang the test. C009 is the closing "bra *": the three instructions before it take three
    // bytes each.
    EXPECT_EQ(cpu.sim_get_pc(), 0xC009u);
    EXPECT_EQ(cpu.sim_get_register(3), 0x41);
    // Register 1 must be back at the value set before the run, which shows that the call and its
    // return balance.
    EXPECT_EQ(cpu.sim_get_register(1), 0x3F00);
    uint8_t counter = 0;
    // The variable starts at 0, so the 0x41 must really have been read from the simulated memory.
    // It is the 'A' that both putc and main store there.
    cpu.bus().sim_mem_peek(0x2000, &counter);
    EXPECT_EQ(counter, 0x41);
}

TEST_F(Trl, DamagedInputsEndWithoutHarm) {
    // Modules, libraries and scripts with bytes changed, lines cut or doubled: every run ends with
    // its messages and an exit code, never a crash, and leaves no temporary behind.
    const unsigned seed = 20261219;
    // The seed is fixed, so a failure can be repeated; the messages below give the seed and the
    // run it happened in.
    std::mt19937 rng(seed);
    const std::vector<std::string> sources = {
        read_file(dir_ / "main.o12"), read_file(dir_ / "io.o12"),   read_file(dir_ / "cmod.o12"),
        read_file(dir_ / "lib1.e12"), read_file(dir_ / "prog.lsc"), read_file(dir_ / "far.o12")};
    // The characters the file formats and scripts are made of. Replacing a byte by one of them
    // makes it likelier that the damaged text still passes the first checks and reaches deeper
    // code.
    const char alphabet[] = ":!$-+0123456789ABCDEFxSYCRGLMe\t\n\\ {}(),<=/";
    // Takes its text by value and returns the changed copy, so the originals in `sources` stay
    // whole for the next run.
    auto damage = [&](std::string t) {
        const int edits = 1 + static_cast<int>(rng() % 6);
        // The loop also ends when the erasing has emptied the text, since the remainder by a size
        // of 0 is undefined.
        for (int e = 0; e < edits && !t.empty(); ++e) {
            size_t at = rng() % t.size();
            switch (rng() % 4) {
                case 0:
                    // The -1 leaves out the zero byte that ends the array.
                    t[at] = alphabet[rng() % (sizeof alphabet - 1)];
                    break;
                case 1:
                    // Removes up to seven characters, or fewer at the end of the text. When a line
                    // end is among them, two records run together.
                    t.erase(at, rng() % 8);
                    break;
                case 2:
                    // Repeats up to 39 characters from some place at another, which can double a
                    // record or put part of one inside another.
                    t.insert(at, t.substr(rng() % t.size(), rng() % 40));
                    break;
                default:
                    // Any byte value can come in here, zero and those above 127 included.
                    t.insert(at, std::string(1, static_cast<char>(rng() % 256)));
                    break;
            }
        }
        return t;
    };
    const int runs = kit::testing::mutation_runs();
    for (int i = 0; i < runs; ++i) {
        // The first module is made from one of three sources, so it can also be a second copy of
        // io.o12, which brings in double definitions.
        write_file(dir_ / "a.o12", damage(sources[rng() % 3]));
        write_file(dir_ / "b.o12", damage(sources[1]));
        write_file(dir_ / "l.e12", damage(sources[3]));
        write_file(dir_ / "s.lsc", damage(sources[4]));
        write_file(dir_ / "f.o12", damage(sources[5]));
        // The modes cover a load by script, a link, a load with a library, an archive, and a ROM
        // load with fixed bases. The damaged script and library are read only in the modes that
        // name them.
        static const std::vector<std::vector<std::string>> modes = {
            {"-g", "-i", "s.lsc", "-M", "-v", "-o", "out.s19"},
            {"-r", "-g", "-o", "out.trl"},
            {"-g", "-l", "./l.e12", "-m", "out.map", "-o", "out.s19"},
            {"-Ac", "-g", "-As", "src", "-o", "out.e12"},
            {"-P", "-R", "text:0xC000", "-R", "bank:0x388000", "-o", "out.s19"},
        };
        std::vector<std::string> args = modes[rng() % modes.size()];
        for (const char* f : {"a.o12", "b.o12", "f.o12"}) args.push_back(f);
        // The trl helper is not used here because the test needs the Linker itself afterwards, to
        // ask it for its error count.
        kit::StringSink out, err;
        trl::Linker l(out, err);
        int code = 0;
        try {
            code = l.run(args);
        } catch (const kit::FatalError&) {
            code = 1;
        }
        EXPECT_GE(code, 0) << "seed " << seed << " run " << i;
        // The code and the error count must agree both ways: no success after an error, and no
        // failure without a counted one, also when the run ended by an exception.
        EXPECT_EQ(code == 0, l.errors() == 0) << "seed " << seed << " run " << i << "\n"
                                              << err.text();
        // A name starting with "tr" counts as a temporary left behind, so no file this test makes
        // for itself may begin that way.
        for (const auto& e : fs::directory_iterator(dir_))
            EXPECT_NE(e.path().filename().string().rfind("tr", 0), 0u)
                << "seed " << seed << " run " << i << " left " << e.path();
    }
}

// ----- outside references -----

TEST_F(Trl, SrecInfoAcceptsTheLoadFile) {
    if (!have("srec_info")) GTEST_SKIP() << "srec_info not installed";
    Result r = trl({"-g", "-i", "prog.lsc", "-o", "p.s19", "main.o12", "io.o12", "cmod.o12"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The SX lines are no S-records, so they are filtered out and the outside tool sees the rest
    // unchanged.
    std::string text = read_file(dir_ / "p.s19"), records;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("SX:", 0) != 0) records += l + "\n";
    write_file(dir_ / "plain.s19", records);
    EXPECT_EQ(std::system("srec_info plain.s19 >info.txt 2>&1"), 0) << read_file(dir_ / "info.txt");
}

// Builds the same program from the GNU sources and compares the two load files. The test runs only
// where all four tools are installed.
TEST_F(Trl, SameBytesAsTheGnuToolchain) {
    for (const char* t : {"m68hc11-as", "m68hc11-ld", "m68hc11-objcopy", "srec_cmp"})
        if (!have(t)) GTEST_SKIP() << t << " not installed";
    const std::string g = std::string(KIT_FIXTURES) + "/gnu/";
    // Assembles both sources, links them with the GNU script and converts the result. The section
    // flags make objcopy write out .bss as well, since the linker's own load file holds bss too;
    // without them the GNU file would lack those bytes.
    const std::string cmd = "m68hc11-as -m68hc12 -o main.o " + g +
                            "main.s && m68hc11-as -m68hc12 -o io.o " + g +
                            "io.s && m68hc11-ld -m m68hc12elf -T " + g +
                            "prog.ld -e main -o prog.elf main.o io.o && "
                            "m68hc11-objcopy -O srec --set-section-flags .bss=alloc,load,contents "
                            "prog.elf gnu.s19 >gnu.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(dir_ / "gnu.txt");
    Result r = trl({"-i", "prog.lsc", "-o", "trl.s19", "main.o12", "io.o12"});
    ASSERT_EQ(r.code, 0) << r.err;
    // srec_cmp compares the bytes at their addresses, so it does not matter that the two tools cut
    // their records differently.
    EXPECT_EQ(std::system("srec_cmp trl.s19 gnu.s19 >cmp.txt 2>&1"), 0)
        << read_file(dir_ / "cmp.txt");
}

}  // namespace

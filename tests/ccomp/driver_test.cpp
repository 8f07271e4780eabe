// Command line, files and exit codes of dorn12.
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "cc_fixture.h"
#include "tests/support/process.h"

namespace {

// A source with one warning of each level band: 89 (level 4), 109 (level 2), 83 (level 6).
const char* kWarnings =
    "typedef int T[];\n"
    "int g; long l;\n"
    "int f(void) { int g; g = l; return g; }\n";

// Without options the warnings of levels 4 and 2 show and that of level 6 does not. "-w9" is not
// merely ignored: after "-w6" it brings the level back down, so the cast warning is gone again.
TEST(Options, WarningLevelDigits) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> messages;
    } cases[] = {
        {{},
         {"(1) Warning: Zero-sized typedef may be changed by initializations",
          "(3) Warning: Redefinition of 'g' hides earlier declaration"}},
        {{"-w"},
         {"(1) Warning: Zero-sized typedef may be changed by initializations",
          "(3) Warning: Redefinition of 'g' hides earlier declaration"}},
        {{"-w0"}, {}},
        {{"-w2"}, {"(3) Warning: Redefinition of 'g' hides earlier declaration"}},
        {{"-w6"},
         {"(1) Warning: Zero-sized typedef may be changed by initializations",
          "(3) Warning: Redefinition of 'g' hides earlier declaration",
          "(3) Warning: Cast may have lost accuracy"}},
        {{"-w6", "-w9"},
         {"Unknown option '-w9', ignored",
          "(1) Warning: Zero-sized typedef may be changed by initializations",
          "(3) Warning: Redefinition of 'g' hides earlier declaration"}},
    };
    int n = 0;
    for (const auto& k : cases) {
        // The running number gives each compilation its own suffix, as the other callers do with
        // "_a" or "_limit".
        cctest::Run r = cctest::compile(kWarnings, k.options, std::to_string(n++));
        EXPECT_EQ(r.messages(), k.messages) << ::testing::PrintToString(k.options);
        // Warnings and unknown options leave the exit code at 0, because it counts errors.
        EXPECT_EQ(r.exit, 0);
    }
}

// Options are matched by their beginning, so text after a known one is accepted: "-m-longer" acts
// as "-m-long". Of the whole list, "-zap" alone matches nothing.
TEST(Options, PrefixesMatchInOrder) {
    cctest::Run r = cctest::compile("int i;\n", {"-Opt", "-Ox", "-gdwarf", "-m-longer", "-m-12x",
                                                 "-m-x", "-Ordc", "-Oni", "-Osi", "-zap"});
    EXPECT_EQ(r.messages(), std::vector<std::string>{"Unknown option '-zap', ignored"});
    // Size 4 shows that "-m-longer" took effect and that the later "-m-12x" and "-m-x" did not
    // undo it. Without such an option an int has size 2.
    EXPECT_TRUE(r.has_line("; global 'i' global long size=4")) << r.asm_text;
}

TEST(Options, SpeedAndSizeTogether) {
    cctest::Run r = cctest::compile("int i;\n", {"-O", "-Osp"});
    // The notice goes to standard output, not to the error stream, and the conflict is settled
    // without failing the run.
    EXPECT_EQ(r.out, "Cannot optimize speed and size together, speed preferred\n");
    EXPECT_EQ(r.exit, 0);
}

// Options end at the first file name: in the second list "-g" comes after one, so it counts as a
// file argument and makes three.
TEST(Files, TooManyFileArguments) {
    std::string stem = cctest::test_stem();
    cctest::write_file(stem + ".i", "int i;\n");
    for (const auto& args : {std::vector<std::string>{stem + ".i", stem + ".s", stem + ".t"},
                             std::vector<std::string>{stem + ".i", "-g", stem + ".s"}}) {
        // An output left by an earlier run would make the existence check below fail for the wrong
        // reason.
        std::filesystem::remove(stem + ".s");
        cctest::Run r = cctest::run_args(args);
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.messages(),
                  std::vector<std::string>{"(0) Error: Too many parameters supplied"});
        EXPECT_FALSE(std::filesystem::exists(stem + ".s"));
    }
}

TEST(Files, InputAndOutputProblems) {
    std::string stem = cctest::test_stem();
    cctest::Run r = cctest::run_args({stem + ".missing"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.messages(),
              std::vector<std::string>{"(0) Error: Can't open input file '" + stem + ".missing'"});
    // A device, whose reading would never end, is no input either.
    r = cctest::run_args({"/dev/zero"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.messages(),
              std::vector<std::string>{"(0) Error: Can't open input file '/dev/zero'"});
    // The input is now readable, so the output's missing directory is the one thing left to fail.
    cctest::write_file(stem + ".i", "int i;\n");
    r = cctest::run_args({stem + ".i", stem + "/no/such/dir/out.s"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.messages(), std::vector<std::string>{"(0) Error: Can't open output file '" + stem +
                                                     "/no/such/dir/out.s'"});
}

// The files that line markers name are inputs too: no spelling of one is an output, and the
// refusal comes before anything is written.
TEST(Files, OutputThatIsAnInputIsRefused) {
    namespace fs = std::filesystem;
    const std::string dir = cctest::work_dir() + "/marker_inputs";
    // Creating a link fails if its name already exists, so the leftovers of an earlier run must go
    // first.
    fs::remove_all(dir);
    fs::create_directories(dir + "/inc");
    const std::string c_text = "#include \"inc/h.h\"\nint main(void) { return h; }\n";
    cctest::write_file(dir + "/main.c", c_text);
    cctest::write_file(dir + "/inc/h.h", "int h;\n");
    // The header is named relative to the current directory in the marker but by its absolute path
    // in the output list, so comparing the spellings would not find the match.
    const std::string rel = fs::relative(dir, fs::current_path()).string();
    cctest::write_file(dir + "/main.i", "# 1 \"" + dir + "/main.c\"\n# 1 \"./" + rel +
                                            "/inc/h.h\" 1\nint h;\n#line 2 \"" + dir +
                                            "/main.c\" 2\nint main(void) { return h; }\n");
    // The links have names of their own: the symbolic one leads to main.c and the hard one is the
    // header itself. Refusing them takes the identity of the file, not its path.
    fs::create_symlink(dir + "/main.c", dir + "/soft.s");
    fs::create_hard_link(dir + "/inc/h.h", dir + "/hard.s");
    // The last entry is main.i itself, the input given on the command line.
    for (const std::string& out :
         {dir + "/main.c", "./" + rel + "/main.c", dir + "/inc/../main.c", dir + "/soft.s",
          dir + "/hard.s", dir + "/inc/h.h", dir + "/main.i"}) {
        cctest::Run r = cctest::run_args({dir + "/main.i", out});
        EXPECT_EQ(r.exit, 2) << out;
        // The complaint begins with the program's name, because it belongs to no source line.
        EXPECT_EQ(r.err, "dorn12: can't write '" + out + "': is also an input file\n");
    }
    // The refusal must come before the output is opened for writing, as opening would already have
    // emptied the source.
    EXPECT_EQ(cctest::read_file(dir + "/main.c"), c_text);
    EXPECT_EQ(cctest::read_file(dir + "/inc/h.h"), "int h;\n");
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        left.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before the comparison. An
    // additional name would be a file that a refused run left behind.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"h.h", "hard.s", "inc", "main.c", "main.i", "soft.s"}));
    // A name after "--" may begin with '-'.
    fs::copy_file(dir + "/main.i", "-m.i");
    // Without "--" the name "-m.i" would be read as an option. main.s is not among the inputs, so
    // this run may write it.
    cctest::Run r = cctest::run_args({"-g", "--", "-m.i", dir + "/main.s"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(cctest::read_file(dir + "/main.s").find("| int main(void) { return h; }"),
              std::string::npos);
    // The copy lies in the current directory, outside the folder cleared at the start. If it
    // stayed, copy_file would throw on the next run because the target exists.
    fs::remove("-m.i");
}

// GCC's bounds checks take a trailing array for a flexible one; clang's do not, so the arena runs
// alone under clang's.
TEST(Limits, ArenaBlocksStayInBoundsUnderClang) {
    // Turns the outcome of a command into one number: -1 if it could not be started or waited for,
    // its exit code, or 128 plus the signal that ended it. A program stopped by signal 6 gives
    // 134, so no crash can pass for 0.
    auto run = [](const std::vector<std::string>& argv) {
        const pid_t pid = kit::testing::spawn_quiet(argv);
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    };
    // A compiler that cannot be run skips the test instead of failing it.
    if (run({"clang++", "--version"}) != 0) GTEST_SKIP() << "clang++ is missing";
    const std::string src = KIT_SOURCE_DIR;
    const std::string probe = cctest::test_stem();
    // With -fno-sanitize-recover=all a failed bounds check ends the probe with a nonzero status.
    // Otherwise it would print a report, go on and could still return 0. The build is asserted
    // because there is nothing to run without it.
    ASSERT_EQ(run({"clang++", "-std=c++20", "-fsanitize=array-bounds", "-fno-sanitize-recover=all",
                   "-I" + src, src + "/ccomp/arena.cpp",
                   std::string(KIT_FIXTURES) + "/arena_probe.cpp", "-o", probe}),
              0);
    EXPECT_EQ(run({probe}), 0);
    std::filesystem::remove(probe);
}

// Text from standard input has a single space as its file name, which is joined to the current
// directory like other names, hence the path ending in "/ ".
TEST(Files, StandardInputAndOutput) {
    cctest::Run r = cctest::run_args({"-dump"}, "int i = @;\nint j;\n");
    std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(r.err, "\"" + cwd + "/ \" (1) Error: Illegal character '@'\n\"" + cwd +
                         "/ \" (1) Error: Illegal constant integer expression\n");
    EXPECT_NE(r.out.find("; global 'j' global short size=2\n"), std::string::npos) << r.out;
    // Here 2 is the number of errors shown, not the code for a file that cannot be opened.
    EXPECT_EQ(r.exit, 2);
}

// The source ends inside the function, which is fatal. The old output must survive, so new text
// may take the place of x.s only after a good end.
TEST(Files, FatalEndKeepsTheOldOutput) {
    std::string dir = cctest::work_dir() + "/fatal_end";
    std::filesystem::create_directories(dir);
    std::string stem = dir + "/x";
    cctest::write_file(stem + ".s", "old\n");
    cctest::write_file(stem + ".i", "int f(void) { return 0;\n");
    cctest::Run r = cctest::run_args({stem + ".i", stem + ".s"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.messages(), std::vector<std::string>{"(1) Error: '}' expected"});
    EXPECT_EQ(cctest::read_file(stem + ".s"), "old\n");
    // rfind with position 0 tests for a prefix: it gives 0 for a name that begins with "dorn" and
    // npos for others. Such a name would be a working file left behind by the aborted run.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().rfind("dorn", 0), std::string::npos) << e.path();
}

TEST(ExitCodes, ErrorCountAndLimit) {
    // Line 1 shows two errors; later lines repeat the second one's number and show one.
    std::string body;
    for (int i = 0; i < 5; ++i) body += "int a" + std::to_string(i) + " = @;\n";
    cctest::Run r = cctest::compile(body);
    EXPECT_EQ(r.exit, 6);
    body.clear();
    for (int i = 0; i < 150; ++i) body += "int a" + std::to_string(i) + " = @;\n";
    r = cctest::compile(body, {}, "_limit");
    EXPECT_EQ(r.exit, 100);
    auto m = r.messages();
    // Asserted, not just expected, because the entries are indexed below. The limit message takes
    // three of them: its prefix, an empty line and the text.
    ASSERT_EQ(m.size(), 103u);  // 100 errors, then the limit line with its two line breaks
    EXPECT_EQ(m[99], "(99) Error: Illegal character '@'");
    EXPECT_EQ(m[100], "(99) Error: ");
    EXPECT_EQ(m[102], "Program terminated due to maximum error count");
    // A run stopped by the limit delivers no assembly text.
    EXPECT_TRUE(r.asm_text.empty());
}

// The run with "-m-long" comes first on purpose of the check: if its int size stayed behind, the
// second run would print size 4 for i instead of 2.
TEST(ExitCodes, TwoCompilationsShareNothing) {
    cctest::Run a = cctest::compile("int i; static int s;\n", {"-m-long"}, "_a");
    cctest::Run b = cctest::compile("int i; static int s;\n", {}, "_b");
    EXPECT_TRUE(a.has_line("; global 'i' global long size=4"));
    EXPECT_TRUE(b.has_line("; global 'i' global short size=2"));
    EXPECT_TRUE(b.has_line("; global 's' static short size=2 value=1"));
    EXPECT_EQ(a.messages(), b.messages());
}

}  // namespace

namespace {

TEST(Limits, DeepInputEndsWithAMessage) {
    // Repeats a piece of source n times, which builds inputs far deeper than one would write by
    // hand.
    auto rep = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    // One argument plus 3000 more. The list has no nested brackets, yet it is refused as an
    // expression that is too deep, like the long chain of "+1".
    std::string many_args = "1";
    for (int i = 0; i < 3000; ++i) many_args += ",1";
    struct Case {
        std::string source;
        // Just the final message is compared, since earlier ones may come before the fatal one, as
        // in nested structs that reuse the same tag.
        const char* last;
    } cases[] = {
        {"int f(void) { return " + rep("(", 3000) + "1" + rep(")", 3000) + "; }\n",
         "(1) Error: Fatal error: nesting too deep, can't recover"},
        {"int f(void) { return " + rep("-", 3000) + "1; }\n",
         "(1) Error: Fatal error: nesting too deep, can't recover"},
        {"int f(void) { return 1" + rep("+1", 3000) + "; }\n",
         "(1) Error: Fatal error: expression too deep, can't recover"},
        {"__pascal int g(); int f(void) { return g(" + many_args + "); }\n",
         "(1) Error: Fatal error: expression too deep, can't recover"},
        {"int " + rep("*", 3000) + "p;\n",
         "(1) Error: Fatal error: nesting too deep, can't recover"},
        {"int f(void) " + rep("{", 3000) + rep("}", 3000) + "\n",
         "(1) Error: Fatal error: nesting too deep, can't recover"},
        {rep("struct a { ", 3000) + "int x;" + rep("} y;", 3000) + "\n",
         "(1) Error: Fatal error: nesting too deep, can't recover"},
    };
    int n = 0;
    for (const auto& k : cases) {
        std::string stem = cctest::test_stem() + std::to_string(n++);
        cctest::write_file(stem + ".i", k.source);
        cctest::Run r = cctest::run_args({stem + ".i", stem + ".s"});
        EXPECT_NE(r.exit, 0);
        // Calling back() on an empty list is undefined, so the test stops here if nothing was
        // reported.
        ASSERT_FALSE(r.messages().empty());
        EXPECT_EQ(r.messages().back(), k.last) << k.source.substr(0, 40);
    }
    // Ordinary nesting is far from the limits.
    cctest::Run r = cctest::compile("int f(void) { return " + rep("(", 200) + "1" + rep(")", 200) +
                                    "; }\nint " + rep("*", 100) + "p;\n");
    EXPECT_EQ(r.exit, 0);
}

// Feeds 300 made-up sources to the compiler. No message is checked, since the right answer to such
// input is unknown; what counts is that each run comes back with a valid exit code.
TEST(Limits, RandomTokenSoupEndsCleanly) {
    static const char* const toks[] = {"int",         "char",        "long",
                                       "unsigned",    "void",        "float",
                                       "struct",      "union",       "enum",
                                       "typedef",     "static",      "extern",
                                       "register",    "const",       "far",
                                       "farseg",      "__interrupt", "__pascal",
                                       "sizeof",      "return",      "if",
                                       "{",           "}",           "(",
                                       ")",           "[",           "]",
                                       ";",           ",",           ":",
                                       "*",           "&",           "+",
                                       "-",           "/",           "%",
                                       "<<",          ">>",          "<",
                                       "==",          "=",           "+=",
                                       "++",          "--",          "?",
                                       "~",           "!",           "^",
                                       "|",           "&&",          ".",
                                       "->",          "...",         "x",
                                       "y",           "s",           "a",
                                       "0",           "1",           "0x10",
                                       "1.5",         "'a'",         "\"s\"",
                                       "65535",       "\\",          "@",
                                       "/*",          "*/",          "\n#pragma CODE_SEG far b\n",
                                       "\n#line 9\n", "2000000000",  "0xFFFFFFFF",
                                       "-2147483648", "1e38",        "<<=",
                                       "%="};
    // The fixed seed makes the sources the same on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The low bits of
    // such a generator repeat quickly, so 15 higher ones are returned, 0 to 32767. The first call
    // gives 21468.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::string stem = cctest::test_stem();
    for (int it = 0; it < 300; ++it) {
        // Each third source starts inside a function body, so statements are reached as well as
        // declarations at file level.
        std::string src = it % 3 == 0 ? "int f(int a) { " : "";
        // Between 1 and 60 tokens: the first value, 21468, leaves 48 when divided by 60, so the
        // first source gets 49.
        int n = 1 + static_cast<int>(next() % 60);
        for (int k = 0; k < n; ++k)
            src += std::string(toks[next() % (sizeof toks / sizeof *toks)]) + " ";
        cctest::write_file(stem + ".i", src);
        cctest::Run r = cctest::run_args({"-w6", "-dump", stem + ".i", stem + ".s"});
        // The source is attached to the failure text, because the input file is overwritten on the
        // next pass.
        EXPECT_GE(r.exit, 0) << src;
        EXPECT_LE(r.exit, 255) << src;
    }
}

}  // namespace

namespace {

// The console program itself: exit status and standard streams.
TEST(Program, ConsoleRun) {
    std::string exe = std::string(KIT_BINARY_DIR) + "/apps/dorn12";
    ASSERT_TRUE(std::filesystem::exists(exe)) << exe;
    std::string stem = cctest::test_stem();
    cctest::write_file(stem + ".c", "int a;\nint b = @;\n");
    // The shell returns the status of the last command in a pipe, which is the compiler and not
    // cpp. The line markers from cpp let the messages name the .c file although the text arrives
    // on standard input.
    std::string cmd = "cpp -undef -nostdinc \"" + stem + ".c\" | \"" + exe + "\" -w9 -dump > \"" +
                      stem + ".out\" 2> \"" + stem + ".err\"";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(cctest::read_file(stem + ".err"),
              "Unknown option '-w9', ignored\n\"" + stem +
                  ".c\" (2) Error: Illegal character '@'\n\"" + stem +
                  ".c\" (2) Error: Illegal constant integer expression\n");
    EXPECT_NE(cctest::read_file(stem + ".out").find("; global 'a' global short size=2\n"),
              std::string::npos);
    status = std::system(("\"" + exe + "\" \"" + stem + ".none\" 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // A failed write of the assembly text fails the run.
    if (std::filesystem::exists("/dev/full")) {
        // On /dev/full opening succeeds and writing fails for lack of space, so the failure
        // appears only when the text is written out.
        status = std::system(
            ("echo 'int a;' | \"" + exe + "\" > /dev/full 2> \"" + stem + ".err\"").c_str());
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(cctest::read_file(stem + ".err"), "dorn12: cannot write the standard output\n");
    }
    // An output file that cannot be written whole (the file size limit stands for a full disk)
    // is named, with no source line, and nothing is left behind.
    std::string big;
    // 200 variables give far more assembly text than the one block that the limit below allows.
    for (int i = 0; i < 200; ++i)
        big += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    cctest::write_file(stem + "_big.c", big);
    // Exceeding the file size limit normally kills the process with SIGXFSZ. The trap ignores that
    // signal, and the program inherits this, so the write fails with "File too large" and the
    // program can report it.
    status = std::system(("trap '' XFSZ; ulimit -f 1; \"" + exe + "\" \"" + stem + "_big.c\" \"" +
                          stem + "_big.s\" 2> \"" + stem + ".err\"")
                             .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(cctest::read_file(stem + ".err"),
              "dorn12: can't write '" + stem + "_big.s': File too large\n");
    EXPECT_FALSE(std::filesystem::exists(stem + "_big.s"));
}

// An output far above the part kept in memory goes to its file as it grows: the file holds the
// same text as standard output, across functions, strings and source-line comments.
TEST(Files, LongOutputToAFileEqualsStandardOutput) {
    // Each pass adds a string and a function that uses it. The strings take just seven values,
    // "t0" to "t6", so equal strings keep coming back throughout the long output.
    std::string source;
    for (int i = 0; i < 3000; ++i)
        source += "char *s" + std::to_string(i) + " = \"t" + std::to_string(i % 7) + "\";\nint f" +
                  std::to_string(i) + "(int a)\n{\n    return a * " + std::to_string(i) + " + s" +
                  std::to_string(i) + "[0];\n}\n\n\n";
    const std::string stem = cctest::test_stem();
    cctest::write_file(stem + ".c", source);
    // A file from an earlier run could otherwise be compared in place of this run's output.
    std::filesystem::remove(stem + ".s");
    const cctest::Run to_file = cctest::run_args({stem + ".c", stem + ".s"});
    // With no second name the assembly text goes to standard output, which gives the text to
    // compare with.
    const cctest::Run to_out = cctest::run_args({stem + ".c"});
    ASSERT_EQ(to_file.exit, 0) << to_file.err;
    ASSERT_EQ(to_out.exit, 0) << to_out.err;
    const std::string text = cctest::read_file(stem + ".s");
    // Makes sure the output passes 1 MiB; a short one would not exercise writing while the text
    // grows.
    EXPECT_GT(text.size(), 1u << 20);
    // Compared as a plain condition, because EXPECT_EQ would print both texts, over a megabyte
    // each, on a mismatch.
    EXPECT_TRUE(text == to_out.out) << "the file and standard output differ";
}

}  // namespace

/*
 * Drives the handlers behind a makefile's built-in tool commands and compares the argument
 * vectors, exit codes, messages and files they produce. Most tests put a recording runner in place
 * of real processes: its answer callback plays each tool, writing that tool's output and choosing
 * its exit code. A compile passes through preprocessor, compiler and assembler, each reading the
 * temporary file the previous one wrote, and the finished object is then moved to its requested
 * name. The last test sends the same chain through real processes, with shell scripts as compiler
 * and assembler.
 */
#include "cide/tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cide/make.h"
#include "cide/runner.h"
#include "cide_fixture.h"

using namespace cide_test;

namespace {

using Args = std::vector<std::string>;

// Member order matters: tools is constructed from out, runner and paths, so they must be declared
// before it. The project directory is filled in afterwards, in the constructor body.
struct ToolsFixture {
    ScratchDir dir;
    kit::StringSink out;
    RecordingRunner runner;
    cide::ToolPaths paths{"/opt/vek/bin", "", ""};
    cide::ToolCommands tools{out, runner, paths};
    ToolsFixture() { paths.project_dir = dir.str(); }
};

TEST(ToolCommands, CompRunsTheChainThroughTemporaries) {
    ToolsFixture f;
    write_file("main.c", "int x;\n");
    fs::create_directory("debug");
    f.runner.answer = fake_tool_outputs;
    // The one option text is shared out among the tools: -D and -I go to the preprocessor, -w4 and
    // -O to the compiler, and -g to both compiler and assembler.
    int r = f.tools.make_cmd_comp(
        "  -g -w4 -O -D_DEBUG -I\"/opt/vek/include\" -o\"debug\\main.o12\" \"main.c\"");
    EXPECT_EQ(r, 0) << f.out.text();
    ASSERT_EQ(f.runner.runs.size(), 3u);
    const auto& cpp = f.runner.runs[0];
    const auto& cc = f.runner.runs[1];
    const auto& as = f.runner.runs[2];
    EXPECT_EQ(cpp.tool, "cpp.exe");
    // Nine arguments: three from the command (-D_DEBUG, -I and its unquoted value), four fixed
    // defines, the source at index 7 and the output temporary at index 8.
    ASSERT_EQ(cpp.args.size(), 9u);
    EXPECT_EQ(Args(cpp.args.begin(), cpp.args.begin() + 7),
              (Args{"-D_DEBUG", "-I", "/opt/vek/include", "-D__VEK", "-D__IIS", "-D__VEK12",
                    "-D_C_COMPILED"}));
    EXPECT_EQ(cpp.args[7], "main.c");
    EXPECT_EQ(cc.tool, "dorn12.exe");
    EXPECT_EQ(Args(cc.args.begin(), cc.args.begin() + 3), (Args{"-g", "-w4", "-O"}));
    EXPECT_EQ(cc.args[3], cpp.args[8]);  // C1 feeds the compiler
    EXPECT_EQ(as.tool, "sel12.exe");
    // The fifth argument is the input. The name after -o, at index 3, is not compared here; the
    // finished object is checked by its content below.
    ASSERT_EQ(as.args.size(), 5u);
    EXPECT_EQ(as.args[0], "-g");
    EXPECT_EQ(as.args[1], "-e");
    EXPECT_EQ(as.args[2], "-o");
    EXPECT_EQ(as.args[4], cc.args[4]);  // C2 feeds the assembler
    // The command wrote the object name with a backslash, yet the file is found under a forward
    // slash, so the separator was converted on the way.
    EXPECT_EQ(read_file("debug/main.o12"), "object\n");
    EXPECT_EQ(f.out.text(), "main.c\n");
    EXPECT_TRUE(temporaries(f.dir.path()).empty());
}

TEST(ToolCommands, CompPassesValuesWithApostrophesWhole) {
    ToolsFixture f;
    fs::create_directories("it's dir/debug");
    write_file("it's dir/it's.c", "int x;\n");
    f.runner.answer = fake_tool_outputs;
    int r = f.tools.make_cmd_comp(
        " -g -I\"it's inc\" -d \"it's dir\" -o\"it's dir\\debug\\it's.o12\" \"it's dir/it's.c\"");
    EXPECT_EQ(r, 0) << f.out.text();
    ASSERT_EQ(f.runner.runs.size(), 3u);
    const auto& cpp = f.runner.runs[0].args;
    EXPECT_EQ(Args(cpp.begin(), cpp.begin() + 2), (Args{"-I", "it's inc"}));
    // Two arguments for -I and four fixed defines come first, which puts the source at index 6.
    EXPECT_EQ(cpp[6], "it's dir/it's.c");
    const auto& as = f.runner.runs[2].args;
    ASSERT_EQ(as.size(), 7u);
    // The -d option and its value go to the assembler as two separate arguments; the object and
    // the input make up the remaining two of the seven.
    EXPECT_EQ(Args(as.begin(), as.begin() + 5), (Args{"-g", "-d", "it's dir", "-e", "-o"}));
    EXPECT_EQ(read_file("it's dir/debug/it's.o12"), "object\n");
}

TEST(ToolCommands, CompFailuresLeaveNoTemporaries) {
    // The exit code of the failing tool becomes the result of the command, so each case uses a
    // different number to show which tool it came from.
    struct Case {
        const char* failing;  // tool that fails
        int expected;
    } cases[] = {{"cpp.exe", 1}, {"dorn12.exe", 4}, {"sel12.exe", 2}};
    for (const auto& c : cases) {
        ToolsFixture f;
        write_file("main.c", "");
        // Tools other than the failing one still write their outputs, so the chain really reaches
        // the failing step and has temporaries to remove.
        f.runner.answer = [&](const RecordingRunner::Run& r) {
            if (r.tool == c.failing)
                return r.tool == "dorn12.exe" ? 4 : r.tool == "sel12.exe" ? 2 : 1;
            return fake_tool_outputs(r);
        };
        EXPECT_EQ(f.tools.make_cmd_comp("-o\"main.o12\" \"main.c\""), c.expected) << c.failing;
        EXPECT_TRUE(temporaries(f.dir.path()).empty()) << c.failing;
        EXPECT_FALSE(fs::exists("main.o12"));
    }
}

// No output of a compile (object, kept .prep and .S) replaces the source or a file that the
// preprocessor says it read, by whatever name it is reached; nothing is written then.
TEST(ToolCommands, CompNeverWritesOverWhatItReads) {
    struct Case {
        const char* what;
        const char* command;
        const char* victim;  // the input that must stay
        const char* link;    // made a link to the victim first (empty: none)
        bool hard;
    } cases[] = {
        {"object onto the source", "-o\"main.c\" \"main.c\"", "main.c", "", false},
        {"object onto the source from .", "-o\"./main.c\" \"main.c\"", "main.c", "", false},
        {"object onto an include", "-o\"inc/defs.h\" \"main.c\"", "inc/defs.h", "", false},
        {"kept .S onto an include", "-S -o\"inc/main.o12\" \"main.c\"", "inc/main.S", "", false},
        {"kept .prep onto an include", "-P -o\"inc/main.o12\" \"main.c\"", "inc/main.prep", "",
         false},
        {"object through a symbolic link to the source", "-o\"debug/main.o12\" \"main.c\"",
         "main.c", "debug/main.o12", false},
        {"kept .S through a hard link to an include", "-S -o\"debug/main.o12\" \"main.c\"",
         "inc/defs.h", "debug/main.S", true},
    };
    for (const Case& c : cases) {
        ToolsFixture f;
        write_file("main.c", "#include \"inc/defs.h\"\nint x;\n");
        fs::create_directories("inc");
        fs::create_directories("debug");
        write_file("inc/defs.h", "int y;\n");
        // These two exist beforehand so that a kept .S or .prep would land on a file the line
        // marks below name as an input.
        write_file("inc/main.S", "; mine\n");
        write_file("inc/main.prep", "; mine too\n");
        // The symbolic link gets an absolute target because a relative one would be resolved from
        // debug, where the link lies, and not from the directory that holds main.c. A hard link
        // has no such target text.
        if (*c.link) {
            if (c.hard)
                fs::create_hard_link(c.victim, c.link);
            else
                fs::create_symlink(fs::absolute(c.victim), c.link);
        }
        const std::string before = read_file(c.victim);
        // Included files are learned from the line marks in the preprocessed text, so this answer
        // writes marks of its own, in both the # and the #line form.
        f.runner.answer = [](const RecordingRunner::Run& r) {
            if (r.tool == "cpp.exe") {
                // the marks of a source that includes inc/defs.h, and one that includes the
                // kept intermediates by their names
                write_file(r.at(r.args.back()),
                           "# 1 \"main.c\"\n# 1 \"inc/defs.h\" 1\nint y;\n# 2 \"main.c\" 2\n"
                           "#line 1 \"inc/main.S\"\n# 1 \"inc/main.prep\"\nint x;\n");
                return 0;
            }
            return fake_tool_outputs(r);
        };
        EXPECT_EQ(f.tools.make_cmd_comp(c.command), 1) << c.what;
        EXPECT_EQ(read_file(c.victim), before) << c.what;
        EXPECT_NE(f.out.text().find("it is also an input file"), std::string::npos)
            << c.what << ": " << f.out.text();
        // The refusal comes after the preprocessor, whose output names the inputs, and before the
        // compiler could write anything.
        EXPECT_EQ(f.runner.runs.size(), 1u) << c.what << ": only the preprocessor ran";
        EXPECT_TRUE(temporaries(f.dir.path()).empty()) << c.what;
    }
}

TEST(ToolCommands, CompKeepsIntermediatesAndRejectsBadSources) {
    ToolsFixture f;
    write_file("main.c", "");
    fs::create_directory("out");
    // Only the assembler fails, so the .prep and .S files have already been made and must survive
    // the failed command.
    f.runner.answer = [](const RecordingRunner::Run& r) {
        return r.tool == "sel12.exe" ? 1 : fake_tool_outputs(r);
    };
    EXPECT_EQ(f.tools.make_cmd_comp("-S -P -o\"out/main.o12\" \"main.c\""), 1);
    EXPECT_TRUE(fs::exists("out/main.S"));
    EXPECT_TRUE(fs::exists("out/main.prep"));
    EXPECT_TRUE(temporaries(f.dir.path()).empty());

    // An object that cannot be put in place: the message names both files.
    f.out.clear();
    f.runner.answer = fake_tool_outputs;
    EXPECT_EQ(f.tools.make_cmd_comp("-o\"gone/main.o12\" \"main.c\""), 1);
    // The echoed source name comes first: "main.c" and its newline take 7 characters, so the error
    // message starts at offset 7.
    EXPECT_EQ(f.out.text().find("Can't rename file '"), 7u) << f.out.text();
    EXPECT_NE(f.out.text().find("' to 'gone/main.o12'\n"), std::string::npos) << f.out.text();
    EXPECT_TRUE(temporaries(f.dir.path()).empty());
    // an object named by a link loop is refused, the link stays
    fs::create_symlink("loop.o12", "out/loop.o12");
    // The link's target is relative to out, so out/loop.o12 points at itself and cannot be
    // resolved to a file.
    EXPECT_EQ(f.tools.make_cmd_comp("-o\"out/loop.o12\" \"main.c\""), 1);
    EXPECT_TRUE(fs::is_symlink("out/loop.o12"));
    EXPECT_TRUE(temporaries(f.dir.path()).empty());

    // Sources refused before a tool starts: an unknown type or a file that cannot be opened. An
    // unknown option is reported without ending the line, and handling goes on to the source, so
    // the last case has both messages on one line.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"-o\"a.o12\" \"a.s12\"", "Unknown type of file\n"},
        {"-D FOO", "Unknown type of file\n"},
        {"-o\"x.o12\" \"missing.c\"", "Can't open: missing.c\n"},
        {"-Q \"missing.c\"", "Unknown  option (ignored) Can't open: missing.c\n"},
    };
    for (const auto& c : cases) {
        f.out.clear();
        // Earlier commands in this test did run tools; clearing the record lets the last check
        // show that this case started none.
        f.runner.runs.clear();
        EXPECT_EQ(f.tools.make_cmd_comp(c.text), 1) << c.text;
        EXPECT_EQ(f.out.text(), c.message) << c.text;
        EXPECT_TRUE(f.runner.runs.empty());
    }
}

// The object, the kept assembly and the kept preprocessed text get 0666 less the umask, like
// every tool's output, not the private mode of the temporaries they were.
TEST(ToolCommands, KeptFilesFollowTheUmask) {
    for (mode_t mask : {mode_t{022}, mode_t{002}}) {
        ToolsFixture f;
        write_file("main.c", "");
        fs::create_directory("out");
        f.runner.answer = fake_tool_outputs;
        // The umask belongs to the whole process. It is put back before the ASSERT below, which
        // could leave the test early and pass a changed mask on to other tests.
        const mode_t old = ::umask(mask);
        EXPECT_EQ(f.tools.make_cmd_comp("-S -P -o\"out/main.o12\" \"main.c\""), 0) << f.out.text();
        ::umask(old);
        for (const char* kept : {"out/main.o12", "out/main.S", "out/main.prep"}) {
            struct stat st {};
            ASSERT_EQ(::stat(kept, &st), 0) << kept;
            // For example, 0666 less 022 gives 0644, and 0666 less 002 gives 0664.
            EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << kept << " umask " << mask;
        }
    }
}

TEST(ToolCommands, AssmLinkRmfiVectors) {
    ToolsFixture f;
    f.tools.make_cmd_assm("  -g -e -D_DEBUG -o\"debug\\x.o12\" \"/p/my dir/x.s12\"");
    ASSERT_EQ(f.runner.runs.size(), 1u);
    EXPECT_EQ(f.runner.runs[0].tool, "sel12.exe");
    // The assembler takes -D and its value as two arguments, while the preprocessor above gets
    // them joined. Two fixed defines follow the command's own options, and the source comes last.
    EXPECT_EQ(f.runner.runs[0].args, (Args{"-g", "-e", "-D", "_DEBUG", "-o", "debug/x.o12", "-D",
                                           "__VEK12", "-D", "_XAS", "/p/my dir/x.s12"}));
    EXPECT_EQ(f.out.text(), "x.s12\n");

    // A value with an apostrophe stays one argument.
    f.tools.make_cmd_assm(" -o\"debug\\it's.o12\" -I\"it's inc\" \"/p/it's dir/it's.s12\"");
    EXPECT_EQ(f.runner.runs.back().args, (Args{"-o", "debug/it's.o12", "-I", "it's inc", "-D",
                                               "__VEK12", "-D", "_XAS", "/p/it's dir/it's.s12"}));
    // Dropping the second assembler run leaves one in the record, so the linker run below is at
    // index 1.
    f.runner.runs.pop_back();
    f.out.clear();

    // quotes and shell characters stay inside their argument
    f.tools.make_cmd_link(" -o\"out; rm -rf ~.s19\" -g \"a$(b)`c`.o12\"");
    EXPECT_EQ(f.runner.runs[1].tool, "trl.exe");
    // The linker takes its output name joined to -o, blanks and semicolon included, as one
    // argument. Its -I names a config directory beside the bin directory set in the fixture.
    EXPECT_EQ(f.runner.runs[1].args,
              (Args{"-I", "/opt/vek/config/vek12", "-oout; rm -rf ~.s19", "-g", "a$(b)`c`.o12"}));

    write_file("gone.o12", "");
    EXPECT_EQ(f.tools.make_cmd_rmfi(" \"gone.o12\""), 0);
    EXPECT_FALSE(fs::exists("gone.o12"));
    // Removing a file that does not exist, or naming none, counts as success, so a clean step can
    // be repeated.
    EXPECT_EQ(f.tools.make_cmd_rmfi(" \"never.o12\""), 0);
    EXPECT_EQ(f.tools.make_cmd_rmfi(""), 0);
}

TEST(ToolCommands, AddOptItemsAndOverflow) {
    ToolsFixture f;
    cide::ToolOptionBuffers::Text t;
    EXPECT_EQ(f.tools.add_opt(t, "g"), 5u);
    f.tools.add_opt(t, "D'__VEK12'");
    f.tools.add_opt(t, "I'C:/my dir'");
    // An apostrophe after the option letter starts its value: the letter and the value become two
    // words and the apostrophes are dropped.
    EXPECT_EQ(t.words, (Args{"-g", "-D", "__VEK12", "-I", "C:/my dir"}));
    std::string huge(2100, 'x');
    // Zero means the item was refused. It is refused whole, so the word count stays at five and no
    // cut-off option reaches a tool.
    EXPECT_EQ(f.tools.add_opt(t, huge), 0u);
    EXPECT_EQ(t.words.size(), 5u);
    EXPECT_EQ(f.out.text(), "Internal buffer overflow (add_opt)\n");
    // the text as a whole keeps below its limit
    for (int i = 0; i < 30; ++i) f.tools.add_opt(t, std::string(100, 'y'));
    EXPECT_LE(t.length, cide::ToolOptionBuffers::kLimit);
}

TEST(ToolRunnerQuoting, JoinedArgumentsSplitBackUnchanged) {
    // The hard cases are the empty argument, which must not vanish, a backslash at the end, and
    // backslashes directly before a quote, where escaping of the two interacts.
    Args cases = {"plain",         "with blank", "quote\"inside", "trail\\",
                  "back\\\\\"mix", "",           "$(x); `y`"};
    EXPECT_EQ(cide::split_command_args(cide::join_args(cases)), cases);
}

}  // namespace

namespace {

// COMP through the process runner with the real preprocessor and stand-in scripts for the
// compiler and the assembler: names with blanks and shell characters arrive as one argument.
TEST(ToolCommandsWithProcesses, CompThroughTheRunner) {
    if (std::system("cpp --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "cpp is not installed";
    ScratchDir dir;
    std::string bin = dir.str() + "/bin";
    // Reads its last argument but one and writes its last, as the compiler is called. It exits
    // with 3 unless the text holds "value = 42", which proves that the real preprocessor expanded
    // V first.
    write_file(bin + "/dorn12",
               "#!/bin/sh\neval \"in=\\${$(($#-1))}\"; eval \"out=\\${$#}\"\n"
               "grep -q 'value = 42' \"$in\" || exit 3\ncp \"$in\" \"$out\"\n");
    // Shifts until one argument, the input, is left, remembering the word after -o as the output.
    // The echoed input name is checked below.
    write_file(bin + "/sel12",
               "#!/bin/sh\nwhile [ $# -gt 1 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; done\n"
               "echo \"assembled $1\"\nprintf 'object\\n' > \"$out\"\n");
    fs::permissions(bin + "/dorn12", fs::perms::owner_all);
    fs::permissions(bin + "/sel12", fs::perms::owner_all);
    // A shell would try to run the parts in $( ) and backquotes; here they must stay part of one
    // file name.
    std::string src = dir.str() + "/my $(x) `y` file.c";
    write_file(src, "#define V 42\nint value = V;\n");
    fs::create_directory("out dir");

    kit::StringSink out;
    plat::ProcessRunner proc;
    proc.output = &out;
    proc.start_dir = bin;
    cide::PlatformToolRunner runner(proc);
    cide::ToolPaths paths{bin, dir.str(), ""};
    cide::ToolCommands tools(out, runner, paths);
    EXPECT_EQ(tools.make_cmd_comp("-g -o\"out dir/my.o12\" \"" + src + "\""), 0) << out.text();
    EXPECT_EQ(read_file("out dir/my.o12"), "object\n");
    EXPECT_NE(out.text().find("assembled ./C2"), std::string::npos) << out.text();
    EXPECT_TRUE(temporaries(dir.path()).empty());

    // an outside command of a makefile runs without a shell
    write_file("m", "all:\n\techo a;b $$HOME\n");
    cide::Make make(out, runner, paths);
    out.clear();
    // The result 1 is success for make_main, as the "0 Error(s)" line confirms, unlike the tool
    // commands, which return 0.
    EXPECT_EQ(make.make_main({"make", "-fm"}), 1);
    EXPECT_EQ(out.text(), "a;b $HOME\n'all' - 0 Error(s)\n");
}

}  // namespace

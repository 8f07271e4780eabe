// Command line, files and exit codes of dorn12.
#include <filesystem>

#include "cc_fixture.h"

namespace {

// A source with one warning of each level band: 89 (level 4), 109 (level 2), 83 (level 6).
const char* kWarnings =
    "typedef int T[];\n"
    "int g; long l;\n"
    "int f(void) { int g; g = l; return g; }\n";

TEST(Options, WarningLevelDigits) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> messages;
    } cases[] = {
        {{}, {"(1) Warning: Zero-sized typedef may be changed by initializations",
              "(3) Warning: Redefinition of 'g' hides earlier declaration"}},
        {{"-w"}, {"(1) Warning: Zero-sized typedef may be changed by initializations",
                  "(3) Warning: Redefinition of 'g' hides earlier declaration"}},
        {{"-w0"}, {}},
        {{"-w2"}, {"(3) Warning: Redefinition of 'g' hides earlier declaration"}},
        {{"-w6"}, {"(1) Warning: Zero-sized typedef may be changed by initializations",
                   "(3) Warning: Redefinition of 'g' hides earlier declaration",
                   "(3) Warning: Cast may have lost accuracy"}},
        {{"-w6", "-w9"}, {"Unknown option '-w9', ignored",
                          "(1) Warning: Zero-sized typedef may be changed by initializations",
                          "(3) Warning: Redefinition of 'g' hides earlier declaration"}},
    };
    int n = 0;
    for (const auto& k : cases) {
        cctest::Run r = cctest::compile(kWarnings, k.options, std::to_string(n++));
        EXPECT_EQ(r.messages(), k.messages) << ::testing::PrintToString(k.options);
        EXPECT_EQ(r.exit, 0);
    }
}

TEST(Options, PrefixesMatchInOrder) {
    cctest::Run r = cctest::compile("int i;\n", {"-Opt", "-Ox", "-gdwarf", "-m-longer", "-m-12x",
                                                  "-m-x", "-Ordc", "-Oni", "-Osi", "-zap"});
    EXPECT_EQ(r.messages(), std::vector<std::string>{"Unknown option '-zap', ignored"});
    EXPECT_TRUE(r.has_line("; global 'i' global long size=4")) << r.asm_text;
}

TEST(Options, SpeedAndSizeTogether) {
    cctest::Run r = cctest::compile("int i;\n", {"-O", "-Osp"});
    EXPECT_EQ(r.out, "Cannot optimize speed and size together, speed preferred\n");
    EXPECT_EQ(r.exit, 0);
}

TEST(Files, TooManyFileArguments) {
    std::string stem = cctest::test_stem();
    cctest::write_file(stem + ".i", "int i;\n");
    for (const auto& args : {std::vector<std::string>{stem + ".i", stem + ".s", stem + ".t"},
                             std::vector<std::string>{stem + ".i", "-g", stem + ".s"}}) {
        std::filesystem::remove(stem + ".s");
        cctest::Run r = cctest::run_args(args);
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.messages(), std::vector<std::string>{"(0) Error: Too many parameters supplied"});
        EXPECT_FALSE(std::filesystem::exists(stem + ".s"));
    }
}

TEST(Files, InputAndOutputProblems) {
    std::string stem = cctest::test_stem();
    cctest::Run r = cctest::run_args({stem + ".missing"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.messages(),
              std::vector<std::string>{"(0) Error: Can't open input file '" + stem + ".missing'"});
    cctest::write_file(stem + ".i", "int i;\n");
    r = cctest::run_args({stem + ".i", stem + "/no/such/dir/out.s"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.messages(), std::vector<std::string>{"(0) Error: Can't open output file '" + stem +
                                                     "/no/such/dir/out.s'"});
}

TEST(Files, StandardInputAndOutput) {
    cctest::Run r = cctest::run_args({"-dump"}, "int i = @;\nint j;\n");
    std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(r.err, "\"" + cwd + "/ \" (1) Error: Illegal character '@'\n\"" + cwd +
                         "/ \" (1) Error: Illegal constant integer expression\n");
    EXPECT_NE(r.out.find("; global 'j' global short size=2\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.exit, 2);
}

TEST(Files, FatalEndKeepsTheOldOutput) {
    std::string dir = cctest::work_dir() + "/fatal_end";
    std::filesystem::create_directories(dir);
    std::string stem = dir + "/x";
    cctest::write_file(stem + ".s", "old\n");
    cctest::write_file(stem + ".i", "int f(void) { return 0;\n");
    cctest::Run r = cctest::run_args({stem + ".i", stem + ".s"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.messages(), std::vector<std::string>{"(1) Error: Unexpected end of file"});
    EXPECT_EQ(cctest::read_file(stem + ".s"), "old\n");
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
    ASSERT_EQ(m.size(), 103u);  // 100 errors, then the limit line with its two line breaks
    EXPECT_EQ(m[99], "(99) Error: Illegal character '@'");
    EXPECT_EQ(m[100], "(99) Error: ");
    EXPECT_EQ(m[102], "Program terminated due to maximum error count");
    EXPECT_TRUE(r.asm_text.empty());
}

TEST(ExitCodes, TwoCompilationsShareNothing) {
    cctest::Run a = cctest::compile("int i; static int s;\n", {"-m-long"}, "_a");
    cctest::Run b = cctest::compile("int i; static int s;\n", {}, "_b");
    EXPECT_TRUE(a.has_line("; global 'i' global long size=4"));
    EXPECT_TRUE(b.has_line("; global 'i' global short size=2"));
    EXPECT_TRUE(b.has_line("; global 's' static short size=2 value=1"));
    EXPECT_EQ(a.messages(), b.messages());
}

}  // namespace

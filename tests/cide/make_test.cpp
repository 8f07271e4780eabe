/*
 * Runs the built-in make on small makefiles in a scratch folder and checks which commands it hands
 * out and what it prints. MakeRun ties a Make to a text sink and a recording runner, so commands
 * are recorded and get their results from a test's answer function. Where both makes should agree,
 * the list is compared with GNU make's; the other tests pin down differences, language, failures,
 * limits and random input. Names are mostly relative, so the ScratchDir must exist before files
 * are written. A run returns 1 after a build without errors, and 0 on failure or when the goal is
 * up to date.
 */
#include "cide/make.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cide_fixture.h"
#include "tests/support/mutate.h"

using namespace cide_test;

namespace {

struct FileAt {
    const char* name;
    int time;  // seconds after the base time
};

// out and runner stand before make because its constructor takes both. Recorded commands and
// printed text pile up over several runs of one MakeRun, so a test that runs twice clears out or
// counts both runs. result stays -1 until the first run ends.
struct MakeRun {
    kit::StringSink out;
    RecordingRunner runner;
    cide::Make make{out, runner};
    int result = -1;
    int run(std::vector<std::string> args) {
        // The first word stands for the program name, as in argv. args is a copy, so the caller's
        // list stays unchanged.
        args.insert(args.begin(), "make");
        result = make.make_main(args);
        return result;
    }
};

std::string collapse(const std::string& s) {
    std::istringstream in(s);
    std::string w, out;
    while (in >> w) out += (out.empty() ? "" : " ") + w;
    return out;
}

// GNU make's -n command list (its own "make:" lines left out), blanks collapsed.
std::vector<std::string> gnu_make_n(const std::vector<std::string>& goals) {
    // -r switches off GNU make's built-in rules, so the commands can come from the makefile alone;
    // -n prints them without running them.
    std::string cmd = "make -r -n -f Makefile";
    for (const auto& g : goals) cmd += " '" + g + "'";
    cmd += " 2>/dev/null";
    std::vector<std::string> lines;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return lines;
    char buf[4096];
    std::string joined;
    while (std::fgets(buf, sizeof buf, p)) {
        std::string l = buf;
        // For an up-to-date goal such a message is the whole output, so the list ends up empty.
        if (l.rfind("make:", 0) == 0 || l.rfind("make[", 0) == 0) continue;
        // GNU make shows a recipe's backslash-newline as it was written
        if (l.size() >= 2 && l.compare(l.size() - 2, 2, "\\\n") == 0) {
            // The line loses its backslash and newline and waits in joined until a line without a
            // backslash completes it: "tool -a -b \" and "s.c" become the one entry "tool -a -b
            // s.c".
            joined += l.substr(0, l.size() - 2) + " ";
            continue;
        }
        lines.push_back(collapse(joined + l));
        joined.clear();
    }
    ::pclose(p);
    return lines;
}

bool have_gnu_make() { return std::system("make --version >/dev/null 2>&1") == 0; }

// files lists what exists before the run, so a target missing from it has to be built. With empty
// goals the make picks the first ordinary target.
struct CommonCase {
    const char* name;
    const char* makefile;
    std::vector<FileAt> files;
    std::vector<std::string> goals;
};

// The times decide the outcome. In the first case b.c (20) is newer than b.o (10), so b.o is
// compiled again, and prog is linked again although its 15 is later than the old b.o; a.o stays.
// With two targets in one rule, x (5) is older than z (10) and is made, y (20) is not, and all
// follows because x was made.
const std::vector<CommonCase> kCommon = {
    {"chain_rebuilds_newer_source",
     "prog: a.o b.o\n\tcc -o prog a.o b.o\na.o: a.c\n\tcc -c a.c\nb.o: b.c\n\tcc -c b.c\n",
     {{"a.c", 0}, {"b.c", 20}, {"a.o", 10}, {"b.o", 10}, {"prog", 15}},
     {}},
    {"missing_target_and_macros",
     "CC=gcc\nCFLAGS = -O2 -g\nprog: main.c\n\t$(CC) ${CFLAGS} -o $@ main.c\n",
     {{"main.c", 0}},
     {}},
    {"all_up_to_date", "prog: a.c\n\tcc -o prog a.c\n", {{"a.c", 0}, {"prog", 10}}, {}},
    {"two_targets_one_rule",
     "all: x y\n\techo all\nx y: z\n\techo $@\n",
     {{"z", 10}, {"x", 5}, {"y", 20}, {"all", 30}},
     {}},
    {"explicit_goal_and_continuation",
     "# header\nOPTS = -a \\\n   -b\nfirst: f.c\n\techo first\nsecond: s.c\n\ttool $(OPTS) \\\n\t  "
     "s.c\n",
     {{"f.c", 0}, {"s.c", 0}},
     {"second"}},
    {"suffix_rule",
     ".SUFFIXES:\n.SUFFIXES: .o .c\n.c.o:\n\tcc -c $<\nprog: a.o b.o\n\tld -o prog a.o b.o\n",
     {{"a.c", 10}, {"b.c", 0}, {"a.o", 5}, {"b.o", 5}, {"prog", 8}},
     {}},
    {"dependencies_from_two_rules",
     "prog: a.h\nprog: a.c\n\tcc -o prog a.c\n",
     {{"a.h", 20}, {"a.c", 0}, {"prog", 10}},
     {}},
    {"prefixes_and_dollar", "out: in\n\t@echo $$HOME\n\t-false\n\techo done\n", {{"in", 0}}, {}},
};

class MakeVsGnu : public ::testing::TestWithParam<CommonCase> {};

TEST_P(MakeVsGnu, SameCommandList) {
    if (!have_gnu_make()) GTEST_SKIP() << "GNU make is not installed";
    const CommonCase& c = GetParam();
    ScratchDir dir;
    write_file("Makefile", c.makefile);
    for (const auto& f : c.files) {
        write_file(f.name, "x\n");
        // Writing gives a file the current time, so the case's time has to be set afterwards.
        set_time(f.name, f.time);
    }
    std::vector<std::string> expected = gnu_make_n(c.goals);
    MakeRun m;
    std::vector<std::string> args{"-fMakefile"};
    args.insert(args.end(), c.goals.begin(), c.goals.end());
    m.run(args);
    std::vector<std::string> got;
    // Both lists are collapsed, so spacing left by continued lines does not count. Equality also
    // means that the runner gets a command without its @ or - prefix and with $$ turned into $, as
    // GNU make prints it.
    for (const auto& l : m.runner.lines()) got.push_back(collapse(l));
    EXPECT_EQ(got, expected) << m.out.text();
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Common, MakeVsGnu, ::testing::ValuesIn(kCommon),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the built-in make departs from GNU make on purpose.
TEST(MakeDifferences, MacroNamesIgnoreCase) {
    ScratchDir dir;
    // CC, cc and Cc name one macro here, and the second definition replaces the first. GNU make
    // would keep CC and cc apart.
    write_file("m", "CC=first\ncc=second\nout:\n\t$(CC) $(Cc)\n");
    MakeRun m;
    m.run({"-fm"});
    EXPECT_EQ(m.runner.lines(), (std::vector<std::string>{"second second"}));
}

TEST(MakeDifferences, UpToDateGoalEndsTheRun) {
    ScratchDir dir;
    write_file("m", "a: a.c\n\techo a\nb: b.c\n\techo b\n");
    for (const char* f : {"a.c", "b.c", "a"}) write_file(f, "");
    set_time("a.c", 0);
    set_time("b.c", 0);
    set_time("a", 10);
    MakeRun m;
    // b does not exist and would have to be built, but the run ends at the first goal because a
    // (10) is newer than a.c (0). The 0 returned here means nothing was built, not that something
    // failed.
    EXPECT_EQ(m.run({"-fm", "a", "b"}), 0);
    EXPECT_TRUE(m.runner.runs.empty());
    EXPECT_EQ(m.out.text(), "'a' is up to date\n");
}

TEST(MakeDifferences, KeepGoingMakesTheFailedTargetAndItsDependents) {
    ScratchDir dir;
    write_file("m", "all: x y\n\techo all\nx:\n\tfail one\n\tfail two\ny:\n\techo y\n");
    MakeRun m;
    m.runner.answer = [](const RecordingRunner::Run& r) {
        return r.line.rfind("fail", 0) == 0 ? 2 : 0;
    };
    m.run({"-fm", "-k"});
    // "fail one" ends x, so its second command is skipped, but -k still makes y and then all,
    // which depends on the failed x. The 2 in the message below is the command's result, not a
    // number of failed commands.
    EXPECT_EQ(m.runner.lines(), (std::vector<std::string>{"fail one", "echo y", "echo all"}));
    EXPECT_NE(m.out.text().find("'all' - 2 Error(s)"), std::string::npos) << m.out.text();
    EXPECT_EQ(m.result, 0);
}

TEST(MakeDifferences, TargetWithoutDependenciesAlwaysRuns) {
    ScratchDir dir;
    write_file("m", "clean:\n\tRMFI \"gone\"\n\techo cleaned\n");
    write_file("clean", "");
    write_file("gone", "");
    MakeRun m;
    m.run({"-fm"});
    // RMFI is carried out by the make itself and does not reach the runner, so just the echo is
    // recorded. The file clean exists, which would make GNU make call this target up to date.
    EXPECT_EQ(m.runner.lines(), (std::vector<std::string>{"echo cleaned"}));
    EXPECT_FALSE(fs::exists("gone"));
    m.run({"-fm"});
    // The count covers both runs: one echo from each. The second run also shows that RMFI on a
    // file already gone does not stop the target.
    EXPECT_EQ(m.runner.lines().size(), 2u);
}

TEST(MakeLanguage, MessagesOfBadMakefiles) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"# only a comment\n\n   \n", "There is no files in this project"},
        {"\techo orphan\nx:\n\techo x\n", "how-to line without preceeding definition or rule"},
        {"lonely\n", "bad macro or definition 'lonely'"},
        {".FOO\n", "bad rule or directive, needs colon separator:"},
        {".WHATEVER: 1\nx:\n\techo\n", "unknown directive (rule?) 'WHATEVER'"},
        {"A = $(B\nx:\n\techo $(A\n", "No closing brace/paren for"},
        {"x:\n\techo $(NOPE)\n", "Can't expand macro -- NOPE"},
        {"x: y\n\techo\n", "'y' does not exist, don't know how to make it"},
        {"x: y\n\techo\ny: x\n\techo\n", "circular dependency on 'x'"},
        {"x: y\n\techo\ny: z\n", "Missing command line for 'y'"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        write_file("m", c.text);
        // The last case needs z to exist, so that the complaint is about the missing command for y
        // and not about z.
        write_file("z", "");
        MakeRun m;
        m.run({"-fm"});
        // A substring is enough, since a bad makefile may cause further messages after the one
        // tested.
        EXPECT_NE(m.out.text().find(c.message), std::string::npos) << "makefile:\n"
                                                                   << c.text << "output:\n"
                                                                   << m.out.text();
    }
}

// -c picks the sections with the given name, and letter case does not matter: "debug" selects the
// section written as Debug.
TEST(MakeLanguage, ConfigurationSections) {
    const char* text =
        "!IFCONF\tDebug\nOPT=debug\nall:\n\techo $(OPT)\n!EICONF\tDebug\n"
        "!IFCONF\tFinal\nOPT=final\nall:\n\techo $(OPT)\n!EICONF\tFinal\n";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        {{"-c", "Final"}, {"echo final"}},
        {{"-c", "debug"}, {"echo debug"}},
        // without -c both sections are read; the first rule completes only at the second
        // one, after OPT was redefined
        {{}, {"echo final", "echo final"}},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        write_file("m", text);
        MakeRun m;
        std::vector<std::string> args{"-fm"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        m.run(args);
        EXPECT_EQ(m.runner.lines(), c.lines);
    }
}

TEST(MakeLanguage, CrLfReadsLikeLf) {
    ScratchDir dir;
    // a comment line inside a continued line is skipped
    const std::string lf =
        "OPTS = -a \\\n# inside\n  -b\n!IFCONF\tFinal\nall: in\n\ttool $(OPTS) "
        "$@\n!EICONF\tFinal\n";
    std::string crlf;
    // Turns each newline into CR LF and leaves the rest alone, so a difference between the two
    // runs can come from line ends alone. The section name Final, for one, must match without a
    // trailing CR.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    write_file("lf", lf);
    write_file("crlf", crlf);
    write_file("in", "");
    MakeRun a, b;
    a.run({"-flf", "-c", "Final"});
    b.run({"-fcrlf", "-c", "Final"});
    // Spacing is exact here: one blank before the backslash and two before -b make three, and
    // neither the joined line end nor the comment adds another.
    EXPECT_EQ(a.runner.lines(), (std::vector<std::string>{"tool -a   -b all"}));
    EXPECT_EQ(b.runner.lines(), a.runner.lines());
    EXPECT_EQ(b.out.text(), a.out.text());
}

TEST(MakeLanguage, SuffixesDirectiveBothSpellingsAndBuiltinRule) {
    ScratchDir dir;
    write_file("a.s68", "");
    // the built-in .s68 -> .o68 rule names the base through $*
    write_file("m1", "AS=asm\nprog: a.o68\n\tlink\n");
    MakeRun m;
    m.run({"-fm1"});
    ASSERT_EQ(m.runner.lines().size(), 2u);
    EXPECT_EQ(collapse(m.runner.lines()[0]), "asm a.s68");
    // an emptied suffix list finds no rule; both directive forms append
    for (const char* text : {".SUFFIXES:\n.SUFFIXES: .o .c\n.c.o:\n\tcc $*\nprog: a.o\n\tld\n",
                             "!SUFFIXES\n!SUFFIXES .o .c\n.c.o:\n\tcc $*\nprog: a.o\n\tld\n"}) {
        write_file("a.c", "");
        write_file("m2", text);
        // The recorded cc creates no a.o, so the second text starts from the same files as the
        // first and has to build a.o again.
        MakeRun s;
        s.run({"-fm2"});
        EXPECT_EQ(s.runner.lines(), (std::vector<std::string>{"cc a", "ld"}))
            << text << s.out.text();
    }
}

TEST(MakeRun, NoExecuteStillCountsTargetsAsRebuilt) {
    ScratchDir dir;
    write_file("m", "prog: a.o\n\tld\na.o: a.c\n\tcc\n");
    write_file("a.c", "");
    write_file("a.o", "");
    write_file("prog", "");
    set_time("a.o", 0);
    set_time("a.c", 10);
    set_time("prog", 20);
    MakeRun m;
    // a.o (0) is older than a.c (10) and counts as rebuilt, so prog is handled too although its 20
    // is later than both. Otherwise the text would say that prog is up to date.
    EXPECT_EQ(m.run({"-fm", "-n"}), 1);
    EXPECT_TRUE(m.runner.runs.empty());
    EXPECT_EQ(m.out.text(), "'prog' - 0 Error(s)\n");
}

TEST(MakeRun, FailedCommandStopsAndRemovesTheGoal) {
    ScratchDir dir;
    write_file("m", "prog: a.c\n\tbad\n\tnever\n");
    write_file("a.c", "");
    write_file("prog", "");
    set_time("prog", 0);
    set_time("a.c", 10);
    MakeRun m;
    m.runner.answer = [](const RecordingRunner::Run& r) { return r.line == "bad" ? 3 : 0; };
    // The command's result 3 appears as the error count and the line after it is not run. The goal
    // is removed even though this file was there before the run.
    EXPECT_EQ(m.run({"-fm"}), 0);
    EXPECT_EQ(m.runner.lines(), (std::vector<std::string>{"bad"}));
    EXPECT_EQ(m.out.text(), "Stopped build...\n'prog' - 3 error(s)\nRemoved 'prog'\n");
    EXPECT_FALSE(fs::exists("prog"));
    // a link named like the goal is no file the build made
    write_file("real", "kept");
    fs::create_symlink("real", "prog");
    // Freshly written, real would be newer than a.c (10), and prog, whose time is read through the
    // link, would be up to date. Time 0 makes the failing command run again.
    set_time("real", 0);
    MakeRun again;
    again.runner.answer = m.runner.answer;
    EXPECT_EQ(again.run({"-fm"}), 0);
    EXPECT_EQ(again.out.text(), "Stopped build...\n'prog' - 3 error(s)\n");
    EXPECT_TRUE(fs::is_symlink("prog"));
    EXPECT_EQ(read_file("real"), "kept");
}

TEST(MakeRun, UserStopEndsTheRunAfterTheRunningCommand) {
    ScratchDir dir;
    write_file("m", "prog: a.o b.o\n\tld\na.o:\n\tcc a\nb.o:\n\tcc b\n");
    MakeRun m;
    // the stop arrives while the first command runs, which the stop ends with a signal
    m.runner.answer = [&m](const RecordingRunner::Run&) {
        m.runner.stop = true;
        return 143;
    };
    EXPECT_EQ(m.run({"-fm"}), 0);
    EXPECT_EQ(m.runner.lines(), (std::vector<std::string>{"cc a"}));
    // The stop wins over the failure: the text names the user's cancel and gives no error count
    // for the 143.
    EXPECT_EQ(m.out.text(), "Stopped build...\nUser cancelled tool\n");
}

TEST(MakeRun, OppositeResultsNeverReadAsCancelled) {
    ScratchDir dir;
    write_file("m", "prog:\n\t-plus\n\tminus\n");
    MakeRun m;
    // The results 1 and -1 add up to 0, so a bare sum would hide both failures. The negative one
    // has to come out as a fatal tool error, and not as a cancel by the user.
    m.runner.answer = [](const RecordingRunner::Run& r) { return r.line == "plus" ? 1 : -1; };
    EXPECT_EQ(m.run({"-fm"}), 0);
    EXPECT_EQ(m.out.text(), "Stopped build...\nTool reported fatal error(s)\n");
}

TEST(MakeRun, IgnoredFailuresStillFailTheBuild) {
    ScratchDir dir;
    write_file("m", "prog:\n\t-one\n\ttwo\n");
    MakeRun m;
    m.runner.answer = [](const RecordingRunner::Run& r) { return r.line == "one" ? 1 : 0; };
    // The - prefix lets the next command run, but the result 1 is still counted and the run
    // returns 0.
    EXPECT_EQ(m.run({"-fm"}), 0);
    EXPECT_EQ(m.runner.lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(m.out.text(), "'prog' - 1 Error(s)\n");
}

TEST(MakeRun, GoalsAndOptions) {
    ScratchDir dir;
    write_file("m", "x: src\n\techo x\n");
    write_file("src", "");
    MakeRun m;
    // src exists as a file but has no rule, which is not enough to make it a goal.
    m.run({"-fm", "src"});
    EXPECT_EQ(m.out.text(), "Don't know how to make 'src'\n");
    m.out.clear();
    m.run({"-fm", "-q", "-s"});
    EXPECT_EQ(m.out.text(), "unknown option '-q'\n");
    m.out.clear();
    EXPECT_EQ(m.run({"-fmissing"}), 0);
    EXPECT_EQ(m.out.text(), "couldn't open missing\n");
    // A device or a FIFO is no makefile (reading either would never end).
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    for (const char* name : {"/dev/zero", "fifo"}) {
        m.out.clear();
        EXPECT_EQ(m.run({std::string("-f") + name}), 0);
        EXPECT_EQ(m.out.text(), std::string("couldn't open ") + name + ": Not a regular file\n");
    }
}

TEST(MakeRun, DeepDependencyChainsEndWithAMessage) {
    // t0 depends on t1, ... the last on the file "leaf".
    auto chain = [](int n) {
        // chain(2) gives "t0: t1" with "echo 0" and "t1: leaf" with "echo 1". The last target
        // depends on leaf, which exists, so a chain within the limit can be built to its end.
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "t" + std::to_string(i) + ": " +
                    (i + 1 < n ? "t" + std::to_string(i + 1) : std::string("leaf")) + "\n\techo " +
                    std::to_string(i) + "\n";
        return text;
    };
    ScratchDir dir;
    write_file("leaf", "");
    write_file("m", chain(100));
    MakeRun ok;
    EXPECT_EQ(ok.run({"-fm"}), 1) << ok.out.text();
    EXPECT_EQ(ok.runner.runs.size(), 100u);
    write_file("m", chain(10000));
    MakeRun deep;
    EXPECT_EQ(deep.run({"-fm"}), 0);
    EXPECT_NE(deep.out.text().find("ERROR: dependencies nested more than 256 deep at 't256'"),
              std::string::npos)
        << deep.out.text().substr(0, 300);
    // Commands of a target run after its dependencies are done, so a run that gives up on the way
    // down at t256 has started none.
    EXPECT_TRUE(deep.runner.runs.empty());
}

// A makefile larger than the make's memory pool ends the run as a failure, goal or not.
TEST(MakeRun, ExhaustedPoolFailsTheRun) {
    std::string text;
    // 14000 values of 500 characters make 7,000,000 characters of macro text. The loop below tries
    // it without a rule and with one, since both must end in the same failure.
    for (int i = 0; i < 14000; ++i)
        text += "M" + std::to_string(i) + " = " + std::string(500, 'x') + "\n";
    for (const char* rule : {"", "all:\n\techo all\n"}) {
        ScratchDir dir;
        write_file("m", text + rule);
        MakeRun m;
        EXPECT_EQ(m.run({"-fm"}), 0) << rule;
        EXPECT_NE(m.out.text().find("Can't get ARENA"), std::string::npos) << rule;
        EXPECT_TRUE(m.runner.runs.empty()) << rule;
    }
}

TEST(MakeLanguage, AnOverLongLineIsOneLine) {
    ScratchDir dir;
    // Its rest would otherwise read as a rule of its own.
    write_file("m", "A = " + std::string(70000, 'a') + "b: c\nx:\n\techo x\n");
    MakeRun m;
    m.run({"-fm"});
    EXPECT_NE(m.out.text().find("ERROR: line too long"), std::string::npos) << m.out.text();
    // No file c is written, so a rule read from the tail "b: c" would show itself by this message.
    EXPECT_EQ(m.out.text().find("'c' does not exist"), std::string::npos) << m.out.text();
}

TEST(MakeRun, AbsoluteGoalFindsRelativeTarget) {
    ScratchDir dir;
    write_file("m", "\"debug/a.o12\": a.c\n\techo built\n");
    write_file("a.c", "");
    MakeRun m;
    m.make.force = true;
    // The makefile names the target relative to the current directory and in quotes, while the
    // goal is the absolute path below the scratch folder. Both must come out as the same target.
    std::string goal = (dir.path() / "debug" / "a.o12").string();
    EXPECT_EQ(m.run({"-fm", "-c", "Debug", goal}), 1);
    EXPECT_EQ(m.runner.lines(), (std::vector<std::string>{"echo built"}));
}

TEST(MakeRun, InternalCommandWordsOnlyAtLineStart) {
    ScratchDir dir;
    write_file("m", "p:\n\tcc BLINK.C\n\tLINK -o\"p.s19\" \"a b.o12\"\n");
    MakeRun m;
    m.run({"-fm"});
    ASSERT_EQ(m.runner.runs.size(), 2u);
    // LINK inside BLINK.C stays part of an ordinary command. At the start of the next line it is
    // an internal command, which the runner sees as a run of the tool trl.exe.
    EXPECT_EQ(m.runner.runs[0].line, "cc BLINK.C");
    EXPECT_EQ(m.runner.runs[1].tool, "trl.exe");
    // The quotes are gone but the blank inside them did not split the name.
    EXPECT_EQ(m.runner.runs[1].args.back(), "a b.o12");
    EXPECT_EQ(m.out.text(), "linking...\n'p' - 0 Error(s)\n");
}

// Quotes group blanks and are removed, and a backslash counts as an escape before a quote but
// stays in a\b. An empty quoted word ends the list, so the last case loses its b as well.
TEST(MakeWords, SplitRules) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"a  b\tc", {"a", "b", "c"}},
        {"\"x y\" z", {"x y", "z"}},
        {"a\\\"b \"q\\\"q\"", {"a\"b", "q\"q"}},
        {"a\\b", {"a\\b"}},
        {"a \"\" b", {"a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(cide::Make::make_split_words(c.text), c.words) << c.text;
}

}  // namespace

namespace {

// B is X, so $(A$(B)) becomes $(AX) and gives found. $* drops the name from its first dot on, so
// dir/x.y.o12 gives dir/x. The target has no dependencies, so $< and $? are empty and just the
// blanks around them remain, while a $ before a blank or at the end stays. MFLAGS puts a blank
// after each option, also the last.
TEST(MakeLanguage, MacroExpansion) {
    struct Case {
        const char* command;
        const char* line;
    } cases[] = {
        {"$(A$(B))", "found"},  // the name is expanded when not found as written
        {"${B} $(b)", "X X"},           {"$(V)", "$(W)"},  // values are inserted unchanged
        {"$@ $*", "dir/x.y.o12 dir/x"}, {"$$ $< $? $ end$", "$   $ end$"},
        {"x $(MFLAGS)", "x -fm -s "},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        write_file("m", std::string("B=X\nAX=found\nV=$(W)\ndir/x.y.o12:\n\t") + c.command + "\n");
        MakeRun m;
        m.run({"-fm", "-s"});
        EXPECT_EQ(m.runner.lines(), (std::vector<std::string>{c.line}))
            << c.command << m.out.text();
    }
}

}  // namespace

namespace {

// Random makefiles of the language's own characters: every run ends, with or without errors.
// The project makefile with bytes changed, spans cut or inserted and lines doubled, dropped or
// swapped: every run ends with a result and leaves no temporary.
TEST(MakeRobustness, MutatedMakefilesEnd) {
    // One folder serves the whole loop, so files that one run leaves behind are still there for
    // the next.
    ScratchDir dir;
    std::string golden = read_file(std::string(KIT_FIXTURES) + "/robot.m12");
    // Replaces one six-character mark at a time until none is left. This ends because the folder's
    // path does not contain the mark itself.
    for (size_t k; (k = golden.find("@ROOT@")) != std::string::npos;)
        golden.replace(k, 6, dir.str());
    write_file("robot/main.c", "int x;\n");
    write_file("robot/util.s12", "\tnop\n");
    kit::testing::Mutator mutate(31337, "\"\\ \t\n:=$(){}@*<?!#-.LINKCOMPASSMRMFI");
    const int runs = kit::testing::mutation_runs();
    for (int i = 0; i < runs; ++i) {
        const std::string text = mutate(golden);
        write_file("m", text);
        MakeRun m;
        m.runner.answer = fake_tool_outputs;
        // Odd runs build Debug and even runs Final, so both sections of the makefile meet changed
        // text.
        m.run({"-fm", "-c", i % 2 ? "Debug" : "Final"});
        EXPECT_TRUE(m.result == 0 || m.result == 1) << "seed " << mutate.seed() << " run " << i;
    }
    EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST(MakeRobustness, RandomMakefilesEnd) {
    ScratchDir dir;
    write_file("a.c", "");
    // Characters are drawn one by one, so those that occur more often here, such as the newline,
    // come up more often, and words like IFCONF appear by chance alone.
    const std::string alphabet = "ab.c:=$(){}@*<?\\\"!# \t-\n\nIFCONF EICONF SUFFIXES LINK COMP";
    RandomText random(12345);
    for (int iter = 0; iter < 300; ++iter) {
        std::string text = random.text(alphabet, 400);
        write_file("m", text);
        MakeRun m;
        // No answer is set, so recorded commands count as successful and nothing is started. What
        // is tested is that reading and building end.
        m.run({"-fm", "-c", "Debug"});
        // The printed seed is the state after this text was drawn, so it leads to the next text;
        // the failing one is therefore printed in full.
        EXPECT_TRUE(m.result == 0 || m.result == 1) << "seed state " << random.seed() << "\n"
                                                    << text;
    }
}

}  // namespace

/*
 * Checks that a project's makefile is written, read back and turned into the right tool runs,
 * messages and files. Most tests replace the tools with a recording runner, so they compare the
 * list of runs and the collected text; the end-to-end test runs the real programs. A project needs
 * its path, default configurations, files and active configuration before its makefile is written,
 * and the build commands then work from that makefile. File times are set by hand, so what counts
 * as changed doesn't depend on the clock.
 */
#include "cide/build.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "cide/runner.h"
#include "cide_fixture.h"

using namespace cide_test;

namespace {

using Args = std::vector<std::string>;

// A small project ready to build. Members are initialised in the order they are declared, so dir,
// out, dialogs and runner must stay above the members made from them.
struct BuildFixture {
    ScratchDir dir;
    kit::StringSink out;
    plat::ScriptedDialogs dialogs;
    RecordingRunner runner;
    cide::Project prj{out, dialogs};
    cide::BuildCommands build{prj, runner};
    std::string root = dir.str();
    std::string p = root + "/robot";

    BuildFixture() {
        runner.answer = fake_tool_outputs;
        prj.program_dir = root + "/inst/bin";
        write_file(p + "/main.c", "#include \"robot.h\"\nint counter = 5;\n");
        write_file(p + "/robot.h", "#define N 1\n");
        write_file(p + "/io.s12", "  nop\n");
        // All sources start with the same time, so setting a later one on a single file makes just
        // that file newer.
        for (const char* f : {"/main.c", "/robot.h", "/io.s12"}) set_time(p + f, 0);
        prj.prj_set_project_path((p + "/robot.m12").c_str());
        prj.prj_config_init_defaults(cide::kExecutable);
        prj.prj_add_file("main.c", "", 1);
        prj.prj_add_file("io.s12", "", 1);
        // The header is added with 0 where the sources have 1; no tool is expected to run on it by
        // itself.
        prj.prj_add_file("robot.h", "", 0);
        prj.prj_set_active_config(cide::kDebug);
        // An EXPECT, because gtest's ASSERT macros return and can't be used in a constructor. A
        // test goes on even if this fails.
        EXPECT_EQ(prj.prj_write_makefile(), 1);
    }
    // Returns the tool names since the last call and empties the record, so a second call in a row
    // gives an empty list. Read arguments from runner.runs before calling it.
    std::vector<std::string> tools() {
        std::vector<std::string> v;
        for (const auto& r : runner.runs) v.push_back(r.tool);
        runner.runs.clear();
        return v;
    }
};

// Names with the makefile's own characters (quote, '$', a macro call) and with a blank and an
// apostrophe: written, read back and built under the same names.
TEST(BuildCommands, FileNamesRoundTripThroughTheMakefile) {
    BuildFixture f;
    // "$(CC)" must not be expanded as a macro and "$$" must not shrink to one '$' on the way
    // through the makefile.
    const std::vector<std::string> names = {"a\"b.c", "$(CC).s12", "it's dir/it's.c", "x$$y.s12"};
    for (const auto& n : names) {
        // The last character picks the content: names ending in 'c' get C text, those ending in
        // "s12" get assembler text.
        write_file(f.p + "/" + n, n.back() == 'c' ? "int x;\n" : "  nop\n");
        ASSERT_EQ(f.prj.prj_add_file(f.p + "/" + n, "", 1), 1) << n;
    }
    // The fixture's makefile was written before these files were added, so it has to be written
    // again.
    ASSERT_EQ(f.prj.prj_write_makefile(), 1);
    // A second project knows the names only from the makefile's text, so nothing left in f.prj's
    // memory can hide a bad round trip.
    cide::Project back(f.out, f.dialogs);
    back.prj_set_project_path((f.p + "/robot.m12").c_str());
    ASSERT_EQ(back.prj_read_makefile(), 1);
    std::vector<std::string> paths;
    for (const auto* e : back.files()) paths.push_back(e->path);
    for (const auto& n : names)
        EXPECT_NE(std::find(paths.begin(), paths.end(), f.p + "/" + n), paths.end()) << n;

    f.build.prj_build_all();
    EXPECT_EQ(f.build.last_result(), 1) << f.out.text();
    std::vector<std::string> sources;  // what cpp and sel12 were given last
    for (const auto& r : f.runner.runs) {
        // cpp gets its source as the last argument but one, so it needs at least two arguments.
        // sel12 gets it last, but also runs for C files, hence the check for ".s12".
        if (r.tool == "cpp.exe") sources.push_back(r.args[r.args.size() - 2]);
        if (r.tool == "sel12.exe" && r.args.back().find(".s12") != std::string::npos)
            sources.push_back(r.args.back());
    }
    for (const auto& n : names)
        EXPECT_NE(std::find(sources.begin(), sources.end(), f.p + "/" + n), sources.end())
            << n << "\n"
            << f.out.text();
}

TEST(BuildCommands, BuildRebuildsOnlyWhatChanged) {
    BuildFixture f;
    // Compared again after the build, which must not leave the process in the project folder.
    const std::string cwd = fs::current_path().string();
    f.build.prj_build_all();
    EXPECT_EQ(f.build.last_args(), (Args{"Make", "-f" + f.p + "/robot.m12", "-c", "Debug"}));
    // main.c takes cpp, dorn12 and sel12, io.s12 takes the second sel12, and trl links: five runs.
    EXPECT_EQ(f.tools(), (Args{"cpp.exe", "dorn12.exe", "sel12.exe", "sel12.exe", "trl.exe"}));
    EXPECT_EQ(f.out.text(),
              "------------- Build All Debug 'robot_Debug.s19'\ncompiling...\nmain.c\n"
              "assembling...\nio.s12\nlinking...\n'debug/robot_Debug.s19' - 0 Error(s)\n");
    EXPECT_TRUE(fs::exists(f.p + "/debug/robot_Debug.s19"));
    EXPECT_EQ(fs::current_path().string(), cwd);

    // Build deletes the target, so only the link runs
    f.out.clear();
    f.build.prj_build();
    EXPECT_EQ(f.tools(), (Args{"trl.exe"}));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(f.out.text().rfind("------------- Build Debug 'robot_Debug.s19'\n", 0), 0u);

    // the same make without deleting the target finds it up to date
    {
        f.out.clear();
        // Runs make directly with the arguments of the last build, so configuration and makefile
        // are the same and only the deletion is left out.
        cide::Make make(f.out, f.runner, {f.prj.program_dir, f.p, f.p});
        EXPECT_EQ(make.make_main(f.build.last_args()), 0);
        EXPECT_EQ(f.out.text(), "'debug/robot_Debug.s19' is up to date\n");
        EXPECT_TRUE(f.tools().empty());
    }

    // a newer header rebuilds only the object that includes it
    set_time(f.p + "/robot.h", 400000000);
    f.build.prj_build();
    // One sel12 fewer than in the full build, because io.s12 doesn't include the header.
    EXPECT_EQ(f.tools(), (Args{"cpp.exe", "dorn12.exe", "sel12.exe", "trl.exe"}));

    f.out.clear();
    f.build.prj_clean();
    EXPECT_FALSE(f.build.force);
    EXPECT_EQ(f.build.last_args(), (Args{"make", "-f" + f.p + "/robot.m12", "clean"}));
    EXPECT_FALSE(fs::exists(f.p + "/debug/robot_Debug.s19"));
    EXPECT_FALSE(fs::exists(f.p + "/debug/main.o12"));
    EXPECT_FALSE(fs::exists(f.p + "/debug/io.o12"));
    EXPECT_EQ(f.out.text().rfind("------------- Cleaning Debug 'robot_Debug.s19'\n", 0), 0u);
    // Looks through the whole scratch folder, so leftovers of any of the builds above would show
    // up here.
    EXPECT_TRUE(temporaries(f.dir.path()).empty());
    EXPECT_TRUE(f.dialogs.asked.empty());
}

TEST(BuildCommands, MakeOneFileAndPendingRebuild) {
    BuildFixture f;
    f.build.prj_build_all();
    // Called to drop the five runs of the full build, so that the next check sees those of the
    // single file alone.
    f.tools();
    f.out.clear();
    // Takes the source's name, but the make is given its object as target. The compile runs even
    // though the full build has just made that object, and nothing is linked.
    f.build.prj_make_file((f.p + "/main.c").c_str());
    EXPECT_EQ(f.build.last_args(),
              (Args{"make", "-f" + f.p + "/robot.m12", "-c", "Debug", f.p + "/debug/main.o12"}));
    EXPECT_EQ(f.tools(), (Args{"cpp.exe", "dorn12.exe", "sel12.exe"}));
    EXPECT_EQ(f.out.text().rfind("------------- Make (Debug) 'main.o12'\n", 0), 0u);
    // A null name is accepted and runs nothing.
    f.build.prj_make_file(nullptr);
    EXPECT_TRUE(f.tools().empty());

    // The flag turns the next Build into a Build All, with all five runs. It works once: the Build
    // after that has the plain heading again.
    f.build.pending_rebuild = true;
    f.out.clear();
    f.build.prj_build();
    EXPECT_EQ(f.out.text().rfind("------------- Build All Debug", 0), 0u);
    EXPECT_EQ(f.tools().size(), 5u);
    f.out.clear();
    f.build.prj_build();
    EXPECT_EQ(f.out.text().rfind("------------- Build Debug", 0), 0u);
}

TEST(BuildCommands, FailingToolFailsTheBuild) {
    BuildFixture f;
    // Only the compiler fails; the other tools still get their usual answer. Its result 2 comes
    // back in the message as "2 error(s)".
    f.runner.answer = [](const RecordingRunner::Run& r) {
        return r.tool == "dorn12.exe" ? 2 : fake_tool_outputs(r);
    };
    f.build.prj_build_all();
    EXPECT_EQ(f.build.last_result(), 0);
    EXPECT_NE(f.out.text().find("Stopped build...\n'debug/robot_Debug.s19' - 2 error(s)\n"),
              std::string::npos)
        << f.out.text();
    // A build that stops halfway must clear its temporary files too.
    EXPECT_TRUE(temporaries(f.dir.path()).empty());
}

// A project folder the user cannot write: each build names the folder and runs nothing. The
// builds run as an unprivileged user in a child, so the folder's mode holds for root too.
TEST(BuildCommands, ReadOnlyProjectFolderIsNamed) {
    BuildFixture f;
    // The child may run as another user and has to get through the root folder to the project.
    // Only the project folder itself loses its write permission.
    fs::permissions(f.root, fs::perms::all);
    ::chmod(f.p.c_str(), 0555);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // Giving up root can't be undone in this process, so it is done in a child. A failed EXPECT
    // there would not reach the parent, so the child sends its findings as text through the pipe.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        // The group goes first, since without root it could no longer be changed. Using _exit
        // keeps the child from running exit handlers and from flushing output buffers copied from
        // the parent. Code 3 fails the parent's status check.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        std::string report;
        const std::vector<std::pair<const char*, std::function<void()>>> actions = {
            {"build", [&] { f.build.prj_build(); }},
            {"build all", [&] { f.build.prj_build_all(); }},
            {"make file", [&] { f.build.prj_make_file("main.c"); }},
            {"write makefile", [&] { f.prj.prj_write_makefile(); }},
        };
        // Dialogs, text and runs are cleared before each action, so each part of the report shows
        // that action alone.
        for (const auto& [what, run] : actions) {
            f.dialogs.asked.clear();
            f.out.clear();
            f.runner.runs.clear();
            run();
            report += std::string(what) + ":";
            for (const auto& a : f.dialogs.asked) report += " [" + a.text + "]";
            report += " " + f.out.text() + " runs " + std::to_string(f.runner.runs.size()) + "\n";
        }
        (void)!::write(pipe_fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string report;
    char buf[4096];
    // Ends when the child's end of the pipe is closed, which works only because the parent has
    // closed its own write end. Reading before waitpid keeps a long report from blocking the
    // child.
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(f.p.c_str(), 0755);
    // The folder is made writable again before this check, because a failing ASSERT leaves the
    // test and the scratch folder must still be removable.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string named = "[The folder '" + f.p + "' can't be written: Permission denied]";
    // The builds ask through a dialog and print nothing, which leaves two blanks before "runs 0".
    // Writing the makefile opens no dialog but prints a FATAL line with its own line end, so its
    // "runs 0" starts a new line.
    EXPECT_EQ(report, "build: " + named + "  runs 0\nbuild all: " + named +
                          "  runs 0\nmake file: " + named +
                          "  runs 0\nwrite makefile: FATAL: The project folder '" + f.p +
                          "' can't be written: Permission denied\n runs 0\n");
}

// A makefile name that stands for something else than a file: the message says what it is.
TEST(BuildCommands, MakefileOnAFolderOrFifoIsNamed) {
    BuildFixture f;
    const std::string m = f.p + "/robot.m12";
    // The fixture has already written a makefile here; it must go before a folder can take its
    // name.
    fs::remove(m);
    fs::create_directory(m);
    f.out.clear();
    EXPECT_EQ(f.prj.prj_write_makefile(), 0);
    EXPECT_EQ(f.out.text(), "FATAL: The project makefile '" + m + "' is a folder\n");
    fs::remove(m);
    // Opening a FIFO for writing normally waits for a reader, so without a check beforehand the
    // write could hang instead of returning 0.
    ASSERT_EQ(::mkfifo(m.c_str(), 0600), 0);
    f.out.clear();
    EXPECT_EQ(f.prj.prj_write_makefile(), 0);
    EXPECT_EQ(f.out.text(),
              "FATAL: The project makefile '" + m + "' is a FIFO that nobody reads\n");
    fs::remove(m);
}

// Two projects built at the same time on two threads: each make and its tools work in their
// own project folder, and the process's folder stays where it was.
TEST(BuildCommands, TwoBuildsSideBySide) {
    ScratchDir dir;
    const std::string cwd = fs::current_path().string();
    // Each project has its own sink, dialogs and runner, so the two threads share none of these
    // objects.
    struct One {
        kit::StringSink out;
        plat::ScriptedDialogs dialogs;
        RecordingRunner runner;
        cide::Project prj{out, dialogs};
        cide::BuildCommands build{prj, runner};
        std::string p;
    };
    One a, b;
    for (One* o : {&a, &b}) {
        o->p = dir.str() + (o == &a ? "/first" : "/second");
        o->runner.answer = fake_tool_outputs;
        write_file(o->p + "/main.c", "int x;\n");
        write_file(o->p + "/io.s12", "  nop\n");
        o->prj.prj_set_project_path((o->p + "/p.m12").c_str());
        o->prj.prj_config_init_defaults(cide::kExecutable);
        o->prj.prj_add_file("main.c", "", 1);
        o->prj.prj_add_file("io.s12", "", 1);
        o->prj.prj_set_active_config(cide::kDebug);
        ASSERT_EQ(o->prj.prj_write_makefile(), 1);
    }
    // The lambda refers to b on this stack, so the thread must be joined before the test ends and
    // before b's results are read.
    std::thread other([&] { b.build.prj_build_all(); });
    a.build.prj_build_all();
    other.join();
    EXPECT_EQ(fs::current_path().string(), cwd);
    for (One* o : {&a, &b}) {
        EXPECT_EQ(o->build.last_result(), 1) << o->out.text();
        EXPECT_TRUE(fs::exists(o->p + "/debug/p_Debug.s19")) << o->out.text();
        // Without any runs the loop below would pass without having checked anything.
        ASSERT_FALSE(o->runner.runs.empty());
        // Both builds name their files alike, so a tool working in the wrong folder would touch
        // the other project's files.
        for (const auto& r : o->runner.runs) EXPECT_EQ(r.work_dir, o->p) << r.tool;
    }
}

// The real chain: cpp, dorn12, sel12 and trl from the build tree.
TEST(BuildEndToEnd, TwoFileProjectIntoALoadFile) {
    // KIT_BINARY_DIR must be defined by the build. The tools have to be built before this test
    // runs, or it stops here.
    const std::string apps = std::string(KIT_BINARY_DIR) + "/apps";
    for (const char* tool : {"dorn12", "sel12", "trl"})
        ASSERT_TRUE(fs::exists(apps + "/" + tool)) << apps << "/" << tool << " is missing";
    // (a skip fails in CI, where every outside tool is installed)
    if (std::system("cpp --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "cpp is not installed";

    ScratchDir dir;
    std::string root = dir.str();
    std::string bin = root + "/inst/bin";
    fs::create_directories(bin);
    // The links give the tools a bin folder next to config, include and lib, so the test has an
    // installation of its own under the scratch folder.
    for (const char* tool : {"dorn12", "sel12", "trl"})
        fs::create_symlink(apps + "/" + tool, bin + "/" + tool);
    write_file(root + "/inst/config/vek12/default.lsc",
               "group ( x , TEXTGROUP ) { text , cdata }\n"
               "group ( w , DATAGROUP ) { data , bss , dpg }\n"
               "layout { 0x4000 , 0x7fff <= TEXTGROUP , 0x1000 , 0x3fff <= DATAGROUP }\n");
    write_file(root + "/inst/include/vekstd.h", "\n");
    // the run-time library the link always names: one small module
    write_file(root + "/lib/rt.s12", "\ttext\nrt_nop:\n\trts\n");
    fs::create_directories(root + "/inst/lib/vek12");
    // Assembles the module and then packs it into the library with trl. The && chain stops at the
    // first failure, so the result is 0 only if each step worked.
    ASSERT_EQ(std::system(("cd '" + root + "/lib' && '" + bin +
                           "/sel12' -o rt.o12 rt.s12 >/dev/null && '" + bin + "/trl' -Ac -o'" +
                           root + "/inst/lib/vek12/libccd.e12' rt.o12 >/dev/null")
                              .c_str()),
              0);

    kit::StringSink out;
    plat::ScriptedDialogs dialogs;
    plat::ProcessRunner proc;
    // The tools' own output goes into the same sink as the make's messages, so a failed build
    // shows both.
    proc.output = &out;
    proc.start_dir = bin;
    cide::PlatformToolRunner runner(proc);
    cide::Project prj(out, dialogs);
    cide::BuildCommands build(prj, runner);
    prj.program_dir = bin;
    // A folder named with a blank and an apostrophe: every tool gets its names whole.
    std::string p = root + "/it's my demo";
    write_file(p + "/data.c", "#include \"demo.h\"\nint counter = LIMIT;\n");
    write_file(p + "/demo.h", "#define LIMIT 5\n");
    write_file(p + "/start.s12", "\ttext\nstart:\n\tbra start\n");
    for (const char* f : {"/data.c", "/demo.h", "/start.s12"}) set_time(p + f, 0);
    prj.prj_set_project_path((p + "/demo.m12").c_str());
    prj.prj_config_init_defaults(cide::kExecutable);
    // Empties the debug configuration's list of libraries, so the link needs none besides the one
    // built above.
    kit::klist_free(prj.lists, cide::kListDebugFirst + cide::kOptLibrary);
    prj.prj_add_file("data.c", "", 1);
    prj.prj_add_file("start.s12", "", 1);
    prj.prj_add_file("demo.h", "", 0);
    prj.prj_set_active_config(cide::kDebug);
    ASSERT_EQ(prj.prj_write_makefile(), 1);

    build.prj_build_all();
    // An ASSERT, because the up-to-date check and the rebuild below make sense only after a good
    // build.
    ASSERT_EQ(build.last_result(), 1) << out.text();
    EXPECT_TRUE(fs::exists(p + "/debug/demo_Debug.s19")) << out.text();

    // the same make again: up to date
    out.clear();
    {
        cide::Make make(out, runner, {bin, p, p});
        make.make_main(build.last_args());
        EXPECT_EQ(out.text(), "'debug/demo_Debug.s19' is up to date\n");
    }

    set_time(p + "/demo.h", 400000000);
    // Taken after the first build; an equal time after the second shows that start.o12 was not
    // written again.
    auto start_obj = fs::last_write_time(p + "/debug/start.o12");
    out.clear();
    build.prj_build();
    EXPECT_NE(out.text().find("data.c"), std::string::npos) << out.text();
    // data.c is named because it includes the newer header; start.s12 must not even be mentioned.
    EXPECT_EQ(out.text().find("start.s12"), std::string::npos) << out.text();
    EXPECT_EQ(fs::last_write_time(p + "/debug/start.o12"), start_obj);

    build.prj_clean();
    EXPECT_FALSE(fs::exists(p + "/debug/demo_Debug.s19"));
    EXPECT_FALSE(fs::exists(p + "/debug/data.o12"));
    EXPECT_TRUE(temporaries(dir.path()).empty());
}

}  // namespace

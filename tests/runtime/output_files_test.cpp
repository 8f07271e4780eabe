// Every writer of the kit against what may already stand where it writes: modes under two umasks,
// a kept mode, a symbolic link, a FIFO and a device, a directory, a read-only folder, a full disk
// (file size limit) and a kill in the middle. Each writer runs in a child process, so the umask,
// the limit and the user can be set for it alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "cide/project.h"
#include "ide/assemble.h"
#include "ide/doc_file.h"
#include "logic/datapath/view_files.h"
#include "logic/gates/circuit.h"
#include "logic/gates/circuit_file.h"
#include "platform/dialogs.h"
#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tuva/bus.h"
#include "tuva/cpu.h"
#include "tuva/state.h"
#include "util/sink.h"

namespace fs = std::filesystem;

namespace {

using kit::testing::TempDir;

// Runs a tool to its end with its output dropped; its exit code.
int run_tool(const std::string& program, std::vector<std::string> args,
             const std::string& cwd = {});

// Ends in a slash so that a bare program name can be appended.
const std::string kApps = std::string(KIT_BINARY_DIR) + "/apps/";

// Replaces the calling process, so it belongs in a forked child. It returns only when execv
// failed, and callers hand that result straight to _exit.
int exec_tool(const std::string& program, std::vector<std::string> args) {
    std::vector<char*> argv;
    // The program becomes argv[0]. The arguments are taken by value, which gives execv the mutable
    // char pointers it asks for, and they stay alive until the process image is replaced.
    args.insert(args.begin(), program);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Both standard output and standard error go to the null device, so a tool's messages do not
    // mix with the test log.
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(program.c_str(), argv.data());
    // 127 follows the shell's convention for a command that could not be run; callers that expect
    // a failure see it as nonzero too.
    return 127;
}

// One writer: the file name it writes in the folder and how to write it there (in the child).
struct Writer {
    // More than a label: it becomes part of the test name, and two tests compare it with "editor
    // save" and "trl load file" to pick another expectation. Renaming a row means changing those
    // comparisons.
    const char* name;
    // Relative to the folder handed to prepare and write. The fixture turns it into the target
    // path, where each test first places the file, link or device that the writer has to cope
    // with.
    const char* output;
    std::function<void(const fs::path& dir)> prepare;  // its inputs, in the parent
    std::function<int(const fs::path& dir)> write;     // 0 when it reports success
};

void write_text(const fs::path& p, const std::string& text) { kit::testing::write_file(p, text); }

// Absolute code with its own org, so the assembler can produce S-records from it directly.
const char* kSource = "\torg $1000\nstart\tldaa #1\n\tbra start\n";
// Relocatable text and bss sections without an org, because the linker decides where they go. It
// serves the trl cases and the sel12 clashes.
const char* kObject = "\ttext\nstart\tldaa #1\n\trts\n\tbss\nbuf\trmb 2\n";
const char* kCSource = "int g = 3;\nint main(void) { return g; }\n";

// Builds a fresh table on each call. The fixture, the test names and the parameter range look rows
// up by index through separate calls, so the order and number of rows must be the same every time.
std::vector<Writer> writers() {
    return {
        {"assembler listing", "prog.lst",
         [](const fs::path& d) { write_text(d / "prog.s12", kSource); },
         [](const fs::path& d) {
             // The assembler runs inside the forked child, without an exec, so the umask, size
             // limit and user set there apply to it directly.
             kit::StringSink log;
             asmcpu12::Cpu12Backend backend;
             kasm::Assembler as(log, backend, kasm::kModelHCS12);
             // The command line names its source relatively, so the folder must be current. Only
             // the child's directory changes, and 2 tells this failure from a failed assembly.
             if (::chdir(d.c_str()) != 0) return 2;
             // asm_main reports success as 1, while a Writer reports it as 0, hence the
             // conversion.
             return as.asm_main("-L prog.s12") == 1 ? 0 : 1;
         }},
        {"assembler S-records", "prog.s19",
         [](const fs::path& d) { write_text(d / "prog.s12", kSource); },
         [](const fs::path& d) {
             kit::StringSink log;
             asmcpu12::Cpu12Backend backend;
             kasm::Assembler as(log, backend, kasm::kModelHCS12);
             if (::chdir(d.c_str()) != 0) return 2;
             return as.asm_main("prog.s12") == 1 ? 0 : 1;
         }},
        {"sel12 object", "prog.o12", [](const fs::path& d) { write_text(d / "prog.s12", kSource); },
         [](const fs::path& d) {
             if (::chdir(d.c_str()) != 0) return 2;
             return exec_tool(kApps + "sel12", {"-o", "prog.o12", "prog.s12"});
         }},
        {"trl load file", "prog.s19",
         [](const fs::path& d) {
             // The object is assembled in the parent, before the limits apply. The child then runs
             // only the linker, so a full disk or a changed umask acts on trl's output and not on
             // its input.
             write_text(d / "prog.s12", kObject);
             run_tool(kApps + "sel12", {"-o", (d / "in.o12").string(), (d / "prog.s12").string()});
         },
         [](const fs::path& d) {
             return exec_tool(kApps + "trl",
                              {"-o", (d / "prog.s19").string(), (d / "in.o12").string()});
         }},
        {"trl map", "prog.map",
         [](const fs::path& d) {
             write_text(d / "prog.s12", kObject);
             run_tool(kApps + "sel12", {"-o", (d / "in.o12").string(), (d / "prog.s12").string()});
         },
         [](const fs::path& d) {
             // Two outputs are requested but only the map is the target. The load file goes to
             // out.s19, which no test obstructs, so the outcome depends on how the map is written.
             return exec_tool(kApps + "trl", {"-o", (d / "out.s19").string(), "-m",
                                              (d / "prog.map").string(), (d / "in.o12").string()});
         }},
        {"dorn12", "prog.s", [](const fs::path& d) { write_text(d / "prog.i", kCSource); },
         [](const fs::path& d) {
             return exec_tool(kApps + "dorn12", {(d / "prog.i").string(), (d / "prog.s").string()});
         }},
        {"project makefile", "robot.m12", nullptr,
         [](const fs::path& d) {
             kit::StringSink log;
             plat::ScriptedDialogs dialogs;
             cide::Project prj(log, dialogs);
             // The writing call takes no path, so the project must know its file first; the
             // default configuration then gives it contents to write.
             prj.prj_set_project_path((d / "robot.m12").c_str());
             prj.prj_config_init_defaults(cide::kExecutable);
             return prj.prj_write_makefile() == 1 ? 0 : 1;
         }},
        {"workspace", "course.w12", nullptr,
         [](const fs::path& d) {
             kit::StringSink log;
             plat::ScriptedDialogs dialogs;
             cide::Project prj(log, dialogs);
             prj.prj_set_workspace_path((d / "course.w12").c_str());
             return prj.prj_write_workspace() == 1 ? 0 : 1;
         }},
        {"simulator descriptor", "setup.hc12sim", nullptr,
         [](const fs::path& d) {
             kit::StringSink log;
             wbox::Library box;
             sim::Cpu12Target target(box, log, log);
             return target.descriptor.sim_descriptor_save((d / "setup.hc12sim").c_str()) ? 0 : 1;
         }},
        {"TUVA state", "m.tvstate", nullptr,
         [](const fs::path& d) {
             kit::StringSink log;
             tuva::Bus bus(log, nullptr);
             tuva::Cpu cpu(bus);
             tuva::TuvaStateImage image;
             return image.tuva_state_save((d / "m.tvstate").string(), cpu, bus, log) ? 0 : 1;
         }},
        {"Voltrix circuit", "c.tb1", nullptr,
         [](const fs::path& d) {
             logic::CircuitBox box;
             return logic::lt_circuit_save_file(box, (d / "c.tb1").string()) ? 0 : 1;
         }},
        {"Voltrix datapath state", "d.sta", nullptr,
         [](const fs::path& d) {
             // Success is an empty result here, not a true value, so emptiness maps to 0.
             return logic::datapath::lt_save_text_file((d / "d.sta").string(), "state\n").empty()
                        ? 0
                        : 1;
         }},
        {"editor save", "edit.s12", nullptr,
         [](const fs::path& d) {
             // The document is filled by hand with a path and nothing else, as if it had not been
             // loaded from disk. The text saved here is what the read-only folder test looks for
             // afterwards.
             ide::DocumentFile doc;
             doc.path = (d / "edit.s12").string();
             return ide::edit_save_file(doc, "\tnop\n") ? 0 : 1;
         }},
    };
}

// Forks, changes folder in the child alone and waits for the end. 126 means the folder could not
// be entered and 127 that the program could not be started. The default for cwd stands in the
// declaration further up, which writers() needs.
int run_tool(const std::string& program, std::vector<std::string> args, const std::string& cwd) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // _exit skips the exit handlers and the stdio buffers copied from the test process; a
        // plain exit could print buffered test output twice.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::_exit(exec_tool(program, std::move(args)));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal becomes 128 plus its number, as in a shell: a child ended by SIGKILL, number 9,
    // gives 137. A crash therefore cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The defaults describe an ordinary run. Tests fill the fields by position, as in {022, 2} or
// {022, RLIM_INFINITY, true}, so their order must not change.
struct ChildSetup {
    mode_t umask = 022;
    // Largest size in bytes to which the child may extend a file; infinity leaves the inherited
    // limit alone.
    rlim_t fsize = RLIM_INFINITY;
    // Takes effect only when the tests run as root. Another user is already bound by the
    // permission bits.
    bool as_nobody = false;
};

// Runs one writer in a child prepared by setup and returns its exit code, or 128 plus the signal
// number. Nothing set here reaches the test process, so cases cannot influence each other through
// the umask or the limit.
int run_writer(const Writer& w, const fs::path& dir, const ChildSetup& setup) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(setup.umask);
        // Exceeding the limit raises SIGXFSZ, which would kill the child. With the signal ignored,
        // the write fails with an error as on a full disk. An ignored signal stays ignored across
        // execv, so the external tools see the error too.
        if (setup.fsize != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit r {
                setup.fsize, setup.fsize
            };
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        // Root passes over permission bits, so a read-only folder would not stop it. The group is
        // changed first, because after setuid the process may no longer do so. If either change
        // fails, the child ends rather than run the case with the wrong user.
        if (setup.as_nobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(w.write(dir));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Gives each test a new folder with one writer's inputs and no target yet. The test puts its
// obstacle at target, calls run_writer, then examines the target and uses strays() to look for
// leftovers.
class OutputFiles : public ::testing::TestWithParam<size_t> {
  protected:
    void SetUp() override {
        writer = writers()[GetParam()];
        // A subfolder, so that a test can take write permission from the writer's folder without
        // touching the temporary folder around it.
        dir = fs::path(tmp.str()) / "course";
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::all);  // reachable for the unprivileged child too
        fs::permissions(tmp.str(), fs::perms::all);
        // Rows whose writer needs no input file carry nullptr, and calling an empty std::function
        // would throw.
        if (writer.prepare) writer.prepare(dir);
        target = dir / writer.output;
    }
    // Names in the folder other than the writer's inputs and target: leftover temporaries.
    std::vector<std::string> strays(const std::vector<std::string>& also = {}) {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            // These are the inputs and side outputs of the whole table, accepted for every row. A
            // new writer that reads or produces another name needs it added here, or its tests
            // report that file as a stray.
            if (n == writer.output || n == "prog.s12" || n == "prog.i" || n == "in.o12" ||
                n == "prog.lst" || n == "prog.s19" || n == "out.s19" || n == "prog.map")
                continue;
            // Covers names that a single test created itself, such as real.txt behind a symbolic
            // link.
            if (std::find(also.begin(), also.end(), n) != also.end()) continue;
            v.push_back(n);
        }
        return v;
    }
    // Uses lstat so that a symbolic link is reported as a link, and a FIFO can be checked without
    // opening it. A missing file gives 0, which matches none of the modes the tests expect.
    mode_t mode_of(const fs::path& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
    }
    TempDir tmp{"kit_out"};
    Writer writer;
    fs::path dir, target;
};

// Test names may hold only letters, digits and underscores, so "assembler S-records" becomes
// "assembler_S_records". Names in the table must remain distinct after this replacement.
std::string writer_name(const ::testing::TestParamInfo<size_t>& info) {
    std::string n = writers()[info.param].name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// The parameters are indices into the table, so a row added to writers() runs through every TEST_P
// here without further registration.
INSTANTIATE_TEST_SUITE_P(EveryWriter, OutputFiles, ::testing::Range(size_t{0}, writers().size()),
                         writer_name);

// A new file should get 0666 less the umask bits: 022 gives 0644 and 002 gives 0664. With two
// masks, a writer that sets one fixed mode cannot pass.
TEST_P(OutputFiles, NewFileTakesTheUmask) {
    for (mode_t mask : {mode_t{022}, mode_t{002}}) {
        // Without the removal, the second round would rewrite the file of the first one and keep
        // its mode instead of showing the new umask.
        fs::remove(target);
        ASSERT_EQ(run_writer(writer, dir, {mask}), 0);
        EXPECT_EQ(mode_of(target) & 0777, 0666u & ~mask) << "umask " << mask;
    }
    EXPECT_EQ(strays(), std::vector<std::string>{});
}

// The umask of 077 would turn a newly created file into 0600. Finding 0664 afterwards shows that
// the old mode was carried over, not computed afresh.
TEST_P(OutputFiles, RewriteKeepsTheMode) {
    write_text(target, "old");
    ::chmod(target.c_str(), 0664);
    ASSERT_EQ(run_writer(writer, dir, {077}), 0);
    EXPECT_EQ(mode_of(target) & 0777, 0664u);
    // Guards against passing by doing nothing: the mode would also survive if the writer had not
    // written.
    EXPECT_NE(kit::testing::read_file(target), "old");
}

TEST_P(OutputFiles, SymlinkKeepsPointingAtTheFileItNames) {
    write_text(dir / "real.txt", "old");
    // The link text is relative, so it resolves from the link's own folder whatever directory the
    // writer runs in.
    fs::create_symlink("real.txt", target);
    ASSERT_EQ(run_writer(writer, dir, {}), 0);
    EXPECT_TRUE(fs::is_symlink(target));
    // Together with the link check, this shows that the new contents went through the link. A
    // writer that renamed a temporary over the name would leave real.txt holding "old".
    EXPECT_NE(kit::testing::read_file(dir / "real.txt"), "old");
    EXPECT_EQ(strays({"real.txt"}), std::vector<std::string>{});
}

// Renaming a temporary over the target would separate the two names: other.txt would keep the old
// contents and target would become a new file. Writing into the existing file keeps both names on
// it.
TEST_P(OutputFiles, HardLinkedFileIsWrittenInPlace) {
    write_text(target, "old");
    ::chmod(target.c_str(), 0640);
    fs::create_hard_link(target, dir / "other.txt");
    ASSERT_EQ(run_writer(writer, dir, {}), 0);
    // True only when both names lead to the same file on the same device; equal contents alone
    // would not prove that the link survived.
    EXPECT_TRUE(fs::equivalent(target, dir / "other.txt"));
    EXPECT_NE(kit::testing::read_file(target), "old");
    EXPECT_EQ(kit::testing::read_file(dir / "other.txt"), kit::testing::read_file(target));
    EXPECT_EQ(mode_of(target) & 0777, 0640u);
    EXPECT_EQ(strays({"other.txt"}), std::vector<std::string>{});
}

TEST_P(OutputFiles, DeviceIsWrittenThroughNotReplaced) {
    // A character device of our own (the null device's numbers) where root may make one; the
    // system's null device otherwise, reached through a link.
    if (::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        fs::create_symlink("/dev/null", target);
    ASSERT_EQ(run_writer(writer, dir, {}), 0);
    struct stat st;
    // stat follows the link of the fallback setup, so both setups are checked alike. A regular
    // file here would mean that the writer had put its output in place of the device.
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(strays(), std::vector<std::string>{});
}

// Opening a FIFO for writing normally blocks until someone opens it for reading. Nobody does so
// here, so the writer has to report failure instead of waiting.
TEST_P(OutputFiles, FifoWithoutReaderFailsAtOnceAndStays) {
    ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0);
    // The steady clock does not jump when the system time is set, so the measured span is real
    // waiting time.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_NE(run_writer(writer, dir, {}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_TRUE(S_ISFIFO(mode_of(target)));
    EXPECT_EQ(strays(), std::vector<std::string>{});
}

TEST_P(OutputFiles, SymbolicLinkLoopIsRefused) {
    // The target points to loop.b and loop.b points back, so resolving either name ends in an
    // error. Both links must still be there afterwards: a writer that gave up on resolving and
    // replaced the name would break the loop.
    fs::create_symlink("loop.b", target);
    fs::create_symlink(writer.output, dir / "loop.b");
    EXPECT_NE(run_writer(writer, dir, {}), 0);
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_TRUE(fs::is_symlink(dir / "loop.b"));
    EXPECT_EQ(strays({"loop.b"}), std::vector<std::string>{});
}

TEST_P(OutputFiles, DirectoryIsNeverReplaced) {
    // The directory is left empty on purpose, since an empty one is what a plain remove or rmdir
    // would manage to delete.
    fs::create_directory(target);
    EXPECT_NE(run_writer(writer, dir, {}), 0);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(strays(), std::vector<std::string>{});
}

TEST_P(OutputFiles, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    write_text(target, "old");
    ::chmod(target.c_str(), 0666);
    ::chmod(dir.c_str(), 0555);
    // The file itself is writable but its folder is not, so a temporary cannot be created beside
    // it, while opening the old file for writing still works. That difference separates the editor
    // from the other writers below.
    const int r = run_writer(writer, dir, {022, RLIM_INFINITY, true});
    ::chmod(dir.c_str(), 0777);
    // the editor writes a writable file in place then
    if (std::string(writer.name) == "editor save") {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(kit::testing::read_file(target), "\tnop\n");
    } else {
        EXPECT_NE(r, 0);
        EXPECT_EQ(kit::testing::read_file(target), "old");
    }
    EXPECT_EQ(strays(), std::vector<std::string>{});
}

TEST_P(OutputFiles, FullDiskFailsAndKeepsTheOldFile) {
    write_text(target, "old");
    // Two bytes are less than any of these outputs needs: even the editor's "\tnop\n" has five.
    // The limit also lies below the three bytes of "old", so writing over the old file directly
    // would damage it.
    EXPECT_NE(run_writer(writer, dir, {022, 2}), 0);
    // trl removes its old output in a failed run; everyone else keeps it
    if (std::string(writer.name) == "trl load file")
        EXPECT_FALSE(fs::exists(target));
    else
        EXPECT_EQ(kit::testing::read_file(target), "old");
    EXPECT_EQ(strays(), std::vector<std::string>{});
}

// A writable file in a folder the user cannot write: the editor keeps the old contents in
// memory and writes the file in place; when that fails too (a full disk), the old contents go
// back and the report says which way the save went.
TEST(EditorSave, FolderThatRefusesATemporaryGetsTheFileWrittenInPlace) {
    // One row per outcome of a save in a folder without write permission: written in place,
    // restored after a failed write, refused because the file is read-only, and refused because
    // the file does not exist yet.
    struct Case {
        const char* name;  // the file saved; "edit.s12" is there before
        mode_t mode;       // of edit.s12
        // The limit of 8 is chosen between two lengths: "new text\n" has 9 bytes and fails on the
        // last one, while the 3 bytes of "old" still fit when they are put back.
        rlim_t fsize;
        // The sum travels through the child's exit status, which holds 8 bits, and 15 is the
        // largest possible sum. A successful save in place gives 1 + 2 + 8 = 11, a restored one 2
        // + 4 + 8 = 14. The 3 of a failed user change matches no row.
        int expected;  // saved | in place << 1 | restored << 2 | folder refused << 3
        // Contents expected under the saved name; nullptr means that the name must not exist.
        const char* left;
    } cases[] = {{"edit.s12", 0666, RLIM_INFINITY, 1 | 2 | 8, "new text\n"},
                 {"edit.s12", 0666, 8, 2 | 4 | 8, "old"},
                 {"edit.s12", 0444, RLIM_INFINITY, 8, "old"},
                 {"new.s12", 0666, RLIM_INFINITY, 8, nullptr}};
    for (const Case& c : cases) {
        TempDir tmp("kit_out");
        const fs::path d = fs::path(tmp.str()) / "ro";
        fs::create_directories(d);
        fs::permissions(tmp.str(), fs::perms::all);
        write_text(d / "edit.s12", "old");
        ::chmod((d / "edit.s12").c_str(), c.mode);
        ::chmod(d.c_str(), 0555);
        const std::string name = c.name;
        // Borrows the Writer type to get run_writer's child setup. Here write returns the report
        // bits, so 0 would mean that neither a save nor any of the reported conditions took place.
        Writer w{"editor", c.name, nullptr, [name](const fs::path& dir) {
                     ide::DocumentFile doc;
                     doc.path = (dir / name).string();
                     ide::SaveReport how;
                     const bool ok = ide::edit_save_file(doc, "new text\n", &how);
                     return (ok ? 1 : 0) | (how.in_place ? 2 : 0) | (how.restored ? 4 : 0) |
                            (how.folder_refused ? 8 : 0);
                 }};
        EXPECT_EQ(run_writer(w, d, {022, c.fsize, true}), c.expected) << c.name << " " << c.fsize;
        ::chmod(d.c_str(), 0755);
        if (c.left != nullptr)
            EXPECT_EQ(kit::testing::read_file(d / c.name), c.left) << c.fsize;
        else
            EXPECT_FALSE(fs::exists(d / c.name));
        // Exactly one entry, edit.s12, must remain in all four rows, the one for new.s12 included.
        // A second entry would be a leftover temporary or backup.
        EXPECT_EQ(std::distance(fs::directory_iterator(d), {}), 1) << c.fsize;
    }
}

// True when the process has `file` open for writing.
bool writes_file(pid_t pid, const fs::path& file) {
    const std::string proc = "/proc/" + std::to_string(pid);
    // The child may close a descriptor or end during the scan. The error code turns a vanished
    // folder or link into "not found" instead of an exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(proc + "/fd", ec)) {
        // The links under /proc show resolved absolute paths and are compared as text, so the
        // caller must pass a canonical path. The link is read first, and ec is tested after that
        // read.
        if (fs::read_symlink(e.path(), ec) != file || ec) continue;
        const std::string info =
            kit::testing::read_file(proc + "/fdinfo/" + e.path().filename().string());
        const size_t at = info.find("flags:");
        // The number after "flags:" is octal, and its two lowest bits hold the access mode: 0 for
        // reading, 1 for writing, 2 for both. For example, 0100002 & 3 gives 2, which counts as
        // writing. The 6 skips the label.
        if (at != std::string::npos && (std::strtoul(info.c_str() + at + 6, nullptr, 8) & 3) != 0)
            return true;
    }
    return false;
}

// Killed while it writes a file in place (its folder refuses a temporary, or the file has other
// hard links), the editor leaves the old contents whole: in the file, or in the backup it made
// first.
TEST(EditorSave, KilledWhileWritingInPlaceKeepsTheOldContents) {
    // 32 MiB in each text make the write last long enough to be interrupted. Both have the same
    // length, so the size cannot tell old from new and the contents must be compared.
    const std::string old_text(32 << 20, 'o'), new_text(32 << 20, 'n');
    // Two ways to force a write in place: without a second link the folder is made read-only, and
    // with one the folder stays writable but the file has another name to preserve.
    for (const bool linked : {false, true}) {
        TempDir tmp("kit_out");
        // Canonical, because writes_file compares this path with what /proc reports, where
        // symbolic links in the temporary path are already resolved.
        const fs::path root = fs::canonical(tmp.path());
        // spare becomes the child's TMPDIR, which gives a backup a known place outside the
        // document's folder, where the search at the end can find it.
        const fs::path d = root / "doc", spare = root / "spare", file = d / "big.s12";
        fs::create_directories(d);
        fs::create_directories(spare);
        fs::permissions(root, fs::perms::all);
        fs::permissions(spare, fs::perms::all);
        write_text(file, old_text);
        ::chmod(file.c_str(), 0666);
        if (linked) fs::create_hard_link(file, d / "other.s12");
        ::chmod(d.c_str(), linked ? 0777 : 0555);
        // Forked here and not through run_writer, which waits for the end: the parent needs the
        // process id while the save is still running.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("TMPDIR", spare.c_str(), 1);
            // Only the read-only folder needs a user other than root, as root would be able to
            // create a temporary there anyway.
            if (!linked && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            ide::DocumentFile doc;
            doc.path = file.string();
            ::_exit(ide::edit_save_file(doc, new_text) ? 0 : 1);
        }
        bool seen = false;
        // Polls at short intervals, up to 40000 times 100 microseconds, or about 4 seconds of
        // sleep. It stops as soon as the document itself, not a temporary, is open for writing,
        // which is the moment the kill is meant to hit.
        for (int i = 0; i < 40000 && !seen; ++i) {
            seen = writes_file(pid, file);
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ::kill(pid, SIGKILL);
        // The status is not examined, because the save may have finished just before the kill.
        // Waiting still matters: the files may be read only once the child can no longer change
        // them.
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::chmod(d.c_str(), 0755);
        EXPECT_TRUE(seen) << "linked " << linked << ": the file was never written";
        // the old contents somewhere, or the new ones complete in the file
        bool kept = kit::testing::read_file(file) == new_text;
        // Looks in both places: the old text may still be in the document, or in a backup in
        // either folder. Comparing sizes first avoids reading files that cannot match.
        for (const fs::path& where : {d, spare})
            for (const auto& e : fs::directory_iterator(where))
                kept = kept || (fs::file_size(e.path()) == old_text.size() &&
                                kit::testing::read_file(e.path()) == old_text);
        EXPECT_TRUE(kept) << "linked " << linked;
    }
}

// A name with quotes, blanks or control characters reaches the assembler unchanged, from the
// IDE's command line and from absasm's: the outputs are named after it.
TEST(AssemblerNames, AnyFileNameReachesTheAssembler) {
    TempDir tmp("kit_out");
    const fs::path d = fs::canonical(tmp.path());
    // Lies in the runtime folder of the build tree, not in apps, so kApps does not fit.
    const std::string absasm = std::string(KIT_BINARY_DIR) + "/runtime/absasm";
    // ('\\' stays a folder separator to the assembler, as in every name it reads)
    for (const std::string stem :
         {"q\"x", "a b", "tab\there", "line\nend", "\"lead", "q\"\"", "'single'", "-w"}) {
        // Brackets make blanks, tabs and line ends at the edges of a name visible in a failure
        // message.
        const std::string shown = "[" + stem + "]";
        write_text(d / (stem + ".s12"), kSource);
        kit::StringSink log;
        asmcpu12::Cpu12Backend backend;
        kasm::Assembler as(log, backend, kasm::kModelHCS12);
        // The assembler runs in the test process here, so it is given its folder directly and the
        // process's own current directory stays as it is.
        as.set_work_dir(d.string());
        // asm_main takes one string and splits it itself, so the IDE's quoting has to survive that
        // split. The outputs checked below carry the same stem, which shows that the name arrived
        // whole.
        EXPECT_EQ(as.asm_main(ide::ide_assemble_command_line((d / (stem + ".s12")).string())), 1)
            << shown << log.text();
        EXPECT_TRUE(fs::exists(d / (stem + ".s19"))) << shown;
        EXPECT_TRUE(fs::exists(d / (stem + ".lst"))) << shown;
        // run_tool passes the arguments through execv without a shell, so nothing outside absasm
        // quotes or splits the name.
        EXPECT_EQ(
            run_tool(absasm, {(d / (stem + ".s12")).string(), (d / (stem + "-abs.s19")).string()},
                     d.string()),
            0)
            << shown;
        EXPECT_EQ(kit::testing::read_file(d / (stem + "-abs.s19")),
                  kit::testing::read_file(d / (stem + ".s19")))
            << shown;
    }
}

// Outputs that would destroy an input or each other are refused before anything is written.
TEST(OutputFileClashes, InputsAndCollidingOutputsAreRefused) {
    TempDir tmp("kit_out");
    const fs::path d(tmp.str());
    write_text(d / "good.s12", kObject);
    write_text(d / "x.i", kCSource);
    ASSERT_EQ(run_tool(kApps + "sel12", {"-o", (d / "in.o12").string(), (d / "good.s12").string()}),
              0);
    const std::string in_o12 = kit::testing::read_file(d / "in.o12");
    // Names a run that must be refused and one file with the text it must still hold. The
    // arguments mix absolute names with ones relative to the folder that run_tool makes current.
    struct Case {
        const char* what;
        std::string tool;
        std::vector<std::string> args;
        fs::path kept;
        std::string kept_text;
    };
    const std::vector<Case> cases = {
        {"dorn12 onto its source",
         "dorn12",
         {(d / "x.i").string(), (d / "x.i").string()},
         d / "x.i",
         kCSource},
        {"trl -o onto an input",
         "trl",
         {"-o", (d / "in.o12").string(), (d / "in.o12").string()},
         d / "in.o12",
         in_o12},
        {"trl -m onto an input",
         "trl",
         {"-o", (d / "p.s19").string(), "-m", (d / "in.o12").string(), (d / "in.o12").string()},
         d / "in.o12",
         in_o12},
        {"trl -m onto -o",
         "trl",
         {"-m", (d / "p.s19").string(), "-o", (d / "p.s19").string(), (d / "in.o12").string()},
         d / "in.o12",
         in_o12},
        {"sel12 listing onto the object",
         "sel12",
         {"-L", "-o", "good.lst", "good.s12"},
         d / "good.s12",
         kObject},
    };
    for (const Case& c : cases) {
        // A nonzero exit alone would also fit a tool that destroyed the file and then failed, so
        // the contents are compared as well.
        EXPECT_NE(run_tool(kApps + c.tool, c.args, d.string()), 0) << c.what;
        EXPECT_EQ(kit::testing::read_file(c.kept), c.kept_text) << c.what;
    }
    // Neither the load file nor the listing may exist: the refusal has to come before the first
    // output, including outputs that clash with nothing.
    EXPECT_FALSE(fs::exists(d / "p.s19"));
    EXPECT_FALSE(fs::exists(d / "good.lst"));
    // an empty folder named as the map stays
    fs::create_directory(d / "mapdir");
    // The folder is empty, so a failed run that cleaned up with a plain remove would delete it.
    EXPECT_NE(run_tool(kApps + "trl", {"-o", (d / "q.s19").string(), "-m", (d / "mapdir").string(),
                                       (d / "in.o12").string()}),
              0);
    EXPECT_TRUE(fs::is_directory(d / "mapdir"));
}

// The assembler of the IDE in this process, from folder `d`; its result (1: no errors) and log.
int assemble_in(const fs::path& d, const std::string& command, std::string* log = nullptr,
                const kasm::DriverSwitches& switches = {}) {
    // Runs in the test process with an assembler of its own for each call, so no state passes from
    // one run to the next. The log is copied out only when the caller asks for it.
    kit::StringSink out;
    asmcpu12::Cpu12Backend backend;
    kasm::Assembler as(out, backend, kasm::kModelHCS12);
    as.set_work_dir(d.string());
    const int r = as.asm_main_with(switches, command);
    if (log != nullptr) *log = out.text();
    return r;
}

// Every file a run reads (a linker script, the source, an include) stays as it was, whatever
// output is named like it.
TEST(OutputFileClashes, FilesReadAreNeverOutputs) {
    TempDir tmp("kit_out");
    const fs::path d(tmp.str());
    write_text(d / "g.s12", kObject);
    ASSERT_EQ(run_tool(kApps + "sel12", {"-o", (d / "g.o12").string(), (d / "g.s12").string()}), 0);
    // A complete script that links by itself, which is confirmed once before the cases run. A
    // refusal therefore comes from the clash of names and not from a bad script.
    const std::string script =
        "memory(RWX , 0x1000, 0x3000)\ngroup(x, CODE) { text }\ngroup(w, BSS) { bss }\n"
        "layout {\n  0x1000, 0x2FFF <= CODE,\n  0x3000, 0x3BFF <= BSS\n}\n";
    const std::string inc = "\tldaa #2\n";
    const std::string with_inc = std::string(kSource) + "\tinclude \"inc.s12\"\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // written first
        std::function<bool(const fs::path&)> refused;            // true when the run failed
        // Left empty for the external tools, whose output is dropped: searching for an empty
        // string succeeds at once, so that check has no effect for them.
        std::string message;                                     // part of what it said
    };
    // Captures the name and arguments by value, because the returned function runs later, from the
    // table, when the parameters of this call are gone.
    auto tool = [](const std::string& name, std::vector<std::string> args) {
        return [name, args](const fs::path& dir) { return run_tool(kApps + name, args, dir) != 0; };
    };
    std::string log;
    // Every in-process case writes to the one log declared above, captured by reference, so the
    // loop can search it after the run.
    auto in_ide = [&log](std::string command, kasm::DriverSwitches sw = {}) {
        return [&log, command, sw](const fs::path& dir) {
            return assemble_in(dir, command, &log, sw) != 1;
        };
    };
    // a library with f, and a module that calls it
    write_text(d / "f.s12", "\ttext\n\txdef f\nf\trts\n");
    write_text(d / "u.s12", "\ttext\n\txref f\nstart\tjsr f\n");
    for (const char* m : {"f", "u"})
        ASSERT_EQ(run_tool(kApps + "sel12",
                           {"-o", std::string(m) + ".o12", std::string(m) + ".s12"}, d.string()),
                  0);
    ASSERT_EQ(run_tool(kApps + "trl", {"-Ac", "-o", "lib.e12", "f.o12"}, d.string()), 0);
    const std::string library = kit::testing::read_file(d / "lib.e12");
    // The same link with a harmless output name must succeed first; otherwise the library case
    // could be refused for an unrelated reason.
    ASSERT_EQ(
        run_tool(kApps + "trl", {"-L", ".", "-l", "lib.e12", "-o", "ok.s19", "u.o12"}, d.string()),
        0);
    kasm::DriverSwitches named_k;
    // With this name the load file becomes k.s19, the very file that the source of one case
    // includes.
    named_k.srec_name = "k";
    const std::vector<Case> cases = {
        {"trl -o onto its script",
         {{"s.lsc", script}},
         tool("trl", {"-i", "s.lsc", "-o", "s.lsc", "g.o12"}),
         ""},
        {"trl -m onto its script",
         {{"s.lsc", script}},
         tool("trl", {"-i", "s.lsc", "-m", "s.lsc", "-o", "p.s19", "g.o12"}),
         ""},
        {"trl -o onto a library",
         {{"lib.e12", library}},
         tool("trl", {"-L", ".", "-l", "lib.e12", "-o", "lib.e12", "u.o12"}),
         ""},
        {"sel12 object onto an include",
         {{"m.s12", with_inc}, {"inc.s12", inc}},
         tool("sel12", {"-o", "inc.s12", "m.s12"}),
         ""},
        {"sel12 listing onto an include",
         {{"m.s12", std::string(kSource) + "\tinclude \"m.lst\"\n"}, {"m.lst", inc}},
         tool("sel12", {"-L", "-o", "m.o12", "m.s12"}),
         ""},
        {"assembler listing onto an include",
         {{"m.s12", std::string(kSource) + "\tinclude \"m.lst\"\n"}, {"m.lst", inc}},
         in_ide("-L m.s12"),
         "Can't read '"},
        {"assembler load file onto an include",
         {{"m.s12", std::string(kSource) + "\tinclude \"k.s19\"\n"}, {"k.s19", inc}},
         in_ide("m.s12", named_k),
         "it is also an output file"},
        {"assembler load file onto its source",
         {{"x.s19", kSource}},
         in_ide("x.s19"),
         "Can't write 'x.s19': it is also an input file"},
    };
    write_text(d / "s.lsc", script);
    ASSERT_EQ(run_tool(kApps + "trl", {"-i", "s.lsc", "-o", "ok.s19", "g.o12"}, d.string()), 0);
    for (const Case& c : cases) {
        // Messages of an earlier case must not satisfy the search of this one.
        log.clear();
        for (const auto& [name, text] : c.files) write_text(d / name, text);
        EXPECT_TRUE(c.refused(d)) << c.what;
        // Compares each file the case wrote, not just the one that clashes.
        for (const auto& [name, text] : c.files)
            EXPECT_EQ(kit::testing::read_file(d / name), text) << c.what << ": " << name;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    }
    // The case that aims the map at the script names p.s19 as its load file; that must not appear
    // either, although it clashes with nothing.
    EXPECT_FALSE(fs::exists(d / "p.s19"));
}

// A file a run reads is the same file however its name is spelled: as written, from ".", by its
// absolute path, through "..", through a symbolic or a hard link. Each writer gets the name of
// one of its inputs spelled every way, as an output argument or (for the outputs named after
// the source) as the include that the output would replace; every run is refused and every
// input stays as it was.
TEST(OutputFileClashes, EverySpellingOfAnInputIsRefused) {
    TempDir tmp("kit_out");
    // The extra level w gives the ".." spelling something to climb out of: from here,
    // sub/../../w/x leads into sub, up to the temporary folder and back to x. The folder sub has
    // to exist for the path to resolve.
    const fs::path d = fs::path(tmp.str()) / "w";
    fs::create_directories(d / "sub");
    const std::string lsc =
        "memory(RWX , 0x1000, 0x3000)\ngroup(x, CODE) { text }\ngroup(w, BSS) { bss }\n"
        "layout {\n  0x1000, 0x2FFF <= CODE,\n  0x3000, 0x3BFF <= BSS\n}\n";
    const std::string inc = "\tldaa #2\n";
    write_text(d / "f.s12", "\ttext\n\txdef f\nf\trts\n");
    write_text(d / "u.s12", "\ttext\n\txref f\nstart\tjsr f\n");
    // Without -o, sel12 names the object after the source, so this leaves f.o12 and u.o12 for the
    // linker cases.
    for (const char* m : {"f", "u"})
        ASSERT_EQ(run_tool(kApps + "sel12", {std::string(m) + ".s12"}, d.string()), 0);
    ASSERT_EQ(run_tool(kApps + "trl", {"-Ac", "-o", "lib.e12", "f.o12"}, d.string()), 0);
    // every file a case may read, with the text it must keep
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"m.s12", kSource},
        {"x.i", kCSource},
        {"s.lsc", lsc},
        {"u.o12", kit::testing::read_file(d / "u.o12")},
        {"f.o12", kit::testing::read_file(d / "f.o12")},
        {"lib.e12", kit::testing::read_file(d / "lib.e12")},
        {"m.lst", inc},
        {"m.o12", inc},
        {"m.s19", inc},
        {"inc.s12", inc},
    };
    struct Spelling {
        const char* name;
        // Must be called before the run, as the two link spellings create the link whose name they
        // return. The loop deletes those links again after each run.
        std::function<std::string(const std::string& file)> spell;  // may make a link in d
    };
    const std::vector<Spelling> spellings = {
        {"as written", [](const std::string& f) { return f; }},
        {"from .", [](const std::string& f) { return "./" + f; }},
        {"absolute", [&d](const std::string& f) { return (d / f).string(); }},
        {"through ..", [](const std::string& f) { return "sub/../../w/" + f; }},
        {"symbolic link",
         [&d](const std::string& f) {
             // The symbolic link stores just the bare name, which resolves within the folder. The
             // hard link below needs full paths on both sides, because it is made from the test's
             // own current directory.
             fs::create_symlink(f, d / ("sl_" + f));
             return "sl_" + f;
         }},
        {"hard link",
         [&d](const std::string& f) {
             fs::create_hard_link(d / f, d / ("hl_" + f));
             return "hl_" + f;
         }},
    };
    // A run with the spelled name; true when it was refused.
    using Run = std::function<bool(const std::string& spelled)>;
    // "@" marks the argument to be replaced by the spelled name. The argument list is copied on
    // every call, so the marker is still there for the next spelling.
    auto tool = [&d](const std::string& name, std::vector<std::string> args) -> Run {
        return [&d, name, args](const std::string& spelled) {
            std::vector<std::string> a = args;
            for (std::string& s : a)
                if (s == "@") s = spelled;
            return run_tool(kApps + name, a, d.string()) != 0;
        };
    };
    // the source m.s12 includes the spelled name, then the run
    auto including = [&d](Run run) -> Run {
        // The spelling goes into the include line, while the output name stays fixed in the inner
        // run. That run has no "@" to replace, so it receives an empty string.
        return [&d, run](const std::string& spelled) {
            write_text(d / "m.s12", std::string(kSource) + "\tinclude \"" + spelled + "\"\n");
            return run("");
        };
    };
    auto in_ide = [&d](std::string command, kasm::DriverSwitches sw = {}) -> Run {
        return [&d, command, sw](const std::string& spelled) {
            kasm::DriverSwitches s = sw;
            // "@" plays the same part here as in the tool arguments, but in the C array name of
            // the switches.
            if (s.c_array_name == "@") s.c_array_name = spelled;
            return assemble_in(d, command, nullptr, s) != 1;
        };
    };
    kasm::DriverSwitches quiet;  // no listing
    // Without a listing, the C array or the load file is the output that decides the case.
    quiet.no_listing = true;
    kasm::DriverSwitches carray = quiet;
    carray.c_array_name = "@";
    struct Case {
        const char* what;
        const char* spelled;  // the input whose name is spelled
        Run run;
    };
    const std::vector<Case> cases = {
        {"sel12 -o onto the source", "m.s12", tool("sel12", {"-o", "@", "m.s12"})},
        {"sel12 -A onto the source", "m.s12", tool("sel12", {"-A", "@", "m.s12"})},
        {"sel12 -o onto an include", "inc.s12",
         including(tool("sel12", {"-o", "inc.s12", "m.s12"}))},
        {"sel12 object named after the source, included", "m.o12",
         including(tool("sel12", {"m.s12"}))},
        {"sel12 listing named after the source, included", "m.lst",
         including(tool("sel12", {"-L", "-o", "q.o12", "m.s12"}))},
        {"trl -o onto an object", "u.o12", tool("trl", {"-o", "@", "u.o12", "f.o12"})},
        {"trl -m onto an object", "u.o12",
         tool("trl", {"-o", "p.s19", "-m", "@", "u.o12", "f.o12"})},
        {"trl -o onto its script", "s.lsc",
         tool("trl", {"-i", "s.lsc", "-o", "@", "u.o12", "f.o12"})},
        {"trl -o onto a library", "lib.e12",
         tool("trl", {"-L", ".", "-l", "lib.e12", "-o", "@", "u.o12"})},
        {"trl archive onto a member", "f.o12", tool("trl", {"-Ac", "-o", "@", "f.o12"})},
        {"dorn12 onto its source", "x.i", tool("dorn12", {"x.i", "@"})},
        {"assembler C array onto the source", "m.s12", in_ide("m.s12", carray)},
        {"assembler listing named after the source, included", "m.lst",
         including(in_ide("-L m.s12"))},
        {"assembler load file named after the source, included", "m.s19",
         including(in_ide("m.s12", quiet))},
    };
    // Each case starts with a control run and then goes through all the spellings, with the input
    // files written anew before every run.
    for (const Case& c : cases) {
        // the same run with a name that is no input succeeds
        for (const auto& [name, text] : inputs) write_text(d / name, text);
        // The control name, such as ok_m.s12, belongs to no input of the run. It is filled with
        // valid assembly, so that it can serve as an include as well as an output to be
        // overwritten.
        const std::string fresh = "ok_" + std::string(c.spelled);
        write_text(d / fresh, inc);
        EXPECT_FALSE(c.run(fresh)) << c.what << ": refused without a clash";
        fs::remove(d / fresh);
        for (const Spelling& sp : spellings) {
            // Also resets m.s19 to plain source, in case an earlier run left a load file there;
            // otherwise the search for "S1" at its start would find old records.
            for (const auto& [name, text] : inputs) write_text(d / name, text);
            const std::string spelled = sp.spell(c.spelled);
            EXPECT_TRUE(c.run(spelled)) << c.what << ", " << sp.name << ": " << spelled;
            for (const auto& [name, text] : inputs) {
                // Only the file under test is compared. The including cases have rewritten m.s12
                // themselves, so it would not match its entry in the list.
                if (name != c.spelled) continue;
                EXPECT_EQ(kit::testing::read_file(d / name), text) << c.what << ", " << sp.name;
            }
            // a refused run writes no load file either
            EXPECT_NE(kit::testing::read_file(d / "m.s19").rfind("S1", 0), 0u) << c.what;
            // At most one of the two links exists, and removing a missing name does no harm. A
            // link left behind would make its creation fail in the next case that uses the same
            // input.
            for (const char* prefix : {"sl_", "hl_"})
                fs::remove(d / (prefix + std::string(c.spelled)));
        }
    }
}

// An output named after the source (or named by an option) that is a link to an input: the
// input stays.
TEST(OutputFileClashes, ImpliedOutputsThatLinkToAnInputAreRefused) {
    TempDir tmp("kit_out");
    const fs::path d(tmp.str());
    write_text(d / "u.s12", kObject);
    ASSERT_EQ(run_tool(kApps + "sel12", {"-o", "u.o12", "u.s12"}, d.string()), 0);
    const std::string object = kit::testing::read_file(d / "u.o12");
    struct Case {
        const char* what;
        const char* output;  // a link to the victim
        const char* victim;  // an input of the run
        std::function<bool()> run;
    };
    const std::vector<Case> cases = {
        {"sel12 object", "m.o12", "m.s12",
         [&] { return run_tool(kApps + "sel12", {"m.s12"}, d.string()) != 0; }},
        {"sel12 listing", "m.lst", "m.s12",
         [&] {
             return run_tool(kApps + "sel12", {"-L", "-o", "q.o12", "m.s12"}, d.string()) != 0;
         }},
        {"assembler listing", "m.lst", "m.s12", [&] { return assemble_in(d, "-L m.s12") != 1; }},
        {"assembler load file", "m.s19", "m.s12", [&] { return assemble_in(d, "m.s12") != 1; }},
        {"trl map named after the load file", "p.map", "u.o12",
         [&] {
             return run_tool(kApps + "trl", {"-M", "-o", "p.s19", "u.o12"}, d.string()) != 0;
         }},
    };
    for (const Case& c : cases)
        for (bool hard : {false, true}) {
            // The linker case needs a real object to read, while the others need assembler source.
            // Either way the text is written back first, so each run starts from an intact input.
            const std::string text = std::string(c.victim) == "u.o12" ? object : kSource;
            write_text(d / c.victim, text);
            // Creating a link fails when the name exists, so anything left under the output name
            // has to go first.
            fs::remove(d / c.output);
            if (hard)
                fs::create_hard_link(d / c.victim, d / c.output);
            else
                fs::create_symlink(c.victim, d / c.output);
            EXPECT_TRUE(c.run()) << c.what << (hard ? ", hard link" : ", symbolic link");
            // Read through the victim's own name: a write through either kind of link would show
            // up here.
            EXPECT_EQ(kit::testing::read_file(d / c.victim), text) << c.what << hard;
            fs::remove(d / c.output);
        }
}

// Two outputs of one run that are one file (a name given twice, or an output named through a link
// to another output) are refused before anything is written.
TEST(OutputFileClashes, TwoOutputsInOneFileAreRefused) {
    TempDir tmp("kit_out");
    const fs::path d(tmp.str());
    kasm::DriverSwitches onto_load;
    // The load file of m.s12 is m.s19, so the C array is sent to the same name without a link
    // being involved.
    onto_load.c_array_name = "m.s19";
    struct Case {
        const char* what;
        const char* link;  // made a link to `to` first (empty: none)
        const char* to;
        std::function<bool()> refused;
    };
    const std::vector<Case> cases = {
        {"sel12 listing through a link to its object", "m.lst", "m.o12",
         [&] {
             return run_tool(kApps + "sel12", {"-L", "m.s12"}, d.string()) != 0;
         }},
        {"assembler listing through a link to the load file", "m.lst", "m.s19",
         [&] { return assemble_in(d, "-L m.s12") != 1; }},
        {"assembler C array named as the load file", "", "m.s19",
         [&] { return assemble_in(d, "m.s12", nullptr, onto_load) != 1; }},
    };
    for (const Case& c : cases) {
        write_text(d / "m.s12", kSource);
        write_text(d / c.to, "old");
        // An empty string stands for no link, and its first character is then the terminating
        // zero.
        if (*c.link) fs::create_symlink(c.to, d / c.link);
        EXPECT_TRUE(c.refused()) << c.what;
        EXPECT_EQ(kit::testing::read_file(d / c.to), "old") << c.what;
        // The next case may create a link of the same name, or use the name for a listing of its
        // own, which must not end up in the old link's destination.
        if (*c.link) fs::remove(d / c.link);
    }
}

// A failed run removes only a regular file it would have written: a link, a FIFO or a device
// named like its output stays.
TEST(OutputFileClashes, FailedRunsLeaveSpecialFiles) {
    TempDir tmp("kit_out");
    const fs::path d(tmp.str());
    // The first line is valid, so the run gets past good code before the unknown instruction makes
    // it fail. The second source assembles, but its symbol is defined nowhere, so that failure
    // comes at the link.
    write_text(d / "bad.s12", "\tldaa #1\n\tnosuchop\n");
    write_text(d / "u.s12", "\ttext\n\txref nowhere\n\tjsr nowhere\n");
    ASSERT_EQ(run_tool(kApps + "sel12", {"-o", (d / "u.o12").string(), (d / "u.s12").string()}), 0);
    write_text(d / "real.s19", "old");
    struct Case {
        const char* what;
        std::string output;
        std::function<int()> run;  // nonzero: the run failed
    };
    const std::vector<Case> cases = {
        {"assembler", "bad.s19", [&] { return assemble_in(d, "bad.s12") != 1; }},
        {"trl", "u.s19",
         [&] {
             return run_tool(kApps + "trl", {"-o", "u.s19", "u.o12"}, d.string());
         }},
    };
    for (const Case& c : cases) {
        const fs::path out = d / c.output;
        // Cleaning up after the failure could remove the link or write through it; the checks
        // below cover the link and the file behind it separately.
        fs::create_symlink("real.s19", out);
        EXPECT_NE(c.run(), 0) << c.what;
        EXPECT_TRUE(fs::is_symlink(out)) << c.what << ": the link";
        EXPECT_EQ(kit::testing::read_file(d / "real.s19"), "old") << c.what;
        fs::remove(out);
        // a FIFO with a reader, so that the run can open it
        ASSERT_EQ(::mkfifo(out.c_str(), 0666), 0);
        // Opening for reading with O_NONBLOCK returns at once, though no writer exists yet. It has
        // to precede the run, since a writer that finds no reader would block or be turned away.
        const int reader = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_NE(c.run(), 0) << c.what;
        // symlink_status looks at the entry itself, so no link is followed and the FIFO is not
        // opened.
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(out))) << c.what << ": the FIFO";
        ::close(reader);
        fs::remove(out);
    }
}

// Standard output that cannot be written and inputs that are no regular files are failures.
TEST(OutputFileClashes, StreamAndInputFailuresAreErrors) {
    TempDir tmp("kit_out");
    const fs::path d(tmp.str());
    write_text(d / "good.s12", kObject);
    // Resembles exec_tool, but standard output goes to /dev/full, where each write fails with "no
    // space left", and standard error is left alone. Any signal is folded into 128, since the
    // callers only ask for nonzero.
    auto to_full = [](const std::string& tool, std::vector<std::string> args) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, 1);
            std::vector<char*> argv{const_cast<char*>(tool.c_str())};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(tool.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    };
    EXPECT_NE(to_full(kApps + "sel12", {}), 0);  // the usage goes to standard output
    EXPECT_NE(
        to_full(kApps + "trl", {"-v", "-o", (d / "a.s19").string(), (d / "nothing.o12").string()}),
        0);
    fs::create_directory(d / "dir.i");
    EXPECT_NE(run_tool(kApps + "dorn12", {(d / "dir.i").string(), (d / "o.s").string()}), 0);
    // The file opens, but reading it from offset 0 fails because address 0 is not mapped. The tool
    // has to notice the read error instead of taking the input for an empty file.
    EXPECT_NE(run_tool(kApps + "dorn12", {"/proc/self/mem", (d / "o.s").string()}), 0);

    // The loaders inside the test process must report the same failure: the directory exists and
    // has an acceptable name, but it holds nothing that can be read as a file.
    kit::StringSink log;
    wbox::Library box;
    sim::Cpu12Target target(box, log, log);
    EXPECT_FALSE(target.load_program((d / "dir.i").c_str()));
    EXPECT_FALSE(target.descriptor.sim_descriptor_load((d / "dir.i").c_str()));
}

// True when the process has a file open in `dir` other than `inputs`: an output on its way.
bool writes_in(pid_t pid, const fs::path& dir, const std::vector<std::string>& inputs) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        // A temporary created without a name still appears here, with a made-up name below its
        // folder, so its parent path matches dir. That is how outputs not yet visible in the
        // folder are noticed. dir must be canonical for the comparison.
        const fs::path to = fs::read_symlink(e.path(), ec);
        if (ec || to.parent_path() != dir) continue;
        const std::string n = to.filename().string();
        if (std::find(inputs.begin(), inputs.end(), n) == inputs.end()) return true;
    }
    return false;
}

// Reads the mask of signals for which the process has installed a handler. It is hexadecimal, with
// signal n at bit n - 1. A missing entry, for instance because the process is gone, gives 0, so a
// check for handlers fails.
unsigned long long caught_signals(pid_t pid) {
    const std::string text = kit::testing::read_file("/proc/" + std::to_string(pid) + "/status");
    const size_t at = text.find("SigCgt:");
    return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + 7, nullptr, 16);
}

// A tool stopped while it writes its outputs leaves nothing in the user's folder: every console
// tool catches the ending signals, and its temporaries are unnamed, so not even SIGKILL leaves
// one behind.
TEST(OutputFileClashes, KilledToolsLeaveNoTemporaries) {
    TempDir tmp("kit_out");
    const fs::path d = fs::canonical(tmp.path());
    std::string c = "int g;\n", s, a = "\torg $1000\n";
    // The inputs are large so that the tools are still writing when the polling finds them.
    for (int i = 0; i < 4000; ++i)
        c +=
            "int f" + std::to_string(i) + "(int a) { return a * g + " + std::to_string(i) + "; }\n";
    for (int i = 0; i < 60000; ++i) s += "\tldaa #" + std::to_string(i % 200) + "\n";
    // Shorter than the relocatable source because the code has fixed addresses: 20000 instructions
    // of two bytes from $1000 end at 4096 + 40000 = 44096, within 16-bit addressing. The remainder
    // by 200 keeps each operand within a byte.
    for (int i = 0; i < 20000; ++i) a += "\tldaa #" + std::to_string(i % 200) + "\n";
    write_text(d / "big.i", c);
    write_text(d / "big.s12", s);
    write_text(d / "abs.s12", a);
    ASSERT_EQ(run_tool(kApps + "sel12", {"-o", (d / "big.o12").string(), (d / "big.s12").string()}),
              0);
    // Files that may be open or present without counting as output. big.o12 belongs here because
    // the linker case reads it.
    const std::vector<std::string> inputs{"big.i", "big.s12", "abs.s12", "big.o12"};
    struct Case {
        std::string tool;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases{
        {kApps + "dorn12", {(d / "big.i").string(), (d / "big.s").string()}},
        {kApps + "sel12", {"-L", "-o", (d / "big2.o12").string(), (d / "big.s12").string()}},
        {kApps + "trl", {"-o", (d / "big.s19").string(), (d / "big.o12").string()}},
        {std::string(KIT_BINARY_DIR) + "/runtime/absasm",
         {(d / "abs.s12").string(), (d / "abs.s19").string()}},
    };
    // Bits 0, 1 and 14, for signals 1, 2 and 15, which makes 0x4003 in the form that
    // caught_signals returns.
    constexpr unsigned long long kEnding =
        1ull << (SIGHUP - 1) | 1ull << (SIGINT - 1) | 1ull << (SIGTERM - 1);
    for (const Case& k : cases) {
        // SIGTERM gives the tool a chance to clean up in its handler. SIGKILL gives none, so there
        // the folder stays empty only if the temporaries had no name.
        for (int sig : {SIGTERM, SIGKILL}) {
            const std::string what = fs::path(k.tool).filename().string() + " " + strsignal(sig);
            pid_t pid = ::fork();
            if (pid == 0) {
                if (::chdir(d.c_str()) != 0) ::_exit(126);
                ::_exit(exec_tool(k.tool, k.args));
            }
            bool seen = false;
            // Waits until the tool has an output open in the folder, for at most 4000 times 500
            // microseconds, about 2 seconds of sleep. Stopping it earlier would prove nothing
            // about temporaries.
            for (int i = 0; i < 4000 && !seen; ++i) {
                seen = writes_in(pid, d, inputs);
                if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            // Must be read before the signal is sent, while the process still runs. By now it is
            // writing, so the tool itself has replaced the forked copy of the test.
            const unsigned long long caught = caught_signals(pid);
            ::kill(pid, sig);
            int status = 0;
            ::waitpid(pid, &status, 0);
            std::vector<std::string> left;
            for (const auto& e : fs::directory_iterator(d)) {
                const std::string n = e.path().filename().string();
                if (std::find(inputs.begin(), inputs.end(), n) == inputs.end()) left.push_back(n);
            }
            EXPECT_TRUE(seen) << what << ": finished before it could be stopped";
            EXPECT_EQ(caught & kEnding, kEnding) << what;
            EXPECT_EQ(left, std::vector<std::string>{}) << what;
            // Even after cleaning up, the tool has to end by the signal itself and not by a normal
            // exit, so that its parent can see why it stopped.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << what;
            // Removes what a failed case left, so that the next case is judged on its own output.
            for (const std::string& n : left) fs::remove(d / n);
        }
    }
}

#if KIT_GUI_APPS
// The GUI programs catch SIGTERM, SIGINT and SIGHUP like the tools, so that one killed during an
// assembly or a save removes its temporaries, and then end by that signal.
TEST(OutputFileClashes, GuiProgramsCatchTheEndingSignals) {
    // Serves as home and configuration folder for the programs, which keeps them away from the
    // settings of whoever runs the tests.
    TempDir tmp("kit_out");
    constexpr unsigned long long kWanted =
        1ull << (SIGHUP - 1) | 1ull << (SIGINT - 1) | 1ull << (SIGTERM - 1);
    for (const char* program : {"br6_vu12", "br6_tuva", "vek12", "Voltrix"}) {
        const pid_t pid = ::fork();
        // The offscreen platform lets the Qt programs start without a display.
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("HOME", tmp.str().c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", tmp.str().c_str(), 1);
            ::_exit(exec_tool(kApps + program, {}));
        }
        unsigned long long caught = 0;
        const std::string status = "/proc/" + std::to_string(pid) + "/status";
        // The handlers appear some time after the start, so the mask is polled until all three
        // bits are set, for up to 1000 times 10 milliseconds, about 10 seconds. Sending SIGTERM
        // sooner could meet the default action and show nothing about the handler.
        for (int i = 0; i < 1000 && (caught & kWanted) != kWanted; ++i) {
            const std::string text = kit::testing::read_file(status);
            if (const size_t at = text.find("SigCgt:"); at != std::string::npos)
                caught = std::strtoull(text.c_str() + at + 7, nullptr, 16);
            if ((caught & kWanted) != kWanted)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGTERM);
        int st = 0;
        ::waitpid(pid, &st, 0);
        EXPECT_EQ(caught & kWanted, kWanted) << program;
        // The default action would end the process in the same way, so this result counts only
        // together with the mask check before it.
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << program << " " << st;
    }
}
#endif

}  // namespace

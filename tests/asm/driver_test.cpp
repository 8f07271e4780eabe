// The driver: summary texts, the error and warning rules, the file stack, the command line and
// failures to open or write files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <thread>

#include "asm_fixture.h"

namespace kasm_test {
namespace {

namespace fs = std::filesystem;

// Returns the last n texts. The min() keeps the iterator from running before begin(): with 1 text
// and n = 3 the whole vector comes back, and the comparison in the caller fails instead of reading
// out of range.
std::vector<std::string> tail(const std::vector<std::string>& v, size_t n) {
    return std::vector<std::string>(v.end() - static_cast<long>(std::min(n, v.size())), v.end());
}

// Each case compares only the end of the recorded texts, because shown warnings and errors come
// before the summary. Result 1 stands for a run without errors, 0 for one with errors; warnings
// alone leave it at 1.
TEST(DriverTest, SummaryTexts) {
    struct Case {
        const char* source;
        const char* options;
        std::vector<std::string> last;
        int result;
    } cases[] = {
        {"\tnop\n", "-L -w", {"No Errors."}, 1},
        {"\tnop\n", "-L", {"-- ", "No Errors."}, 1},
        {"\tfcb 300\n", "-L", {"-- ", "No Errors."}, 1},  // warnings off: not shown, not counted
        {"\tfcb 300\n", "-w", {"-- ", "No Errors.", "1 warning(s)."}, 1},
        {"\tfcb 300\n\tfcb 300\n\tfcb 300\n\tfrob\n\tfrob\n",
         "-L -w",
         {"-- ", "2 error(s).", "3 warning(s)."},
         0},
        {"\tfrob\n", "", {"-- ", "1 error(s)."}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        AsmRun run;
        EXPECT_EQ(run.assemble(c.source, c.options), c.result);
        EXPECT_EQ(tail(run.sink.texts, c.last.size()), c.last);
        // A run that counted errors must leave no load file.
        if (c.result == 0) {
            EXPECT_FALSE(fs::exists("t.s19"));
        }
    }
    // Only the summary, without any message before it.
    AsmRun run;
    run.assemble("\tnop\n", "-w");
    // The whole vector is compared here, since tail() would also pass with further texts in front.
    // With -w and nothing to report, even the "-- " text is absent.
    EXPECT_EQ(run.sink.texts, std::vector<std::string>{"No Errors."});
}

TEST(DriverTest, ErrorAndWarningRules) {
    AsmRun run;
    // v is 0 in pass 1 and 300 in pass 2, so every label after the SIZ line moves by one byte.
    const char* source =
        "v\tequ later\n"
        "\tfcb undefined;x\n"  // two errors on one line: the first is shown
        "\tsiz v\n"
        "a1\tnop\n"
        "a2\tnop\n"
        "a3\tnop\n"
        "\tfrob\n"         // an ordinary error after the phase errors
        "\tfcb 300,300\n"  // two warnings on one line: both
        "later\tequ 300\n";
    EXPECT_EQ(run.assemble(source), 0);
    EXPECT_EQ(run.messages(),
              "\"<dir>/t.s12\" (2): error: Undefined symbol 'undefined'\n"
              "\"<dir>/t.s12\" (4): error: Phase error between passes\n"
              "\"<dir>/t.s12\" (7): error: Illegal mnemonic\n"
              "\"<dir>/t.s12\" (8): warning: Byte sized operand/data truncated\n"
              "\"<dir>/t.s12\" (8): warning: Byte sized operand/data truncated\n"
              "\"<dir>/t.s12\" (9): warning: symbol 'later' is forward referenced from line 1\n"
              "-- 3 error(s).3 warning(s).");
    // Suppressed errors are not counted either: the counter agrees with the 3 of the summary, not
    // with the number of faulty places in the source.
    EXPECT_EQ(run.as.error_count(), 3);
}

// The included file includes itself and then ends the assembly, so one run covers both the
// recursion warning and the reach of an end inside an include.
TEST(DriverTest, IncludesRecursionAndEndInIncludedFile) {
    AsmRun run;
    write_file("sub/part.inc", "\tfcb 2\n\tinclude \"sub/part.inc\"\n\tend\n\tfcb 3\n");
    EXPECT_EQ(run.assemble("\torg $10\n\tfcb 1\n\tinclude \"sub/part.inc\"\n\tfcb 4\n"), 1);
    EXPECT_EQ(run.messages(),
              "\"<dir>/sub/part.inc\" (2): warning: Recursion in file stack, file ignored\n"
              "-- No Errors.1 warning(s).");
    // The data bytes at $0010 are 01 and 02 only. The 3 after end and the 4 in the main source are
    // both missing, so end in an included file stops the whole assembly. Checksum: 05+00+10+01+02
    // = 18 hex, whose complement is E7.
    EXPECT_EQ(run.srec(), "S10500100102E7\nS9030010EC\n");
    // An include found beside the including file.
    write_file("sub/inner.inc", "\tfcb 5\n");
    // inner.inc exists only in sub/, and the name has no folder, so looking in the working folder
    // alone would not find it.
    write_file("sub/outer.inc", "\tinclude \"inner.inc\"\n");
    EXPECT_EQ(run.assemble("\torg $10\n\tinclude \"sub/outer.inc\"\n"), 1);
    EXPECT_EQ(run.srec(), "S104001005E6\nS9030010EC\n");
}

// Recursion has to be recognised by the file itself and not by the spelling of its name; otherwise
// each level would open the file again under the other name.
TEST(DriverTest, AFileOnTheStackIsNotReadAgainByAnotherName) {
    AsmRun run;
    // Included as "sub/self.inc", it includes itself as "self.inc" (beside itself).
    write_file("sub/self.inc", "\tfcb 2\n\tinclude \"self.inc\"\n");
    EXPECT_EQ(run.assemble("\torg $10\n\tfcb 1\n\tinclude \"sub/self.inc\"\n\tfcb 4\n"), 1);
    EXPECT_EQ(run.messages(),
              "\"<dir>/sub/self.inc\" (2): warning: Recursion in file stack, file ignored\n"
              "-- No Errors.1 warning(s).");
    // Bytes 01 02 04: the file contributes its 2 once, and the main source goes on after the
    // ignored include, as there is no end here to stop it.
    EXPECT_EQ(run.srec(), "S1060010010204E2\nS9030010EC\n");
    // The main source named by its absolute path includes itself by its plain name.
    write_file("t.s12", "\torg $10\n\tfcb 1\n\tinclude \"t.s12\"\n");
    // asm_main() is called directly on the same sink, so the texts of the run before must go or
    // the exact comparison below would see both runs.
    run.sink.texts.clear();
    const std::string abs = fs::canonical("t.s12").string();
    EXPECT_EQ(run.as.asm_main("-L -w \"" + abs + "\""), 1);
    EXPECT_EQ(run.messages(),
              "\"<dir>/t.s12\" (3): warning: Recursion in file stack, file ignored\n"
              "-- No Errors.1 warning(s).");
}

// Covers three things that can be named like a file but not read like one: a device that never
// reports its end, a folder, and a pipe. Opening a pipe for reading normally blocks until a writer
// appears, so a failure here may show up as a hang.
TEST(DriverTest, OnlyRegularFilesAreRead) {
    AsmRun run;
    fs::create_directory("folder.inc");
    // Stops the test if the pipe cannot be made, as the later checks would then meet a missing
    // file and get another message.
    ASSERT_EQ(::mkfifo("pipe.inc", 0600), 0);
    for (const char* name : {"/dev/zero", "folder.inc", "pipe.inc"}) {
        EXPECT_EQ(run.assemble(std::string("\tfcb 1\n\tinclude \"") + name + "\"\n\tfcb 2\n"), 0);
        EXPECT_EQ(run.messages(), std::string("\"<dir>/t.s12\" (2): error: Not a regular file: '") +
                                      name + "'\n-- 1 error(s).")
            << name;
    }
    // The same rule for the main source, which is named on the command line and not by an include
    // line.
    run.sink.texts.clear();
    EXPECT_EQ(run.as.asm_main("-L \"pipe.inc\""), 0);
    EXPECT_NE(run.messages().find("error: Not a regular file: 'pipe.inc'"), std::string::npos)
        << run.messages();
}

// Uses up the process's file descriptors and expects the message to give that reason, not to claim
// that the file is missing.
TEST(DriverTest, OutOfFileHandlesSaysSo) {
    AsmRun run;
    // A first run, so that nothing of the run itself needs a file handle the first time.
    EXPECT_EQ(run.assemble("\tnop\n"), 1);
    run.sink.texts.clear();
    std::vector<int> held;
    // Duplicates standard input until dup() fails, so that no free descriptor is left for the run.
    // Each copy is kept in held, to be closed afterwards.
    for (int fd; (fd = ::dup(0)) >= 0;) held.push_back(fd);
    // Taken at once, because the following calls may overwrite errno.
    const int saved = errno;
    EXPECT_EQ(run.as.asm_main("-L \"t.s12\""), 0);
    // The descriptors are released before the next check can leave the test; otherwise a failed
    // ASSERT would starve every later test in this process.
    for (int fd : held) ::close(fd);
    // Proves that the loop ended for lack of descriptors. With standard input closed, dup() would
    // fail at once for another reason and the run would have had handles to spare.
    ASSERT_EQ(saved, EMFILE);
    EXPECT_NE(run.messages().find("error: Too many open files: 't.s12'"), std::string::npos)
        << run.messages();
}

TEST(DriverTest, CommandLine) {
    AsmRun run;
    write_file("my file.s12", "\tnop\n");
    // The quotes keep the blank inside the file name, and the output names below are formed from
    // the same stem, blank included.
    EXPECT_EQ(run.as.asm_main("  -w -x -S \"my file.s12\""), 1);
    EXPECT_EQ(run.sink.texts.front(), "\"\" (0): warning: Unknown Option (ignored) \n");
    EXPECT_TRUE(fs::exists("my file.s19"));
    EXPECT_TRUE(fs::exists("my file.lst"));  // the listing is on by default
    // Without -w the unknown option passes silently; an unquoted path ends at a blank.
    write_file("b.s12", "\tnop\n");
    run.sink.texts.clear();
    EXPECT_EQ(run.as.asm_main("-q b.s12 trailing words"), 1);
    EXPECT_EQ(run.sink.texts, (std::vector<std::string>{"-- ", "No Errors."}));
}

// Goes through a missing source, a load file and a listing that cannot be created. Each must make
// the run return 0 and name the file concerned.
TEST(DriverTest, FilesThatCannotBeOpenedOrWrittenFailTheRun) {
    AsmRun run;
    EXPECT_EQ(run.as.asm_main("-L \"absent.s12\""), 0);
    EXPECT_NE(run.messages().find("error: File not found: 'absent.s12'"), std::string::npos);
    EXPECT_FALSE(fs::exists("absent.lst"));

    write_file("t.s12", "\tnop\n");
    kasm::DriverSwitches sw;
    // The name is given without an extension; the message below shows that .s19 is added to it.
    // The folder does not exist, so creating the file must fail.
    sw.srec_name = "no/such/dir/out";
    run.sink.texts.clear();
    EXPECT_EQ(run.as.asm_main_with(sw, "-L t.s12"), 0);
    EXPECT_NE(run.messages().find("error: Can't create 'no/such/dir/out.s19'"), std::string::npos);

    // A listing that cannot replace the directory under its name.
    fs::create_directory("t.lst");
    // The file inside keeps the directory from being empty, so a plain remove of t.lst cannot
    // clear the way for the listing.
    write_file("t.lst/keep", "x");
    run.sink.texts.clear();
    EXPECT_EQ(run.as.asm_main("-L t.s12"), 0);
    EXPECT_NE(run.messages().find("error: Can't create 't.lst'"), std::string::npos);
    // No other entry may remain, which would expose temporaries of the failed runs above. The test
    // tolerates t.s19 but does not require it.
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_TRUE(e.path().filename() == "t.s12" || e.path().filename() == "t.lst" ||
                    e.path().filename() == "t.s19")
            << e.path();
}

// Paths as long as the system allows; a longer one is refused by name and nothing is written.
TEST(DriverTest, PathsAsLongAsTheSystemAllows) {
    AsmRun run;
    // The length is spread over three folders of 200 letters, as a single name is usually limited
    // to 255 bytes. The path comes to more than 600 characters.
    const std::string deep = fs::canonical(".").string() + "/" + std::string(200, 'a') + "/" +
                             std::string(200, 'b') + "/" + std::string(200, 'c');
    write_file(deep + "/part.inc", "\tfcb 2\n");
    write_file(deep + "/m.s12", "\torg $10\n\tinclude \"" + deep + "/part.inc\"\n");
    EXPECT_EQ(run.as.asm_main("-L \"" + deep + "/m.s12\""), 1) << run.messages();
    // The load file lands in the working folder under the source's stem, not beside the source.
    EXPECT_TRUE(fs::exists("m.s19"));

    auto entries = [] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename());
        return names;
    };
    // A snapshot from before the refused run; comparing the full set of names afterwards catches a
    // stray file whatever it is called.
    const std::set<std::string> before = entries();
    // With the slash and the extension the path is 5 characters longer than kPathMax.
    const std::string too_long = "/" + std::string(kit::kPathMax, 'x') + ".s12";
    run.sink.texts.clear();
    EXPECT_EQ(run.as.asm_main("-L \"" + too_long + "\""), 0);
    EXPECT_NE(run.messages().find("error: File name too long: '" + too_long + "'"),
              std::string::npos)
        << run.messages();
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(run.assemble("\tfcb 1\n\tinclude \"" + too_long + "\"\n"), 0);
    // Only the beginning of the name is compared here, unlike the check for the main source, which
    // expects it in full.
    EXPECT_NE(run.messages().find("\"<dir>/t.s12\" (2): error: File name too long: '/xxx"),
              std::string::npos)
        << run.messages();
}

// Checks how physical lines become source lines: over-long lines, continued .stab lines, lines
// with only a label, and a last line without its newline.
TEST(DriverTest, LineRules) {
    AsmRun run;
    const std::string long_comment = "\t; " + std::string(5000, 'x') + "\n";
    const char* stab = ".stab type x\\\n continued\n";
    EXPECT_EQ(run.assemble("\torg $10\nlbl\n" + long_comment + stab + "\tnop\n.stab open\\\n"), 0);
    const std::string msgs = run.messages();
    EXPECT_NE(msgs.find("(3): warning: Source line is to long"), std::string::npos) << msgs;
    EXPECT_NE(msgs.find("error: Read Error: Possibly last line continuation"), std::string::npos)
        << msgs;
    // A label-only line defines the label at the location and the listing shows it.
    const kasm::AsmSymbol* lbl = run.as.asm_symbol_find("lbl");
    ASSERT_NE(lbl, nullptr);
    EXPECT_EQ(lbl->value, 0x10);
    EXPECT_NE(run.listing().find("000010                      2. lbl\n"), std::string::npos);

    // An over-long line is one line: one warning, nothing for the rest of it, whatever it holds.
    for (const std::string& line : {"* " + std::string(25000, 'x') + "\n",
                                    "\tnop ; " + std::string(9000, 'y') + " badop\n"}) {
        // If the rest of the line were taken as a new line, the trailing badop would be reported
        // as an illegal mnemonic and the result would be 0.
        EXPECT_EQ(run.assemble("\torg $10\n" + line + "\tnop\n"), 1) << run.messages();
        const std::string m = run.messages();
        std::size_t count = 0;
        // Every message about this source starts with its quoted name, so counting that prefix
        // counts the messages.
        for (std::size_t at = m.find("\"<dir>/t.s12\""); at != std::string::npos;
             at = m.find("\"<dir>/t.s12\"", at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << m;
        EXPECT_NE(m.find("(2): warning: Source line is to long"), std::string::npos) << m;
    }

    // Lines after an over-long one keep their physical numbers.
    EXPECT_EQ(run.assemble(long_comment + long_comment + "\tbadop\n"), 0);
    EXPECT_NE(run.messages().find("\"<dir>/t.s12\" (3): error: Illegal mnemonic"),
              std::string::npos)
        << run.messages();

    // A source far longer than what is read ahead at once: an over-long line across a block
    // boundary and a last line without its '\n' keep their numbers too.
    std::string big;
    // 13000 lines of 5 bytes make 65000 bytes, and the 5004-byte comment after them runs to 70004,
    // so the 65536 mark falls inside it.
    for (int i = 0; i < 13000; ++i) big += "\tnop\n";
    big += long_comment + "\tbadop\n";
    for (int i = 0; i < 7000; ++i) big += "\tnop\n";
    EXPECT_EQ(run.assemble(big + "\tbadop"), 0);
    const std::string big_msgs = run.messages();
    // The numbers follow from the construction: 13000 nops, the comment as 13001, badop as 13002,
    // 7000 nops up to 20002, and the unterminated badop as 20003.
    for (const char* m : {"(13001): warning: Source line is to long",
                          "(13002): error: Illegal mnemonic", "(20003): error: Illegal mnemonic"})
        EXPECT_NE(big_msgs.find(m), std::string::npos) << m;
    EXPECT_NE(run.listing().find("20003. \tbadop\n"), std::string::npos);
}

// Both sources define v with different values, and the lookups come after both runs. A symbol
// table shared between the objects would give the same value twice.
TEST(DriverTest, TwoAssemblersSideBySide) {
    AsmRun one;
    RecordingSink sink2;
    TestBackend backend2;
    kasm::Assembler two(sink2, backend2);
    write_file("a.s12", "v\tequ 1\n\tfcb v\n");
    write_file("b.s12", "v\tequ 2\n\tfcb v\n");
    EXPECT_EQ(one.as.asm_main("a.s12"), 1);
    EXPECT_EQ(two.asm_main("b.s12"), 1);
    EXPECT_EQ(one.as.asm_symbol_find("v")->value, 1);
    EXPECT_EQ(two.asm_symbol_find("v")->value, 2);
}

// Each run works in its own folder, on its own thread: sources, includes, listing and load file
// are found and written there, messages name the files there, the process's folder stays.
TEST(DriverTest, RunsInTheirOwnFoldersAtTheSameTime) {
    ScratchDir dir;
    const fs::path here = fs::current_path();
    // sink and backend stand before as because members are initialised in declaration order and as
    // is constructed from them.
    struct One {
        RecordingSink sink;
        TestBackend backend;
        kasm::Assembler as{sink, backend};
        fs::path folder;
        int result = -1;
    };
    One a, b;
    a.folder = dir.path() / "first";
    b.folder = dir.path() / "second";
    for (One* o : {&a, &b}) {
        const char* v = o == &a ? "1" : "2";
        write_file(o->folder / "inc/defs.inc", std::string("v\tequ ") + v + "\n");
        write_file(o->folder / "t.s12", "\tinclude \"inc/defs.inc\"\n\tfcb v\n\tbogus\n");
        // Must be set before asm_main(), since the command line below gives only the bare name
        // t.s12 for both.
        o->as.set_work_dir(o->folder.string());
    }
    std::thread other([&] { b.result = b.as.asm_main("-L \"t.s12\""); });
    a.result = a.as.asm_main("-L \"t.s12\"");
    // b.result and the sink of b are written by the other thread, so they may be read only after
    // the join.
    other.join();
    // The current folder belongs to the whole process; a run that changed it, even for a while,
    // could disturb the other one.
    EXPECT_EQ(fs::current_path(), here);
    for (One* o : {&a, &b}) {
        EXPECT_EQ(o->result, 0);
        EXPECT_EQ(o->as.asm_symbol_find("v")->value, o == &a ? 1 : 2);
        EXPECT_NE(o->sink.joined().find("\"" + fs::canonical(o->folder).generic_string() +
                                        "/t.s12\" (3): error: Illegal mnemonic"),
                  std::string::npos)
            << o->sink.joined();
        EXPECT_TRUE(fs::exists(o->folder / "t.lst"));
        EXPECT_FALSE(fs::exists(o->folder / "t.s19"));  // a run with errors leaves none
    }
    // The same assembler runs again with the faulty line gone: errors of the earlier run must not
    // carry over into this result.
    write_file(a.folder / "t.s12", "\tinclude \"inc/defs.inc\"\n\tfcb v\n");
    EXPECT_EQ(a.as.asm_main("\"t.s12\""), 1);
    EXPECT_TRUE(fs::exists(a.folder / "t.s19"));
    EXPECT_FALSE(fs::exists(dir.path() / "t.s19"));
}

}  // namespace
}  // namespace kasm_test

namespace kasm_test {
namespace {

// defs.inc lies neither in the working folder nor beside the source, so it can be found only
// through include_paths.
TEST(DriverTest, IncludePathsOfOtherDrivers) {
    AsmRun run;
    write_file("lib/defs.inc", "\tfcb 7\n");
    write_file("t.s12", "\tinclude \"defs.inc\"\n");
    kasm::DriverSwitches sw;
    sw.include_paths = {"", "lib"};  // an empty entry is ignored
    EXPECT_EQ(run.as.asm_main_with(sw, "t.s12"), 1);
    EXPECT_EQ(read_file("t.s19"), "S104000007F4\nS9030001FB\n");
    // The same object is used again, so this also shows that the paths of the previous call are
    // not remembered.
    EXPECT_EQ(run.as.asm_main("t.s12"), 0);  // asm_main itself has no include paths
    EXPECT_NE(run.messages().find("error: File not found: 'defs.inc'"), std::string::npos);
}

// Records what the run asks of the debug-line writer.
class FakeRecorder final : public kasm::DebugRecorder {
  public:
    // Keeps the stream for the later calls, which write to it; the recorder does not close it.
    void begin(kasm::Assembler&, FILE* temp) override {
        temp_ = temp;
        ++begins;
    }
    // Collects the display=module pairs in the order they are reported and writes the header line
    // ahead of the code_line() output.
    void begin_pass2(kasm::Assembler& as) override {
        as.for_each_module([&](const char* display, const char* module) {
            modules += std::string(display) + "=" + module + ";";
        });
        std::fprintf(temp_, "SX:A:M:%s$%s\n", as.main_module(), as.module_path().c_str());
    }
    void code_line(kasm::Assembler& as) override {
        std::fprintf(temp_, "SX:A:X:%s:%d:%X\n", as.current_module(), as.file_line(),
                     as.listing_address());
    }
    // Takes the text as delivered and then asks the assembler for one continuation line. A null
    // result means there is none. Reading it here consumes it, so it is not assembled as source.
    void stab(kasm::Assembler& as, const char* line) override {
        stabs += line;
        if (const char* next = as.read_continuation_line()) stabs += next;
    }
    void end_pass2(kasm::Assembler&) override { ++ends; }
    FILE* temp_ = nullptr;
    int begins = 0;
    int ends = 0;
    std::string modules;
    std::string stabs;
};

TEST(DriverTest, DebugInformationModeCallsTheRecorder) {
    AsmRun run;
    FakeRecorder rec;
    // rec is declared after run but is used only while asm_main_with() is executing, when both
    // exist.
    run.as.set_debug_recorder(&rec);
    write_file("inc/x.inc", "\tnop\n");
    write_file("main.s12",
               "\torg $100\n\tnop\n.stab type t\\\n more\n\tinclude \"inc/x.inc\"\n\tfcb 1\n");
    kasm::DriverSwitches sw;
    sw.debug_info = true;
    EXPECT_EQ(run.as.asm_main_with(sw, "main.s12"), 1) << run.messages();
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.ends, 1);
    // The included file is reported before the main source, and each module is named by its file's
    // stem.
    EXPECT_EQ(rec.modules, "inc/x.inc=x;main.s12=main;");
    EXPECT_EQ(rec.stabs, ".stab type t\\\n more\n");
    // The recorder's lines follow the S-records in the finished load file. The two nops at $100
    // and $101 each get a line entry, while the fcb at $102 gets none.
    EXPECT_EQ(read_file("main.s19"),
              "S1060100A7A701A9\nS9030100FB\nSX:C:s:start\n"
              "SX:A:M:main$main.s12\nSX:A:X:main:2:100\nSX:A:X:x:1:101\n");
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_NE(e.path().filename().string().substr(0, 1), "R") << e.path();
}

}  // namespace
}  // namespace kasm_test

namespace kasm_test {
namespace {

// Bad input of any kind gets messages, never a crash or a hang (the sanitizers watch).
TEST(DriverTest, GarbageSourcesEndCleanly) {
    const char* const lines[] = {"'\\",
                                 "'",
                                 "\tfcb '\\",
                                 "\tfcs \"\\",
                                 "\tfcb $",
                                 "\tfcb 0x",
                                 "\tfcb %",
                                 "\tfcb @",
                                 "\tfcb ((((((((1",
                                 "\tfcb ))))",
                                 "\tfcb 1++++",
                                 "x\xe9y\tnop",
                                 "\xff\xfe",
                                 "\tinclude",
                                 "\tinclude \"",
                                 "\toption",
                                 "\tfloat",
                                 "\tfloat x,",
                                 "\tdouble 1e999",
                                 "\trmb $7FFFFFFF",
                                 "\trmb -1",
                                 "\tds.l $40000000",
                                 "\talign 64",
                                 "\torg $7FFFFFFF",
                                 "\tfcb 1,2",
                                 "\trmb 4",
                                 "\torg -1",
                                 "\tfcb 1,",
                                 ".stab",
                                 "\tbyt *****",
                                 "\twrd ~~~~~!!!!-----1",
                                 "\tfcb sym@",
                                 "\tfcb sym@hx",
                                 "\tfcb 'a",
                                 ":",
                                 "lbl:",
                                 "\t=",
                                 "v = 1",
                                 "#define",
                                 "#elif",
                                 "#ifdef",
                                 "\t#if",
                                 "#endif",
                                 "\tend \xe9"};
    std::string source;
    for (const char* l : lines) source += std::string(l) + "\n";
    source += std::string(9000, 'z');  // a long last line without newline
    // push_back() is needed because appending a string literal would stop at the zero byte and add
    // nothing.
    source.push_back('\0');
    source += "\tnop";
    AsmRun run;
    EXPECT_EQ(run.assemble(source), 0);
    // Only a lower bound, so the test does not depend on the exact number of errors such input
    // yields.
    EXPECT_GT(run.as.error_count(), 20) << run.messages();
    kasm::DriverSwitches sw;
    sw.string_delimiters = true;
    // With delimiters switched on, fcs is tried with no argument, with an unclosed string, and
    // with strings and numbers mixed in one list.
    write_file("t.s12", "\tfcs\n\tfcs /abc\n\tfcs /ab/,1,2,|x|\n");
    EXPECT_EQ(run.as.asm_main_with(sw, "-w t.s12"), 0);
    EXPECT_NE(run.messages().find("error: Invalid argument for FCC"), std::string::npos);
}

}  // namespace
}  // namespace kasm_test

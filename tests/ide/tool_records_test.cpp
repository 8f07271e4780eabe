// Each tool reports a message that names a place with its record beside the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "ccomp/ccomp.h"
#include "cide/make.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "toolchain/linker/linker.h"
#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/sink.h"

namespace kit {
// Has to stand in the namespace of Diagnostic, where googletest finds it by argument lookup; a
// failed comparison then shows the fields instead of raw bytes. The severity is printed as its
// number.
void PrintTo(const Diagnostic& d, std::ostream* os) {
    *os << '{' << d.file << ", " << d.line << ", " << d.column << ", "
        << static_cast<int>(d.severity) << ", " << d.number << '}';
}
}  // namespace kit

namespace {

namespace fs = std::filesystem;
using kit::Severity;

// Writes a source into the program's test folder and returns its full path. The folder is made
// canonical, so that a tool that resolves links still reports the same path as the test expects.
std::string work(const std::string& name, const std::string& text) {
    const std::string p = fs::canonical(kit::testing::program_dir().path()).string() + "/" + name;
    kit::testing::write_file(p, text);
    return p;
}

// Stands in for the programs make would start: nothing runs and each call reports success.
class NoTools final : public cide::ToolRunner {
  public:
    int run_tool(const std::string&, const std::vector<std::string>&, const char*,
                 const std::string&) override {
        return 0;
    }
    int run_command(const std::string&, const std::string&) override { return 0; }
};

struct Sinks {
    kit::StringSink out, err;
};

TEST(ToolRecords, EveryToolReportsItsMessagesWithRecords) {
    struct Case {
        const char* tool;
        std::function<void(Sinks&, const std::string&)> run;
        const char* file;
        const char* text;
        kit::Diagnostic want;  // file "=" stands for the source's path
        const char* shown;     // a piece of the text the message keeps
    };
    // One way to run each tool, the source to give it, the first record wanted and a piece of the
    // printed text. The error stands on a different line for asm and sel12, so a fixed line number
    // could not pass for both.
    const Case cases[] = {
        {"asm",
         [](Sinks& r, const std::string& src) {
             asmcpu12::Cpu12Backend backend;
             kasm::Assembler a(r.out, backend, kasm::kModelHCS12);
             // The assembler takes its arguments as one string, so the path is quoted to stay
             // whole if it contains blanks.
             a.asm_main(" -w \"" + src + "\"");
         },
         "bad.s12",
         "\tnop\n\tincq\n",
         {"=", 2, 0, Severity::Error, 0},
         "(2): error: "},
        {"sel12",
         [](Sinks& r, const std::string& src) { sel12::sel12_main({src}, r.out, r.err); },
         "bad.s",
         "\tnop\n\tnop\n\tincq\n",
         {"=", 3, 0, Severity::Error, 0},
         "(3): error: "},
        {"dorn12",
         [](Sinks& r, const std::string& src) {
             // The error sink comes before the output sink here, the other way round than in the
             // calls of the other tools.
             ccomp::CcIo io{r.err, r.out, nullptr, {}};
             const char* argv[] = {"dorn12", src.c_str()};
             ccomp::cc_main(2, argv, io);
         },
         "bad.i",
         "int f(void) { return x; }\n",
         {"=", 1, 0, Severity::Error, -1},
         "(1) Error: "},
        {"trl",
         [](Sinks& r, const std::string&) {
             trl::Linker l(r.out, r.err);
             // The linker leaves by an exception on a fatal error. It is caught here because the
             // record to check is already in the sinks.
             try {
                 l.run({"-o", "x.s19", "no_such_module.o"});
             } catch (const kit::FatalError&) {
             }
         },
         "none",
         "",
         {"", 0, 0, Severity::Fatal, 0},
         "Fatal Error: "},
        {"make",
         [](Sinks& r, const std::string&) {
             NoTools tools;
             cide::Make m(r.out, tools);
             m.make_main({"-f", "no_such_makefile.mak"});
         },
         "none",
         "",
         {"", 0, 0, Severity::Fatal, 0},
         "ERROR: 'no_such_makefile.mak'"},
    };
    for (const Case& c : cases) {
        std::string src = work(c.file, c.text);
        Sinks r;
        c.run(r, src);
        std::string all = r.out.text() + r.err.text();
        std::vector<kit::Diagnostic> records = r.out.records();
        // Records of the output sink come first, so records[0] is the error sink's first one only
        // if the output sink has none.
        records.insert(records.end(), r.err.records().begin(), r.err.records().end());
        ASSERT_FALSE(records.empty()) << c.tool << ": " << all;
        kit::Diagnostic want = c.want;
        if (want.file == "=") want.file = src;
        // A number of -1 in the table means that any number will do; it is copied from the record
        // so that the comparison of whole records below still works.
        if (want.number < 0) want.number = records[0].number;  // the compiler's own number
        EXPECT_EQ(records[0], want) << c.tool << ": " << all;
        EXPECT_NE(all.find(c.shown), std::string::npos) << c.tool << ": " << all;
    }
}

}  // namespace

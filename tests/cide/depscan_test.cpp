/*
 * Checks how a project finds the files a source depends on, from single lines up to a whole tree.
 * Two tests feed lines straight to the C include and assembler use parsers. The others build a
 * small project in a scratch folder through ScanFixture, write sources under p and let the project
 * scan them. One result is held against the list gcc -MM prints for the same tree, the other
 * against fixed paths and the exact warning text.
 */
#include "cide/depscan.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cide/project.h"
#include "cide_fixture.h"

using namespace cide_test;

namespace {

TEST(DepScan, IncludeLineParser) {
    struct Case {
        std::vector<const char*> lines;  // one file, the comment state carried along
        std::vector<std::string> names;
    } cases[] = {
        {{"#include \"a.h\""}, {"a.h"}},
        {{"  #  include <sys/b.h>"}, {"sys/b.h"}},
        {{"#include \"a.h\" // comment"}, {"a.h"}},
        {{"#include \"a.h\" /* note */"}, {"a.h"}},
        {{"/* note */ #include \"a.h\""}, {"a.h"}},
        {{"/* a /* b */ #include \"c.h\""}, {"c.h"}},
        {{"/* open", "#include \"no.h\"", "end */ #include \"yes.h\""}, {"yes.h"}},
        {{"// #include \"no.h\""}, {}},
        {{"x = 1; #include \"no.h\""}, {}},
        {{"#include \"unterminated"}, {""}},
        {{"#define X 1", "#includes"}, {""}},
    };
    for (const auto& c : cases) {
        int comment = 0;
        std::vector<std::string> got;
        for (const char* l : c.lines)
            if (auto n = cide::prj_depscan_c_include(l, comment)) got.push_back(*n);
        // "#define X 1" adds nothing, while "#includes" and the unterminated name add an empty
        // string.
        EXPECT_EQ(got, c.names) << c.lines[0];
    }
}

TEST(DepScan, UseLineParser) {
    struct Case {
        const char* line;
        std::optional<std::string> name;
    } cases[] = {
        {"   USE  defs.inc", "defs.inc"},    {"* use x", std::nullopt}, {"   use", std::nullopt},
        {"use\t\"q.inc\" ; c", "\"q.inc\""}, {"user x", std::nullopt},  {"", std::nullopt},
    };
    // Unlike the include parser, a bare "use" gives nullopt and not an empty name. A quoted name
    // keeps its quotes.
    for (const auto& c : cases) EXPECT_EQ(cide::prj_depscan_asm_use(c.line), c.name) << c.line;
}

struct ScanFixture {
    ScratchDir dir;
    kit::StringSink out;
    plat::ScriptedDialogs dialogs;
    cide::Project prj{out, dialogs};
    std::string root = dir.str();
    ScanFixture() {
        // Standard headers are looked up beside bin, which here means root/inst/include.
        prj.program_dir = root + "/inst/bin";
        prj.prj_set_project_path((root + "/p/p.m12").c_str());
        prj.prj_config_init_defaults(cide::kExecutable);
    }
    // Strips the first and last character of a line, which enclose the path. A line must not be
    // empty, as substr(1) throws on one.
    std::vector<std::string> scan(const std::string& src) {
        std::string text = prj.dependency_text(src, 1);
        std::vector<std::string> v;
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l)) v.push_back(l.substr(1, l.size() - 2));
        return v;
    }
};

// gcc -MM on the same tree: its dependency list, as absolute paths.
std::vector<std::string> gcc_mm(const std::string& dir, const std::string& args) {
    // The cd happens in the child shell, so the test's own current directory stays.
    std::string cmd = "cd '" + dir + "' && gcc -MM " + args + " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string text;
    char buf[1024];
    while (p && std::fgets(buf, sizeof buf, p)) text += buf;
    if (p) ::pclose(p);
    std::vector<std::string> deps;
    std::istringstream in(text);
    std::string w;
    bool first = true;
    // "main.o: main.c a.h \" loses its target as the first word and the backslash as a
    // continuation, which leaves main.c and a.h.
    while (in >> w) {
        if (w == "\\") continue;
        if (first) {
            first = false;
            continue;
        }
        deps.push_back(cide::path_canonical_fwd(w[0] == '/' ? w : dir + "/" + w));
    }
    return deps;
}

// a.h and main.h include each other and main.c names a.h twice, yet a file is listed once, in
// order of first inclusion: main.c, a.h, main.h, sub/b.h, sub/c.h, inc/lib.h, inc/libdefs.h.
TEST(DepScan, AgreesWithGccOnASmallTree) {
    if (std::system("gcc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "gcc is not installed";
    ScanFixture f;
    std::string p = f.root + "/p";
    write_file(f.root + "/inst/include/vekstd.h", "#include \"vekinner.h\"\n");
    write_file(f.root + "/inst/include/vekinner.h", "\n");
    write_file(p + "/main.c",
               "#include \"a.h\" // first\n"
               "#include <vekstd.h>\n"
               "/* #include \"never.h\"\n"
               "   still comment */ #include \"sub/b.h\"\n"
               "#include <lib.h> /* from inc */\n"
               "#include \"a.h\"\n");
    write_file(p + "/a.h", "#pragma once\n#include \"main.h\"\n#include \"a.h\"\n");
    write_file(p + "/main.h", "#pragma once\n#include \"a.h\"\n");
    write_file(p + "/sub/b.h", "#include \"c.h\"\n");
    write_file(p + "/sub/c.h", "\n");
    write_file(p + "/inc/lib.h", "#include \"libdefs.h\"\n");
    write_file(p + "/inc/libdefs.h", "\n");
    f.prj.prj_config_add(f.prj.debug, cide::kOptInclude, "./inc");

    std::vector<std::string> ours;
    {
        // deps is a relative name, so this inner folder takes it and the scanned tree stays as
        // written.
        ScratchDir tmp;
        FILE* out = std::fopen("deps", "w+");
        ASSERT_NE(out, nullptr);
        f.prj.prj_write_dependencies(p + "/main.c", out, 1);
        std::rewind(out);
        std::string text;
        char buf[1024];
        while (std::fgets(buf, sizeof buf, out)) text += buf;
        std::fclose(out);
        std::istringstream in(text);
        std::string w;
        while (in >> w)
            if (w != "\\")
                ours.push_back(w.substr(w.find('"') + 1, w.rfind('"') - w.find('"') - 1));
    }
    // -isystem makes -MM leave out vekstd.h and vekinner.h, and the written dependencies must do
    // the same.
    std::vector<std::string> gcc = gcc_mm(p, "-I inc -isystem ../inst/include main.c");
    ASSERT_FALSE(gcc.empty());
    EXPECT_EQ(ours, gcc);

    // the properties list also names what the standard include directory gave
    std::vector<std::string> listed = f.scan(p + "/main.c");
    EXPECT_NE(std::find(listed.begin(), listed.end(), f.root + "/inst/include/vekstd.h"),
              listed.end());
}

TEST(DepScan, MissingHeadersUnknownKindsAndAssembler) {
    ScanFixture f;
    std::string p = f.root + "/p";
    write_file(p + "/m.s12", "  use defs.inc\n* use skipped.inc\n#include \"x.h\"\n");
    write_file(p + "/defs.inc", "  use m.s12\n");
    write_file(p + "/x.h", "#include \"gone.h\"\n");
    // defs.inc is read as C, so its use line is not followed. gone.h does not exist and drops out
    // without a message.
    EXPECT_EQ(f.scan(p + "/m.s12"),
              (std::vector<std::string>{p + "/m.s12", p + "/defs.inc", p + "/x.h"}));
    EXPECT_EQ(f.out.text(),
              "Warning: File 'defs.inc' is not recognised, scanner assumes C-style\n");
}

}  // namespace

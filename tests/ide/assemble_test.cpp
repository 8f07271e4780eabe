/*
 * Drives the Assemble command against a fake host that writes down each call, so the order of
 * steps can be checked without a window or an assembler. The command clears markers, saves and
 * clears the output first, then settles on a source, checks it and hands a command line and a
 * folder to the host. One IdePaths object lives through the whole table, which makes the order of
 * the cases matter.
 */
#include "ide/assemble.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

struct FakeHost : ide::AssembleHost {
    std::vector<std::string> log;
    // Empty stands for a dialog closed without a choice.
    std::optional<std::string> chosen;
    bool yes = false;
    std::string cwd_at_run, work_dir;
    void clear_goto_markers() override { log.push_back("markers"); }
    void save_sources_before_build() override { log.push_back("save"); }
    void output_clear() override { log.push_back("clear"); }
    std::optional<std::string> choose_source(const std::string& start) override {
        log.push_back("dialog:" + start);
        return chosen;
    }
    void error_box(const std::string& t) override { log.push_back("error:" + t); }
    bool ask_yes_no(const std::string& t) override {
        log.push_back("ask:" + t);
        return yes;
    }
    void status(std::string_view t) override { log.push_back("status:" + std::string(t)); }
    void run_assembler(const std::string& line, const std::string& dir) override {
        log.push_back("asm:" + line);
        work_dir = dir;
        // Read during the call, because a folder changed and restored around the run would not
        // show afterwards.
        cwd_at_run = std::filesystem::current_path().string();
    }
};

TEST(Assemble, CommandLine) {
    // The quotes keep a path with a blank together as one argument.
    EXPECT_EQ(ide::ide_assemble_command_line("/w/a b.s12"), "  -L -w \"/w/a b.s12\"");
}

TEST(Assemble, Flow) {
    const kit::testing::TempDir tmp("assemble_");
    const std::string dir = tmp.str();
    std::string before = std::filesystem::current_path().string();
    // Shared by all cases on purpose: the dialog case expects to start at t.txt, which the
    // accepted case before it left as the last assembled file. The failed gone/p.s12 in between
    // must not replace it. Reordering the cases changes these expectations.
    ide::IdePaths paths;
    struct Case {
        std::string source;  // "" = no top document
        std::optional<std::string> chosen;
        bool yes;
        bool runs;
        std::string last;  // what the log ends with before status lines
    } cases[] = {
        {dir + "/prog.s12", {}, false, true, "asm:  -L -w \"" + dir + "/prog.s12\""},
        {dir + "/prog.lst",
         {},
         false,
         false,
         "error:'" + dir +
             "/prog.lst' can't be assembled since the filename conflicts with assembler generated "
             "files"},
        {dir + "/t.txt",
         {},
         false,
         false,
         "ask:'" + dir + "/t.txt' has wrong extension, assemble anyway?"},
        {dir + "/t.txt", {}, true, true, "asm:  -L -w \"" + dir + "/t.txt\""},
        {dir + "/gone/p.s12",
         {},
         false,
         false,
         "error:Can't change directory to '" + dir + "/gone'"},
        {"", std::nullopt, false, false, "dialog:" + dir + "/t.txt"},
        {"", dir + "/x.asm", false, true, "asm:  -L -w \"" + dir + "/x.asm\""},
    };
    for (const auto& c : cases) {
        FakeHost h;
        h.chosen = c.chosen;
        h.yes = c.yes;
        // A null source means no top document, which sends the command to the dialog.
        bool ran = ide::ide_assemble_command(h, paths, c.source.empty() ? nullptr : &c.source);
        EXPECT_EQ(ran, c.runs) << c.source;
        // Three preparation steps plus at least one outcome; the assert also guards the indexing
        // below.
        ASSERT_GE(h.log.size(), 4u);
        EXPECT_EQ(h.log[0], "markers");
        EXPECT_EQ(h.log[1], "save");
        EXPECT_EQ(h.log[2], "clear");
        std::vector<std::string> tail;
        for (auto& l : h.log)
            if (l.rfind("status:", 0) != 0) tail.push_back(l);
        EXPECT_EQ(tail.back(), c.last) << c.source;
        if (ran) {
            // the source's folder goes to the assembler; the process stays where it was
            EXPECT_EQ(h.work_dir, dir);
            EXPECT_EQ(h.cwd_at_run, before);
            EXPECT_EQ(h.log.back(), "status:Ready");
        }
        EXPECT_EQ(std::filesystem::current_path().string(), before);
    }
    EXPECT_EQ(paths.last_assembled, dir + "/x.asm");
}

}  // namespace

// The terminal settings travel inside a project makefile and come back the same.
#include "ide/term_settings.h"

#include <gtest/gtest.h>

#include "cide/project.h"
#include "cide_fixture.h"

using namespace cide_test;

namespace {

// Both callbacks capture term by reference, so the settings object has to outlive the project's
// use of them. The test declares the settings before the project for this reason.
cide::Project& bind(cide::Project& prj, ide::TerminalSettings& term) {
    prj.term_write_settings = [&term](FILE* f) { term.term_write_settings(f); };
    prj.term_read_settings_entry = [&term](const std::string& key, FILE* f) {
        term.term_read_settings_entry(key, f);
    };
    return prj;
}

TEST(TermSettingsInMakefile, RoundTripThroughTheProjectFile) {
    ScratchDir dir;
    kit::StringSink out;
    plat::ScriptedDialogs dialogs;
    const std::string m12 = dir.str() + "/robot.m12";

    ide::TerminalSettings written;
    // Here w is a copy of port 4. Edits to it reach the settings only through
    // term_settings_from_window.
    ide::TerminalWindowSettings w = written.term_settings_to_window(4);
    w.blocks[ide::kBlockTerminal].baud = 38400;
    w.blocks[ide::kBlockBinary].stop_bits = 2;
    w.line_feed = 0;
    // The doubled backslashes make this plain text with backslash, r and n in it, not control
    // characters, and the makefile must return those characters unchanged.
    w.load_com = "load\\r\\n";
    written.term_settings_from_window(4, w);
    {
        cide::Project prj(out, dialogs);
        bind(prj, written);
        prj.prj_set_project_path(m12.c_str());
        prj.prj_config_init_defaults(cide::kExecutable);
        ASSERT_EQ(prj.prj_write_makefile(), 1);
    }
    // A fresh settings object and a second project ensure that the values compared below can only
    // have come from the file.
    ide::TerminalSettings read;
    cide::Project prj(out, dialogs);
    bind(prj, read);
    prj.prj_set_project_path(m12.c_str());
    ASSERT_EQ(prj.prj_read_makefile(), 1) << out.text();
    EXPECT_EQ(read.settings_text(), written.settings_text());
    EXPECT_EQ(read.port(4).used, 1);
    EXPECT_EQ(read.port(4).blocks[ide::kBlockTerminal].baud, 38400);
    EXPECT_EQ(read.port(4).load_com, "load\\r\\n");
    EXPECT_EQ(read.port(3).used, 0);
}

}  // namespace

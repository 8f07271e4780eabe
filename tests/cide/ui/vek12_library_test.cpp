// A library project made from the C IDE's dialogs, linked into the executable of the same
// workspace and debugged into one of its functions.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>

#include "cide/ui/project_manager.h"
#include "sld/ui/debugger_window.h"
#include "tests/cide/ui/vek12_fixture.h"

namespace {

using namespace cide::cmd;
namespace fs = std::filesystem;

const char* kScale =
    "int scale(int x)\n"
    "{\n"
    "    int y;\n"
    "    y = x * 3;\n"
    "    return y + 1;\n"
    "}\n";

const char* kMain =
    "int scale(int x);\n"
    "int result;\n"
    "\n"
    "void main(void)\n"
    "{\n"
    "    result = scale(4);\n"
    "    for (;;)\n"
    "        ;\n"
    "}\n";

class Vek12Library : public sldtest::Vek12DebugFixture {
  protected:
    std::string lib_dir, lib;

    // New Project with the type's radio (1009 Library, 1008 Linked Object), one C file added
    // and built.
    void make_library(const char* radio = "1009", const std::string& name = "mylib") {
        lib_dir = ws + "/" + name;
        const bool library = std::string(radio) == "1009";
        lib = lib_dir + "/debug/" + name + (library ? "_Debug.e12" : "_Debug.o12");
        frame->dialog_runner = [radio](QDialog& d) {
            if (d.objectName() == "TYPESELECT") d.findChild<QRadioButton*>(radio)->click();
            return int(QDialog::Accepted);
        };
        dialogs.file_answers.push_back(lib_dir + "/" + name + ".m12");
        frame->on_command(kNewProject);
        ASSERT_EQ(frame->project().project_makefile(), lib_dir + "/" + name + ".m12");
        ASSERT_EQ(frame->project().debug.type, library ? cide::kLibrary : cide::kLinkedObject);
        { std::ofstream(lib_dir + "/scale.c", std::ios::binary) << kScale; }
        dialogs.file_answers.push_back(lib_dir + "/scale.c");
        frame->on_command(kInsertFiles);
        ASSERT_FALSE(dialogs.requests.empty());
        EXPECT_EQ(dialogs.requests.back().initial_dir, lib_dir);
        frame->on_command(kBuild);
        ASSERT_TRUE(fs::exists(lib)) << output();
    }
    void activate(const std::string& name) {
        cide::TreeItem* node = frame->shell().tree().prj_tree_find_project(name);
        ASSERT_NE(node, nullptr);
        frame->project_manager()->choose(cide::kPopupSetActive, *node);
        ASSERT_EQ(frame->project().project_name(), name);
    }
    // Build, Run to main, Step Into the library's function and Step Out again.
    void debug_into_library() {
        ASSERT_NO_FATAL_FAILURE(build_and_debug(kMain));
        command(kStepOver);
        ASSERT_EQ(line(), sldtest::line_in(kMain, "result = scale(4);"));
        command(kStepInto);
        ASSERT_NE(d().sld_exec_module(), nullptr);
        EXPECT_EQ(d().sld_exec_module()->name, "scale") << output();
        EXPECT_EQ(line(), sldtest::line_in(kScale, "{"));  // the opening brace, as main
        EXPECT_EQ(dbg->window()->windowTitle().toStdString(), "Debug: 'scale.c'");
        command(kStepOver);
        EXPECT_EQ(line(), sldtest::line_in(kScale, "y = x * 3;"));
        command(kStepOut);
        EXPECT_EQ(d().sld_exec_module()->name, "main");
        frame->on_command(kEndSession);
        ASSERT_FALSE(dbg->session_active());
    }
};

// The library named in Settings - Libraries through its browse button.
TEST_F(Vek12Library, ALibraryFromTheSettingsIsSteppedInto) {
    ASSERT_NO_FATAL_FAILURE(make_library());
    ASSERT_NO_FATAL_FAILURE(activate("robot"));
    std::string libraries;
    frame->dialog_runner = [&](QDialog& d) {
        if (d.objectName() != "PROJECTSETTING") return int(QDialog::Accepted);
        dialogs.files_answers.push_back({lib});
        d.findChild<QPushButton*>("2068")->click();
        libraries = d.findChild<QLineEdit*>("1223")->text().toStdString();
        return int(QDialog::Accepted);
    };
    frame->on_command(kSettings);
    EXPECT_EQ(dialogs.requests.back().initial_dir, dir);
    EXPECT_TRUE(libraries.ends_with(" , \"" + lib + "\"")) << libraries;
    ASSERT_NO_FATAL_FAILURE(debug_into_library());
}

// A library or a linked object added to the executable's files with Add File(s).
TEST_F(Vek12Library, ALibraryOrObjectAmongTheProjectFilesIsSteppedInto) {
    struct Case {
        const char* radio;
        const char* name;
    } cases[] = {{"1009", "mylib"}, {"1008", "merged"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(make_library(c.radio, c.name));
        ASSERT_NO_FATAL_FAILURE(activate("robot"));
        // one scale() in the program: the library of the first case is removed from "Others"
        cide::TreeItem* others =
            frame->shell().tree().prj_tree_find_project("robot")->children[3].get();
        for (auto& f : others->children)
            if (f->text == "mylib_Debug.e12") {
                frame->project_manager()->choose(cide::kPopupRemoveFile, *f);
                break;
            }
        EXPECT_EQ(frame->project().prj_find_file_by_name("mylib_Debug.e12"), nullptr);
        dialogs.file_answers.push_back(lib);
        frame->on_command(kInsertFiles);
        ASSERT_NE(frame->project().prj_find_file_by_path(lib), nullptr);
        ASSERT_NO_FATAL_FAILURE(debug_into_library());
    }
}

}  // namespace

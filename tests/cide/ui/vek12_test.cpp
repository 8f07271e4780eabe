// The C IDE offscreen: a workspace and a project from the template, a second file, Build with
// the real tools, an error followed from the Output window, Find in Files, and the dialogs.
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>

#include "cide/ui/break_dialog.h"
#include "cide/ui/cide_frame.h"
#include "cide/ui/commands.h"
#include "cide/ui/project_manager.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/output_window.h"
#include "ide/ui/simulator_link.h"
#include "platform/settings.h"
#include "platform/ui/qt_dialogs.h"
#include "sim/run.h"
#include "tests/cide/cide_fixture.h"
#include "tests/ide/ui/menu_keys.h"
#include "tests/sld/helpers.h"
#include "tests/support/fits_screen.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

namespace {

using namespace cide::cmd;
namespace fs = std::filesystem;
using kit::testing::read_file;
using kit::testing::write_file;

// SetUp calls this before it makes the frame, as Qt needs an application object before the first
// widget.
QApplication& app() { return kit::testing::qt_app("cide_ui_test"); }

std::string shots() { return kit::testing::shot_dir("vek12"); }

// Each test gets a fresh folder, settings kept in memory and dialogs answered from lists, around a
// real frame. A test queues its answers first and then sends the command that uses them, since a
// command returns only after its dialogs are done.
class Vek12 : public ::testing::Test {
  protected:
    cide_test::ScratchDir scratch;
    plat::MemorySettings settings;
    // File dialogs take their answers from the queues of this object, which also records what was
    // requested and asked. The IDE's own dialogs go through the frame's dialog_runner instead.
    plat::ScriptedDialogs dialogs;
    std::unique_ptr<cide::CideFrame> frame;
    std::string ws, inst;
    // answers of the next dialogs by name; a dialog without one is accepted as it is
    std::map<QString, std::function<int(QDialog&)>> answer;

    void SetUp() override {
        app();
        // The folder is a member and not a constant because a test may move it, as the deep folder
        // test does, before it calls the helper that creates the workspace.
        ws = scratch.path().string() + "/class";
        fs::create_directories(ws);
        // the installation: a folder of links to the build's files
        inst = scratch.path().string() + "/inst";
        fs::create_directories(inst);
        for (const char* d : {"apps", "config", "lib", "include", "src", "templates"})
            fs::create_directory_symlink(std::string(KIT_BINARY_DIR) + "/" + d, inst + "/" + d);
        frame = std::make_unique<cide::CideFrame>(settings, dialogs);
        frame->set_simulator_host(std::make_unique<ide::SimulatorLink>(*frame));
        // The frame finds its tools and data from the path of the program, so this has to name a
        // program inside the folder of links. The second argument is the folder named on the
        // command line.
        frame->prj_init_paths(inst + "/apps/vek12", "");
        frame->dialog_runner = [this](QDialog& d) {
            // The map is searched when a dialog opens, not when the runner is installed, so a test
            // can add or replace an answer between two commands.
            auto it = answer.find(d.objectName());
            if (it != answer.end()) return it->second(d);
            return int(QDialog::Accepted);
        };
        frame->resize(1200, 800);
        frame->show();
        QApplication::processEvents();
    }
    // The frame has to go before the members do. The answer map is declared after the frame and
    // would be destroyed first, while the frame's dialog_runner still refers to it.
    void TearDown() override { frame.reset(); }

    std::string output() const {
        std::string all;
        const auto& b = frame->output_window()->buffer();
        for (const auto& r : b.rows()) all += r.text + "\n";
        // The buffer keeps a line that has not ended yet apart from its finished rows; adding it
        // lets the checks see the last text as well.
        return all + b.pending();
    }
    // The workspace comes first, as a project is created inside an open one. The name typed
    // directly below the workspace folder puts the project in a folder of its own: robot.m12
    // becomes robot/robot.m12. A failed ASSERT here leaves this helper only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void new_workspace_and_project() {
        dialogs.file_answers.push_back(ws + "/class.w12");
        frame->on_command(kNewWorkspace);
        ASSERT_TRUE(frame->shell().prj_is_workspace_open());
        dialogs.file_answers.push_back(ws + "/robot.m12");
        frame->on_command(kNewProject);
        ASSERT_TRUE(frame->shell().prj_is_project_open()) << output();
    }
};

// The keys the menus show, a project open or not, do what their items do.
TEST_F(Vek12, EveryKeyAMenuShowsDoesWhatItsItemDoes) {
    // The helper returns the commands whose keys were shown. It runs once without a project and
    // once with one, and the two sets are joined, because an item may be enabled in only one of
    // the two states.
    std::set<int> shown = kit::testing::expect_menu_keys_work(*frame, dialogs, ws + "/k.c");
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    shown.merge(kit::testing::expect_menu_keys_work(*frame, dialogs, ws + "/k.c"));
    // These commands have to be among those tried; otherwise menus that show no keys at all would
    // pass the test.
    for (int id : {kSave, kUndo, kRedo, kFindReplace, kOpenCurrent, kBuild})
        EXPECT_TRUE(shown.count(id)) << id;
}

// A long file name in the title is cut at a whole character.
TEST_F(Vek12, TheTitleCutsALongNameAtAWholeCharacter) {
    // The 119 letters fill bytes 1 to 119 and the two bytes of the next character are bytes 120
    // and 121. A cut after 120 bytes would keep half a character, so the name has to end after the
    // letters.
    const std::string name = std::string(119, 'a') + "\xc3\xb6vning.c";  // the ö over byte 120
    write_file(ws + "/" + name, "int x;\n");
    ASSERT_NE(frame->edit_open_document(false, ws + "/" + name), nullptr);
    const QString title = frame->windowTitle();
    // Qt puts the replacement character where it decodes an incomplete UTF-8 sequence, so its
    // absence shows that no half character was left.
    EXPECT_FALSE(title.contains(QChar::ReplacementCharacter)) << title.toStdString();
    EXPECT_TRUE(title.contains(QString(119, 'a') + "]")) << title.toStdString();
}

// A workspace or project file is never written over a file open in an editor window.
TEST_F(Vek12, NewWorkspaceRefusesAFileOpenInAnEditor) {
    write_file(ws + "/notes.w12", "my notes\n");
    ASSERT_NE(frame->edit_open_document(false, ws + "/notes.w12"), nullptr);
    dialogs.asked.clear();
    // The path is spelled with an extra /./ so that a plain comparison of strings would not
    // recognise the open file. The second answer cancels the dialog that comes back after the
    // refusal; without it the command would have no way to end.
    dialogs.file_answers = {ws + "/./notes.w12", std::nullopt};
    frame->on_command(kNewWorkspace);
    EXPECT_FALSE(frame->shell().prj_is_workspace_open());
    EXPECT_EQ(read_file(ws + "/notes.w12"), "my notes\n");
    ASSERT_EQ(dialogs.asked.size(), 3u);  // dialog, refusal, dialog again
    EXPECT_NE(dialogs.asked[1].text.find("is open in another window"), std::string::npos)
        << dialogs.asked[1].text;
}

// The stages build on each other: the added file is built, then broken, the message of the failed
// build is followed, the same text is searched for, and the project is closed. Moving a stage
// changes the files and the output that the later ones read.
TEST_F(Vek12, NewProjectBuildsFixesErrorsAndSearches) {
    EXPECT_EQ(frame->windowTitle().toStdString(),
              "No Project - Valdor VEK12 - for VU12 (MC68HCS12)");
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    const std::string dir = ws + "/robot";
    EXPECT_TRUE(fs::exists(dir + "/robot.m12"));
    EXPECT_TRUE(fs::exists(dir + "/main.c"));
    // The typed name was robot.m12 in the workspace folder; the project's own folder was added in
    // between.
    EXPECT_EQ(frame->project().project_makefile(), dir + "/robot.m12");

    // a second C file
    write_file(dir + "/util.c",
               "extern int counter;\n\nint twice(int x)\n{\n    return counter + x + x;\n}\n");
    dialogs.file_answers.push_back(dir + "/util.c");
    frame->on_command(kInsertFiles);
    cide::TreeItem* node = frame->shell().tree().prj_tree_find_project("robot");
    ASSERT_NE(node, nullptr);
    std::vector<std::string> c_files;
    // The second group of a project's node holds its C files; an assembler source added to a
    // project is not counted there.
    for (auto& f : node->children[1]->children) c_files.push_back(f->text);
    EXPECT_EQ(c_files, (std::vector<std::string>{"main.c", "util.c"}));
    EXPECT_EQ(frame->shell().tree().root().text, "Workspace 'class': 1 project(s)");

    // the window keeps taking events while the tools run; a second Build meanwhile is ignored
    int ticks = 0;
    // The start value would pass the check below by itself, so the check of the tick count is
    // needed too: it shows that the first tick has set this.
    bool greyed = true;
    QTimer tick;
    // A timer with interval 0 fires whenever the event loop gets a turn, so its ticks measure
    // whether the window is served during the build.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Only the first tick looks at the action and tries the second build; the later ones just
        // count. That first tick falls inside the running Build, since the command returns only
        // when the tools are done.
        if (ticks++ == 0) {
            greyed = !frame->action(kBuild)->isEnabled();
            frame->on_command(kBuildAll);
        }
    });
    tick.start();
    frame->on_command(kBuild);
    tick.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(greyed);
    std::string out = output();
    // The heading of a Build All would be in the output if the command sent from the timer had
    // been carried out or queued.
    EXPECT_EQ(out.find("Build All"), std::string::npos) << out;
    EXPECT_NE(out.find("------------- Build Debug 'robot_Debug.s19'"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(dir + "/debug/robot_Debug.s19")) << out;
    // A result of 1 stands for success; the build with the error further down has to give another
    // value.
    EXPECT_EQ(frame->shell().build().last_result(), 1) << out;

    // Make compiles the file on top, up to date or not
    frame->ide_show_document(dir + "/main.c");
    EXPECT_TRUE(frame->action(kMake)->isEnabled());
    frame->on_command(kMake);
    out = output();
    // Searching backwards from position 0 finds the heading only at the very beginning, so this
    // also checks that nothing of the earlier build is left before it.
    EXPECT_EQ(out.rfind("------------- Make (Debug) 'main.o12'\n", 0), 0u) << out;
    EXPECT_NE(out.find("main.c"), std::string::npos) << out;

    frame->grab().save(QString::fromStdString(shots() + "/frame_project_manager.png"));

    // an error in util.c, line 5, saved by the next Build
    frame->ide_show_document(dir + "/util.c");
    ide::EditorDocument* doc = frame->edit_find_by_path(dir + "/util.c");
    ASSERT_NE(doc, nullptr);
    // The editor counts lines from 0, so 4 is the fifth line, the return statement. One character
    // less than the line's size leaves its line end out of the selection, and the lines below keep
    // their numbers.
    doc->editor()->setSelection(4, 0, 4, doc->editor()->text(4).size() - 1);
    doc->editor()->replaceSelectedText("    return counter + ;");
    // the make compares whole seconds: the object is older than the edit
    fs::last_write_time(dir + "/debug/util.o12",
                        fs::last_write_time(dir + "/util.c") - std::chrono::seconds(10));
    frame->on_command(kBuild);
    EXPECT_NE(read_file(dir + "/util.c").find("counter + ;"), std::string::npos);
    out = output();
    EXPECT_NE(frame->shell().build().last_result(), 1) << out;
    // The program of the successful build has to be gone, so that a failed build does not leave an
    // old one to be debugged.
    EXPECT_FALSE(fs::exists(dir + "/debug/robot_Debug.s19"));
    ide::OutputWindow* ow = frame->output_window();
    const auto& b = ow->buffer();
    int row = -1;
    for (int n = 0; n <= b.last_line() && row < 0; ++n)
        if (const kit::Diagnostic* d = b.record_of(n); d && d->has_place() && d->line == 5) row = n;
    ASSERT_GE(row, 0) << out;
    // the editor elsewhere, then the jump from the message
    frame->ide_show_document(dir + "/main.c");
    // The file main.c was brought to the top just before, so the jump has to change the document
    // as well as move the cursor.
    ASSERT_TRUE(ow->jump_to_line(row));
    ide::EditorDocument* top = frame->edit_top_document();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->path(), dir + "/util.c");
    int line = -1, col = -1;
    top->editor()->getCursorPosition(&line, &col);
    EXPECT_EQ(line, 4);

    // Find in Files over the project folder
    answer["FINDINFILES"] = [&](QDialog& d) {
        // The boxes are found by their object names: 2058 takes the text to search for, 1233 the
        // file pattern and 1234 the folder.
        d.findChild<QComboBox*>("2058")->setEditText("counter");
        d.findChild<QComboBox*>("1233")->setEditText("*.c");
        d.findChild<QComboBox*>("1234")->setEditText(QString::fromStdString(dir));
        return int(QDialog::Accepted);
    };
    frame->on_command(kFindInFiles);
    out = output();
    EXPECT_NE(out.find("Searching for 'counter'"), std::string::npos) << out;
    EXPECT_NE(out.find(dir + "/main.c:"), std::string::npos) << out;
    EXPECT_NE(out.find(dir + "/util.c:1:extern int counter;"), std::string::npos) << out;
    // Lines are counted, not single matches. util.c gives two, its first line and the broken
    // return line, and the template's main.c gives the other three, so a change to that template
    // can change this number.
    EXPECT_NE(out.find("Search finished, 5 occurance(s) found"), std::string::npos) << out;
    // a found line jumps to its file
    int found = -1;
    // The search has filled the same buffer anew, so the row found for the build's message no
    // longer counts and the rows are searched again.
    for (int n = 0; n <= b.last_line() && found < 0; ++n)
        if (const kit::Diagnostic* d = b.record_of(n); d && d->file == dir + "/util.c") found = n;
    ASSERT_GE(found, 0);
    frame->ide_show_document(dir + "/main.c");
    ASSERT_TRUE(ow->jump_to_line(found));
    EXPECT_EQ(frame->edit_top_document()->path(), dir + "/util.c");

    // closing the project writes an open-file line per document (the changed ones kept)
    dialogs.custom_answers = {1, 1, 1, 1};
    frame->on_command(kCloseProject);
    std::string mf = read_file(dir + "/robot.m12");
    // The makefile records the document with a path relative to the project's folder, not with its
    // full path.
    EXPECT_NE(mf.find("##OF \"./util.c\""), std::string::npos) << mf;
    EXPECT_FALSE(frame->shell().prj_is_project_open());
}

TEST_F(Vek12, SettingsCancelReadsTheMakefileAgainAndOkRebuildsAll) {
    // The terminals are installed before the project is made, because their settings are written
    // into its makefile.
    cide::cide_install_terminals(*frame, settings);
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    // the terminals' settings travel in the makefile
    EXPECT_NE(read_file(frame->project().project_makefile()).find("\n#+"), std::string::npos);
    answer["PROJECTSETTING"] = [](QDialog& d) {
        // Both configurations are edited before the dialog is cancelled. Selecting the second row
        // moves the first edit out of the entry fields and into the model, and going back to row 0
        // has to show it again. Cancel must therefore undo changes that the model already holds,
        // not just text in the fields.
        d.findChild<QLineEdit*>("1206")->setText("CHANGED");
        auto* list = d.findChild<QListWidget*>("2062");
        list->setCurrentRow(1);  // Final: the Debug edit goes into the configuration
        d.findChild<QLineEdit*>("1209")->setText("-O9");
        list->setCurrentRow(0);
        EXPECT_EQ(d.findChild<QLineEdit*>("1206")->text(), "CHANGED");
        return int(QDialog::Rejected);
    };
    frame->on_command(kSettings);
    cide::Project& p = frame->project();
    // The Debug edit and the Final edit are checked separately, since each was stored in its own
    // configuration before Cancel.
    EXPECT_EQ(p.list_items(p.config_list(p.debug, cide::kOptDefine)),
              (std::vector<std::string>{"_DEBUG"}));
    EXPECT_EQ(p.final_cfg.compiler_options, "-w4 -O");
    // Cancel must leave no request for a rebuild either, or the next Build would compile
    // everything without a reason.
    EXPECT_FALSE(frame->shell().build().pending_rebuild);

    answer["PROJECTSETTING"] = [](QDialog& d) {
        d.show();
        QApplication::processEvents();
        d.grab().save(QString::fromStdString(shots() + "/projectsetting.png"));
        EXPECT_TRUE(d.findChild<QCheckBox*>("2067")->isEnabled());
        EXPECT_EQ(d.windowTitle(), "Settings for project 'robot' (Executable)");
        return int(QDialog::Accepted);
    };
    frame->on_command(kSettings);
    // OK asks for a rebuild although nothing was changed in the dialog this time.
    EXPECT_TRUE(frame->shell().build().pending_rebuild);
    frame->on_command(kBuild);
    // The command sent was a plain Build; the waiting request turns it into a Build All. The
    // second Build then shows the plain heading, so the request was used up by the first. The two
    // headings can't be mistaken for each other, as "Build Debug" does not occur in "Build All
    // Debug".
    EXPECT_NE(output().find("------------- Build All Debug 'robot_Debug.s19'"), std::string::npos)
        << output();
    frame->on_command(kBuild);
    EXPECT_NE(output().find("------------- Build Debug"), std::string::npos);
}

TEST_F(Vek12, MenusFollowTheShellAndTheManagerHidesOnClose) {
    auto enabled = [&](int id) { return frame->action(id)->isEnabled(); };
    // The menus are updated by hand once, for the state before any command. The later checks rely
    // on the commands to refresh them.
    frame->ide_update_menus();
    EXPECT_FALSE(enabled(kBuild));
    EXPECT_FALSE(enabled(kSaveAll));
    EXPECT_TRUE(enabled(kNewWorkspace));
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    EXPECT_TRUE(enabled(kBuild));
    // A new workspace can be made only while none is open, and the configuration item is off while
    // its configuration is the active one, which is why switching to Final enables the Debug item
    // below.
    EXPECT_FALSE(enabled(kNewWorkspace));
    EXPECT_FALSE(enabled(kConfigDebug));
    frame->on_command(kConfigFinal);
    EXPECT_EQ(frame->project().prj_active_config(), cide::kFinal);
    // The choice of configuration is written to the makefile at once, not when the project closes.
    EXPECT_NE(read_file(frame->project().project_makefile()).find("Final"), std::string::npos);
    EXPECT_TRUE(enabled(kConfigDebug));
    QStringList bar;
    for (QAction* a : frame->menuBar()->actions()) bar << a->text();
    EXPECT_EQ(bar.join(","), "&File,&Edit,&Project,&Build,&Debug,&Windows,&Help");

    cide::ProjectManager* pm = frame->project_manager();
    // The item is for bringing the manager back, so it is enabled only while the manager is
    // hidden.
    EXPECT_FALSE(enabled(kViewProjectManager));
    // Closing only hides the manager. The pointer stays valid, and the tree has to be complete
    // when the window is shown again.
    pm->close();
    QApplication::processEvents();
    EXPECT_FALSE(pm->isVisible());
    EXPECT_TRUE(enabled(kViewProjectManager));
    frame->on_command(kViewProjectManager);
    EXPECT_TRUE(pm->isVisible());
    EXPECT_EQ(pm->tree()->topLevelItem(0)->text(0), "Workspace 'class': 1 project(s)");

    // the workspace again from the recent list, its project active and filled
    frame->on_command(kCloseWorkspace);
    EXPECT_EQ(pm->tree()->topLevelItem(0)->text(0), "No Workspace");
    frame->on_command(kRecent0);
    EXPECT_TRUE(frame->shell().prj_is_project_open());
    cide::TreeItem* node = frame->shell().tree().prj_tree_find_project("robot");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->bold);
    // The active project has to be filled again as well as marked: its C group holds main.c, the
    // only source of this project.
    EXPECT_EQ(node->children[1]->children.size(), 1u);
}

TEST_F(Vek12, MissingProjectsAndFilesStayUntilRemoved) {
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    const std::string dir = ws + "/robot";
    write_file(dir + "/gone.c", "int gone;\n");
    dialogs.file_answers.push_back(dir + "/gone.c");
    frame->on_command(kInsertFiles);
    frame->on_command(kCloseWorkspace);
    // a second project that is not there any more, and a deleted source
    std::string w12 = read_file(ws + "/class.w12");
    // The new entry needs a line of its own. Without this line end, a file that does not end in
    // one would join the last project's name and the new one into a single entry.
    if (!w12.empty() && w12.back() != '\n') w12 += '\n';
    write_file(ws + "/class.w12", w12 + "lost/lost.m12\n");
    // The source is deleted only after the workspace was closed, so that the makefile still names
    // it when the project is read again.
    fs::remove(dir + "/gone.c");
    dialogs.asked.clear();
    frame->on_command(kRecent0);
    ASSERT_TRUE(frame->shell().prj_is_project_open()) << w12 << dialogs.asked.size();
    EXPECT_EQ(frame->project().project_name(), "robot");
    EXPECT_EQ(frame->shell().tree().root().text, "Workspace 'class': 2 project(s)");
    cide::TreeItem* lost = frame->shell().tree().prj_tree_find_project("lost");
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->missing);
    cide::TreeItem* robot = frame->shell().tree().prj_tree_find_project("robot");
    bool gone_listed = false;
    // The flag is set only by an entry that is both listed and marked as missing, so a file
    // silently dropped from the tree fails the test too.
    for (auto& f : robot->children[1]->children)
        if (f->text == "gone.c") gone_listed = f->missing;
    EXPECT_TRUE(gone_listed);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_NE(dialogs.asked[0].text.find("stays in the workspace"), std::string::npos);
    // The missing project needs a row in the manager, since the user has to be able to pick it
    // there in order to remove it.
    EXPECT_NE(frame->project_manager()->row_of(lost), nullptr);
    // both are still written back, until the user removes them
    frame->on_command(kCloseWorkspace);
    EXPECT_NE(read_file(ws + "/class.w12").find("lost"), std::string::npos);
    EXPECT_NE(read_file(dir + "/robot.m12").find("gone.c"), std::string::npos);
    frame->on_command(kRecent0);
    // Closing and opening the workspace has built the tree again, so the node is looked up anew
    // and the old pointer is not used.
    lost = frame->shell().tree().prj_tree_find_project("lost");
    ASSERT_NE(lost, nullptr);
    frame->project_manager()->choose(cide::kPopupRemoveProject, *lost);
    EXPECT_EQ(frame->shell().tree().prj_tree_find_project("lost"), nullptr);
    // The removal reaches the workspace file at once; the workspace is still open here.
    EXPECT_EQ(read_file(ws + "/class.w12").find("lost"), std::string::npos);
}

TEST_F(Vek12, AssemblerErrorsJumpToTheirLine) {
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    const std::string dir = ws + "/robot";
    // The unknown instruction is on the fourth line, after the section, the label and the load.
    // The lines around it are valid, so the first message with a place has to belong to it.
    write_file(dir + "/port.s12", "\ttext\nport_init:\n\tldaa #1\n\tbogus 3\n\trts\n");
    dialogs.file_answers.push_back(dir + "/port.s12");
    frame->on_command(kInsertFiles);
    frame->on_command(kBuild);
    ide::OutputWindow* ow = frame->output_window();
    const auto& b = ow->buffer();
    int row = -1;
    for (int n = 0; n <= b.last_line() && row < 0; ++n)
        if (const kit::Diagnostic* d = b.record_of(n); d && d->has_place()) row = n;
    ASSERT_GE(row, 0) << output();
    ASSERT_TRUE(ow->jump_to_line(row));
    ide::EditorDocument* top = frame->edit_top_document();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->path(), dir + "/port.s12");
    int line = -1, col = -1;
    top->editor()->getCursorPosition(&line, &col);
    // The editor counts from 0, so 3 is the fourth line.
    EXPECT_EQ(line, 3);
}

// The workspace and the installation in folders of 600 characters: the C and the assembler chain
// build there, and the debug records keep the whole source paths.
TEST_F(Vek12, AProjectInADeepFolderBuilds) {
    const std::string deep = kit::testing::long_dir(scratch.str(), 600);
    const std::string deep_inst = deep + "/inst";
    fs::create_directories(deep_inst);
    for (const char* d : {"apps", "config", "lib", "include", "src", "templates"})
        fs::create_directory_symlink(std::string(KIT_BINARY_DIR) + "/" + d, deep_inst + "/" + d);
    // SetUp has already given the frame an installation in a short path. This replaces it, so that
    // the tools, headers and libraries are reached through the long path too.
    frame->prj_init_paths(deep_inst + "/apps/vek12", "");
    // The helper below reads this member, so the workspace has to be moved before it is called.
    ws = deep + "/class";
    fs::create_directories(ws);
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    const std::string dir = ws + "/robot";
    ASSERT_TRUE(fs::exists(dir + "/main.c")) << output();
    write_file(dir + "/port.s12", "\ttext\nport_init:\n\trts\n");
    dialogs.file_answers.push_back(dir + "/port.s12");
    frame->on_command(kInsertFiles);
    frame->on_command(kBuild);
    const std::string out = output();
    EXPECT_EQ(frame->shell().build().last_result(), 1) << out;
    const std::string s19 = read_file(dir + "/debug/robot_Debug.s19");
    // The full path is searched for in the program file, so a name cut to a fixed length on its
    // way through the tools would be noticed even when the build succeeds.
    EXPECT_NE(s19.find(dir + "/main.c"), std::string::npos) << out;
    EXPECT_NE(s19.find(dir + "/port.s12"), std::string::npos) << out;
}

TEST_F(Vek12, StartUpPathsShortcutsAndTitle) {
    // a folder on the command line is the initial folder, and no workspace
    frame->prj_init_paths(inst + "/apps/vek12", ws);
    EXPECT_EQ(frame->project().initial_dir, ws);
    // The folder is handed over as if it were a workspace file; it has to be refused with a
    // message and must not leave a half opened workspace.
    frame->prj_open_workspace_file(ws);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().text, "Don't recognise this file type...");
    EXPECT_FALSE(frame->shell().prj_is_workspace_open());

    // a shortcut shows its folder first and leaves the remembered one alone
    const std::string remembered = frame->paths().dialog_dir;
    frame->on_command(kOpenConfigDir);
    ASSERT_FALSE(dialogs.requests.empty());
    // The first folder shown comes from the installation given to prj_init_paths, while the
    // remembered folder, compared below, must not follow it.
    EXPECT_EQ(dialogs.requests.back().initial_dir, inst + "/config/vek12");
    EXPECT_EQ(frame->paths().dialog_dir, remembered);
    // without a project its shortcut opens in the remembered folder
    frame->on_command(kNewProjectDir);
    EXPECT_EQ(dialogs.requests.back().initial_dir, remembered);

    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    frame->ide_show_document(ws + "/robot/main.c");
    EXPECT_EQ(frame->windowTitle().toStdString(),
              "robot (Debug) - Valdor VEK12 - for VU12 (MC68HCS12) - [main.c]");
    dialogs.file_answers.push_back(ws + "/robot/extra.c");
    frame->on_command(kNewProjectDir);
    // With a project open the same command starts in the project's folder; without one, a few
    // lines above, it fell back to the remembered folder.
    EXPECT_EQ(dialogs.requests.back().initial_dir, ws + "/robot");
    // No extra.c was written to the disk, so the document found here was created by the command.
    EXPECT_NE(frame->edit_find_by_path(ws + "/robot/extra.c"), nullptr);
}

// In an installed tree (programs in bin/, data in share/valdor-kit, the cpp wrapper in
// libexec/valdor-kit) a new project finds its template, start-up module, script, headers and
// libraries, and builds.
TEST_F(Vek12, InstalledLayoutBuildsANewProject) {
    const std::string tree = scratch.path().string() + "/usr";
    const std::string share = tree + "/share/valdor-kit";
    fs::create_directories(tree + "/bin");
    fs::create_directories(share);
    fs::create_directories(tree + "/libexec/valdor-kit");
    const std::string build = KIT_BINARY_DIR;
    // Only the programs go into bin; the cpp wrapper gets a folder of its own, so the tools have
    // to find it there and not beside themselves.
    for (const char* p : {"vek12", "dorn12", "sel12", "trl"})
        fs::create_symlink(build + "/apps/" + p, tree + "/bin/" + p);
    fs::create_symlink(build + "/apps/cpp", tree + "/libexec/valdor-kit/cpp");
    for (const char* d : {"config", "lib", "include", "src", "templates"})
        fs::create_directory_symlink(build + "/" + d, share + "/" + d);
    fs::create_directory_symlink(build + "/apps/help", share + "/help");
    // From here on the frame has to derive the data folders from a program in bin, by way of
    // share/valdor-kit beside it, and not from the build tree's layout that SetUp used.
    frame->prj_init_paths(tree + "/bin/vek12", "");
    EXPECT_EQ(frame->paths().help_file, share + "/help/vek12/index.html");
    frame->on_command(kOpenConfigDir);
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_EQ(dialogs.requests.back().initial_dir, share + "/config/vek12");

    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    const std::string dir = ws + "/robot";
    EXPECT_TRUE(fs::exists(dir + "/main.c"));
    frame->on_command(kBuild);
    const std::string out = output();
    EXPECT_EQ(frame->shell().build().last_result(), 1) << out;
    EXPECT_TRUE(fs::exists(dir + "/debug/robot_Debug.s19")) << out;
    // The makefile has to name the library in the installed tree. The links lead to the same files
    // as the build tree does, so a successful build alone would not show which path was taken.
    EXPECT_NE(read_file(dir + "/robot.m12").find(share + "/lib/vek12/libccd.e12"),
              std::string::npos);
}

// Records what reaches the source-level debugger.
struct FakeDebugger final : cide::SourceDebugger {
    // The commands are kept in the order they arrive, so one comparison at the end covers both
    // which ones came through and their order.
    std::vector<int> got;
    // The tests set these flags by hand; the frame reads them through the overrides below when it
    // updates its menus, so no target is needed.
    bool active = false, running = false;
    bool on_command(int id) override {
        got.push_back(id);
        return true;
    }
    bool session_active() const override { return active; }
    bool target_running() const override { return running; }
    bool disassembly_view() const override { return false; }
};

TEST_F(Vek12, DebuggingCommandsGoThroughTheDebuggerInterface) {
    auto owned = std::make_unique<FakeDebugger>();
    // The frame takes ownership two lines further on. This reference stays usable as long as the
    // frame keeps the debugger, and the test reads and changes it through that.
    FakeDebugger& dbg = *owned;
    frame->install_debugger(std::move(owned));
    frame->on_command(kRunSimulator);
    dbg.active = true;
    dbg.running = true;
    frame->ide_update_menus();
    QStringList bar;
    for (QAction* a : frame->menuBar()->actions()) bar << a->text();
    EXPECT_EQ(bar.join(","), "&File,&Edit,&Project,&Build,&Debug,&Windows,&Help");
    // While a session is active nothing may change the program or its configuration, so the
    // commands that build, clean or switch are all off. With the target running, Halt is the one
    // available and the step is not.
    for (int id : {kMake, kBuild, kBuildAll, kClean, kConfigDebug, kConfigFinal})
        EXPECT_FALSE(frame->action(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->action(kHalt)->isEnabled());
    EXPECT_FALSE(frame->action(kStepOver)->isEnabled());
    frame->on_command(kBreakpoints);
    frame->on_command(kHalt);
    // The Breakpoints command reaches the debugger under another id, kBreakDialog; the other two
    // arrive unchanged.
    EXPECT_EQ(dbg.got, (std::vector<int>{kRunSimulator, kBreakDialog, kHalt}));
    dbg.active = false;
    frame->ide_update_menus();
    EXPECT_EQ(frame->menuBar()->actions().size(), 7);
}

}  // namespace

namespace {

// Each open document is recorded on a line with this mark. The search goes on one character after
// the last hit, as it would otherwise find the same mark again and not end.
int open_file_lines(const std::string& makefile) {
    const std::string text = read_file(makefile);
    int n = 0;
    for (size_t at = text.find("##OF "); at != std::string::npos; at = text.find("##OF ", at + 1))
        ++n;
    return n;
}

TEST_F(Vek12, ReopenedWorkspaceOpensTheRecordedFilesAndKeepsTheirLines) {
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    const std::string robot = ws + "/robot", second = ws + "/second";
    write_file(robot + "/util.c", "int twice(int x)\n{\n    return x + x;\n}\n");
    dialogs.file_answers.push_back(robot + "/util.c");
    frame->on_command(kInsertFiles);
    frame->ide_show_document(robot + "/main.c");
    frame->ide_show_document(robot + "/util.c");
    // a second project: robot is closed with its two documents recorded
    dialogs.file_answers.push_back(ws + "/second.m12");
    frame->on_command(kNewProject);
    ASSERT_EQ(frame->project().project_name(), "second") << output();
    EXPECT_EQ(open_file_lines(robot + "/robot.m12"), 2);
    frame->ide_show_document(second + "/main.c");
    frame->on_command(kCloseWorkspace);
    ASSERT_EQ(open_file_lines(second + "/second.m12"), 1);
    // Closing the workspace has to close its documents too, or the checks below could find a
    // window left over from before.
    EXPECT_TRUE(frame->documents().empty());

    struct Way {
        const char* name;
        std::function<void()> open;
    };
    // The three ways to open a workspace have to give the same result. Each starts from a closed
    // workspace, which the loop's last command provides.
    const Way ways[] = {
        {"recent list", [&] { frame->on_command(kRecent0); }},
        {"command line", [&] { frame->prj_open_workspace_file(ws + "/class.w12"); }},
        {"Open Workspace",
         [&] {
             dialogs.file_answers.push_back(ws + "/class.w12");
             frame->on_command(kOpenWorkspace);
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        w.open();
        ASSERT_TRUE(frame->shell().prj_is_project_open());
        // The project active after opening is robot, although second was the active one when the
        // workspace was closed. The files expected below are therefore those of robot.
        EXPECT_EQ(frame->project().project_name(), "robot");
        EXPECT_NE(frame->edit_find_by_path(robot + "/main.c"), nullptr);
        EXPECT_NE(frame->edit_find_by_path(robot + "/util.c"), nullptr);
        EXPECT_EQ(frame->edit_find_by_path(second + "/main.c"), nullptr);
        // both makefiles keep their lines while the workspace is open
        EXPECT_EQ(open_file_lines(robot + "/robot.m12"), 2);
        // The inactive project has no document open now, yet its recorded line must stay;
        // rewriting its makefile from the open windows would lose it.
        EXPECT_EQ(open_file_lines(second + "/second.m12"), 1);
        frame->on_command(kCloseWorkspace);
    }
    // the other project opens its file when it becomes the active one
    frame->on_command(kRecent0);
    cide::TreeItem* node = frame->shell().tree().prj_tree_find_project("second");
    ASSERT_NE(node, nullptr);
    frame->project_manager()->choose(cide::kPopupSetActive, *node);
    EXPECT_EQ(frame->project().project_name(), "second");
    // Changing the active project swaps the documents: those recorded for the new project are
    // opened and those of the old one are closed.
    EXPECT_NE(frame->edit_find_by_path(second + "/main.c"), nullptr);
    EXPECT_EQ(frame->edit_find_by_path(robot + "/main.c"), nullptr);
}

}  // namespace

namespace {

// New Project: the type radios exclude each other and the one checked is the project created;
// a typed path that names the makefile in its own folder is taken as it is.
TEST_F(Vek12, NewProjectOfEachTypeFromTheDialogs) {
    // The first name is typed without a folder and gets one of its own, so app.m12 becomes
    // app/app.m12. The other two already name the folder and are kept as typed. Only an executable
    // has link lists, so only there the library field and its browse button are enabled.
    struct Case {
        const char* radio;
        const char* typed;  // below the workspace folder
        const char* makefile;
        const char* title;
        const char* type_line;
        bool link_lists;
    } cases[] = {
        {"1007", "app.m12", "app/app.m12", "(Executable)", "##TYPE E\n", true},
        {"1008", "merged/merged.m12", "merged/merged.m12", "(Object)", "##TYPE O\n", false},
        {"1009", "mylib/mylib.m12", "mylib/mylib.m12", "(Library)", "##TYPE L\n", false},
    };
    dialogs.file_answers.push_back(ws + "/class.w12");
    frame->on_command(kNewWorkspace);
    const char* radios[] = {"1007", "1008", "1009"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        std::vector<std::string> checked;
        answer["TYPESELECT"] = [&](QDialog& d) {
            // the two others first, then the wanted one
            for (const char* id : radios)
                if (std::string(id) != c.radio) d.findChild<QRadioButton*>(id)->click();
            // The wanted type is clicked last, after both others, so exactly one button is left
            // checked only if each click clears the one before it.
            d.findChild<QRadioButton*>(c.radio)->click();
            for (const char* id : radios)
                if (d.findChild<QRadioButton*>(id)->isChecked()) checked.push_back(id);
            return int(QDialog::Accepted);
        };
        std::string title;
        bool browse = false, libs = false;
        answer["PROJECTSETTING"] = [&](QDialog& d) {
            // New Project opens the settings itself, so these values are filled during that
            // command. They are read from the open dialog because it is gone when the command
            // returns.
            title = d.windowTitle().toStdString();
            browse = d.findChild<QPushButton*>("2068")->isEnabled();
            libs = d.findChild<QLineEdit*>("1223")->isEnabled();
            return int(QDialog::Accepted);
        };
        dialogs.file_answers.push_back(ws + "/" + c.typed);
        frame->on_command(kNewProject);
        EXPECT_EQ(checked, std::vector<std::string>{c.radio});
        ASSERT_TRUE(frame->shell().prj_is_project_open());
        EXPECT_EQ(frame->project().project_makefile(), ws + "/" + c.makefile);
        const std::string mf = read_file(ws + "/" + c.makefile);
        EXPECT_NE(mf.find(c.type_line), std::string::npos) << mf;
        EXPECT_TRUE(title.ends_with(c.title)) << title;
        EXPECT_EQ(browse, c.link_lists);
        EXPECT_EQ(libs, c.link_lists);
        // the settings opened again show the type that was created
        title.clear();
        frame->on_command(kSettings);
        EXPECT_TRUE(title.ends_with(c.title)) << title;
    }
    // A folder of the project's name inside the project's folder would show that the name was
    // added a second time to a path that already had it.
    EXPECT_FALSE(fs::exists(ws + "/mylib/mylib"));
    EXPECT_FALSE(fs::exists(ws + "/merged/merged"));
}

// A bare name over a project folder that holds a makefile of that name: the makefile is
// replaced only when the student says so (the dialog asked about the bare name alone).
TEST_F(Vek12, NewProjectAsksBeforeReplacingAMakefileInItsFolder) {
    dialogs.file_answers.push_back(ws + "/class.w12");
    frame->on_command(kNewWorkspace);
    struct Case {
        const char* typed;
        int answer;  // -1: nothing asked
        bool replaced;
    } cases[] = {
        {"old.m12", plat::kAnswerNo, false},
        {"old.m12", plat::kAnswerYes, true},
        {"old/old.m12", -1, true},  // the dialog's own prompt named this file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.answer));
        // The old makefile is written afresh in each round, since a round that replaces it leaves
        // a project file in its place.
        write_file(ws + "/old/old.m12", "# a project of last year\n");
        // The round answered with Yes leaves the project open, so it is taken out of the workspace
        // before the next round creates one of the same name.
        if (frame->shell().prj_is_project_open()) {
            cide::TreeItem* node = frame->shell().tree().prj_tree_find_project("old");
            ASSERT_NE(node, nullptr);
            frame->project_manager()->choose(cide::kPopupRemoveProject, *node);
        }
        dialogs.asked.clear();
        // An answer is queued only for a round that asks. One queued without a question would stay
        // in the list and be taken by a later box.
        if (c.answer >= 0) dialogs.box_answers.push_back(c.answer);
        dialogs.file_answers.push_back(ws + "/" + c.typed);
        frame->on_command(kNewProject);
        std::vector<std::string> boxes;
        // The record also holds the file dialogs, so the message boxes are picked out before they
        // are counted.
        for (const auto& a : dialogs.asked)
            if (a.kind == "box") boxes.push_back(a.text);
        if (c.answer >= 0) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], ws + "/old/old.m12 already exists.\nDo you want to replace it?");
        } else {
            // The failure text reads the first box, which is fine here: it is evaluated only when
            // the check fails, that is when the list has an entry.
            EXPECT_TRUE(boxes.empty()) << boxes[0];
        }
        EXPECT_EQ(frame->shell().prj_is_project_open(), c.replaced);
        EXPECT_EQ(read_file(ws + "/old/old.m12") == "# a project of last year\n", !c.replaced);
    }
}

TEST_F(Vek12, InsertFilesAddsEveryChosenFile) {
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    const std::string dir = ws + "/robot";
    for (const char* f : {"b01.c", "b02.c", "port.s12"}) write_file(dir + "/" + f, "\n");
    // This is one answer with three files, as from a dialog with several files selected; the other
    // queue, file_answers, gives one file for each dialog.
    dialogs.files_answers.push_back({dir + "/b01.c", dir + "/b02.c", dir + "/port.s12"});
    frame->on_command(kInsertFiles);
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_EQ(dialogs.requests.back().title, "Add File(s) to Project");
    for (const char* f : {"b01.c", "b02.c", "port.s12"})
        EXPECT_NE(frame->project().prj_find_file_by_path(dir + "/" + f), nullptr) << f;
    const std::string mf = read_file(dir + "/robot.m12");
    EXPECT_NE(mf.find("b02.c"), std::string::npos) << mf;
    EXPECT_NE(mf.find("port.s12"), std::string::npos) << mf;
    cide::TreeItem* node = frame->shell().tree().prj_tree_find_project("robot");
    ASSERT_NE(node, nullptr);
    // Three and not four: port.s12 belongs to the project, as checked above, but is not in the C
    // group.
    EXPECT_EQ(node->children[1]->children.size(), 3u);  // main.c, b01.c, b02.c
}

TEST_F(Vek12, StopEndsTheBuildAtOnceAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    const std::string dir = ws + "/robot";
    const int files = 8;
    for (int i = 0; i < files; ++i) {
        const std::string f = dir + kit::format("/b%02d.c", i);
        // The number goes into the function's name too, f0 to f7, so the eight files can be linked
        // into one program by the last build.
        write_file(f, kit::format("int f%d(int x)\n{\n    return x + %d;\n}\n", i, i));
        dialogs.file_answers.push_back(f);
        frame->on_command(kInsertFiles);
    }
    QAction* stop = nullptr;
    // The button is found by its command id, which stays the same when labels or the order on the
    // toolbar change.
    for (QAction* a : frame->build_toolbar()->actions())
        if (a->data().toInt() == kStopBuild) stop = a;
    ASSERT_NE(stop, nullptr);
    // pressed as soon as the window takes events, that is while the first tool runs
    QTimer::singleShot(0, stop, &QAction::trigger);
    // The command runs the whole build before it returns, so the click queued above can arrive
    // only while the build serves its events.
    frame->on_command(kBuildAll);
    const std::string out = output();
    EXPECT_NE(out.find("Stopped build...\nUser cancelled tool"), std::string::npos) << out;
    int objects = 0;
    for (const auto& e : fs::directory_iterator(dir + "/debug"))
        if (e.path().extension() == ".o12") ++objects;
    // The file in work when Stop arrives may or may not have been finished, so one object is
    // accepted; two would mean that the build went on to another file.
    EXPECT_LE(objects, 1) << out;
    EXPECT_FALSE(fs::exists(dir + "/debug/robot_Debug.s19"));
    // the next build is not stopped by the old request
    frame->on_command(kBuild);
    EXPECT_TRUE(fs::exists(dir + "/debug/robot_Debug.s19")) << output();
}

}  // namespace

namespace {

TEST_F(Vek12, FamilyCommandsReachTheSimulator) {
    // the assembler IDE answers them too, and its family stays the HCS12
    plat::MemorySettings other_settings;
    plat::ScriptedDialogs other_dialogs;
    // This is a second frame with its own settings, dialogs and simulator, so a command sent to
    // one frame can't change the family seen in the other.
    ide::IdeFrame br6(ide::IdeProfile::br6_vu12(), other_settings, other_dialogs);
    br6.set_simulator_host(std::make_unique<ide::SimulatorLink>(br6));
    struct Case {
        int id;
        int vek12_family;
    };
    // The order 2, 0, 1, 2 makes each command change the family the one before it set, and ends on
    // a value that was used already. The other frame accepts the same commands and is expected to
    // stay at 1.
    const Case cases[] = {{kFamily2, 2}, {kFamily0, 0}, {kFamily1, 1}, {kFamily2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(frame->on_command(c.id));
        EXPECT_EQ(ide::simulator_link(*frame).simulated().sim.sim_get_family(), c.vek12_family);
        EXPECT_TRUE(br6.on_command(c.id));
        EXPECT_EQ(ide::simulator_link(br6).simulated().sim.sim_get_family(), 1);
    }
}

}  // namespace

namespace {

TEST_F(Vek12, FindInFilesStartsInTheProjectAndCountsTheLinesFound) {
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    const std::string dir = ws + "/robot";
    // The name stands on three lines, the declaration, the increment and the return. The return
    // line holds it twice, so counting each match would give 4, while the expected number is 3.
    write_file(dir + "/util.c",
               "int needle;\nint f(void)\n{\n    needle++;\n    return needle + needle;\n}\n");
    // The copy in the debug folder tells the two searches apart: searching that folder finds this
    // one line, and searching the project's folder must not go down into it.
    write_file(dir + "/debug/old.c", "int needle;\n");
    std::string start_folder;
    answer["FINDINFILES"] = [&](QDialog& d) {
        // The folder is read before the lines below change it, since the test is about what the
        // dialog proposes by itself.
        start_folder = d.findChild<QComboBox*>("1234")->currentText().toStdString();
        d.findChild<QComboBox*>("2058")->setEditText("needle");
        d.findChild<QComboBox*>("1233")->setEditText("*.c");
        d.findChild<QComboBox*>("1234")->setEditText(QString::fromStdString(dir + "/debug"));
        return int(QDialog::Accepted);
    };
    frame->on_command(kFindInFiles);
    EXPECT_EQ(start_folder, dir);
    EXPECT_NE(output().find("Search finished, 1 occurance(s) found"), std::string::npos)
        << output();

    // the project folder typed over the history's debug folder stays as typed
    answer["FINDINFILES"] = [&](QDialog& d) {
        d.show();
        d.activateWindow();
        // Typed keys go to the window with the focus, so the dialog has to be active before the
        // typing starts.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        QLineEdit* edit = d.findChild<QComboBox*>("1234")->lineEdit();
        edit->setFocus();
        QApplication::processEvents();
        // The folder is typed key by key because completion acts on typing, not on text that is
        // set. The project's folder is the beginning of the debug folder in the history, so a
        // completion could add the rest of that path to it.
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(dir));
        EXPECT_EQ(d.findChild<QComboBox*>("1234")->currentText().toStdString(), dir);
        d.grab().save(QString::fromStdString(shots() + "/find_in_files.png"));
        return int(QDialog::Accepted);
    };
    // Only the folder was entered this time. The text and the file pattern have to come from the
    // previous search, or the count below would not be 3.
    frame->on_command(kFindInFiles);
    // three lines in util.c, none in main.c
    EXPECT_NE(output().find("Search finished, 3 occurance(s) found"), std::string::npos)
        << output();
}

}  // namespace

namespace {

TEST_F(Vek12, FileSettingsRebuildTheFileAndTheSwitchShowsToolCommands) {
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    const std::string dir = ws + "/robot";
    // A complete build comes first, so that everything is up to date and whatever is compiled
    // later is due to the changed file settings.
    frame->on_command(kBuild);
    ASSERT_TRUE(fs::exists(dir + "/debug/robot_Debug.s19")) << output();
    // new options for main.c: the next Build compiles it again, and only it
    cide::TreeItem* node = frame->shell().tree().prj_tree_find_project("robot");
    ASSERT_NE(node, nullptr);
    cide::TreeItem* main_c = nullptr;
    for (auto& f : node->children[1]->children)
        if (f->text == "main.c") main_c = f.get();
    ASSERT_NE(main_c, nullptr);
    answer["CFILESETTING"] = [](QDialog& d) {
        // The check box is cleared before the options are entered, so that the file gets options
        // of its own.
        d.findChild<QCheckBox*>("1198")->setChecked(false);
        d.findChild<QLineEdit*>("1199")->setText("-w4");
        return int(QDialog::Accepted);
    };
    frame->project_manager()->choose(cide::kPopupFileSettings, *main_c);
    EXPECT_TRUE(frame->action(kShowToolCommands)->isCheckable());
    frame->on_command(kShowToolCommands);
    EXPECT_TRUE(frame->action(kShowToolCommands)->isChecked());
    frame->on_command(kBuild);
    std::string out = output();
    // The file's name on a line of its own tells that it was compiled again; the command lines of
    // the tools begin with the name of the tool.
    EXPECT_NE(out.find("\nmain.c\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\ndorn12 "), std::string::npos) << out;
    EXPECT_NE(out.find("\ntrl "), std::string::npos) << out;
    // The start-up module must be absent, which shows that the new options touched one file and
    // did not cause a full rebuild.
    EXPECT_EQ(out.find("_startup.s12"), std::string::npos) << out;
    frame->grab().save(QString::fromStdString(shots() + "/build_tool_commands.png"));
    // switched off: no command lines
    frame->on_command(kShowToolCommands);
    // A plain Build would find nothing to do here, and missing command lines would then prove
    // nothing. Build All runs the tools again, with the switch off.
    frame->on_command(kBuildAll);
    out = output();
    EXPECT_NE(out.find("\nmain.c\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\ndorn12 "), std::string::npos) << out;
}

}  // namespace

namespace {

TEST_F(Vek12, AFolderNamedAsAProjectIsNoSecondActiveProject) {
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    frame->on_command(kCloseWorkspace);
    // a folder robot.m12 listed before the real project, and a folder of another name
    fs::create_directories(ws + "/robot.m12");
    fs::create_directories(ws + "/other.m12");
    const std::string w12 = read_file(ws + "/class.w12");
    // The two folder names are put behind the file's first line and so before the real project. If
    // the file has no line end, head is npos: the first part is then the whole text and the tail
    // is left empty.
    const size_t head = w12.find('\n');
    write_file(ws + "/class.w12", w12.substr(0, head) + "\nrobot.m12\nother.m12" +
                                      (head == std::string::npos ? "" : w12.substr(head)));
    dialogs.asked.clear();
    frame->on_command(kRecent0);
    ASSERT_TRUE(frame->shell().prj_is_project_open()) << read_file(ws + "/class.w12");
    EXPECT_EQ(frame->project().project_makefile(), ws + "/robot/robot.m12");
    int robots = 0;
    // The comparison adds 1 for each node of that name, so a folder listed as a second robot would
    // give 2.
    for (auto& n : frame->shell().tree().root().children) robots += n->text == "robot";
    EXPECT_EQ(robots, 1);
    cide::TreeItem* robot = frame->shell().tree().prj_tree_find_project("robot");
    ASSERT_NE(robot, nullptr);
    EXPECT_TRUE(robot->bold);
    EXPECT_FALSE(robot->missing);
    EXPECT_EQ(robot->children[1]->children.size(), 1u);  // main.c
    cide::TreeItem* other = frame->shell().tree().prj_tree_find_project("other");
    ASSERT_NE(other, nullptr);
    // The folder of another name is kept as a missing project, while the one with the real
    // project's name is left out, as the message checked below says.
    EXPECT_TRUE(other->missing);
    EXPECT_FALSE(other->bold);
    bool told = false;
    // Several boxes may have come up while the workspace was opened, so the text is looked for in
    // all of them.
    for (const auto& a : dialogs.asked)
        told = told || a.text.find("is left out") != std::string::npos;
    EXPECT_TRUE(told);
}

}  // namespace

namespace {

TEST_F(Vek12, BadWorkspaceAndProjectNamesSayWhatIsWrong) {
    struct Case {
        int command;
        std::string name;
        std::string message;
    };
    // The workspace cases stand first, as they need a state without an open workspace, and both
    // names are refused, so none is open after them.
    const Case cases[] = {
        {kNewWorkspace, "class.txt", "The Workspace name has wrong extension (should be 'w12')"},
        {kNewWorkspace, "cl ass.w12", "The Workspace name contains invalid characters"},
        {kNewProject, "robot.c", "The Project name has wrong extension (should be 'm12')"},
        {kNewProject, "ro$bot.m12", "The Project name contains invalid characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first project case opens a valid workspace here; the second one finds it open and
        // skips this step.
        if (c.command == kNewProject && !frame->shell().prj_is_workspace_open()) {
            dialogs.file_answers.push_back(ws + "/class.w12");
            frame->on_command(kNewWorkspace);
        }
        dialogs.asked.clear();
        dialogs.file_answers.push_back(ws + "/" + c.name);
        frame->on_command(c.command);
        ASSERT_FALSE(dialogs.asked.empty());
        // Only the beginning of the message is compared, so the text may go on after it.
        EXPECT_EQ(dialogs.asked.back().text.substr(0, c.message.size()), c.message);
        EXPECT_EQ(dialogs.asked.back().kind, "box");
    }
    EXPECT_FALSE(frame->shell().prj_is_project_open());
}

}  // namespace

namespace {

// Exit with an unsaved file asks before the project closes: Cancel leaves the project, its
// documents and their texts as they were.
TEST_F(Vek12, ExitCancelledKeepsTheProjectAndItsDocuments) {
    new_workspace_and_project();
    // The file lies in the workspace's folder and not in the project, so the question has to cover
    // every open document and not just the project's sources.
    write_file(ws + "/extra.c", "int x;\n");
    ide::EditorDocument* doc = frame->edit_open_document(false, ws + "/extra.c");
    ASSERT_NE(doc, nullptr);
    doc->editor()->append("/* more */\n");
    // The text in the window and the text on the disk differ from here on. After a Cancel both
    // have to be as they are now, so each is kept for comparison.
    const std::string path = doc->path(), text = doc->text_bytes(), on_disk = read_file(path);
    const auto count = frame->documents().size();
    // the Edit and File items show their keys here too
    for (auto [id, key] : {std::pair{kUndo, Qt::Key_Z}, {kRedo, Qt::Key_Y}, {kSave, Qt::Key_S}}) {
        ASSERT_NE(frame->action(id), nullptr) << id;
        EXPECT_EQ(frame->action(id)->shortcut(), QKeySequence(Qt::CTRL | key)) << id;
    }
    // The answer -1 is a cancelled question and 1, used at the end, saves the file.
    dialogs.custom_answers = {-1};
    // A refused close returns false and leaves the frame in use, so the commands below can go on
    // with it.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->shell().prj_is_project_open());
    ASSERT_EQ(frame->documents().size(), count);
    EXPECT_EQ(frame->documents().front()->text_bytes(), text);
    EXPECT_EQ(read_file(path), on_disk);
    ASSERT_FALSE(dialogs.choices.empty());
    EXPECT_EQ(dialogs.choices.back().choices.size(), 3u);
    // Close Workspace and Close Active Project ask first too
    for (int id : {kCloseWorkspace, kCloseProject}) {
        // The answer is used up by one question, so each command gets its own.
        dialogs.custom_answers = {-1};
        frame->on_command(id);
        EXPECT_TRUE(frame->shell().prj_is_project_open()) << id;
        EXPECT_EQ(frame->documents().size(), count) << id;
        EXPECT_EQ(read_file(path), on_disk) << id;
    }
    dialogs.custom_answers = {1};
    EXPECT_TRUE(frame->close());
    // With the question answered by 1, the file has to hold the window's text, including the
    // appended line.
    EXPECT_EQ(read_file(path), text);
}

// Changing the active project or the workspace asks first too: Cancel leaves the project open
// with its unsaved text.
TEST_F(Vek12, ActiveProjectAndWorkspaceChangesCancelledKeepTheProject) {
    ASSERT_NO_FATAL_FAILURE(new_workspace_and_project());
    dialogs.file_answers.push_back(ws + "/second.m12");
    frame->on_command(kNewProject);
    ASSERT_EQ(frame->project().project_name(), "second") << output();
    frame->ide_show_document(ws + "/second/main.c");
    ide::EditorDocument* doc = frame->edit_find_by_path(ws + "/second/main.c");
    ASSERT_NE(doc, nullptr);
    const auto count = frame->documents().size();
    doc->editor()->append("/* more */\n");
    const std::string text = doc->text_bytes(), on_disk = read_file(doc->path());
    // This replaces the fixture's runner, so the answer map is not looked at in this test. The
    // first row of list 1232 is robot, the project that is not active; dialogs without that list
    // are accepted as they are.
    frame->dialog_runner = [](QDialog& d) {
        if (auto* list = d.findChild<QListWidget*>("1232")) list->setCurrentRow(0);
        return int(QDialog::Accepted);
    };
    // Three different ways lead away from the active project, and each must ask before it closes
    // anything. The last one opens the very workspace that is open already.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Set Active Project", [&] { frame->on_command(kSetActiveProject); }},
        {"tree's Set active",
         [&] {
             cide::TreeItem* node = frame->shell().tree().prj_tree_find_project("robot");
             ASSERT_NE(node, nullptr);
             frame->project_manager()->choose(cide::kPopupSetActive, *node);
         }},
        {"workspace file", [&] { frame->prj_open_workspace_file(ws + "/class.w12"); }},
    };
    for (const auto& [name, change] : ways) {
        SCOPED_TRACE(name);
        dialogs.custom_answers = {-1};
        change();
        EXPECT_EQ(frame->project().project_name(), "second");
        ASSERT_EQ(frame->documents().size(), count);
        // The pointer from before the loop is used again here, which works only because a
        // cancelled change keeps the document itself and does not open the file anew.
        EXPECT_EQ(doc->text_bytes(), text);
        EXPECT_EQ(read_file(doc->path()), on_disk);
    }
    // answered, the change is made and the text kept
    dialogs.custom_answers = {1};
    frame->on_command(kSetActiveProject);
    EXPECT_EQ(frame->project().project_name(), "robot");
    // The project has changed and second's document belongs to the closed one, so its text is read
    // from the disk.
    EXPECT_EQ(read_file(ws + "/second/main.c"), text);
}

}  // namespace

namespace {

// Every dialog of the C IDE, at its own size, fits a 1024x768 screen.
TEST_F(Vek12, EveryDialogFitsA1024By768Screen) {
    // Creating the project also records the start question with its choices, which is taken from
    // the list and measured at the end.
    new_workspace_and_project();
    std::vector<std::string> seen;
    frame->dialog_runner = [&](QDialog& d) {
        seen.push_back(d.objectName().toStdString());
        // Each dialog is measured while it is open and then rejected, so that the calls below
        // change nothing in the project and the next dialog starts from the same state.
        kit::testing::expect_fits_small_screen(d, seen.back(), "vek12");
        return int(QDialog::Rejected);
    };
    int type = 0;
    frame->type_select(type);
    // The dialogs are called directly with models made for the purpose, so no commands and no
    // special states of the project are needed to reach them.
    cide::ProjectSettingsModel settings_model(frame->project());
    frame->project_settings(settings_model);
    for (int doc_type : {ide::kDocAsm, ide::kDocC}) {
        cide::FileSettingsModel m;
        frame->file_settings(doc_type, m);
    }
    cide::ProjectSelectModel select = cide::ProjectSelectModel::from(frame->project());
    frame->project_select(select);
    cide::FileProperties props;
    props.name = "main.c";
    // Forty dependencies make the text much longer than usual, as a dialog that grows with its
    // contents would otherwise fit only by luck.
    props.dependencies = std::vector<std::string>(40, "include/some_header.h");
    frame->file_properties(props);
    frame->on_command(kFindInFiles);
    sldtest::FakeTarget target;
    sldtest::RecordingHost host;
    // The breakpoint dialog needs a debugger, but only to read from, so one on a fake target does
    // without a session and without a built program.
    sld::Debugger debugger{target, host};
    cide::run_break_dialog(frame.get(), debugger, frame->dialog_runner);
    // Eight are the type, the project settings, the file settings twice, for assembler and C, the
    // project choice, the file properties, Find in Files and the breakpoints.
    EXPECT_EQ(seen.size(), 8u);
    // the new project's start question, as the platform shows it
    auto chosen =
        std::find_if(dialogs.choices.begin(), dialogs.choices.end(),
                     [](const plat::ChoiceRequest& r) { return r.name == "TEMPLATESELECT"; });
    ASSERT_NE(chosen, dialogs.choices.end());
    plat::QtDialogs real(frame.get());
    // The measuring has to be set up before the dialog is shown, because a modal dialog returns
    // only after it was closed.
    kit::testing::expect_next_modal_fits("New Project", "vek12");
    real.choice_dialog(*chosen);
    kit::testing::expect_every_dialog_measured({"cide/ui", "sld/ui"});
}

}  // namespace

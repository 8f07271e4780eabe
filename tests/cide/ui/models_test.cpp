/*
 * Tests the logic behind the IDE's windows without opening any: which menu commands are enabled,
 * the project tree and its popups, the settings and properties dialogs, and Find in Files. The
 * menu tests build a state by hand and look up the resulting table of command states. The tree and
 * settings tests share a fixture that puts a real workspace and project makefile in a scratch
 * directory, with scripted dialogs for questions to the user. The search tests walk real folders
 * but replace the grep program with a function.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cide/ui/commands.h"
#include "cide/ui/dialog_models.h"
#include "cide/ui/find_files.h"
#include "cide/ui/menu_rules.h"
#include "cide/ui/tree_model.h"
#include "tests/cide/cide_fixture.h"

namespace {

using namespace cide::cmd;
using cide_test::ScratchDir;
namespace fs = std::filesystem;

// ---- menu enabling

struct MenuCase {
    // Each row lists just the commands it is about; others may have any state.
    const char* what;
    cide::ShellState state;
    std::vector<std::pair<int, bool>> expect;
};

// The default configuration 5 is Debug, and 4 is Final in the table below. An empty top means that
// no editor is on top.
cide::ShellState state(bool ws, bool prj, std::string top = "", int config = 5) {
    cide::ShellState s;
    s.workspace_open = ws;
    s.project_loaded = prj;
    s.top_is_editor = !top.empty();
    s.top_file = top;
    s.active_config = config;
    return s;
}

TEST(MenuRules, StatesOverWorkspaceProjectAndDocument) {
    cide::ShellState searching = state(true, true, "a.c");
    searching.search_running = true;
    // Showing the project manager disables the command that would show it, as the row for this
    // state expects.
    searching.project_manager_shown = true;
    cide::ShellState sim = state(false, false);
    sim.simulator_exists = true;
    const MenuCase cases[] = {
        {"nothing open",
         state(false, false),
         {{kSaveAll, false},
          {kBuild, false},
          {kMake, false},
          {kSettings, false},
          {kNewProject, false},
          {kConfigDebug, false},
          {kViewProjectManager, true},
          {kNewWorkspace, true},
          {kOpenWorkspace, true},
          {kCloseWorkspace, false},
          {kOpenProjectDir, false},
          {kNewWorkspaceDir, false},
          {kFindInFiles, true},
          {kStopSearch, false},
          {kMachineLevel, true},
          {kRunSimulator, true}}},
        {"workspace without project",
         state(true, false),
         {{kSaveAll, true},
          {kBuild, false},
          {kClean, false},
          {kInsertFiles, false},
          {kNewProject, true},
          {kInsertProject, true},
          {kSetActiveProject, true},
          {kCloseProject, false},
          {kSettings, false},
          {kConfigFinal, false},
          {kNewWorkspace, false},
          {kCloseWorkspace, true},
          {kOpenWorkspaceDir, true},
          {kNewProjectDir, false}}},
        {"project, C file on top",
         state(true, true, "/p/main.c"),
         {{kMake, true},
          {kBuild, true},
          {kBuildAll, true},
          {kClean, true},
          {kSaveAll, true},
          {kConfigDebug, false},
          {kConfigFinal, true},
          {kOpenProjectDir, true},
          {kNewWorkspaceDir, true},
          {kSettings, true}}},
        {"project, header on top", state(true, true, "/p/defs.h"), {{kMake, false}}},
        {"project, assembler on top", state(true, true, "/p/x.s12"), {{kMake, true}}},
        {"project, .asm on top", state(true, true, "/p/x.ASM"), {{kMake, true}}},
        {"project, no document", state(true, true), {{kMake, false}}},
        {"Final active", state(true, true, "", 4), {{kConfigDebug, true}, {kConfigFinal, false}}},
        {"search runs, manager shown",
         searching,
         {{kFindInFiles, false}, {kStopSearch, true}, {kViewProjectManager, false}}},
        {"simulator window open", sim, {{kMachineLevel, false}}},
    };
    for (const auto& c : cases) {
        auto m = cide::prj_menu_states(c.state);
        for (auto [id, on] : c.expect) {
            // The presence check must come first: operator[] would add a missing command as false,
            // and a row expecting false would then pass by accident.
            ASSERT_TRUE(m.count(id)) << c.what << " " << id;
            EXPECT_EQ(m[id], on) << c.what << " " << id;
        }
    }
}

TEST(MenuRules, DebuggingMenuFollowsTheTarget) {
    cide::ShellState s = state(true, true);
    s.debugging = true;
    s.target_running = true;
    // The table is computed from the state at the moment of the call, so it is fetched again after
    // each change to s.
    auto m = cide::prj_menu_states(s);
    EXPECT_TRUE(m[kHalt]);
    for (int id : {kStepOver, kStepInto, kRun, kRestart}) EXPECT_FALSE(m[id]);
    EXPECT_TRUE(m[kEndSession]);
    s.target_running = false;
    // With the target stopped in the disassembly view, Step Into stays available, but Step Over,
    // Step Out and Run do not. Halt is off simply because nothing is running.
    s.disassembly_view = true;
    m = cide::prj_menu_states(s);
    for (int id : {kStepInto, kRestart, kEndSession}) EXPECT_TRUE(m[id]) << id;
    for (int id : {kStepOver, kStepOut, kRun, kHalt}) EXPECT_FALSE(m[id]) << id;
    s.disassembly_view = false;
    m = cide::prj_menu_states(s);
    EXPECT_TRUE(m[kStepOver]);
    EXPECT_FALSE(m[kHalt]);
}

// ---- tree and popups

class TreeTest : public ::testing::Test {
  protected:
    // Members are constructed in this order, and prj takes out and dialogs, so both must stand
    // before it.
    ScratchDir dir;
    kit::StringSink out;
    plat::ScriptedDialogs dialogs;
    cide::Project prj{out, dialogs};
    cide::ProjectTree tree;

    // Creates the file on disk as well as naming it, so that the tree does not see it as missing
    // unless a test removes it.
    std::string file(const std::string& name) {
        std::string p = (dir.path() / "robot" / name).string();
        kit::testing::write_file(p, "\n");
        return p;
    }
    // The makefile must be written after the project has its path and defaults, since it is saved
    // from them. The project then joins the workspace as its first entry, index 0.
    void SetUp() override {
        prj.prj_set_workspace_path((dir.path() / "class.w12").c_str());
        fs::create_directories(dir.path() / "robot");
        prj.prj_set_project_path((dir.path() / "robot/robot.m12").c_str());
        prj.prj_config_init_defaults(cide::kExecutable);
        ASSERT_EQ(prj.prj_write_makefile(), 1);
        ASSERT_EQ(prj.prj_workspace_add_project(prj.project_makefile()), 1);
    }
    // Gives the direct children only, so a project node yields its group names and a group yields
    // its files.
    std::vector<std::string> texts(const cide::TreeItem& i) {
        std::vector<std::string> v;
        for (auto& c : i.children) v.push_back(c->text);
        return v;
    }
};

TEST_F(TreeTest, GroupsHoldTheirFilesSortedByName) {
    for (const char* n : {"zeta.c", "alpha.c", "boot.s12", "defs.h", "default.lsc", "notes.txt",
                          "pkg.adb", "Main.c"})
        prj.prj_add_file(file(n), "", 1);
    cide::TreeItem* node = tree.prj_tree_add_project("robot");
    tree.prj_tree_fill_project(*node, prj);
    ASSERT_EQ(texts(*node), (std::vector<std::string>{"Source Files (asm)", "Source Files (C)",
                                                      "Header Files", "Others"}));
    EXPECT_EQ(texts(*node->children[0]), (std::vector<std::string>{"boot.s12"}));
    // Sorting is by character code, which puts the capital M of Main.c before the small letters.
    EXPECT_EQ(texts(*node->children[1]), (std::vector<std::string>{"Main.c", "alpha.c", "zeta.c"}));
    EXPECT_EQ(texts(*node->children[2]), (std::vector<std::string>{"defs.h"}));
    // the linker script is an "other" file; Ada files get no item
    EXPECT_EQ(texts(*node->children[3]), (std::vector<std::string>{"default.lsc", "notes.txt"}));
    // An item shows the bare file name but keeps the full path for the commands that work on the
    // file.
    EXPECT_EQ(node->children[1]->children[1]->path, (dir.path() / "robot/alpha.c").string());
}

TEST_F(TreeTest, MissingFilesStayListedAndMarked) {
    std::string gone = file("gone.c");
    prj.prj_add_file(gone, "", 1);
    prj.prj_add_file(file("here.c"), "", 1);
    // The file is removed after being added and before the tree is filled, so the project still
    // lists it while the disk no longer has it.
    fs::remove(gone);
    cide::TreeItem* node = tree.prj_tree_add_project("robot");
    tree.prj_tree_fill_project(*node, prj);
    const auto& c = node->children[1]->children;
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0]->text, "gone.c");
    EXPECT_TRUE(c[0]->missing);
    EXPECT_FALSE(c[1]->missing);
}

TEST_F(TreeTest, RootTextAndActiveMarking) {
    EXPECT_EQ(tree.root().text, "No Workspace");
    tree.prj_tree_add_project("robot");
    tree.prj_tree_add_project("other");
    // The number shown is the argument passed here. The workspace itself holds one project at this
    // point; "other" exists only as a tree node.
    tree.prj_tree_update_root(prj, 2);
    EXPECT_EQ(tree.root().text, "Workspace 'class': 2 project(s)");
    tree.prj_tree_mark_active(0, prj);
    EXPECT_TRUE(tree.prj_tree_find_project("robot")->bold);
    // A new project node already has its four groups before any file is filled in; index 3 is
    // "Others".
    EXPECT_TRUE(tree.prj_tree_find_project("robot")->children[3]->expanded);
    EXPECT_FALSE(tree.prj_tree_find_project("other")->bold);
    // The index -1 stands for no active project and takes the mark off again.
    tree.prj_tree_mark_active(-1, prj);
    EXPECT_FALSE(tree.prj_tree_find_project("robot")->bold);
    tree.prj_tree_remove_project("other");
    EXPECT_EQ(tree.prj_tree_find_project("other"), nullptr);
    // A null path closes the workspace; the root update that follows also drops the project nodes
    // left under it.
    prj.prj_set_workspace_path(nullptr);
    tree.prj_tree_update_root(prj, 0);
    EXPECT_EQ(tree.root().text, "No Workspace");
    EXPECT_TRUE(tree.root().children.empty());
}

// Entries with id 0 are skipped, so the expected lists hold just the texts of items that have an
// id.
std::vector<std::string> popup_texts(const std::vector<cide::PopupItem>& items) {
    std::vector<std::string> v;
    for (const auto& i : items)
        if (i.id != 0) v.push_back(i.text);
    return v;
}

TEST_F(TreeTest, PopupByNodeKind) {
    prj.prj_add_file(file("main.c"), "", 1);
    cide::TreeItem* node = tree.prj_tree_add_project("robot");
    tree.prj_tree_fill_project(*node, prj);
    cide::TreeItem* other = tree.prj_tree_add_project("other");
    // The popup looks a project node up in the workspace, so "other" must be added there too.
    // Without it the node would get an empty popup, like "nowhere" below.
    ASSERT_EQ(prj.prj_workspace_add_project((dir.path() / "other/other.m12").string()), 1);

    EXPECT_EQ(popup_texts(cide::prj_tree_popup(tree.root(), prj, false)),
              (std::vector<std::string>{"Create New Workspace", "Open Workspace"}));
    // The last argument tells whether a workspace is open. It alone changes the root's popup here,
    // as the project is the same in both calls.
    EXPECT_EQ(popup_texts(cide::prj_tree_popup(tree.root(), prj, true)),
              (std::vector<std::string>{"Properties", "Close Workspace", "Insert New Project",
                                        "Insert Project"}));
    EXPECT_EQ(popup_texts(cide::prj_tree_popup(*other, prj, true)),
              (std::vector<std::string>{"Set as Active Project", "Remove Project from Workspace"}));
    auto active = cide::prj_tree_popup(*node, prj, true);
    EXPECT_EQ(popup_texts(active),
              (std::vector<std::string>{"Build", "Build All", "Clean", "&Debug", "&Configuration",
                                        "Insert Files into Project", "Close Active Project",
                                        "Settings", "Properties"}));
    auto conf = std::find_if(active.begin(), active.end(),
                             [](const auto& i) { return i.text == "&Configuration"; });
    ASSERT_EQ(conf->sub.size(), 2u);
    EXPECT_FALSE(conf->sub[0].enabled);  // Debug is active
    EXPECT_TRUE(conf->sub[1].enabled);
    EXPECT_TRUE(cide::prj_tree_popup(*node->children[1], prj, true).empty());  // a group

    cide::TreeItem& main_c = *node->children[1]->children[0];
    EXPECT_EQ(popup_texts(cide::prj_tree_popup(main_c, prj, true)),
              (std::vector<std::string>{"Edit", "Make", "Remove File from Project", "Properties",
                                        "Settings"}));
    // A file item that the project does not list can be edited, but offers nothing that needs a
    // project entry, such as Make or Settings.
    cide::TreeItem stranger;
    stranger.image = cide::TreeImage::File;
    stranger.text = "elsewhere.c";
    EXPECT_EQ(popup_texts(cide::prj_tree_popup(stranger, prj, true)),
              (std::vector<std::string>{"Edit"}));
    cide::TreeItem unknown;
    unknown.image = cide::TreeImage::Project;
    unknown.text = "nowhere";
    EXPECT_TRUE(cide::prj_tree_popup(unknown, prj, true).empty());
}

// ---- dialog models

TEST(SettingsLists, ParsingTheListTexts) {
    EXPECT_EQ(cide::prj_parse_defines("DEBUG, LEVEL=3 ;X"),
              (std::vector<std::string>{"DEBUG", "LEVEL=3", "X"}));
    // Names are also split at the equals sign, so "A=1" gives two entries, where the defines
    // parser above keeps "LEVEL=3" whole.
    EXPECT_EQ(cide::prj_parse_names("A=1, _b"), (std::vector<std::string>{"A", "1", "_b"}));
    // Blanks separate entries outside quotes and belong to the entry inside them. A quote that is
    // never closed runs to the end of the text.
    EXPECT_EQ(cide::prj_parse_quoted("my dir"), (std::vector<std::string>{"my", "dir"}));
    EXPECT_EQ(cide::prj_parse_quoted("\"libx.e12\" , \"my lib.e12\""),
              (std::vector<std::string>{"libx.e12", "my lib.e12"}));
    EXPECT_EQ(cide::prj_parse_quoted("\"open"), (std::vector<std::string>{"open"}));
    std::string t;
    EXPECT_TRUE(cide::prj_join_list({"a b", "c"}, true, t));
    EXPECT_EQ(t, "\"a b\" , \"c\"");
    EXPECT_TRUE(cide::prj_join_list({"A", "B=2"}, false, t));
    EXPECT_EQ(t, "A,B=2");
    // 200 names of 9 letters with 199 commas need 1999 characters. The join reports false and
    // leaves a text within the limit of 1022.
    std::vector<std::string> many(200, std::string(9, 'x'));
    EXPECT_FALSE(cide::prj_join_list(many, false, t));
    EXPECT_LE(t.size(), 1022u);
}

// Takes over the tree fixture unchanged, for its project and scripted dialogs.
class SettingsTest : public TreeTest {};

TEST_F(SettingsTest, SwitchingConfigurationsKeepsEditsUntilOk) {
    cide::ProjectSettingsModel m(prj);
    m.open();
    EXPECT_EQ(m.title(), "Settings for project 'robot' (Executable)");
    EXPECT_EQ(m.cc_defines, "_DEBUG");
    EXPECT_EQ(m.libraries, "\"libcd.e12\" , \"libed.e12\" , \"librtkd.e12\"");
    EXPECT_TRUE(m.startup_enabled());
    m.cc_defines = "DEBUG, LEVEL=3 ;X";
    // The first path is bare and the second quoted, because it contains a blank that would
    // otherwise split it.
    m.includes = (dir.path() / "robot/inc").string() + " \"" + (dir.path() / "x y").string() + "\"";
    // Switching puts the shown fields aside for Debug and loads those of Final. Coming back, the
    // lists are written out again in one form, so the mixed separators typed above turn into plain
    // commas.
    m.select_config(cide::kFinal);
    EXPECT_EQ(m.shown(), cide::kFinal);
    EXPECT_EQ(m.cc_defines, "");
    EXPECT_FALSE(m.startup_enabled());
    m.cc_options = "-O2";
    m.select_config(cide::kDebug);
    EXPECT_EQ(m.cc_defines, "DEBUG,LEVEL=3,X");
    // absolute paths are stored relative to the project directory
    EXPECT_EQ(m.includes, "\"./inc\" , \"../x y\"");
    bool pending = false;
    m.ok(pending);
    EXPECT_TRUE(pending);
    // This edit was made while Final was shown, yet OK was pressed with Debug shown; both
    // configurations are saved.
    EXPECT_EQ(prj.final_cfg.compiler_options, "-O2");
    EXPECT_EQ(prj.list_items(prj.config_list(prj.debug, cide::kOptDefine)),
              (std::vector<std::string>{"DEBUG", "LEVEL=3", "X"}));
    // the Default button brings the compiler group back
    cide::ProjectSettingsModel again(prj);
    again.open();
    again.default_cc();
    EXPECT_EQ(again.cc_defines, "_DEBUG");
    EXPECT_EQ(again.includes, "");
    EXPECT_EQ(again.cc_options, "-g -w4 -O");
}

TEST_F(SettingsTest, LibraryProjectsHaveNoLinkLists) {
    prj.prj_config_init_defaults(cide::kLibrary);
    cide::ProjectSettingsModel m(prj);
    m.open();
    EXPECT_EQ(m.title(), "Settings for project 'robot' (Library)");
    EXPECT_FALSE(m.link_lists_enabled());
    EXPECT_FALSE(m.startup_enabled());
    EXPECT_EQ(m.libraries, "");
    bool pending = false;
    m.ok(pending);
    // OK must not write libraries into the configuration either, not just show the field empty.
    EXPECT_TRUE(prj.list_items(prj.config_list(prj.debug, cide::kOptLibrary)).empty());
}

// The Libraries browse button asks from the project folder and adds each chosen file once; a
// project whose link lists are disabled asks nothing.
TEST_F(SettingsTest, BrowsingAddsLibrariesFromTheProjectFolder) {
    cide::ProjectSettingsModel m(prj);
    m.open();
    m.libraries = "\"libcd.e12\"";
    // The second name is already in the field, so three chosen files add two entries. One scripted
    // answer serves one request, and the next browse finds none left, which counts as cancelling.
    dialogs.files_answers.push_back({"/ws/my lib/a.e12", "libcd.e12", "/ws/b.e12"});
    EXPECT_TRUE(m.browse_libraries());
    EXPECT_EQ(m.libraries, "\"libcd.e12\" , \"/ws/my lib/a.e12\" , \"/ws/b.e12\"");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].initial_dir, (dir.path() / "robot").string());
    EXPECT_EQ(dialogs.requests[0].filters.front().patterns, "*.e12");
    // cancelled: nothing changes
    EXPECT_TRUE(m.browse_libraries());
    EXPECT_EQ(m.libraries, "\"libcd.e12\" , \"/ws/my lib/a.e12\" , \"/ws/b.e12\"");
    // more than the field holds: what fits is kept
    dialogs.files_answers.push_back(std::vector<std::string>(200, ""));
    // Each quoted name takes 14 characters and each separator 3, so 200 names need about 3400, far
    // over the 1019 the field may hold.
    for (int i = 0; i < 200; ++i) dialogs.files_answers.back()[i] = kit::format("/ws/l%03d.e12", i);
    EXPECT_FALSE(m.browse_libraries());
    EXPECT_LE(m.libraries.size(), 1019u);
    EXPECT_NE(m.libraries.find("/ws/l000.e12"), std::string::npos);

    prj.prj_config_init_defaults(cide::kLibrary);
    cide::ProjectSettingsModel lib(prj);
    lib.open();
    // The count is taken first because the earlier browses already left requests in the list.
    const size_t asked = dialogs.requests.size();
    EXPECT_TRUE(lib.browse_libraries());
    EXPECT_EQ(dialogs.requests.size(), asked);
    EXPECT_EQ(lib.libraries, "");
}

TEST_F(SettingsTest, FileSettingsAndProjectSelect) {
    cide::ProjectFileEntry e;
    e.flags = 1;
    auto m = cide::FileSettingsModel::from(e);
    // A flag of 1 means the file follows the project's settings; clearing use_project stores 0 in
    // the entry.
    EXPECT_TRUE(m.use_project);
    m.use_project = false;
    m.options = std::string(200, 'o');
    m.apply(e);
    EXPECT_EQ(e.flags, 0);
    // The 200 letters are cut to 127, the longest option text an entry keeps.
    EXPECT_EQ(e.custom_options.size(), 127u);

    ASSERT_EQ(prj.prj_workspace_add_project((dir.path() / "b/b.m12").string()), 1);
    auto s = cide::ProjectSelectModel::from(prj);
    EXPECT_EQ(s.names, (std::vector<std::string>{"robot", "b"}));
    // Names keep the workspace order, and the preselected one is the loaded project, robot, at
    // index 0.
    EXPECT_EQ(s.selected, 0);
}

TEST_F(SettingsTest, FileProperties) {
    std::string c = file("main.c");
    kit::testing::write_file(file("defs.h"), "#define X 1\n");
    kit::testing::write_file(c, "#include \"defs.h\"\nint x = X;\n");
    prj.prj_add_file(c, "", 1);
    cide::FileProperties p;
    std::string error;
    ASSERT_TRUE(cide::prj_file_properties(prj, c, p, error));
    EXPECT_EQ(p.name, "main.c");
    EXPECT_EQ(p.dir, (dir.path() / "robot").string());
    // The file lies directly in the project folder, so the path stored for it is just a dot.
    EXPECT_EQ(p.persist_as, ".");
    EXPECT_EQ(p.kind_text, "C source");
    EXPECT_EQ(p.size_text, "29 (0x1D) bytes");
    ASSERT_EQ(p.dependencies.size(), 1u);
    EXPECT_NE(p.dependencies[0].find("defs.h"), std::string::npos) << p.dependencies[0];
    // The helper creates x.zzz, so the refusal is due to the extension and not to an absent file.
    // The header below is the opposite case: a known type without a file succeeds, with its size
    // unknown.
    EXPECT_FALSE(cide::prj_file_properties(prj, file("x.zzz"), p, error));
    EXPECT_EQ(error, "File type of 'x.zzz' is unknown to Vek");
    ASSERT_TRUE(cide::prj_file_properties(prj, (dir.path() / "robot/absent.h").string(), p, error));
    EXPECT_EQ(p.size_text, "Unknown");
    // This many seconds after the start of 1970 is 11:14:58 in UTC. The blank at the end is part
    // of the format.
    EXPECT_EQ(cide::prj_format_file_time(1324984498), "Tuesday 27 December 2011, 11:14:58 ");
    // Zero stands for no known time and is not shown as a date in 1970.
    EXPECT_EQ(cide::prj_format_file_time(0), "Unknown");
    EXPECT_STREQ(cide::prj_file_kind_text(19), "linker script");
    EXPECT_STREQ(cide::prj_file_kind_text(3), "???");
}

// ---- Find in Files

TEST(FindInFiles, HistoryKeepsNewestFirst) {
    cide::FifHistory h(4);
    h.add("a");
    h.add("a");
    h.add("b");
    h.add("a");
    // The second "a" equals the newest entry and is ignored, while the last one follows "b" and is
    // added again. Three entries result, and the fourth slot stays empty.
    EXPECT_EQ(h.entries(), (std::vector<std::string>{"a", "b", "a", ""}));
    h.add("c");
    h.add("d");
    // Adding "c" fills the last slot and adding "d" pushes out the oldest entry, the first "a".
    EXPECT_EQ(h.entries(), (std::vector<std::string>{"d", "c", "a", "b"}));
    // a text longer than a slot is kept whole
    std::string long_text(300, 'q');
    h.add(long_text);
    EXPECT_EQ(h.current(), long_text);
}

TEST(FindInFiles, PatternSplit) {
    // Several separators in a row count as one, but a leading separator yields an empty first
    // pattern, as the next check shows.
    EXPECT_EQ(cide::fif_split_patterns("*.c, *.h;;*.s12"),
              (std::vector<std::string>{"*.c", "*.h", "*.s12"}));
    EXPECT_EQ(cide::fif_split_patterns(";*.c"), (std::vector<std::string>{"", "*.c"}));
    EXPECT_TRUE(cide::fif_split_patterns("").empty());
}

TEST(FindInFiles, WalkOrderFilesBeforeFoldersDotFoldersSkipped) {
    ScratchDir dir;
    const std::string d = dir.path().string();
    for (const char* f :
         {"b.c", "a.c", "a.h", "x.txt", "sub/c.c", "sub/deep/d.h", ".git/e.c", "another/f.c"}) {
        fs::create_directories(fs::path(d + "/" + f).parent_path());
        kit::testing::write_file(d + "/" + f, "\n");
    }
    fs::create_directories(d + "/dir.c");  // a folder matching a pattern is not a file
    std::vector<std::string> seen;
    bool stop = false;
    auto visit = [&](const std::string& name, const std::string& folder) {
        seen.push_back(fs::relative(folder + "/" + name, d).string());
    };
    cide::fif_walk(d, {"*.c", "*.h"}, true, stop, visit);
    // Within a folder the order goes by pattern first and then by name, so a.h comes after b.c.
    // Subfolders follow in name order.
    EXPECT_EQ(seen, (std::vector<std::string>{"a.c", "b.c", "a.h", "another/f.c", "sub/c.c",
                                              "sub/deep/d.h"}));
    seen.clear();
    cide::fif_walk(d, {"*.c"}, false, stop, visit);
    EXPECT_EQ(seen, (std::vector<std::string>{"a.c", "b.c"}));
    seen.clear();
    // The walk takes stop by reference and must look at it between files: the visitor sets it at
    // the second match, and no third one may arrive.
    cide::fif_walk(d, {"*.c", "*.h"}, true, stop, [&](const std::string& n, const std::string& f) {
        visit(n, f);
        stop = seen.size() == 2;
    });
    EXPECT_EQ(seen.size(), 2u);
}

TEST(FindInFiles, WalkSearchesRegularFilesAndDoesNotFollowLinksToFolders) {
    ScratchDir dir;
    const std::string d = dir.path().string();
    for (const char* f : {"a.c", "sub/b.c"}) {
        fs::create_directories(fs::path(d + "/" + f).parent_path());
        kit::testing::write_file(d + "/" + f, "\n");
    }
    // Following these links would search the whole file system, go round without end through
    // sub/up, or report sub/b.c a second time under again.
    fs::create_directory_symlink("/", d + "/root");
    fs::create_directory_symlink("..", d + "/sub/up");
    fs::create_directory_symlink(d + "/sub", d + "/again");
    fs::create_symlink("loop2", d + "/loop1");  // a loop of links
    fs::create_symlink("loop1", d + "/loop2");
    fs::create_symlink("a.c", d + "/link.c");  // a link to a file is a file
    // Opening a named pipe for reading waits until something writes to it, so the walk must leave
    // it out although its name matches.
    ASSERT_EQ(::mkfifo((d + "/pipe.c").c_str(), 0600), 0);
    std::vector<std::string> seen;
    bool stop = false;
    cide::fif_walk(d, {"*"}, true, stop, [&](const std::string& name, const std::string& folder) {
        // The path is made relative as plain text. fs::relative would resolve the link and report
        // link.c as a.c.
        seen.push_back(fs::path(folder + "/" + name).lexically_relative(d).string());
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a.c", "link.c", "sub/b.c"}));
}

TEST(FindInFiles, GrepArgumentsKeepTextAndPathWhole) {
    // Texts that look like options are the reason for -e before the text, and -- keeps the path
    // from being read as an option.
    const char* texts[] = {"say \"hi\"", "$(rm -rf x)",          "`id`",
                           "-v",         "--files-with-matches", "a;b|c&d"};
    for (const char* text : texts) {
        cide::FindInFiles f;
        f.text.add(text);
        auto a = cide::fif_grep_args(f, "/p/-odd name.c");
        ASSERT_GE(a.size(), 4u);
        auto e = std::find(a.begin(), a.end(), "-e");
        // The search for -e must succeed before the element after it is read.
        ASSERT_NE(e, a.end()) << text;
        EXPECT_EQ(*(e + 1), text);
        EXPECT_EQ(a[a.size() - 2], "--");
        EXPECT_EQ(a.back(), "/p/-odd name.c");
    }
    struct Case {
        bool regex, match_case, whole;
        std::vector<std::string> options;
    } cases[] = {{false, false, true, {"-F", "-i", "-w"}},
                 {false, true, false, {"-F"}},
                 {true, false, true, {"-i"}},  // whole words has no effect on a pattern search
                 {true, true, false, {}}};
    for (const auto& c : cases) {
        cide::FindInFiles f;
        f.text.add("x");
        f.regex = c.regex;
        f.match_case = c.match_case;
        f.whole_words = c.whole;
        auto a = cide::fif_grep_args(f, "/p/f.c");
        // The last five arguments include -e, the text, -- and the path. Cutting them off leaves
        // the options that depend on the three switches.
        std::vector<std::string> options(a.begin(), a.end() - 5);
        EXPECT_EQ(options, c.options);
    }
}

TEST(FindInFiles, RunCountsFoundLinesAndReportsErrors) {
    ScratchDir dir;
    const std::string d = dir.path().string();
    for (const char* f : {"a.c", "b.c", "c.c"}) kit::testing::write_file(d + "/" + f, "\n");
    cide::FindInFiles f;
    f.text.add("needle");
    f.folder.add(d);
    f.types.add("*.c");
    kit::StringSink out;
    // Plays grep by its exit codes: 0 with the found lines for a.c, 2 with an error text for b.c,
    // and 1, nothing found, for c.c.
    auto grep = [](const std::vector<std::string>& a, std::string& o) {
        const std::string& path = a.back();
        if (path.ends_with("a.c")) {
            o = "3:int needle;\n7:needle++;\n";
            return 0;
        }
        if (path.ends_with("b.c")) {
            o = "grep: b.c: Permission denied\n";
            return 2;
        }
        return 1;
    };
    cide::prj_find_in_files_run(f, out, grep, nullptr);
    // Each found line gets the file's path in front and counts once, giving 2 from a.c. The
    // failure in b.c is reported without stopping the search or adding to the count, and c.c
    // leaves no trace.
    EXPECT_EQ(out.text(), "Searching for 'needle'\n" + d + "/a.c:3:int needle;\n" + d +
                              "/a.c:7:needle++;\ngrep: b.c: Permission denied\nError searching '" +
                              d + "/b.c'\nSearch finished, 2 occurance(s) found");
    // an empty text searches nothing
    cide::FindInFiles empty;
    kit::StringSink none;
    cide::prj_find_in_files_run(empty, none, grep, nullptr);
    EXPECT_EQ(none.text(), "");
    // a program that cannot start ends the search as cancelled
    kit::StringSink cancelled;
    // The result -1 means the program did not start. The search stops there instead of failing
    // anew for each file, and no count is shown.
    cide::prj_find_in_files_run(
        f, cancelled, [](const std::vector<std::string>&, std::string&) { return -1; }, nullptr);
    EXPECT_EQ(cancelled.text(), "Searching for 'needle'\nSearch cancelled");
}

}  // namespace

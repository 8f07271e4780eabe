/*
 * Carries out the IDE's workspace, project, search and file commands between the project model,
 * the build, the tree and the host's windows. Commands enter through on_command() and on_popup(),
 * which call the prj_ methods. Three members hold the session: ws_open_, loaded_ and count_, the
 * number of projects in the tree's root. A project becomes active through prj_activate_project(),
 * which needs a tree node for it and loads its makefile; prj_close_project() saves and clears it
 * again. Before another project is opened the current one is closed, and closing also clears the
 * project path, so a new path has to be set afterwards.
 */
#include "cide/ui/shell.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "cide/ui/commands.h"
#include "ide/file_types.h"

namespace cide {

namespace fs = std::filesystem;

// The project and the build reach the windows through these callbacks. They capture this, so the
// shell must stay in place for as long as either may call them.
CideShell::CideShell(Project& project, ToolRunner& tools, ShellHost& host, plat::Dialogs& dialogs)
    : p_(project), build_(project, tools), host_(host), dialogs_(dialogs) {
    // Projects whose makefile is gone stay in the workspace list; prj_read_workspace() shows them
    // as missing.
    p_.keep_missing_projects = true;
    build_.clear_output = [this] { host_.output_clear(); };
    build_.activate_output = [this] { host_.output_activate(); };
    build_.save_documents = [this] { host_.save_project_documents(); };
    build_.reload_changed = [this] { host_.reload_changed_documents(); };
    build_.forget_breakpoints = [this] { host_.forget_breakpoint_addresses(); };
    p_.open_project_documents = [this] { return prj_write_open_editors(); };
}

// Lists the open documents that belong to the project and skips the others. A file with
// relative_dir "src" and name "main.c" gives "src/main.c"; without a relative_dir its path is
// used.
std::vector<std::string> CideShell::prj_write_open_editors() {
    std::vector<std::string> lines;
    for (const auto& path : host_.document_paths())
        if (const ProjectFileEntry* e = p_.prj_find_file_by_path(path))
            lines.push_back(e->relative_dir.empty() ? e->path
                                                    : e->relative_dir + "/" + e->file_name);
    return lines;
}

int CideShell::write_makefile_with_open_files() {
    // The flag is on for this one write and cleared straight after, so that ordinary makefile
    // writes are not taken for a closing one.
    p_.closing = true;
    const int ok = p_.prj_write_makefile();
    p_.closing = false;
    return ok;
}

// The format must hold exactly one %s, which receives the makefile's path.
void CideShell::write_makefile_or_box(const char* format) {
    if (!p_.prj_write_makefile()) p_.error_box(kit::format(format, p_.project_makefile().c_str()));
}

// ---- workspaces

void CideShell::prj_create_workspace() {
    // When the dialog is cancelled, the shell's state and the workspace file are left as they
    // were.
    if (p_.prj_create_workspace_dialog()) {
        ws_open_ = true;
        count_ = 0;
        // The list is emptied before the write, so the new workspace file starts without projects.
        p_.prj_workspace_free();
        tree_.prj_tree_update_root(p_, count_);
        p_.prj_write_workspace();
    }
    host_.update_menus();
}

void CideShell::prj_open_workspace() {
    // The dialog has stored the chosen path in the project, so null is passed to say that it is
    // already set.
    if (p_.prj_open_workspace_dialog()) prj_read_workspace(nullptr);
}

void CideShell::prj_open_workspace_file(const std::string& path) {
    if (path.empty()) return;
    if (!ide::ide_ext_equals(path, "w12")) {
        p_.warning_box("Don't recognise this file type...");
        return;
    }
    prj_read_workspace(path.c_str());
}

// Opens a workspace in two passes: the first puts the names into the tree, the second loads each
// readable project once to fill its node. After that the first readable project is activated for
// good. A null path means that the project already holds the path.
void CideShell::prj_read_workspace(const char* path) {
    if (loaded_ && !host_.ask_close_questions()) {
        // Cancel: the chosen workspace is not taken, the open one stays as it was
        if (!ws_open_ && !path) p_.prj_set_workspace_path(nullptr);
        return;
    }
    // Closing clears the workspace path, so the new one is set after it.
    if (ws_open_) prj_close_workspace();
    if (path) p_.prj_set_workspace_path(path);
    host_.status("Reading workspace...");
    if (loaded_) prj_close_project();
    p_.prj_workspace_free();
    std::error_code ec;
    // By now the former workspace has been closed, so a file that cannot be read leaves no
    // workspace open.
    if (!fs::is_regular_file(p_.workspace_file(), ec)) {
        p_.error_box("Can't read workspace '" + p_.workspace_file() + "'");
        p_.prj_set_workspace_path(nullptr);
        tree_.prj_tree_update_root(p_, 0);
        host_.status("Ready");
        host_.update_menus();
        return;
    }
    p_.prj_read_workspace_file();
    // Must come before the tree is filled, since nodes are found by name.
    drop_projects_of_the_same_name();
    ws_open_ = true;
    count_ = 0;
    tree_.prj_tree_update_root(p_, 0);
    for (const auto& w : p_.workspace_projects()) {
        // A missing project still gets a node and is counted.
        tree_.prj_tree_add_project(w.name)->missing = !fs::is_regular_file(w.makefile, ec);
        ++count_;
    }
    tree_.prj_tree_update_root(p_, count_);
    // A copy, so the pointer kept in first stays valid while projects are loaded and closed below.
    const auto projects = p_.workspace_projects();
    // While this is set, loading and closing do not write makefiles, so reading a workspace leaves
    // its projects' files untouched.
    p_.reading_workspace = true;
    const WorkspaceProject* first = nullptr;
    for (const auto& w : projects) {
        if (!fs::is_regular_file(w.makefile, ec)) continue;
        // With A missing and B and C readable, both are loaded and closed in turn, and B ends up
        // active.
        if (!first) first = &w;
        prj_activate_project(w.name.c_str());
        prj_close_project();
    }
    p_.reading_workspace = false;
    if (first && prj_activate_project(first->name.c_str())) {
        p_.prj_set_active_config(p_.chosen_config);
        write_makefile_with_open_files();
    }
    host_.status("Ready");
    host_.update_menus();
}

void CideShell::drop_projects_of_the_same_name() {
    // the tree and the commands know a project by its name: of several projects of one name the
    // first that is a file stays
    std::error_code ec;
    const auto& list = p_.workspace_projects();
    std::map<std::string, size_t> kept;
    for (size_t i = 0; i < list.size(); ++i) {
        // For three entries of one name where entry 0 is missing and 1 and 2 are files, the kept
        // index goes from 0 to 1 and stays there. If none is a file, entry 0 stays.
        auto [at, fresh] = kept.emplace(list[i].name, i);
        if (!fresh && !fs::is_regular_file(list[at->second].makefile, ec) &&
            fs::is_regular_file(list[i].makefile, ec))
            at->second = i;
    }
    // Runs from the end, so a removal does not shift the indexes still to be visited.
    for (size_t i = list.size(); i-- > 0;) {
        if (kept.at(list[i].name) == i) continue;
        // The text is built from the entry, so it comes before the removal.
        p_.warning_box("There is already a project named '" + list[i].name +
                       "' in the workspace: '" + list[i].makefile + "' is left out");
        p_.prj_workspace_remove_at(i);
    }
}

void CideShell::prj_close_workspace() {
    // The project goes first, while its workspace is still open; the workspace is then written
    // before its path and list are cleared, which the write needs.
    if (loaded_) prj_close_project();
    if (ws_open_) p_.prj_write_workspace();
    p_.prj_set_workspace_path(nullptr);
    ws_open_ = false;
    count_ = 0;
    p_.prj_workspace_free();
    tree_.prj_tree_update_root(p_, 0);
    host_.update_menus();
}

// ---- projects

plat::FileDialogRequest CideShell::project_request(bool create) const {
    plat::FileDialogRequest r;
    r.kind = create ? plat::FileDialogRequest::Save : plat::FileDialogRequest::Open;
    r.title = create ? "Create Project" : "Open Project";
    r.filters = {{"vek12 - project (*.m12)", "*.m12"}};
    r.default_ext = "m12";
    // Starts in the workspace's folder, or in the initial folder when there is no workspace.
    r.initial_dir = p_.prj_workspace_dir() ? p_.prj_workspace_dir() : p_.initial_dir;
    r.must_exist = !create;
    r.overwrite_prompt = create;
    return r;
}

// Asks for a makefile and makes it the current path. With check set, a project already in the
// workspace is refused. On false the loaded project has not been touched.
bool CideShell::open_project_dialog(bool check) {
    auto chosen = dialogs_.file_dialog(project_request(false));
    if (!chosen) return false;
    // The list is searched with the canonical path, so another spelling of the same path is found
    // too.
    if (check && p_.prj_workspace_find_by_path(path_canonical_fwd(*chosen))) {
        p_.error_box("There is already a project with this Path in the Workspace");
        return false;
    }
    // Closed only once the choice is accepted, and before the new path is set, because closing
    // clears the path.
    if (loaded_) prj_close_project();
    p_.prj_set_project_path(chosen->c_str());
    return true;
}

bool CideShell::create_project_dialog() {
    auto chosen = dialogs_.file_dialog(project_request(true));
    if (!chosen || !p_.prj_check_project_name(*chosen)) return false;
    // The makefile can end up in a different place from the path typed, so the checks below use
    // this result.
    const std::string mf = prj_new_project_makefile(*chosen);
    if (p_.prj_workspace_find_by_path(mf)) {
        p_.error_box("There is already a project with this Path in the Workspace");
        return false;
    }
    // the dialog asked about the path typed, not about the makefile in the project's own folder
    std::error_code ec;
    if (mf != path_canonical_fwd(*chosen) && fs::exists(mf, ec) &&
        dialogs_.message_box(box_title, mf + " already exists.\nDo you want to replace it?",
                             plat::BoxIcon::Warning, plat::BoxButtons::YesNo) != plat::kAnswerYes)
        return false;
    // The last point at which the user could back out is passed; from here the previous project is
    // closed.
    if (loaded_) prj_close_project();
    p_.prj_set_project_path(mf.c_str());
    return true;
}

// Looks beside template_dir for folders named like it plus "_" and lets the user choose. Without
// such folders no question is asked and template_dir is used.
std::string CideShell::choose_template() {
    std::error_code ec;
    const fs::path plain(template_dir);
    const std::string prefix = plain.filename().string() + "_";
    std::vector<fs::path> others;
    for (const auto& e : fs::directory_iterator(plain.parent_path(), ec))
        if (e.is_directory(ec) && e.path().filename().string().rfind(prefix, 0) == 0)
            others.push_back(e.path());
    if (others.empty()) return template_dir;
    // Folder iteration has no defined order; sorting keeps the choices in a steady order.
    std::sort(others.begin(), others.end());
    plat::ChoiceRequest r;
    r.name = "TEMPLATESELECT";
    r.title = "New Project";
    r.text = "Which program should the new project start with?";
    r.choices.push_back({"First program", 0});
    for (size_t i = 0; i < others.size(); ++i) {
        // "vek12_timer_interrupt": "Timer interrupt"
        std::string label = others[i].filename().string().substr(prefix.size());
        for (char& c : label)
            if (c == '_') c = ' ';
        if (!label.empty()) label[0] = static_cast<char>(std::toupper(label[0]));
        // Answer 0 is the plain template, so folder i gets i + 1 and is found again below at
        // answer - 1.
        r.choices.push_back({label, static_cast<int>(i) + 1});
    }
    r.default_answer = 0;
    r.escape_answer = 0;
    const int answer = dialogs_.choice_dialog(r);
    // Any answer outside the list, escape included, falls back to the plain template.
    return answer >= 1 && answer <= static_cast<int>(others.size())
               ? others[static_cast<size_t>(answer) - 1].string()
               : template_dir;
}

// Copies the template's files into the project folder and adds them to the project. Subfolders are
// not copied.
void CideShell::add_template_files() {
    std::error_code ec;
    if (template_dir.empty() || !fs::is_directory(template_dir, ec)) return;
    const std::string from = choose_template();
    for (const auto& e : fs::directory_iterator(from, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const fs::path to = fs::path(p_.project_dir()) / e.path().filename();
        // A file already in the project folder is kept as it is and still added to the project.
        if (!fs::exists(to, ec)) fs::copy_file(e.path(), to, ec);
        // A failed copy is passed over, and a file the project already lists is not added twice.
        if (!ec && !p_.prj_find_file_by_path(to.string())) p_.prj_add_file(to.string(), "", 1);
    }
}

// Creates a project from dialogs to an active, saved workspace entry and returns 1, or 0 when it
// was given up. The new makefile is written first and then read back through
// prj_activate_project(), so a new project is loaded in the same way as an existing one.
int CideShell::prj_new_project() {
    if (!ws_open_) {
        if (dialogs_.message_box(box_title, "There is no active workspace, create one ?",
                                 plat::BoxIcon::Question,
                                 plat::BoxButtons::YesNo) != plat::kAnswerYes)
            return 0;
        prj_create_workspace();
        // without a workspace there is nowhere to keep the project
        if (!ws_open_) return 0;
    }
    // create_project_dialog() closes the loaded project, so its name is kept here to bring it back
    // if creation ends early.
    const std::string previous = loaded_ ? p_.project_name() : std::string();
    if (!create_project_dialog()) return 0;
    host_.output_clear();
    int type = kExecutable;
    int r = host_.type_select(type);
    int ok = 0;
    bool pending = false;
    // A negative result means that the dialog could not be shown. Any other answer of the type box
    // goes on to the settings, whose result then decides.
    if (r >= 0) {
        // The model still holds the former project's files and settings, so they are cleared
        // before the defaults for the chosen type are put in.
        p_.prj_free_files();
        p_.prj_config_clear(p_.templ);
        p_.prj_config_clear(p_.debug);
        p_.prj_config_clear(p_.final_cfg);
        p_.prj_config_init_defaults(type);
        p_.prj_set_active_config(kDebug);
        p_.chosen_config = kDebug;
        p_.breakpoints.clear();
        ProjectSettingsModel m(p_);
        m.open();
        r = host_.project_settings(m);
        // The rebuild request goes into a local and is dropped, unlike in prj_settings(), where it
        // reaches the build.
        if (r == 1) m.ok(pending);
    }
    if (r < 0) p_.error_box("Can't create Dialog box");
    if (r == 1) {
        std::error_code ec;
        fs::create_directories(p_.project_dir(), ec);
        // Zero means success here, unlike the makefile write below, where zero means failure.
        if (p_.prj_create_output_dirs() == 0) {
            p_.prj_set_startup_file(p_.debug.use_startup);
            if (type == kExecutable) add_template_files();
            if (!p_.prj_write_makefile()) {
                p_.error_box("Failed writing project makefile");
            } else {
                host_.update_title();
                loaded_ = true;
                host_.update_menus();
                if (!p_.prj_workspace_add_project(p_.project_makefile())) return 0;
                const std::string name = p_.project_name();
                // When an existing project was replaced, its node is emptied and used again
                // instead of adding a second one of that name.
                if (TreeItem* n = tree_.prj_tree_find_project(name))
                    tree_.prj_tree_clear_files(*n);
                else
                    tree_.prj_tree_add_project(name);
                prj_activate_project(name.c_str());
                ++count_;
                tree_.prj_tree_update_root(p_, count_);
                host_.update_menus();
                p_.prj_write_workspace();
                ok = 1;
            }
        }
    }
    if (!ok) {
        loaded_ = false;
        p_.prj_set_project_path(nullptr);
        // Loads the former project again by its name in the workspace.
        if (!previous.empty()) prj_activate_project(previous.c_str());
    }
    return ok;
}

void CideShell::prj_insert_project() {
    // On success the dialog has closed the former project and set the new path, which
    // project_makefile() then returns.
    if (open_project_dialog(true)) {
        if (p_.prj_workspace_add_project(p_.project_makefile())) {
            const std::string name = p_.project_name();
            // The node must exist first, since prj_activate_project() gives up on a project
            // without one.
            tree_.prj_tree_add_project(name);
            prj_activate_project(name.c_str());
            ++count_;
            tree_.prj_tree_update_root(p_, count_);
        }
    }
    host_.update_menus();
    if (loaded_) {
        p_.prj_set_active_config(p_.chosen_config);
        p_.prj_enter_object_dir();
    }
    // Reached after a cancelled dialog too, so the workspace file is written again in that case as
    // well.
    if (ws_open_) p_.prj_write_workspace();
}

// Loads the makefile at path, or asks for one when path is null, and returns 1 on success. It does
// not touch the tree; prj_activate_project() fills the node afterwards.
int CideShell::prj_load_project(const char* path) {
    if (!path && !open_project_dialog(false)) return 0;
    if (path) p_.prj_set_project_path(path);
    host_.terminal_defaults();
    host_.output_clear();
    // Emptied before the read, so that the new project's files do not join those of the former
    // one.
    p_.prj_free_files();
    if (!p_.prj_read_makefile()) {
        p_.error_box("Can't read project makefile");
        return 0;
    }
    loaded_ = true;
    host_.update_menus();
    p_.prj_set_active_config(p_.chosen_config);
    // These are the breakpoints prj_close_project() put into the project before its makefile was
    // written.
    host_.restore_breakpoints(p_.breakpoints);
    // the "##OF" files were opened by the read; while the workspace's projects are read one
    // after the other nothing was opened and the makefile stays as it is
    if (!p_.reading_workspace) write_makefile_with_open_files();
    p_.prj_enter_object_dir();
    host_.update_title();
    // files gone from the disk stay listed (shown as missing) until the user removes them
    for (const auto& m : p_.missing_files())
        host_.status(kit::format("File '%s' can't be opened", kit::path_file_name(m).c_str()));
    return 1;
}

// Makes a project active by its name in the workspace; a name not found there is taken as a
// makefile path. Returns 0 when the project has no tree node or cannot be loaded.
int CideShell::prj_activate_project(const char* name) {
    host_.end_debug_session();
    std::string mf;
    std::string wanted = name ? name : "";
    if (const WorkspaceProject* w = p_.prj_workspace_find_by_name(wanted))
        mf = w->makefile;
    else if (name)
        mf = wanted;
    else
        return 0;
    // Set before the lookup, because the node is searched by the current project's name.
    p_.prj_set_project_path(mf.c_str());
    TreeItem* node = tree_.prj_tree_find_project(p_.project_name());
    if (!node) return 0;
    if (!prj_load_project(mf.c_str())) return 0;
    tree_.prj_tree_fill_project(*node, p_);
    tree_.prj_tree_mark_active(0, p_);
    host_.update_menus();
    p_.prj_set_active_config(p_.chosen_config);
    p_.prj_enter_object_dir();
    host_.update_title();
    return 1;
}

void CideShell::prj_close_project() {
    // the program being debugged belongs to the project
    host_.end_debug_session();
    // Skipped while a workspace is being read, when nothing was changed and the host's breakpoints
    // are not this project's.
    if (!p_.reading_workspace && loaded_) {
        p_.breakpoints = host_.breakpoints();
        p_.prj_set_active_config(kDebug);
        // Must run before the documents are closed, because the makefile lists the ones open at
        // this moment.
        if (!write_makefile_with_open_files())
            p_.error_box("Failed writing '" + p_.project_makefile() + "'");
    }
    host_.close_all_documents();
    tree_.prj_tree_mark_active(-1, p_);
    p_.prj_set_project_path(nullptr);
    host_.update_title();
    loaded_ = false;
    host_.update_menus();
    host_.output_clear();
    // They were copied into the project above; clearing them keeps them from showing up in the
    // next project.
    host_.clear_breakpoints();
}

void CideShell::prj_select_active_project() {
    ProjectSelectModel m = ProjectSelectModel::from(p_);
    // Anything but an accepted, valid selection leaves the current project open.
    if (host_.project_select(m) != 1 || m.selected < 0 ||
        m.selected >= static_cast<int>(m.names.size()))
        return;
    const std::string name = m.names[static_cast<size_t>(m.selected)];
    // The user can still cancel here, before anything has been closed.
    if (loaded_ && !host_.ask_close_questions()) return;
    if (loaded_) prj_close_project();
    prj_activate_project(name.c_str());
}

// Switches between Debug and Final; other kinds are ignored, as is a call without a project.
void CideShell::prj_select_configuration(int kind) {
    if ((kind != kDebug && kind != kFinal) || !loaded_) return;
    // chosen_config is what loading goes back to, while the active configuration can change for a
    // moment, as in prj_close_project().
    p_.chosen_config = kind;
    p_.prj_set_active_config(kind);
    tree_.prj_tree_mark_active(0, p_);
    p_.prj_enter_object_dir();
    p_.prj_write_makefile();
    host_.update_menus();
    host_.update_title();
}

void CideShell::prj_insert_files() {
    if (!loaded_) return;
    plat::FileDialogRequest r;
    r.kind = plat::FileDialogRequest::Open;
    r.title = "Add File(s) to Project";
    r.filters = Project::prj_source_filter();
    r.must_exist = true;
    r.initial_dir = p_.project_dir();
    const std::vector<std::string> chosen = dialogs_.file_dialog_files(r);
    if (chosen.empty()) return;
    for (const std::string& f : chosen) p_.prj_add_file(f, "", 1);
    // The next file dialog can start from the folder of the first chosen file.
    if (p_.ide_paths) p_.ide_paths->dialog_dir = kit::path_dir_name(chosen.front());
    write_makefile_or_box("Failed writing '%s'");
    tree_.prj_tree_refresh_active(p_);
}

void CideShell::prj_settings() {
    if (!loaded_) return;
    ProjectSettingsModel m(p_);
    m.open();
    if (host_.project_settings(m) != 1) {
        m.cancel(build_.pending_rebuild);
        // Settings that reached the project while the dialog was open are replaced by the saved
        // ones.
        p_.prj_read_makefile();
    } else {
        m.ok(build_.pending_rebuild);
        // The startup choice can change the file list, so it is applied before the makefile is
        // written.
        p_.prj_set_startup_file(p_.active().use_startup);
        write_makefile_or_box("Failed writing '%s'");
    }
    tree_.prj_tree_refresh_active(p_);
    host_.update_menus();
}

// Returns the result of the makefile write, so it gives 0 without a project even when the
// workspace was saved.
int CideShell::prj_save_all() {
    if (ws_open_) p_.prj_write_workspace();
    return loaded_ ? p_.prj_write_makefile() : 0;
}

void CideShell::prj_shutdown() {
    // Covers a project loaded without a workspace, which the next line would not close.
    if (loaded_) prj_close_project();
    if (ws_open_) prj_close_workspace();
}

// ---- Find in Files, properties

void CideShell::prj_find_in_files() {
    // the search starts in the open project's folder
    std::error_code ec;
    // This folder is used only when the folder history has no current entry.
    fif_.prepare_dialog(loaded_ ? p_.project_dir() : fs::current_path(ec).string());
    if (host_.find_in_files_dialog(fif_) != 1) return;
    host_.output_clear();
    // Set before the menus are updated, so that Stop becomes available and Find in Files is
    // disabled during the search.
    fif_.running = true;
    host_.update_menus();
    kit::MessageSink& out = p_.out();
    prj_find_in_files_run(
        fif_, out,
        [this](const std::vector<std::string>& a, std::string& o) { return host_.grep(a, o); },
        [this] { host_.pump(); });
    // Cleared after a cancelled search too, as the run returns normally in both cases.
    fif_.running = false;
    host_.update_menus();
}

void CideShell::prj_show_file_properties(const std::string& path) {
    FileProperties fp;
    std::string error;
    if (!prj_file_properties(p_, path, fp, error)) {
        p_.error_box(error);
        return;
    }
    host_.file_properties(fp);
}

// ---- commands

bool CideShell::on_command(int id, std::intptr_t) {
    using namespace cmd;
    // True means that the id was recognised, even if nothing was done for lack of a project; false
    // leaves it to the caller.
    switch (id) {
        case kNewWorkspace:
            prj_create_workspace();
            return true;
        case kOpenWorkspace:
            prj_open_workspace();
            return true;
        case kCloseWorkspace:
            prj_close_workspace();
            return true;
        case kConfigDebug:
            prj_select_configuration(kDebug);
            return true;
        case kConfigFinal:
            prj_select_configuration(kFinal);
            return true;
        case kFindInFiles:
            // The search handles events between files, so this command can arrive while one is
            // running; a second search would reset the shared count and stop flag.
            if (!fif_.running) prj_find_in_files();
            return true;
        case kStopSearch:
            // Only sets the flag. The search sees it before the next file, so a grep already
            // running finishes first.
            fif_.stop = true;
            return true;
        case kBuild:
        case kBuildAll:
        case kClean:
            if (loaded_) {
                if (id == kBuild) build_.prj_build();
                if (id == kBuildAll) build_.prj_build_all();
                if (id == kClean) build_.prj_clean();
            }
            return true;
        case kUpdateDependencies:
            if (loaded_) build_.prj_update_dependencies();
            return true;
        case kNewProject:
            prj_new_project();
            return true;
        case kInsertProject:
            prj_insert_project();
            return true;
        case kCloseProject:
            if (loaded_) prj_close_project();
            return true;
        case kSettings:
            prj_settings();
            return true;
        case kInsertFiles:
            prj_insert_files();
            return true;
        case kSetActiveProject:
            prj_select_active_project();
            return true;
        case kViewProjectManager:
            host_.show_project_manager(true);
            return true;
        default:
            return false;
    }
}

// Carries out a popup entry on the tree item it was opened for. The file cases need the project's
// own entry, found by the item's text, and most do nothing when it is null.
void CideShell::on_popup(int id, TreeItem& item) {
    ProjectFileEntry* e =
        item.image == TreeImage::File ? p_.prj_find_file_by_name(item.text) : nullptr;
    switch (id) {
        case kPopupWsProperties:
            prj_show_file_properties(p_.workspace_file());
            return;
        case kPopupSetActive: {
            // Copied because closing the project changes the tree that the item belongs to.
            const std::string name = item.text;
            if (loaded_ && !host_.ask_close_questions()) return;
            if (loaded_) prj_close_project();
            prj_activate_project(name.c_str());
            return;
        }
        case kPopupRemoveProject: {
            // Copied because the node holding this text is removed below while the name is in use.
            const std::string name = item.text;
            if (p_.prj_workspace_remove_project(name)) {
                tree_.prj_tree_remove_project(name);
                // Stays in step with the list: a project that was not removed is not counted off.
                --count_;
                tree_.prj_tree_update_root(p_, count_);
                p_.prj_write_workspace();
            }
            return;
        }
        case kPopupPrjProperties:
            prj_show_file_properties(p_.project_makefile());
            return;
        case kPopupEdit:
            // A file the project does not know is opened by the path kept in the tree.
            host_.open_document(e ? e->path : item.path);
            return;
        case kPopupMakeFile:
            if (e && loaded_) build_.prj_make_file(e->path.c_str());
            return;
        case kPopupRemoveFile:
            if (e) {
                // e points to the entry being removed and must not be used after this call.
                p_.prj_remove_file(e->path);
                write_makefile_or_box("Failed writing '%s'");
                p_.prj_write_workspace();
                tree_.prj_tree_refresh_active(p_);
            }
            return;
        case kPopupFileProperties:
            if (e) prj_show_file_properties(e->path);
            return;
        case kPopupFileSettings:
            if (e) {
                int type = ide::ide_doc_type(item.text);
                // Only assembler and C files have settings of their own.
                if (type != ide::kDocAsm && type != ide::kDocC) return;
                FileSettingsModel m = FileSettingsModel::from(*e);
                // Kept for comparison, so that pressing OK without a change does not cost a
                // recompile.
                const FileSettingsModel before = m;
                if (host_.file_settings(type, m) == 1) {
                    m.apply(*e);
                    write_makefile_or_box("Failed writing '%s'");
                    // the file is made again with its new options at the next build
                    if (m.use_project != before.use_project || m.options != before.options)
                        for (const ProjectConfig* c : {&p_.debug, &p_.final_cfg}) {
                            std::error_code ec;
                            // The object is deleted for Debug and Final alike, since the options
                            // apply to both. A file that was never built just sets ec, which is
                            // ignored.
                            fs::remove(fs::path(p_.project_dir()) / c->object_dir /
                                           Project::prj_object_name(e->path),
                                       ec);
                        }
                }
            }
            return;
        default:
            // Ids without a case here are ordinary commands that the popup shares with the menus.
            on_command(id);
    }
}

}  // namespace cide

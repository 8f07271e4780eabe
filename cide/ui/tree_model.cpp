/*
 * Builds and edits the item tree behind a project view and works out the right-click menu for an
 * item in it. The root owns the project nodes, a project node owns its group nodes, and a file
 * goes into the group picked by prj_tree_group_of; parent pointers lead back up without owning.
 * Edits end in changed(), which calls on_change if one is set. A refresh empties the active
 * project's node, refills it from the Project's list and then sets bold, expansion and the
 * configuration note. prj_tree_popup leaves the tree as it is and takes its choices from the
 * Project.
 */
#include "cide/ui/tree_model.h"

#include <algorithm>
#include <filesystem>

#include "cide/project.h"
#include "cide/ui/commands.h"
#include "ide/file_types.h"
#include "util/sink.h"

namespace cide {

// The result indexes both kGroupNames and a project node's children, so the numbers here must keep
// the order of that array.
int prj_tree_group_of(std::string_view file_name) {
    switch (ide::ide_doc_type(file_name)) {
        case ide::kDocAsm:
            return 0;
        case ide::kDocC:
            return 1;
        case ide::kDocHeader:
            return 2;
        case ide::kDocAdaBody:
        case ide::kDocAdaSpec:
            return -1;
        default:
            return 3;
    }
}

// Replacing the root frees every node below it, so TreeItem pointers taken earlier are dead
// afterwards. No change is reported here; the caller does that.
void ProjectTree::reset() {
    root_ = std::make_unique<TreeItem>();
    root_->text = "No Workspace";
}

void ProjectTree::prj_tree_update_root(const Project& p, int project_count) {
    if (!p.workspace_file().empty()) {
        // With a workspace open just the text changes and the project nodes stay. A workspace
        // "lab" with two projects reads "Workspace 'lab': 2 project(s)".
        root_->text =
            kit::format("Workspace '%s': %d project(s)", p.workspace_name().c_str(), project_count);
    } else {
        reset();
    }
    changed();
}

TreeItem* ProjectTree::prj_tree_add_project(const std::string& name) {
    auto node = std::make_unique<TreeItem>();
    node->image = TreeImage::Project;
    node->text = name;
    node->parent = root_.get();
    for (const char* g : kGroupNames) {
        auto group = std::make_unique<TreeItem>();
        group->image = TreeImage::Group;
        group->text = g;
        group->parent = node.get();
        node->children.push_back(std::move(group));
    }
    // The vector holds pointers, so the returned node keeps its address when later projects make
    // the vector grow.
    root_->children.push_back(std::move(node));
    root_->expanded = true;
    changed();
    return root_->children.back().get();
}

TreeItem* ProjectTree::prj_tree_find_project(std::string_view name) {
    for (auto& c : root_->children)
        if (c->text == name) return c.get();
    return nullptr;
}

void ProjectTree::prj_tree_add_file(const std::string& name, const std::string& path,
                                    TreeItem& node, bool missing) {
    int g = prj_tree_group_of(name);
    // Group and file items, and the root unless it has exactly four children, fail the size test,
    // so the index below cannot run past the groups.
    if (g < 0 || node.children.size() != 4) return;
    TreeItem& group = *node.children[static_cast<size_t>(g)];
    auto item = std::make_unique<TreeItem>();
    item->image = TreeImage::File;
    item->text = name;
    item->path = path;
    item->missing = missing;
    item->parent = &group;
    // Keeps the group sorted, with an equal name placed after those already there. The comparison
    // is by character code: "Z.c" comes before "a.c".
    auto at = std::upper_bound(
        group.children.begin(), group.children.end(), name,
        [](const std::string& n, const std::unique_ptr<TreeItem>& i) { return n < i->text; });
    group.children.insert(at, std::move(item));
    changed();
}

void ProjectTree::prj_tree_clear_files(TreeItem& node) {
    for (auto& g : node.children) g->children.clear();
    changed();
}

void ProjectTree::prj_tree_remove_project(const std::string& name) {
    auto& c = root_->children;
    c.erase(std::remove_if(c.begin(), c.end(), [&](const auto& i) { return i->text == name; }),
            c.end());
    changed();
}

void ProjectTree::prj_tree_fill_project(TreeItem& node, Project& p) {
    // Emptying first prevents doubled entries. The view is told once for this and once per file
    // added, so three C files mean four calls of on_change.
    prj_tree_clear_files(node);
    const auto& missing = p.missing_files();
    for (ProjectFileEntry* e : p.files()) {
        std::error_code ec;
        // With the error code, exists() reports failure without throwing, and a path that cannot
        // be checked counts as gone. A file on disk is still marked when the project lists it as
        // missing.
        bool gone = !std::filesystem::exists(e->path, ec) ||
                    std::find(missing.begin(), missing.end(), e->path) != missing.end();
        prj_tree_add_file(e->file_name, e->path, node, gone);
    }
}

void ProjectTree::prj_tree_refresh_active(Project& p) {
    if (TreeItem* n = prj_tree_find_project(p.project_name())) {
        prj_tree_fill_project(*n, p);
        prj_tree_mark_active(0, p);
    }
}

void ProjectTree::prj_tree_mark_project(TreeItem& node, bool on) {
    node.bold = on;
    node.expanded = on;
    for (auto& g : node.children) g->expanded = on;
    changed();
}

void ProjectTree::prj_tree_mark_active(int which, const Project& p, TreeItem* selected) {
    // All nodes are unmarked first, so at most one project is left bold, expanded and with a note.
    for (auto& c : root_->children) {
        c->note.clear();
        prj_tree_mark_project(*c, false);
    }
    TreeItem* active = nullptr;
    // When which is above 0 but the selected item is no project, neither branch applies and
    // nothing is marked.
    if (which > 0 && selected && selected->image == TreeImage::Project)
        active = selected;
    else if (which == 0 && !p.project_name().empty())
        active = prj_tree_find_project(p.project_name());
    if (active == nullptr) return;
    active->note = p.prj_active_config() == kFinal ? "Final" : "Debug";
    prj_tree_mark_project(*active, true);
}

std::vector<PopupItem> prj_tree_popup(const TreeItem& item, Project& p, bool workspace_open) {
    using namespace cmd;
    std::vector<PopupItem> m;
    const PopupItem sep;
    switch (item.image) {
        case TreeImage::Workspace:
            if (workspace_open)
                m = {{"Properties", kPopupWsProperties},   sep,
                     {"Close Workspace", kCloseWorkspace}, sep,
                     {"Insert New Project", kNewProject},  {"Insert Project", kInsertProject}};
            else
                m = {{"Create New Workspace", kNewWorkspace}, {"Open Workspace", kOpenWorkspace}};
            break;
        case TreeImage::Project: {
            const WorkspaceProject* wp = p.prj_workspace_find_by_name(item.text);
            if (!wp) break;
            // The makefile path decides which project is active, not its name; other projects get
            // the short menu.
            if (wp->makefile != p.project_makefile()) {
                m = {{"Set as Active Project", kPopupSetActive},
                     sep,
                     {"Remove Project from Workspace", kPopupRemoveProject}};
                break;
            }
            // Entries that open a submenu carry -1, since 0 would make them separators.
            PopupItem debug{"&Debug", -1};
            PopupItem source{"&Source Level", -1};
            source.sub = {{"&Run Simulator", kRunSimulator},
                          {"&Select Simulator Configuration", kSelectSimConfig},
                          {"&Edit Simulator Configuration", kEditSimConfig},
                          {"&Clear Simulator Configuration", kClearSimConfig}};
            PopupItem com{"&Open Terminal", -1};
            // Relies on eight consecutive command numbers: i = 0 gives COM1 with kCom1, i = 7
            // gives COM8 with kCom1 + 7.
            for (int i = 0; i < 8; ++i)
                com.sub.push_back({kit::format("COM&%d", i + 1), kCom1 + i});
            debug.sub = {source, sep, {"&Machine Level", kMachineLevel}, sep, com};
            PopupItem conf{"&Configuration", -1};
            // The configuration in force is greyed out: while Debug is active, its own entry is
            // disabled and Final can be chosen.
            conf.sub = {{"&Debug", kConfigDebug, p.prj_active_config() != kDebug},
                        {"&Final", kConfigFinal, p.prj_active_config() == kDebug}};
            m = {{"Build", kBuild},
                 {"Build All", kBuildAll},
                 {"Clean", kClean},
                 sep,
                 debug,
                 sep,
                 conf,
                 sep,
                 {"Insert Files into Project", kInsertFiles},
                 sep,
                 {"Close Active Project", kCloseProject},
                 sep,
                 {"Settings", kSettings},
                 {"Properties", kPopupPrjProperties}};
            break;
        }
        case TreeImage::File:
            m = {{"Edit", kPopupEdit}};
            // A file the project does not know by name keeps the Edit entry alone.
            if (p.prj_find_file_by_name(item.text)) {
                m.insert(m.end(), {sep,
                                   {"Make", kPopupMakeFile},
                                   sep,
                                   {"Remove File from Project", kPopupRemoveFile},
                                   sep,
                                   {"Properties", kPopupFileProperties},
                                   {"Settings", kPopupFileSettings}});
            }
            break;
        case TreeImage::Group:
            break;
    }
    return m;
}

}  // namespace cide

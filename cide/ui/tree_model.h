// The Project Manager's tree without its view: the workspace root, a node per project with its
// four file groups, and the files of the active project sorted by name in their groups.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cide {

class Project;

enum class TreeImage { Workspace = 0, Project = 1, Group = 2, File = 3 };

struct TreeItem {
    TreeImage image = TreeImage::Workspace;
    std::string text;
    std::string path;  // file items: the full path
    bool bold = false;
    bool expanded = false;
    bool missing = false;  // a listed file that is not on disk
    std::string note;      // shown after the text: the active project's configuration
    TreeItem* parent = nullptr;
    std::vector<std::unique_ptr<TreeItem>> children;
};

inline constexpr const char* kGroupNames[4] = {"Source Files (asm)", "Source Files (C)",
                                               "Header Files", "Others"};
// The group index of a file, -1 for files that get no item.
int prj_tree_group_of(std::string_view file_name);

class ProjectTree {
  public:
    ProjectTree() { reset(); }
    TreeItem& root() { return *root_; }
    const TreeItem& root() const { return *root_; }

    // prj_tree_update_root: the root text from the workspace, or a fresh "No Workspace" tree.
    void prj_tree_update_root(const Project& p, int project_count);
    TreeItem* prj_tree_add_project(const std::string& name);
    TreeItem* prj_tree_find_project(std::string_view name);
    void prj_tree_add_file(const std::string& name, const std::string& path, TreeItem& node,
                           bool missing = false);
    void prj_tree_clear_files(TreeItem& node);
    void prj_tree_remove_project(const std::string& name);
    // The node's files from the active project's list, in order.
    void prj_tree_fill_project(TreeItem& node, Project& p);
    void prj_tree_refresh_active(Project& p);
    void prj_tree_mark_project(TreeItem& node, bool on);
    // which > 0 marks `selected`, 0 the active project's node, < 0 none.
    void prj_tree_mark_active(int which, const Project& p, TreeItem* selected = nullptr);

    // Called after every change (the view rebuilds).
    std::function<void()> on_change;

  private:
    void reset();
    void changed() {
        if (on_change) on_change();
    }
    std::unique_ptr<TreeItem> root_;
};

// One popup entry: its text and the command it stands for; id 0 is a separator; a submenu has
// its items below.
struct PopupItem {
    PopupItem() = default;
    PopupItem(std::string t, int i, bool on = true) : text(std::move(t)), id(i), enabled(on) {}
    std::string text;
    int id = 0;
    bool enabled = true;
    std::vector<PopupItem> sub;
};

// The popup of a right click on `item`; empty for groups and unknown projects. Commands of the
// shell's own popup actions are the numbers below, the others are frame commands.
inline constexpr int kPopupWsProperties = 1, kPopupSetActive = 2, kPopupRemoveProject = 3,
                     kPopupPrjProperties = 4, kPopupEdit = 5, kPopupMakeFile = 6,
                     kPopupRemoveFile = 7, kPopupFileProperties = 8, kPopupFileSettings = 9;
std::vector<PopupItem> prj_tree_popup(const TreeItem& item, Project& p, bool workspace_open);

}  // namespace cide

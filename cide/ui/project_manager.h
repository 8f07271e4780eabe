// The Project Manager: a docked tree over the shell's tree model, with the popups of its
// node kinds and a double click that opens a file.
#pragma once

#include <QDockWidget>

#include "cide/ui/tree_model.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace cide {

class CideShell;

class ProjectManager : public QDockWidget {
    Q_OBJECT
  public:
    ProjectManager(QWidget* frame, CideShell& shell);
    QTreeWidget* tree() const { return tree_; }
    // Rebuilds the view from the model.
    void refresh();
    // The model item of a view row.
    TreeItem* item_of(QTreeWidgetItem* w) const;
    QTreeWidgetItem* row_of(const TreeItem* item) const;
    // The popup entries a right click on the item shows, and carrying out one of them.
    std::vector<PopupItem> popup_for(TreeItem& item) const;
    void choose(int id, TreeItem& item);
    // Frame commands chosen in a popup go here.
    std::function<void(int)> frame_command;
    // Double click on a file item.
    std::function<void(const std::string&)> open_file;
    // Set while a dialog is open: clicks are ignored.
    bool ignore_clicks = false;

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void context_menu(const QPoint& pos);
    CideShell& shell_;
    QTreeWidget* tree_;
};

}  // namespace cide

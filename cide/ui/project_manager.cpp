/*
 * Shows the shell's tree model as rows in a dock window and turns clicks into commands. The view
 * is never edited on its own: a model change calls refresh(), which throws the rows away and
 * builds them again. Every row carries the address of its model item, and item_of() and row_of()
 * use it to cross between the two sides. A right click goes from context_menu() through
 * popup_for() to choose(), which hands the chosen id to the shell or to the frame.
 */
#include "cide/ui/project_manager.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTreeWidget>

#include "cide/ui/shell.h"

namespace cide {

namespace {

// The four 16-pixel pictures: workspace, project, group, file.
QIcon tree_icon(TreeImage image) {
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents, so it is cleared before painting. The default pen draws
    // one pixel past width and height: drawRect(1, 3, 13, 10) reaches x 14 and y 13 and still
    // fits.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    switch (image) {
        case TreeImage::Workspace:
            p.setBrush(QColor(70, 110, 180));
            p.drawRect(1, 3, 13, 10);
            p.setBrush(Qt::white);
            p.drawRect(3, 5, 9, 6);
            break;
        case TreeImage::Project:
            p.setBrush(QColor(200, 60, 60));
            p.drawRect(2, 2, 11, 11);
            p.drawLine(5, 6, 10, 6);
            p.drawLine(5, 9, 10, 9);
            break;
        case TreeImage::Group:
            p.setBrush(QColor(230, 190, 60));
            p.drawRect(1, 4, 14, 9);
            p.drawRect(1, 2, 6, 2);
            break;
        case TreeImage::File:
            p.setBrush(Qt::white);
            p.drawRect(3, 1, 10, 14);
            p.drawLine(5, 5, 11, 5);
            p.drawLine(5, 8, 11, 8);
            p.drawLine(5, 11, 9, 11);
            break;
    }
    return QIcon(pm);
}

// Adds a row for each child of the item and then descends, so the rows keep the model's order and
// nesting.
void add_rows(QTreeWidgetItem* parent, TreeItem& item) {
    for (auto& c : item.children) {
        auto* w = new QTreeWidgetItem(parent);
        // A missing file with a note reads "main.c (missing) - note"; the model's own text stays
        // unchanged, which matters because the shell looks files up by it.
        std::string text = c->missing ? c->text + " (missing)" : c->text;
        if (!c->note.empty()) text += " - " + c->note;
        w->setText(0, QString::fromStdString(text));
        w->setIcon(0, tree_icon(c->image));
        // The row borrows the item and does not own it, so it must not be used after the model has
        // dropped that item.
        w->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(c.get())));
        if (c->bold) {
            QFont f = w->font(0);
            f.setBold(true);
            w->setFont(0, f);
        }
        if (c->missing) w->setForeground(0, Qt::gray);
        // A project shows its expander even when empty, an empty group shows none, and files keep
        // Qt's default.
        if (c->image != TreeImage::File)
            w->setChildIndicatorPolicy(c->image == TreeImage::Group && c->children.empty()
                                           ? QTreeWidgetItem::DontShowIndicator
                                           : QTreeWidgetItem::ShowIndicator);
        add_rows(w, *c);
        // The rebuild has dropped the view's own expansion state, so it is taken from the model.
        w->setExpanded(c->expanded);
    }
}

}  // namespace

ProjectManager::ProjectManager(QWidget* frame, CideShell& shell)
    : QDockWidget("Project Manager", frame), shell_(shell) {
    setObjectName("ProjectManager");
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("1008");
    tree_->header()->hide();
    tree_->setRootIsDecorated(true);
    // Without this policy Qt does not emit customContextMenuRequested.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setExpandsOnDoubleClick(true);
    setWidget(tree_);
    setMinimumWidth(200);
    connect(tree_, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { context_menu(pos); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* w, int) {
        if (ignore_clicks) return;
        TreeItem* it = item_of(w);
        if (it && it->image == TreeImage::File && !it->path.empty() && open_file)
            open_file(it->path);
    });
    // Set before the first fill; from here on the model's change callback rebuilds the rows.
    shell_.tree().on_change = [this] { refresh(); };
    refresh();
}

void ProjectManager::refresh() {
    // Deletes the rows, so a QTreeWidgetItem pointer kept from before a refresh is invalid.
    tree_->clear();
    TreeItem& root = shell_.tree().root();
    auto* r = new QTreeWidgetItem(tree_);
    r->setText(0, QString::fromStdString(root.text));
    r->setIcon(0, tree_icon(TreeImage::Workspace));
    r->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&root)));
    r->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    add_rows(r, root);
    r->setExpanded(root.expanded);
}

// A null row gives a null item, which is how a click on the empty area is recognised.
TreeItem* ProjectManager::item_of(QTreeWidgetItem* w) const {
    return w ? reinterpret_cast<TreeItem*>(w->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* ProjectManager::row_of(const TreeItem* item) const {
    // Walks the rows one by one comparing addresses, so the cost grows with the tree; an item
    // without a row gives null.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (item_of(*it) == item) return *it;
    return nullptr;
}

std::vector<PopupItem> ProjectManager::popup_for(TreeItem& item) const {
    return prj_tree_popup(item, shell_.project(), shell_.prj_is_workspace_open());
}

void ProjectManager::choose(int id, TreeItem& item) {
    // Ids below 100 belong to the shell's popups and the others to the frame; zero and negative
    // ids do nothing.
    if (id <= 0) return;
    if (id < 100)
        shell_.on_popup(id, item);
    else if (frame_command)
        frame_command(id);
}

void ProjectManager::context_menu(const QPoint& pos) {
    if (ignore_clicks) return;
    QTreeWidgetItem* w = tree_->itemAt(pos);
    TreeItem* item = item_of(w);
    if (!item) return;
    tree_->setCurrentItem(w);
    tree_->scrollToItem(w);
    auto entries = popup_for(*item);
    if (entries.empty()) return;
    QMenu menu(this);
    // Held in a std::function so that the lambda can call itself for submenus; it captures itself
    // by reference and must not outlive this call.
    std::function<void(QMenu*, const std::vector<PopupItem>&)> fill =
        [&fill](QMenu* m, const std::vector<PopupItem>& items) {
            for (const auto& e : items) {
                // Tested first, so an entry with id 0 is a separator whatever else it holds. A
                // submenu's own id is not used.
                if (e.id == 0) {
                    m->addSeparator();
                } else if (!e.sub.empty()) {
                    fill(m->addMenu(QString::fromStdString(e.text)), e.sub);
                } else {
                    QAction* a = m->addAction(QString::fromStdString(e.text));
                    a->setData(e.id);
                    a->setEnabled(e.enabled);
                }
            }
        };
    fill(&menu, entries);
    // The position is relative to the viewport, not to the dock window, so it is mapped from
    // there. Dismissing the menu gives null.
    QAction* chosen = menu.exec(tree_->viewport()->mapToGlobal(pos));
    if (chosen) choose(chosen->data().toInt(), *item);
}

void ProjectManager::closeEvent(QCloseEvent* e) {
    // closing only hides the window
    e->ignore();
    // The rows stay in place and go on following the model while hidden.
    hide();
}

}  // namespace cide

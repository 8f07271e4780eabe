// The watch panes: "Global symbols" and "Auto symbols", each a two-column tree (name, value)
// inside a docking pane, over the debugger's WatchModel. Values are edited in place in the
// value column while the target is halted.
#pragma once

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include "sld/sld.h"
#include "sld/ui/watch_model.h"

class QComboBox;
class QPushButton;

namespace sldui {

class DockPane;

// The rows of one pane: the global or the local top-level watches with their children.
class WatchTreeModel final : public QAbstractItemModel, public sld::WatchListener {
  public:
    WatchTreeModel(sld::Debugger& d, bool local, QObject* parent = nullptr);
    ~WatchTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    sld::SldWatch* watch(const QModelIndex& index) const;
    QModelIndex index_of(const sld::SldWatch* w) const;
    bool local() const { return local_; }
    // Removes the children of a row (its collapse).
    void collapse(const QModelIndex& index);
    // Whether the value of the row may be edited now.
    bool editable_now(const QModelIndex& index) const;
    bool target_running() const;
    void remove_global(const QModelIndex& index);
    void set_format(const QModelIndex& index, int command);
    std::function<void()> rows_reset;  // after a reset: the view expands the expanded rows again

    // WatchListener
    void rows_changed(bool local) override;
    void values_changed() override;

  private:
    std::vector<sld::SldWatch*> children(const sld::SldWatch* w) const;
    void refresh_top();

    sld::Debugger& d_;
    bool local_;
    std::vector<sld::SldWatch*> top_;
    bool quiet_ = false;
};

// The in-place edit of a value: 40 characters, committed by Enter or focus loss.
class ValueDelegate final : public QStyledItemDelegate {
  public:
    static constexpr int kMaxChars = 40;
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // Closes an open edit without writing it.
    void cancel();
    QWidget* editor() const { return editor_; }

  private:
    mutable QWidget* editor_ = nullptr;
    bool cancelling_ = false;
};

// The column tree: name and value columns at half the width each, the value editable.
class ColumnTree final : public QTreeView {
  public:
    ColumnTree(WatchTreeModel* model, QWidget* parent);
    WatchTreeModel* watch_model() const { return model_; }
    ValueDelegate* delegate() const { return delegate_; }
    // Opens the edit of a row's value as a click on the value column does; false when refused.
    bool click_value(const QModelIndex& index);
    // The right-click menu's item that takes a global off the list (the formats follow it).
    static constexpr int kRemoveGlobal = 101;
    // The right-click menu of a row; `pick` chooses a command instead of a popup.
    std::vector<std::pair<int, QString>> row_menu(const QModelIndex& index, int pick = 0);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    bool viewportEvent(QEvent* e) override;

  private:
    void expand_expanded(const QModelIndex& parent);
    WatchTreeModel* model_;
    ValueDelegate* delegate_;
    bool restoring_ = false;
    bool sizing_ = false;
};

class WatchPane final : public QWidget {
  public:
    WatchPane(sld::Debugger& d, bool local, QWidget* parent = nullptr);
    ColumnTree* tree() const { return tree_; }
    DockPane* pane() const { return pane_; }
    QComboBox* combo() const { return combo_; }
    QPushButton* add_button() const { return add_; }
    // The "Add" button's action: the global named in the combo box.
    bool add_from_combo();
    // F1 in the pane: its help page.
    std::function<void()> show_help;

  protected:
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    sld::Debugger& d_;
    bool local_;
    DockPane* pane_ = nullptr;
    ColumnTree* tree_ = nullptr;
    QComboBox* combo_ = nullptr;
    QPushButton* add_ = nullptr;
};

}  // namespace sldui

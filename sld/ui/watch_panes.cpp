/*
 * Shows the debugger's local or global watches in a two-column tree with editable values.
 * WatchTreeModel stores the watch pointer in each index and asks the watch model to expand,
 * collapse or edit; changes come back through rows_changed and values_changed. ColumnTree handles
 * clicks, menus and column widths and reopens expanded rows after a reset, while ValueDelegate
 * owns the edit field's life. WatchPane puts these together and, for globals, adds the name box
 * and its button.
 */
#include "sld/ui/watch_panes.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

#include "sld/ui/dock_pane.h"
#include "sld/ui/watch_model.h"

namespace sldui {

namespace {

// The combo box refills its list each time it drops.
class GlobalCombo final : public QComboBox {
  public:
    GlobalCombo(sld::Debugger& d, QWidget* parent) : QComboBox(parent), d_(d) {}
    std::function<void()> double_clicked;  // in the edit field, or on an item of the list
    // Call this after setEditable(true), because a combo box that is not editable has no line edit
    // to filter.
    void watch_double_clicks() {
        lineEdit()->installEventFilter(this);
        view()->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick && double_clicked) {
            if (o == view()->viewport()) {
                const QModelIndex i =
                    view()->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
                // The item's text has to be in the edit field before double_clicked runs, as the
                // callback reads the name from there.
                if (i.isValid()) setEditText(i.data().toString());
                hidePopup();
            }
            double_clicked();
            return true;
        }
        return QComboBox::eventFilter(o, e);
    }
    void fill() {
        // Refilling the list disturbs the edit field, so a half-typed name is saved here and put
        // back at the end.
        const QString text = currentText();
        clear();
        QStringList names;
        for (const std::string& n : d_.watches().sld_global_combo_fill())
            names << QString::fromStdString(n);
        names.sort();
        addItems(names);
        setEditText(text);
    }
    void showPopup() override {
        fill();
        QComboBox::showPopup();
    }

  private:
    sld::Debugger& d_;
};

}  // namespace

// ---- model

WatchTreeModel::WatchTreeModel(sld::Debugger& d, bool local, QObject* parent)
    : QAbstractItemModel(parent), d_(d), local_(local) {
    refresh_top();
    d_.watches().add_listener(this);
}

// The watch model holds a plain pointer to this listener, so it must be withdrawn before the
// object goes.
WatchTreeModel::~WatchTreeModel() { d_.watches().remove_listener(this); }

void WatchTreeModel::refresh_top() {
    std::vector<sld::SldWatch*> now =
        local_ ? d_.watches().local_watches() : d_.watches().global_watches();
    if (local_) {
        // Locals are simply sorted by name on each refresh; the order kept below is for globals
        // only.
        std::sort(now.begin(), now.end(),
                  [](const sld::SldWatch* a, const sld::SldWatch* b) { return a->name < b->name; });
        top_ = now;
        return;
    }
    // a new global watch comes first, the others keep their places
    std::vector<sld::SldWatch*> kept, added;
    // With A, B shown and C new, the result is C, A, B. Old entries are only compared as pointers
    // and never read, so one whose watch has been deleted does no harm here.
    for (sld::SldWatch* w : top_)
        if (std::find(now.begin(), now.end(), w) != now.end()) kept.push_back(w);
    for (sld::SldWatch* w : now)
        if (std::find(kept.begin(), kept.end(), w) == kept.end()) added.push_back(w);
    added.insert(added.end(), kept.begin(), kept.end());
    top_ = added;
}

// A collapsed watch reports no children even if it still holds some, so row counts follow the
// expanded flag. A pointer's target goes before array items, and items before members.
std::vector<sld::SldWatch*> WatchTreeModel::children(const sld::SldWatch* w) const {
    std::vector<sld::SldWatch*> v;
    if (w == nullptr || !w->expanded) return v;
    if (w->pointer_child) {
        v.push_back(w->pointer_child.get());
    } else if (!w->items.empty()) {
        for (const auto& c : w->items) v.push_back(c.get());
    } else {
        for (const auto& c : w->members) v.push_back(c.get());
    }
    return v;
}

sld::SldWatch* WatchTreeModel::watch(const QModelIndex& index) const {
    return index.isValid() ? static_cast<sld::SldWatch*>(index.internalPointer()) : nullptr;
}

QModelIndex WatchTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const std::vector<sld::SldWatch*> rows = parent.isValid() ? children(watch(parent)) : top_;
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column > 1) return {};
    // The index carries the watch itself, which is how watch() finds it again. Such an index must
    // not outlive its watch, so a change of rows resets the model.
    return createIndex(row, column, rows[static_cast<size_t>(row)]);
}

// Finds the row by searching the parent's visible children, or the top list for a root. A watch
// under a collapsed parent is not found and gives an invalid index.
QModelIndex WatchTreeModel::index_of(const sld::SldWatch* w) const {
    if (w == nullptr) return {};
    const std::vector<sld::SldWatch*> rows = w->parent != nullptr ? children(w->parent) : top_;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == w) return createIndex(static_cast<int>(i), 0, const_cast<sld::SldWatch*>(w));
    return {};
}

QModelIndex WatchTreeModel::parent(const QModelIndex& child) const {
    const sld::SldWatch* w = watch(child);
    return w != nullptr ? index_of(w->parent) : QModelIndex();
}

int WatchTreeModel::rowCount(const QModelIndex& parent) const {
    // Only the first column has children, as Qt's tree views expect.
    if (parent.column() > 0) return 0;
    return static_cast<int>(parent.isValid() ? children(watch(parent)).size() : top_.size());
}

bool WatchTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !top_.empty();
    if (parent.column() > 0) return false;
    const sld::SldWatch* w = watch(parent);
    // True before the children have been fetched, so that the view draws an expander and can ask
    // for them through fetchMore.
    return w->has_children || !children(w).empty();
}

bool WatchTreeModel::canFetchMore(const QModelIndex& parent) const {
    const sld::SldWatch* w = watch(parent);
    return w != nullptr && parent.column() == 0 && w->has_children && !w->expanded;
}

void WatchTreeModel::fetchMore(const QModelIndex& parent) {
    sld::SldWatch* w = watch(parent);
    if (w == nullptr || w->expanded) return;
    // rows_changed ignores calls while quiet_ is set, so a notice sent during the expansion cannot
    // reset the model and invalidate `parent` halfway through.
    quiet_ = true;
    const char kind = d_.watches().sld_watch_expand(*w);
    quiet_ = false;
    const int n = static_cast<int>(children(w).size());
    // A failed or empty expansion adds no rows, and a range of 0 to -1 must not be announced.
    if (kind == 0 || n == 0) return;
    beginInsertRows(parent, 0, n - 1);
    endInsertRows();
    values_changed();
}

void WatchTreeModel::collapse(const QModelIndex& index) {
    sld::SldWatch* w = watch(index);
    if (w == nullptr || !w->expanded) return;
    // Counted before the collapse, since children() returns nothing once the expanded flag is
    // cleared.
    const int n = static_cast<int>(children(w).size());
    if (n > 0) beginRemoveRows(index.siblingAtColumn(0), 0, n - 1);
    quiet_ = true;
    d_.watches().sld_watch_collapse(*w);
    quiet_ = false;
    if (n > 0) endRemoveRows();
}

QVariant WatchTreeModel::data(const QModelIndex& index, int role) const {
    const sld::SldWatch* w = watch(index);
    if (w == nullptr) return {};
    // Display and edit roles share one text, so the editor opens with the value that was shown.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // outside a session the tree shows no texts
    if (!d_.session()) return QString();
    if (index.column() == 0) return QString::fromStdString(d_.watches().sld_watch_label(*w));
    return QString::fromStdString(w->value_text);
}

QVariant WatchTreeModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QString("Name") : QString("Value");
}

bool WatchTreeModel::editable_now(const QModelIndex& index) const {
    const sld::SldWatch* w = watch(index);
    // Checked on each call rather than stored, because the session and the running state change
    // while the rows stay the same.
    return w != nullptr && d_.session() && !d_.target().ide_target_is_running() && w->editable;
}

Qt::ItemFlags WatchTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 1 && editable_now(index)) f |= Qt::ItemIsEditable;
    return f;
}

bool WatchTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    sld::SldWatch* w = watch(index);
    if (w == nullptr || role != Qt::EditRole || index.column() != 1) return false;
    // Returning true below means only that the text was handed on; the outcome of the edit is not
    // looked at here.
    d_.watches().sld_watch_edit_value(*w, value.toString().toStdString());
    return true;
}

bool WatchTreeModel::target_running() const { return d_.target().ide_target_is_running(); }

void WatchTreeModel::remove_global(const QModelIndex& index) {
    sld::SldWatch* w = watch(index);
    // Only a root of the global tree can be removed; a member or a local is ignored.
    if (w != nullptr && w->parent == nullptr && !local_) d_.watches().sld_watch_remove_global(w);
}

void WatchTreeModel::set_format(const QModelIndex& index, int command) {
    if (sld::SldWatch* w = watch(index)) d_.watches().sld_watch_set_format(*w, command);
}

// Called for both lists, so each model picks out its own. The reset makes the view forget which
// rows were open, and rows_reset lets the tree open them again from the watches' expanded flags.
void WatchTreeModel::rows_changed(bool local) {
    if (local != local_ || quiet_) return;
    beginResetModel();
    refresh_top();
    endResetModel();
    if (rows_reset) rows_reset();
}

void WatchTreeModel::values_changed() {
    // every row shown reads its texts again
    std::vector<QModelIndex> todo;
    for (int r = 0; r < rowCount(); ++r) todo.push_back(index(r, 0));
    // A stack takes the place of recursion: each row taken off announces both its columns, then
    // adds its visible children. Collapsed rows add none.
    while (!todo.empty()) {
        const QModelIndex i = todo.back();
        todo.pop_back();
        Q_EMIT dataChanged(i, i.siblingAtColumn(1));
        for (int r = 0; r < rowCount(i); ++r) todo.push_back(index(r, 0, i));
    }
}

// ---- delegate

QWidget* ValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex&) const {
    auto* e = new QLineEdit(parent);
    e->setObjectName("VEKHC12##textEditWindow");
    e->setMaxLength(kMaxChars);
    e->setFrame(true);
    // Kept so that cancel() can reach the open editor; destroyEditor clears it again.
    editor_ = e;
    return e;
}

void ValueDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
    // A commit that arrives while cancel() is closing the editor is dropped, so a cancelled edit
    // never writes to the target.
    if (cancelling_) return;
    auto* e = static_cast<QLineEdit*>(editor);
    model->setData(index, e->text().left(kMaxChars), Qt::EditRole);
}

void ValueDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Another editor may have opened before this one is destroyed, so only a matching pointer is
    // cleared.
    if (editor == editor_) editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void ValueDelegate::cancel() {
    if (editor_ == nullptr) return;
    // The flag has to be up before the signal, because closing runs inside the emit and may bring
    // a commit with it.
    cancelling_ = true;
    QWidget* e = editor_;
    Q_EMIT closeEditor(e, QAbstractItemDelegate::RevertModelCache);
    cancelling_ = false;
}

// ---- column tree

ColumnTree::ColumnTree(WatchTreeModel* model, QWidget* parent)
    : QTreeView(parent), model_(model), delegate_(new ValueDelegate(this)) {
    setObjectName("VEKHC12##ColumnTreeWindow");
    setModel(model);
    setItemDelegateForColumn(1, delegate_);
    // With no triggers the view never starts an edit by itself; click_value does so after checking
    // that the value may change.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setSectionsMovable(false);
    // With a viewport of 250, dragging the name column to 100 gives the value column 150. The
    // inner resize emits this signal again, and sizing_ stops that second round.
    connect(header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (sizing_ || section != 0) return;
        // the two columns always fill the header
        sizing_ = true;
        header()->resizeSection(1, std::max(0, viewport()->width() - size));
        sizing_ = false;
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        // A collapse by the user also drops the rows in the model, but one that arises while
        // expand_expanded is reopening rows must not.
        if (!restoring_) model_->collapse(i);
    });
    model_->rows_reset = [this] { expand_expanded({}); };
}

// Reopens rows from the top down, since a child can be shown only once its parent is open. Rows
// whose watch is not expanded are skipped with everything below them.
void ColumnTree::expand_expanded(const QModelIndex& parent) {
    for (int r = 0; r < model_->rowCount(parent); ++r) {
        const QModelIndex i = model_->index(r, 0, parent);
        const sld::SldWatch* w = model_->watch(i);
        if (w == nullptr || !w->expanded) continue;
        restoring_ = true;
        expand(i);
        restoring_ = false;
        expand_expanded(i);
    }
}

void ColumnTree::resizeEvent(QResizeEvent* e) {
    // The editor is closed without saving before the columns move under it.
    delegate_->cancel();
    QTreeView::resizeEvent(e);
    sizing_ = true;
    // Both columns go back to half the width, 125 each at 250, so widths set by hand last only
    // until the next resize.
    const int half = viewport()->width() / 2;
    header()->resizeSection(0, half);
    header()->resizeSection(1, half);
    sizing_ = false;
}

bool ColumnTree::click_value(const QModelIndex& index) {
    const QModelIndex v = index.siblingAtColumn(1);
    if (!v.isValid() || !model_->editable_now(v)) return false;
    setCurrentIndex(v);
    edit(v);
    // createEditor stores its field in the delegate during edit(), so this tells whether an editor
    // really opened.
    return delegate_->editor() != nullptr;
}

bool ColumnTree::viewportEvent(QEvent* e) {
    // Returning true keeps an event from QTreeView. That holds for presses while the target runs,
    // right clicks on a row and left clicks on a value; the rest, such as clicks on the expander,
    // go on to the base class.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint at = m->position().toPoint();
        // clicks are swallowed while the target runs
        if (model_->target_running()) return true;
        const QModelIndex i = indexAt(at);
        if (m->button() == Qt::RightButton && i.isValid()) {
            row_menu(i);
            return true;
        }
        if (m->button() == Qt::LeftButton && i.isValid() && i.column() == 1) {
            click_value(i);  // a row that cannot be edited is not selected either
            return true;
        }
    }
    return QTreeView::viewportEvent(e);
}

// With pick at 0 the menu is shown and waited for; any other value is carried out as if chosen,
// without a menu. The entries are returned either way, and id 0 marks a separator.
std::vector<std::pair<int, QString>> ColumnTree::row_menu(const QModelIndex& index, int pick) {
    std::vector<std::pair<int, QString>> items;
    sld::SldWatch* w = model_->watch(index);
    if (w == nullptr) return items;
    if (!model_->local() && w->parent == nullptr) {
        items.push_back({kRemoveGlobal, "Remove"});
        items.push_back({0, QString()});
    }
    const auto formats = sld::WatchModel::sld_watch_format_menu(*w);
    for (const sld::SldFormatItem& f : formats) items.push_back({f.command, f.text});
    int chosen = pick;
    if (pick == 0) {
        QMenu menu(this);
        for (const auto& [id, text] : items) {
            if (id == 0) {
                menu.addSeparator();
                continue;
            }
            QAction* a = menu.addAction(text);
            a->setData(id);
            for (const sld::SldFormatItem& f : formats)
                if (f.command == id && f.checked) {
                    a->setCheckable(true);
                    a->setChecked(true);
                }
        }
        QAction* a = menu.exec(QCursor::pos());
        // Closing the menu without a choice gives 0, the same id that stands for no command.
        chosen = a != nullptr ? a->data().toInt() : 0;
    }
    if (chosen == kRemoveGlobal)
        model_->remove_global(index);
    else if (chosen >= sld::kViewHex && chosen <= sld::kViewFloat)
        model_->set_format(index, chosen);
    return items;
}

// ---- panes

WatchPane::WatchPane(sld::Debugger& d, bool local, QWidget* parent)
    : QWidget(parent), d_(d), local_(local) {
    setObjectName(local ? "VekSldLocalWatchChild" : "VekSldGlobalWatchChild");
    setWindowTitle(local ? "Auto symbols" : "Global symbols");
    auto* model = new WatchTreeModel(d, local, this);
    if (!local) {
        auto* combo = new GlobalCombo(d, this);
        combo->setObjectName("SldGlobalCombo");
        combo->setEditable(true);
        // Return in the edit field must not add the typed text to the list, which fill() alone
        // provides.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setGeometry(2, 5, 170, 22);
        combo_ = combo;
        add_ = new QPushButton("Add", this);
        add_->setGeometry(180, 5, 60, 22);
        add_->setEnabled(false);
        // Add takes the name in the edit field: typed, or chosen from the list
        connect(combo->lineEdit(), &QLineEdit::textChanged, this,
                [this](const QString& t) { add_->setEnabled(!t.trimmed().isEmpty()); });
        connect(add_, &QPushButton::clicked, this, [this] { add_from_combo(); });
        combo->double_clicked = [this] { add_from_combo(); };
        combo->watch_double_clicks();
    }
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    // The key works only while the focus is in this pane or its children, so the local and the
    // global pane can each have their own help shortcut.
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] {
        if (show_help) show_help();
    });
    // resizeEvent uses pane_ without a null test, so it has to exist before the first resize event
    // arrives.
    pane_ = new DockPane(nullptr, false, this);
    tree_ = new ColumnTree(model, pane_);
    pane_->set_client(tree_);
    resize(250, 250);
}

// Returns false for a local pane, a blank name or a watch that could not be added; the button then
// stays as it was.
bool WatchPane::add_from_combo() {
    if (combo_ == nullptr) return false;
    const std::string text = combo_->currentText().trimmed().left(127).toStdString();
    if (text.empty()) return false;
    sld::SldWatch* w = d_.watches().sld_watch_add_global(text);
    if (w == nullptr) return false;
    // Brings the values up to date now that the new watch is in the list.
    d_.watches().sld_watch_update_all();
    // The name stays in the field, and the button comes back only when the text changes.
    add_->setEnabled(false);
    return true;
}

void WatchPane::resizeEvent(QResizeEvent*) {
    // The name box and button end at y = 27, so the global tree starts at 32. At a height of 250
    // the pane gets 216, and the max stops a tiny window from giving a negative height.
    const int top = local_ ? 0 : 32;
    pane_->setGeometry(0, top, width(), std::max(0, height() - top - 2));
    if (pane_->client() != nullptr) pane_->client()->setGeometry(pane_->fit_client());
}

void WatchPane::closeEvent(QCloseEvent* e) {
    // Closing only minimizes, so the pane and its watches' listener live on. Inside an MDI area
    // the surrounding subwindow is the one to shrink, not this widget.
    e->ignore();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMinimized();
    else
        showMinimized();
}

}  // namespace sldui

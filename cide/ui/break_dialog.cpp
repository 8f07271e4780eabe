/*
 * Shows the breakpoint list over a model object that holds the state and decides what each command
 * does. Clicks and row changes go to the model, and the widgets are then refreshed from it. The
 * lambdas hold references to locals, which works because the dialog runs to its end inside this
 * function.
 */
#include "cide/ui/break_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <vector>

namespace cide {

void run_break_dialog(QWidget* owner, sld::Debugger& d, const DialogRunner& run) {
    sld::BreakDialogModel m(d);
    QDialog dlg(owner);
    dlg.setObjectName("SLDBREAKDIALOG");
    dlg.setWindowTitle("Breakpoints");
    auto* list = new QListWidget(&dlg);
    auto* lay = new QVBoxLayout(&dlg);
    lay->addWidget(list);
    auto* row = new QHBoxLayout;
    lay->addLayout(row);
    struct B {
        int id;
        QPushButton* b;
    };
    std::vector<B> buttons;
    for (auto [id, text] : {std::pair{sld::BreakDialogModel::kEnable, "Enable"},
                            {sld::BreakDialogModel::kRemove, "Remove"},
                            {sld::BreakDialogModel::kRemoveAll, "Remove All"},
                            {sld::BreakDialogModel::kDone, "Done"}}) {
        auto* b = new QPushButton(text, &dlg);
        row->addWidget(b);
        buttons.push_back({id, b});
    }
    auto sync_buttons = [&] {
        for (const B& b : buttons) {
            if (b.id == sld::BreakDialogModel::kEnable) {
                // The model supplies this button's label as well as its state, so the text given
                // at creation is replaced by the first sync().
                b.b->setEnabled(m.enable_enabled());
                b.b->setText(QString::fromStdString(m.enable_label()));
            }
            if (b.id == sld::BreakDialogModel::kRemove) b.b->setEnabled(m.remove_enabled());
            if (b.id == sld::BreakDialogModel::kRemoveAll) b.b->setEnabled(m.remove_all_enabled());
        }
    };
    auto sync = [&] {
        // Clearing and refilling can change the current row. Without the block, the handler below
        // would pass those changes to the model as selections made by the user.
        QSignalBlocker quiet(list);
        list->clear();
        for (const std::string& l : m.lines()) list->addItem(QString::fromStdString(l));
        sync_buttons();
    };
    QObject::connect(list, &QListWidget::currentRowChanged, &dlg, [&](int r) {
        m.select(r);
        m.on_command(sld::BreakDialogModel::kList);
        // Only the buttons depend on the selection here; a full sync() would rebuild the list and
        // drop the row just chosen.
        sync_buttons();
    });
    for (const B& b : buttons)
        QObject::connect(b.b, &QPushButton::clicked, &dlg, [&, id = b.id] {
            // A false result from the model means the dialog is to close; after any other command
            // the list is rebuilt.
            if (!m.on_command(id)) {
                dlg.accept();
                return;
            }
            sync();
        });
    sync();
    if (run)
        run(dlg);
    else
        dlg.exec();
}

}  // namespace cide

#include "logic/datapath/ui/view_base.h"

#include <QCloseEvent>

#include "logic/datapath/ui/prompts.h"

namespace logic::datapath {

DatapathView::DatapathView(QWidget* parent, const char* class_name, const QString& title)
    : QWidget(parent) {
    setObjectName(class_name);
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

StateFileView::StateFileView(QWidget* parent, const char* class_name, const QString& title,
                             int load_command, int save_command)
    : DatapathView(parent, class_name, title),
      load_command_(load_command),
      save_command_(save_command) {}

bool StateFileView::on_command(int id) {
    if (id == load_command_) {
        if (lt_ask_save_state(modified_flag(), [this] { return save(); })) load();
        return true;
    }
    if (id == save_command_) {
        save();
        return true;
    }
    return false;
}

bool StateFileView::ask_before_close() {
    return lt_ask_save_state(modified_flag(), [this] { return save(); });
}

void StateFileView::closeEvent(QCloseEvent* e) {
    if (!ask_on_close()) {
        e->ignore();
        return;
    }
    modified_flag() = false;
    e->accept();
}

}  // namespace logic::datapath

#include "sim/ui/panel_widgets.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>

#include "sim/controller.h"
#include "sim/ui/pictures.h"

namespace simui {

QToolBar* sim_make_toolbar(QWidget* parent, const std::function<void(int)>& send) {
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(16, 16));
    for (int i = 0; i < 9; ++i) {
        const sim::ToolButton& b = sim::kToolButtons[i];
        QAction* a = bar->addAction(QIcon(sim_toolbar_image(i)), b.tip);
        a->setToolTip(sim::sim_toolbar_tip(b.command));
        a->setData(b.command);
        QObject::connect(a, &QAction::triggered, bar, [send, cmd = b.command] { send(cmd); });
    }
    return bar;
}

int sim_popup_menu(QWidget* parent, const std::vector<sim::MenuItem>& items, const QPoint& global) {
    QMenu menu(parent);
    for (const sim::MenuItem& i : items) {
        if (i.id == 0) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(QString::fromStdString(i.text))->setData(i.id);
    }
    QAction* a = menu.exec(global);
    return a != nullptr ? a->data().toInt() : 0;
}

int sim_grid_key_command(int key) {
    switch (key) {
        case Qt::Key_Left:
            return sim::SIMCMD_GRID_LEFT;
        case Qt::Key_Up:
            return sim::SIMCMD_GRID_UP;
        case Qt::Key_Down:
            return sim::SIMCMD_GRID_DOWN;
        case Qt::Key_Right:
            return sim::SIMCMD_GRID_RIGHT;
        default:
            return 0;
    }
}

void sim_set_field_text(QLineEdit* field, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (field->text() == t) return;
    const QSignalBlocker block(field);
    field->setText(t);
}

}  // namespace simui

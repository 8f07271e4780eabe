// What the trainer's frame needs of a view: its command entry and its menu.
#pragma once

#include <QWidget>

namespace logic::datapath {

class DatapathView : public QWidget {
    Q_OBJECT
  public:
    // `menu`: the name of the view's own menu ("VIEW6MENU"), empty for none.
    DatapathView(QWidget* parent, const char* class_name, const QString& title, const char* menu);
    // A command of the view's menu or of the frame's keys; false when unknown.
    virtual bool on_command(int id) = 0;
    // The commands of the view's own menu, with their texts, in menu order (0 = separator).
    struct MenuItem {
        int id;
        const char* text;
    };
    virtual QList<MenuItem> menu_items() const { return {}; }
};

}  // namespace logic::datapath

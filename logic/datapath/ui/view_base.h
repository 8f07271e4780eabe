// A register-transfer view as the trainer's frame sees it: a child window that takes the
// commands of its menu.
#pragma once

#include <QWidget>

#include "logic/gates/ui/draw.h"

namespace logic::datapath {

class DatapathView : public QWidget, public logic::CommandTarget {
    Q_OBJECT
  public:
    DatapathView(QWidget* parent, const char* class_name, const QString& title);
    // The size the view gave itself in units: the child window opens at it.
    QSize sizeHint() const override { return size(); }
};

}  // namespace logic::datapath

#include "logic/datapath/ui/view_base.h"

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

}  // namespace logic::datapath

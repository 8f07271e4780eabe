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

// A view with a state file: its load and save commands, and the save question before loading
// and closing while the state is modified.
class StateFileView : public DatapathView {
    Q_OBJECT
  public:
    StateFileView(QWidget* parent, const char* class_name, const QString& title, int load_command,
                  int save_command);
    bool on_command(int id) override;
    bool ask_before_close() override;

  protected:
    virtual bool& modified_flag() = 0;
    // Saves through the file dialog; true when the file was written (the state is unchanged).
    virtual bool save() = 0;
    virtual void load() = 0;
    void closeEvent(QCloseEvent* e) override;

  private:
    int load_command_, save_command_;
};

}  // namespace logic::datapath

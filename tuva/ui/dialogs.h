// The dialogs of the TUVA simulator window: the device connect dialog over TuvaWboxDialogModel
// and the breakpoint table over the controller.
#pragma once

#include <QDialog>
#include <map>

#include "tuva/bus.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tuva {
class TuvaController;
}

namespace tuvaui {

// TUVA_WBOX_SETUP ("TUVA Wbox connect"): the eleven boxes with their enabling rules.
class WboxSetupDialog : public QDialog {
    Q_OBJECT
  public:
    explicit WboxSetupDialog(const tuva::TuvaWboxChoices& choices, QWidget* parent = nullptr);
    QCheckBox* box(int control) const;
    // The boxes as choices (what OK stores).
    tuva::TuvaWboxChoices choices() const { return model_.choices(); }

  private:
    void sync();
    tuva::TuvaWboxDialogModel model_;
    std::map<int, QCheckBox*> boxes_;
};

// NEWBPDIALOG: the breakpoints as "%2.2X" with " (Disabled)", Add, Enable/Disable, Remove, OK.
class BreakpointDialog : public QDialog {
    Q_OBJECT
  public:
    explicit BreakpointDialog(tuva::TuvaController& c, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    QLineEdit* address() const { return address_; }
    QPushButton* button(int id) const;

  private:
    void fill();
    void selection_changed();
    tuva::TuvaController& c_;
    QListWidget* list_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace tuvaui

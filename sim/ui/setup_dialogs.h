// The simulator's dialogs as Qt windows over their models: HCS12TARGETSETUP with its inner
// IOSETUPDIALOG and IODETACHDIALOG, and NEWBPDIALOG.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "sim/setup_model.h"

class QListWidget;
class QLineEdit;
class QPushButton;
class QComboBox;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;

namespace simui {

// The error boxes of the dialogs; the frame supplies them.
using ErrorBox = std::function<void(QWidget* owner, const std::string& text)>;

class IoSetupDialog : public QDialog {
    Q_OBJECT
  public:
    IoSetupDialog(sim::IoSetupModel& model, ErrorBox error, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    QLineEdit* base() const { return base_; }
    void do_connect();

  private:
    void enabling();
    sim::IoSetupModel& m_;
    ErrorBox error_;
    QListWidget* list_;
    QLineEdit* base_;
    QPushButton* connect_;
};

class IoDetachDialog : public QDialog {
    Q_OBJECT
  public:
    IoDetachDialog(sim::IoDetachModel& model, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }

  private:
    void fill();
    sim::IoDetachModel& m_;
    QListWidget* list_;
    QPushButton* disconnect_;
};

class TargetSetupDialog : public QDialog {
    Q_OBJECT
  public:
    // `hooks` needs only the descriptor files and the caption; the inner dialogs are ours.
    TargetSetupDialog(sim::Cpu12Target& target, sim::SetupHooks hooks, ErrorBox error,
                      QWidget* parent = nullptr);
    sim::SetupModel& model() { return *model_; }
    int result_code() const { return result_; }
    QListWidget* list() const { return list_; }
    QCheckBox* preload_box() const { return preload_; }
    QCheckBox* pace_box() const { return pace_; }
    QDoubleSpinBox* oscillator_box() const { return oscillator_; }
    void accept() override;
    void reject() override;

  private:
    void fill();
    void show_switches();
    std::unique_ptr<sim::SetupModel> model_;
    ErrorBox error_;
    QListWidget* list_;
    QPushButton *connect_, *disconnect_, *attach_, *detach_;
    QComboBox *family_, *type_;
    QCheckBox *emulate_, *preload_;
    QLabel* note_;
    // The board's clock as the descriptor keeps it: Run Fast's pace and the oscillator.
    void show_clock();
    void apply_clock();
    QCheckBox* pace_;             // Run Fast at the chip's speed, else as fast as possible
    QDoubleSpinBox* oscillator_;  // MHz
    int result_ = 0;
};

class BreakpointDialog : public QDialog {
    Q_OBJECT
  public:
    BreakpointDialog(sim::BreakpointTable& table, bool wide, ErrorBox error,
                     QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    QLineEdit* edit() const { return edit_; }
    void do_add();

  private:
    void fill(int select);
    void enabling();
    sim::BreakpointDialogModel m_;
    ErrorBox error_;
    QListWidget* list_;
    QLineEdit* edit_;
    QPushButton *toggle_, *remove_;
};

// The fixed font of the simulator's lists and address edits.
QFont simulator_list_font();

}  // namespace simui

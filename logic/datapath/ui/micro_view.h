// "TUVA-datorn med mikroprogrammerad styrenhet" and its micro-memory editor MMDIALOG.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "logic/datapath/micro.h"
#include "logic/datapath/ui/datapath_panel.h"
#include "logic/datapath/ui/view_base.h"

class QAbstractButton;

namespace logic::datapath {

// The micro-memory of the program; a new microprogrammed window clears it.
MicroMemory& lt_micro_memory();

class MicroMemoryDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit MicroMemoryDialog(MicroMemory& mm, QWidget* parent = nullptr);

    MicroEditor& editor() { return editor_; }
    // The control with a resource identifier (1001 .. 1063).
    QWidget* control(int id) const;
    // The field of a typed address.
    QLineEdit* go_to_field() const { return go_to_; }
    // The check box of micro-word bit n (1..31).
    QCheckBox* bit_box(int n) const { return bits_[n]; }
    void show_fields();

  public slots:
    void reject() override;  // Escape only counts as a click

  protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void step(int delta);
    void go_to();
    void close_dialog();

    MicroEditor editor_;
    std::array<QCheckBox*, 32> bits_{};
    std::array<QCheckBox*, 4> jmp_{};
    QCheckBox* invert_;
    QLineEdit *next_, *rtn_, *mnemonic_, *comment_;
    QLineEdit* digits_[3];
    QLineEdit* go_to_;  // a typed address; Enter goes to that word
    struct Step {
        QPushButton* button;
        int delta;
    };
    std::array<Step, 6> steps_{};
};

class MicroView final : public DatapathView {
    Q_OBJECT
  public:
    static constexpr int kCmdLoadMemory = kCmdLoadPrimaryMemory;
    static constexpr int kCmdSaveMemory = kCmdSavePrimaryMemory;
    static constexpr int kCmdLoadMicro = kCmdLoadMicroMemory;
    static constexpr int kCmdSaveMicro = kCmdSaveMicroMemory;
    static constexpr int kCmdExport = 40068;
    static constexpr int kCmdHelp = 40078;

    explicit MicroView(QWidget* parent = nullptr);
    ~MicroView() override;
    bool on_command(int id) override;
    bool ask_before_close() override;

    // The open window, if any (one at a time).
    static MicroView* instance();

    MicroUnit& model() { return unit_; }
    QRadioButton* reset_box() const { return reset_; }
    QRadioButton* clear_box() const { return clear_; }
    QPushButton* clock_button() const { return clock_; }
    QPushButton* edit_button() const { return edit_; }
    DatapathPanel& panel() { return *panel_; }
    void refresh_view();

  protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    // The save questions, with Cancel: false when cancelled or when Yes wrote no file.
    bool ask_save_micro();
    bool ask_save_memory();
    bool save_micro();  // true when the file was written
    void load_micro();
    bool save_memory();  // true when the file was written
    void load_memory();
    void paint_sequencer(QPainter& p) const;

    MicroUnit unit_;
    std::unique_ptr<DatapathPanel> panel_;
    QRadioButton *reset_, *clear_;
    QPushButton *clock_, *edit_;
};

}  // namespace logic::datapath

// The circuit box window "Kopplingsboxen": buttons, the table, nine variable rows, and the work
// area where components are placed and wired through their input fields.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <vector>

#include "logic/gates/circuit.h"
#include "logic/gates/circuit_editor.h"
#include "logic/gates/ui/draw.h"

namespace logic {

class CircuitWindow final : public QWidget, public CommandTarget {
    Q_OBJECT
  public:
    explicit CircuitWindow(QWidget* parent);
    bool on_command(int id) override;
    void on_menu_popup() override;
    void on_activated(bool active) override;
    bool ask_before_close() override { return editor.save_question(); }
    QSize sizeHint() const override { return {68 * 15, 48 * 15}; }

    CircuitBox box;
    CircuitEditor editor{box};
    QPushButton *mode_button = nullptr, *clock_button = nullptr, *table_mode_button = nullptr;
    QPlainTextEdit* table = nullptr;
    std::array<QLineEdit*, kCircuitVariables> names{}, values{};
    // The input fields of a slot (null where the type has no pin or the fields are gone).
    QLineEdit* field(int slot, int pin) const { return fields_[slot][pin]; }
    // The text last put on the clipboard by a double click.
    QString copied;

    // Refreshes the component menu and the file items of the frame's menu bar.
    void update_menu();

    // Brings fields, buttons, menu and picture in line with the box after a change.
    void after_event();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void closeEvent(QCloseEvent*) override;

  private:
    void sync_fields();
    void show_table();
    void select_table_row();
    void enable_fields(bool on);
    void style_field(QLineEdit* e, bool editable);
    void message(const std::string& text, CircuitField f);
    void load();
    bool save();
    void button_texts();

    std::array<std::array<QLineEdit*, kCircuitPins>, kCircuitSlots> fields_{};
    int top_ = 0;  // the variable rows and the table start this far below their unit places
    bool busy_ = false;
};

}  // namespace logic

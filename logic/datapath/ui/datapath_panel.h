// The upper part of the three TUVA windows: the child controls of the datapath (register
// displays, ALU and mux1 displays, the memory field and its scroll bar) and its picture.
#pragma once

#include <QPoint>
#include <QString>
#include <array>
#include <functional>

#include "logic/datapath/state.h"
#include "logic/datapath/ui/look.h"

class QLineEdit;
class QPainter;
class QScrollBar;
class QWidget;

namespace logic::datapath {

class DatapathPanel {
  public:
    // Creates the controls on `owner` and places the registers of `d`.
    DatapathPanel(QWidget* owner, DatapathState& d);

    // The displays and the memory field from the state (no edit notification).
    void sync();
    // lt_dp_paint.
    void paint(QPainter& p) const;
    // lt_dp_invalidate: the parts of the picture that change with the signals.
    void invalidate() const;

    QLineEdit* memory_field() const { return memory_; }
    QScrollBar* scroll_bar() const { return scroll_; }
    QLineEdit* register_display(int r) const { return displays_[r]; }
    QLineEdit* result_display() const { return result_; }

    // Typing into the memory field, and a move of the scroll bar (request, position).
    std::function<void(const QString&)> on_memory_typed;
    std::function<void(int, int)> on_scroll;

    QPoint alu, mux1, mux2, mem;  // origins in pixels

  private:
    void paint_register(QPainter& p, const RegisterModule& m, bool lit_oe) const;
    void paint_alu(QPainter& p) const;
    void paint_selectors(QPainter& p) const;
    void paint_memory(QPainter& p) const;
    void paint_wiring(QPainter& p) const;

    QWidget* owner_;
    DatapathState& d_;
    const Look& k_;
    std::array<QLineEdit*, kRegCount> displays_{};
    QLineEdit *operand_a_, *operand_b_, *result_, *cc_input_, *memory_;
    QScrollBar* scroll_;
};

}  // namespace logic::datapath

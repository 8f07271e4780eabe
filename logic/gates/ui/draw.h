// Drawing objects and helpers that every trainer view shares: the six fonts and the drawing
// units u (lt_unit_x) and v (lt_unit_y), pens, brushes, signal dots, texts, legends, the IEC gate
// symbols, input toggles, bit-field rows, and the message boxes of the trainer.
#pragma once

#include <QAbstractButton>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPen>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logic/gates/gates.h"
#include "platform/dialogs.h"

class QPainter;

namespace logic {

struct LtGdi {
    int base_size = 12;
    int unit_x = 8, unit_y = 16;  // u and v
    int grid_step_x = 15, grid_step_y = 15;
    QFont font_small, font_tiny, font_main, font_huge, font_serif, font_serif_small;
    QColor colour_one{255, 64, 64}, colour_zero{64, 64, 255};
    QPen pen_thin, pen_medium, pen_thick, pen_white, pen_white_thick, pen_white_wide, pen_one,
        pen_zero, pen_undefined, pen_grey_thick, pen_dot_red, pen_dot, pen_green_wide, pen_red_wide;
    QBrush brush_one, brush_zero, brush_panel;
};

// Creates the drawing objects for a screen of this height and resolution; -1 (after the error
// box) when the screen is too small.
// With the size that a view may take in the frame, the font (and with it every unit) is made
// smaller than the screen height alone would give until the largest view fits in it.
int lt_create_gdi_objects(int screen_height, int dpi_y, QSize view_area = QSize());
// The largest views, in units: the register-transfer windows of the TUVA computer.
inline constexpr int kLtLargestViewUnitsX = 111, kLtLargestViewUnitsY = 45;
// The drawing objects; created for the primary screen on first use.
const LtGdi& lt_gdi();
inline int lt_u() { return lt_gdi().unit_x; }
inline int lt_v() { return lt_gdi().unit_y; }

// The dialogs behind the trainer's message boxes (Qt dialogs unless a test installs others).
void lt_set_dialogs(plat::Dialogs* d);
plat::Dialogs& lt_dialogs();
// A file dialog of the trainer. A request without a folder starts in the folder of the file
// chosen last, before any in the user's home.
std::optional<std::string> lt_file_dialog(plat::FileDialogRequest r);
// The folder the next such dialog starts in; an empty name goes back to the home folder.
void lt_set_file_folder(const std::string& folder);
std::string lt_file_folder();
// The name of the window whose questions the boxes ask (the frame's window in front); the
// question boxes name it in their caption.
void lt_set_question_source(std::function<std::string()> name);
int lt_error_box(const std::string& text);
int lt_warning_box(const std::string& text);
int lt_yesnocancel_box(const std::string& text);
int lt_yesno_box(const std::string& text);

// Signal dots and texts. Positions are pixels of the view.
void lt_fill_dot(QPainter& p, int x, int y, int diameter, const QColor& colour);
void lt_circle(QPainter& p, int x, int y, int diameter);
void lt_draw_input_one(QPainter& p, int x, int y, int diameter);
// Text on one line with its lower-left corner at (x, bottom); "&&" shows "&", "&x" underlines x.
void lt_draw_text(QPainter& p, int x, int bottom, const QString& text);
// The same in white (mode 0 or 3) or black (other modes).
void lt_draw_label(QPainter& p, int x, int bottom, const QString& text, int mode);
// Text centred in a rectangle on one line.
void lt_draw_centred(QPainter& p, int left, int top, int right, int bottom, const QString& text);
void lt_draw_mux_text(QPainter& p, int x, int y);
void lt_draw_legend(QPainter& p, int x, int y);
void lt_draw_input_legend(QPainter& p, int x, int y);
// The colour of an output value.
inline const QColor& lt_signal(bool one) {
    return one ? lt_gdi().colour_one : lt_gdi().colour_zero;
}
// Dot diameter of outputs: 12u/7.
inline int lt_dot_size() { return 12 * lt_u() / 7; }

// An input: a flat round toggle whose check mark is the input's value. States 0, 1 and 2
// (greyed); the views invert it on a click with lt_toggle_check.
class LtToggle final : public QAbstractButton {
    Q_OBJECT
  public:
    explicit LtToggle(QWidget* parent, bool sunken = false);
    int state() const { return state_; }
    bool value() const { return state_ == 1; }
    void set_state(int s);
    void set_value(bool v) { set_state(v ? 1 : 0); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int state_ = 0;
    bool sunken_;
};

void lt_toggle_check(LtToggle* t);

// The toggles of one gate symbol and its origin.
struct GateInputs {
    std::array<LtToggle*, 3> t{};
    int x = 0, y = 0;
    bool in(int i) const { return t[i] && t[i]->value(); }
};
void lt_create_toggle1(GateInputs& g, int x, int y, QWidget* parent, bool visible);
void lt_create_toggle2(GateInputs& g, int x, int y, QWidget* parent, bool visible);
void lt_create_toggle3(GateInputs& g, int x, int y, QWidget* parent, bool visible);

// Gate symbols with their live output dot.
void lt_draw_gate(QPainter& p, Gate kind, const GateInputs& g);

// A row of 8 or 4 bit fields, w·u/10 wide and h·v/14 high each, text "0".
std::vector<QLineEdit*> lt_create_edit_row(int count, int x, int y, int w, int h, bool read_only,
                                           QWidget* parent);

// Draws 8 vertical lines downwards from y, the first at x, step apart.
void lt_draw_bit_ticks(QPainter& p, int x, int step, int y, int length);

// Something that takes the trainer's command numbers (menu items the frame forwards).
class CommandTarget {
  public:
    virtual ~CommandTarget() = default;
    virtual bool on_command(int id) = 0;
    // The frame is opening the first popup of the menu bar.
    virtual void on_menu_popup() {}
    // The window became (true) or stopped being (false) the active child.
    virtual void on_activated(bool) {}
    // Asks about unsaved changes before the window closes (Yes saves); false when the user
    // cancels. Nothing is thrown away here: the close that follows does that.
    virtual bool ask_before_close() { return true; }
    // Set by the frame while it closes every window: the question was asked already.
    bool close_answered = false;
    // The question of a window's own close.
    bool ask_on_close() { return close_answered || ask_before_close(); }
};

}  // namespace logic

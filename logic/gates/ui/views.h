// The gate-level exercise windows. Each keeps its state in its own model objects; the toggles
// and fields are its inputs, and painting draws the circuit from them.
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <vector>

#include "logic/gates/alu.h"
#include "logic/gates/gates.h"
#include "logic/gates/ui/draw.h"

namespace logic {

class ExerciseView : public QWidget, public CommandTarget {
    Q_OBJECT
  public:
    ExerciseView(QWidget* parent, int width_units, int height_units);
    bool on_command(int) override { return false; }
    // Draws the view (the paint handler and the tests' pictures use it).
    virtual void paint(QPainter& p) = 0;
    // The view's size in drawing units, the size a new window opens with.
    QSize sizeHint() const override { return hint_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    // Toggles that invert themselves on a click and redraw the view.
    void connect_toggle(LtToggle* t);
    virtual void clicked(QObject*) {}

  private:
    QSize hint_;
};

class GatesView final : public ExerciseView {
  public:
    explicit GatesView(QWidget* parent);
    void paint(QPainter& p) override;
    // NOT, AND, OR, NAND, NOR, XOR, 3-input NAND
    std::array<GateInputs, 7> gates;
    static constexpr std::array<Gate, 7> kKinds{Gate::Not, Gate::And, Gate::Or,   Gate::Nand,
                                                Gate::Nor, Gate::Xor, Gate::Nand3};
};

class XorView final : public ExerciseView {
  public:
    explicit XorView(QWidget* parent);
    void paint(QPainter& p) override;
    // inverter y, inverter x, AND 1, AND 2, NOR, input NAND, upper, lower, output NAND
    std::array<GateInputs, 9> gates;
    void set_hidden();
};

class CodeConverterView final : public ExerciseView {
  public:
    explicit CodeConverterView(QWidget* parent);
    void paint(QPainter& p) override;
    int input() const;
    std::array<LtToggle*, 4> toggles{};  // x, y, z, w
};

class AdderView final : public ExerciseView {
  public:
    explicit AdderView(QWidget* parent);
    void paint(QPainter& p) override;
    std::array<LtToggle*, 4> p_{}, q_{}, x_{}, y_{};  // bit 0 first
    LtToggle *ci = nullptr, *sub = nullptr;
    std::array<GateInputs, 4> xors;
    int adder_sum() const;
    AddSub addsub() const;

  private:
    void paint_adder(QPainter& p);
    void paint_addsub(QPainter& p);
};

class MuxView final : public ExerciseView {
  public:
    explicit MuxView(QWidget* parent);
    void paint(QPainter& p) override;
    struct Mux {
        int x = 0, y = 0, inputs = 2;
        std::vector<LtToggle*> data, select;  // select most significant first
        bool output() const;
    };
    std::array<Mux, 3> muxes;

  private:
    void paint_mux(QPainter& p, const Mux& m);
};

class AluView final : public ExerciseView {
  public:
    AluView(QWidget* parent, bool full);
    void paint(QPainter& p) override;
    bool full;
    std::array<LtToggle*, 8> d{}, e{};  // bit 7 first
    std::vector<LtToggle*> f;           // most significant first
    LtToggle* cin = nullptr;
    std::array<QLineEdit*, 8> result{};  // bit 7 first
    std::vector<QLineEdit*> outputs;     // carry out, or N Z V C
    AluState state;

  protected:
    void clicked(QObject* sender) override;

  private:
    void read_inputs();
    void show_outputs();
    bool busy_ = false;
};

class FlipFlopView final : public ExerciseView {
  public:
    FlipFlopView(QWidget* parent, bool load_enable);
    void paint(QPainter& p) override;
    struct Unit {
        FlipFlop ff;
        int x = 0, y = 0;
        LtToggle *s = nullptr, *r = nullptr, *in1 = nullptr, *in2 = nullptr;
        QPushButton* clock = nullptr;
    };
    std::vector<Unit> units;
    bool load_enable;

  protected:
    void clicked(QObject* sender) override;

  private:
    void apply(Unit& u);
    void paint_unit(QPainter& p, Unit& u);
};

class RegisterView final : public ExerciseView {
  public:
    explicit RegisterView(QWidget* parent);
    void paint(QPainter& p) override;
    RegisterExercise model;
    struct Fields {
        std::vector<QLineEdit*> bits;
        QCheckBox *ld = nullptr, *oe = nullptr;
    };
    Fields source, reg, display;
    QPushButton* clk = nullptr;
    // A bit field's text changed (the fields' change notification).
    void field_edited();
    void clock_clicked();

  private:
    void after_command();
    void pull();
    void push();
    void paint_module(QPainter& p, int x, int y, const BinaryModule& m, const char* name,
                      bool is_register);
    bool busy_ = false;
};

class SequentialView final : public ExerciseView {
  public:
    explicit SequentialView(QWidget* parent);
    void paint(QPainter& p) override;
    int state = 7;
    QPushButton *cp = nullptr, *set = nullptr;
};

class CounterView final : public ExerciseView {
  public:
    explicit CounterView(QWidget* parent);
    void paint(QPainter& p) override;
    Counter counter;
    LtToggle *reset = nullptr, *mode = nullptr, *g3 = nullptr, *g4 = nullptr;
    std::array<LtToggle*, 4> d{};
    QPushButton* cp = nullptr;

  protected:
    void clicked(QObject* sender) override;

  private:
    void apply();
};

}  // namespace logic

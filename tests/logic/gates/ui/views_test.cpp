/*
 * Opens each exercise window through the menu, clicks its controls and checks the outcome in three
 * ways: from the view's fields, from the text of its line edits, or from the colour of a painted
 * pixel. Lamps and dots have no widget to ask, so their places are worked out in drawing units
 * from lt_u() and lt_v() and read from a grabbed image. Some values are read only after a grab,
 * which makes the view paint itself first. Toggles keep their state between steps, so each click
 * starts from what the earlier ones left.
 */
#include "logic/gates/ui/views.h"

#include <QImage>
#include <QLineEdit>

#include "logic/gates/commands.h"
#include "tests/logic/gates/ui/ui_fixture.h"

namespace logic {
namespace {

using testing::FrameTest;

// The colour painted at a point of the view.
QColor pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

// Sends a real mouse click and then runs the waiting events, so the caller sees the finished
// result.
void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
}

// Joins the field texts in order, first field leftmost, so a register reads as one binary number.
// An empty list gives an empty string.
std::string bits(const std::vector<QLineEdit*>& fields) {
    std::string s;
    for (QLineEdit* e : fields) s += e->text().toStdString();
    return s;
}
template <std::size_t N>
std::string bits(const std::array<QLineEdit*, N>& fields) {
    // Copies only the pointers into a vector, so fixed-size groups of fields share the loop above.
    return bits(std::vector<QLineEdit*>(fields.begin(), fields.end()));
}

TEST_F(FrameTest, ClickingAnAndInputChangesItsOutputLamp) {
    menu(kCmdGates);
    auto* v = active<GatesView>();
    ASSERT_NE(v, nullptr);
    const GateInputs& g = v->gates[1];  // AND
    // A point inside the output lamp: ten units right of the gate's origin and half a line down.
    const int x = g.x + 10 * lt_u(), y = g.y + lt_v() / 2;
    EXPECT_EQ(pixel(v, x, y), lt_gdi().colour_zero);
    click(g.t[0]);
    EXPECT_EQ(pixel(v, x, y), lt_gdi().colour_zero);
    click(g.t[1]);
    EXPECT_EQ(pixel(v, x, y), lt_gdi().colour_one);
    click(g.t[0]);
    EXPECT_EQ(pixel(v, x, y), lt_gdi().colour_zero);
    // a greyed toggle becomes checked
    g.t[0]->set_state(2);
    lt_toggle_check(g.t[0]);
    EXPECT_EQ(g.t[0]->state(), 1);
    lt_toggle_check(g.t[0]);
    EXPECT_EQ(g.t[0]->state(), 0);
    // the NOT gate beside it is lit from the start
    EXPECT_EQ(pixel(v, v->gates[0].x + 10 * lt_u(), v->gates[0].y + lt_v() / 2),
              lt_gdi().colour_one);
}

TEST_F(FrameTest, WindowsOfOneKindAreIndependent) {
    menu(kCmdGates);
    auto* a = active<GatesView>();
    menu(kCmdGates);
    auto* b = active<GatesView>();
    ASSERT_TRUE(a && b && a != b);
    click(a->gates[0].t[0]);
    EXPECT_TRUE(a->gates[0].in(0));
    EXPECT_FALSE(b->gates[0].in(0));

    // an older counter and sequential network keep their own working controls
    menu(kCmdSequential);
    auto* s1 = active<SequentialView>();
    menu(kCmdSequential);
    auto* s2 = active<SequentialView>();
    click(s1->cp);
    click(s1->cp);
    // The network starts in 7, so two clocks lead to 0 and then 1, while the other window still
    // shows 7.
    EXPECT_EQ(s1->state, 1);
    EXPECT_EQ(s2->state, 7);
    menu(kCmdCounter);
    auto* c1 = active<CounterView>();
    menu(kCmdCounter);
    auto* c2 = active<CounterView>();
    click(c1->cp);
    QApplication::processEvents();
    // The counter's state is read only after a grab, here and further down; the sequential state
    // above is read straight after the clicks.
    c1->grab();
    EXPECT_EQ(c1->counter.state, 1);
    c2->grab();
    EXPECT_EQ(c2->counter.state, 0);
}

TEST_F(FrameTest, XorViewCircuitsAgree) {
    menu(kCmdXor);
    auto* v = active<XorView>();
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 4; ++i) {
        bool y = i & 2, x = i & 1;
        // Gates 0 and 1 carry y and x of the first circuit, while gate 5 takes both for the
        // second. Gates 4 and 8 are the two circuit outputs.
        v->gates[0].t[0]->set_value(y);
        v->gates[1].t[0]->set_value(x);
        v->gates[5].t[0]->set_value(y);
        v->gates[5].t[1]->set_value(x);
        QImage img = v->grab().toImage();
        auto out = [&](const GateInputs& g) {
            return img.pixelColor(g.x + 10 * lt_u(), g.y + lt_v() / 2) == lt_gdi().colour_one;
        };
        EXPECT_EQ(out(v->gates[4]), y != x) << i;
        EXPECT_EQ(out(v->gates[8]), y != x) << i;
        EXPECT_EQ(out(v->gates[5]), !(y && x)) << i;
    }
    // This gate is fed by other gates, so its toggles are hidden from the user.
    EXPECT_FALSE(v->gates[2].t[0]->isVisible());
}

TEST_F(FrameTest, CodeConverterStepsThroughTheDigits) {
    menu(kCmdCodeConverter);
    auto* v = active<CodeConverterView>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->input(), 0);
    EXPECT_EQ(lt_code_convert(v->input()).digit, 10);
    // an invalid word shows a b c d = 1 1 1 0: only the top dot d is 0
    QImage start = v->grab().toImage();
    // k counts the dots from the top, and the top one is the lowest bit. M = 14 is 1110, so only k
    // = 0 is dark.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(start.pixelColor(18 * lt_u(), (3 + k) * lt_v()),
                  k == 0 ? lt_gdi().colour_zero : lt_gdi().colour_one)
            << k;
    // the code is a Gray code: one click per digit
    int prev = (0 + 3) ^ ((0 + 3) >> 1);
    for (int bit = 0; bit < 4; ++bit)
        if (prev & (8 >> bit)) click(v->toggles[bit]);
    for (int d = 1; d < 10; ++d) {
        int g = (d + 3) ^ ((d + 3) >> 1);
        int diff = g ^ prev;
        // Clearing the lowest set bit leaves nothing, so no more than one bit differs. From digit
        // 0 to 1 the word goes from 2 to 6, and the difference 4 is toggles[1].
        ASSERT_EQ(diff & (diff - 1), 0);
        for (int bit = 0; bit < 4; ++bit)
            if (diff & (8 >> bit)) click(v->toggles[bit]);
        EXPECT_EQ(lt_code_convert(v->input()).digit, d);
        // the dots d (top) .. a (bottom) show M = d
        QImage img = v->grab().toImage();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(img.pixelColor(18 * lt_u(), (3 + k) * lt_v()),
                      (d >> k) & 1 ? lt_gdi().colour_one : lt_gdi().colour_zero)
                << d << " dot " << k;
        prev = g;
    }
}

TEST_F(FrameTest, AdderAndMultiplexerOutputs) {
    menu(kCmdAdder);
    auto* a = active<AdderView>();
    ASSERT_NE(a, nullptr);
    // Sets all eight operand bits; with the carry in the sum is 15 + 15 + 1 = 31.
    for (int i = 0; i < 4; ++i) click(a->p_[i]), click(a->q_[i]);
    click(a->ci);
    EXPECT_EQ(a->adder_sum(), 31);
    click(a->sub);
    click(a->y_[0]);
    // Subtraction adds the complement and one: 0 + 14 + 1 = 15, with no carry out because 0 < 1.
    EXPECT_EQ(a->addsub().sum, 15);  // 0 - 1: s = 1111, c4 = 0
    // Painted before the inputs of the XOR gates are read. Both are 1: the lowest bit of y and the
    // subtract line.
    a->grab();
    EXPECT_TRUE(a->xors[0].in(0));
    EXPECT_TRUE(a->xors[0].in(1));

    menu(kCmdMux);
    auto* m = active<MuxView>();
    ASSERT_NE(m, nullptr);
    auto& m4 = m->muxes[1];
    click(m4.data[2]);
    // select[0] is the highest select bit: with two bits it counts 2 and picks data[2].
    click(m4.select[0]);  // s1
    EXPECT_TRUE(m4.output());
    auto& m8 = m->muxes[2];
    click(m8.data[5]);
    click(m8.select[0]);  // s2
    // s2 alone selects input 4, which is 0. Adding s0 makes 5, the input that was set.
    EXPECT_FALSE(m8.output());
    click(m8.select[2]);  // s0
    EXPECT_TRUE(m8.output());
}

TEST_F(FrameTest, AluViewsShowResultAndFlags) {
    menu(kCmdAlu);
    auto* v = active<AluView>();
    ASSERT_NE(v, nullptr);
    // The flags are read in the order N, Z, V, C. A zero result sets only Z.
    EXPECT_EQ(bits(v->outputs), "0100");  // function 0: Z
    // f = 12 (1100), A = 0x80, B = 0x01, Cin = 1
    click(v->f[0]);
    click(v->f[1]);
    click(v->d[0]);
    click(v->e[7]);
    click(v->cin);
    // 0x80 - 0x01 = 0x7F. Taken as signed numbers, -128 - 1 does not fit in eight bits, so V is
    // set while N stays 0.
    EXPECT_EQ(bits(v->result), "01111111");
    EXPECT_EQ(bits(v->outputs), "0010");
    // Clicks the toggles whose state differs from the wanted inputs.
    auto set_inputs = [&](int f, int a, int b, int cin) {
        // A click flips a toggle, so only those that differ are clicked. Index 0 is the highest
        // bit: bit 3 of f, bit 7 of a and b. The cases below can therefore follow each other in
        // one window.
        for (int i = 0; i < 4; ++i)
            if (v->f[i]->value() != ((f >> (3 - i)) & 1)) click(v->f[i]);
        for (int i = 0; i < 8; ++i) {
            if (v->d[i]->value() != ((a >> (7 - i)) & 1)) click(v->d[i]);
            if (v->e[i]->value() != ((b >> (7 - i)) & 1)) click(v->e[i]);
        }
        if (v->cin->value() != cin) click(v->cin);
    };
    struct Case {
        int f, a, b, cin;
        const char *result, *nzvc;
    };
    const Case cases[] = {
        {11, 0x80, 0x00, 0, "00000000", "0101"},  // V takes B's sign bit
        {9, 0x00, 0x00, 0, "11111111", "1010"},
        {10, 0x7F, 0x01, 0, "10000000", "1010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        set_inputs(c.f, c.a, c.b, c.cin);
        EXPECT_EQ(bits(v->result), c.result);
        EXPECT_EQ(bits(v->outputs), c.nzvc);
    }

    menu(kCmdSimpleAlu);
    auto* s = active<AluView>();
    ASSERT_NE(s, nullptr);
    // The same view class serves both ALU commands; the simple one has a single output field.
    ASSERT_EQ(s->outputs.size(), 1u);
    click(s->f[1]);  // f0: Sub with D = E = 0, Cin = 0
    EXPECT_EQ(bits(s->result), "11111111");
    EXPECT_EQ(s->outputs[0]->text(), "1");
    // Carry in adds one to the 255 shown, which wraps to 0 in eight bits.
    click(s->cin);
    EXPECT_EQ(bits(s->result), "00000000");
    EXPECT_EQ(s->outputs[0]->text(), "0");
}

TEST_F(FrameTest, FlipFlopViewsClock) {
    menu(kCmdFlipFlops);
    auto* v = active<FlipFlopView>();
    ASSERT_NE(v, nullptr);
    v->grab();
    auto& jk = v->units[2];
    EXPECT_EQ(jk.ff.state, 0);
    click(jk.in1);
    click(jk.in2);
    click(jk.clock);
    // With both inputs at 1 each clock flips the state: 0, 1, 0.
    EXPECT_EQ(jk.ff.state, 1);
    click(jk.clock);
    EXPECT_EQ(jk.ff.state, 0);
    // a clock while S is active is lost here
    auto& d = v->units[0];
    click(d.in1);
    click(d.s);
    click(d.clock);
    click(d.s);
    EXPECT_EQ(d.ff.state, 1);  // from the set, not from the clock
    // The input goes back to 0 without a clock, so the state must stay.
    click(d.in1);
    EXPECT_EQ(d.ff.state, 1);

    menu(kCmdLoadEnable);
    auto* le = active<FlipFlopView>();
    ASSERT_NE(le, nullptr);
    // Here, unlike in the view above, a clock given while S acts is kept and takes effect when S
    // is released.
    auto& g = le->units[0];
    click(g.in1);
    click(g.in2);
    click(g.s);
    click(g.clock);
    click(g.in1);  // D back to 0 while S still acts
    click(g.s);
    EXPECT_EQ(g.ff.state, 0);  // the pending pulse loads D = 0 at once
}

TEST_F(FrameTest, RegisterViewRejectsIllegalDigits) {
    menu(kCmdRegister);
    auto* v = active<RegisterView>();
    ASSERT_NE(v, nullptr);
    v->reg.ld->click();
    click(v->clk);
    EXPECT_EQ(bits(v->reg.bits), "11111111");  // source OE clear: the undriven bus
    EXPECT_EQ(bits(v->display.bits), "11111111");
    v->source.bits[0]->setFocus();
    v->source.bits[0]->selectAll();
    // Leaves the field empty, which is no binary digit, so the view reports it. The 1 typed next
    // makes the source 10000000.
    QTest::keyClick(v->source.bits[0], Qt::Key_Backspace);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "Illegal binary digit");
    QTest::keyClicks(v->source.bits[0], "1");
    v->source.oe->click();
    click(v->clk);
    EXPECT_EQ(bits(v->reg.bits), "10000000");
    // The register is loaded, but its own output enable is still clear, so the display keeps
    // reading ones.
    EXPECT_EQ(bits(v->display.bits), "11111111");
    v->reg.oe->click();
    EXPECT_EQ(bits(v->display.bits), "10000000");
}

TEST_F(FrameTest, SequentialAndCounterViews) {
    menu(kCmdSequential);
    auto* s = active<SequentialView>();
    ASSERT_NE(s, nullptr);
    std::vector<int> seen{s->state};
    for (int i = 0; i < 8; ++i) click(s->cp), seen.push_back(s->state);
    // Starting from 7 the clocks count from 0 to 6 and then go on to 1, not back to 0 or 7.
    EXPECT_EQ(seen, (std::vector<int>{7, 0, 1, 2, 3, 4, 5, 6, 1}));
    click(s->set);
    EXPECT_EQ(s->state, 7);

    menu(kCmdCounter);
    auto* c = active<CounterView>();
    ASSERT_NE(c, nullptr);
    click(c->mode);  // load
    click(c->d[1]);
    click(c->d[2]);
    click(c->d[3]);
    click(c->cp);
    c->grab();
    // Inputs 1, 2 and 3 are set, so 2 + 4 + 8 = 14 is loaded. Back in counting mode, one clock
    // gives 15, where the carry appears.
    EXPECT_EQ(c->counter.state, 14);
    click(c->mode);
    click(c->cp);
    c->grab();
    EXPECT_EQ(c->counter.state, 15);
    EXPECT_TRUE(c->counter.carry());
    click(c->g3);
    // Flipping g3 takes the carry away at once, without a clock.
    EXPECT_FALSE(c->counter.carry());
    click(c->reset);
    // A clock follows the reset before the state is read.
    click(c->cp);
    c->grab();
    EXPECT_EQ(c->counter.state, 0);
}

TEST_F(FrameTest, PicturesOfTheViews) {
    // Pairs of a menu command and the name of the picture file. The windows stay open, and each
    // picture is taken of the one just brought to the front.
    const std::pair<int, const char*> views[] = {{kCmdGates, "gates"},
                                                 {kCmdXor, "xor"},
                                                 {kCmdCodeConverter, "code"},
                                                 {kCmdAdder, "adder"},
                                                 {kCmdMux, "mux"},
                                                 {kCmdSimpleAlu, "simple_alu"},
                                                 {kCmdAlu, "alu"},
                                                 {kCmdFlipFlops, "flipflops"},
                                                 {kCmdLoadEnable, "load_enable"},
                                                 {kCmdRegister, "register"},
                                                 {kCmdSequential, "sequential"},
                                                 {kCmdCounter, "counter"}};
    for (auto [cmd, name] : views) {
        menu(cmd);
        QWidget* w = frame->active_view();
        ASSERT_NE(w, nullptr) << name;
        // nothing drawn outside the window's size
        EXPECT_GE(w->width(), 40 * lt_u());
        save(w, name);
    }
}

}  // namespace
}  // namespace logic

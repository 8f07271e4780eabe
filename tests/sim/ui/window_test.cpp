// The simulator window offscreen: its fields, buttons, menus and painting over the controller.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "platform/wirebox/library.h"
#include "sim/ui/setup_dialogs.h"
#include "sim/ui/simulator_window.h"
#include "tests/sim/assembled.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QApplication& app() { return kit::testing::qt_app("sim_ui_test"); }

struct Dialogs : sim::SimulatorDialogs {
    std::optional<std::string> file;
    std::vector<std::string> boxes;
    std::optional<std::string> choose_load_file() override { return file; }
    void error_box(const std::string& t) override { boxes.push_back(t); }
};

constexpr auto assemble = sim::testing::assemble_s19;

constexpr const char* kProgram = R"(
        org     $4000
start   lds     #$3C00
        ldx     #$1000
        ldaa    #0
loop    inca
        staa    0,x
        psha
        pula
        cmpa    #20
        bne     loop
done    bra     done
)";

struct Window : ::testing::Test {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};
    Dialogs dialogs;
    sim::SimulatorFrame frame;
    sim::SimulatorController c{t, dialogs, frame};
    std::unique_ptr<simui::SimulatorWindow> w;

    void open(int family = 1) {
        app();
        if (family == 2) {
            t.sim.sim_set_family(2);
            t.sim.sim_select_derivative("MC9S12XDP512", true);
        }
        w = std::make_unique<simui::SimulatorWindow>(c);
        ASSERT_TRUE(w->create());
        w->show();
    }
    void shot(const char* name) {
        QApplication::processEvents();
        const std::string path = kit::testing::shot_dir("sim") + "/" + name;
        EXPECT_TRUE(w->grab().save(QString::fromStdString(path)));
    }
};

// The current setup's name is drawn whole in its field: an underscore is not cut at the bottom
// edge.
TEST_F(Window, SetupNameFitsItsField) {
    open();
    t.descriptor.sim_set_descriptor_path("/tmp/___.hc12sim");
    ASSERT_STREQ(t.descriptor.sim_descriptor_display_name(), "___");
    w->panel()->update();
    QApplication::processEvents();
    const QImage shown = w->panel()->grab().toImage();
    const QFont font = simui::sim_panel_font(10);
    const QFontMetrics fm(font);
    const QRect field(5, 49, 60, fm.height() + fm.leading() + 2);
    auto dark = [](const QImage& im, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += qGray(im.pixel(x, y)) < 128;
        return n;
    };
    // the same text unclipped, on a field of the same colour
    QImage whole(field.width() + 10, field.height() + 20, QImage::Format_RGB32);
    whole.fill(shown.pixel(field.left() + 55, field.top() + 1));
    QPainter p(&whole);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(2, 10 + fm.ascent(), "___");
    p.end();
    ASSERT_GT(dark(whole, whole.rect()), 0);
    // all of it inside the field, a light row between the text and the field's edge
    EXPECT_EQ(dark(shown, field.adjusted(0, 0, 0, -1)), dark(whole, whole.rect()));
}

TEST_F(Window, FieldsFollowStepsAndEditsReachMemory) {
    open();
    dialogs.file = assemble("win_steps", kProgram);
    w->tool_action(808)->trigger();
    EXPECT_EQ(w->register_field(sim::kRegPC)->text(), "4000");
    for (int i = 0; i < 6; ++i) QTest::mouseClick(w->button(773), Qt::LeftButton);
    EXPECT_EQ(w->register_field(sim::kRegPC)->text(), "400C");
    EXPECT_EQ(w->register_field(sim::kRegSP)->text(), "3BFF");
    EXPECT_EQ(w->register_field(sim::kRegA)->text(), "01");
    EXPECT_EQ(w->register_field(sim::kRegX)->text(), "1000");
    EXPECT_EQ(w->register_field(sim::kRegCCR)->text(), "11010000");

    // Grid: show 0x1000 through the address entry and edit a cell.
    QTest::mouseClick(w->button(sim::kCtlMemButton), Qt::LeftButton);
    EXPECT_EQ(w->button(sim::kCtlMemButton)->text(), "set");
    EXPECT_FALSE(w->row_field(0)->isReadOnly());
    w->row_field(0)->selectAll();
    QTest::keyClicks(w->row_field(0), "1000");
    QTest::mouseClick(w->button(sim::kCtlMemButton), Qt::LeftButton);
    EXPECT_EQ(w->row_field(0)->text(), "1000");
    EXPECT_EQ(w->row_bar()->value(), 0x100);
    EXPECT_EQ(w->cell(0)->text(), "01");
    w->cell(5)->selectAll();
    QTest::keyClicks(w->cell(5), "5a");
    uint8_t v = 0;
    t.sim.sim_mem_peek(0x1005, &v);
    EXPECT_EQ(v, 0x5A);
    // Arrow keys move along the grid, wrapping at the ends.
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->cell(0)->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w->cell(0), Qt::Key_Left);
    EXPECT_TRUE(w->cell(63)->hasFocus());
    EXPECT_EQ(c.focused_cell(), 63);

    // A register edit enables Apply, Apply sets the register.
    w->register_field(sim::kRegB)->selectAll();
    QTest::keyClicks(w->register_field(sim::kRegB), "3C");
    EXPECT_TRUE(w->button(781)->isEnabled());
    QTest::mouseClick(w->button(781), Qt::LeftButton);
    EXPECT_EQ(t.sim.regs().b, 0x3C);
    EXPECT_FALSE(w->button(781)->isEnabled());
    shot("simulator_narrow.png");
}

TEST_F(Window, ListingMenuBreakpointAndRunFast) {
    open();
    dialogs.file = assemble("win_bp", kProgram);
    c.on_command(sim::SIMCMD_LOAD_NEW);
    const QRect lr = w->listing_rect();
    const QPoint row9(lr.left() + 5, lr.top() + 9 * w->line_height() + 2);  // done: bra done
    ASSERT_EQ(t.listing.line_address(9), 0x4011u);
    w->context_menu(row9, sim::SIMCMD_SET_BREAK);
    EXPECT_EQ(w->last_menu().front().text, "&Set Break");
    EXPECT_TRUE(t.breakpoints.sim_bp_exists(0x4011));
    // The lower edge of the listing opens the general menu.
    w->context_menu(QPoint(lr.left() + 5, lr.top() + 12 * w->line_height()), 0);
    EXPECT_EQ(w->last_menu().front().text, "&Breakpoint Table");

    w->tool_action(771)->trigger();
    EXPECT_TRUE(w->run_timer()->isActive());
    EXPECT_TRUE(w->tool_action(772)->isEnabled());
    EXPECT_FALSE(w->tool_action(770)->isEnabled());
    EXPECT_FALSE(w->button(773)->isEnabled());
    for (int i = 0; i < 50 && w->run_timer()->isActive(); ++i) c.on_timer();
    EXPECT_FALSE(w->run_timer()->isActive());
    EXPECT_EQ(w->register_field(sim::kRegPC)->text(), "4011");
    EXPECT_EQ(w->register_field(sim::kRegA)->text(), "14");
    EXPECT_TRUE(w->button(773)->isEnabled());
    EXPECT_EQ(w->toolbar()->actions().size(), 11);  // 9, then a spring and the pace status
    EXPECT_TRUE(w->pace_label()->isEnabled());
    EXPECT_EQ(w->tool_action(806)->toolTip(), "Breakpoints");
}

TEST_F(Window, WideLayoutHasThePageBar) {
    open(2);
    EXPECT_NE(w->page_bar(), nullptr);
    EXPECT_EQ(w->row_field(0)->text(), "00000000");
    EXPECT_EQ(w->register_field(sim::kRegCCR)->text().size(), 16);
    c.scroll(sim::kCtlPageBar, sim::kScrollThumbPosition, 0x00);
    c.scroll(sim::kCtlRowBar, sim::kScrollThumbPosition, 0x200);
    EXPECT_EQ(w->row_field(0)->text(), "00002000");
    EXPECT_EQ(w->cell(0)->text(), "00");  // RAM
    shot("simulator_wide.png");
    w->page_bar()->setValue(0);
    c.scroll(sim::kCtlPageBar, sim::kScrollTop, 0);
    w->page_bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);  // page 0 - 1 wraps
    EXPECT_EQ(c.page_position(), 0xFFFF);
    EXPECT_EQ(w->page_bar()->value(), 0xFFFF);
}

TEST_F(Window, ViewsOffPaintsNothingButCommandsAct) {
    t.run.sim_set_views_enabled(false);
    open();
    dialogs.file = assemble("win_off", kProgram);
    EXPECT_EQ(c.on_command(sim::SIMCMD_LOAD_NEW), 1);
    c.on_command(sim::SIMCMD_STEP);
    EXPECT_EQ(t.sim.regs().pc, 0x4003);
    EXPECT_EQ(w->register_field(sim::kRegPC)->text(), "");
}

// Run Fast as fast as possible (chosen in the setup) on the real event loop: the ticks run far
// more than the fixed 400 steps, a Halt clicked while it runs is handled within a tick, nothing
// runs after it, and the panel shows the halted state.
TEST_F(Window, HaltDuringAFastestRunStopsWithinATickAndShowsTheHaltedState) {
    open();
    dialogs.file = assemble("win_fastest", R"(
        org     $4000
start   ldx     #0
loop    inx
        stx     $1000
        bra     loop
)");
    c.on_command(sim::SIMCMD_LOAD_NEW);
    {
        simui::TargetSetupDialog d(
            t, {}, [](QWidget*, const std::string&) {}, w.get());
        ASSERT_TRUE(d.pace_box()->isChecked());  // the chip's speed at first
        d.pace_box()->setChecked(false);
        d.accept();
    }
    ASSERT_EQ(t.run.pace(), sim::RunPace::kFastest);

    int ticks = 0;
    QObject::connect(w->run_timer(), &QTimer::timeout, w.get(), [&] { ++ticks; });
    // A loaded machine can hold the process longer than a tick: the best of three runs counts,
    // and a tick that never yields fails all three.
    qint64 halt_late = -1;
    uint64_t cycles_at_halt = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QElapsedTimer clock;
        qint64 late = -1;
        QEventLoop loop;
        clock.start();
        w->tool_action(sim::SIMCMD_RUN_FAST)->trigger();
        QTimer::singleShot(350, w.get(), [&] {
            late = clock.elapsed() - 350;
            w->tool_action(sim::SIMCMD_HALT)->trigger();
            cycles_at_halt = t.sim.cycles();
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_GE(late, 0);
        ASSERT_EQ(t.sim.cycles(), cycles_at_halt);  // nothing ran after the Halt
        halt_late = halt_late < 0 ? late : std::min(halt_late, late);
        if (halt_late < sim::TickPacer::kTickMs) break;
    }

    // as fast as possible the ticks follow one another, not one per 100 ms
    EXPECT_GE(ticks, 5);
    EXPECT_GT(t.run.total_bytes() / 3, uint64_t{10} * sim::RunControl::kStepsPerTick * ticks);
    ASSERT_GE(halt_late, 0);
    EXPECT_LT(halt_late, sim::TickPacer::kTickMs);
    EXPECT_EQ(t.run.run_state(), sim::kHalted);
    EXPECT_FALSE(w->run_timer()->isActive());
    EXPECT_EQ(t.sim.cycles(), cycles_at_halt);
    char pc[8], x[8];
    std::snprintf(pc, sizeof pc, "%04X", static_cast<unsigned>(t.sim.regs().pc));
    std::snprintf(x, sizeof x, "%04X", static_cast<unsigned>(t.sim.regs().x));
    EXPECT_EQ(w->register_field(sim::kRegPC)->text(), pc);
    EXPECT_EQ(w->register_field(sim::kRegX)->text(), x);
    EXPECT_TRUE(w->button(sim::SIMCMD_STEP)->isEnabled());
    EXPECT_FALSE(w->tool_action(sim::SIMCMD_HALT)->isEnabled());
    EXPECT_TRUE(w->tool_action(sim::SIMCMD_RUN_FAST)->isEnabled());
}

}  // namespace

// Device windows over a running target: a program's port writes light the LED window, clicks on
// the DIP switch window reach the program, keys typed in the console window reach SCI0 and the
// program's echo shows there. Screenshots of every window and of the setup dialog.
#include "platform/wirebox/ui/device_windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <filesystem>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "sim/run.h"
#include "sim/ui/setup_dialogs.h"
#include "tests/support/files.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

QApplication& app() { return kit::testing::qt_app("device_windows_test"); }

struct Board : ::testing::Test {
    wbox::Library box;
    kit::StringSink out, boxes;
    sim::Cpu12Target t{box, out, boxes};
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<wboxui::DeviceWindowHost> host;

    void SetUp() override {
        app();
        t.sim.sim_set_family(1);
        t.sim.sim_select_derivative("MC9S12DG256", true);
        t.devices.sim_io_types_load();
        owner = std::make_unique<QWidget>();
        host = std::make_unique<wboxui::DeviceWindowHost>(box, owner.get());
    }
    void TearDown() override {
        host.reset();
        owner.reset();
    }
    int row_of(const char* name) {
        for (int i = 0; i < t.sim.peripheral_count(); ++i)
            if (std::strcmp(t.sim.peripheral(i).name, name) == 0) return i;
        return -1;
    }
    // A device serving a peripheral row; its handle.
    int connect(int type, const char* row) {
        const int i = row_of(row);
        const int slot = t.devices.sim_slot_attach(type, t.sim.peripheral(i).reg_offset, 0);
        const int h = t.devices.slot(slot).handle;
        t.sim.sim_periph_link(i, h);
        t.devices.slot(slot).peripheral_index = i;
        return h;
    }
    void load(const std::string& source) {
        // one short folder per test (the assembler takes paths of up to 256 characters; the
        // tests of this suite may run at the same time)
        const kit::testing::TempDir tmp("kit_devwin_");
        const fs::path& dir = tmp.path();
        kit::testing::write_file(dir / "p.s12", source);
        kit::StringSink log;
        asmcpu12::Cpu12Backend backend;
        kasm::Assembler as(log, backend, kasm::kModelHCS12);
        kasm::DriverSwitches sw;
        sw.srec_name = (dir / "p").string();
        ASSERT_EQ(as.asm_main_with(sw, "\"" + (dir / "p.s12").string() + "\""), 1) << log.text();
        t.sim.bus().sim_set_preload_monitor(false);
        ASSERT_TRUE(t.load_program((dir / "p.s19").c_str())) << boxes.text();
    }
    void run(int instructions) {
        sim::RunLimit limit;
        limit.max_instructions = static_cast<uint64_t>(instructions);
        limit.breakpoints = false;
        t.run.sim_run(limit);
        host->flush();
        QApplication::processEvents();
    }
    void shot(QWidget* w, const char* name) {
        w->grab().save(
            QString::fromStdString(kit::testing::shot_dir("device_windows") + "/" + name + ".png"));
    }
};

TEST_F(Board, LedWindowShowsWhatTheProgramWritesToPortB) {
    t.sim.bus().sim_set_emulate(false);  // single-chip: Port B is a port, not the bus
    const int h = connect(wbox::kLed, "Port B");
    wboxui::DeviceWindow* w = host->window_of(h);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), "LED at $0001");
    load(
        "\torg $4000\nstart\tmovb #$FF,$03\n\tmovb #$A5,$01\nhere\tbra here\n\torg $FFFE\n"
        "\tfdb start\n\tend start\n");
    run(20);
    EXPECT_EQ(box.device_as<wbox::LatchDevice>(h)->value(), 0xA5);
    w->resize(280, 80);
    const QImage img = w->grab().toImage();
    // lamp i (bit 7 - i) at the middle of its eighth of the width, 40% down
    for (int i = 0; i < 8; ++i) {
        const bool lit = (0xA5 >> (7 - i)) & 1;
        const QColor c = img.pixelColor(static_cast<int>(img.width() * (i + 0.5) / 8),
                                        static_cast<int>(img.height() * 0.4));
        EXPECT_EQ(c.red() > 200, lit) << "lamp " << i << " " << c.name().toStdString();
    }
    shot(w, "led");
}

TEST_F(Board, DipSwitchClicksReachTheProgram) {
    const int h = connect(wbox::kDipSwitch, "Port A");
    wboxui::DeviceWindow* w = host->window_of(h);
    ASSERT_NE(w, nullptr);
    w->resize(280, 100);
    w->show();
    load(
        "\torg $4000\nstart\tclr $02\nloop\tmovb $00,$2000\n\tbra loop\n\torg $FFFE\n"
        "\tfdb start\n\tend start\n");
    // switches 7 and 0 on
    for (int i : {0, 7})
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() * (2 * i + 1) / 16, 30));
    EXPECT_EQ(box.device_as<wbox::DipSwitch>(h)->switches(), 0x81);
    run(50);
    uint8_t v = 0;
    t.sim.bus().sim_mem_peek(0x2000, &v);
    EXPECT_EQ(v, 0x81);
    shot(w, "dipswitch");
}

TEST_F(Board, ConsoleKeysReachSci0AndTheEchoShows) {
    const int h = connect(wbox::kConsole, "SCI 0 Asynchronous Serial Interface");
    wboxui::DeviceWindow* w = host->window_of(h);
    ASSERT_NE(w, nullptr);
    box.device_as<wbox::Console>(h)->set_key_gap(200);
    load(
        "\torg $4000\nstart\tmovb #$00,$C8\n\tmovb #$1A,$C9\n\tmovb #$0C,$CB\n"
        "wait\tbrclr $CC,$20,wait\n\tldab $CF\n"
        "tx\tbrclr $CC,$80,tx\n\tstab $CF\n\tbra wait\n\torg $FFFE\n\tfdb start\n\tend start\n");
    auto* edit = w->findChild<QPlainTextEdit*>();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "hello");
    for (int i = 0; i < 40; ++i) run(2000);
    EXPECT_EQ(edit->toPlainText().toStdString(), "hello");
    shot(w, "console");
}

TEST_F(Board, EveryDeviceTypeHasAWindowThatClosesWithTheDevice) {
    const int types[] = {wbox::kLed,   wbox::kDipSwitch, wbox::kSevenSegment, wbox::kKeyboard,
                         wbox::kDrill, wbox::kConsole,   wbox::kHexDisplay};
    int base = 0x400;
    for (int type : types) {
        const int slot = t.devices.sim_slot_attach(type, base, 0);
        ASSERT_GE(slot, 0);
        const int h = t.devices.slot(slot).handle;
        box.OutputSim(h, 0x5B, 0);
        host->flush();
        wboxui::DeviceWindow* w = host->window_of(h);
        ASSERT_NE(w, nullptr) << type;
        shot(w, ("type" + std::to_string(type)).c_str());
        base += 0x10;
    }
    t.devices.sim_slots_close_all();
    QApplication::processEvents();
    EXPECT_EQ(host->window_of(1), nullptr);
}

// In an IDE's MDI area the windows are ordinary subwindows: each inside the area, none over
// another, back after their close button, gone with their device.
TEST_F(Board, WindowsInTheAreaStayInSightAndComeBack) {
    host.reset();
    QMdiArea area;
    area.resize(700, 420);
    area.show();
    host = std::make_unique<wboxui::DeviceWindowHost>(box, &area, &area);
    std::vector<int> handles;
    for (int i = 0; i < 9; ++i) {
        const int slot =
            t.devices.sim_slot_attach(i % 2 ? wbox::kDipSwitch : wbox::kLed, 0x400 + i, 0);
        ASSERT_GE(slot, 0);
        handles.push_back(t.devices.slot(slot).handle);
    }
    QApplication::processEvents();
    ASSERT_EQ(area.subWindowList().size(), 9);
    const QRect room(QPoint(0, 0), area.viewport()->size());
    std::vector<QRect> seen;
    for (int h : handles) {
        QWidget* f = host->frame_of(h);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f, host->window_of(h));  // the subwindow, not a window of its own
        EXPECT_FALSE(host->window_of(h)->isWindow());
        EXPECT_TRUE(room.contains(f->geometry())) << h;
        for (const QRect& r : seen) EXPECT_FALSE(r.intersects(f->geometry())) << h;
        seen.push_back(f->geometry());
    }
    shot(&area, "device_area");
    QWidget* first = host->frame_of(handles[0]);
    first->close();
    EXPECT_FALSE(first->isVisible());
    host->show_all();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(host->window_of(handles[0])->isVisible());
    t.devices.sim_slots_close_all();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(host->count(), 0);
    host.reset();
}

// New device windows cover nothing the student needs: a free place when there is one, else
// never the title bar (and its buttons) of another window nor a kept-clear window; a window
// that opens over a device window later makes it move. Every title is readable in full.
TEST_F(Board, NewWindowsLeaveTheOtherWindowsInSight) {
    host.reset();
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    host = std::make_unique<wboxui::DeviceWindowHost>(box, &area, &area);
    auto add = [&area](QRect at, bool keep_clear) {
        QMdiSubWindow* s = area.addSubWindow(new QWidget);
        s->setProperty(wboxui::kKeepClearProperty, keep_clear);
        s->setGeometry(at);
        s->show();
        return s;
    };
    // an Output across the top and an editor over the rest: no free place is left
    QMdiSubWindow* output = add(QRect(0, 0, 900, 200), false);
    QMdiSubWindow* editor = add(QRect(0, 200, 900, 400), false);
    std::vector<int> handles;
    for (int type : {wbox::kLed, wbox::kDipSwitch, wbox::kSevenSegment, wbox::kHexDisplay}) {
        const int slot = t.devices.sim_slot_attach(type, 0x400 + type, 0);
        ASSERT_GE(slot, 0);
        handles.push_back(t.devices.slot(slot).handle);
    }
    auto title_bar = [](QMdiSubWindow* s) {
        return QRect(s->geometry().topLeft(), QSize(s->width(), s->contentsMargins().top()));
    };
    for (int h : handles) {
        const QRect g = host->frame_of(h)->geometry();
        EXPECT_FALSE(g.intersects(title_bar(output))) << h;
        EXPECT_FALSE(g.intersects(title_bar(editor))) << h;
        QFont bold = host->frame_of(h)->font();
        bold.setBold(true);
        EXPECT_GE(g.width(),
                  QFontMetrics(bold).horizontalAdvance(host->window_of(h)->windowTitle()))
            << host->window_of(h)->windowTitle().toStdString();
    }
    shot(&area, "device_area_busy");
    // the simulator opens where the device windows went: they move off it
    QMdiSubWindow* sim = add(QRect(450, 180, 450, 420), true);
    host->make_room();
    for (int h : handles)
        EXPECT_FALSE(host->frame_of(h)->geometry().intersects(sim->geometry())) << h;
    // with room to spare a new window covers no other window at all
    editor->close();
    sim->close();
    output->resize(900, 120);
    const int slot = t.devices.sim_slot_attach(wbox::kLed, 0x480, 0);
    ASSERT_GE(slot, 0);
    const QRect g = host->frame_of(t.devices.slot(slot).handle)->geometry();
    EXPECT_FALSE(g.intersects(output->geometry()));
    t.devices.sim_slots_close_all();
    QApplication::processEvents();
    host.reset();
}

TEST(DeviceWindowPlace, DownTheRightThenTheNextColumnAlwaysInside) {
    const QSize area(300, 200), size(100, 60);
    std::vector<QRect> taken;
    for (int i = 0; i < 8; ++i) {
        const QPoint p = wboxui::device_window_place(area, size, taken);
        const QRect r(p, size);
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(r)) << i;
        taken.push_back(r);
    }
    EXPECT_EQ(taken[0].topLeft(), QPoint(192, 8));
    EXPECT_EQ(taken[1].left(), 192);  // below the first
    EXPECT_GT(taken[1].top(), taken[0].bottom());
    EXPECT_LT(taken[3].left(), 192);  // the second column
    // an area too small for the window: the top right, as far in as it goes
    EXPECT_EQ(wboxui::device_window_place(QSize(50, 30), size, {}), QPoint(0, 0));
}

// The list makes its first row current when it gets the focus; that is no choice, and the
// buttons that act on a row stay off until the user selects one.
TEST_F(Board, DialogButtonsWaitForASelectedRow) {
    auto focus = [](QListWidget* list) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(list, &in);
        QApplication::processEvents();
    };
    ASSERT_GE(t.devices.sim_slot_attach(1, 0x400, 0), 0);
    sim::SetupHooks hooks;
    simui::TargetSetupDialog d(t, hooks, {});
    d.show();
    focus(d.list());
    auto* connect = d.findChild<QPushButton*>("2156");
    auto* disconnect = d.findChild<QPushButton*>("1288");
    EXPECT_EQ(d.list()->currentRow(), 0);
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_FALSE(disconnect->isEnabled());
    const auto port_a = d.list()->findItems("0000 No  Port A", Qt::MatchExactly);
    ASSERT_EQ(port_a.size(), 1);
    port_a[0]->setSelected(true);
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_FALSE(disconnect->isEnabled());
    d.list()->clearSelection();
    EXPECT_FALSE(connect->isEnabled());

    sim::IoDetachModel detach(t);
    simui::IoDetachDialog dd(detach);
    dd.show();
    focus(dd.list());
    auto* off = dd.findChild<QPushButton*>("1288");
    EXPECT_FALSE(off->isEnabled());
    off->click();
    EXPECT_EQ(dd.list()->count(), 1);  // the device stays
    dd.list()->item(0)->setSelected(true);
    ASSERT_TRUE(off->isEnabled());
    off->click();
    EXPECT_EQ(dd.list()->count(), 0);

    sim::IoSetupModel io(t, -1);
    simui::IoSetupDialog ios(io, {});
    ios.show();
    focus(ios.list());
    EXPECT_FALSE(ios.findChild<QPushButton*>("1282")->isEnabled());
    EXPECT_FALSE(ios.base()->isEnabled());
    ios.list()->item(0)->setSelected(true);
    EXPECT_TRUE(ios.base()->isEnabled());
    d.reject();
}

TEST_F(Board, SetupDialogShowsThePeripherals) {
    sim::SetupHooks hooks;
    hooks.show_help = [] {};
    simui::TargetSetupDialog d(t, hooks, {});
    d.show();
    QApplication::processEvents();
    ASSERT_GT(d.list()->count(), 10);
    EXPECT_EQ(d.list()->findItems("0000 No  Port A", Qt::MatchExactly).size(), 1);
    // why the switches are greyed, and a way to the page that says more
    EXPECT_NE(d.findChild<QLabel*>("note")->text().indexOf("Select"), -1);
    EXPECT_NE(d.findChild<QPushButton*>("help"), nullptr);
    shot(&d, "hcs12targetsetup");
    sim::IoSetupModel io(t, -1);
    simui::IoSetupDialog ios(io, {});
    ios.show();
    QApplication::processEvents();
    shot(&ios, "iosetupdialog");
    d.reject();
}

}  // namespace

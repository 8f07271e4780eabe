// The simulator in br6_vu12: Assemble an example, open the simulator on its S-records, step,
// edit memory, set a breakpoint from the listing menu and run fast to it.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include "gui_fixture.h"
#include "ide/target.h"
#include "ide/ui/assembler_link.h"
#include "ide/ui/simulator_link.h"
#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "sim/ui/setup_dialogs.h"
#include "sim/ui/simulator_window.h"

namespace {

using namespace ide::cmd;
namespace fs = std::filesystem;

class SimulatorInIde : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ide::ide_install_assembler(*frame);
    }
    simui::SimulatorWindow* window() { return ide::simulator_link(*frame).window(); }
    // Assembles the example and opens the simulator on its S-records.
    void open_simulator() {
        const std::string src = make(
            "count.s12", read_file(std::string(KIT_SOURCE_DIR) + "/runtime/examples/count.s12"));
        open(src);
        frame->on_command(kAssemble);
        dialogs.file_answers.push_back(dir + "/count.s19");
        frame->on_command(kSimulator);
        // the Load File dialog offers the document's S-records
        ASSERT_FALSE(dialogs.requests.empty());
        EXPECT_EQ(dialogs.requests.back().initial_path, dir + "/count.s19");
        ASSERT_NE(window(), nullptr);
        QApplication::processEvents();
    }
    // The next start: a new frame over the same settings (in `start_dir` when one is given),
    // with the simulator open on the example again.
    void restart_and_open_simulator(const std::string& start_dir = {}) {
        frame.reset();
        frame = std::make_unique<ide::IdeFrame>(ide::IdeProfile::br6_vu12(), settings, dialogs);
        if (!start_dir.empty()) frame->paths().start_dir = start_dir;
        frame->set_simulator_host(std::make_unique<ide::SimulatorLink>(*frame));
        ide::ide_install_assembler(*frame);
        frame->show();
        open_simulator();
    }
};

TEST_F(SimulatorInIde, StepEditMemoryAndRunToABreakpoint) {
    frame->ide_update_menus();
    EXPECT_TRUE(frame->action(kSimulator)->isEnabled());
    open_simulator();
    simui::SimulatorWindow* w = window();
    EXPECT_FALSE(frame->action(kSimulator)->isEnabled());
    EXPECT_EQ(ide::simulator_link(*frame).debug_target().ide_target_kind(), ide::kTargetSimulator);
    EXPECT_EQ(w->register_field(sim::kRegPC)->text().toStdString(), "4000");

    for (int i = 0; i < 5; ++i) QTest::mouseClick(w->button(sim::SIMCMD_STEP), Qt::LeftButton);
    EXPECT_EQ(w->register_field(sim::kRegPC)->text().toStdString(), "400D");
    EXPECT_EQ(w->register_field(sim::kRegA)->text().toStdString(), "01");
    EXPECT_EQ(w->register_field(sim::kRegSP)->text().toStdString(), "3C00");
    EXPECT_EQ(w->register_field(sim::kRegCCR)->text().toStdString(), "11010000");

    // memory: the grid at 0x1000, one cell edited
    QTest::mouseClick(w->button(sim::kCtlMemButton), Qt::LeftButton);
    w->row_field(0)->selectAll();
    QTest::keyClicks(w->row_field(0), "1000");
    QTest::mouseClick(w->button(sim::kCtlMemButton), Qt::LeftButton);
    w->cell(2)->selectAll();
    QTest::keyClicks(w->cell(2), "42");
    uint8_t v = 0;
    ide::simulator_link(*frame).simulated().sim.sim_mem_peek(0x1002, &v);
    EXPECT_EQ(v, 0x42);

    // a breakpoint on the store from the listing menu, then Run Fast to it
    sim::Cpu12Target& t = ide::simulator_link(*frame).simulated();
    int row = -1;
    for (int i = 0; i < sim::Listing::kLines; ++i)
        if (t.listing.line_address(i) == 0x4009) row = i;
    ASSERT_GE(row, 0);
    const QRect lr = w->listing_rect();
    w->context_menu(QPoint(lr.left() + 10, lr.top() + row * w->line_height() + 1),
                    sim::SIMCMD_SET_BREAK);
    EXPECT_TRUE(t.breakpoints.sim_bp_exists(0x4009));
    w->tool_action(sim::SIMCMD_RUN_FAST)->trigger();
    for (int i = 0; i < 20 && w->run_timer()->isActive(); ++i) QTest::qWait(120);
    EXPECT_FALSE(w->run_timer()->isActive());
    EXPECT_EQ(w->register_field(sim::kRegPC)->text().toStdString(), "4009");
    w->grab().save(QString::fromStdString(dir + "/simulator_in_frame.png"));
    frame->grab().save(QString::fromStdString(dir + "/frame_with_simulator.png"));
}

TEST_F(SimulatorInIde, RestartMakesANewWindowAndClosingEnablesTheMenu) {
    open_simulator();
    simui::SimulatorWindow* first = window();
    frame->on_command(kSimulatorRestart);
    QApplication::processEvents();
    ASSERT_NE(window(), nullptr);
    EXPECT_NE(window(), first);
    // the restart reloads the same file
    EXPECT_EQ(window()->register_field(sim::kRegPC)->text().toStdString(), "4000");
    // frame commands reach the window: 773 steps
    frame->on_command(sim::SIMCMD_STEP);
    EXPECT_EQ(window()->register_field(sim::kRegPC)->text().toStdString(), "4003");
    frame->on_command(kClose);
    QApplication::processEvents();
    EXPECT_EQ(window(), nullptr);
    frame->ide_update_menus();
    EXPECT_TRUE(frame->action(kSimulator)->isEnabled());
    // choosing Simulator again asks for the load file anew; cancelling opens nothing
    const size_t asked = dialogs.requests.size();
    frame->on_command(kSimulator);
    EXPECT_EQ(dialogs.requests.size(), asked + 1);
    EXPECT_EQ(window(), nullptr);
}

// A second Debug > Simulator with the Load File dialog cancelled brings the open window forward
// as it is; the menu item is greyed meanwhile, also with an editor active.
TEST_F(SimulatorInIde, CancelledSecondSimulatorBringsTheWindowForward) {
    open_simulator();
    frame->on_command(sim::SIMCMD_STEP);
    ASSERT_EQ(window()->register_field(sim::kRegPC)->text().toStdString(), "4003");
    open(dir + "/count.s12");
    ASSERT_NE(frame->mdi()->activeSubWindow()->widget(), window());
    frame->ide_update_menus();
    EXPECT_FALSE(frame->action(kSimulator)->isEnabled());
    const size_t asked = dialogs.requests.size();
    frame->on_command(kSimulator);
    EXPECT_EQ(dialogs.requests.size(), asked + 1);
    EXPECT_EQ(frame->mdi()->activeSubWindow()->widget(), window());
    EXPECT_EQ(window()->register_field(sim::kRegPC)->text().toStdString(), "4003")
        << "nothing was loaded";
}

// The simulator's Output messages start a row of their own, also after the assembler's summary,
// which leaves its row open.
TEST_F(SimulatorInIde, LoadMessagesStartARowOfTheirOwn) {
    open(make("bad.s12", "        frob\n"));
    frame->on_command(kAssemble);
    const ide::OutputBuffer& b = frame->output_window()->buffer();
    ASSERT_NE(b.pending(), "");
    const std::string text = make("text.s19", "hello\n");
    dialogs.file_answers.push_back(text);
    frame->on_command(kSimulator);
    ASSERT_NE(window(), nullptr);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().text.rfind("Failed to load:", 0), 0u)
        << dialogs.asked.back().text;
    ASSERT_GE(b.last_line(), 1);
    EXPECT_EQ(b.message_text(b.last_line()), "Not an S-record in line 1 of '" + text + "'");
    EXPECT_EQ(b.pending(), "");
}

}  // namespace

namespace {

// Sizing the simulator window: wider than the panel stays, no wider but much taller snaps to the
// panel, smaller stays; no fixed maximum.
TEST_F(SimulatorInIde, SizingFollowsThePanelRules) {
    const QSize panel(500, 600);
    struct Case {
        QSize wanted, got;
    } cases[] = {
        {{700, 900}, {700, 900}},  // wider: as asked
        {{400, 900}, {500, 607}},  // taller: the panel with 7 to spare
        {{400, 605}, {400, 605}},
        {{300, 200}, {300, 200}},
    };
    for (const Case& c : cases) EXPECT_EQ(simui::sim_window_fit(c.wanted, panel), c.got);

    open_simulator();
    simui::SimulatorWindow* w = window();
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* s : frame->mdi()->subWindowList())
        if (s->widget() == w) sub = s;
    ASSERT_NE(sub, nullptr);
    const QSize full = w->full_size();
    EXPECT_EQ(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    const QSize border = sub->size() - w->size();
    // it opens as wide and as high as its panel (within 600 by 800 with its frame): no band
    EXPECT_EQ(w->size(), QSize(std::min(full.width(), 600 - border.width()),
                               std::min(full.height(), 800 - border.height())));
    sub->resize(QSize(full.width() - 40, full.height() + 200) + border);
    EXPECT_EQ(w->size(), QSize(full.width(), full.height() + 7));
    sub->resize(QSize(full.width() + 60, full.height() + 200) + border);
    EXPECT_EQ(w->size(), QSize(full.width() + 60, full.height() + 200));
    sub->resize(QSize(300, 200) + border);
    EXPECT_EQ(w->size(), QSize(300, 200));
}

// Windows > Tile gives the simulator a part of the work area; its panel, a picture that cannot
// shrink, scrolls there, so the memory grid below the listing can be reached.
TEST_F(SimulatorInIde, TiledPanelScrollsToTheMemoryGrid) {
    open_simulator();
    open(make("other.s12", "\tnop\n"));
    frame->resize(1000, 700);
    QApplication::processEvents();
    frame->on_command(kTile);
    QApplication::processEvents();
    simui::SimulatorWindow* w = window();
    auto* scroller = w->findChild<QScrollArea*>("panel_scroller");
    ASSERT_NE(scroller, nullptr);
    ASSERT_LT(scroller->viewport()->height(), w->panel()->height());
    EXPECT_GT(scroller->verticalScrollBar()->maximum(), 0);
    for (int k : {0, 63}) {
        scroller->ensureWidgetVisible(w->cell(k), 0, 0);
        QApplication::processEvents();
        const QRect r(w->cell(k)->mapTo(scroller->viewport(), QPoint(0, 0)), w->cell(k)->size());
        EXPECT_TRUE(scroller->viewport()->rect().contains(r)) << k;
    }
}

// The first Assemble after the simulator window opened is offered for reload.
TEST_F(SimulatorInIde, FirstAssembleAfterOpeningIsOfferedForReload) {
    open_simulator();
    ASSERT_EQ(frame->documents().size(), 1u);
    ide::EditorDocument* doc = frame->documents()[0];
    frame->activate_child(doc);
    const std::string s19 = dir + "/count.s19";
    // a later time than the load's, whatever the clock's grain
    const auto before = fs::last_write_time(s19);
    QsciScintilla* e = doc->editor();
    for (int i = 0; i < e->lines(); ++i)
        if (e->text(i).contains("clra")) {
            e->insertAt("        nop\n", i, 0);
            break;
        }
    frame->on_command(kAssemble);
    fs::last_write_time(s19, before + std::chrono::seconds(2));
    dialogs.asked.clear();
    dialogs.box_answers.push_back(plat::kAnswerYes);
    frame->activate_child(ide::simulator_link(*frame).window());
    QApplication::processEvents();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "An updated Loadfile exists, reload it?");
    uint8_t b = 0;
    ide::simulator_link(*frame).simulated().sim.sim_mem_peek(0x4008, &b);
    EXPECT_EQ(b, 0xA7);  // the new nop
}

// The setup dialog from the simulator window: Select starts in the kit's descriptors, the
// chosen one is remembered in the settings and comes back in a new frame.
TEST_F(SimulatorInIde, ChosenSetupComesBackAtTheNextStart) {
    frame->paths().start_dir = std::string(KIT_BINARY_DIR) + "/apps";
    const std::string kit = std::string(KIT_BINARY_DIR) + "/config/targets";
    ASSERT_TRUE(fs::exists(kit + "/vu12_leds.hc12sim"));
    ASSERT_TRUE(fs::exists(kit + "/dg256_ports.hc12sim"));
    open_simulator();
    dialogs.file_answers.push_back(kit + "/vu12_leds.hc12sim");
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HCS12TARGETSETUP" && w->isVisible()) {
                w->findChild<QPushButton*>("1295")->click();  // Select
                w->findChild<QPushButton*>("1")->click();     // OK
            }
    });
    window()->controller().on_command(sim::SIMCMD_SETUP);
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_EQ(dialogs.requests.back().title, "Select Target Description File");
    EXPECT_EQ(dialogs.requests.back().initial_dir, fs::weakly_canonical(kit).string());
    EXPECT_EQ(settings.values["Simulator Target"], kit + "/vu12_leds.hc12sim");

    // the next start: a new frame over the same settings
    restart_and_open_simulator();
    sim::Cpu12Target& t = ide::simulator_link(*frame).simulated();
    EXPECT_STREQ(t.descriptor.sim_descriptor_display_name(), "vu12_leds");
    int leds = 0;
    for (int i = 0; i < sim::DeviceSlots::kSlotCount; ++i)
        if (t.devices.slot(i).handle >= 0 && t.devices.slot(i).type == wbox::kLed &&
            t.devices.slot(i).base == 0x400)
            ++leds;
    EXPECT_EQ(leds, 1);
    // the devices' windows are windows of the frame's area; the menu shows a closed one again
    QMdiSubWindow* device = nullptr;
    for (QMdiSubWindow* s : frame->mdi()->subWindowList())
        if (s->windowTitle() == "LED at $0400") device = s;
    ASSERT_NE(device, nullptr);
    device->close();
    EXPECT_FALSE(device->isVisible());
    frame->on_command(kDeviceWindows);
    EXPECT_TRUE(device->isVisible());
    // a descriptor that went away is forgotten, not an error at every start
    settings.values["Simulator Target"] = dir + "/gone.hc12sim";
    frame.reset();
    frame = std::make_unique<ide::IdeFrame>(ide::IdeProfile::br6_vu12(), settings, dialogs);
    frame->set_simulator_host(std::make_unique<ide::SimulatorLink>(*frame));
    dialogs.asked.clear();
    frame->on_command(kSimulatorWindow);
    for (const auto& q : dialogs.asked) EXPECT_EQ(q.text.find("gone"), std::string::npos) << q.text;
    EXPECT_STREQ(ide::simulator_link(*frame).simulated().descriptor.sim_descriptor_display_name(),
                 "<DEFAULT>");
}

// The pace and the oscillator set in the setup dialog come back at the next start, the status
// says the pace, and a descriptor from before the oscillator field names 16 MHz.
TEST_F(SimulatorInIde, PaceAndOscillatorComeBackAtTheNextStart) {
    open_simulator();
    QLabel* status = window()->pace_label();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text().toStdString(), "Run Fast at the chip's speed, 16 MHz oscillator");
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<simui::TargetSetupDialog*>(w); d && d->isVisible()) {
                d->pace_box()->setChecked(false);
                d->oscillator_box()->setValue(4.9152);
                d->findChild<QPushButton*>("1")->click();  // OK
            }
    });
    window()->controller().on_command(sim::SIMCMD_SETUP);
    EXPECT_EQ(settings.values["Simulator Pace"], "fastest");
    EXPECT_EQ(settings.values["Simulator Oscillator"], "4915200");
    EXPECT_EQ(window()->pace_label()->text().toStdString(), "Run Fast as fast as possible");

    struct Case {
        const char* name;
        bool kept;            // the kept setup, else an old descriptor file
        uint64_t oscillator;  // what the next start has
    } cases[] = {{"kept setup", true, 4'915'200}, {"old descriptor", false, 16'000'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.kept) {
            const std::string old =
                make("old.hc12sim", ":wbox:1:0:1024:\n:emul:1\n:targ:MC9S12DG256\n");
            settings.values["Simulator Target"] = old;
            settings.values.erase("Simulator Setup");
        }
        restart_and_open_simulator();
        const sim::Cpu12Target& t = ide::simulator_link(*frame).simulated();
        // the kept setup's pace, or the setting's where the file names none
        EXPECT_EQ(t.run.pace(), sim::RunPace::kFastest);
        EXPECT_EQ(t.run.oscillator_hz(), c.oscillator);
        EXPECT_EQ(window()->pace_label()->text().toStdString(), "Run Fast as fast as possible");
    }
}

// A first start takes the kit's LED board; a device attached in the setup dialog is there at the
// next start; OK resets the whole CPU and says so.
TEST_F(SimulatorInIde, FirstStartHasTheLampsAndOkKeepsTheSetup) {
    frame->paths().start_dir = std::string(KIT_BINARY_DIR) + "/apps";
    open_simulator();
    sim::Cpu12Target* t = &ide::simulator_link(*frame).simulated();
    EXPECT_STREQ(t->descriptor.sim_descriptor_display_name(), "vu12_leds");
    auto devices = [&t] {
        std::vector<std::pair<int, int>> d;
        for (int i = 0; i < sim::DeviceSlots::kSlotCount; ++i)
            if (t->devices.slot(i).handle >= 0)
                d.emplace_back(t->devices.slot(i).type, t->devices.slot(i).base);
        std::sort(d.begin(), d.end());
        return d;
    };
    using Devices = std::vector<std::pair<int, int>>;
    EXPECT_EQ(devices(), (Devices{{wbox::kLed, 0x400}, {wbox::kDipSwitch, 0x401}}));
    // the lamps' windows keep off the simulator and off every title bar
    QMdiSubWindow* sim_sub = nullptr;
    for (QMdiSubWindow* s : frame->mdi()->subWindowList())
        if (s->widget() == window()) sim_sub = s;
    ASSERT_NE(sim_sub, nullptr);
    int device_windows = 0;
    for (QMdiSubWindow* s : frame->mdi()->subWindowList()) {
        if (!s->windowTitle().contains(" at $")) continue;
        ++device_windows;
        EXPECT_FALSE(s->geometry().intersects(sim_sub->geometry()))
            << s->windowTitle().toStdString();
        for (QMdiSubWindow* o : frame->mdi()->subWindowList()) {
            if (o == s || !o->isVisible()) continue;
            const QRect title(o->pos(), QSize(o->width(), o->contentsMargins().top()));
            EXPECT_FALSE(s->geometry().intersects(title))
                << s->windowTitle().toStdString() << " over " << o->windowTitle().toStdString();
        }
    }
    EXPECT_EQ(device_windows, 2);
    for (int i = 0; i < 5; ++i) frame->on_command(sim::SIMCMD_STEP);
    ASSERT_EQ(window()->register_field(sim::kRegA)->text().toStdString(), "01");
    t->sim.bus().sim_mem_write(0x1000, 0x42);  // a byte in RAM

    // Attach New Device: a hex display at 0480, then OK
    QString note;
    QTimer::singleShot(0, [&note] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HCS12TARGETSETUP" && w->isVisible()) {
                note = w->findChild<QLabel*>("oknote")->text();
                QTimer::singleShot(0, [] {
                    for (QWidget* io : QApplication::topLevelWidgets())
                        if (io->objectName() == "IOSETUPDIALOG" && io->isVisible()) {
                            auto* list = io->findChild<QListWidget*>("1280");
                            for (int r = 0; r < list->count(); ++r)
                                if (list->item(r)->text().contains("HEXDISPLAY"))
                                    list->item(r)->setSelected(true);
                            io->findChild<QLineEdit*>("1281")->setText("0480");
                            io->findChild<QPushButton*>("1282")->click();
                            static_cast<QDialog*>(io)->accept();
                        }
                });
                w->findChild<QPushButton*>("1297")->click();  // Attach New Device
                w->findChild<QPushButton*>("1")->click();     // OK
            }
    });
    window()->controller().on_command(sim::SIMCMD_SETUP);
    EXPECT_TRUE(note.contains("next start")) << note.toStdString();
    EXPECT_TRUE(note.contains("every register")) << note.toStdString();
    const Devices three{{wbox::kLed, 0x400}, {wbox::kDipSwitch, 0x401}, {wbox::kHexDisplay, 0x480}};
    EXPECT_EQ(devices(), three);
    // the whole CPU was reset: A too, and PC at the program's start
    EXPECT_EQ(window()->register_field(sim::kRegA)->text().toStdString(), "00");
    EXPECT_EQ(window()->register_field(sim::kRegPC)->text().toStdString(), "4000");
    uint8_t ram = 0;
    t->sim.sim_mem_peek(0x1000, &ram);
    EXPECT_EQ(ram, 0x42) << "memory keeps what it held";
    EXPECT_NE(settings.values["Simulator Setup"].find(":wbox:12:0:1152:"), std::string::npos);
    // Cancel leaves the CPU as it was
    for (int i = 0; i < 5; ++i) window()->controller().on_command(sim::SIMCMD_STEP);
    ASSERT_EQ(window()->register_field(sim::kRegPC)->text().toStdString(), "400D");
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HCS12TARGETSETUP" && w->isVisible())
                w->findChild<QPushButton*>("2")->click();
    });
    window()->controller().on_command(sim::SIMCMD_SETUP);
    EXPECT_EQ(window()->register_field(sim::kRegA)->text().toStdString(), "01");
    EXPECT_EQ(window()->register_field(sim::kRegPC)->text().toStdString(), "400D");

    // the next start: a new frame over the same settings
    restart_and_open_simulator(std::string(KIT_BINARY_DIR) + "/apps");
    t = &ide::simulator_link(*frame).simulated();
    EXPECT_EQ(devices(), three);
    EXPECT_STREQ(t->descriptor.sim_descriptor_display_name(), "vu12_leds");
}

// Device Windows with nothing attached says how to attach a device.
TEST_F(SimulatorInIde, DeviceWindowsWithoutDevicesSaysWhy) {
    open_simulator();
    ASSERT_TRUE(ide::simulator_link(*frame).simulated().descriptor.current_path().empty());
    frame->on_command(kDeviceWindows);
    QLabel* status = nullptr;
    for (QLabel* l : frame->statusBar()->findChildren<QLabel*>())
        if (l->text().contains("No device")) status = l;
    EXPECT_NE(status, nullptr);
}

}  // namespace

namespace {

// An HCS12X program in br6_vu12: on the HCS12 of the first start the Output window says the
// load file holds HCS12X code; the setup's Family, or the kit's HCS12X descriptor, makes the chip
// an HCS12X, and after OK the program steps through its ADDX.
TEST_F(SimulatorInIde, Hcs12xProgramStepsOnTheChipChosenInTheSetup) {
    auto output = [this] {
        std::string all;
        for (const auto& r : frame->output_window()->buffer().rows()) all += r.text + "\n";
        return all + frame->output_window()->buffer().pending();
    };
    const std::string program =
        "\toption HCS12X\n\torg $C000\nstart\tldx #$0110\n\taddx #$0025\nstop\tbra stop\n"
        "\torg $FFFE\n\tfdb start\n";
    const struct {
        const char* way;
        bool by_descriptor;
    } cases[] = {{"Family combo", false}, {"Select xdp512_ports", true}};
    open(make("wide.s12", program));
    frame->on_command(kAssemble);
    ASSERT_TRUE(fs::exists(dir + "/wide.s19")) << output();
    dialogs.file_answers.push_back(dir + "/wide.s19");
    frame->on_command(kSimulator);
    ASSERT_NE(window(), nullptr);
    sim::Cpu12Target& t = ide::simulator_link(*frame).simulated();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        if (t.sim.sim_get_family() != sim::kFamilyHcs12) {
            // back on the HCS12 of the first start, the program loaded again
            t.sim.sim_select_chip("MC9S12DG256");
            frame->ide_output_clear();
            t.reload_checked();
        }
        EXPECT_EQ(t.sim.sim_get_family(), sim::kFamilyHcs12);
        EXPECT_NE(output().find("Warning: 'wide.s19' holds code for the HCS12X, but the simulated "
                                "MC9S12DG256 is an HCS12"),
                  std::string::npos)
            << output();

        if (c.by_descriptor)
            dialogs.file_answers.push_back(std::string(KIT_BINARY_DIR) +
                                           "/config/targets/xdp512_ports.hc12sim");
        QTimer::singleShot(0, [by_descriptor = c.by_descriptor] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "HCS12TARGETSETUP" && w->isVisible()) {
                    auto* family = w->findChild<QComboBox*>("1234");
                    auto* type = w->findChild<QComboBox*>("1233");
                    ASSERT_NE(family, nullptr);
                    EXPECT_TRUE(family->isEnabled());
                    EXPECT_TRUE(type->isEnabled());
                    if (by_descriptor)
                        w->findChild<QPushButton*>("1295")->click();  // Select
                    else
                        family->setCurrentIndex(sim::kFamilyHcs12x);
                    EXPECT_EQ(family->currentText().toStdString(), "HCS12X");
                    EXPECT_EQ(type->currentText().toStdString(), "MC9S12XDP512");
                    EXPECT_EQ(type->count(), 6);
                    w->findChild<QPushButton*>("1")->click();  // OK
                }
        });
        frame->ide_output_clear();
        window()->controller().on_command(sim::SIMCMD_SETUP);
        ASSERT_NE(window(), nullptr);
        EXPECT_EQ(t.sim.sim_get_family(), sim::kFamilyHcs12x);
        EXPECT_STREQ(t.sim.sim_derivative_name(), "MC9S12XDP512");
        EXPECT_EQ(output().find("Warning"), std::string::npos) << output();
        window()->controller().on_command(sim::SIMCMD_RESET_CPU);
        EXPECT_EQ(t.sim.regs().pc, 0xC000);
        EXPECT_NE(std::string(t.listing.line(1)).find("ADDX"), std::string::npos)
            << t.listing.line(1);
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(window()->button(sim::SIMCMD_STEP), Qt::LeftButton);
        EXPECT_EQ(window()->register_field(sim::kRegX)->text().toStdString(), "0135");
        EXPECT_EQ(t.sim.regs().pc, 0xC007);
    }
}

}  // namespace

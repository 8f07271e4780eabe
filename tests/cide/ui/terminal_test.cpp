// vek12's terminal on the COM port map that br6_vu12 shares, with a pseudo-terminal as the board.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSerialPort>
#include <QSettings>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <regex>

#include "cide/ui/cide_frame.h"
#include "cide/ui/commands.h"
#include "ide/ui/simulator_link.h"
#include "ide/ui/terminal_link.h"
#include "ide/ui/terminal_window.h"
#include "platform/settings.h"
#include "platform/ui/help.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_settings.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace cide::cmd;

class Vek12Terminal : public ::testing::Test {
  protected:
    plat::MemorySettings vek_settings, asm_settings;
    plat::MemorySettings port_store;  // the map both IDEs read and write
    plat::ScriptedDialogs dialogs;
    std::unique_ptr<cide::CideFrame> frame;
    std::unique_ptr<ide::IdeFrame> asm_frame;
    ide::TerminalHost* terminals = nullptr;
    ide::TerminalHost* asm_terminals = nullptr;
    kit::testing::Pty board;

    void SetUp() override {
        kit::testing::qt_app("cide_ui_test");
        ASSERT_TRUE(board.ok());
        frame = std::make_unique<cide::CideFrame>(vek_settings, dialogs);
        frame->set_simulator_host(std::make_unique<ide::SimulatorLink>(*frame));
        terminals = cide::cide_install_terminals(*frame, port_store);
        asm_frame =
            std::make_unique<ide::IdeFrame>(ide::IdeProfile::br6_vu12(), asm_settings, dialogs);
        asm_terminals = new ide::TerminalHost(*asm_frame, port_store);
        // no serial devices of this machine in the map
        terminals->ports().set_dev_dir("/nonexistent");
        asm_terminals->ports().set_dev_dir("/nonexistent");
        frame->resize(1200, 800);
        frame->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        asm_frame.reset();
        frame.reset();
    }
    // The menu that holds COM1 in `f`, as the user opens it.
    static QMenu* open_terminal_menu(ide::IdeFrame& f) {
        for (QObject* o : f.action(kCom1)->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o)) {
                emit m->aboutToShow();
                return m;
            }
        return nullptr;
    }
    ide::TerminalWindow* terminal() const {
        for (QMdiSubWindow* s : frame->mdi()->subWindowList())
            if (auto* t = qobject_cast<ide::TerminalWindow*>(s->widget())) return t;
        return nullptr;
    }
    template <class F>
    static bool wait_for(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            QTest::qWait(10);
            if (done()) return true;
        }
        return false;
    }
    // Runs the port map of `host` through `f` (which ends the dialog).
    static void with_map(ide::IdeFrame& f, ide::TerminalHost& host,
                         std::function<void(ide::PortMapDialog&)> script) {
        bool shown = false;
        host.port_map_script = [&](ide::PortMapDialog& d) {
            shown = true;
            script(d);
        };
        f.on_command(kPortMap);
        host.port_map_script = nullptr;
        EXPECT_TRUE(shown);
    }
};

// COM3 mapped in br6_vu12's map opens from vek12's Open Terminal menu, and bytes go both ways.
// While vek12 holds it, br6_vu12 says "busy" in its menu and its map alike.
TEST_F(Vek12Terminal, OpensAPortMappedInTheAssemblerIde) {
    with_map(*asm_frame, *asm_terminals, [&](ide::PortMapDialog& d) {
        d.device(2)->setText(QString::fromStdString(board.path));
        d.accept();
    });

    QMenu* menu = open_terminal_menu(*frame);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(frame->action(kPortMap)));
    QAction* com3 = frame->action(kCom1 + 2);
    EXPECT_EQ(com3->text().toStdString(), "COM&3\t" + board.path);
    EXPECT_TRUE(com3->isEnabled());
    EXPECT_EQ(frame->action(kCom1)->text().toStdString(), "COM&1 (not mapped)");
    EXPECT_FALSE(frame->action(kCom1)->isEnabled());

    com3->trigger();
    ide::TerminalWindow* t = terminal();
    ASSERT_NE(t, nullptr) << (dialogs.asked.empty() ? "" : dialogs.asked.back().text);
    EXPECT_EQ(t->windowTitle().toStdString(), "(COM3:9600,N,8,1)");
    board.send("Monitor ready\r");
    EXPECT_TRUE(wait_for([&] { return t->screen().row_text(0).rfind("Monitor ready", 0) == 0; }))
        << t->screen().row_text(0);
    t->setFocus();
    QTest::keyClicks(t, "md 1000");
    QTest::keyClick(t, Qt::Key_Return);
    std::string got;
    EXPECT_TRUE(wait_for([&] { return (got += board.received()) == "md 1000\r"; })) << got;
    frame->grab().save(QString::fromStdString(kit::testing::shot_dir("vek12") + "/terminal.png"));

    open_terminal_menu(*asm_frame);
    EXPECT_EQ(asm_frame->action(kCom1 + 2)->text().toStdString(),
              "COM&3\t" + board.path + " (busy)");
    EXPECT_FALSE(asm_frame->action(kCom1 + 2)->isEnabled());
    with_map(*asm_frame, *asm_terminals, [&](ide::PortMapDialog& d) {
        EXPECT_EQ(d.state(2)->text().toStdString(), "busy");
        d.reject();
    });
    // vek12's own map, from the same menu, says where the port is open
    with_map(*frame, *terminals, [&](ide::PortMapDialog& d) {
        EXPECT_EQ(d.state(2)->text().toStdString(), "open in a terminal");
        EXPECT_EQ(d.state(0)->text().toStdString(), "not mapped");
        d.reject();
    });
    open_terminal_menu(*frame);
    EXPECT_TRUE(com3->isEnabled());  // it brings its window to the top
}

// A device changed in vek12's map is what br6_vu12 opens next; the map's Help is vek12's own page.
TEST_F(Vek12Terminal, MapChangedInVek12IsTheAssemblerIdesMap) {
    plat::RecordingHelp help;
    frame->set_help_system(&help);
    frame->paths().start_dir = std::string(KIT_BINARY_DIR) + "/apps";
    with_map(*frame, *terminals, [&](ide::PortMapDialog& d) {
        d.device(0)->setText(QString::fromStdString(board.path));
        EXPECT_EQ(d.state(0)->text().toStdString(), "can be opened");
        d.findChild<QPushButton*>("help")->click();
        d.accept();
    });
    ASSERT_EQ(help.shown, std::vector<std::string>{std::string(KIT_BINARY_DIR) +
                                                   "/apps/help/vek12/terminal.html"});
    frame->set_help_system(nullptr);
    const std::string page = kit::testing::read_file(help.shown[0]);
    const std::regex ref("(href|src)=\"([^\"#]+)");
    for (std::sregex_iterator it(page.begin(), page.end(), ref), end; it != end; ++it)
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(help.shown[0]).parent_path() /
                                            (*it)[2].str()))
            << (*it)[2].str();
    EXPECT_EQ(port_store.values["Port1"], board.path);
    open_terminal_menu(*asm_frame);
    EXPECT_EQ(asm_frame->action(kCom1)->text().toStdString(), "COM&1\t" + board.path);
    EXPECT_TRUE(asm_frame->action(kCom1)->isEnabled());
}

// The programs run side by side, each with its own store on the one settings file: a port that
// the running br6_vu12 writes there is in vek12's menu the next time it opens, and what vek12
// sets is in the file for br6_vu12.
TEST_F(Vek12Terminal, MapFileWrittenByTheOtherProgramIsReadWhenTheMenuOpens) {
    const kit::testing::TempDir tmp("cide_ui_portmap_");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(tmp.str()));  // never the user's own settings
    const std::string file = tmp.str() + "/Valdor/" + ide::kPortMapSettingsKey + ".conf";
    plat::QtSettingsStore store(ide::kPortMapSettingsKey);
    cide::CideFrame vek(vek_settings, dialogs);
    ide::TerminalHost* host = cide::cide_install_terminals(vek, store);
    host->ports().set_dev_dir("/nonexistent");
    open_terminal_menu(vek);
    EXPECT_EQ(vek.action(kCom1 + 1)->text().toStdString(), "COM&2 (not mapped)");

    kit::testing::write_file(file, "[General]\nPort2=" + board.path + "\n");  // br6_vu12's OK
    open_terminal_menu(vek);
    EXPECT_EQ(vek.action(kCom1 + 1)->text().toStdString(), "COM&2\t" + board.path);
    EXPECT_TRUE(vek.action(kCom1 + 1)->isEnabled());

    with_map(vek, *host, [&](ide::PortMapDialog& d) {
        d.device(4)->setText("/dev/ttyUSB3");
        d.accept();
    });
    const std::string written = kit::testing::read_file(file);
    EXPECT_NE(written.find("Port2=" + board.path), std::string::npos) << written;
    EXPECT_NE(written.find("Port5=/dev/ttyUSB3"), std::string::npos) << written;
}

}  // namespace

// The debugger in a lab: programs that print, interrupts, a session that comes back, on
// programs built with the real tools through the C IDE's commands.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <regex>

#include "platform/ui/help.h"
#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "sld/sld.h"
#include "sld/ui/debugger_window.h"
#include "tests/cide/ui/vek12_fixture.h"
#include "tests/support/files.h"

namespace {

using namespace cide::cmd;

class Vek12Lab : public sldtest::Vek12DebugFixture {
  protected:
    ide::SimulatorLink& link() { return ide::simulator_link(*frame); }
    // The device on SCI 0, or null.
    wbox::Console* sci0_console() {
        sim::Simulator& s = link().simulated().sim;
        for (int i = 0; i < s.peripheral_count(); ++i)
            if (s.peripheral(i).kind == sim::kSci0 && s.peripheral(i).link >= 0)
                return dynamic_cast<wbox::Library&>(link().simulated().devices.wirebox())
                    .device_as<wbox::Console>(s.peripheral(i).link);
        return nullptr;
    }
    void break_at(int line) {
        d().sld_set_display_module(d().sld_exec_module());
        d().toggle_line_break(line);
    }
};

const std::string kPrinting =
    "#include <stdio.h>\n"
    "int n;\n"
    "void main(void)\n"
    "{\n"
    "    puts(\"hello\");\n"
    "    putchar('A');\n"
    "    n = 1;\n"
    "    n = 2;\n"
    "    for (;;)\n"
    "        ;\n"
    "}\n";

TEST_F(Vek12Lab, PrintingProgramsReachTheConsoleOfTheDefaultSetup) {
    build_and_debug(kPrinting);
    wbox::Console* con = sci0_console();
    ASSERT_NE(con, nullptr) << "the default setup has no console on SCI 0";
    // its window stays in sight over the debugger's, which fill the work area: at the start
    // and at every stop, also after a click in the source raised the debugger's window
    const auto console_over_source = [this] {
        const QList<QMdiSubWindow*> order = frame->mdi()->subWindowList(QMdiArea::StackingOrder);
        qsizetype console = -1, source = -1;
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (order[i]->windowTitle().startsWith("Console at")) console = i;
            if (order[i]->windowTitle().startsWith("Debug:")) source = i;
        }
        return console > source && source >= 0 && order[console]->isVisible() &&
               order[console]->geometry().right() == order[source]->geometry().right();
    };
    EXPECT_TRUE(console_over_source());
    break_at(sldtest::line_in(kPrinting, "n = 2"));
    frame->mdi()->activeSubWindow()->raise();
    command(kRun);
    EXPECT_EQ(line(), sldtest::line_in(kPrinting, "n = 2"));
    EXPECT_EQ(con->screen(), "hello\nA");
    EXPECT_TRUE(console_over_source());
}

// The timer template, built by the real tools: its interrupt function is in the RTI vector and
// counts; a Halt inside code without source shows the disassembly.
TEST_F(Vek12Lab, TheTimerTemplateCountsInItsInterrupt) {
    const std::string text = kit::testing::read_file(std::string(KIT_BINARY_DIR) +
                                                     "/templates/vek12_timer_interrupt/main.c");
    ASSERT_NE(text.find("rti_isr"), std::string::npos);
    build_and_debug(text);
    const sld::SldGlobal* ticks = d().sld_find_global("ticks");
    ASSERT_NE(ticks, nullptr);
    const int at = sldtest::line_in(text, "    ticks++;");
    const std::string s19_text = kit::testing::read_file(s19());
    EXPECT_NE(s19_text.find("\nS105FFF0"), std::string::npos) << s19_text;
    break_at(at);
    for (uint32_t want = 0; want < 3; ++want) {
        command(kRun);
        ASSERT_EQ(line(), at) << output();
        EXPECT_EQ(d().target().ide_target_read_value(ticks->address, 2), want);
    }
    EXPECT_EQ(output().find("ROM write is off"), std::string::npos) << output();
    for (const char* name : {"ticks", "seconds"}) {
        dbg->global_pane()->combo()->setEditText(name);
        EXPECT_TRUE(dbg->global_pane()->add_from_combo()) << name;
    }
    EXPECT_EQ(value(dbg->global_pane(), row(dbg->global_pane(), "ticks")), "2");
    dbg->global_pane()->parentWidget()->resize(300, 200);
    QApplication::processEvents();
    dbg->global_pane()->grab().save(QString::fromStdString(sldtest::shots() + "/watches.png"));
}

// Closing and opening the workspace again keeps the configuration chosen and the breakpoints
// (not the debugger's own stops); the title and the Project Manager name the configuration.
TEST_F(Vek12Lab, AReopenedWorkspaceKeepsItsConfigurationAndBreakpoints) {
    build_and_debug(kPrinting);
    const int at = sldtest::line_in(kPrinting, "n = 2");
    break_at(at);
    break_at(sldtest::line_in(kPrinting, "n = 1"));
    d().sld_find_user_break(d().sld_exec_module(), sldtest::line_in(kPrinting, "n = 1"))->enabled =
        false;
    frame->on_command(kEndSession);
    frame->on_command(kConfigFinal);
    EXPECT_NE(frame->windowTitle().toStdString().find("robot (Final) - "), std::string::npos);
    frame->on_command(kCloseWorkspace);
    EXPECT_TRUE(d().user_breaks().empty());
    const std::string m12 = kit::testing::read_file(dir + "/robot.m12");
    EXPECT_NE(m12.find("##ACTIVECONF=\"Final\"\n"), std::string::npos) << m12;
    EXPECT_NE(m12.find("##BREAK \"main\" " + std::to_string(at) + " 1\n"), std::string::npos)
        << m12;

    dialogs.file_answers.push_back(ws + "/class.w12");
    frame->on_command(kOpenWorkspace);
    ASSERT_TRUE(frame->shell().prj_is_project_open()) << output();
    EXPECT_EQ(frame->project().prj_active_config(), cide::kFinal);
    EXPECT_NE(frame->windowTitle().toStdString().find("robot (Final) - "), std::string::npos)
        << frame->windowTitle().toStdString();
    const cide::TreeItem* node = frame->shell().tree().prj_tree_find_project("robot");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->note, "Final");
    const std::vector<sld::SldSavedBreak> want = {
        {"main", at, true}, {"main", sldtest::line_in(kPrinting, "n = 1"), false}};
    EXPECT_EQ(d().sld_saved_breaks(), want);

    // the Debug program of this test; the kept breakpoint stops it, the disabled one does not
    frame->on_command(kConfigDebug);
    start_session();
    command(kRun);
    command(kRun);
    EXPECT_EQ(line(), at);
    EXPECT_EQ(d().sld_saved_breaks(), want);
}

// A left click on the debugger's margin sets and removes the line's breakpoint; Build stays on
// the menu bar, greyed, while debugging; the Debug menu shows the keys the steps have.
TEST_F(Vek12Lab, AMarginClickTogglesTheBreakpointAndBuildStaysGreyed) {
    build_and_debug(kPrinting);
    sldui::SldWindow* w = dbg->window();
    // To Cursor stops at the line with the status bar ready again
    w->set_cursor_line(sldtest::line_in(kPrinting, "n = 1"));
    frame->mdi()->setActiveSubWindow(dbg->window_sub());
    tool(cide::cmd::kRunToCursor);
    EXPECT_EQ(line(), sldtest::line_in(kPrinting, "n = 1"));
    EXPECT_EQ(frame->status_text().toStdString(), "Ready");
    const int at = sldtest::line_in(kPrinting, "n = 2");
    const QPoint spot(4, (at - w->scroll_state().first) * w->line_height() + 2);
    QTest::mouseClick(w->margin(), Qt::LeftButton, {}, spot);
    EXPECT_TRUE(d().sld_line_break_enabled(at));
    command(kRun);
    EXPECT_EQ(line(), at);
    EXPECT_EQ(frame->status_text().toStdString(), "Ready");
    w->grab().save(QString::fromStdString(sldtest::shots() + "/debugger_breakpoint.png"));
    QTest::mouseClick(w->margin(), Qt::LeftButton, {}, spot);
    EXPECT_EQ(d().sld_find_user_break(d().sld_exec_module(), at), nullptr);
    // a line without code takes no breakpoint
    const QPoint blank(
        4,
        (sldtest::line_in(kPrinting, "#include") - w->scroll_state().first) * w->line_height() + 2);
    QTest::mouseClick(w->margin(), Qt::LeftButton, {}, blank);
    EXPECT_TRUE(d().sld_saved_breaks().empty());

    QStringList bar;
    for (QAction* a : frame->menuBar()->actions()) bar << a->text();
    EXPECT_TRUE(bar.contains("&Build")) << bar.join(",").toStdString();
    frame->ide_update_menus();
    EXPECT_FALSE(frame->action(kBuild)->isEnabled());
    EXPECT_TRUE(frame->action(kShowToolCommands)->isEnabled());
    const std::pair<int, QKeySequence> keys[] = {
        {kStepOver, QKeySequence(Qt::Key_F10)},
        {kStepInto, QKeySequence(Qt::Key_F11)},
        {kStepOut, QKeySequence(Qt::SHIFT | Qt::Key_F11)},
        {kRun, QKeySequence(Qt::Key_F5)},
        {kHalt, QKeySequence(Qt::Key_F6)},
        {kEndSession, QKeySequence(Qt::SHIFT | Qt::Key_F5)}};
    for (const auto& [id, key] : keys) EXPECT_EQ(frame->action(id)->shortcut(), key) << id;
    // F10 from the source window still steps (the menu's key is not a second shortcut)
    const int before = line();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    w->setFocus();
    QTest::keySequence(frame->windowHandle(), QKeySequence(Qt::Key_F10));
    EXPECT_NE(line(), before);
}

// The Global pane's combo takes a typed name at once; Add with it watches it, with an unknown
// one says which, with none asks nothing.
TEST_F(Vek12Lab, TheGlobalComboTakesTypedNames) {
    build_and_debug(kPrinting);
    sldui::WatchPane* globals = dbg->global_pane();
    QComboBox* combo = globals->combo();
    QPushButton* add = globals->findChild<QPushButton*>();
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    combo->setFocus();
    QTest::keyClicks(combo, "n");
    EXPECT_EQ(combo->currentText().toStdString(), "n");
    ASSERT_TRUE(add->isEnabled());
    add->click();
    EXPECT_TRUE(row(globals, "n").isValid());
    const size_t boxes = dialogs.asked.size();
    combo->setEditText("");
    QTest::keyClicks(combo, "nosuch");
    add->click();
    ASSERT_EQ(dialogs.asked.size(), boxes + 1);
    EXPECT_NE(dialogs.asked.back().text.find("nosuch"), std::string::npos);
    combo->setEditText("");
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_FALSE(add->isEnabled());
}

// The debugger and the two panes open side by side under the Output window, at the larger
// screen and at 1024x768; a layout the user made comes back at the next start.
TEST_F(Vek12Lab, TheDebugWindowsOpenSideBySideAndKeepTheirLayout) {
    kit::testing::write_file(dir + "/main.c", kPrinting);
    frame->on_command(kBuild);
    for (const QSize screen : {QSize(1600, 1000), QSize(1024, 768)}) {
        SCOPED_TRACE(screen.width());
        frame->resize(screen);
        QApplication::processEvents();
        start_session();
        const QRect area(QPoint(0, 0), frame->mdi()->viewport()->size());
        const QRect dbgw = dbg->window_sub()->geometry();
        const QRect g = dbg->global_pane()->parentWidget()->geometry();
        const QRect a = dbg->auto_pane()->parentWidget()->geometry();
        for (const QRect& r : {dbgw, g, a}) EXPECT_TRUE(area.contains(r)) << r.x() << "," << r.y();
        EXPECT_FALSE(dbgw.intersects(g));
        EXPECT_FALSE(dbgw.intersects(a));
        EXPECT_FALSE(g.intersects(a));
        EXPECT_GE(dbgw.width(), area.width() * 6 / 10);
        EXPECT_GE(a.height(), 120);
        frame->grab().save(QString::fromStdString(sldtest::shots() + "/debug_layout_" +
                                                  std::to_string(screen.width()) + ".png"));
        frame->on_command(kEndSession);
    }
    // moved by the user: the next session opens them there
    start_session();
    const QRect moved(30, 40, 500, 300);
    dbg->window_sub()->setGeometry(moved);
    frame->on_command(kEndSession);
    start_session();
    EXPECT_EQ(dbg->window_sub()->geometry(), moved);
    // and so does the next start of the C IDE
    const std::optional<std::string> kept = settings.read("Debugger Windows");
    ASSERT_TRUE(kept);
    EXPECT_EQ(cide::debug_layout_parse(*kept)->debugger, (cide::DebugRect{30, 40, 500, 300}));
}

// The debugger's "?" and F1 in a pane open their pages; every link and picture of the pages on
// the debugger is there.
TEST_F(Vek12Lab, TheDebugWindowsOpenTheirHelpPages) {
    plat::RecordingHelp help;
    frame->set_help_system(&help);
    build_and_debug(kPrinting);
    QAction* q = dbg->window()->findChild<QAction*>("SldHelp");
    ASSERT_NE(q, nullptr);
    q->trigger();
    dbg->auto_pane()->setFocus();
    QTest::keyClick(dbg->auto_pane(), Qt::Key_F1);
    ASSERT_EQ(help.shown.size(), 2u);
    EXPECT_EQ(std::filesystem::path(help.shown[0]).filename(), "debugger.html");
    EXPECT_EQ(std::filesystem::path(help.shown[1]).filename(), "watches.html");
    const std::filesystem::path pages = std::filesystem::path(help.shown[0]).parent_path();
    for (const char* page : {"debugger.html", "watches.html", "interrupts.html", "index.html"}) {
        const std::string text = kit::testing::read_file(pages / page);
        ASSERT_FALSE(text.empty()) << page;
        const std::regex ref("(href|src)=\"([^\"#]+)");
        for (std::sregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it)
            EXPECT_TRUE(std::filesystem::exists(pages / (*it)[2].str()))
                << page << " names " << (*it)[2].str();
    }
    frame->set_help_system(nullptr);
}

// A new executable asks which template to start from; the timer's is one of them.
TEST_F(Vek12Lab, ANewProjectStartsFromTheChosenTemplate) {
    ASSERT_FALSE(dialogs.choices.empty());
    const plat::ChoiceRequest& asked = dialogs.choices.back();
    EXPECT_EQ(asked.name, "TEMPLATESELECT");
    ASSERT_EQ(asked.choices.size(), 2u);
    EXPECT_EQ(asked.choices[0].label, "First program");
    EXPECT_EQ(asked.choices[1].label, "Timer interrupt");
    dialogs.custom_answers.push_back(asked.choices[1].answer);
    dialogs.file_answers.push_back(ws + "/clock.m12");
    frame->on_command(kNewProject);
    const std::string text = kit::testing::read_file(ws + "/clock/main.c");
    EXPECT_NE(text.find("__interrupt void rti_isr(void)"), std::string::npos) << output();
}

// A program whose interrupt has no handler runs into the erased vector: Halt shows the
// machine code there, and Output tells once of the write to ROM the program tried.
TEST_F(Vek12Lab, HaltOutsideTheSourceShowsTheDisassemblyAndRomWritesAreTold) {
    const std::string program =
        "void main(void)\n"
        "{\n"
        "    *(volatile unsigned char *)0xFFF0 = 0x12;\n"
        "    *(volatile unsigned char *)0xFFF1 = 0x34;\n"
        "    *(volatile unsigned char *)0x3B = 0x10;\n"
        "    *(volatile unsigned char *)0x38 = 0x80;\n"
        "    __asm(\"cli\");\n"
        "    for (;;)\n"
        "        ;\n"
        "}\n";
    build_and_debug(program);
    frame->on_command(kRun);
    QTest::qWait(200);
    command(kHalt);
    EXPECT_TRUE(d().sld_view_is_disassembly()) << "pc " << d().target().ide_target_get_pc();
    EXPECT_EQ(dbg->window()->pc_arrow_row(), 0);  // on the instruction at the PC
    const std::string out = output();
    const size_t told = out.find("wrote to ROM at $FFF0 while ROM write is off");
    EXPECT_NE(told, std::string::npos) << out;
    EXPECT_EQ(out.find("wrote to ROM", told + 1), std::string::npos) << out;
}

}  // namespace

namespace {

using namespace cide::cmd;

class Vek12Build : public Vek12Lab {};

// Build and Build All keep the user's breakpoints on their lines; one on a line left without
// code stops nowhere, not at its old address.
TEST_F(Vek12Build, BuildingAgainKeepsTheBreakpointsOnTheirLines) {
    build_and_debug(kPrinting);
    const int one = sldtest::line_in(kPrinting, "n = 1"),
              two = sldtest::line_in(kPrinting, "n = 2");
    break_at(one);
    break_at(two);
    frame->on_command(kEndSession);
    std::string changed = kPrinting;
    changed.replace(changed.find("n = 1;"), 6, "/* */ ");
    const std::string main_c = dir + "/main.c";
    kit::testing::write_file(main_c, changed);
    // newer than the objects of the first Build, even within the same second
    std::filesystem::last_write_time(
        main_c, std::filesystem::last_write_time(main_c) + std::chrono::seconds(2));
    const std::vector<sld::SldSavedBreak> both = {{"main", one, true}, {"main", two, true}};
    for (int id : {kBuild, kBuildAll}) {
        SCOPED_TRACE(id);
        frame->on_command(id);
        ASSERT_TRUE(std::filesystem::exists(s19())) << output();
        EXPECT_EQ(d().sld_saved_breaks(), both);
        start_session();
        command(kRun);  // main
        command(kRun);
        EXPECT_EQ(line(), two);
        EXPECT_EQ(d().sld_saved_breaks(), both);
        frame->on_command(kEndSession);
    }
}

// A project built for the HCS12X (-m-12x) is simulated as one: its INCW counts and a
// breakpoint after the loop stops there.
TEST_F(Vek12Build, AnHcs12xProjectRunsOnTheXFamily) {
    frame->dialog_runner = [](QDialog& dlg) {
        if (auto* cc = dlg.findChild<QLineEdit*>("1209")) cc->setText(cc->text() + " -m-12x");
        return int(QDialog::Accepted);
    };
    frame->on_command(kSettings);
    EXPECT_NE(frame->project().debug.compiler_options.find("-m-12x"), std::string::npos);
    const std::string program =
        "int count;\n"
        "void main(void)\n"
        "{\n"
        "    int i;\n"
        "    for (i = 0; i < 5; i++)\n"
        "        count++;\n"
        "    for (;;)\n"
        "        ;\n"
        "}\n";
    build_and_debug(program);
    EXPECT_EQ(link().simulated().sim.sim_get_family(), sim::kFamilyHcs12x);
    const int at = sldtest::line_in(program, "for (;;)");
    break_at(at);
    command(kRun);
    EXPECT_EQ(line(), at) << output();
    const sld::SldGlobal* count = d().sld_find_global("count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(d().target().ide_target_read_value(count->address, 2), 5u);
}

// The project's simulator setup names the chip and with it the family: an -m-12x build on the
// kit's HCS12X descriptor runs its loop and Halt shows the loop's line; on the plain DG256
// descriptor Output says that the load file holds HCS12X code.
TEST_F(Vek12Build, TheProjectsSetupChoosesTheFamily) {
    frame->dialog_runner = [](QDialog& dlg) {
        if (auto* cc = dlg.findChild<QLineEdit*>("1209")) cc->setText(cc->text() + " -m-12x");
        return int(QDialog::Accepted);
    };
    frame->on_command(kSettings);
    const std::string program =
        "int count;\n"
        "void main(void)\n"
        "{\n"
        "    for (;;)\n"
        "        count++;\n"
        "}\n";
    struct Case {
        const char* setup;
        const char* chip;
        bool warned;
    } cases[] = {{"xdp512_ports.hc12sim", "MC9S12XDP512", false},
                 {"dg256_ports.hc12sim", "MC9S12DG256", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        const std::string setup = std::string(KIT_BINARY_DIR) + "/config/targets/" + c.setup;
        frame->project().prj_set_simulator_setup(setup.c_str());
        frame->ide_output_clear();
        build_and_debug(program);
        EXPECT_STREQ(link().simulated().sim.sim_derivative_name(), c.chip);
        EXPECT_EQ(output().find("Warning: 'robot_Debug.s19' holds code for the HCS12X") !=
                      std::string::npos,
                  c.warned)
            << output();
        if (!c.warned) {
            frame->on_command(kRun);
            QTest::qWait(200);
            command(kHalt);
            EXPECT_FALSE(d().sld_view_is_disassembly());
            const int at = line();
            EXPECT_TRUE(at == sldtest::line_in(program, "for (;;)") ||
                        at == sldtest::line_in(program, "count++"))
                << at;
            const sld::SldGlobal* count = d().sld_find_global("count");
            ASSERT_NE(count, nullptr);
            EXPECT_GT(d().target().ide_target_read_value(count->address, 2), 0u);
        }
        frame->on_command(kEndSession);
    }
}

}  // namespace

// The debugger follows the PC into code of no C line (a routine of the runtime library, an
// assembly module without its source) and ends a step that loops on its own line at Halt.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <set>

#include "ide/ui/simulator_link.h"
#include "sim/controller.h"
#include "sim/run.h"
#include "sld/ui/debugger_window.h"
#include "tests/cide/ui/vek12_fixture.h"

namespace {

using namespace cide::cmd;

class Vek12Follow : public sldtest::Vek12DebugFixture {
  protected:
    ide::SimulatorLink& link() { return ide::simulator_link(*frame); }
    std::string title() const { return dbg->window_sub()->windowTitle().toStdString(); }
    std::string status() const { return frame->status_text().toStdString(); }
    // The simulator's Step button.
    void sim_step() {
        link().controller().on_command(sim::SIMCMD_STEP);
        QApplication::processEvents();
    }
    // The target's breakpoints are the user's and the debugger's own stops, none planned.
    void expect_no_planned_stops() {
        EXPECT_TRUE(d().temp_breaks().empty());
        std::set<uint32_t> armed, table;
        for (const auto& b : d().user_breaks())
            if (b->flags & sld::kBreakArmed) armed.insert(b->address);
        const sim::BreakpointTable& t = link().simulated().breakpoints;
        for (int i = 0; i < t.high(); ++i)
            if (t.entry(i).address >= 0) table.insert(static_cast<uint32_t>(t.entry(i).address));
        EXPECT_EQ(table, armed);
    }
    // The module list's choice of a file.
    void pick(const std::string& file) {
        QComboBox* list = dbg->window()->module_list();
        const int i = list->findText(QString::fromStdString(file));
        ASSERT_GE(i, 0) << file;
        list->setCurrentIndex(i);
        emit list->activated(i);
    }
    const sld::SldModule* module_at_pc() {
        const uint32_t pc = d().target().ide_target_get_pc();
        for (const auto& m : d().modules())
            for (const auto& p : m->points)
                if (p->address == pc) return m.get();
        return nullptr;
    }
};

const std::string kMultiply =
    "long a;\n"
    "long b;\n"
    "long p;\n"
    "\n"
    "void main(void)\n"
    "{\n"
    "    a = 1000;\n"
    "    b = 70000;\n"
    "    p = a * b;\n"
    "    for (;;)\n"
    "        ;\n"
    "}\n";

// To Cursor, then the simulator's Step into the library's muls32: the view goes to
// mul32.s12 with the arrow on each instruction's line; picking main.c and mul32.s12 by hand
// hides and shows the arrow.
TEST_F(Vek12Follow, TheSimulatorsStepIntoALibraryRoutineShowsItsSource) {
    ASSERT_NO_FATAL_FAILURE(build_and_debug(kMultiply));
    const int at = sldtest::line_in(kMultiply, "p = a * b;");
    frame->mdi()->setActiveSubWindow(dbg->window_sub());
    dbg->window()->set_cursor_line(at);
    tool(cide::cmd::kRunToCursor);
    ASSERT_EQ(line(), at) << output();
    EXPECT_EQ(status(), "Ready");
    expect_no_planned_stops();

    int lines_seen = 0;
    for (int i = 0; i < 40 && lines_seen < 4; ++i) {
        sim_step();
        const sld::SldModule* m = module_at_pc();
        if (m == nullptr || m->name != "mul32") continue;
        SCOPED_TRACE(i);
        ++lines_seen;
        EXPECT_EQ(d().sld_exec_module(), m);
        EXPECT_EQ(title(), "Debug: 'mul32.s12'");
        const int row = dbg->window()->pc_arrow_row();
        ASSERT_GE(row, 0);
        EXPECT_EQ(dbg->window()->scroll_state().first + row, line());
        EXPECT_EQ(status(), "Ready");
    }
    ASSERT_EQ(lines_seen, 4) << "muls32 was not stepped into";
    // the line clicked in main.c is no line of mul32.s12 to run to
    EXPECT_EQ(dbg->window()->cursor_line(), 0);
    const int in_routine = line();
    pick("main.c");
    EXPECT_EQ(title(), "Debug: 'main.c'");
    EXPECT_EQ(dbg->window()->pc_arrow_row(), -1);
    pick("mul32.s12");
    EXPECT_EQ(dbg->window()->scroll_state().first + dbg->window()->pc_arrow_row(), in_routine);
    // the debugger's Into goes on instruction by instruction
    command(kStepInto);
    EXPECT_EQ(line(), in_routine + 1);
    EXPECT_EQ(status(), "Ready");
}

// An assembly routine without a `function` directive: Into steps over its call; the
// simulator's Step enters it, and without its source the view shows the machine code from
// the PC with the arrow on it.
TEST_F(Vek12Follow, AnAssemblyModuleWithoutItsSourceShowsTheMachineCode) {
    const std::string helper =
        "        import  _counter\n"
        "        export  _bump\n"
        "        text\n"
        "_bump:  ldd     _counter\n"
        "        addd    #1\n"
        "        std     _counter\n"
        "        rts\n";
    { std::ofstream(dir + "/helper.s12", std::ios::binary) << helper; }
    dialogs.files_answers.push_back({dir + "/helper.s12"});
    frame->on_command(kInsertFiles);
    const std::string program =
        "int counter;\n"
        "extern void bump(void);\n"
        "\n"
        "void main(void)\n"
        "{\n"
        "    bump();\n"
        "    counter = counter + 2;\n"
        "    for (;;)\n"
        "        ;\n"
        "}\n";
    ASSERT_NO_FATAL_FAILURE(build_and_debug(program));
    command(kStepOver);
    ASSERT_EQ(line(), sldtest::line_in(program, "bump();"));
    command(kStepInto);
    EXPECT_EQ(line(), sldtest::line_in(program, "counter = counter + 2;"));
    EXPECT_EQ(d().sld_exec_module()->name, "main");

    command(kEndSession);
    std::filesystem::remove(dir + "/helper.s12");
    start_session();
    command(kRun);
    command(kStepOver);
    ASSERT_EQ(line(), sldtest::line_in(program, "bump();"));
    sim_step();  // the JSR
    ASSERT_NE(module_at_pc(), nullptr);
    EXPECT_EQ(module_at_pc()->name, "helper");
    EXPECT_EQ(d().sld_exec_module(), module_at_pc());
    EXPECT_EQ(title(), "(Dissassembly)");
    EXPECT_EQ(dbg->window()->pc_arrow_row(), 0);
    EXPECT_NE(dbg->window()->row_text(0).find("LDD"), std::string::npos)
        << dbg->window()->row_text(0);
    EXPECT_EQ(status(), "Ready");
    frame->ide_update_menus();
    EXPECT_TRUE(frame->action(kStepInto)->isEnabled());
    command(kStepInto);
    EXPECT_NE(dbg->window()->row_text(0).find("ADDD"), std::string::npos)
        << dbg->window()->row_text(0);
    EXPECT_EQ(status(), "Ready");
}

// Over and Into on a loop of one line run until Halt: the status bar says so while they run,
// and Halt from the Debug toolbar or from the simulator ends the step as it ends Run.
TEST_F(Vek12Follow, HaltEndsAStepThatLoopsOnItsLine) {
    const std::string program =
        "int counter;\n"
        "\n"
        "void main(void)\n"
        "{\n"
        "    for (;;) counter++;\n"
        "}\n";
    ASSERT_NO_FATAL_FAILURE(build_and_debug(program));
    const int loop = sldtest::line_in(program, "counter++");
    frame->on_command(kRun);
    ASSERT_TRUE(d().target().ide_target_is_running());
    EXPECT_EQ(status(), "Target Busy");
    tool(kHalt);
    ASSERT_EQ(line(), loop);
    const struct {
        int step;
        bool from_simulator;
    } cases[] = {{kStepOver, false}, {kStepInto, true}, {kStepOver, true}, {kStepInto, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << (c.from_simulator ? " simulator" : ""));
        // Into from inside the line stops at its start first
        for (int i = 0; i < 2 && !d().target().ide_target_is_running(); ++i) {
            frame->on_command(c.step);
            QApplication::processEvents();
        }
        ASSERT_TRUE(d().target().ide_target_is_running());
        QTest::qWait(100);
        EXPECT_TRUE(d().target().ide_target_is_running());
        EXPECT_EQ(status(), sld::kStepRunsText);
        if (c.from_simulator) {
            link().controller().on_command(sim::SIMCMD_HALT);
            wait_stop();
        } else {
            tool(kHalt);
        }
        EXPECT_FALSE(d().sld_step_pending());
        EXPECT_EQ(line(), loop);
        EXPECT_EQ(status(), "Ready");
        expect_no_planned_stops();
    }
}

}  // namespace

// The source-level debugger in the C IDE, offscreen: a project from the template built with the
// real tools, debugged in the simulator from its Debug menu commands, with the watch panes.
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <fstream>

#include "cide/ui/cide_frame.h"
#include "cide/ui/commands.h"
#include "cide/ui/project_manager.h"
#include "cide/ui/vek12_debugger.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/output_window.h"
#include "ide/ui/simulator_link.h"
#include "platform/settings.h"
#include "sim/run.h"
#include "sim/ui/simulator_window.h"
#include "sld/ui/debugger_window.h"
#include "sld/ui/dock_pane.h"
#include "sld/ui/watch_model.h"
#include "sld/ui/watch_panes.h"
#include "tests/cide/ui/vek12_fixture.h"

namespace {

using namespace cide::cmd;
namespace fs = std::filesystem;

const char* kProgram =
    "struct point {\n"
    "    int x;\n"
    "    int y;\n"
    "};\n"
    "\n"
    "int limit;\n"
    "int total;\n"
    "\n"
    "int add(int a, int b)\n"
    "{\n"
    "    return a + b;\n"
    "}\n"
    "\n"
    "void main(void)\n"
    "{\n"
    "    struct point p;\n"
    "    int i;\n"
    "    p.x = 3;\n"
    "    p.y = 4;\n"
    "    total = add(p.x, p.y);\n"
    "    for (i = 0; i < limit; i++)\n"
    "        total = add(total, i);\n"
    "    total = total + 100;\n"
    "    for (;;)\n"
    "        ;\n"
    "}\n";

int line_of(const std::string& text) {
    std::string all = kProgram;
    int n = 1;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (all.substr(at, end - at).find(text) != std::string::npos) return n;
        at = end + 1;
        ++n;
    }
    return 0;
}

using Vek12Debug = sldtest::Vek12DebugFixture;
using sldtest::shots;

TEST_F(Vek12Debug, BuildsStepsWatchesEditsAndRunsToABreakpoint) {
    { std::ofstream(dir + "/main.c", std::ios::binary) << kProgram; }
    frame->on_command(kBuild);
    ASSERT_TRUE(fs::exists(s19())) << output();
    ASSERT_NO_FATAL_FAILURE(start_session());
    ASSERT_NE(dbg->window(), nullptr);
    ASSERT_NE(ide::simulator_link(*frame).window(), nullptr);
    EXPECT_EQ(ide::simulator_link(*frame).simulated().run.steps_per_tick(), 500);
    EXPECT_TRUE(QString(dbg->window_sub()->windowTitle()).startsWith("Debug: '"));
    QWidget* sim_sub = ide::simulator_link(*frame).window()->parentWidget();
    EXPECT_TRUE(sim_sub->windowTitle().startsWith("VU12 HC(S)12(X) Visual Simulator ("))
        << sim_sub->windowTitle().toStdString();
    EXPECT_FALSE(frame->project_manager()->isVisible());

    // Run stops at main
    command(kRun);
    ASSERT_NE(d().sld_exec_module(), nullptr);
    EXPECT_EQ(d().sld_exec_module()->name, "main") << output();
    EXPECT_EQ(line(), line_of("void main(void)") + 1);  // the opening brace
    sldui::SldWindow* w = dbg->window();
    EXPECT_EQ(w->windowTitle().toStdString(), "Debug: 'main.c'");
    EXPECT_EQ(w->pc_arrow_row(), line() - w->scroll_state().first);

    // another module chosen in the list: no arrow there; the next stop shows main.c again
    QComboBox* mods = w->module_list();
    ASSERT_GE(mods->count(), 2);
    const int other = mods->findText("main.c") == 0 ? 1 : 0;
    Q_EMIT mods->activated(other);
    EXPECT_EQ(w->pc_arrow_row(), -1);
    EXPECT_NE(w->windowTitle().toStdString(), "Debug: 'main.c'");
    EXPECT_EQ(mods->currentIndex(), -1);

    // two lines over: the arrow follows
    command(kStepOver);
    command(kStepOver);
    EXPECT_EQ(line(), line_of("p.y = 4;"));
    EXPECT_EQ(w->pc_arrow_row(), line_of("p.y = 4;") - w->scroll_state().first);
    EXPECT_EQ(w->row_text(w->pc_arrow_row()).substr(0, 13), "    p.y = 4; ");
    command(kStepOver);
    EXPECT_EQ(line(), line_of("total = add(p.x, p.y);"));

    // the struct local in the auto pane
    sldui::WatchPane* autos = dbg->auto_pane();
    QModelIndex p = row(autos, "p{..}");
    ASSERT_TRUE(p.isValid());
    autos->tree()->expand(p);
    QApplication::processEvents();
    p = row(autos, "p{..}");
    EXPECT_EQ(value(autos, row(autos, "x", p)), "3");
    EXPECT_EQ(value(autos, row(autos, "y", p)), "4");
    // members of a structure are not edited in place, the struct row neither
    EXPECT_FALSE(autos->tree()->click_value(p));

    // a global watch edited in place: the loop runs `limit` times
    sldui::WatchPane* globals = dbg->global_pane();
    globals->combo()->setEditText("limit");
    ASSERT_TRUE(globals->add_from_combo());
    QModelIndex limit = row(globals, "limit");
    ASSERT_TRUE(limit.isValid());
    EXPECT_EQ(value(globals, limit), "0");
    // a resize closes an open edit without writing it
    ASSERT_TRUE(globals->tree()->click_value(limit));
    ASSERT_NE(globals->tree()->delegate()->editor(), nullptr);
    qobject_cast<QLineEdit*>(globals->tree()->delegate()->editor())->setText("9");
    globals->tree()->resize(globals->tree()->width() + 10, globals->tree()->height());
    QApplication::processEvents();
    EXPECT_EQ(globals->tree()->delegate()->editor(), nullptr);
    EXPECT_EQ(value(globals, row(globals, "limit")), "0");
    limit = row(globals, "limit");
    ASSERT_TRUE(globals->tree()->click_value(limit));
    auto* edit = qobject_cast<QLineEdit*>(globals->tree()->delegate()->editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 40);
    edit->setText("5");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(globals->tree()->delegate()->editor(), nullptr);
    EXPECT_EQ(value(globals, row(globals, "limit")), "5");
    globals->tree()->row_menu(row(globals, "limit"), sld::kViewHex);
    EXPECT_EQ(value(globals, row(globals, "limit")), "0x0005");
    globals->tree()->row_menu(row(globals, "limit"), sld::kViewSigned);

    // into add and out again
    command(kStepInto);
    EXPECT_EQ(line(), line_of("int add(int a") + 1);
    // out: back in the caller right after the call, then on to its next line
    command(kStepOut);
    EXPECT_EQ(line(), line_of("total = add(p.x, p.y);"));
    command(kStepOver);
    EXPECT_GT(line(), line_of("total = add(p.x, p.y);"));
    EXPECT_LE(line(), line_of("for (i = 0;"));

    // a breakpoint from the margin, then Run stops there
    const int target_line = line_of("total = total + 100;");
    const int y = (target_line - w->scroll_state().first) * w->line_height() + 2;
    auto items = w->margin_popup(y, 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(items[0].text, "Insert Breakpoint");
    EXPECT_TRUE(d().sld_line_break_enabled(target_line));
    command(kRun);
    EXPECT_EQ(line(), target_line) << output();
    globals->combo()->setEditText("total");
    ASSERT_TRUE(globals->add_from_combo());
    EXPECT_EQ(value(globals, row(globals, "total")), "17");  // 3 + 4 + 0 + 1 + 2 + 3 + 4

    frame->grab().save(QString::fromStdString(shots() + "/vek12_debugging.png"));
    w->grab().save(QString::fromStdString(shots() + "/debugger_window.png"));

    // from the editor: a breakpoint by its margin, then run to the caret's line
    frame->ide_show_document(dir + "/main.c");
    ide::EditorDocument* doc = frame->edit_find_by_path(dir + "/main.c");
    ASSERT_NE(doc, nullptr);
    QApplication::processEvents();
    const int loop_line = line_of("for (;;)");
    Q_EMIT doc->editor()->marginClicked(1, loop_line - 1, Qt::NoModifier);
    EXPECT_TRUE(d().sld_line_break_enabled(loop_line));
    EXPECT_NE(doc->editor()->markersAtLine(loop_line - 1) & 1, 0u);
    Q_EMIT doc->editor()->marginClicked(1, loop_line - 1, Qt::NoModifier);
    EXPECT_FALSE(d().sld_line_break_enabled(loop_line));
    EXPECT_EQ(doc->editor()->markersAtLine(loop_line - 1) & 1, 0u);
    doc->editor()->setCursorPosition(loop_line - 1, 4);
    tool(cide::cmd::kRunToCursor);
    EXPECT_EQ(line(), loop_line);

    // the simulator window's switch 0 steps
    // (the program loops on one branch now: the cycles tell the step)
    const uint64_t cycles = ide::simulator_link(*frame).simulated().run.sim_get_cycles();
    QWidget* panel = ide::simulator_link(*frame).window()->panel();
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(270, 280));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(270, 280));
    EXPECT_GT(ide::simulator_link(*frame).simulated().run.sim_get_cycles(), cycles);
    EXPECT_FALSE(dbg->switches()[0].pressed);

    // the breakpoint dialog lists them and removes them all
    int listed = -1;
    frame->dialog_runner = [&listed](QDialog& dlg) {
        EXPECT_EQ(dlg.objectName(), "SLDBREAKDIALOG");
        auto* list = dlg.findChild<QListWidget*>();
        listed = list != nullptr ? list->count() : -1;
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == "Remove All") b->click();
        return int(QDialog::Accepted);
    };
    frame->on_command(kBreakpoints);
    EXPECT_EQ(listed, 1);  // the margin's; not the debugger's own at main and at the exit
    EXPECT_TRUE(d().sld_saved_breaks().empty());

    // closing the debugging ends the session and brings the Project Manager back
    frame->on_command(kEndSession);
    EXPECT_FALSE(dbg->session_active());
    EXPECT_EQ(dbg->window(), nullptr);
    EXPECT_EQ(ide::simulator_link(*frame).window(), nullptr);
    EXPECT_TRUE(frame->project_manager()->isVisible());
}

TEST_F(Vek12Debug, ClosingAWindowEndsTheSessionAndWatchesComeBack) {
    frame->on_command(kBuild);
    ASSERT_TRUE(fs::exists(s19())) << output();
    ASSERT_NO_FATAL_FAILURE(start_session());
    dbg->global_pane()->combo()->setEditText("counter");
    ASSERT_TRUE(dbg->global_pane()->add_from_combo());

    // the simulator window's close ends the session before the window goes
    ide::simulator_link(*frame).window()->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_FALSE(dbg->session_active());
    EXPECT_EQ(dbg->window(), nullptr);
    EXPECT_EQ(ide::simulator_link(*frame).window(), nullptr);

    // the next session shows the global watch again; closing the debugger window ends it
    ASSERT_NO_FATAL_FAILURE(start_session());
    EXPECT_TRUE(row(dbg->global_pane(), "counter").isValid());
    dbg->window_sub()->close();
    QTest::qWait(50);
    EXPECT_FALSE(dbg->session_active());
    EXPECT_EQ(dbg->window(), nullptr);
}

}  // namespace

// The debugger in use in the C IDE: what the student set stays as set while the program is
// stepped and run, on programs built with the real tools.
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolTip>
#include <fstream>

#include "ide/commands.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/simulator_link.h"
#include "sim/controller.h"
#include "sim/descriptor.h"
#include "sim/ui/simulator_window.h"
#include "sld/driver.h"
#include "sld/ui/debugger_window.h"
#include "tests/cide/ui/vek12_fixture.h"

namespace {

using namespace cide::cmd;

// The loop body runs with i = 0, 1 and 2, so a line in it is met three times before the line that
// adds 100 is met once; total ends at 0 + 1 + 2 + 100 = 103. The empty endless loop keeps main
// from returning. The tests look lines up by their text, so the texts they pass to at() have to
// occur once each.
const std::string kLoop =
    "int total;\n"
    "int count;\n"
    "\n"
    "void main(void)\n"
    "{\n"
    "    int i;\n"
    "    total = 0;\n"
    "    for (i = 0; i < 3; i++) {\n"
    "        total = total + i;\n"
    "        count = count + 1;\n"
    "    }\n"
    "    total = total + 100;\n"
    "    for (;;)\n"
    "        ;\n"
    "}\n";

// The fixture builds the program, starts the session and sends the commands; this class adds the
// two ways a student reaches a breakpoint, the margin's menu and the breakpoint dialog, so that a
// test can take either way to the same line.
class Vek12Session : public sldtest::Vek12DebugFixture {
  protected:
    int at(const std::string& text) { return sldtest::line_in(kLoop, text); }
    // The margin's menu on a line of the debugger window; `pick` chooses an item.
    std::vector<sld::MarginItem> margin(int line, int pick) {
        sldui::SldWindow* w = dbg->window();
        return w->margin_popup((line - w->scroll_state().first) * w->line_height() + 2, pick);
    }
    // The breakpoint dialog's Enable/Disable button on the row of `line`.
    void toggle_in_dialog(int line) {
        frame->dialog_runner = [line](QDialog& dlg) {
            auto* list = dlg.findChild<QListWidget*>();
            const QString want = QString("at line %1:").arg(line);
            for (int r = 0; r < list->count(); ++r)
                if (list->item(r)->text().startsWith(want)) list->setCurrentRow(r);
            // The button is found by either label, as it names what a click would do to the
            // current row. The row is therefore selected before this loop; if no row matched, the
            // click would go to whichever row was current.
            for (QPushButton* b : dlg.findChildren<QPushButton*>())
                if (b->text() == "Disable" || b->text() == "Enable") b->click();
            return int(QDialog::Accepted);
        };
        frame->on_command(kBreakpoints);
        // The toggling runner is used up by the one command above. Left in place it would click in
        // later dialogs too, and it reads the list without a null check, so a dialog without a
        // list widget would crash it.
        frame->dialog_runner = [](QDialog&) { return int(QDialog::Accepted); };
    }
};

// One session goes through the same steps twice, with the breakpoint disabled from the margin and
// then from the dialog. The rule under test is that stopping on a disabled line and stepping off
// it must not enable it again.
TEST_F(Vek12Session, SteppingLeavesADisabledBreakpointDisabled) {
    ASSERT_NO_FATAL_FAILURE(build_and_debug(kLoop));
    const int in_loop = at("total = total + i;"), after = at("total = total + 100;");
    for (const bool from_dialog : {false, true}) {
        SCOPED_TRACE(from_dialog ? "disabled in the dialog" : "disabled from the margin");
        if (from_dialog) {
            // The first round ends behind the loop, where the program can't come back to it.
            // Restart and a Run bring it to its beginning again, before the breakpoint in the loop
            // is inserted anew.
            command(kRestart);
            command(kRun);
        }
        // a breakpoint in the loop, disabled; one after the loop
        ASSERT_FALSE(margin(in_loop, 0).empty());  // Insert
        // What pick 0 does depends on the line's state: it inserted the breakpoint just above and
        // now, with one there, the same pick disables it.
        if (from_dialog)
            toggle_in_dialog(in_loop);
        else
            margin(in_loop, 0);  // Disable
        ASSERT_TRUE(d().sld_line_break_disabled(in_loop));
        // The breakpoint after the loop is still there in the second round. Another pick 0 would
        // disable it instead of inserting it, so it is inserted only when none is found.
        if (d().sld_find_user_break(d().sld_display_module(), after) == nullptr) margin(after, 0);
        // Over stops on the disabled line as on any other, and leaves it disabled
        for (int i = 0; i < 6 && line() != in_loop; ++i) command(kStepOver);
        // The stepping gives up after six steps, so a debugger that misses the line fails here and
        // does not hang. From main's brace the line is three steps away: total = 0, the loop head,
        // the body.
        ASSERT_EQ(line(), in_loop);
        command(kStepOver);
        EXPECT_TRUE(d().sld_line_break_disabled(in_loop));
        // Run passes it on the next two rounds
        command(kRun);
        // The line was stepped over with i = 0, so Run still meets it with i = 1 and i = 2. Had
        // the step enabled the breakpoint again, Run would stop there and not at the line after
        // the loop.
        EXPECT_EQ(line(), after) << output();
        EXPECT_TRUE(d().sld_line_break_disabled(in_loop));
        // The line is left without a breakpoint, since the next round starts with a pick 0 that
        // has to mean Insert.
        margin(in_loop, 1);  // Remove
    }
}

}  // namespace

namespace {

// Breakpoints outlive the session: the debugger's own list is emptied when the workspace closes,
// yet the line comes back with the next session on the reopened workspace. The second half of the
// test then uses that restored breakpoint as one set by hand.
TEST_F(Vek12Session, ClosingTheWorkspaceEndsTheSessionAndKeepsItsBreakpoints) {
    ASSERT_NO_FATAL_FAILURE(build_and_debug(kLoop));
    const int in_loop = at("total = total + i;");
    margin(in_loop, 0);
    ASSERT_TRUE(d().sld_line_break_enabled(in_loop));
    frame->on_command(kCloseWorkspace);
    EXPECT_FALSE(dbg->session_active());
    EXPECT_EQ(dbg->window(), nullptr);
    EXPECT_EQ(ide::simulator_link(*frame).window(), nullptr);
    EXPECT_TRUE(d().user_breaks().empty());
    EXPECT_EQ(frame->menuBar()->actions().size(), 7) << "the menus of a session remain";

    // the workspace again, a new session: the dialog and the margin agree on the kept line,
    // and Run stops there
    frame->on_command(kRecent0);
    ASSERT_TRUE(frame->shell().prj_is_project_open());
    ASSERT_NO_FATAL_FAILURE(start_session());
    // The start value -1 tells a dialog that did not open from one that opened with an empty list,
    // which would give 0.
    int listed = -1;
    frame->dialog_runner = [&listed](QDialog& dlg) {
        listed = dlg.findChild<QListWidget*>()->count();
        return int(QDialog::Accepted);
    };
    frame->on_command(kBreakpoints);
    EXPECT_EQ(listed, 1);  // not the debugger's own stops at main and at the exit
    // A new session's first Run stops in main, and the second one reaches the kept breakpoint. The
    // check between them shows that the breakpoint is enabled before the program has met it.
    command(kRun);
    ASSERT_EQ(d().sld_exec_module()->name, "main");
    EXPECT_TRUE(d().sld_line_break_enabled(in_loop));
    command(kRun);
    EXPECT_EQ(line(), in_loop);
    // Pick 0 disables here, which shows that the margin sees the restored breakpoint as an
    // existing one; on a line without one it would have inserted a breakpoint and left the line
    // enabled.
    margin(in_loop, 0);
    EXPECT_FALSE(d().sld_line_break_enabled(in_loop));
    // The program stands in the loop with i = 0. This stop behind the loop proves that Run passed
    // the disabled line with i = 1 and i = 2, and keeps it out of the endless loop.
    margin(at("total = total + 100;"), 0);
    command(kRun);
    EXPECT_EQ(line(), at("total = total + 100;"));
}

// Creating a project also makes it the active one, so the session on the old project's program has
// to end and take its simulator window along, without any End command.
TEST_F(Vek12Session, AnotherActiveProjectEndsTheSession) {
    ASSERT_NO_FATAL_FAILURE(build_and_debug(kLoop));
    dialogs.file_answers.push_back(ws + "/second.m12");
    frame->on_command(kNewProject);
    EXPECT_EQ(frame->project().project_name(), "second");
    EXPECT_FALSE(dbg->session_active());
    EXPECT_EQ(ide::simulator_link(*frame).window(), nullptr);
}

}  // namespace

namespace {

TEST_F(Vek12Session, TheDebuggerStaysInFrontOfTheSimulator) {
    const std::string program =
        "int total;\n"
        "\n"
        "int twice(int x)\n"
        "{\n"
        "    return x + x;\n"
        "}\n"
        "\n"
        "void main(void)\n"
        "{\n"
        "    total = twice(3);\n"
        "    total = twice(total);\n"
        "    total = total + 1;\n"
        "    for (;;)\n"
        "        ;\n"
        "}\n";
    ASSERT_NO_FATAL_FAILURE(build_and_debug(program));
    QMdiArea* mdi = frame->mdi();
    auto in_front = [&] {
        QTest::qWait(20);  // deferred focus changes land
        return mdi->activeSubWindow() == dbg->window_sub();
    };
    ASSERT_TRUE(in_front());
    // The last command in the list below is Run. Without this breakpoint it would go into the
    // endless loop and not come to a stop.
    margin(sldtest::line_in(program, "total = total + 1;"), 0);
    // The order crosses function borders: Over leaves main's brace, Into enters twice, Out returns
    // to main, and Run goes on to the breakpoint. The window in front is checked after each, as
    // each stop could bring the simulator forward.
    const int steps[] = {kStepOver, kStepInto, kStepOut, kStepOver, kRun};
    for (int id : steps) {
        SCOPED_TRACE(id);
        command(id);
        EXPECT_TRUE(in_front()) << mdi->activeSubWindow()->windowTitle().toStdString();
    }
    EXPECT_EQ(line(), sldtest::line_in(program, "total = total + 1;"));
    // the simulator's own buttons still work on the simulator
    auto* sim = qobject_cast<QMdiSubWindow*>(ide::simulator_link(*frame).window()->parentWidget());
    ASSERT_NE(sim, nullptr);
    // Keeping the debugger in front belongs to its stops and is no lock: when the simulator's
    // window is chosen directly, it has to stay active after the deferred events have run.
    mdi->setActiveSubWindow(sim);
    QTest::qWait(20);
    EXPECT_EQ(mdi->activeSubWindow(), sim);
}

}  // namespace

namespace {

TEST_F(Vek12Session, RunSlowShowsEveryStepInTheDebugger) {
    const std::string program =
        "int count;\n"
        "\n"
        "void main(void)\n"
        "{\n"
        "    for (;;)\n"
        "        count = count + 1;\n"
        "}\n";
    ASSERT_NO_FATAL_FAILURE(build_and_debug(program));
    sldui::WatchPane* globals = dbg->global_pane();
    globals->combo()->setEditText("count");
    ASSERT_TRUE(globals->add_from_combo());
    // The watch has to begin at 0, since the wait below takes any other value as proof that the
    // program ran and the pane followed.
    ASSERT_EQ(value(globals, row(globals, "count")), "0");
    // the simulator's Run (slow): the watch and the current line follow while it runs
    sim::SimulatorController& sim = ide::simulator_link(*frame).controller();
    // This is a reference to the live state, so the wait below sees each change of it.
    const sim::RunControl& run = ide::simulator_link(*frame).simulated().run;
    // The command goes to the simulator's controller and not to the debugger, which therefore has
    // to follow a run that it did not start.
    sim.on_command(sim::SIMCMD_RUN);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Both conditions must hold at the same moment. A changed value alone could come from
            // a refresh made at a stop; together with the slow run state it shows that the pane is
            // updated while the program runs.
            return run.run_state() == sim::kRunSlow && value(globals, row(globals, "count")) != "0";
        },
        10000));
    EXPECT_EQ(line(), sldtest::line_in(program, "count = count + 1;"));
    sim.on_command(sim::SIMCMD_HALT);
    wait_stop();
    EXPECT_NE(value(globals, row(globals, "count")), "0");
}

}  // namespace

namespace {

TEST_F(Vek12Session, ConsoleDebuggerOnTheSameProgram) {
    const std::string program =
        "struct point {\n"
        "    int x;\n"
        "    int y;\n"
        "};\n"
        "struct point pt;\n"
        "struct point *pp;\n"
        "int total;\n"
        "\n"
        "void main(void)\n"
        "{\n"
        "    pp = &pt;\n"
        "    pt.x = 3;\n"
        "    pt.y = 4;\n"
        "    total = pp->x + pp->y;\n"
        "    for (;;)\n"
        "        ;\n"
        "}\n";
    { std::ofstream(dir + "/main.c", std::ios::binary) << program; }
    frame->on_command(kBuild);
    ASSERT_TRUE(std::filesystem::exists(s19())) << output();
    // The place is written as the console debugger takes it, file name, colon and line, with the
    // line looked up so that the program can change.
    const std::string at_sum = "main.c:" + std::to_string(sldtest::line_in(program, "total ="));
    kit::StringSink o, e;
    // The first run stops at main and the second at the breakpoint. The print of an unknown name
    // does not end the command list, as the prints behind it still appear in the output, but it
    // turns the result into 1 and puts its message on the error stream.
    EXPECT_EQ(sld::sld_driver({s19(), "break", at_sum, "run", "run", "print", "pp->x", "print",
                               "nosuch", "print", "pp->y", "print", "pt.y"},
                              o, e),
              1);
    EXPECT_NE(o.text().find("at " + at_sum + "\npp->x = 3\npp->y = 4\npt.y = 4\n"),
              std::string::npos)
        << o.text();
    EXPECT_EQ(e.text(), "sld: no value for 'nosuch'\n");

    struct Case {
        std::vector<std::string> args;
        int result;
        std::string out, err;  // beginnings
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: sld [--derivative NAME] [--] PROGRAM.s19", ""},
        {{"-h"}, 0, "Usage: sld [--derivative NAME] [--] PROGRAM.s19", ""},
        {{"-x", s19()}, 1, "", "sld: unknown option '-x'\nUsage:"},
        {{"--", "-x.s19"}, 1, "", "sld: can't open '-x.s19': File not found"},
        {{"--"}, 1, "", "Usage:"},
        {{dir + "/missing.s19"},
         1,
         "",
         "sld: can't open '" + dir + "/missing.s19': File not found"},
        {{dir}, 1, "", "sld: can't open '" + dir + "': Not a regular file"},
        {{s19(), "break", "main.c:1", "run"}, 1, "", "sld: no code at 'main.c:1'\n"},
        {{s19(), "break", "main.c:x", "run"}, 1, "", "sld: no code at 'main.c:x'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        kit::StringSink out, err;
        EXPECT_EQ(sld::sld_driver(c.args, out, err), c.result);
        // Only as many characters as the expected text has are compared. An empty expectation thus
        // matches whatever was written, and such a case checks the result and the other stream
        // only.
        EXPECT_EQ(out.text().substr(0, c.out.size()), c.out);
        EXPECT_EQ(err.text().substr(0, c.err.size()), c.err) << err.text();
    }

    // the help names every command and print form, and each one it names works
    kit::StringSink help, none;
    ASSERT_EQ(sld::sld_driver({"--help"}, help, none), 0);
    const struct {
        std::vector<std::string> command;
        std::string named;
    } forms[] = {
        {{"next"}, "  next "},
        {{"step"}, "  step "},
        {{"where"}, "  where "},
        {{"locals"}, "  locals "},
        {{"print", "total"}, "  print EXPR "},
        {{"print", "pt.x"}, ".MEMBER"},
        {{"print", "pp->y"}, "->MEMBER"},
        {{"print", "*pp"}, "*EXPR"},
        {{"print", "pt"}, "in braces"},
        {{"--derivative", "MC9S12DG256"}, "--derivative NAME"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.named);
        EXPECT_NE(help.text().find(f.named), std::string::npos) << help.text();
        std::vector<std::string> args = {s19(), "break", at_sum, "run", "run"};
        const bool option = f.command[0][0] == '-';
        // Options belong before the program and commands after the second run, so the form goes to
        // one end or the other: --derivative MC9S12DG256 lands in front of the .s19 file, while
        // print total follows the last run.
        args.insert(option ? args.begin() : args.end(), f.command.begin(), f.command.end());
        kit::StringSink out, err;
        EXPECT_EQ(sld::sld_driver(args, out, err), 0) << err.text();
    }
}

}  // namespace

namespace {

TEST_F(Vek12Session, WatchPanesAtBracesStructuresAndTheComboBox) {
    const std::string program =
        "struct point {\n"
        "    int x;\n"
        "    int y;\n"
        "};\n"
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
        "    p.y = -4;\n"
        "    i = 1;\n"
        "    total = add(p.x, i);\n"
        "    for (;;)\n"
        "        ;\n"
        "}\n";
    ASSERT_NO_FATAL_FAILURE(build_and_debug(program));
    sldui::WatchPane* autos = dbg->auto_pane();
    // stopped at main's brace: its locals are there already
    EXPECT_EQ(line(), sldtest::line_in(program, "void main(void)") + 1);
    EXPECT_TRUE(row(autos, "p{..}").isValid());
    EXPECT_TRUE(row(autos, "i").isValid());
    // a structure shows its address in hex and its members until it is expanded
    for (int n = 0; n < 6 && line() != sldtest::line_in(program, "i = 1;"); ++n) command(kStepOver);
    // This value is read with the program on i = 1, the first line after both members were
    // assigned; earlier the members would not yet hold 3 and -4.
    const std::string p = value(autos, row(autos, "p{..}"));
    EXPECT_EQ(p.rfind("0x", 0), 0u) << p;
    EXPECT_NE(p.find(" {x=3, y=-4}"), std::string::npos) << p;
    autos->tree()->resizeColumnToContents(1);
    autos->grab().save(QString::fromStdString(sldtest::shots() + "/auto_pane_struct.png"));
    // into add: stopped at its brace, the parameters are shown
    command(kStepOver);
    command(kStepInto);
    EXPECT_EQ(line(), sldtest::line_in(program, "int add(int a") + 1);
    EXPECT_TRUE(row(autos, "a").isValid());
    EXPECT_TRUE(row(autos, "b").isValid());
    // The pane follows the function the program stopped in, so main's structure has to be gone
    // while add is current.
    EXPECT_FALSE(row(autos, "p{..}").isValid());

    // a double click in the global combo box adds the name typed there
    sldui::WatchPane* globals = dbg->global_pane();
    globals->combo()->setEditText("total");
    // The double click is sent to the line edit inside the combo box, as that child widget covers
    // the text and receives the mouse there.
    QTest::mouseDClick(globals->combo()->lineEdit(), Qt::LeftButton);
    EXPECT_TRUE(row(globals, "total").isValid());
}

}  // namespace

namespace {

TEST_F(Vek12Session, ButtonsSayWhatTheyDoAndHaltAndEndWorkWhileTheProgramRuns) {
    ASSERT_NO_FATAL_FAILURE(build_and_debug(kLoop));
    QStringList labels;
    for (QToolBar* bar : {frame->build_toolbar(), dbg->toolbar(), dbg->window()->toolbar()})
        for (QAction* a : bar->actions()) {
            // Actions that carry no command id, such as separators, give 0 here and have no tip to
            // check.
            if (a->data().toInt() == 0) continue;
            SCOPED_TRACE(a->text().toStdString());
            const QString tip = a->toolTip();
            EXPECT_TRUE(tip.endsWith(")") && !tip.endsWith("()")) << tip.toStdString();
            // the buttons that show their label say more in the tip (the debugger window's
            // show pictures)
            if (bar == dbg->window()->toolbar()) continue;
            // The tip has to be more than the label with a key behind it: a label of 5 characters
            // needs a tip of at least 14.
            EXPECT_GT(tip.size(), a->text().size() + 8) << tip.toStdString();
            labels << a->text().remove('&');
        }
    // The call returns how many entries it removed, so 0 means that no label occurs twice on the
    // build and Debug toolbars together.
    EXPECT_EQ(labels.removeDuplicates(), 0) << labels.join(",").toStdString();
    // a tip as it shows over the Debug toolbar (the whole screen in an X session)
    QAction* over = dbg->toolbar()->actions()[5];
    QToolTip::showText(dbg->toolbar()->mapToGlobal(
                           dbg->toolbar()->actionGeometry(over).bottomLeft() + QPoint(4, 4)),
                       over->toolTip(), dbg->toolbar());
    QTest::qWait(100);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(sldtest::shots() + "/debug_toolbar_tip.png"));
    QToolTip::hideText();

    // An id without a button gives false as well. Halt and Step Over are therefore expected
    // enabled at one point and disabled at another, which shows that both buttons exist.
    auto enabled = [&](int id) {
        for (QAction* a : dbg->toolbar()->actions())
            if (a->data().toInt() == id) return a->isEnabled();
        return false;
    };
    // a key steps
    frame->activateWindow();
    // Qt hands a shortcut key to the active window, so the key press has to wait until the frame
    // is that window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    const int brace = line();
    QTest::keyClick(frame.get(), Qt::Key_F10);
    wait_stop();
    EXPECT_GT(line(), brace);
    // running into the endless loop: Halt and End are there, the steps are not
    frame->on_command(kRun);
    // No breakpoint is set, so the program stays in the endless loop and the checks of the buttons
    // can't race with a stop.
    ASSERT_TRUE(d().target().ide_target_is_running());
    EXPECT_TRUE(enabled(kHalt));
    EXPECT_TRUE(enabled(kEndSession));
    EXPECT_FALSE(enabled(kStepOver));
    EXPECT_TRUE(frame->action(kEndSession)->isEnabled());
    tool(kHalt);
    EXPECT_FALSE(d().target().ide_target_is_running());
    EXPECT_FALSE(enabled(kHalt));
    EXPECT_TRUE(enabled(kStepOver));
    frame->on_command(kRun);
    ASSERT_TRUE(d().target().ide_target_is_running());
    // End is pressed while the program still runs, without a Halt first; the session has to close
    // from that state too.
    tool(kEndSession);
    EXPECT_FALSE(dbg->session_active());
    EXPECT_TRUE(enabled(kRunSimulator));
}

TEST_F(Vek12Session, EditorsAreReadOnlyWhileDebuggingAndTheSetupReachesTheSimulator) {
    ASSERT_NO_FATAL_FAILURE(build_and_debug(kLoop));
    frame->ide_show_document(dir + "/main.c");
    ide::EditorDocument* doc = frame->edit_top_document();
    ASSERT_NE(doc, nullptr);
    // With the text selected, Copy and Cut would both be possible in a writable document, so the
    // difference between them below comes from the read-only state alone.
    doc->editor()->selectAll();
    frame->ide_update_menus();
    EXPECT_TRUE(frame->action(ide::cmd::kCopy)->isEnabled());
    EXPECT_FALSE(frame->action(ide::cmd::kCut)->isEnabled());
    EXPECT_FALSE(frame->action(ide::cmd::kSaveAs)->isEnabled());

    // the project's simulator setup goes to the simulator, chosen or cleared
    const std::string setup = dir + "/board.hc12sim";
    { std::ofstream(setup) << "\n"; }
    // The reference stays bound to the simulator's descriptor, so each command's effect can be
    // read from it directly.
    const sim::TargetDescriptor& desc = ide::simulator_link(*frame).simulated().descriptor;
    dialogs.file_answers.push_back(setup);
    frame->on_command(kSelectSimConfig);
    ASSERT_NE(frame->project().prj_get_simulator_setup(), nullptr);
    // The path is compared in its canonical form, since the scratch folder's name may lead through
    // symbolic links.
    EXPECT_EQ(desc.current_path(), std::filesystem::canonical(setup).string());
    frame->on_command(kClearSimConfig);
    EXPECT_EQ(frame->project().prj_get_simulator_setup(), nullptr);
    EXPECT_EQ(desc.current_path(), "");

    command(kEndSession);
    ASSERT_FALSE(dbg->session_active());
    EXPECT_TRUE(frame->action(ide::cmd::kCut)->isEnabled());
    EXPECT_TRUE(frame->action(ide::cmd::kSaveAs)->isEnabled());
}

}  // namespace

namespace {

// The lab program of the command-line step check, as main.c.
std::string steps_program() {
    return kit::testing::read_file(std::string(KIT_SOURCE_DIR) + "/tests/sld/fixtures/steps.c");
}

}  // namespace

// A breakpoint on a loop head: each Next goes one line; Step Out from a recursion stops in the
// caller's frame; the rows of a 2-D array and a float in the Global pane.
TEST_F(Vek12Session, StepsUnderALoopBreakpointAndTwoDimensionalRows) {
    const std::string program = steps_program();
    ASSERT_NO_FATAL_FAILURE(build_and_debug(program));
    const int loop = sldtest::line_in(program, "@for_one");
    ASSERT_FALSE(margin(loop, 0).empty());
    command(kRun);
    EXPECT_EQ(line(), loop);
    // The breakpoint on the loop head must neither swallow a step nor add one: four steps have to
    // give body, head, body, head.
    for (const int want : {loop + 1, loop, loop + 1, loop}) {
        command(kStepOver);
        EXPECT_EQ(line(), want);
    }
    // a line above the shown ones: the margin's toggle of the shown module
    d().toggle_line_break(sldtest::line_in(program, "@fact_seven"));
    command(kRun);
    EXPECT_EQ(line(), sldtest::line_in(program, "@fact_seven"));
    sldui::WatchPane* autos = dbg->auto_pane();
    EXPECT_EQ(value(autos, row(autos, "n")), "7");
    command(kStepOut);
    EXPECT_EQ(line(), sldtest::line_in(program, "@fact_rec"));
    // The function calls itself, so the line alone does not tell which call is current. The value
    // of n does: 7 in the inner call and 8 in the one that Step Out returns to.
    EXPECT_EQ(value(autos, row(autos, "n")), "8");

    sldui::WatchPane* globals = dbg->global_pane();
    for (const char* name : {"grid", "fv"}) {
        globals->combo()->setEditText(name);
        ASSERT_TRUE(globals->add_from_combo()) << name;
    }
    EXPECT_EQ(value(globals, row(globals, "fv")), "-21.25");
    QModelIndex grid = row(globals, "grid");
    EXPECT_NE(value(globals, grid).find(" {{0, 0, 0, 0}, {1, 0, 0, 10}, ...}"), std::string::npos)
        << value(globals, grid);
    globals->tree()->expand(grid);
    QApplication::processEvents();
    // The row is looked up again, because a model index is not meant to be kept across changes of
    // the model, and expanding the row may cause one.
    grid = row(globals, "grid");
    const QModelIndex last = row(globals, "[2]", grid);
    ASSERT_TRUE(last.isValid());
    // The collapsed text above stops at two rows and an ellipsis, so the third row's values can be
    // read only from the expanded children.
    EXPECT_NE(value(globals, last).find(" {2, 0, 0, 20}"), std::string::npos)
        << value(globals, last);
    frame->grab().save(QString::fromStdString(sldtest::shots() + "/vek12_steps_grid.png"));
}

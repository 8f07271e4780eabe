// The C IDE's debugging session against a scripted target and IDE: its start, end and stops,
// the simulator commands the views follow, the Debug toolbar, editor marks, the PC line and the
// editor's line commands.
#include "cide/ui/debug_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cide/ui/commands.h"
#include "sim/controller.h"
#include "tests/sld/helpers.h"

namespace {

using cide::DebugSession;
using cide::EditorMark;

TEST(DebugSessionRules, SimulatorCommandsThatLeaveTheProgramStopped) {
    const struct {
        int id;
        bool stopped;
    } cases[] = {
        {sim::SIMCMD_RESET_SIMULATOR, true},
        {sim::SIMCMD_RESET_CPU, true},
        {sim::SIMCMD_RUN, false},
        {sim::SIMCMD_RUN_FAST, true},
        {sim::SIMCMD_HALT, true},
        {sim::SIMCMD_STEP, true},
        {sim::SIMCMD_CLEAR_CYCLES, false},
        {sim::SIMCMD_IDOK, false},
        {sim::SIMCMD_APPLY_REGISTERS, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugSession::leaves_target_stopped(c.id), c.stopped) << c.id;
}

// A target whose running state and loads the test sets.
struct Target : sldtest::FakeTarget {
    bool running = false;
    bool load_ok = true;
    int closes = 0;
    int ide_target_is_running() const override { return running ? 1 : 0; }
    int ide_target_load(const char*) override { return load_ok ? 1 : 0; }
    void ide_target_close() override { ++closes; }
};

// The IDE around a session: what the session asked of it, in order.
struct Frame : cide::DebugSessionFrame {
    std::vector<std::string> calls;
    bool can_open = true, windows = false;
    std::function<void()> on_open, on_close;
    void select_simulator() override { calls.push_back("select"); }
    bool open_windows(const std::string&) override {
        calls.push_back("open");
        if (on_open) on_open();
        return windows = can_open;
    }
    void windows_shown() override { calls.push_back("shown"); }
    void session_started() override { calls.push_back("started"); }
    void close_windows() override {
        calls.push_back("close");
        windows = false;
        if (on_close) on_close();
    }
    bool has_windows() const override { return windows; }
    void focus_window() override { calls.push_back("focus"); }
    void commands_changed() override { calls.push_back("commands"); }
};

struct Rig {
    Target t;
    sldtest::RecordingHost host;
    sld::Debugger d{t, host};
    Frame frame;
    DebugSession s{d, frame};
};

// m.c with points on lines 1, 2 and 5 (line 3 has none) in `dir`; the program's path.
std::string write_program(const std::string& dir) {
    const std::string src = dir + "/m.c";
    sldtest::write_file(src, sldtest::lines_text(20));
    sldtest::write_file(dir + "/p.s19", "S9030000FC\nSX:C:s:_f\nSX:C:M:m$" + src +
                                            "\nSX:C:F:m:_f:00001000:1\n"
                                            "SX:C:E:m:_f:00001020:6\nSX:C:X:m:1:1:1000\n"
                                            "SX:C:X:m:2:1:1002\nSX:C:X:m:5:1:1004\n"
                                            "SX:C:Z:m:6:0:1008\n");
    return dir + "/p.s19";
}

std::string test_dir() {
    return sldtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

struct IdeSession : ::testing::Test, Rig {
    std::string dir, src;

    void start() {
        dir = test_dir();
        src = dir + "/m.c";
        const std::string program = write_program(dir);
        ASSERT_EQ(d.sld_prepare_program(program), 1) << host.output;
        ASSERT_EQ(d.sld_start_session(program), 1) << host.output;
        frame.windows = true;
    }
};

using Calls = std::vector<std::string>;

TEST(DebugSessionStart, TheStepsInOrderAndAFailedOneLeavesNoSession) {
    const std::string dir = test_dir();
    const std::string good = write_program(dir);
    const struct Case {
        const char* name;
        std::string program;
        bool can_open, load_ok;
        bool started;
        Calls calls;
        int closes;
        bool told;  // the Output window says why
    } cases[] = {
        {"started",
         good,
         true,
         true,
         true,
         {"select", "open", "shown", "started", "commands"},
         0,
         false},
        {"no debug information", dir + "/none.s19", true, true, false, {"select"}, 0, false},
        {"no windows", good, false, true, false, {"select", "open"}, 1, false},
        {"no load",
         good,
         true,
         false,
         false,
         {"select", "open", "close", "commands", "commands"},
         1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.frame.can_open = c.can_open;
        r.t.load_ok = c.load_ok;
        // the start's own steps show what the simulator reports meanwhile
        std::optional<bool> reported;
        r.frame.on_open = [&] { reported = r.s.stop_reported(); };
        EXPECT_EQ(r.s.start(c.program), c.started);
        EXPECT_EQ(r.s.active(), c.started);
        EXPECT_EQ(r.frame.calls, c.calls);
        EXPECT_EQ(r.frame.windows, c.started);
        EXPECT_EQ(r.t.closes, c.closes);
        EXPECT_EQ(r.host.output.find("Failed to open debugger due to Target Load Error\n") !=
                      std::string::npos,
                  c.told)
            << r.host.output;
        EXPECT_FALSE(r.s.busy());
        EXPECT_NE(reported, true);
    }
}

TEST_F(IdeSession, StopsAreShownOnceAndNotWhileACommandShowsThem) {
    start();
    frame.calls.clear();
    t.pc = 0x1004;
    {
        const DebugSession::Busy busy = s.busy_guard();
        EXPECT_FALSE(s.stop_reported());
        s.simulator_command_done(sim::SIMCMD_STEP);
        EXPECT_TRUE(frame.calls.empty());
    }
    EXPECT_TRUE(s.stop_reported());
    EXPECT_FALSE(s.stop_reported());  // one at a time
    s.show_pending_stop();
    EXPECT_EQ(frame.calls, (Calls{"focus", "commands"}));
    ASSERT_NE(d.exec_point(), nullptr);
    EXPECT_EQ(d.exec_point()->line, 5);
    s.show_pending_stop();  // nothing pending any more
    EXPECT_EQ(frame.calls.size(), 2u);
    // a Step of the simulator window is shown at once, a Run when it stops
    s.simulator_command_done(sim::SIMCMD_STEP);
    s.simulator_command_done(sim::SIMCMD_RUN);
    EXPECT_EQ(frame.calls.size(), 4u);
    // without the debugger's windows there is nothing to show a stop in
    frame.windows = false;
    EXPECT_FALSE(s.stop_reported());
    s.target_stopped();
    EXPECT_EQ(frame.calls.size(), 4u);
}

TEST_F(IdeSession, EndingClosesTheWindowsOnceWhenTheirCloseEndsAgain) {
    start();
    frame.calls.clear();
    // closing the simulator window ends the session too
    frame.on_close = [this] {
        EXPECT_TRUE(s.ending());
        EXPECT_TRUE(s.busy());
        s.end();
    };
    s.end();
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(s.ending());
    EXPECT_FALSE(s.busy());
    EXPECT_EQ(frame.calls, (Calls{"close", "commands"}));
}

TEST_F(IdeSession, ToolbarStatesByRunningState) {
    using namespace cide::cmd;
    const int ids[] = {kRunSimulator, kEndSession, kHalt, kRun, kStepOver};
    // per id: no session, stopped, running
    const bool expected[][3] = {
        {true, false, false}, {false, true, true},  {false, false, true},
        {false, true, false}, {false, true, false},
    };
    auto check = [&](int column) {
        for (std::size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(s.toolbar_enabled(ids[i]), expected[i][column])
                << "command " << ids[i] << " state " << column;
    };
    check(0);
    start();
    check(1);
    t.running = true;
    check(2);
}

TEST_F(IdeSession, OutsideASessionTheEditorCommandsDoNothing) {
    EXPECT_FALSE(s.stopped());
    EXPECT_FALSE(s.margin_click("/x/m.c", 0));
    EXPECT_FALSE(s.run_to_line(1));
    EXPECT_FALSE(s.toggle_break(1));
    EXPECT_TRUE(s.editor_marks("/x/m.c").empty());
    EXPECT_FALSE(s.pc_line("/x/m.c"));
}

TEST_F(IdeSession, MarginClicksToggleBreakpointsOnLinesWithAPoint) {
    start();
    const sld::SldModule* shown = d.sld_display_module();
    EXPECT_TRUE(s.margin_click(src, 1));  // line 2
    EXPECT_TRUE(s.margin_click(src, 4));  // line 5
    EXPECT_TRUE(s.margin_click(src, 2));  // line 3: no point, no breakpoint
    EXPECT_FALSE(s.margin_click(dir + "/other.c", 1));
    EXPECT_EQ(d.sld_display_module(), shown);
    EXPECT_EQ(s.editor_marks(src), (std::vector<EditorMark>{{1, true}, {4, true}}));
    EXPECT_TRUE(s.editor_marks(dir + "/other.c").empty());
    // a second click removes it
    s.margin_click(src, 1);
    EXPECT_EQ(s.editor_marks(src), (std::vector<EditorMark>{{4, true}}));
    // a disabled breakpoint keeps its mark, greyed
    d.user_breaks().front()->enabled = false;
    EXPECT_EQ(s.editor_marks(src), (std::vector<EditorMark>{{4, false}}));
    // while the program runs, clicks are refused
    t.running = true;
    EXPECT_FALSE(s.margin_click(src, 0));
    EXPECT_FALSE(s.toggle_break(1));
    EXPECT_FALSE(s.run_to_line(1));
    EXPECT_EQ(s.editor_marks(src).size(), 1u);
    // the end of the session clears the marks
    t.running = false;
    d.sld_end_session();
    EXPECT_TRUE(s.editor_marks(src).empty());
}

TEST_F(IdeSession, ToggleBreakOnTheDisplayedModule) {
    start();
    d.sld_set_display_module(d.sld_find_module("m"));
    EXPECT_TRUE(s.toggle_break(5));
    EXPECT_TRUE(s.toggle_break(3));  // no point there
    EXPECT_TRUE(s.toggle_break(0));  // no line
    EXPECT_EQ(s.editor_marks(src), (std::vector<EditorMark>{{4, true}}));
}

TEST_F(IdeSession, RunToLineStopsThereAndThePcLineFollows) {
    start();
    d.sld_set_display_module(d.sld_find_module("m"));
    t.pc = 0x1000;
    d.sld_on_target_stopped();
    EXPECT_EQ(s.pc_line(src), 1);
    EXPECT_FALSE(s.pc_line(dir + "/other.c"));
    EXPECT_TRUE(s.run_to_line(5));
    d.sld_on_target_stopped();
    EXPECT_EQ(t.pc, 0x1004);
    EXPECT_EQ(s.pc_line(src), 5);
    // a running program shows no PC line
    t.running = true;
    EXPECT_FALSE(s.pc_line(src));
}

}  // namespace

namespace {

// The debugger's windows side by side in the work area, none over another, the debugger the
// widest; under the Output window while there is room for them.
TEST(DebugLayout, SideBySideUnderTheOutputAtEverySize) {
    struct Case {
        int w, h, top, want_top;
    };
    const Case cases[] = {{1578, 840, 210, 210}, {1002, 560, 140, 140}, {640, 400, 300, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const cide::DebugLayout l = cide::debug_layout(c.w, c.h, c.top);
        EXPECT_EQ(l.debugger.y, c.want_top);
        EXPECT_EQ(l.debugger.x + l.debugger.w, l.globals.x);
        EXPECT_EQ(l.globals.x, l.autos.x);
        EXPECT_EQ(l.globals.y + l.globals.h, l.autos.y);
        EXPECT_EQ(l.autos.y + l.autos.h, c.h);
        EXPECT_EQ(l.globals.x + l.globals.w, c.w);
        EXPECT_GT(l.debugger.w, l.globals.w);
        EXPECT_GE(l.globals.w, 220);
        EXPECT_TRUE(cide::debug_layout_fits(l, c.w, c.h));
    }
    // a layout left on a larger screen does not come back on a smaller one
    const cide::DebugLayout big = cide::debug_layout(1578, 840, 210);
    EXPECT_FALSE(cide::debug_layout_fits(big, 1002, 560));
    // as the settings keep it
    EXPECT_EQ(cide::debug_layout_parse(cide::debug_layout_text(big)), big);
    for (const char* bad :
         {"", "1 2 3", "1 2 3 4 5 6 7 8 9 10 11 x", "1 2 3 4 5 6 7 8 9 10 11 12 13"})
        EXPECT_FALSE(cide::debug_layout_parse(bad)) << bad;
}

}  // namespace

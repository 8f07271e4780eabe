// The step planners against a scripted target: bounded sequences and breakpoint plans.
#include <gtest/gtest.h>

#include <set>

#include "sld/sld.h"
#include "tests/sld/helpers.h"

namespace {

using sldtest::FakeTarget;

struct Planner : ::testing::Test {
    FakeTarget t;
    sldtest::RecordingHost host;
    sld::Debugger d{t, host};
    std::string dir;

    // A load file of `body` SX lines; the sources m.c and a.s have 40 lines each.
    void load(const std::string& body, const std::string& entry) {
        dir = sldtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        sldtest::write_file(dir + "/m.c", sldtest::lines_text(40));
        sldtest::write_file(dir + "/a.s", sldtest::lines_text(40));
        sldtest::write_file(dir + "/p.s19", "S9030000FC\nSX:C:s:" + entry + "\nSX:C:M:m$" + dir +
                                                "/m.c\nSX:A:M:a$" + dir + "/a.s\n" + body);
        ASSERT_EQ(d.sld_prepare_program(dir + "/p.s19"), 1) << host.output;
        ASSERT_EQ(d.sld_start_session(dir + "/p.s19"), 1);
    }
    int line() const { return d.exec_point() ? d.exec_point()->line : -1; }
};

// _f: 0x1000-0x1020, points on lines 1, 2 and the exit on line 3 at 0x1004; all NOPs.
const char kC[] =
    "SX:C:F:m:_f:00001000:1\nSX:C:E:m:_f:00001020:3\n"
    "SX:C:X:m:1:1:1000\nSX:C:X:m:2:1:1002\nSX:C:Z:m:3:0:1004\n";

// _main at 0x1100 calls _f with a JSR; the call returns to line 11.
const char kMain[] =
    "SX:C:F:m:_main:00001100:10\nSX:C:E:m:_main:00001120:14\n"
    "SX:C:X:m:10:1:1100\nSX:C:X:m:11:1:1103\nSX:C:Z:m:14:0:1110\n";

void put_call(FakeTarget& t) {
    t.mem[0x1100] = sldtest::kJsr;
    t.mem[0x1101] = 0x10;
    t.mem[0x1102] = 0x00;
}

TEST_F(Planner, ExitPointStepsAreBoundedAtTenOneTen) {
    load(kC, "_f");
    t.pc = 0x1004;
    d.sld_step(sld::kStepOver);
    // Ten towards a return, the one more, ten more tries to place the PC.
    EXPECT_EQ(t.steps, 21);
    EXPECT_EQ(t.pc, 0x1004 + 21);
}

TEST_F(Planner, ExitPointStepsReturnToTheCaller) {
    load(std::string(kC) + kMain, "_main");
    put_call(t);
    t.mem[0x1006] = sldtest::kRts;
    t.pc = 0x1004;
    t.sp = 0x3EFE;
    t.mem[0x3EFE] = 0x11;
    t.mem[0x3EFF] = 0x03;
    d.sld_step(sld::kStepOver);
    EXPECT_EQ(t.steps, 3);  // two NOPs, the RTS
    EXPECT_EQ(t.pc, 0x1103);
    EXPECT_EQ(line(), 11);
}

TEST_F(Planner, SameAddressPointOnlyMovesTheCurrentPoint) {
    load(
        "SX:C:F:m:_f:00001000:1\nSX:C:E:m:_f:00001020:3\n"
        "SX:C:X:m:1:1:1000\nSX:C:X:m:2:1:1002\nSX:C:X:m:3:7:1002\nSX:C:Z:m:4:0:1004\n",
        "_f");
    t.pc = 0x1002;
    d.sld_locate_pc();
    ASSERT_EQ(line(), 2);
    d.sld_step(sld::kStepOver);
    EXPECT_EQ(t.steps, 0);
    EXPECT_EQ(line(), 3);
}

TEST_F(Planner, StepOverPlansTheOtherLinesAndTheExit) {
    load(kC, "_f");
    t.pc = 0x1000;
    d.sld_locate_pc();
    d.sld_step_source_level(sld::kStepOver);
    // Line 2 and the exit; the current line is not a target.
    std::set<uint32_t> armed;
    for (const auto& b : d.temp_breaks())
        if (b->flags & sld::kBreakArmed) armed.insert(b->address);
    EXPECT_EQ(armed, (std::set<uint32_t>{0x1002, 0x1004}));
    EXPECT_EQ(t.pc, 0x1002);
}

TEST_F(Planner, StepOutAtSourceLevelPlantsOnlyTheExit) {
    load(kC, "_f");
    t.pc = 0x1002;
    d.sld_locate_pc();
    d.sld_step_source_level(sld::kStepOut);
    ASSERT_EQ(d.temp_breaks().size(), 1u);
    EXPECT_EQ(d.temp_breaks()[0]->address, 0x1004u);
    EXPECT_EQ(t.pc, 0x1004);
}

TEST_F(Planner, NoScopeIsReported) {
    load(
        "SX:C:F:m:_f:00001000:1\nSX:C:E:m:_f:00001020:3\nSX:C:X:m:1:1:1000\n"
        "SX:C:X:m:5:1:1030\nSX:C:F:m:_g:00001040:9\nSX:C:E:m:_g:00001050:9\n",
        "_f");
    t.pc = 0x1030;
    d.sld_step(sld::kStepOver);
    EXPECT_NE(host.output.find("Can't determine scope.\n"), std::string::npos);
    EXPECT_EQ(t.steps, 0);
}

// a: assembly lines 1.. at 0x2000 onwards.
TEST_F(Planner, MachineStepOutGivesUpAfterHundredBackwardMoves) {
    load("SX:A:F:a:_g:2000:1\nSX:A:E:a:_g:2010:5\nSX:A:X:a:1:2000\nSX:A:X:a:2:2001\n", "_g");
    t.mem[0x2001] = sldtest::kBra;
    t.mem[0x2002] = 0xFD;  // back to 0x2000
    t.pc = 0x2000;
    d.sld_step(sld::kStepOut);
    EXPECT_EQ(host.warnings, "Difficult to step out, this looks like a loop\n");
    EXPECT_EQ(t.steps, 2 * 101);
}

TEST_F(Planner, MachineStepOutStopsAtTheCallersReturn) {
    load("SX:A:F:a:_g:2000:1\nSX:A:E:a:_g:2010:5\nSX:A:X:a:1:2000\nSX:A:X:a:2:2001\n", "_g");
    t.mem[0x2003] = sldtest::kRts;
    t.pc = 0x2000;
    d.sld_step(sld::kStepOut);
    EXPECT_EQ(t.pc, 0x2003);
    EXPECT_EQ(t.steps, 3);
    EXPECT_EQ(host.warnings, "");
    // On the return itself only the return runs.
    t.mem[0x3F00] = 0x20;
    t.mem[0x3F01] = 0x01;
    d.sld_step(sld::kStepOut);
    EXPECT_EQ(t.steps, 4);
    EXPECT_EQ(t.pc, 0x2001);
}

TEST_F(Planner, NextInstructionRunsOverACall) {
    load("SX:A:F:a:_g:2100:1\nSX:A:E:a:_g:2110:5\nSX:A:X:a:1:2100\nSX:A:X:a:2:2103\n", "_g");
    t.mem[0x2100] = sldtest::kJsr;
    t.mem[0x2101] = 0x22;
    t.mem[0x2102] = 0x00;
    t.mem[0x2200] = sldtest::kRts;
    t.pc = 0x2100;
    d.sld_locate_pc();
    d.sld_step(sld::kStepOver);
    EXPECT_EQ(t.pc, 0x2103);
    EXPECT_EQ(line(), 2);
    EXPECT_EQ(t.steps, 2);
}

TEST_F(Planner, StepIntoStopsAtTheCallee) {
    load(std::string(kC) + kMain, "_main");
    put_call(t);
    t.pc = 0x1100;
    d.sld_locate_pc();
    d.sld_step(sld::kStepInto);
    EXPECT_EQ(t.pc, 0x1000);
    EXPECT_EQ(line(), 1);
}

TEST_F(Planner, RunToALineOfTheShownModule) {
    load(kC, "_f");
    t.pc = 0x1000;
    d.sld_locate_pc();
    EXPECT_FALSE(d.sld_run_to_line(7));  // no code on line 7
    EXPECT_TRUE(d.sld_run_to_line(3));
    EXPECT_EQ(t.pc, 0x1004);
    EXPECT_EQ(line(), 3);
}

TEST_F(Planner, RunIgnoringBreakpointsThenTheStopResumesThem) {
    load(kC, "_f");
    t.pc = 0x1000;
    d.sld_locate_pc();
    d.toggle_line_break(2);
    d.sld_break_suspend_all();
    EXPECT_FALSE(d.user_breaks().back()->enabled);
    d.sld_on_target_stopped();
    EXPECT_TRUE(d.user_breaks().back()->enabled);
}

// Stops in a routine of an assembly module without functions (a library's, above the range
// of the functions) follow its lines; a stop where no module has a line shows the machine code.
// Each stop ends "Target Busy", a step from the machine code too.
TEST_F(Planner, StopsFollowTheLinesOfEveryModuleElseTheMachineCode) {
    load(std::string(kC) + "SX:A:X:a:4:2000\nSX:A:X:a:5:2001\n", "_f");
    const struct {
        uint16_t pc;
        const char* module;  // null: the machine code
        int line;
    } stops[] = {
        {0x1002, "m", 2},      {0x2000, "a", 4}, {0x2001, "a", 5},
        {0x3000, nullptr, -1}, {0x1000, "m", 1},
    };
    for (const auto& s : stops) {
        SCOPED_TRACE(s.pc);
        host.status = "Target Busy";
        t.pc = s.pc;
        d.sld_on_target_stopped();
        EXPECT_EQ(host.status, "Ready");
        EXPECT_EQ(d.machine_view(), s.module == nullptr);
        EXPECT_EQ(d.sld_view_is_disassembly(), s.module == nullptr);
        if (s.module == nullptr) continue;
        EXPECT_EQ(d.sld_exec_module()->name, s.module);
        EXPECT_EQ(d.sld_display_module(), d.sld_exec_module());
        EXPECT_EQ(line(), s.line);
    }
    t.pc = 0x3000;
    d.sld_on_target_stopped();
    d.sld_step(sld::kStepInto);
    EXPECT_EQ(t.pc, 0x3001);
    EXPECT_EQ(host.status, "Ready");
    EXPECT_TRUE(d.sld_view_is_disassembly());
}

// The stop that ends a step leaves only the user's breakpoints and the debugger's own stops
// in the target, whether the step ran to a planned one or was halted.
TEST_F(Planner, AStopTakesThePlannedBreakpointsOutOfTheTarget) {
    load(std::string(kC) + kMain, "_main");
    put_call(t);
    t.mem[0x1006] = sldtest::kRts;
    t.pc = 0x1100;
    d.sld_locate_pc();
    d.sld_set_display_module(d.sld_exec_module());
    d.toggle_line_break(14);
    d.sld_step(sld::kStepInto);
    ASSERT_EQ(t.pc, 0x1000);
    EXPECT_TRUE(d.temp_breaks().empty());
    std::set<uint32_t> kept;
    for (const auto& b : d.user_breaks())
        if (b->flags & sld::kBreakArmed) kept.insert(b->address);
    EXPECT_EQ(kept, (std::set<uint32_t>{0x1100, 0x1110}));  // main's own stop, line 14
    EXPECT_EQ(t.bps, kept);
}

}  // namespace

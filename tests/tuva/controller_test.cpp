// The TUVA simulator window without its window: commands, run timer, undo, state files and the
// memory grid, over an assembled program and a device library that records its calls.
#include "tuva/controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/sim/cell_edits.h"
#include "tests/support/fake_wirebox.h"
#include "tests/support/temp_dir.h"
#include "tests/tuva/tuva_tools.h"

namespace tuva {
namespace {

// Counts down from 3 on port FE, then stops in a loop.
constexpr const char* kCountdown =
    "\tORG\t$00\n"
    "START\tLDS\t#$E0\n"  // 00
    "\tLDAA\t#3\n"        // 02
    "LOOP\tSTAA\t$FE\n"   // 04
    "\tPSHA\n"            // 06
    "\tPULA\n"            // 07
    "\tDECA\n"            // 08
    "\tBNE\tLOOP\n"       // 09
    "DONE\tBRA\tDONE\n"   // 0B
    "\tEND\tSTART\n";

class Dialogs final : public TuvaDialogs {
  public:
    std::deque<std::string> files;
    std::vector<std::string> errors;
    std::optional<TuvaWboxChoices> setup;
    std::vector<std::string> questions;  // each answered Yes
    int breakpoint_tables = 0;
    std::optional<std::string> choose_load_file() override { return next(); }
    void breakpoint_table() override { ++breakpoint_tables; }
    void error_box(const std::string& text) override { errors.push_back(text); }
    bool ask(const std::string& text) override {
        questions.push_back(text);
        return true;
    }
    std::optional<TuvaWboxChoices> wbox_setup(const TuvaWboxChoices&) override { return setup; }
    std::optional<std::string> state_open_name() override { return next(); }
    std::optional<std::string> state_save_name() override { return next(); }

  private:
    std::optional<std::string> next() {
        if (files.empty()) return std::nullopt;
        std::string f = files.front();
        files.pop_front();
        return f;
    }
};

class View final : public sim::SimulatorView {
  public:
    unsigned areas = 0;
    void update_areas(unsigned a) override { areas |= a; }
};

class TuvaControllerTest : public ::testing::Test {
  protected:
    kit::StringSink out;
    kit::testing::FakeWirebox lib{kit::testing::FakeWirebox::kHex};
    Machine m{out, &lib};
    Dialogs dialogs;
    sim::SimulatorFrame frame;
    TuvaWboxChoices choices;
    TuvaController c{m, dialogs, frame, choices};
    View view;

    // Each test in a folder of its own: ctest runs them side by side, and the programs of all
    // of them have the same names.
    std::optional<kit::testing::TempDir> dir_;

    void SetUp() override {
        dir_.emplace("kit_tuvactl_", kit::testing::TempDir::kEnter);
        ASSERT_TRUE(c.window_created(&view));
        const testing::AsmRun r = testing::assemble("countdown", kCountdown);
        ASSERT_EQ(r.result, 1) << r.messages;
        dialogs.files.push_back("countdown.s19");
        c.on_command(sim::SIMCMD_LOAD_NEW);
        ASSERT_TRUE(dialogs.errors.empty());
        lib.calls.clear();  // the default devices opened with the window
    }
    void TearDown() override { dir_.reset(); }
    std::string reg(int index) const { return c.register_text(index); }
    // Runs the timer until the run ends (at most `ticks` ticks).
    void run_out(int ticks = 50) {
        for (int i = 0; i < ticks && c.timer_active(); ++i) c.on_timer();
    }
    void connect_fe_led() {
        TuvaWboxChoices led;
        led.drill = false;
        led.fd_in_dip = false;
        led.fe_led = true;
        dialogs.setup = led;
        c.on_command(sim::SIMCMD_SETUP);
        lib.calls.clear();
    }
    // The FakeWirebox record of a write to the FE output.
    std::string out_fe(int byte) {
        return kit::format("Out %d $%02X 0", m.bus().devices().fe_out, byte);
    }
};

TEST_F(TuvaControllerTest, LoadStepsAndShowsRegistersAndListing) {
    EXPECT_EQ(reg(kPC), "00");
    EXPECT_EQ(c.reload_name(), "countdown.s19");
    const std::string first = c.listing().line(0);
    EXPECT_EQ(first.size(), 31u);
    EXPECT_EQ(first.substr(0, 17), "  00   LDS   #$E0");
    EXPECT_EQ(c.listing().pc_mark(), 0);
    c.on_command(sim::SIMCMD_STEP);
    c.on_command(sim::SIMCMD_STEP);
    EXPECT_EQ(reg(kPC), "04");
    EXPECT_EQ(reg(kSP), "E0");
    EXPECT_EQ(reg(kA), "03");
    EXPECT_EQ(reg(kCC), "00000000");
    EXPECT_EQ(c.panel_bytes(), 4u);
    EXPECT_GT(c.panel_cycles(), 0u);
    EXPECT_EQ(c.listing().pc_mark(), 4);
    EXPECT_NE(view.areas & sim::kAreaRegisters, 0u);
    c.on_command(sim::SIMCMD_CLEAR_BYTES);
    EXPECT_EQ(c.panel_bytes(), 0u);
}

TEST_F(TuvaControllerTest, RunFastStopsAtABreakpointAndWritesThePort) {
    connect_fe_led();
    m.breakpoints().sim_bp_set(0x0B, false);
    c.on_command(sim::SIMCMD_RUN_FAST);
    EXPECT_TRUE(c.timer_active());
    EXPECT_FALSE(c.step_enabled());
    run_out();
    EXPECT_FALSE(c.timer_active());
    EXPECT_EQ(c.run_state(), sim::kHalted);
    EXPECT_EQ(reg(kPC), "0B");
    EXPECT_EQ(reg(kA), "00");
    EXPECT_EQ(lib.calls, (std::vector<std::string>{out_fe(3), out_fe(2), out_fe(1)}));
}

// A fast tick runs as fast as possible until its wall time is spent (the program ends in a
// loop that never stops); the fixed pace runs its 400 steps.
TEST_F(TuvaControllerTest, FastTicksEndOnTimeOrAfterTheFixedSteps) {
    uint64_t now = 0;
    c.pacer().set_clock([&] { return now += 1'000'000; });  // each look: 1 ms
    EXPECT_EQ(c.pace(), sim::RunPace::kFixedSteps);         // the default
    c.set_pace(sim::RunPace::kFastest);
    c.on_command(sim::SIMCMD_RUN_FAST);
    long before = m.steps();
    c.on_timer();
    EXPECT_EQ(m.steps() - before, sim::TickPacer::kSliceMs * sim::TickPacer::kStepsPerClockLook);
    EXPECT_TRUE(c.timer_active());
    c.set_pace(sim::RunPace::kFixedSteps);
    before = m.steps();
    c.on_timer();
    EXPECT_EQ(m.steps() - before, TuvaController::kStepsPerTick);
    // the listing marks the instruction the PC field shows
    EXPECT_EQ(c.listing().pc_mark(), m.cpu().tuva_get_pc());
    EXPECT_EQ(kit::format("%2.2X", c.listing().pc_mark()), reg(kPC));
    c.on_command(sim::SIMCMD_HALT);
    EXPECT_EQ(c.run_state(), sim::kHalted);
}

TEST_F(TuvaControllerTest, BreakpointOnThePcDoesNotStopRunButTheNextDoes) {
    m.breakpoints().sim_bp_set(0x00, false);
    m.breakpoints().sim_bp_set(0x02, false);
    c.on_command(sim::SIMCMD_RUN);
    run_out();
    EXPECT_EQ(reg(kPC), "02");
}

TEST_F(TuvaControllerTest, BreakOnIoHaltsTheRunWithoutADeviceCall) {
    connect_fe_led();
    c.on_command(sim::SIMCMD_BREAK_ON_IO);
    EXPECT_TRUE(c.io_break_lamp());
    c.on_command(sim::SIMCMD_RUN_FAST);
    run_out();
    EXPECT_EQ(c.run_state(), sim::kHalted);
    EXPECT_EQ(reg(kPC), "06");
    EXPECT_TRUE(lib.calls.empty());
    c.on_command(sim::SIMCMD_CLEAR_ALL_BREAKS);
    EXPECT_FALSE(c.io_break_lamp());
}

// Run shows each tick's step and counts it; Halt takes the bus out of run mode, so a port
// access after it reaches the device although break-on-IO is still set.
TEST_F(TuvaControllerTest, RunTicksOneShownStepAndHaltEndsRunMode) {
    connect_fe_led();
    c.on_command(sim::SIMCMD_BREAK_ON_IO);
    c.on_command(sim::SIMCMD_RUN);  // LDS at once
    EXPECT_TRUE(c.timer_active());
    EXPECT_TRUE(c.running_lamp());
    EXPECT_EQ(reg(kPC), "02");
    c.on_timer();  // LDAA #3
    EXPECT_EQ(reg(kPC), "04");
    EXPECT_EQ(reg(kA), "03");
    EXPECT_EQ(c.listing().pc_mark(), 4);
    EXPECT_EQ(c.panel_bytes(), 4u);
    c.on_command(sim::SIMCMD_HALT);
    EXPECT_FALSE(c.timer_active());
    EXPECT_FALSE(c.running_lamp());
    EXPECT_FALSE(m.bus().running());
    c.on_command(sim::SIMCMD_STEP);  // STAA $FE
    EXPECT_EQ(reg(kPC), "06");
    EXPECT_EQ(lib.calls, (std::vector<std::string>{out_fe(3)}));
    EXPECT_EQ(c.panel_bytes(), 6u);
    c.on_command(kCmdPrevious);  // the Step only
    EXPECT_EQ(reg(kPC), "04");
}

// A port access by the instruction that starts a run halts it before the timer runs.
TEST_F(TuvaControllerTest, IoBreakOnTheFirstInstructionHaltsAtOnce) {
    connect_fe_led();
    c.on_command(sim::SIMCMD_BREAK_ON_IO);
    for (int command : {sim::SIMCMD_RUN, sim::SIMCMD_RUN_FAST}) {
        SCOPED_TRACE(command);
        m.cpu().tuva_set_reg(kPC, 0x04);  // STAA $FE
        c.on_command(command);
        EXPECT_FALSE(c.timer_active());
        EXPECT_EQ(c.run_state(), sim::kHalted);
        EXPECT_EQ(reg(kPC), "06");
        EXPECT_TRUE(lib.calls.empty());
    }
}

// A breakpoint is looked at before the first step of every tick: the run on the loop at DONE
// stops without another step.
TEST_F(TuvaControllerTest, FastTickChecksTheBreakpointBeforeItsFirstStep) {
    c.on_command(sim::SIMCMD_RUN_FAST);
    c.on_timer();
    ASSERT_EQ(reg(kPC), "0B");
    const long steps = m.steps();
    const uint64_t bytes = c.panel_bytes();
    EXPECT_EQ(steps, 1 + TuvaController::kStepsPerTick);
    m.breakpoints().sim_bp_set(0x0B, true);
    c.on_timer();
    EXPECT_EQ(c.run_state(), sim::kHalted);
    EXPECT_EQ(m.steps(), steps);
    EXPECT_EQ(c.panel_bytes(), bytes);
    EXPECT_FALSE(m.breakpoints().sim_bp_exists(0x0B)) << "a temporary one is used up";
}

TEST_F(TuvaControllerTest, PreviousUndoesExactlyOneStep) {
    EXPECT_FALSE(c.previous_enabled());
    c.on_command(sim::SIMCMD_STEP);  // LDS
    c.on_command(sim::SIMCMD_STEP);  // LDAA #3
    c.on_command(sim::SIMCMD_STEP);  // STAA $FE
    c.on_command(sim::SIMCMD_STEP);  // PSHA: writes $DF
    EXPECT_EQ(m.bus().tuva_mem_peek(0xDF), 3);
    EXPECT_TRUE(c.previous_enabled());
    c.on_command(kCmdPrevious);
    EXPECT_EQ(reg(kPC), "06");
    EXPECT_EQ(reg(kSP), "E0");
    EXPECT_EQ(m.bus().tuva_mem_peek(0xDF), 0);
    EXPECT_FALSE(c.previous_enabled());
    c.on_command(kCmdPrevious);  // nothing left
    EXPECT_EQ(reg(kPC), "06");

    // a whole run is one step back
    m.breakpoints().sim_bp_set(0x0B, false);
    c.on_command(sim::SIMCMD_RUN_FAST);
    run_out();
    ASSERT_EQ(reg(kPC), "0B");
    c.on_command(kCmdPrevious);
    EXPECT_EQ(reg(kPC), "06");
}

TEST_F(TuvaControllerTest, SaveAndLoadStateRoundTripEndingTheUndoStep) {
    c.on_command(sim::SIMCMD_STEP);
    c.on_command(sim::SIMCMD_STEP);
    dialogs.files.push_back("two.tvstate");
    c.on_command(kCmdSaveState);
    EXPECT_EQ(testing::read_file("two.tvstate").size(), 262u);
    EXPECT_FALSE(c.previous_enabled()) << "saving greys Previous";

    c.on_command(sim::SIMCMD_STEP);
    c.on_command(kCmdClearMemory);
    dialogs.files.push_back("two.tvstate");
    c.on_command(kCmdLoadState);
    EXPECT_EQ(reg(kPC), "04");
    EXPECT_EQ(reg(kA), "03");
    EXPECT_EQ(c.cell_text(0), "12");  // LDS # back in memory and in the grid
    EXPECT_FALSE(c.previous_enabled());

    // a cancelled dialog does nothing; a missing file is reported
    c.on_command(kCmdLoadState);
    dialogs.files.push_back("missing.tvstate");
    c.on_command(kCmdLoadState);
    EXPECT_NE(out.text().find("Cannot open file 'missing.tvstate'"), std::string::npos);
}

// A state file that cannot be written or read says so in a box as well as in the Output.
TEST_F(TuvaControllerTest, StateFileErrorsShowABox) {
    testing::write_file("short.tvstate", "TUVA");
    struct Case {
        int command;
        const char* file;
        const char* box;
    };
    const Case cases[] = {
        {kCmdSaveState, "no_such_folder/x.tvstate",
         "File 'no_such_folder/x.tvstate' cannot be created"},
        {kCmdLoadState, "short.tvstate",
         "File 'short.tvstate' is not a TUVA state file (262 bytes expected)"},
        {kCmdLoadState, "missing.tvstate", "Cannot open file 'missing.tvstate'"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        dialogs.errors.clear();
        out.clear();
        dialogs.files.push_back(k.file);
        c.on_command(k.command);
        ASSERT_EQ(dialogs.errors.size(), 1u);
        EXPECT_EQ(dialogs.errors[0], k.box);
        EXPECT_EQ(out.text(), std::string(k.box) + "\n");
    }
    dialogs.files.push_back("good.tvstate");
    dialogs.errors.clear();
    c.on_command(kCmdSaveState);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(TuvaControllerTest, GridEditRule) {
    for (const int address : {0x10, 0xFF}) {
        for (const sim::testing::CellEdit& k : sim::testing::kCellEdits) {
            c.cell_edited(address, k.typed);
            EXPECT_EQ(c.cell_text(address), k.shown) << k.typed;
            EXPECT_EQ(m.bus().tuva_mem_peek(address), k.memory) << k.typed;
        }
    }
    // a port has no memory: nothing is written, and the text stays
    c.cell_edited(0xFD, "12");
    EXPECT_EQ(c.cell_text(0xFD), "12");
    EXPECT_EQ(m.bus().tuva_mem_peek(0xFD), 0xFF);
    EXPECT_TRUE(c.cell_read_only(0xFD));
    EXPECT_TRUE(c.cell_read_only(0xFE));
    EXPECT_FALSE(c.cell_read_only(0xFF));
    EXPECT_TRUE(lib.calls.empty());
}

// The arrows move the focus within the 256 cells; Step gives it back to the window.
TEST_F(TuvaControllerTest, GridArrowsAndStepMoveTheFocus) {
    EXPECT_EQ(c.on_command(sim::SIMCMD_GRID_LEFT), 1);  // no cell has the focus
    c.cell_focused(0x00);
    EXPECT_EQ(c.on_command(sim::SIMCMD_GRID_LEFT), 0);
    EXPECT_EQ(c.focus_request(), 0xFF);
    c.on_command(sim::SIMCMD_GRID_DOWN);
    EXPECT_EQ(c.focus_request(), 0x0F);
    EXPECT_EQ(c.focused_cell(), 0x0F);
    c.on_command(sim::SIMCMD_STEP);
    EXPECT_EQ(c.focus_request(), TuvaController::kFocusWindow);
}

TEST_F(TuvaControllerTest, ViewsAndClearNeverReachAnOutputDevice) {
    connect_fe_led();
    c.on_command(sim::SIMCMD_BREAK_ON_IO);
    c.on_command(sim::SIMCMD_STEP);
    c.on_command(kCmdClearMemory);  // writes RAM only
    // the grid and the stack view show a port alike: the byte it reads without an input device
    m.cpu().tuva_set_reg(kSP, 0xFC);
    uint8_t bytes[8];
    const sim::StackView::Paint p = c.stack_paint(bytes);
    c.on_command(sim::SIMCMD_RESET_CPU);
    for (uint32_t i = 0; i < 8; ++i) {
        const int a = static_cast<int>((p.first + i) & 0xFF);
        EXPECT_EQ(c.cell_text(a), kit::format("%2.2X", bytes[i])) << a;
    }
    EXPECT_EQ(c.cell_text(0xFD), "FF");
    EXPECT_EQ(c.cell_text(0xFE), "FF");
    EXPECT_EQ(c.cell_text(0x00), "00");
    // a listing over the ports decodes them without a device
    m.cpu().tuva_set_reg(kPC, 0xFA);
    c.on_command(sim::SIMCMD_SHOW_START);
    EXPECT_EQ(c.listing().line_address(0), 0xFA);
    EXPECT_TRUE(lib.calls.empty());
}

TEST_F(TuvaControllerTest, RegisterEditsWaitForApply) {
    c.register_edited(kA, "7F");
    c.register_edited(kCC, "11111111");
    EXPECT_TRUE(c.apply_enabled());
    EXPECT_EQ(m.cpu().tuva_get_reg(kA), 0);
    c.on_command(sim::SIMCMD_APPLY_REGISTERS);
    EXPECT_FALSE(c.apply_enabled());
    EXPECT_EQ(reg(kA), "7F");
    EXPECT_EQ(reg(kCC), "00001111");  // CC keeps four flags
    c.register_edited(kB, "ZZ");      // not a number: B stays
    c.on_command(sim::SIMCMD_APPLY_REGISTERS);
    EXPECT_EQ(reg(kB), "00");

    // Reset CPU takes PC from address $FF, Reset Simulator from the load file
    m.bus().tuva_mem_poke(0xFF, 0x09);
    c.on_command(sim::SIMCMD_RESET_CPU);
    EXPECT_EQ(reg(kPC), "09");
    c.on_command(sim::SIMCMD_RESET_SIMULATOR);
    EXPECT_EQ(reg(kPC), "00");
}

// Once the window shows a file, every newer one is offered, the first Assemble after the load
// included; a run asks nothing.
TEST_F(TuvaControllerTest, ChangedLoadFileIsOfferedForReload) {
    // Rewrites the load file with a later time and brings the window to the front.
    int round = 0;
    auto change_and_activate = [&](const char* value) {
        const testing::AsmRun r = testing::assemble(
            "countdown", std::string("\tORG\t$00\nSTART\tLDAA\t#$") + value + "\n\tEND\tSTART\n");
        ASSERT_EQ(r.result, 1) << r.messages;
        std::filesystem::last_write_time(
            "countdown.s19",
            std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5 * ++round));
        c.activated();
    };
    c.activated();  // nothing newer
    EXPECT_TRUE(dialogs.questions.empty());
    c.on_command(sim::SIMCMD_STEP);
    change_and_activate("41");  // the first Assemble after the load
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0], "An updated Loadfile exists, reload it?");
    EXPECT_EQ(c.cell_text(1), "41") << "reloaded after the question";
    EXPECT_EQ(reg(kPC), "00");
    c.on_command(sim::SIMCMD_RUN);
    change_and_activate("42");
    EXPECT_EQ(dialogs.questions.size(), 1u);
    c.on_command(sim::SIMCMD_HALT);
    EXPECT_EQ(c.cell_text(1), "41");
}

// A failed load says why, as the CPU12 window does: the file, its contents, or the memory.
TEST_F(TuvaControllerTest, LoadFailuresAndBreakpointDialog) {
    testing::write_file("port.s19", "S104000001FA\nS10400FD01FD\nS9030000FC\n");
    testing::write_file("text.s19", "hello\n");
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"port.s19", "You should check simulator setup"},
        {"missing.s19", "The file can't be opened"},
        {"text.s19", "It is not an S-record file (the Output window names the line)"},
    };
    for (const auto& k : cases) {
        dialogs.errors.clear();
        dialogs.files.push_back(k.file);
        EXPECT_EQ(c.on_command(sim::SIMCMD_LOAD_NEW), 0);
        ASSERT_EQ(dialogs.errors.size(), 1u) << k.file;
        EXPECT_EQ(dialogs.errors[0],
                  std::string("Failed to load:\r\n'") + k.file + "'\r\n" + k.why);
        EXPECT_EQ(reg(kPC), "00");
    }
    EXPECT_NE(out.text().find("VM: Can't write to simulator memory at 0x000000FD"),
              std::string::npos)
        << out.text();

    EXPECT_FALSE(c.breakpoint_add("7G"));
    EXPECT_EQ(dialogs.errors.back(), "Badly formed address");
    EXPECT_TRUE(c.breakpoint_add("0b"));
    EXPECT_TRUE(c.breakpoint_add("04"));
    c.breakpoint_toggle(1);
    EXPECT_EQ(c.breakpoint_texts(), (std::vector<std::string>{"0B", "04 (Disabled)"}));
    c.breakpoint_remove(0);
    EXPECT_EQ(c.breakpoint_texts(), (std::vector<std::string>{"04 (Disabled)"}));
}

TEST_F(TuvaControllerTest, ContextMenusFollowTheRunState) {
    auto ids = [](const std::vector<sim::MenuItem>& menu) {
        std::vector<int> v;
        for (const sim::MenuItem& i : menu)
            if (i.id != 0) v.push_back(i.id);
        return v;
    };
    EXPECT_EQ(ids(c.general_menu()),
              (std::vector<int>{806, 802, 799, 784, 785, 808, 810, 768, 769, 770, 771, 812}));
    c.on_command(sim::SIMCMD_RUN);
    EXPECT_EQ(ids(c.general_menu()), (std::vector<int>{806, 802, 799, 772}));
    c.on_command(sim::SIMCMD_HALT);

    // a breakpoint from the listing line, then Goto here on a later line
    EXPECT_EQ(ids(c.listing_menu(2)), (std::vector<int>{797, 807}));
    c.menu_chosen(sim::SIMCMD_SET_BREAK);
    EXPECT_TRUE(m.breakpoints().sim_bp_exists(0x04));
    EXPECT_EQ(ids(c.listing_menu(2)), (std::vector<int>{798, 801, 807}));
    c.menu_closed();
    EXPECT_EQ(c.line_colours(2).background, (sim::Rgb{255, 0, 0}));
    c.listing_menu(7);  // BRA DONE at 0B
    c.menu_chosen(sim::SIMCMD_GOTO_HERE);
    run_out();
    EXPECT_EQ(reg(kPC), "04") << "the breakpoint at 04 comes first";
}

}  // namespace
}  // namespace tuva

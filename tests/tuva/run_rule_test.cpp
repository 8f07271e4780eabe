// The run state's rule of both simulator windows: every command number sent to the CPU12 and the
// TUVA controller while a run goes on. A command the run does not take leaves the target as it
// was; one it takes leaves the run going (Halt ends it).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/controller.h"
#include "tests/sim/assembled.h"
#include "tests/support/fake_wirebox.h"
#include "tests/support/temp_dir.h"
#include "tests/tuva/tuva_tools.h"
#include "tuva/controller.h"

namespace {

// Every dialog counts its opening; Load New chooses the load file again.
struct Dialogs final : tuva::TuvaDialogs {
    // Seen copies this count, so a refused command that opens a dialog, even one that changes
    // nothing else, fails the comparison of the two snapshots.
    int opened = 0;
    std::optional<std::string> choose_load_file() override {
        ++opened;
        return "rule.s19";
    }
    void breakpoint_table() override { ++opened; }
    int target_setup() override { return ++opened; }
    void error_box(const std::string&) override { ++opened; }
    // Yes to every question: after a halt, the reload that LoadAndReloadOfferWaitForAHalt checks
    // depends on this answer.
    bool ask(const std::string&) override {
        ++opened;
        return true;
    }
    // Hands back the choices it was given, as if the user pressed OK without changing a box.
    std::optional<tuva::TuvaWboxChoices> wbox_setup(const tuva::TuvaWboxChoices& now) override {
        ++opened;
        return now;
    }
    std::optional<std::string> state_open_name() override {
        ++opened;
        return "rule.tvstate";
    }
    std::optional<std::string> state_save_name() override {
        ++opened;
        return "rule.tvstate";
    }
};

// Repaint requests are dropped; the tests read the controller and the target directly through
// seen().
struct View final : sim::SimulatorView {
    void update_areas(unsigned) override {}
};

// What a command could change.
struct Seen {
    int run_state = 0;
    bool timer = false;
    // Each rig fills this in its own order and length, so only snapshots of the same rig can be
    // compared.
    std::vector<int64_t> registers;
    std::vector<uint8_t> memory;
    uint64_t cycles = 0, bytes = 0;
    int breakpoints = 0;
    std::string load_file;
    int dialogs = 0;
    // Compares every member, so a field added here becomes part of the check on refused commands
    // at once and both rigs have to fill it in.
    bool operator==(const Seen&) const = default;
};

// One controller with a program loaded, the load file rewritten since the load, a run going
// and a register field typed into.
class Rig {
  public:
    virtual ~Rig() = default;
    virtual const char* name() const = 0;
    // Returns the controller's own answer from on_command(); the tests expect 0 for a refused
    // command.
    virtual int send(int id) = 0;
    virtual int load(const std::string& path) = 0;
    virtual void activated() = 0;
    virtual void tick() = 0;
    virtual Seen seen() = 0;
    // The numbers the controller carried out (the CPU12 window tells its debugger).
    std::vector<int> carried;

    // The load file, rewritten with other bytes, gets a later time.
    static void touch_load_file(int seconds) {
        // The time is set ahead of the clock instead of waiting for it to move on, so the
        // rewritten file counts as newer even where file times are coarse. A second call needs a
        // larger number to be later again: 5 in the constructors, 10 in the reload test.
        std::filesystem::last_write_time("rule.s19", std::filesystem::file_time_type::clock::now() +
                                                         std::chrono::seconds(seconds));
    }
};

class Cpu12Rig final : public Rig {
  public:
    // The order matters: load the first program, rewrite the file behind the controller's back,
    // step once, then start the run and let one tick pass. The checks are EXPECT because a
    // constructor cannot use the fatal ASSERT macros.
    explicit Cpu12Rig(int run) {
        t_.run.set_pace(sim::RunPace::kFixedSteps);
        t_.run.sim_set_views_enabled(true);
        EXPECT_TRUE(c_.window_created(&view_));
        EXPECT_EQ(c_.load_file(program(0)), 1) << out_.text();
        // Only the file changes here; the target still holds the program assembled with 0. A
        // reload that slipped through would therefore show up in the memory part of Seen.
        program(0x55);
        touch_load_file(5);
        c_.on_command(sim::SIMCMD_STEP);
        // Set after the step, so the step is not recorded. The run command still is, which is why
        // the list is emptied at the end of the constructor.
        c_.after_command = [this](int id) { carried.push_back(id); };
        c_.on_command(run);
        c_.on_timer();
        // Leaves a typed value waiting in the A field, so that Apply Registers, which a run must
        // refuse, has something it could write.
        c_.register_edited(sim::kRegA, "7F");
        // From here on the list holds only what a test sends, so a taken command can be compared
        // with a list of exactly one number.
        carried.clear();
    }
    const char* name() const override { return "CPU12"; }
    int send(int id) override { return c_.on_command(id); }
    int load(const std::string& path) override { return c_.load_file(path); }
    void activated() override { c_.activated(); }
    void tick() override { c_.on_timer(); }
    Seen seen() override {
        const sim::CpuRegisters& r = t_.sim.regs();
        Seen s;
        s.run_state = c_.run_state();
        s.timer = c_.timer_active();
        s.registers = {r.pc, r.sp, r.d(), r.x, r.y, r.ccr};
        // The sixteen bytes from $4000 cover the whole program, which ends with the RTS at $400E;
        // $1000, added after them, is the byte the loop stores A into.
        for (uint32_t a = 0x4000; a < 0x4010; ++a) s.memory.push_back(peek(a));
        s.memory.push_back(peek(0x1000));
        s.cycles = c_.panel_cycles();
        s.bytes = c_.panel_bytes();
        s.breakpoints = t_.breakpoints.count();
        s.load_file = t_.loader.load_file();
        s.dialogs = dialogs_.opened;
        return s;
    }
    // Gives access to calls that the common Rig interface does not have, such as
    // sim_post_run_until_return().
    sim::SimulatorController& controller() { return c_; }

  private:
    // The value becomes the operand of LDAB. The instructions before it take 3 + 1 + 3 + 3 + 2
    // bytes, so LDAB stands at $400C and its operand at $400D, inside the range seen() reads. The
    // loop calls sub on every pass, so a run keeps meeting an RTS.
    static std::string program(int value) {
        return sim::testing::assemble_s19("rule", kit::format(R"(
        org     $4000
start   lds     #$3C00
loop    inca
        staa    $1000
        jsr     sub
        bra     loop
sub     ldab    #$%02X
        rts
)",
                                                              value));
    }
    uint8_t peek(uint32_t a) {
        // Starts at 0 so that the result is defined even if the peek stores nothing.
        uint8_t v = 0;
        t_.sim.sim_mem_peek(a, &v);
        return v;
    }

    kit::testing::FakeWirebox box_;
    kit::StringSink out_, messages_;
    // Members are built in the order they are declared: the wirebox and the sinks have to stand
    // before the target that is built on them, and the target, dialogs and frame before the
    // controller.
    sim::Cpu12Target t_{box_, out_, messages_};
    Dialogs dialogs_;
    sim::SimulatorFrame frame_;
    sim::SimulatorController c_{t_, dialogs_, frame_};
    View view_;
};

class TuvaRig final : public Rig {
  public:
    // Follows the same order as Cpu12Rig, but installs no after_command hook: carried stays empty
    // here, and the tests look for a command's number in it only for the CPU12.
    explicit TuvaRig(int run) {
        EXPECT_TRUE(c_.window_created(&view_));
        program(0);
        EXPECT_EQ(c_.load_file("rule.s19"), 1);
        program(0x55);
        touch_load_file(5);
        c_.on_command(sim::SIMCMD_STEP);  // Previous has a step to undo
        c_.on_command(run);
        c_.on_timer();
        c_.register_edited(tuva::kA, "7F");
    }
    const char* name() const override { return "TUVA"; }
    int send(int id) override { return c_.on_command(id); }
    int load(const std::string& path) override { return c_.load_file(path); }
    void activated() override { c_.activated(); }
    void tick() override { c_.on_timer(); }
    Seen seen() override {
        Seen s;
        s.run_state = c_.run_state();
        s.timer = c_.timer_active();
        for (int i = 0; i < tuva::TuvaController::kRegisters; ++i)
            s.registers.push_back(m_.cpu().tuva_get_reg(i));
        // Takes every cell of the grid, not a sample, so a changed byte in any of them is noticed.
        for (int a = 0; a < tuva::TuvaController::kCells; ++a)
            s.memory.push_back(m_.bus().tuva_mem_peek(a));
        s.cycles = c_.panel_cycles();
        s.bytes = c_.panel_bytes();
        s.breakpoints = m_.breakpoints().count();
        s.load_file = m_.loader().load_file();
        s.dialogs = dialogs_.opened;
        return s;
    }

  private:
    // LDS takes two bytes and LDAA two, so the value lands at $03; that is the byte that differs
    // between the loaded program and the rewritten file. The loop after it changes A on each pass.
    static void program(int value) {
        const tuva::testing::AsmRun r = tuva::testing::assemble(
            "rule", kit::format("\tORG\t$00\nSTART\tLDS\t#$E0\n\tLDAA\t#$%02X\n"
                                "LOOP\tDECA\n\tSTAA\t$80\n\tBRA\tLOOP\n\tEND\tSTART\n",
                                value));
        EXPECT_EQ(r.result, 1) << r.messages;
    }

    kit::StringSink out_;
    kit::testing::FakeWirebox box_;
    // Built from the sink and the wirebox above it, and used by the controller below, so these
    // members have to keep their order.
    tuva::Machine m_{out_, &box_};
    Dialogs dialogs_;
    sim::SimulatorFrame frame_;
    tuva::TuvaWboxChoices choices_;
    tuva::TuvaController c_{m_, dialogs_, frame_, choices_};
    View view_;
};

// The flag is the test parameter: false gives the CPU12 rig and true the TUVA one, matching the
// names given where the suite is instantiated.
std::unique_ptr<Rig> make_rig(bool tuva, int run) {
    if (tuva) return std::make_unique<TuvaRig>(run);
    return std::make_unique<Cpu12Rig>(run);
}

class RunRule : public ::testing::TestWithParam<bool> {
  protected:
    // The rigs write and load rule.s19 by its bare name, so this folder has to exist before a rig
    // is built. As a fixture member it also outlives the rig, which is local to the test body.
    kit::testing::TempDir dir_{"kit_runrule_", kit::testing::TempDir::kEnter};
};

// Both windows' numbers; the ones without a name (776-778, 786, 794-796) neither.
TEST_P(RunRule, EveryCommandWhileRunning) {
    using namespace sim;
    // One table serves both windows, so each also gets the numbers that belong to the other. A row
    // with taken false expects no trace at all; one with true expects the run to continue, apart
    // from Halt. A new command needs a row here.
    const struct {
        int id;
        bool taken;
    } cases[] = {
        {SIMCMD_IDOK, true},
        {SIMCMD_RESET_SIMULATOR, false},
        {SIMCMD_RESET_CPU, true},
        {SIMCMD_RUN, false},
        {SIMCMD_RUN_FAST, false},
        {SIMCMD_HALT, true},
        {SIMCMD_STEP, false},
        {SIMCMD_CLEAR_CYCLES, true},
        {SIMCMD_CLEAR_BYTES, true},
        {776, false},
        {777, false},
        {778, false},
        {SIMCMD_TOGGLE_ROM_WRITE, true},
        {SIMCMD_TOGGLE_EXCEPTIONS, true},
        {SIMCMD_APPLY_REGISTERS, false},
        {tuva::kCmdClearMemory, false},
        {tuva::kCmdPrevious, false},
        {tuva::kCmdSaveState, false},
        {tuva::kCmdLoadState, false},
        {786, false},
        {SIMCMD_IRQ_LEVEL1, true},
        {SIMCMD_IRQ_LEVEL2, true},
        {789, true},
        {790, true},
        {791, true},
        {792, true},
        {SIMCMD_IRQ_LEVEL7, true},
        {794, false},
        {795, false},
        {796, false},
        {SIMCMD_SET_BREAK, true},
        {SIMCMD_REMOVE_BREAK, true},
        {SIMCMD_CLEAR_ALL_BREAKS, true},
        {SIMCMD_ENABLE_BREAK, true},
        {SIMCMD_DISABLE_BREAK, true},
        {SIMCMD_BREAK_ON_IO, true},
        {SIMCMD_NO_BREAK_ON_IO, true},
        {SIMCMD_BREAK_ON_IRQ, true},
        {SIMCMD_NO_BREAK_ON_IRQ, true},
        {SIMCMD_BREAKPOINT_TABLE, true},
        {SIMCMD_GOTO_HERE, true},
        {SIMCMD_LOAD_NEW, false},
        {SIMCMD_LOAD, false},
        {SIMCMD_RELOAD, false},
        {SIMCMD_SHOW_START, false},
        {SIMCMD_SETUP, false},
        {SIMCMD_MEMORY_ADDRESS, true},
        {SIMCMD_GRID_LEFT, true},
        {SIMCMD_GRID_UP, true},
        {SIMCMD_GRID_DOWN, true},
        {SIMCMD_GRID_RIGHT, true},
    };
    for (const int run : {SIMCMD_RUN, SIMCMD_RUN_FAST}) {
        for (const auto& k : cases) {
            // A fresh rig for every command and speed, because a command that is taken changes the
            // target, and Halt would leave nothing running for the next row.
            const std::unique_ptr<Rig> rig = make_rig(GetParam(), run);
            SCOPED_TRACE(kit::format("%s, running %s, command %d", rig->name(),
                                     run == SIMCMD_RUN ? "slow" : "fast", k.id));
            const Seen before = rig->seen();
            // Without a run in progress the rest of the row would prove nothing, so a rig that
            // failed to start ends the test here.
            ASSERT_EQ(before.run_state, run == SIMCMD_RUN ? kRunSlow : kRunFast);
            ASSERT_TRUE(before.timer);
            const int answer = rig->send(k.id);
            const Seen after = rig->seen();
            // No tick passes between the two snapshots, so the run itself cannot account for a
            // difference; anything that changed was done by the command.
            if (!k.taken) {
                EXPECT_EQ(answer, 0);
                EXPECT_TRUE(after == before);
                EXPECT_TRUE(rig->carried.empty());
                continue;
            }
            if (!GetParam()) {
                EXPECT_EQ(rig->carried, std::vector<int>{k.id});
            }
            // The one taken command that ends the run, so it must leave the loop before the checks
            // that expect the speed to be kept and the next tick to advance.
            if (k.id == SIMCMD_HALT) {
                EXPECT_EQ(after.run_state, kHalted);
                EXPECT_FALSE(after.timer);
                continue;
            }
            EXPECT_EQ(after.run_state, before.run_state);
            EXPECT_TRUE(after.timer);
            rig->tick();
            // An unchanged run state and an active timer could still belong to a stalled target; a
            // register that moves in one tick shows that instructions are being executed.
            EXPECT_NE(rig->seen().registers, after.registers) << "the run goes on";
        }
    }
}

// Beside the numbers: a load from the frame keeps the load file, and an updated load file is
// not offered, until a halt.
TEST_P(RunRule, LoadAndReloadOfferWaitForAHalt) {
    const std::unique_ptr<Rig> rig = make_rig(GetParam(), sim::SIMCMD_RUN);
    const Seen before = rig->seen();
    // The snapshot holds the load file's name, so the comparison below also shows that other.s19
    // did not take the place of rule.s19.
    EXPECT_EQ(rig->load("other.s19"), 0);
    // The constructor already left a newer file on disk, so there is an update to offer; during
    // the run it must raise no question.
    rig->activated();
    EXPECT_TRUE(rig->seen() == before);
    EXPECT_TRUE(rig->carried.empty());
    rig->send(sim::SIMCMD_HALT);
    // Ten seconds ahead is later than the constructor's five, so the file counts as updated even
    // if the controller noted the earlier time during the run.
    Rig::touch_load_file(10);
    rig->activated();
    const Seen halted = rig->seen();
    EXPECT_EQ(halted.dialogs, before.dialogs + 1) << "the question";
    // No tick has run since the first snapshot, so the difference comes from the reload: the
    // operand that was 0 is now $55.
    EXPECT_NE(halted.memory, before.memory) << "the reload";
}

INSTANTIATE_TEST_SUITE_P(Controllers, RunRule, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Tuva" : "Cpu12";
                         });

TEST(RunRuleCpu12, RunUntilReturnDoesNotChangeARun) {
    kit::testing::TempDir dir("kit_runrule_", kit::testing::TempDir::kEnter);
    Cpu12Rig rig(sim::SIMCMD_RUN);
    // If the request were accepted during a run, the run would end at the next RTS and the state
    // would no longer be kRunSlow.
    rig.controller().sim_post_run_until_return();
    for (int i = 0; i < 20; ++i) rig.tick();  // the loop passes its RTS
    EXPECT_EQ(rig.seen().run_state, sim::kRunSlow);
}

// A control or menu item the windows offer while a run goes on does something: the rule lets
// it through. (Apply and Step follow the controller's own apply_enabled() and step_enabled().)
TEST(RunRuleOffers, WhatTheWindowsOfferWhileRunningIsTaken) {
    using namespace sim;
    using Rule = PanelController<SimulatorController, SimulatorDialogs>;
    // Pairs the place that offers a command with its number; the place is only used to name the
    // culprit in a failure message.
    std::vector<std::pair<std::string, int>> offered;
    auto menu = [&](const char* what, const std::vector<MenuItem>& items) {
        for (const MenuItem& m : items)
            if (m.id != 0) offered.emplace_back(what, m.id);
    };
    for (const bool on : {false, true}) {
        menu("CPU12 general menu", sim_general_menu(on, on, true, "rule.s19"));
        menu("TUVA general menu", tuva::tuva_general_menu(on, true, "rule.s19"));
    }
    for (const int bp : {-1, 0, 1}) menu("listing menu", sim_listing_menu(bp));
    for (const ToolButton& b : kToolButtons) {
        if (sim_toolbar_enabled(b.command, true)) offered.emplace_back("CPU12 toolbar", b.command);
        if (tuva::tuva_control_enabled(b.command, true, true, true))
            offered.emplace_back("TUVA toolbar", b.command);
    }
    PanelLayout l;
    ASSERT_TRUE(sim_layout(kTargetProcessorType, 1, 13, 8, &l));
    for (const ControlPlace& p : sim_control_places(l, 13, 8)) {
        // The placement list also holds controls that send no command, so only panel commands and
        // the memory address control are kept.
        const bool button = Rule::is_panel_command(p.id) || p.id == SIMCMD_MEMORY_ADDRESS;
        if (button && p.id != SIMCMD_APPLY_REGISTERS && p.id != SIMCMD_STEP)
            offered.emplace_back("CPU12 button", p.id);
    }
    for (const ControlPlace& p : tuva::tuva_control_places(tuva::tuva_panel_layout(13, 8)))
        if (Rule::is_panel_command(p.id) && p.id != SIMCMD_APPLY_REGISTERS &&
            tuva::tuva_control_enabled(p.id, true, true, true))
            offered.emplace_back("TUVA button", p.id);
    // Keeps the loop below from passing on an empty list, should the menus or layouts yield
    // nothing.
    EXPECT_GT(offered.size(), 20u);
    for (const auto& [what, id] : offered)
        EXPECT_TRUE(Rule::takes_while_running(id)) << what << " offers " << id;
}

}  // namespace

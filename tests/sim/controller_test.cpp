// The simulator window's commands over a real target, with the views on and off.
#include "sim/controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>

#include "platform/wirebox/library.h"
#include "tests/sim/assembled.h"
#include "tests/sim/cell_edits.h"

namespace {

using namespace sim;

struct Dialogs : SimulatorDialogs {
    std::deque<std::optional<std::string>> files;
    std::deque<bool> answers;
    int setup_result = 0;
    std::vector<std::string> boxes, questions;
    std::optional<std::string> choose_load_file() override {
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    int target_setup() override { return setup_result; }
    void error_box(const std::string& text) override { boxes.push_back(text); }
    bool ask(const std::string& text) override {
        questions.push_back(text);
        bool a = !answers.empty() && answers.front();
        if (!answers.empty()) answers.pop_front();
        return a;
    }
};

struct View : SimulatorView {
    int updates = 0;
    unsigned areas = 0;
    void update_areas(unsigned a) override {
        ++updates;
        areas |= a;
    }
};

struct Frame : SimulatorFrame {
    std::function<void()> restart;
    int menus = 0;
    void restart_simulator() override {
        if (restart) restart();
    }
    void update_menus() override { ++menus; }
};

using sim::testing::assemble_s19;
constexpr auto assemble = assemble_s19;

constexpr const char* kProgram = R"(
        org     $4000
start   lds     #$3C00
        ldx     #$1000
        ldaa    #0
loop    inca
        staa    0,x
        jsr     sub
        cmpa    #20
        bne     loop
done    bra     done
sub     ldab    #7
        incb
        rts
)";

struct Sim {
    wbox::Library box;
    kit::StringSink out, messages;
    Cpu12Target t{box, out, messages};
    Dialogs dialogs;
    Frame frame;
    SimulatorController c{t, dialogs, frame};
    View view;

    explicit Sim(bool views = true) {
        t.run.set_pace(sim::RunPace::kFixedSteps);  // ticks of a known step count
        t.run.sim_set_views_enabled(views);
        EXPECT_TRUE(c.window_created(&view));
    }
    void load(const std::string& path) {
        dialogs.files.push_back(path);
        EXPECT_EQ(c.on_command(SIMCMD_LOAD_NEW), 1) << out.text();
    }
    int ticks_until_halt(int max = 100) {
        int n = 0;
        while (c.timer_active() && n < max) {
            c.on_timer();
            ++n;
        }
        return n;
    }
    uint8_t peek(uint32_t a) {
        uint8_t v = 0;
        t.sim.sim_mem_peek(a, &v);
        return v;
    }
};

void expect_same(Sim& a, Sim& b) {
    const CpuRegisters &x = a.t.sim.regs(), &y = b.t.sim.regs();
    EXPECT_EQ(x.pc, y.pc);
    EXPECT_EQ(x.sp, y.sp);
    EXPECT_EQ(x.d(), y.d());
    EXPECT_EQ(x.x, y.x);
    EXPECT_EQ(x.ccr, y.ccr);
    EXPECT_EQ(a.t.sim.cycles(), b.t.sim.cycles());
    EXPECT_EQ(a.t.run.panel_bytes(), b.t.run.panel_bytes());
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(a.peek(0x1000 + i), b.peek(0x1000 + i));
    EXPECT_EQ(a.t.breakpoints.count(), b.t.breakpoints.count());
}

TEST(Controller, CommandsActTheSameWithTheViewsOnAndOff) {
    const std::string path = assemble("ctl_same", kProgram);
    Sim on(true), off(false);
    for (Sim* s : {&on, &off}) {
        s->load(path);
        EXPECT_EQ(s->c.on_command(SIMCMD_SHOW_START), 1);
        for (int i = 0; i < 5; ++i) s->c.on_command(SIMCMD_STEP);
        s->c.on_command(SIMCMD_CLEAR_BYTES);
        s->c.on_command(SIMCMD_RUN_FAST);
        s->ticks_until_halt(1);
        s->c.on_command(SIMCMD_HALT);
        s->c.on_command(SIMCMD_TOGGLE_EXCEPTIONS);
        s->c.on_command(SIMCMD_IRQ_LEVEL1 + 6);  // 793: no button sends it
        s->c.on_command(SIMCMD_RESET_CPU);
        EXPECT_EQ(s->c.on_command(SIMCMD_IDOK), 1);
        EXPECT_EQ(s->c.on_command(776), 0);
    }
    expect_same(on, off);
    EXPECT_EQ(on.c.register_text(kRegPC), "FFFF");  // RESET_CPU: PC from the erased 0xFFFE
    EXPECT_EQ(off.c.register_text(kRegPC), "");     // the views off write no fields
    EXPECT_GT(on.view.updates, 0);
}

TEST(Controller, LoadStepRunHalt) {
    Sim s;
    s.load(assemble("ctl_run", kProgram));
    EXPECT_EQ(s.c.register_text(kRegPC), "4000");
    EXPECT_EQ(s.c.reload_name(), "ctl_run.s19");
    for (int i = 0; i < 6; ++i) s.c.on_command(SIMCMD_STEP);
    EXPECT_EQ(s.c.register_text(kRegPC), "4014");  // jsr sub ran: at sub
    EXPECT_EQ(s.c.register_text(kRegA), "01");
    EXPECT_EQ(s.c.register_text(kRegSP), "3BFE");
    EXPECT_EQ(s.c.register_text(kRegCCR), "11010000");
    EXPECT_EQ(s.c.panel_bytes(), 3u + 3 + 2 + 1 + 2 + 3);

    s.c.on_command(SIMCMD_RUN);  // one instruction, then one step a tick
    EXPECT_EQ(s.t.sim.regs().pc, 0x4016);
    EXPECT_TRUE(s.c.timer_active());
    EXPECT_FALSE(s.c.step_enabled());
    s.c.on_timer();
    EXPECT_EQ(s.t.sim.regs().pc, 0x4017);
    s.c.on_command(SIMCMD_HALT);
    EXPECT_FALSE(s.c.timer_active());
    EXPECT_TRUE(s.c.step_enabled());

    // Reset Simulator: back to the start, counters cleared, breakpoints kept.
    s.t.breakpoints.sim_bp_set(0x400B, false);
    s.c.on_command(SIMCMD_RESET_SIMULATOR);
    EXPECT_EQ(s.t.sim.regs().pc, 0x4000);
    EXPECT_EQ(s.c.panel_cycles(), 0u);
    EXPECT_EQ(s.t.breakpoints.count(), 1);
}

// Every Run Fast tick the listing marks the instruction the PC field shows.
TEST(Controller, RunFastListingFollowsThePcField) {
    Sim s;
    s.load(assemble("ctl_follow", R"(
        org     $4000
start   lds     #$3C00
loop    inca
        staa    $1000
        nop
        bra     loop
        org     $FFFE
        fdb     start
)"));
    s.c.on_command(SIMCMD_RUN_FAST);
    for (int tick = 0; tick < 8; ++tick) {
        s.c.on_timer();
        int marked = -1;
        for (int i = 0; i < sim::Listing::kLines; ++i)
            if (s.c.line_colours(i).background == (Rgb{255, 255, 0})) marked = i;
        ASSERT_GE(marked, 0) << tick;
        EXPECT_EQ(kit::format("%4.4X", s.t.listing.line_address(marked)), s.c.register_text(kRegPC))
            << tick;
    }
    s.c.on_command(SIMCMD_HALT);
}

TEST(Controller, RunFastToABreakpointSetFromTheListingMenu) {
    Sim s;
    s.load(assemble("ctl_bp", kProgram));
    // Row 5 of the listing holds the jsr at 0x400B.
    ASSERT_EQ(s.t.listing.line_address(5), 0x400Bu);
    const auto menu = s.c.listing_menu(5);
    ASSERT_EQ(menu.front().id, SIMCMD_SET_BREAK);
    EXPECT_EQ(s.c.line_colours(5).background, (Rgb{160, 160, 160}));  // selected
    s.c.menu_chosen(SIMCMD_SET_BREAK);
    EXPECT_EQ(s.c.line_colours(5).background, (Rgb{255, 0, 0}));
    s.c.on_command(SIMCMD_RUN_FAST);
    EXPECT_EQ(s.ticks_until_halt(), 1);
    EXPECT_EQ(s.t.sim.regs().pc, 0x400B);
    EXPECT_EQ(s.c.register_text(kRegPC), "400B");
    EXPECT_EQ(s.c.line_colours(5), (LineColours{{0, 0, 0}, {255, 255, 0}}));  // PC on a break
    // Disable it from the menu; Goto here on the done line runs to it once.
    EXPECT_EQ(s.c.listing_menu(5)[2].id, SIMCMD_DISABLE_BREAK);
    s.c.menu_chosen(SIMCMD_DISABLE_BREAK);
    ASSERT_EQ(s.t.listing.line_address(8), 0x4012u);
    s.c.listing_menu(8);
    s.c.menu_chosen(SIMCMD_GOTO_HERE);
    s.ticks_until_halt();
    EXPECT_EQ(s.t.sim.regs().pc, 0x4012);
    EXPECT_EQ(s.t.sim.regs().a, 20);
    EXPECT_FALSE(s.t.breakpoints.sim_bp_exists(0x4012));  // temporary
    // Without a selected row the break commands do nothing.
    s.c.on_command(SIMCMD_SET_BREAK);
    EXPECT_EQ(s.t.breakpoints.count(), 1);
    s.c.on_command(SIMCMD_CLEAR_ALL_BREAKS);
    EXPECT_EQ(s.t.breakpoints.count(), 0);
}

TEST(Controller, RunUntilReturnStopsAtTheRts) {
    Sim s(false);  // the senders work with the views off
    s.load(assemble("ctl_rts", kProgram));
    for (int i = 0; i < 6; ++i) s.c.sim_post_step();
    ASSERT_EQ(s.t.sim.regs().pc, 0x4014);  // in sub
    s.c.sim_post_run_until_return();
    EXPECT_TRUE(s.c.timer_active());
    s.ticks_until_halt();
    EXPECT_EQ(s.t.sim.regs().pc, 0x4017);
    EXPECT_EQ(s.t.sim.regs().b, 8);
}

TEST(Controller, GridShowsAndTakesEditsThroughThePeek) {
    Sim s;
    s.load(assemble("ctl_grid", kProgram));
    s.c.scroll(kCtlRowBar, kScrollThumbPosition, 0x100);  // 0x1000
    EXPECT_EQ(s.c.grid_address(), 0x1000u);
    EXPECT_EQ(s.c.row_text(1), "1010");
    for (const sim::testing::CellEdit& k : sim::testing::kCellEdits) {
        s.c.cell_edited(3, k.typed);
        EXPECT_EQ(s.peek(0x1003), k.memory) << k.typed;
        EXPECT_EQ(s.c.cell_text(3), k.shown) << k.typed;
    }
    // A FLASH cell is read-only while ROM write is off and writable with it; a text typed into
    // it while it is read-only gives way to the byte read back.
    s.c.scroll(kCtlRowBar, kScrollThumbPosition, 0x400);
    EXPECT_TRUE(s.c.cell_read_only(0));
    const uint8_t flash = s.peek(0x403C);  // past the program
    s.c.cell_edited(60, "5A");
    EXPECT_EQ(s.peek(0x403C), flash);
    EXPECT_EQ(s.c.cell_text(60), kit::format("%2.2X", flash));
    s.c.on_command(SIMCMD_TOGGLE_ROM_WRITE);
    EXPECT_FALSE(s.c.cell_read_only(0));
    s.c.cell_edited(60, "5A");
    EXPECT_EQ(s.peek(0x403C), 0x5A);
    EXPECT_EQ(s.c.cell_text(60), "5A");
    // Refreshing a grid on the register block during a run never trips break-on-IO.
    s.c.scroll(kCtlRowBar, kScrollTop, 0);
    s.c.on_command(SIMCMD_BREAK_ON_IO);
    s.c.on_command(SIMCMD_RUN);
    for (int i = 0; i < 5; ++i) s.c.on_timer();
    EXPECT_TRUE(s.c.timer_active());
    s.c.on_command(SIMCMD_HALT);
    // Edits while running are ignored.
    s.c.on_command(SIMCMD_RUN);
    s.c.cell_edited(0, "55");
    s.c.on_command(SIMCMD_HALT);
    EXPECT_NE(s.peek(0x0000), 0x55);
}

TEST(Controller, AddressEntryAndFocusMoves) {
    Sim s;
    struct Case {
        const char* text;
        uint32_t grid;
        size_t boxes;
    } cases[] = {
        {"FFFF", 0xFFC0, 0}, {"10000", 0x0000, 0}, {"1234", 0x1230, 0}, {"12G4", 0x1230, 1}};
    for (const Case& c : cases) {
        s.c.on_command(SIMCMD_MEMORY_ADDRESS);
        EXPECT_STREQ(s.c.mem_caption(), "set");
        EXPECT_EQ(s.c.focus_request(), SimulatorController::kFocusRowAddress);
        s.c.row_address_edited(c.text);
        s.c.on_command(SIMCMD_MEMORY_ADDRESS);
        EXPECT_STREQ(s.c.mem_caption(), "mem");
        EXPECT_EQ(s.c.grid_address(), c.grid) << c.text;
        EXPECT_EQ(s.dialogs.boxes.size(), c.boxes);
    }
    EXPECT_EQ(s.dialogs.boxes.back(), "Badly formed address");
    EXPECT_EQ(s.c.on_command(SIMCMD_GRID_LEFT), 1);  // no cell has the focus
    s.c.cell_focused(0);
    EXPECT_EQ(s.c.on_command(SIMCMD_GRID_LEFT), 0);
    EXPECT_EQ(s.c.focus_request(), 63);
    s.c.cell_focused(60);
    s.c.on_command(SIMCMD_GRID_DOWN);
    EXPECT_EQ(s.c.focus_request(), 12);
}

TEST(Controller, WideGridTakesItsPageFromTheWholeAddress) {
    Sim s;
    s.t.sim.sim_set_family(2);
    s.t.sim.sim_select_derivative("MC9S12XDP512", true);
    ASSERT_TRUE(s.c.wide());
    s.c.scroll(kCtlPageBar, kScrollThumbPosition, 0x30);
    EXPECT_EQ(s.c.grid_address(), 0x300000u);
    s.c.on_command(SIMCMD_MEMORY_ADDRESS);
    s.c.row_address_edited("0100");
    s.c.on_command(SIMCMD_MEMORY_ADDRESS);
    EXPECT_EQ(s.c.grid_address(), 0x000100u);
    EXPECT_EQ(s.c.page_position(), 0);
    EXPECT_EQ(s.c.row_text(0), "00000100");
}

TEST(Controller, RegistersApplyInTheirBases) {
    Sim s;
    s.load(assemble("ctl_regs", kProgram));
    s.c.register_edited(kRegA, "7F");
    EXPECT_TRUE(s.c.apply_enabled());
    s.c.register_edited(kRegX, "");
    s.c.register_edited(kRegCCR, "1F");  // not binary: ignored
    s.c.register_edited(kRegY, "12Z4");
    s.t.sim.regs().y = 0x5555;
    s.c.on_command(SIMCMD_APPLY_REGISTERS);
    EXPECT_FALSE(s.c.apply_enabled());
    EXPECT_EQ(s.t.sim.regs().a, 0x7F);
    EXPECT_EQ(s.t.sim.regs().x, 0);
    EXPECT_EQ(s.t.sim.regs().y, 0x5555);
    EXPECT_EQ(s.c.register_text(kRegCCR), "11010000");
    EXPECT_EQ(s.c.register_text(kRegY), "5555");
    // each refusal is said, once for the whole Apply
    ASSERT_EQ(s.dialogs.boxes.size(), 1u);
    EXPECT_EQ(s.dialogs.boxes[0],
              "CCR: '1F' is not a binary value of at most 8 digits; CCR keeps its value\n"
              "Y: '12Z4' is not a hexadecimal value from 0000 to FFFF; Y keeps its value");
}

// A:B are two fields; A also takes D's four digits, with or without a space.
TEST(Controller, AbTakesBytesOrTheFourDigitsOfD) {
    struct Case {
        const char* a;
        const char* b;
        int want_a, want_b;
        const char* refused;  // start of the box text, or ""
    } cases[] = {
        {"3C 00", "11", 0x3C, 0x00, ""},
        {"3C00", "11", 0x3C, 0x00, ""},
        {"1234", "", 0x12, 0x34, ""},
        {"5", "6", 0x05, 0x06, ""},
        {"3C0", "11", 0x03, 0xC0, ""},
        {"1FF", "11", 0x01, 0xFF, ""},
        {"zz", "11", 0x22, 0x11, "A: 'zz' is not a hexadecimal value from 00 to FF (or the four"},
        {"12345", "11", 0x22, 0x11, "A: '12345' is not"},
        {"01", "100", 0x01, 0x33, "B: '100' is not a hexadecimal value from 00 to FF; B keeps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " : " + c.b);
        Sim s;
        s.load(assemble("ctl_ab", kProgram));
        s.t.sim.regs().a = 0x22;
        s.t.sim.regs().b = 0x33;
        s.c.register_edited(kRegA, c.a);
        s.c.register_edited(kRegB, c.b);
        s.c.on_command(SIMCMD_APPLY_REGISTERS);
        EXPECT_EQ(s.t.sim.regs().a, c.want_a);
        EXPECT_EQ(s.t.sim.regs().b, c.want_b);
        if (*c.refused == 0) {
            EXPECT_TRUE(s.dialogs.boxes.empty());
        } else {
            ASSERT_EQ(s.dialogs.boxes.size(), 1u);
            EXPECT_EQ(s.dialogs.boxes[0].rfind(c.refused, 0), 0u) << s.dialogs.boxes[0];
        }
        EXPECT_EQ(s.c.register_text(kRegA), kit::format("%2.2X", s.t.sim.regs().a));
    }
}

TEST(Controller, LoadFailuresAreReportedAndLeaveThePc) {
    Sim s;
    s.load(assemble("ctl_fail", kProgram));
    s.c.on_command(SIMCMD_STEP);
    const uint16_t pc = s.t.sim.regs().pc;
    std::ofstream("ctl_bad.s19") << "S1xx\n";
    std::ofstream("ctl_text.s19") << "hello\n";
    // a record at an address the setup leaves unmapped (the EEPROM window is off)
    std::ofstream("ctl_unmapped.s19") << "S1040F00AA42\n";
    s.t.sim.bus().sim_set_emulate(false);
    struct Case {
        const char* file;
        const char* why;
    } cases[] = {
        {"ctl_missing.s19", "The file can't be opened"},
        {"ctl_bad.s19", "It is not an S-record file (the Output window names the line)"},
        {"ctl_text.s19", "It is not an S-record file (the Output window names the line)"},
        {"ctl_unmapped.s19", "You should check simulator setup"},
    };
    for (const Case& c : cases) {
        s.dialogs.boxes.clear();
        s.dialogs.files.push_back(c.file);
        EXPECT_EQ(s.c.on_command(SIMCMD_LOAD_NEW), 0);
        ASSERT_EQ(s.dialogs.boxes.size(), 1u) << c.file;
        EXPECT_EQ(s.dialogs.boxes[0],
                  std::string("Failed to load:\r\n'") + c.file + "'\r\n" + c.why);
        EXPECT_EQ(s.t.sim.regs().pc, pc);
    }
    EXPECT_EQ(s.c.on_command(SIMCMD_LOAD_NEW), 0);  // cancelled
}

TEST(Controller, ABreakpointTypedInTheWindowMatchesTheBankedListing) {
    Sim s;
    s.load(assemble("ctl_paged", R"(
        org     $8000
start   lds     #$3C00
        ldaa    #1
loop    inca
        bra     loop
)"));
    EXPECT_EQ(s.t.sim.sim_get_pc(), 0x308000u);
    ASSERT_EQ(s.t.listing.line_address(2), 0x308005u);
    s.t.breakpoints.sim_bp_set(0x8005, false);
    EXPECT_EQ(s.c.line_colours(2).background, (Rgb{255, 0, 0}));
    EXPECT_EQ(s.c.listing_menu(2)[0].id, SIMCMD_REMOVE_BREAK);
    s.c.menu_closed();
    s.c.on_command(SIMCMD_RUN_FAST);
    s.ticks_until_halt();
    EXPECT_EQ(s.t.sim.sim_get_pc(), 0x308005u);
    s.c.listing_menu(2);
    s.c.menu_chosen(SIMCMD_REMOVE_BREAK);
    EXPECT_EQ(s.t.breakpoints.count(), 0);
}

TEST(Controller, SetupRestartLeavesTheOldViewAloneAndReportsClosedDevices) {
    Sim s;
    const std::string path = assemble("ctl_setup", kProgram);
    s.load(path);
    View second;
    s.frame.restart = [&] {
        s.c.window_destroyed();
        s.view = View{};
        ASSERT_TRUE(s.c.window_created(&second));
    };
    // A device connected by hand is not in the (default) target setup.
    const int slot = s.t.devices.sim_slot_attach(wbox::kConsole, 0xC8, 0);
    ASSERT_GE(slot, 0);
    s.dialogs.setup_result = 1;
    s.c.on_command(SIMCMD_SETUP);
    EXPECT_EQ(s.view.updates, 0);  // the destroyed window's view hears nothing more
    EXPECT_GT(second.updates, 0);
    ASSERT_EQ(s.dialogs.boxes.size(), 1u);
    EXPECT_EQ(s.dialogs.boxes[0],
              "1 attached device that the target setup does not name was closed");
    EXPECT_EQ(s.t.sim.regs().pc, 0x4000);  // reloaded
    EXPECT_EQ(s.peek(0x4000), 0xCF);
}

// Activation before the first load asks nothing; once the window shows a file, every newer one
// is offered, the first Assemble after the window opened included.
TEST(Controller, ActivationAsksToReloadEveryNewerLoadFileAfterTheLoad) {
    Sim s;
    const std::string path = assemble("ctl_act", kProgram);
    s.t.loader.set_load_file(path);
    s.c.activated();  // the window's creation, before its load
    EXPECT_TRUE(s.dialogs.questions.empty());
    s.load(path);
    s.c.activated();
    EXPECT_TRUE(s.dialogs.questions.empty());
    EXPECT_EQ(s.frame.menus, 2);
    auto touch_file = [&](int seconds) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        struct utimbuf t {
            st.st_atime, st.st_mtime + seconds
        };
        ASSERT_EQ(::utime(path.c_str(), &t), 0);
    };
    touch_file(10);
    s.dialogs.answers.push_back(false);
    s.c.activated();  // the first Assemble after the load
    ASSERT_EQ(s.dialogs.questions.size(), 1u);
    EXPECT_EQ(s.dialogs.questions[0], "An updated Loadfile exists, reload it?");
    s.c.activated();  // No: asked again only for a still newer file
    EXPECT_EQ(s.dialogs.questions.size(), 1u);
    touch_file(20);
    s.c.on_command(SIMCMD_STEP);
    s.dialogs.answers.push_back(true);
    s.c.activated();
    ASSERT_EQ(s.dialogs.questions.size(), 2u);
}

}  // namespace

// Programs assembled by our assembler, loaded from their S-records and run on ticks.
#include "sim/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "platform/wirebox/library.h"

namespace {

using Sci = sim::SciChannelState;

// gtest builds a new fixture for each test, so breakpoints, devices and counters never carry over.
// `t` is declared after the sinks and the library because it is constructed from them.
struct Run : ::testing::Test {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target t{box, out, messages};
    // Ticks of the fixed step count, so that the counts below are exact.
    Run() { t.run.set_pace(sim::RunPace::kFixedSteps); }

    // Assembles `source` as <name>.asm and loads <name>.s19.
    void load(const std::string& name, const std::string& source) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the assembler opens it.
        std::ofstream(name + ".asm") << source;
        // Removes the output of an earlier run, so that a failed assembly cannot be hidden by
        // loading an old S-record file. Files land in the working directory, so each test uses its
        // own name.
        std::remove((name + ".s19").c_str());
        kit::StringSink log;
        asmcpu12::Cpu12Backend backend;
        kasm::Assembler as(log, backend, kasm::kModelHCS12);
        ASSERT_EQ(as.asm_main(name + ".asm"), 1) << log.text();
        ASSERT_TRUE(t.load_program((name + ".s19").c_str())) << out.text();
    }
    // Ticks until the run halts; returns the ticks.
    int run_until_halt(int max_ticks = 1000) {
        int ticks = 0;
        // The limit keeps a program that never halts from hanging the test. Reaching it is not
        // reported as a failure, so callers have to check the PC or the run state themselves.
        while (t.run.run_state() != sim::kHalted && ticks < max_ticks) {
            t.run.sim_timer_proc();
            ++ticks;
        }
        return ticks;
    }
    int index_of(int kind) {
        for (int i = 0; i < t.sim.peripheral_count(); ++i)
            if (t.sim.peripheral(i).kind == kind) return i;
        return -1;
    }
    // Joins a device to the first peripheral of the given kind. The link is made on both sides:
    // the simulator gets the device handle and the slot gets the peripheral index. The returned
    // handle, not the slot number, is what device_as takes.
    int connect(int type, int kind) {
        const int i = index_of(kind);
        const int slot = t.devices.sim_slot_attach(type, t.sim.peripheral(i).reg_offset, 0);
        EXPECT_GE(slot, 0);
        t.sim.sim_periph_link(i, t.devices.slot(slot).handle);
        t.devices.slot(slot).peripheral_index = i;
        return t.devices.slot(slot).handle;
    }
    uint8_t peek(uint32_t a) {
        uint8_t v = 0;
        t.sim.sim_mem_peek(a, &v);
        return v;
    }
};

// The SCI 0 registers used by the console programs.
constexpr const char* kSci0Registers = R"(
SCI0BDH equ     $00C8
SCI0BDL equ     $00C9
SCI0CR2 equ     $00CB
SCI0SR1 equ     $00CC
SCI0DRL equ     $00CF)";

// The addresses that the tests use follow from the instruction sizes: inca is at $4005, cmpa at
// $4006, bne at $4008, `done` at $400A, nop at $400C and the final bra at $400D.
constexpr const char* kCounting = R"(
        org     $4000
start   lds     #$3C00
        ldaa    #0
loop    inca
        cmpa    #5
        bne     loop
done    ldab    #$42
        nop
        bra     *
        org     $FFFE
        fdb     start
)";

TEST_F(Run, ProgramRunsToABreakpointAndSingleSteps) {
    load("run_counting", kCounting);
    EXPECT_EQ(t.sim.regs().pc, 0x4000);
    t.breakpoints.sim_bp_set(0x400A, false);
    t.run.sim_cmd_run(true);
    // The 17 instructions before the breakpoint fit into one tick. The breakpoint stops the run
    // before its instruction executes, so B gets $42 only in the step that follows.
    EXPECT_EQ(run_until_halt(), 1);
    EXPECT_TRUE(t.run.breakpoint_hit());
    EXPECT_EQ(t.sim.regs().pc, 0x400A);
    EXPECT_EQ(t.sim.regs().a, 5);
    EXPECT_EQ(t.sim.regs().sp, 0x3C00);
    t.run.sim_cmd_step();
    EXPECT_EQ(t.sim.regs().pc, 0x400C);
    EXPECT_EQ(t.sim.regs().b, 0x42);
    t.run.sim_cmd_step();
    EXPECT_EQ(t.sim.regs().pc, 0x400D);
    // The terms are lds, ldaa, five rounds of inca, cmpa and bne, then ldab and nop: 3 + 2 + 25 +
    // 2 + 1 = 33 bytes. Bytes are counted on every execution, so the loop body counts five times.
    EXPECT_EQ(t.run.total_bytes(), 3u + 2 + 5 * (1 + 2 + 2) + 2 + 1);
    // The listing follows the PC.
    EXPECT_EQ(t.listing.pc_mark(), 0x400Du);
    EXPECT_STREQ(t.listing.line(0), "  4000 LDS   #$3C00            ");
}

TEST_F(Run, TemporaryBreakpointGoesAndRunUntilReturnStopsAtTheReturn) {
    load("run_sub", R"(
        org     $4000
start   lds     #$3C00
again   bsr     sub
        bra     again
sub     ldaa    #1
        ldab    #2
        rts
        org     $FFFE
        fdb     start
)");
    t.breakpoints.sim_bp_set(0x4007, true);  // sub
    t.run.sim_cmd_run(true);
    run_until_halt();
    EXPECT_EQ(t.sim.regs().pc, 0x4007);
    EXPECT_FALSE(t.breakpoints.sim_bp_exists(0x4007));
    // Goes on from $4007 through ldaa and ldab and halts with the PC on the rts at $400B, before
    // the return itself.
    t.run.sim_post_run_until_return();
    run_until_halt();
    EXPECT_EQ(t.sim.regs().pc, 0x400B);
    EXPECT_EQ(t.sim.regs().b, 2);
    // Run without a stop point keeps going; Halt ends it.
    t.run.sim_cmd_run(true);
    // With nothing to stop it, a fast tick spends its full budget; once halted, the same call
    // executes nothing and returns 0.
    EXPECT_EQ(t.run.sim_timer_proc(), sim::RunControl::kStepsPerTick);
    t.run.sim_cmd_halt();
    EXPECT_EQ(t.run.sim_timer_proc(), 0);
}

constexpr const char* kRti = R"(
CRGFLG  equ     $0037
CRGINT  equ     $0038
RTICTL  equ     $003B
ticks   equ     $1000
        org     $4000
start   lds     #$3C00
        movw    #0,ticks
        movb    #$17,RTICTL
        movb    #$80,CRGFLG
        bset    CRGINT,#$80
        cli
main    bra     main
handler movb    #$80,CRGFLG
        ldx     ticks
        inx
        stx     ticks
        rti
        org     $FFF0
        fdb     handler
        org     $FFFE
        fdb     start
)";

TEST_F(Run, RealTimeInterruptsAreCountedOverARun) {
    load("run_rti", kRti);
    t.run.sim_cmd_run(true);
    for (int i = 0; i < 200; ++i) t.run.sim_timer_proc();
    const uint64_t cycles = t.run.sim_get_cycles();
    // The program stores the count with stx, high byte first, so $1000 holds the upper half.
    const int ticks = peek(0x1000) << 8 | peek(0x1001);
    // The two agree only when no handler is caught between its entry and its stx, since the
    // interrupt is counted before the program adds it. The fixed step pace makes the end point
    // repeatable.
    EXPECT_EQ(static_cast<uint64_t>(ticks), t.run.interrupts_taken());
    // One interrupt is expected for every 4096 cycles. The tolerance of 1.5 allows for the set-up
    // code before the timer starts and for the unfinished period at the end.
    EXPECT_NEAR(ticks, static_cast<double>(cycles) / 4096, 1.5) << cycles;
    EXPECT_GT(ticks, 10);
    EXPECT_FALSE(t.run.in_service(1));  // the handler returned
}

TEST_F(Run, PendingInterruptWithExceptionsOffHalts) {
    load("run_rti_off", kRti);
    t.run.set_exceptions_enabled(false);
    t.run.sim_cmd_run(true);
    run_until_halt();
    EXPECT_EQ(messages.text(), "IRQ-pending but exception handling is disabled");
    // The cli just before $4019 lets the request through. With exceptions off the run halts in the
    // main loop instead of going to the handler.
    EXPECT_EQ(t.sim.regs().pc, 0x4019);  // main
}

TEST_F(Run, Sci0SendsAStringToTheConsoleAndEchoesKeys) {
    const int h = connect(wbox::kConsole, sim::kSci0);
    auto* con = box.device_as<wbox::Console>(h);
    load("run_sci", std::string(kSci0Registers) + R"(
        org     $4000
start   lds     #$3C00
        movb    #0,SCI0BDH
        movb    #26,SCI0BDL
        movb    #$0C,SCI0CR2
        ldx     #msg
send    ldaa    1,x+
        beq     echo
        bsr     put
        bra     send
echo    brclr   SCI0SR1,#$20,echo
        ldaa    SCI0DRL
        cmpa    #'.'
        beq     done
        bsr     put
        bra     echo
done    bra     done
put     brclr   SCI0SR1,#$80,put
        staa    SCI0DRL
        rts
msg     fcb     'H','e','l','l','o',0
        org     $FFFE
        fdb     start
)");
    t.breakpoints.sim_bp_set(0x402D, false);  // done
    // The keys are queued before the program has set up the SCI, and they wait in the console
    // until the receiver takes them. The program reads the final '.' but does not echo it, so the
    // screen ends in "ok" and no key is left.
    con->type_text("ok.");
    t.run.sim_cmd_run(true);
    run_until_halt(100);
    EXPECT_EQ(t.sim.regs().pc, 0x402D);
    EXPECT_EQ(con->screen(), "Hellook");
    EXPECT_EQ(con->keys_waiting(), 0u);
}

TEST_F(Run, PortDrivesTheLedFromTheDipSwitch) {
    const int dip = connect(wbox::kDipSwitch, sim::kPortA);
    const int led = connect(wbox::kLed, sim::kPortB);
    load("run_port", R"(
PORTA   equ     $0000
PORTB   equ     $0001
DDRA    equ     $0002
DDRB    equ     $0003
        org     $4000
start   movb    #0,DDRA
        movb    #$FF,DDRB
loop    ldaa    PORTA
        staa    PORTB
        bra     loop
        org     $FFFE
        fdb     start
)");
    t.sim.bus().sim_set_emulate(false);  // ports belong to the program
    box.device_as<wbox::DipSwitch>(dip)->set_switches(0x5A);
    t.run.sim_cmd_run(true);
    t.run.sim_timer_proc();
    EXPECT_EQ(box.device_as<wbox::LatchDevice>(led)->value(), 0x5A);
    box.device_as<wbox::DipSwitch>(dip)->set_switches(0x81);
    // The run is still going, so the new switch value reaches the LED by way of the program's copy
    // loop, without a restart.
    t.run.sim_timer_proc();
    EXPECT_EQ(box.device_as<wbox::LatchDevice>(led)->value(), 0x81);
}

TEST_F(Run, BreakOnIoHaltsAtTheFirstRegisterAccessAndSkipsIt) {
    load("run_io", R"(
        org     $4000
start   ldaa    #$77
        staa    $1000
        staa    $0001
        staa    $1001
        bra     *
        org     $FFFE
        fdb     start
)");
    t.run.set_break_on_io(true);
    t.run.sim_cmd_run(true);
    run_until_halt();
    // The store to $1000 is plain RAM and passes. The store to $0001 at $4005 is the first
    // register access; the PC moves past its three bytes to $4008, so the store to $1001 has not
    // run yet.
    EXPECT_EQ(t.sim.regs().pc, 0x4008);  // the port store completed without its access
    EXPECT_EQ(peek(0x1000), 0x77);
    EXPECT_EQ(peek(0x1001), 0x00);
    // Halted, the accesses happen.
    t.run.sim_cmd_step();
    t.run.sim_cmd_step();
    EXPECT_EQ(peek(0x1001), 0x77);
    t.run.sim_run_reset(true);
    EXPECT_FALSE(t.run.break_on_io());
}

TEST_F(Run, WaitIdlesOneCyclePerStepAndDisabledBreakpointDoesNotStop) {
    load("run_wai", R"(
        org     $4000
start   lds     #$3C00
        nop
        wai
        org     $FFFE
        fdb     start
)");
    t.breakpoints.sim_bp_set(0x4003, false);
    t.breakpoints.sim_bp_disable(0x4003);
    t.run.sim_cmd_run(true);
    t.run.sim_timer_proc();
    // Reaching the wai shows that the disabled breakpoint on the nop at $4003 was passed. Nothing
    // wakes the CPU after that, so the whole next tick is idle and its cycles equal its steps.
    EXPECT_TRUE(t.sim.cpu_stopped());
    const uint64_t before = t.run.sim_get_cycles();
    t.run.sim_timer_proc();
    EXPECT_EQ(t.run.sim_get_cycles() - before,
              static_cast<uint64_t>(sim::RunControl::kStepsPerTick));
}

TEST_F(Run, PanelRequestLosesToAnOnChipSource) {
    load("run_rti_panel", kRti);
    t.run.sim_cmd_run(true);
    while (t.run.interrupts_taken() == 0 || t.run.in_service(1)) t.run.sim_timer_proc();
    t.run.sim_cmd_halt();
    // Make the RTI pending again with I clear, and press level 3.
    t.sim.regs().ccr = static_cast<uint8_t>(t.sim.regs().ccr & ~sim::kCcrI);
    t.sim.sim_mem_write(0x37, 0x00);
    t.sim.sim_mem_write(0x38, 0x80);
    t.run.sim_panel_irq_request(3);
    // Moves the clock to the moment when the RTI falls due, so the single step below finds both
    // requests at once.
    t.sim.set_cycles(t.onchip.crg().next_tick);
    t.run.sim_run_step(false);
    EXPECT_TRUE(t.run.in_service(1));
    EXPECT_FALSE(t.run.in_service(3));
    // The losing panel request has been used up by that step; it is not kept for a later one.
    EXPECT_EQ(t.run.sim_panel_irq_take(), 0);
}

TEST_F(Run, DisassemblyBufferAndListingLayout) {
    load("run_list", kCounting);
    char buf[sim::Listing::kBufferSize];
    EXPECT_EQ(t.listing.sim_disassemble(0x4000, buf), 0x4003u);
    EXPECT_STREQ(buf, "  4000 LDS   #$3C00");
    t.sim.bus().set_rom_write(true);
    t.sim.sim_mem_write(0x3E8020, 0xA7);
    // The return value is the address of the next instruction. Where nothing can be read it is the
    // address passed in, as with $408000 below, so a caller that loops on it makes no progress
    // there.
    EXPECT_EQ(t.listing.sim_disassemble(0x3E8020, buf), 0x3E8021u);
    EXPECT_STREQ(buf, "  3E8020 NOP");
    EXPECT_EQ(t.listing.sim_disassemble(0x408000, buf), 0x408000u);  // nothing readable
    EXPECT_STREQ(buf, "  408000 ");
    t.listing.sim_build_listing(true);
    for (int i = 0; i < sim::Listing::kLines; ++i)
        EXPECT_EQ(std::string(t.listing.line(i)).size(), 31u) << i;
    EXPECT_EQ(t.listing.line_address(1), 0x4003u);
    // Addresses outside the program window lose everything above 16 bits: $10002 becomes $0002 and
    // $3EC000 becomes $C000. $3EBFFF is the last byte of the window, so its page is significant
    // and stays.
    EXPECT_EQ(sim::Listing::sim_fold_address(0x10002), 0x0002u);
    EXPECT_EQ(sim::Listing::sim_fold_address(0x3EC000), 0xC000u);
    EXPECT_EQ(sim::Listing::sim_fold_address(0x3EBFFF), 0x3EBFFFu);
    // Sequential steps scroll once the PC reaches the eleventh line.
    t.run.sim_cmd_step();
    EXPECT_EQ(t.listing.line_address(0), 0x4000u);
}

}  // namespace

namespace {

TEST_F(Run, WaitingCpuIsWokenByAReceivedByte) {
    const int h = connect(wbox::kConsole, sim::kSci0);
    auto* con = box.device_as<wbox::Console>(h);
    load("run_wai_sci", std::string(kSci0Registers) + R"(
got     equ     $1000
        org     $4000
start   lds     #$3C00
        clr     got
        movb    #0,SCI0BDH
        movb    #26,SCI0BDL
        movb    #$24,SCI0CR2
        cli
idle    wai
        bra     idle
rx      ldaa    SCI0SR1
        ldaa    SCI0DRL
        staa    got
        rti
        org     $FFD6
        fdb     rx
        org     $FFFE
        fdb     start
)");
    t.run.sim_cmd_run(true);
    t.run.sim_timer_proc();
    EXPECT_TRUE(t.sim.cpu_stopped());
    con->type_text("z");
    // The handler reads SCI0SR1 and then SCI0DRL, the sequence that clears the receive flag on
    // this SCI. Without it the request would stay pending after the rti, and more than one
    // interrupt would be counted.
    for (int i = 0; i < 3; ++i) t.run.sim_timer_proc();
    EXPECT_EQ(peek(0x1000), 'z');
    EXPECT_EQ(t.run.interrupts_taken(), 1u);
}

TEST_F(Run, ListingScrollsAtTheEleventhLineAndRestartsAfterAFarJump) {
    std::string src = "        org     $4000\nstart   lds     #$3C00\n";
    for (int i = 0; i < 20; ++i) src += "        nop\n";
    src += "        jmp     far\n        org     $4800\nfar     nop\n        bra     far\n";
    src += "        org     $FFFE\n        fdb     start\n";
    load("run_scroll", src);
    t.run.sim_cmd_step();  // LDS: the PC is on line 2
    // Eight nops bring the PC from $4003 to $400B, the tenth line, and the listing has not moved
    // yet.
    for (int i = 0; i < 8; ++i) t.run.sim_cmd_step();
    EXPECT_EQ(t.sim.regs().pc, 0x400B);
    EXPECT_EQ(t.listing.line_address(0), 0x4000u);
    t.run.sim_cmd_step();  // the next instruction is on the eleventh line
    // The step to $400C would put the PC on the eleventh line, so the listing drops its first
    // line, the three-byte lds. The top is then $4003, and with one-byte nops the line of index 11
    // is $4003 + 11 = $400E.
    EXPECT_EQ(t.listing.line_address(0), 0x4003u);
    EXPECT_EQ(t.listing.line_address(11), 0x400Eu);
    EXPECT_STREQ(t.listing.line(11), "  400E NOP                     ");
    // Eleven nops from $400C to $4016 and the jmp at $4017 make twelve steps. The target is
    // outside the listed range, so the listing is rebuilt with $4800 at the top instead of
    // scrolling.
    for (int i = 0; i < 12; ++i) t.run.sim_cmd_step();
    EXPECT_EQ(t.sim.regs().pc, 0x4800);
    EXPECT_EQ(t.listing.line_address(0), 0x4800u);
    EXPECT_EQ(t.listing.pc_mark(), 0x4800u);
}

}  // namespace

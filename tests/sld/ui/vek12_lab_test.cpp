// The debugger in a lab: programs that print, interrupts, a session that comes back, on
// programs built with the real tools through the C IDE's commands.
#include <gtest/gtest.h>

#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "tests/sld/ui/vek12_fixture.h"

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
    break_at(sldtest::line_in(kPrinting, "n = 2"));
    command(kDbgRun);
    EXPECT_EQ(line(), sldtest::line_in(kPrinting, "n = 2"));
    EXPECT_EQ(con->screen(), "hello\nA");
}

}  // namespace

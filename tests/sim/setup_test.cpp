// The setup dialogs' models over a real target, the descriptor's checks, the breakpoint dialog
// and the debug monitor talking over SCI0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "asm/asm.h"
#include "asm/cpu12/cpu12.h"
#include "platform/wirebox/library.h"
#include "sim/setup_model.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Target {
    wbox::Library box;
    kit::StringSink out, boxes;
    sim::Cpu12Target t{box, out, boxes};
    Target() {
        t.sim.sim_set_family(1);
        t.sim.sim_select_derivative("MC9S12DG256", true);
    }
    int row_of(const char* name) {
        for (int i = 0; i < t.sim.peripheral_count(); ++i)
            if (std::strcmp(t.sim.peripheral(i).name, name) == 0) return i;
        return -1;
    }
};

// Hooks that answer the inner dialogs from a script.
struct Script {
    std::vector<std::pair<int, std::string>> attach;  // row of the type list, base text
    std::vector<sim::IoSetupModel::Result> results;
    std::string caption;
    sim::SetupHooks hooks() {
        sim::SetupHooks h;
        h.io_setup = [this](sim::IoSetupModel& m) {
            for (auto& [row, base] : attach) {
                results.push_back(m.connect(row, base));
                if (results.back() == sim::IoSetupModel::kAttached && m.ends_after_connect()) break;
            }
            attach.clear();
        };
        h.set_caption = [this](const std::string& c) { caption = c; };
        return h;
    }
};

int type_row(sim::Cpu12Target& t, int type) {
    sim::IoSetupModel io(t, -1);
    for (size_t r = 0; r < io.rows().size(); ++r)
        if (io.type_of_row(static_cast<int>(r)) == type) return static_cast<int>(r);
    return -1;
}

TEST(SetupModel, ConnectDisconnectAndCancel) {
    Target g;
    Script s;
    sim::SetupModel m(g.t, s.hooks());
    const int porta = g.row_of("Port A");
    ASSERT_GE(porta, 0);
    EXPECT_EQ(m.rows()[porta], "0000 No  Port A");
    m.select(porta);
    EXPECT_TRUE(m.can_connect());
    EXPECT_FALSE(m.can_disconnect());

    s.attach = {{type_row(g.t, wbox::kDipSwitch), ""}};
    m.connect();
    EXPECT_EQ(m.rows()[porta], "0000 Yes Port A");
    // SCI0 gets the base 00C8 from its row
    const int sci0 = g.row_of("SCI 0 Asynchronous Serial Interface");
    ASSERT_GE(sci0, 0);
    m.select(sci0);
    s.attach = {{type_row(g.t, wbox::kConsole), ""}};
    m.connect();
    EXPECT_EQ(m.rows()[sci0].substr(0, 9), "00C8 Yes ");
    // a device attached in the window stays after Cancel; the connected ones go
    s.attach = {{type_row(g.t, wbox::kLed), "$0400"}};
    m.attach_new();
    EXPECT_EQ(g.t.devices.used_count(), 3);
    m.cancel();
    EXPECT_EQ(g.t.devices.used_count(), 1);
    sim::SetupModel again(g.t, s.hooks());
    EXPECT_EQ(again.rows()[porta], "0000 No  Port A");

    // Disconnect closes the device that served the row
    again.select(porta);
    s.attach = {{type_row(g.t, wbox::kLed), ""}};
    again.connect();
    const size_t live = g.box.handles().size();
    again.select(porta);
    ASSERT_TRUE(again.can_disconnect());
    again.disconnect();
    EXPECT_EQ(g.box.handles().size(), live - 1);
    EXPECT_EQ(again.rows()[porta], "0000 No  Port A");
}

// Family and Type choose the chip; a device keeps its row where the new list has one of that
// number that takes a device. Cancel goes back to the chip of the opening.
TEST(SetupModel, FamilyAndTypeChooseTheChip) {
    Target g;
    auto serve = [&g](const char* row, int type, int base) {
        const int slot = g.t.devices.sim_slot_attach(type, base, 0);
        g.t.sim.sim_periph_link(g.row_of(row), g.t.devices.slot(slot).handle);
        g.t.devices.slot(slot).peripheral_index = g.row_of(row);
    };
    serve("Port A", wbox::kDipSwitch, 0);
    serve("SCI 0 Asynchronous Serial Interface", wbox::kConsole, 0xC8);
    const int porta = g.row_of("Port A");
    Script s;
    sim::SetupModel m(g.t, s.hooks());
    EXPECT_EQ(m.family_names(), (std::vector<std::string>{"HC12", "HCS12", "HCS12X"}));
    EXPECT_EQ(m.derivatives_shown().size(), 6u);

    m.choose_family(sim::kFamilyHcs12x);
    EXPECT_EQ(m.family_shown(), sim::kFamilyHcs12x);
    EXPECT_EQ(m.derivatives_shown(),
              (std::vector<std::string>{"MC9S12XDP512", "MC9S12XDT512", "MC9S12XDT256",
                                        "MC9S12XD256", "MC9S12XA256", "MC9S12XA512"}));
    EXPECT_EQ(m.derivative(), "MC9S12XDP512");
    EXPECT_EQ(g.t.sim.sim_get_family(), sim::kFamilyHcs12x);
    EXPECT_EQ(m.rows()[porta], "0000 Yes Port A");
    EXPECT_EQ(g.t.devices.used_count(), 1);  // the HCS12X row 11 is an IIC
    m.choose_derivative("MC9S12XA512");
    EXPECT_EQ(m.rows().size(), 23u);
    m.cancel();
    EXPECT_STREQ(g.t.sim.sim_derivative_name(), "MC9S12DG256");
    EXPECT_EQ(g.t.sim.sim_get_family(), sim::kFamilyHcs12);
    EXPECT_GE(g.t.sim.sim_periph_get_link(porta), 0);

    sim::SetupModel again(g.t, s.hooks());
    again.choose_family(sim::kFamilyHc12);
    EXPECT_EQ(again.derivative(), "MC68HC812A4");
    again.choose_derivative("MC912DT128A");
    again.choose_family(sim::kFamilyHcs12);
    EXPECT_EQ(again.derivative(), "MC9S12DG256");
    again.choose_family(sim::kFamilyHc12);
    EXPECT_EQ(again.derivative(), "MC912DT128A");
    again.choose_derivative("MC9S12XD256");
    EXPECT_EQ(again.family_shown(), sim::kFamilyHcs12x);
    EXPECT_EQ(again.ok(false), 1);
    // the setup kept for the next start names the chip
    EXPECT_NE(g.t.descriptor.sim_descriptor_text().find(":targ:MC9S12XD256\n"), std::string::npos);
}

TEST(SetupModel, BaseAddressRules) {
    Target g;
    sim::IoSetupModel io(g.t, -1);
    EXPECT_EQ(io.caption(), "Simulated IO Setup (WIREBOX Version: 100)");
    EXPECT_TRUE(io.base_editable());
    const int led = type_row(g.t, wbox::kLed);
    struct Case {
        const char* base;
        sim::IoSetupModel::Result result;
    };
    const Case cases[] = {
        {"$0400", sim::IoSetupModel::kAttached},   {"0400", sim::IoSetupModel::kTaken},
        {"1000", sim::IoSetupModel::kInvalidBase}, {"zz", sim::IoSetupModel::kInvalidBase},
        {"", sim::IoSetupModel::kInvalidBase},     {"$0FFF", sim::IoSetupModel::kAttached},
    };
    for (const Case& c : cases) EXPECT_EQ(io.connect(led, c.base), c.result) << c.base;
    EXPECT_EQ(io.connect(-1, "0500"), sim::IoSetupModel::kNoRow);
    EXPECT_STREQ(sim::IoSetupModel::message(sim::IoSetupModel::kInvalidBase),
                 "Invalid base address specified");
    EXPECT_STREQ(sim::IoSetupModel::message(sim::IoSetupModel::kTaken),
                 "You can't connect this address to multiple devices");
    // each type row: number, name, size and description with tabs at multiples of 4
    EXPECT_EQ(io.rows()[led].substr(0, 12), "1   LED 1   ");
    sim::IoSetupModel pre(g.t, 0xC8);
    EXPECT_EQ(pre.base_text(), "00C8");
    EXPECT_FALSE(pre.base_editable());
}

TEST(SetupModel, AFailedAttachNeverLinksAnEarlierDevice) {
    Target g;
    Script s;
    sim::SetupModel m(g.t, s.hooks());
    const int porta = g.row_of("Port A");
    s.attach = {{type_row(g.t, wbox::kLed), "$0400"}};
    m.attach_new();  // the last attach is now this window device
    for (int i = 1; i < sim::DeviceSlots::kSlotCount; ++i)
        g.t.devices.sim_slot_attach(wbox::kLed, 0x400 + 0x10 * i, 0);
    m.select(porta);
    s.attach = {{type_row(g.t, wbox::kDipSwitch), ""}};  // no slot is free
    m.connect();
    EXPECT_EQ(m.rows()[porta], "0000 No  Port A");
    EXPECT_EQ(g.t.sim.sim_periph_get_link(porta), sim::kLinkNo);
}

TEST(SetupModel, DetachClosesEveryDeviceItReleases) {
    Target g;
    // two slots at one base, as an old descriptor could make them
    g.t.devices.sim_slot_attach(wbox::kLed, 0x400, 0);
    g.t.devices.sim_slot_attach(wbox::kDipSwitch, 0x400, 0);
    g.t.devices.sim_slot_attach(wbox::kHexDisplay, 0x410, 0);
    sim::IoDetachModel d(g.t);
    EXPECT_EQ(d.rows(),
              (std::vector<std::string>{"400  LED", "400  DIPSWITCH", "410  HEXDISPLAY"}));
    d.disconnect(0);
    EXPECT_EQ(d.rows(), (std::vector<std::string>{"410  HEXDISPLAY"}));
    EXPECT_EQ(g.box.handles().size(), 1u);
}

TEST(SetupModel, DefaultsAndOk) {
    Target g;
    Script s;
    g.t.devices.sim_slot_attach(wbox::kLed, 0x400, 0);
    g.t.descriptor.sim_set_descriptor_path("/tmp/board.hc12sim");
    g.t.sim.bus().sim_set_emulate(false);
    sim::SetupModel m(g.t, s.hooks());
    EXPECT_FALSE(m.external_buttons());
    m.defaults();
    EXPECT_EQ(g.t.devices.used_count(), 0);
    EXPECT_STREQ(g.t.descriptor.sim_descriptor_display_name(), "<DEFAULT>");
    EXPECT_EQ(m.derivative(), "MC9S12DG256");
    EXPECT_TRUE(m.emulate());
    EXPECT_EQ(s.caption, sim::kDefaultSimulatorCaption);
    EXPECT_EQ(m.ok(false), 0);  // the derivative did not change
    EXPECT_FALSE(g.t.sim.bus().sim_get_preload_monitor());

    g.t.sim.sim_select_derivative("MC9S12A64", true);
    sim::SetupModel changed(g.t, s.hooks());
    changed.defaults();
    EXPECT_EQ(changed.ok(true), 1);
    EXPECT_EQ(changed.family_shown(), 1);
    EXPECT_EQ(changed.derivatives_shown().size(), 6u);
}

// The oscillator stays in its range, Default names 16 MHz, Cancel takes back the pace and the
// oscillator that the visit changed (a selected descriptor's too).
TEST(SetupModel, OscillatorAndPaceAndCancel) {
    const kit::testing::TempDir tmp("kit_setup_");
    const fs::path board = tmp.path() / "board.hc12sim";
    kit::testing::write_file(board, ":emul:1\n:targ:MC9S12DG256\n:osc:4000000:\n:pace:1:\n");
    Target g;
    g.t.run.set_oscillator_hz(8'000'000);
    Script s;
    sim::SetupHooks hooks = s.hooks();
    hooks.select_descriptor = [&board]() -> std::optional<std::string> { return board.string(); };
    sim::SetupModel m(g.t, std::move(hooks));
    for (auto [asked, kept] : {std::pair<uint64_t, uint64_t>{100, sim::kMinOscillatorHz},
                               {4'915'200, 4'915'200},
                               {1'000'000'000, sim::kMaxOscillatorHz}}) {
        m.set_oscillator_hz(asked);
        EXPECT_EQ(m.oscillator_hz(), kept) << asked;
    }
    m.defaults();
    EXPECT_EQ(g.t.run.oscillator_hz(), sim::kDefaultOscillatorHz);
    m.select_descriptor();
    EXPECT_EQ(g.t.run.oscillator_hz(), 4'000'000u);
    EXPECT_FALSE(m.chip_speed());
    m.cancel();
    EXPECT_EQ(g.t.run.oscillator_hz(), 8'000'000u);
    EXPECT_EQ(g.t.run.pace(), sim::RunPace::kChipSpeed);
    EXPECT_EQ(g.t.run.sim_bus_clock(), 4'000'000u);
}

TEST(SetupModel, DescriptorRoundTripAfterEdits) {
    Target g;
    Script s;
    sim::SetupModel m(g.t, s.hooks());
    m.select(g.row_of("Port B"));
    s.attach = {{type_row(g.t, wbox::kLed), ""}};
    m.connect();
    s.attach = {{type_row(g.t, wbox::kHexDisplay), "0480"}};
    m.attach_new();
    m.ok(true);
    const kit::testing::TempDir tmp("kit_setup_");
    const fs::path file = tmp.path() / "setup.hc12sim";
    ASSERT_TRUE(g.t.descriptor.sim_descriptor_save(file.c_str()));
    const std::string text = kit::testing::read_file(file);

    Target h;
    ASSERT_TRUE(h.t.descriptor.sim_descriptor_load(file.c_str()));
    ASSERT_TRUE(h.t.descriptor.sim_descriptor_save(file.c_str()));
    EXPECT_EQ(kit::testing::read_file(file), text);
    sim::SetupModel shown(h.t, {});
    EXPECT_EQ(shown.rows()[h.row_of("Port B")].substr(0, 9), "0001 Yes ");
}

// The setup as a visit left it comes back at the next start; Save As makes its file current.
TEST(SetupModel, KeptSetupAndSaveAs) {
    const kit::testing::TempDir tmp("kit_setup_");
    const fs::path board = tmp.path() / "board.hc12sim", saved = tmp.path() / "mine.hc12sim";
    kit::testing::write_file(board, ":wbox:1:0:1024:\n:emul:1\n:debug:0\n:targ:MC9S12DG256\n");
    Target g;
    ASSERT_TRUE(g.t.descriptor.sim_descriptor_load(board.c_str()));
    Script s;
    sim::SetupModel m(g.t, s.hooks());
    s.attach = {{type_row(g.t, wbox::kHexDisplay), "0480"}};
    m.attach_new();
    m.ok(false);
    const std::string kept = g.t.descriptor.sim_descriptor_text();
    EXPECT_NE(kept.find(":wbox:1:0:1024:\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find(":wbox:12:0:1152:\n"), std::string::npos) << kept;

    struct Case {
        const char* remembered;
        int devices;
        const char* name;
    } cases[] = {
        {board.c_str(), 2, "board"},      // the kept setup, under its descriptor's name
        {saved.c_str(), 0, "<DEFAULT>"},  // another descriptor (not there): nothing kept
    };
    for (const Case& c : cases) {
        Target h;
        h.t.descriptor.sim_remember_descriptor_path(c.remembered);
        h.t.descriptor.sim_keep_setup(board.string(), kept);
        h.t.descriptor.sim_descriptor_restore();
        EXPECT_EQ(h.t.devices.used_count(), c.devices) << c.remembered;
        EXPECT_STREQ(h.t.descriptor.sim_descriptor_display_name(), c.name);
    }
    Target none;
    none.t.descriptor.sim_keep_setup("", ":wbox:1:0:1040:\n:emul:1\n");
    EXPECT_TRUE(none.t.descriptor.sim_descriptor_restore());
    EXPECT_EQ(none.t.devices.used_count(), 1);

    sim::SetupHooks hooks = s.hooks();
    hooks.save_descriptor = [&saved]() -> std::optional<std::string> { return saved.string(); };
    sim::SetupModel again(g.t, std::move(hooks));
    again.save_as(true);
    EXPECT_EQ(kit::testing::read_file(saved), g.t.descriptor.sim_descriptor_text());
    EXPECT_STREQ(g.t.descriptor.sim_descriptor_display_name(), "mine");
    EXPECT_STREQ(g.t.descriptor.sim_remembered_descriptor_path(), saved.c_str());
}

TEST(Descriptor, BadBasesAndPeripheralsAreReportedAndSkipped) {
    Target g;
    const kit::testing::TempDir tmp("kit_setup_");
    const fs::path file = tmp.path() / "bad.hc12sim";
    kit::testing::write_file(file,
                             ":wbox:1:0:1024:\n"        // fine
                             ":wbox:2:0:1024:\n"        // same base
                             ":wbox:6:0:1023:\n"        // its two bytes reach into the LED
                             ":wbox:1:0:8192:\n"        // outside the window
                             ":iotarget:3:0:0:99:\n"    // no such peripheral
                             ":iotarget:3:0:1024:5:\n"  // not in the register block
                             ":emul:1\n");
    ASSERT_TRUE(g.t.descriptor.sim_descriptor_load(file.c_str()));
    EXPECT_EQ(g.t.devices.used_count(), 1);
    for (int line = 2; line <= 6; ++line)
        EXPECT_NE(g.boxes.text().find("Line " + std::to_string(line) + " of"), std::string::npos)
            << line << "\n"
            << g.boxes.text();
}

TEST(BreakpointDialog, AddToggleRemove) {
    sim::BreakpointTable bps;
    sim::BreakpointDialogModel d(bps, false);
    EXPECT_EQ(d.initial_text(), "0000");
    EXPECT_FALSE(d.add("xyz"));
    EXPECT_FALSE(d.add("FFFFFFFF"));  // the free marker is no address
    EXPECT_TRUE(d.add("4010"));
    EXPECT_TRUE(d.add("400a"));
    EXPECT_EQ(d.rows(), (std::vector<std::string>{"400A", "4010"}));
    EXPECT_EQ(d.toggle_text(1), "&Disable");
    d.toggle(1);
    EXPECT_EQ(d.rows()[1], "4010 (Disabled)");
    EXPECT_EQ(d.toggle_text(1), "&Enable");
    d.remove(0);
    EXPECT_EQ(d.rows(), (std::vector<std::string>{"4010 (Disabled)"}));
    EXPECT_FALSE(d.buttons_enabled(-1));
    EXPECT_EQ(sim::BreakpointDialogModel(bps, true).initial_text(), "00000000");
}

// The monitor image on SCI0 with a console: prompt, S-record load, go.
struct MonitorSession : Target {
    wbox::Console* console = nullptr;
    MonitorSession() {
        const int sci0 = row_of("SCI 0 Asynchronous Serial Interface");
        const int slot = t.devices.sim_slot_attach(wbox::kConsole, 0xC8, 0);
        t.sim.sim_periph_link(sci0, t.devices.slot(slot).handle);
        t.devices.slot(slot).peripheral_index = sci0;
        console = box.device_as<wbox::Console>(t.devices.slot(slot).handle);
        console->set_key_gap(1000);  // about a 9600 baud line at the simulated clock
        t.sim.bus().sim_set_emulate(true);
        t.sim.bus().sim_set_preload_monitor(true);
    }
    // Runs until the console shows `text` (or the budget is spent).
    bool run_until(const std::string& text, int steps = 3000000) {
        sim::RunLimit limit;
        limit.max_instructions = 2000;
        limit.breakpoints = false;
        for (int done = 0; done < steps; done += 2000) {
            if (console->screen().find(text) != std::string::npos) return true;
            t.run.sim_run(limit);
        }
        return console->screen().find(text) != std::string::npos;
    }
};

TEST(Monitor, PromptLoadAndGo) {
    MonitorSession m;
    const std::string image = std::string(KIT_BINARY_DIR) + "/config/vek12/vu12_moni12.s19";
    ASSERT_TRUE(fs::exists(image)) << image;
    ASSERT_EQ(m.t.sim_preload_monitor((std::string(KIT_BINARY_DIR) + "/apps").c_str()), 0)
        << m.boxes.text();
    m.t.onchip.sim_device_reset(true);
    EXPECT_EQ(m.t.sim.sim_get_register(sim::kRegPC), 0xF000u);
    ASSERT_TRUE(m.run_until("> ")) << m.console->screen();
    EXPECT_EQ(m.console->screen().rfind("VU12 MONI12 kit monitor\r\n> ", 0), 0u);

    // a program of our own, assembled by our assembler: stores $5A at $2000 and breaks
    const kit::testing::TempDir tmp("kit_moni_", kit::testing::TempDir::kStay,
                                    kit::testing::TempDir::kShort);
    const fs::path& dir = tmp.path();
    kit::testing::write_file(dir / "p.s12",
                             "\torg $2100\nstart\tmovb #$5A,$2000\n\tldd #$1234\n\tswi\n"
                             "\torg $2100\n\tend start\n");
    {
        kit::StringSink log;
        asmcpu12::Cpu12Backend backend;
        kasm::Assembler as(log, backend, kasm::kModelHCS12);
        kasm::DriverSwitches sw;
        sw.srec_name = (dir / "p").string();
        ASSERT_EQ(as.asm_main_with(sw, "\"" + (dir / "p.s12").string() + "\""), 1) << log.text();
    }
    std::string records;
    for (const std::string& line : [&] {
             std::vector<std::string> v;
             std::string all = kit::testing::read_file(dir / "p.s19"), l;
             for (char c : all) {
                 if (c == '\n') {
                     v.push_back(l);
                     l.clear();
                 } else if (c != '\r') {
                     l += c;
                 }
             }
             return v;
         }())
        records += line + "\r";

    // as the terminal does: the records after the monitor has answered the command
    m.console->type_text("l\r");
    ASSERT_TRUE(m.run_until("Loading\r\n")) << m.console->screen();
    m.console->type_text(records);
    ASSERT_TRUE(m.run_until("start 2100\r\n> ")) << m.console->screen();
    uint8_t b = 0;
    m.t.sim.bus().sim_mem_peek(0x2100, &b);
    EXPECT_EQ(b, 0x18);  // MOVB

    m.console->type_text("g\r");
    ASSERT_TRUE(m.run_until("Break")) << m.console->screen();
    ASSERT_TRUE(m.run_until("D=1234")) << m.console->screen();
    m.t.sim.bus().sim_mem_peek(0x2000, &b);
    EXPECT_EQ(b, 0x5A);

    m.console->type_text("m 2000\r");
    EXPECT_TRUE(m.run_until("2000: 5A")) << m.console->screen();
    // a record with a wrong checksum is refused
    m.console->type_text("l\r");
    ASSERT_TRUE(m.run_until("Loading\r\n> ") || m.run_until("> l\r\nLoading"))
        << m.console->screen();
    m.console->type_text("S1052000FF00DC\r");
    EXPECT_TRUE(m.run_until("Checksum error")) << m.console->screen();
}

}  // namespace

namespace {

// The kit's examples in the setups a student meets: the fresh start with an LED device attached
// in the external I/O window, and the shipped descriptors. The lamps must show the program's
// values.
struct KitSetup : Target {
    kit::testing::TempDir tmp{"kit_setup_", kit::testing::TempDir::kStay,
                              kit::testing::TempDir::kShort};
    // Assembles a program from the kit's example folder (or the given text) and loads it.
    void load(const std::string& name, const std::string& text) {
        const fs::path& dir = tmp.path();
        const fs::path src = dir / (name + ".s12");
        kit::testing::write_file(src, text);
        kit::StringSink log;
        asmcpu12::Cpu12Backend backend;
        kasm::Assembler as(log, backend, kasm::kModelHCS12);
        kasm::DriverSwitches sw;
        sw.srec_name = (dir / name).string();
        ASSERT_EQ(as.asm_main_with(sw, "\"" + src.string() + "\""), 1) << log.text();
        sim::BusLoadTarget target(t.sim.bus());
        const std::string s19 = (dir / (name + ".s19")).string();
        ASSERT_EQ(t.loader.sim_load_srecords(s19.c_str(), target), sim::kLoadOk) << out.text();
        t.onchip.sim_device_reset(true);
    }
    // The values the lamps showed over `steps` instructions, looked at every `every`.
    std::set<int> shown(int handle, int steps, int every = 1) {
        std::set<int> seen;
        sim::RunLimit limit;
        limit.max_instructions = every;
        limit.breakpoints = false;
        for (int done = 0; done < steps; done += every) {
            t.run.sim_run(limit);
            seen.insert(box.device_as<wbox::LatchDevice>(handle)->value());
        }
        return seen;
    }
    // The lamps' values over `seconds` of the bus clock and the cycle counts where they changed.
    struct Shown {
        std::vector<int> values;
        std::vector<uint64_t> at;
    };
    Shown shown_over(int handle, double seconds) {
        Shown s;
        sim::RunLimit limit;
        limit.max_cycles = 2000;
        limit.breakpoints = false;
        const auto end =
            static_cast<uint64_t>(seconds * static_cast<double>(t.run.sim_bus_clock()));
        int last = -1;
        while (t.sim.cycles() < end) {
            t.run.sim_run(limit);
            const int v = box.device_as<wbox::LatchDevice>(handle)->value();
            if (v == last) continue;
            s.values.push_back(v);
            s.at.push_back(t.sim.cycles());
            last = v;
        }
        return s;
    }
    int handle_of_type(int type) {
        for (int i = 0; i < sim::DeviceSlots::kSlotCount; ++i)
            if (t.devices.slot(i).handle >= 0 && t.devices.slot(i).type == type)
                return t.devices.slot(i).handle;
        return -1;
    }
};

std::string example(const char* name) {
    return kit::testing::read_file(std::string(KIT_SOURCE_DIR) + "/runtime/examples/" + name +
                                   ".s12");
}

std::string kit_target(const char* name) {
    return std::string(KIT_SOURCE_DIR) + "/runtime/config/targets/" + name;
}

TEST(KitSetups, ExamplesLightTheLampsInTheSetupsAStudentMeets) {
    struct Case {
        const char* example;
        const char* setup;        // a descriptor, or "attach" for an LED attached at 0400 by hand
        std::vector<int> values;  // the lamps' first values, in order
        double min_s, max_s;      // the time each value is shown, in seconds of the bus clock
    } cases[] = {
        {"count", "attach", {0, 1, 2, 3}, 0.24, 0.26},
        {"count", "vu12_leds.hc12sim", {0, 1, 2, 3}, 0.24, 0.26},
        {"subroutine", "vu12_leds.hc12sim", {0x55, 0xAA, 0x55}, 0.49, 0.51},
        {"interrupt", "vu12_leds.hc12sim", {0, 1, 2}, 0.26, 0.27},  // 4 * 65.5 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.example) + " in " + c.setup);
        KitSetup k;
        ASSERT_TRUE(k.t.sim.bus().sim_get_emulate());  // as a fresh start has it
        if (std::string(c.setup) == "attach") {
            Script s;
            sim::SetupModel m(k.t, s.hooks());
            s.attach = {{type_row(k.t, wbox::kLed), "$0400"}};
            m.attach_new();
            m.ok(true);
        } else {
            ASSERT_TRUE(k.t.descriptor.sim_descriptor_load(kit_target(c.setup).c_str()));
        }
        EXPECT_TRUE(k.t.sim.bus().sim_get_emulate());
        const int leds = k.handle_of_type(wbox::kLed);
        ASSERT_GE(leds, 0);
        k.load(c.example, example(c.example));
        // the load file starts where the reset vector points
        EXPECT_EQ(k.t.start_pc(), 0x4000u);
        const double bus = static_cast<double>(k.t.run.sim_bus_clock());
        const KitSetup::Shown s = k.shown_over(leds, c.max_s * (c.values.size() + 0.5));
        ASSERT_GE(s.values.size(), c.values.size());
        EXPECT_EQ(std::vector<int>(s.values.begin(), s.values.begin() + c.values.size()), c.values);
        // paced: each value stays for its time, so the eye sees it count
        for (size_t i = 2; i < c.values.size(); ++i) {
            const double held = static_cast<double>(s.at[i] - s.at[i - 1]) / bus;
            EXPECT_GE(held, c.min_s) << "value " << i;
            EXPECT_LE(held, c.max_s) << "value " << i;
        }
    }
}

// The plain chip: LEDs on Port B and DIP switches on Port A, the board's switch off.
TEST(KitSetups, PlainChipDescriptorPutsTheDevicesOnTheChipsPorts) {
    KitSetup k;
    ASSERT_TRUE(k.t.descriptor.sim_descriptor_load(kit_target("dg256_ports.hc12sim").c_str()));
    EXPECT_FALSE(k.t.sim.bus().sim_get_emulate());
    EXPECT_STREQ(k.t.descriptor.sim_descriptor_display_name(), "dg256_ports");
    sim::SetupModel m(k.t, {});
    EXPECT_EQ(m.rows()[k.row_of("Port A")], "0000 Yes Port A");
    EXPECT_EQ(m.rows()[k.row_of("Port B")], "0001 Yes Port B");
    EXPECT_NE(m.switches_note().find("off"), std::string::npos);
    const int dips = k.handle_of_type(wbox::kDipSwitch);
    ASSERT_GE(dips, 0);
    k.box.device_as<wbox::DipSwitch>(dips)->set_switches(0x3C);
    // copies the switches to the lamps
    k.load("portb",
           "\torg $4000\nstart\tmovb #$FF,$03\n\tclr $02\nloop\tmovb $00,$01\n\tbra loop\n"
           "\torg $FFFE\n\tfdb start\n");
    EXPECT_TRUE(k.shown(k.handle_of_type(wbox::kLed), 1000).count(0x3C));
}

}  // namespace

namespace {

// The HCS12X descriptor: an MC9S12XDP512 whose own ports serve the lamps and the switches and
// whose SCI 0 serves a console; an HCS12X program (ADDX) runs on it.
TEST(KitSetups, Hcs12xDescriptorRunsHcs12xCode) {
    KitSetup k;
    ASSERT_TRUE(k.t.descriptor.sim_descriptor_load(kit_target("xdp512_ports.hc12sim").c_str()));
    EXPECT_STREQ(k.t.sim.sim_derivative_name(), "MC9S12XDP512");
    EXPECT_EQ(k.t.sim.sim_get_family(), sim::kFamilyHcs12x);
    EXPECT_FALSE(k.t.sim.bus().sim_get_emulate());
    sim::SetupModel m(k.t, {});
    EXPECT_EQ(m.rows()[k.row_of("Port A")], "0000 Yes Port A");
    EXPECT_EQ(m.rows()[k.row_of("Port B")], "0001 Yes Port B");
    EXPECT_EQ(m.rows()[k.row_of("SCI 0 Asynchronous Serial Interface")].substr(0, 9), "00C8 Yes ");
    k.load("addx",
           "\toption HCS12X\n\torg $C000\nstart\tmovb #$FF,$03\n\tldx #$0110\n"
           "\taddx #$0025\n\txgdx\n\tstab $01\nstop\tbra stop\n\torg $FFFE\n\tfdb start\n");
    EXPECT_TRUE(k.shown(k.handle_of_type(wbox::kLed), 20).count(0x35));
}

}  // namespace

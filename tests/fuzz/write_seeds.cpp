// Writes seeds for the targets whose files the windows save, by their own writers:
//   fuzz_write_seeds FOLDER   ->  FOLDER/<target>/<file>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cide/project.h"
#include "ide/term_settings.h"
#include "logic/datapath/datapath.h"
#include "platform/dialogs.h"
#include "platform/wirebox/library.h"
#include "sim/run.h"
#include "tests/support/files.h"
#include "tuva/machine.h"

namespace {

namespace fs = std::filesystem;
using kit::testing::write_file;

// Output folder, set once by main; seed() and project() build their paths from it.
std::string root;

// Creates the target's folder if needed and returns the path of the file in it; the file itself is
// left to the caller to write.
std::string seed(const std::string& target, const std::string& name) {
    fs::create_directories(root + "/" + target);
    return root + "/" + target + "/" + name;
}

// Saves one machine twice, so the order matters: the first state must be taken before the loop
// changes memory.
void tuva_states() {
    kit::StringSink out;
    wbox::Library box;
    tuva::Machine m(out, &box);
    m.save_state(seed("tuva_state", "reset.tvstate"));
    // The cast keeps the low byte: address 36 gets 255, address 37 gets 262 - 256 = 6. As 7 is
    // odd, the 240 cells all get different values.
    for (int a = 0; a < 0xF0; ++a) m.bus().tuva_mem_poke(a, static_cast<uint8_t>(a * 7 + 3));
    m.save_state(seed("tuva_state", "filled.tvstate"));
}

void descriptors() {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target cpu(box, out, messages);
    cpu.connect_device(wbox::kLed, sim::kPortA);
    cpu.connect_device(wbox::kSevenSegment, sim::kPortB);
    cpu.connect_device(wbox::kConsole, sim::kSci0);
    cpu.descriptor.sim_descriptor_save(seed("descriptor", "devices.hc12sim").c_str());
}

// A project with a source, a header and two terminals' settings, and its workspace.
void project() {
    // Working folder for the real project files. The finished texts are copied out through seed()
    // before the folder is removed at the end.
    const std::string dir = root + "/project";
    write_file(dir + "/robot/main.c", "int main(void) { return 0; }\n");
    write_file(dir + "/robot/robot.h", "#define ROBOT 1\n");
    kit::StringSink out;
    plat::ScriptedDialogs dialogs;
    ide::TerminalSettings terminals;
    terminals.term_mark_port_used(0);
    terminals.term_mark_port_used(3);
    cide::Project p(out, dialogs);
    p.program_dir = dir + "/inst/bin";
    // Must be set before prj_write_makefile, so that the terminals' settings can go into the
    // makefile.
    p.term_write_settings = [&](FILE* f) { terminals.term_write_settings(f); };
    p.prj_set_project_path((dir + "/robot/robot.m12").c_str());
    p.prj_config_init_defaults(cide::kExecutable);
    p.prj_add_file("main.c", "", 1);
    p.prj_add_file("robot.h", "", 0);
    p.prj_write_makefile();
    // One makefile serves as the seed of two targets.
    const std::string text = kit::testing::read_file(dir + "/robot/robot.m12");
    write_file(seed("makefile", "robot.m12"), text);
    write_file(seed("term_settings", "robot.m12"), text);
    p.prj_set_workspace_path((dir + "/ws.w12").c_str());
    p.prj_workspace_add_project(dir + "/robot/robot.m12");
    p.prj_write_workspace();
    write_file(seed("workspace", "ws.w12"), kit::testing::read_file(dir + "/ws.w12"));
    fs::remove_all(dir);
}

void voltrix() {
    using namespace logic::datapath;
    write_file(seed("voltrix_manual", "m.vx6"), lt_write_manual_state(ManualControlModel{}));
    write_file(seed("voltrix_table", "s.vx12"),
               lt_write_table_state(ControlTableModel{ControlTableModel::kSimple}));
    write_file(seed("voltrix_table", "m.vx3"),
               lt_write_table_state(ControlTableModel{ControlTableModel::kWithMemory}));
    write_file(seed("voltrix_hardwired", "h.hwt"), lt_hw_write_state(HardwiredUnit{}));
    MicroMemory mm;
    MicroUnit unit(mm);
    write_file(seed("voltrix_micro", "m.mmtuva"), mm.lt_mm_write_file("m.mmtuva"));
    uint8_t memory[256];
    // Wraps at 256: cell 51 holds 255, cell 52 holds 260 - 256 = 4. No value repeats in the 256
    // cells.
    for (int i = 0; i < 256; ++i) memory[i] = static_cast<uint8_t>(i * 5);
    write_file(seed("voltrix_memory", "p.mctuva"), lt_write_primary_memory(memory));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_write_seeds FOLDER\n");
        return 2;
    }
    // Must come before the writers: with an empty root their paths would start at "/", as in
    // "/descriptor".
    root = argv[1];
    tuva_states();
    descriptors();
    project();
    voltrix();
    return 0;
}

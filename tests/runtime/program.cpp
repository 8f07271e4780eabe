/*
 * Takes assembly or C text through the command-line tools and into a simulated run.
 * compile_and_run_c() has compile_c() turn a C file into assembly and hands that to
 * build_and_run(), which assembles each source, links, reads the symbols from the map, loads the
 * S-records and steps the simulator. A stage that fails puts the tool output or a message in
 * p->error and returns at once, so an empty error means the exit symbol was reached.
 * build_and_run() clears neither the error nor the step count, so each run starts from a new
 * Program.
 */
#include "tests/runtime/program.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/files.h"

namespace rttest {

namespace fs = std::filesystem;

uint8_t Program::byte(uint32_t address) {
    uint8_t v = 0;
    sim.sim_mem_peek(address, &v);
    return v;
}

// Gives the exit status, or -1 when the pipe cannot be opened or the command did not exit
// normally, so a caller's test for nonzero covers these cases too.
int run_command(const std::string& cmd, std::string* log) {
    FILE* f = popen((cmd + " 2>&1").c_str(), "r");
    if (f == nullptr) return -1;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) log->append(buf, n);
    const int status = pclose(f);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

using kit::testing::read_file;

int hex(const std::string& s, size_t at, int digits) {
    return static_cast<int>(std::stoul(s.substr(at, digits), nullptr, 16));
}

// Loads S1/S2/S3 records; false on a malformed line.
bool load_srecords(sim::Simulator& s, const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::string line;
    // Records may address flash, so ROM writes are switched on for the load and the earlier
    // setting is put back after the last record.
    const bool rom = s.bus().rom_write();
    s.bus().set_rom_write(true);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 4 || line[0] != 'S') continue;
        const char t = line[1];
        // Only the data records S1 to S3 count; headers, record counts and end records are passed
        // over.
        if (t < '1' || t > '3') continue;
        // Address bytes by record type: S1 has 2, S2 has 3, S3 has 4.
        const int alen = t - '1' + 2;
        // The count covers address, data and checksum, so an S1 record with count 13 hex holds 19
        // - 2 - 1 = 16 data bytes. The checksum byte is not read.
        const int count = hex(line, 2, 2);
        if (static_cast<int>(line.size()) < 4 + count * 2) {
            *error = "short record: " + line;
            return false;
        }
        uint32_t address = static_cast<uint32_t>(hex(line, 4, alen * 2));
        // a 16-bit address is where the CPU sees it (the banked window on its reset page)
        for (int i = 0; i < count - alen - 1; ++i, ++address)
            s.sim_mem_write(
                t == '1' ? s.bus().cpu_address(static_cast<uint16_t>(address)) : address,
                static_cast<uint8_t>(hex(line, 4 + alen * 2 + i * 2, 2)));
    }
    s.bus().set_rom_write(rom);
    return true;
}

// Lines "   0000C000 'name'" of the map file.
void read_symbols(const std::string& map, std::map<std::string, uint32_t>* out) {
    std::istringstream in(map);
    std::string line;
    while (std::getline(in, line)) {
        const size_t q = line.find('\'');
        if (q == std::string::npos || line.back() != '\'') continue;
        const std::string head = line.substr(0, q);
        const size_t d = head.find_first_not_of(' ');
        // After its leading spaces the head must be eight digits and one space, 9 characters in
        // all; other quoted lines of the map are ignored.
        if (d == std::string::npos || head.size() - d != 9 || head.back() != ' ') continue;
        const std::string digits = head.substr(d, 8);
        // With only hex digits left, stoul below cannot throw.
        if (digits.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) continue;
        (*out)[line.substr(q + 1, line.size() - q - 2)] =
            static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
    }
}

}  // namespace

void build_and_run(Program* p, const std::string& dir,
                   const std::vector<std::pair<std::string, std::string>>& sources,
                   const std::vector<std::string>& libs, long step_cap) {
    const std::string root = KIT_BINARY_DIR;
    std::string log;
    // The start-up object leads the list; the sources follow in the order given.
    std::string objs = " \"" + root + "/runtime/obj/plain/_startup.o12\"";
    for (const auto& [name, text] : sources) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the assembler opens it.
        std::ofstream(dir + "/" + name + ".s12") << text;
        const std::string cmd = "cd \"" + dir + "\" && \"" RT_SEL12 "\" -e " + p->asm_options +
                                " -o " + name + ".o12 " + name + ".s12";
        if (run_command(cmd, &log) != 0) {
            p->error = "sel12 failed: " + log;
            return;
        }
        objs += " " + name + ".o12";
    }
    std::string script = "default.lsc";
    if (!p->script.empty()) {
        std::ofstream(dir + "/own.lsc") << p->script;
        script = "\"" + dir + "/own.lsc\"";
    }
    std::string cmd = "cd \"" + dir + "\" && \"" RT_TRL "\" -I \"" + root + "/config/vek12\" -i " +
                      script + " -m prog.map -o prog.s19 " + p->link_options + " -L \"" + root +
                      "/lib/vek12\"";
    for (const auto& l : libs) cmd += " -l " + l;
    cmd += objs;
    // A link that exits with 0 still fails on a warning. The log also holds what the assembler
    // printed, so a "Warning" from there counts as well.
    if (run_command(cmd, &log) != 0 || log.find("Warning") != std::string::npos) {
        p->error = "trl failed: " + log;
        return;
    }
    p->map = read_file(dir + "/prog.map");
    read_symbols(p->map, &p->symbols);
    if (p->symbols.count("__start") == 0 || p->symbols.count("__lowexit") == 0) {
        p->error = "no __start/__lowexit in the map:\n" + p->map;
        return;
    }
    p->sim.set_cpu_family(p->hcs12x ? kit::CpuFamily::kHcs12x : kit::CpuFamily::kHcs12);
    p->sim.sim_select_derivative(p->hcs12x ? "MC9S12XDP512" : "MC9S12DG256", true);
    // Filled before the load, so that bytes the program file sets in RAM replace the fill.
    if (p->ram_fill >= 0)
        for (uint32_t a = 0x1000; a < 0x4000; ++a)
            p->sim.sim_mem_write(a, static_cast<uint8_t>(p->ram_fill));
    if (!load_srecords(p->sim, read_file(dir + "/prog.s19"), &p->error)) return;
    p->sim.regs().pc = static_cast<uint16_t>(p->symbols["__start"]);
    const uint16_t stop = static_cast<uint16_t>(p->symbols["__lowexit"]);
    while (p->sim.regs().pc != stop) {
        // Tested before each instruction: with a cap of 3, three instructions run and the fourth
        // test ends the run.
        if (p->steps++ >= step_cap) {
            p->error = "cycle cap reached";
            return;
        }
        if (p->sim.step() != sim::StepStatus::kOk) {
            p->error = std::string("stopped: ") + p->sim.stop_message();
            return;
        }
    }
}

std::string compile_c(const std::string& dir, const std::string& source, const std::string& options,
                      std::string* assembly) {
    const std::string bin = std::string(KIT_BINARY_DIR) + "/apps/";
    std::string log;
    if (run_command("\"" + bin + "cpp\" \"" + source + "\" \"" + dir + "/p.i\"", &log) != 0)
        return "cpp failed: " + log;
    if (run_command("cd \"" + dir + "\" && \"" + bin + "dorn12\" " + options + " p.i p.s12",
                    &log) != 0)
        return "dorn12 " + options + " failed: " + log;
    *assembly = read_file(dir + "/p.s12");
    // The compiler can exit with 0 and still leave error marks in its output, so the assembly text
    // is searched for them.
    for (const char* mark : {"OP_ERROR", "CGERR", "INVALID MODE", "---> CODEGEN"}) {
        const size_t at = assembly->find(mark);
        // When the mark is on the first line, rfind gives npos and adding 1 wraps to 0, the start
        // of the text.
        if (at == std::string::npos) continue;
        // the marked line and the two after it
        const size_t from = assembly->rfind('\n', at) + 1;
        size_t to = from;
        // Each round moves to the next line end, so the third one closes the second line after the
        // mark; npos means the text ended earlier.
        for (int i = 0; i < 3 && to != std::string::npos; ++i) to = assembly->find('\n', to + 1);
        return std::string("dorn12 ") + options + " wrote " + mark + ":\n" +
               assembly->substr(from, to == std::string::npos ? std::string::npos : to - from) +
               "\n" + log;
    }
    return "";
}

void compile_and_run_c(Program* p, const std::string& dir, const std::string& source,
                       const std::string& options, std::string* assembly, long step_cap) {
    p->error = compile_c(dir, source, options, assembly);
    if (!p->error.empty()) return;
    p->asm_options = "-g";
    p->link_options = "-g";
    p->ram_fill = 0x5A;  // data the program does not set reads as garbage, not as zeros
    p->hcs12x = options.find("-m-12x") != std::string::npos;
    build_and_run(p, dir, {{"p", *assembly}}, {"libc.e12", "libe.e12", "libcc.e12"}, step_cap);
}

}  // namespace rttest

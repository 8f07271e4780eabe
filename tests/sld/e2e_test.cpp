// A C program built by the real chain (cpp, dorn12 -g, sel12 -g, trl -g with the debug start-up
// code and libraries), debugged in the simulator: every stop's line and the values of its locals
// and globals equal what the same source prints when built with the host's gcc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/wirebox/library.h"
#include "sld/driver.h"
#include "sld/sim_target.h"
#include "sld/sld.h"
#include "sld/watch.h"
#include "tests/runtime/program.h"
#include "tests/sld/helpers.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

int run(const std::string& cmd, std::string* log) { return rttest::run_command(cmd, log); }

std::string q(const std::string& s) { return "\"" + s + "\""; }

// Blocks "@name" then "var=text" lines, as the host build prints them.
std::map<std::string, std::vector<std::pair<std::string, std::string>>> host_blocks(
    const std::string& text) {
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> out;
    std::istringstream in(text);
    std::string line, cur;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line[0] == '@') {  // a block printed again is "name#2"
            cur = line.substr(1);
            for (int n = 2; out.count(cur); ++n) cur = line.substr(1) + "#" + std::to_string(n);
            out[cur];
            continue;
        }
        const size_t eq = line.find('=');
        out[cur].emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

// Line numbers of the "/* @name */" markers.
std::map<std::string, int> markers(const std::string& path) {
    std::map<std::string, int> out;
    std::ifstream in(path);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const size_t at = line.find("/* @");
        if (at != std::string::npos) out[line.substr(at + 4, line.find(' ', at + 4) - at - 4)] = n;
    }
    return out;
}

int line_of(const std::string& path, const std::string& text) {
    std::ifstream in(path);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.find(text) != std::string::npos) return n;
    return 0;
}

// Each C source through cpp, dorn12 -g and sel12 -g, then trl -g after the debug start-up code
// with the debug libraries into dir/prog.s19.
bool build(const std::string& dir, const std::vector<std::string>& sources, std::string* log,
           const std::string& options = "") {
    const std::string bin = std::string(KIT_BINARY_DIR);
    std::string objs;
    for (const std::string& src : sources) {
        const std::string m = fs::path(src).stem().string();
        if (run(q(bin + "/apps/cpp") + " " + q(src) + " " + q(dir + "/" + m + ".i"), log) != 0 ||
            run("cd " + q(dir) + " && " + q(bin + "/apps/dorn12") + " -g " + options + " " + m +
                    ".i " + m + ".s12",
                log) != 0 ||
            run("cd " + q(dir) + " && " + q(SLD_SEL12) + " -e -g -o " + m + ".o12 " + m + ".s12",
                log) != 0)
            return false;
        objs += " " + m + ".o12";
    }
    return run("cd " + q(dir) + " && " + q(SLD_TRL) + " -g -I " + q(bin + "/config/vek12") +
                   " -i default.lsc -m prog.map -o prog.s19 -L " + q(bin + "/lib/vek12") +
                   " -l libcd.e12 -l libed.e12 -l libccd.e12 " +
                   q(bin + "/runtime/obj/debug/_startup.o12") + objs,
               log) == 0;
}

// A debugger over a simulated target, as the IDE puts them together.
struct Rig {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target cpu{box, out, messages};
    sld::SimTarget target{cpu};
    sldtest::RecordingHost host;
    sld::Debugger d{target, host};
};

struct Session : ::testing::Test, Rig {
    std::string src, dir, host_text;
    std::map<std::string, int> at;

    void SetUp() override {
        src = std::string(KIT_FIXTURES) + "/kinds.c";
        dir = kit::testing::fresh_dir(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string log;
        ASSERT_TRUE(build(dir, {src}, &log)) << log;
        ASSERT_EQ(run("gcc -DHOST -w -O0 -o " + q(dir + "/host") + " " + q(src), &log), 0) << log;
        ASSERT_EQ(run(q(dir + "/host"), &host_text), 0);
        at = markers(src);
        target.set_on_stopped([this] { d.sld_on_target_stopped(); });
        ASSERT_EQ(d.sld_prepare_program(dir + "/prog.s19"), 1) << host.output;
        ASSERT_EQ(d.sld_start_session(dir + "/prog.s19"), 1) << host.output;
    }

    int line() const { return d.exec_point() != nullptr ? d.exec_point()->line : -1; }
    std::string module() const {
        return d.sld_exec_module() != nullptr ? d.sld_exec_module()->name : "";
    }
    void step(sld::SldStepKind kind) {
        d.sld_step(kind);
        ASSERT_TRUE(target.pump(sld::kRunLimit)) << "the target did not stop";
    }

    // The debugger's text for a host name: "x", "gb.f1", "garr[2]", "*gp".
    std::string value_of(const std::string& name) {
        sld::WatchModel& w = d.watches();
        std::string base = name, member;
        int item = -1;
        bool deref = false;
        if (base[0] == '*') {
            deref = true;
            base = base.substr(1);
        }
        if (const size_t dot = base.find('.'); dot != std::string::npos) {
            member = base.substr(dot + 1);
            base = base.substr(0, dot);
        }
        if (const size_t br = base.find('['); br != std::string::npos) {
            item = std::stoi(base.substr(br + 1));
            base = base.substr(0, br);
        }
        sld::SldWatch* e = nullptr;
        for (sld::SldWatch* l : w.local_watches())
            if (l->name == base) e = l;
        if (e == nullptr) {
            const sld::SldGlobal* g = nullptr;
            for (const sld::SldGlobal& x : d.sld_global_list())
                if (x.name == base) g = &x;
            if (g == nullptr) return "<no symbol " + base + ">";
            e = w.find(g->shown_name());
            if (e == nullptr) e = w.sld_watch_add_global(g->shown_name());
        }
        if (e == nullptr) return "<no watch>";
        if (deref || !member.empty() || item >= 0) {
            if (!e->expanded && w.sld_watch_expand(*e) == 0) return "<no expansion>";
        }
        if (deref) return e->pointer_child ? e->pointer_child->value_text : "<no target>";
        if (!member.empty()) {
            for (auto& m : e->members)
                if (m->name == member) return m->value_text;
            return "<no member>";
        }
        if (item >= 0)
            return item < static_cast<int>(e->items.size())
                       ? e->items[static_cast<size_t>(item)]->value_text
                       : "<no item>";
        return e->value_text;
    }

    void expect_block(const std::string& name) {
        const auto blocks = host_blocks(host_text);
        ASSERT_TRUE(blocks.count(name)) << host_text;
        d.sld_refresh_views();
        for (const auto& [var, text] : blocks.at(name))
            EXPECT_EQ(value_of(var), text) << "at @" << name << ": " << var;
    }
};

TEST_F(Session, StopsAndValuesEqualTheHost) {
    // Start: the entry point of the start-up code, the automatic breaks set.
    EXPECT_EQ(module(), "_startup");
    EXPECT_NE(host.output.find("Setting break at '_main'"), std::string::npos) << host.output;
    EXPECT_NE(host.output.find("Setting break at '__lowexit'"), std::string::npos);

    step(sld::kStepRun);
    EXPECT_EQ(module(), "kinds");
    EXPECT_EQ(line(), line_of(src, "int main(void)"));

    d.toggle_line_break(at["main_call"]);
    step(sld::kStepRun);
    EXPECT_EQ(line(), at["main_call"]);
    expect_block("main_call");

    step(sld::kStepInto);
    EXPECT_EQ(line(), line_of(src, "int add(int x"));
    for (int i = 0; i < 10 && line() != at["add_ret"]; ++i) step(sld::kStepOver);
    EXPECT_EQ(line(), at["add_ret"]);
    expect_block("add_ret");

    // "return r;" stands at the exit address: out goes through the return into the caller's
    // statement.
    step(sld::kStepOut);
    EXPECT_EQ(line(), at["main_call"]);
    // Still inside the statement, after the call pushed its arguments: the frame is right.
    EXPECT_EQ(value_of("k"), "3");
    EXPECT_EQ(value_of("ch"), "113 'q'");

    step(sld::kStepOver);
    EXPECT_EQ(line(), at["main_after"]);
    step(sld::kStepOver);
    EXPECT_EQ(line(), at["main_over"]);
    step(sld::kStepOver);  // over the call
    EXPECT_EQ(line(), at["main_end"]);
    expect_block("main_end");

    step(sld::kStepRun);
    EXPECT_EQ(module(), "_startup");
    ASSERT_NE(d.scope_of(d.sld_exec_module(), target.ide_target_get_pc()), nullptr);
    EXPECT_EQ(d.scope_of(d.sld_exec_module(), target.ide_target_get_pc())->label, "__lowexit");
    EXPECT_EQ(target.ide_target_get_register(sld::kTargetD), 0);

    d.sld_end_session();
    EXPECT_FALSE(d.session());
    EXPECT_TRUE(d.modules().empty());
}

TEST_F(Session, RestartReturnsToTheEntryWithWatchesKept) {
    ASSERT_NE(d.watches().sld_watch_add_global("gs"), nullptr);
    step(sld::kStepRun);
    step(sld::kStepRun);  // to __lowexit
    EXPECT_EQ(d.watches().find("gs")->value_text, "-2468");
    d.sld_restart();
    EXPECT_EQ(module(), "_startup");
    EXPECT_EQ(target.ide_target_get_pc(), d.entry_point()->address);
    step(sld::kStepRun);
    EXPECT_EQ(line(), line_of(src, "int main(void)"));
    EXPECT_EQ(d.watches().find("gs")->value_text, "-1234");
}

TEST_F(Session, CommandLineDriver) {
    const std::string mc = std::to_string(at["main_call"]);
    kit::StringSink o, e;
    EXPECT_EQ(sld::sld_driver({dir + "/prog.s19", "break", "kinds.c:" + mc, "run", "run", "print",
                               "k", "print", "gb.f2", "print", "*gp", "print", "garr[1]", "next",
                               "locals", "print", "nosuch"},
                              o, e),
              1);
    // The locals end with the aggregates, whose values are their addresses.
    const std::string want =
        "at kinds.c:" + std::to_string(line_of(src, "int main(void)")) + "\nat kinds.c:" + mc +
        "\nk = 3\ngb.f2 = 17\n*gp = 3\ngarr[1] = -2\nat kinds.c:" +
        std::to_string(at["main_after"]) + "\nk = 3\nl2 = 123456796\nch = 113 'q'\nlb = ";
    EXPECT_EQ(o.text().substr(0, want.size()), want);
    EXPECT_NE(o.text().find("\nlf = -7.500000e-01\n"), std::string::npos) << o.text();
    EXPECT_EQ(e.text(), "sld: no value for 'nosuch'\n");
    kit::StringSink o2, e2;
    EXPECT_EQ(sld::sld_driver({dir + "/kinds.s12"}, o2, e2), 1);
    EXPECT_NE(e2.text().find("no debug information"), std::string::npos);
}

// A program that never stops ends the command line's session within its limit, not by the clock;
// an input that is no file ends it at once.
TEST(Driver, EndlessLoopAndBadInputsEndWithAMessage) {
    const std::string dir = kit::testing::fresh_dir("forever");
    std::string log;
    ASSERT_TRUE(build(dir, {std::string(KIT_FIXTURES) + "/forever.c"}, &log)) << log;
    kit::StringSink o, e;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sld::sld_driver({dir + "/prog.s19", "run", "run"}, o, e), 1) << o.text();
    const auto spent = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(e.text(), "sld: the program did not stop within " + std::to_string(sld::kRunLimit) +
                            " instructions\n");
    EXPECT_LT(spent, std::chrono::seconds(20));
    // inputs that are no load files at all
    ::mkfifo((dir + "/fifo.s19").c_str(), 0666);
    for (const std::string& path : {dir + "/fifo.s19", std::string("/dev/zero"), dir}) {
        kit::StringSink o2, e2;
        EXPECT_EQ(sld::sld_driver({path, "run"}, o2, e2), 1);
        EXPECT_EQ(e2.text(), "sld: can't open '" + path + "': Not a regular file\n");
    }
    kit::StringSink o3, e3;
    EXPECT_EQ(sld::sld_driver({dir + "/none.s19"}, o3, e3), 1);
    EXPECT_EQ(e3.text(), "sld: can't open '" + dir + "/none.s19': File not found\n");
    std::printf("an endless loop ended after %.2f s\n",
                std::chrono::duration<double>(spent).count());
}

TEST(Modules, ReaderOnSeveralModulesAndALibrary) {
    const std::string dir = kit::testing::fresh_dir("two");
    std::string log;
    const std::string fx = KIT_FIXTURES;
    ASSERT_TRUE(build(dir, {fx + "/two_a.c", fx + "/two_b.c"}, &log)) << log;
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target cpu{box, out, messages};
    sld::SimTarget target{cpu};
    sldtest::RecordingHost host;
    sld::Debugger d{target, host};
    ASSERT_EQ(d.sld_prepare_program(dir + "/prog.s19"), 1) << host.output;
    // The debug library's module keeps its debug lines: strlen is shown as assembly source.
    ASSERT_EQ(d.modules().size(), 4u);
    EXPECT_EQ(d.modules()[0]->name, "_startup");
    EXPECT_EQ(d.modules()[0]->language, 'A');
    EXPECT_EQ(d.modules()[1]->name, "two_a");
    EXPECT_EQ(d.modules()[2]->name, "two_b");
    EXPECT_EQ(d.modules()[3]->name, "string");
    EXPECT_EQ(d.modules()[3]->language, 'A');
    EXPECT_EQ(d.entry_module(), d.modules()[0].get());
    EXPECT_EQ(d.entry_label(), "__start");
    const sld::SldFunction* twice = d.sld_find_function("_twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(d.sld_exec_module()->name, "two_b");
    ASSERT_EQ(twice->locals.size(), 1u);
    EXPECT_EQ(twice->locals[0].name, "v");
    // Both modules number their first structure 16; the tables keep them apart.
    const sld::SldGlobal* pa = d.sld_find_global("pa_g");
    const sld::SldGlobal* pb = d.sld_find_global("pb_g");
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    EXPECT_NE(pa->type_id, pb->type_id);
    EXPECT_EQ(d.types().sld_type_name(pa->type_id), "'pa'");
    EXPECT_EQ(d.types().sld_type_size(pb->type_id), 4);

    target.set_on_stopped([&] { d.sld_on_target_stopped(); });
    ASSERT_EQ(d.sld_start_session(dir + "/prog.s19"), 1);
    sld::SldWatch* w = d.watches().sld_watch_add_global("pa_g");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(d.watches().sld_watch_expand(*w), 'i');
    d.sld_step(sld::kStepRun);  // _main
    ASSERT_TRUE(target.pump(sld::kRunLimit));
    d.sld_step(sld::kStepRun);  // __lowexit
    ASSERT_TRUE(target.pump(sld::kRunLimit));
    EXPECT_EQ(d.sld_exec_module()->name, "_startup");
    EXPECT_EQ(w->members[0]->value_text, "27");
    EXPECT_EQ(w->members[1]->value_text, "97 'a'");
}

// ---- locals at every function exit, against the host's debugger -----------------------------

// One stop at a function's exit line: the values of its parameters and locals as text.
struct ExitStop {
    int line = 0;
    int column = 0;  // of the closing brace
    std::map<std::string, std::string> values;
    std::map<std::string, int> sizes;   // target only: bytes of each scalar
    std::map<std::string, char> kinds;  // target only: the watch node kind of every local
};

// The target run: a break at the exit of every function of the program's module; at each stop
// the debugger's locals (scalars only). The RAM is filled with `fill` first, so that a value
// the program never set shows as different between two fills.
std::vector<ExitStop> target_exit_stops(const std::string& dir, uint8_t fill, bool hcs12x,
                                        std::string* error) {
    Rig rig;
    sim::Cpu12Target& cpu = rig.cpu;
    sld::SimTarget& target = rig.target;
    sldtest::RecordingHost& host = rig.host;
    sld::Debugger& d = rig.d;
    std::vector<ExitStop> stops;
    if (hcs12x) {
        cpu.sim.set_cpu_family(kit::CpuFamily::kHcs12x);
        cpu.sim.sim_select_derivative("MC9S12XDP512", true);
    }
    target.set_on_stopped([&] { d.sld_on_target_stopped(); });
    for (uint32_t a = 0x1000; a < 0x4000; ++a) cpu.sim.sim_mem_write(a, fill);
    if (d.sld_prepare_program(dir + "/prog.s19") != 1 ||
        d.sld_start_session(dir + "/prog.s19") != 1) {
        *error = "no session: " + host.output;
        return stops;
    }
    const sld::SldModule* prog = nullptr;
    for (const auto& m : d.modules())
        if (m->language == 'C') prog = m.get();
    if (prog == nullptr) {
        *error = "no C module";
        return stops;
    }
    // At the exit address itself: a one-line function's exit line is also its first line.
    for (const auto& f : prog->functions)
        d.sld_add_user_break(prog, f->exit_line, f->exit_address)->flags |= sld::kBreakResolved;
    d.sld_set_target_breaks();
    for (int n = 0; n < 400; ++n) {
        d.sld_step(sld::kStepRun);
        if (!target.pump(200000)) {
            *error = "the target did not stop";
            return stops;
        }
        if (d.sld_exec_module() != prog) break;  // __lowexit
        const sld::SldFunction* f = d.scope_of(prog, target.ide_target_get_pc());
        if (f == nullptr) {
            *error = "stopped outside the functions";
            return stops;
        }
        if (target.ide_target_get_pc() != f->exit_address) continue;  // the break at _main
        d.sld_refresh_views();
        ExitStop s;
        s.line = f->exit_line;
        s.column = f->exit != nullptr ? f->exit->column : 0;
        for (sld::SldWatch* w : d.watches().local_watches()) {
            s.kinds.emplace(w->name, w->node_kind);
            if (w->node_kind == 'd' && !s.values.count(w->name)) {
                s.values[w->name] = w->value_text;
                s.sizes[w->name] = w->size;
            }
        }
        stops.push_back(std::move(s));
    }
    return stops;
}

// The host run under gdb: the same exit lines, "info args" and "info locals" at each stop. gdb
// stops at the start of a line, so a closing brace that shares its line with code is moved to
// a line of its own in the host's copy of the source.
bool host_exit_stops(const std::string& dir, const std::string& src,
                     const std::map<int, int>& exits, std::vector<ExitStop>* stops,
                     std::string* log) {
    std::ifstream in_src(src);
    std::ofstream copy(dir + "/h.c");
    std::map<int, int> host_line;
    std::string text_line;
    int shift = 0;
    for (int n = 1; std::getline(in_src, text_line); ++n) {
        const auto e = exits.find(n);
        const size_t col = e != exits.end() ? static_cast<size_t>(e->second) : 0;
        if (e != exits.end() && col < text_line.size() &&
            text_line.find_first_not_of(" \t") < col) {
            copy << text_line.substr(0, col) << "\n" << text_line.substr(col) << "\n";
            host_line[n] = n + ++shift;
        } else {
            copy << text_line << "\n";
            host_line[n] = n + shift;
        }
    }
    copy.close();
    std::ofstream(dir + "/host.c")
        << "#include <stdio.h>\n#define main prog_main\n#include \"h.c\"\n"
           "#undef main\nint main(void) { return prog_main(), 0; }\n";
    if (run("gcc -g -O0 -w -o " + q(dir + "/host") + " " + q(dir + "/host.c"), log) != 0)
        return false;
    std::ofstream cmds(dir + "/gdb.cmd");
    cmds << "set pagination off\nset print pretty off\nset print elements 4\n";
    for (const auto& [line, column] : exits)
        cmds << "break h.c:" << host_line[line] << "\ncommands\nsilent\nprintf \"@" << line
             << "\\n\"\ninfo args\ninfo locals\ncontinue\nend\n";
    cmds << "run\n";
    cmds.close();
    std::string text;
    if (run("gdb -batch -nx -x " + q(dir + "/gdb.cmd") + " " + q(dir + "/host"), &text) != 0) {
        *log += text;
        return false;
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 1 && line[0] == '@') {
            stops->push_back(ExitStop{std::stoi(line.substr(1)), 0, {}, {}, {}});
            continue;
        }
        const size_t eq = line.find(" = ");
        if (stops->empty() || eq == std::string::npos || line[0] == ' ') continue;
        stops->back().values.emplace(line.substr(0, eq), line.substr(eq + 3));
    }
    return !stops->empty();
}

// True when both texts are the same number (integers compared in the target's width).
bool same_value(const std::string& host, const std::string& target, int size) {
    if (host.empty() || !(std::isdigit(static_cast<unsigned char>(host[0])) || host[0] == '-'))
        return true;  // an enumerator's name, an address: not compared
    if (host.rfind("0x", 0) == 0) return true;
    if (host.find_first_of(".en") != std::string::npos && host.find('\'') == std::string::npos) {
        const double h = std::strtod(host.c_str(), nullptr),
                     t = std::strtod(target.c_str(), nullptr);
        return std::fabs(h - t) <= 1e-6 * std::fabs(h) + 1e-30 ||
               host.find("nan") != std::string::npos;
    }
    const long long h = std::strtoll(host.c_str(), nullptr, 10);
    const long long t = std::strtoll(target.c_str(), nullptr, 10);
    const unsigned long long mask = size >= 8 ? ~0ULL : (1ULL << (8 * size)) - 1;
    return ((static_cast<unsigned long long>(h) ^ static_cast<unsigned long long>(t)) & mask) == 0;
}

// A program of the end-to-end table and the compiler options of its build.
struct ExitBuild {
    std::string program;
    std::string options;
};

std::string exit_build_label(const ExitBuild& b) {
    return b.program + (b.options.empty() ? "_plain" : b.options == "-O" ? "_O" : "_m_12x");
}
std::string exit_build_name(const ::testing::TestParamInfo<ExitBuild>& info) {
    return exit_build_label(info.param);
}
void PrintTo(const ExitBuild& b, std::ostream* os) { *os << exit_build_label(b); }

std::vector<ExitBuild> e2e_programs() {
    std::vector<ExitBuild> out;
    for (const auto& e :
         fs::directory_iterator(std::string(KIT_SOURCE_DIR) + "/tests/runtime/fixtures/e2e"))
        if (e.path().extension() == ".c")
            for (const char* options : {"", "-O", "-m-12x"})
                out.push_back({e.path().stem().string(), options});
    std::sort(out.begin(), out.end(), [](const ExitBuild& a, const ExitBuild& b) {
        return a.program != b.program ? a.program < b.program : a.options < b.options;
    });
    return out;
}

class ExitLocals : public ::testing::TestWithParam<ExitBuild> {};

// Every parameter and local of every function of the end-to-end programs, read through the
// debugger at the function's exit (recursion, calls inside expressions, long arithmetic and
// frames with compiler temporaries among them), equals what gdb reads in the host build at the
// same line; values that differ between two RAM fills (never set) are left out. Plain, -O and
// -m-12x builds (the last on an HCS12X derivative).
TEST_P(ExitLocals, EqualTheHostAtEveryFunctionExit) {
    std::string version;
    if (run("gdb --version", &version) != 0) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") FAIL() << "gdb is not installed";
        GTEST_SKIP() << "gdb is not installed";
    }
    const std::string src =
        std::string(KIT_SOURCE_DIR) + "/tests/runtime/fixtures/e2e/" + GetParam().program + ".c";
    const std::string dir = kit::testing::fresh_dir("exit_" + exit_build_label(GetParam()));
    std::string log;
    fs::copy_file(src, dir + "/p.c");
    ASSERT_TRUE(build(dir, {dir + "/p.c"}, &log, GetParam().options)) << log;
    std::string error;
    const bool hcs12x = GetParam().options == "-m-12x";
    const std::vector<ExitStop> a = target_exit_stops(dir, 0x00, hcs12x, &error);
    ASSERT_EQ(error, "");
    const std::vector<ExitStop> b = target_exit_stops(dir, 0xFF, hcs12x, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(a.size(), b.size());
    std::map<int, int> exits;
    for (const ExitStop& s : a) exits[s.line] = s.column;
    std::vector<ExitStop> want;
    ASSERT_TRUE(host_exit_stops(dir, dir + "/p.c", exits, &want, &log)) << log;
    ASSERT_FALSE(a.empty()) << "no function exit reached";
    // Arguments are evaluated in another order on the host: a stop is matched with any unused
    // host stop at the same line whose values agree.
    std::vector<bool> used(want.size(), false);
    int compared = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        std::string first_diff;
        bool matched = false;
        for (size_t k = 0; k < want.size() && !matched; ++k) {
            if (used[k] || want[k].line != a[i].line) continue;
            std::string diff;
            int values = 0;
            for (const auto& [name, text] : want[k].values) {
                // A pointer on the host is a pointer (to data or to a function) in the
                // debugger's types too.
                const auto kind = a[i].kinds.find(name);
                if (text.rfind("0x", 0) == 0 && kind != a[i].kinds.end() && kind->second != 'f' &&
                    kind->second != 'l')
                    diff += "  " + name + " is no pointer in the debugger\n";
                const auto it = a[i].values.find(name);
                if (it == a[i].values.end() || it->second != b[i].values.at(name)) continue;
                ++values;
                if (!same_value(text, it->second, a[i].sizes.at(name)))
                    diff += "  " + name + " is " + it->second + " in the debugger, " + text +
                            " on the host\n";
            }
            if (diff.empty()) {
                used[k] = matched = true;
                compared += values;
            } else if (first_diff.empty()) {
                first_diff = diff;
            }
        }
        EXPECT_TRUE(matched) << "exit line " << a[i].line << ", stop " << i << ":\n"
                             << (first_diff.empty() ? "  no host stop left\n" : first_diff);
    }
    RecordProperty("stops", static_cast<int>(a.size()));
    RecordProperty("values", compared);
}

INSTANTIATE_TEST_SUITE_P(Programs, ExitLocals, ::testing::ValuesIn(e2e_programs()),
                         exit_build_name);

}  // namespace

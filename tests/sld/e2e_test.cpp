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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/wirebox/library.h"
#include "sld/driver.h"
#include "sld/sim_target.h"
#include "sld/sld.h"
#include "sld/watch.h"
#include "tests/runtime/program.h"
#include "tests/runtime/random_c.h"
#include "tests/sld/build.h"
#include "tests/sld/helpers.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sldtest::build;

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

// A debugger over a simulated target, as the IDE puts them together.
struct Rig {
    wbox::Library box;
    kit::StringSink out, messages;
    sim::Cpu12Target cpu{box, out, messages};
    sld::SimTarget target{cpu};
    sldtest::RecordingHost host;
    sld::Debugger d{target.layer(), host};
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
    // "return r;" has no code of its own (r is in D already), so no line: the steps reach the
    // closing brace, the exit.
    const int add_end = at["add_ret"] + 1;
    for (int i = 0; i < 10 && line() != add_end; ++i) step(sld::kStepOver);
    EXPECT_EQ(line(), add_end);
    expect_block("add_ret");
    EXPECT_FALSE(d.sld_display_has_point(at["add_ret"]));

    // Out at the exit goes through the return into the caller's statement.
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
    ASSERT_NE(d.scope_of(d.sld_exec_module(), target.layer().ide_target_get_pc()), nullptr);
    EXPECT_EQ(d.scope_of(d.sld_exec_module(), target.layer().ide_target_get_pc())->label,
              "__lowexit");
    EXPECT_EQ(target.layer().ide_target_get_register(sld::kTargetD), 0);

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
    EXPECT_EQ(target.layer().ide_target_get_pc(), d.entry_point()->address);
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
    EXPECT_NE(o.text().find("\nlf = -0.75\n"), std::string::npos) << o.text();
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

// A main that ends in an endless loop, built with -O as the IDE's Debug configuration is: its
// closing brace has no code (its address is the first byte of the library after main), so a step
// over a line that calls that library stops at the next line, and the brace takes no breakpoint.
TEST(Driver, StepsInAMainThatNeverReturns) {
    const std::string src = std::string(KIT_FIXTURES) + "/endless.c";
    const std::string dir = kit::testing::fresh_dir("endless");
    std::string log;
    ASSERT_TRUE(build(dir, {src}, &log, "-O")) << log;
    std::map<std::string, std::string> at;
    for (const auto& [name, line] : markers(src)) at[name] = "endless.c:" + std::to_string(line);
    kit::StringSink o, e;
    sld::sld_driver({dir + "/prog.s19", "break", at["product"], "run", "run", "next", "print", "f",
                     "next", "print", "n"},
                    o, e);
    EXPECT_EQ(o.text(), "at " + at["open"] + "\nat " + at["product"] + "\nat " + at["after"] +
                            "\nf = -42.5\nat " + at["loop"] + "\nn = 1\n");
    EXPECT_EQ(e.text(), "");
    kit::StringSink o2, e2;
    sld::sld_driver({dir + "/prog.s19", "break", at["close"]}, o2, e2);
    EXPECT_EQ(e2.text(), "sld: no code at '" + at["close"] + "'\n");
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
    sld::Debugger d{target.layer(), host};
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

// ---- locals at function exits and inside bodies, against the host's debugger ----------------

// One stop at a line: the values of the function's parameters and locals as text, members,
// items and pointer targets by their paths ("r.m0", "la[2]", "*p").
struct Stop {
    int line = 0;
    int function_line = 0;  // target only: the line of the function's head
    std::map<std::string, std::string> values;
    std::map<std::string, int> sizes;   // target only: bytes of each scalar
    std::map<std::string, char> kinds;  // target only: the watch node kind of every path
    std::set<std::string> statics;      // target only: the file statics among the names
};

bool is_top_name(const std::string& path) { return path.find_first_of(".[*") == std::string::npos; }

// "r" of "r.m0", "la[2]" and "*p".
std::string root_name(const std::string& path) {
    const std::string p = path[0] == '*' ? path.substr(1) : path;
    return p.substr(0, p.find_first_of(".["));
}

// A watch and everything below it, by path; the first of two same names is kept.
void collect(sld::WatchModel& w, sld::SldWatch& e, const std::string& path, Stop& s) {
    if (s.kinds.count(path)) return;
    s.kinds.emplace(path, e.node_kind);
    switch (e.node_kind) {
        case 'd':
        case 'k':
            s.values[path] = e.value_text;
            s.sizes[path] = e.size;
            return;
        case 'h':
        case 'i':
        case 'j':
            if (!e.expanded && w.sld_watch_expand(e) == 0) return;
            for (auto& m : e.members) collect(w, *m, path + "." + m->name, s);
            return;
        case 'g':
            if (!e.expanded && w.sld_watch_expand(e) == 0) return;
            for (size_t k = 0; k < e.items.size(); ++k)
                collect(w, *e.items[k], path + "[" + std::to_string(k) + "]", s);
            return;
        case 'f':  // the target of a top-level pointer to a scalar
            if (!is_top_name(path) || (!e.expanded && w.sld_watch_expand(e) == 0)) return;
            if (e.pointer_child && e.pointer_child->node_kind == 'd')
                collect(w, *e.pointer_child, "*" + path, s);
            return;
        default:
            return;
    }
}

// The target run: a break at the exit of every function of the program's module and at the
// first statement point of each of `lines`; at each stop every local the debugger shows. The
// RAM is filled with `fill` first, so that a value the program never set shows as different
// between two fills. At most `limit` stops.
std::vector<Stop> target_stops(const std::string& dir, uint8_t fill, bool hcs12x,
                               const std::set<int>& lines, std::string* error, size_t limit = 400) {
    Rig rig;
    sim::Cpu12Target& cpu = rig.cpu;
    sld::SimTarget& target = rig.target;
    sld::Debugger& d = rig.d;
    std::vector<Stop> stops;
    if (hcs12x) {
        cpu.sim.set_cpu_family(kit::CpuFamily::kHcs12x);
        cpu.sim.sim_select_derivative("MC9S12XDP512", true);
    }
    target.set_on_stopped([&] { d.sld_on_target_stopped(); });
    for (uint32_t a = 0x1000; a < 0x4000; ++a) cpu.sim.sim_mem_write(a, fill);
    if (d.sld_prepare_program(dir + "/prog.s19") != 1 ||
        d.sld_start_session(dir + "/prog.s19") != 1) {
        *error = "no session: " + rig.host.output;
        return stops;
    }
    const sld::SldModule* prog = nullptr;
    for (const auto& m : d.modules())
        if (m->language == 'C') prog = m.get();
    if (prog == nullptr) {
        *error = "no C module";
        return stops;
    }
    std::map<uint32_t, std::vector<int>> line_at;  // a statement without code shares its address
    // At the exit address itself: a one-line function's exit line is also its first line.
    for (const auto& f : prog->functions) {
        d.sld_add_user_break(prog, f->exit_line, f->exit_address)->flags |= sld::kBreakResolved;
        line_at[f->exit_address].push_back(f->exit_line);
    }
    for (const int l : lines)
        for (const auto& p : prog->points)
            if (p->line == l) {
                if (!line_at.count(p->address))
                    d.sld_add_user_break(prog, l, p->address)->flags |= sld::kBreakResolved;
                line_at[p->address].push_back(l);
                break;
            }
    // A function's static is a file static of the module in the debugger's tables.
    std::vector<sld::SldWatch*> statics;
    for (const sld::SldGlobal& g : d.sld_global_list())
        if (g.global_flag == 0 && g.module_name == prog->name)
            if (sld::SldWatch* w = d.watches().sld_watch_add_global(g.shown_name()))
                statics.push_back(w);
    d.sld_set_target_breaks();
    while (stops.size() < limit) {
        d.sld_step(sld::kStepRun);
        if (!target.pump(2000000)) {
            *error = "the target did not stop";
            return stops;
        }
        if (d.sld_exec_module() != prog) break;  // __lowexit
        const sld::SldFunction* f = d.scope_of(prog, target.layer().ide_target_get_pc());
        if (f == nullptr) {
            *error = "stopped outside the functions";
            return stops;
        }
        const auto at = line_at.find(target.layer().ide_target_get_pc());
        if (at == line_at.end()) continue;  // the break at _main
        d.sld_refresh_views();
        Stop s;
        s.function_line = f->start_line;
        for (sld::SldWatch* w : d.watches().local_watches()) collect(d.watches(), *w, w->name, s);
        for (sld::SldWatch* w : statics)
            if (!s.kinds.count(w->name)) {
                collect(d.watches(), *w, w->name, s);
                s.statics.insert(w->name);
            }
        for (const int l : at->second) {
            s.line = l;
            stops.push_back(s);
        }
    }
    return stops;
}

// The exit line and column of every function of the program's C module; the lines of its
// statement points into *points.
std::map<int, int> exit_points(const std::string& dir, std::set<int>* points = nullptr) {
    Rig rig;
    std::map<int, int> out;
    if (rig.d.sld_prepare_program(dir + "/prog.s19") != 1) return out;
    for (const auto& m : rig.d.modules())
        if (m->language == 'C') {
            for (const auto& f : m->functions)
                out[f->exit_line] = f->exit != nullptr ? f->exit->column : 0;
            if (points != nullptr)
                for (const auto& p : m->points) points->insert(p->line);
        }
    return out;
}

// The lines of `lines` that have a statement point of their own (a line whose code the
// compiler folded away has none).
std::set<int> with_points(const std::set<int>& lines, const std::set<int>& points) {
    std::set<int> out;
    std::set_intersection(lines.begin(), lines.end(), points.begin(), points.end(),
                          std::inserter(out, out.end()));
    return out;
}

// Every parameter and local of the frame, innermost block first (a shadowed name once), as
// "~~path=value" lines: integers in decimal, floats, pointers in hex with the target of a
// top-level pointer to a scalar as "*path", a variable gcc keeps nowhere as "<optimized out>".
const char kGdbDump[] = R"(import gdb
SCALAR = (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR, gdb.TYPE_CODE_BOOL, gdb.TYPE_CODE_FLT,
          gdb.TYPE_CODE_ENUM)
def _emit(path, v, top, out):
    t = v.type.strip_typedefs()
    c = t.code
    if c in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION):
        for f in t.fields():
            if f.name:
                _emit(path + "." + f.name, v[f.name], False, out)
    elif c == gdb.TYPE_CODE_ARRAY:
        lo, hi = t.range()
        for i in range(lo, hi + 1):
            _emit("%s[%d]" % (path, i), v[i], False, out)
    elif c == gdb.TYPE_CODE_PTR:
        out.append("~~%s=0x%x" % (path, int(v)))
        if top and int(v) != 0 and t.target().strip_typedefs().code in SCALAR:
            try:
                _emit("*" + path, v.dereference(), False, out)
            except gdb.error:
                pass
    elif c == gdb.TYPE_CODE_FLT:
        out.append("~~%s=%r" % (path, float(v)))
    elif c == gdb.TYPE_CODE_ENUM:
        out.append("~~%s=%s" % (path, str(v)))
    elif c in (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR, gdb.TYPE_CODE_BOOL):
        out.append("~~%s=%d" % (path, int(v)))
def dump(line):
    f = gdb.selected_frame()
    b = f.block()
    seen = set()
    out = ["~~@%d" % line]
    while b is not None:
        for s in b:
            if (s.is_argument or s.is_variable) and s.name not in seen:
                seen.add(s.name)
                if "va_list" in str(s.type):
                    out.append("~~%s=<va_list>" % s.name)
                    continue
                try:
                    _emit(s.name, s.value(f), True, out)
                except gdb.error:
                    out.append("~~%s=<optimized out>" % s.name)
        if b.function is not None:
            break
        b = b.superblock
    gdb.write("\n".join(out) + "\n")
)";

// The host run under gdb: breaks at the same exit lines and `lines`, every local at each stop.
// gdb stops at the start of a line, so a closing brace that shares its line with code is moved
// to a line of its own in the host's copy of the source. `defines` go before the source.
// A line without code of its own in the host build (gcc folds some statements away even
// without optimisation) goes to *moved: gdb would stop at the next line instead; so does a line
// whose code is a lone nop.
bool host_stops(const std::string& dir, const std::string& src, const std::map<int, int>& exits,
                const std::set<int>& lines, const std::string& defines, std::vector<Stop>* stops,
                std::set<int>* moved, std::string* log) {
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
        << defines << "#include <stdio.h>\n#define main prog_main\n#include \"h.c\"\n"
        << "#undef main\nint main(void) { return prog_main(), 0; }\n";
    if (run("gcc -g -O0 -w -o " + q(dir + "/host") + " " + q(dir + "/host.c"), log) != 0)
        return false;
    std::ofstream(dir + "/dump.py") << kGdbDump;
    std::ofstream cmds(dir + "/gdb.cmd");
    cmds << "set pagination off\nsource " << dir << "/dump.py\n";
    std::set<int> all = lines;
    for (const auto& e : exits) all.insert(e.first);
    for (const int line : all)
        cmds << "break h.c:" << host_line[line] << "\ncommands\nsilent\npython dump(" << line
             << ")\ncontinue\nend\n";
    // the first instruction of each line, after its number
    for (const int line : lines)
        cmds << "echo ##" << line << "\\n\ninfo line h.c:" << host_line[line] << "\nx/i\n";
    cmds << "run\n";
    cmds.close();
    std::string text;
    if (run("gdb -batch -nx -x " + q(dir + "/gdb.cmd") + " " + q(dir + "/host"), &text) != 0) {
        *log += text;
        return false;
    }
    std::vector<int> numbered(all.begin(), all.end());
    std::istringstream in(text);
    std::string line;
    const std::regex placed("^Breakpoint (\\d+) at (0x[0-9a-f]+): .*, line (\\d+)\\.$");
    std::map<std::string, int> line_at;  // of the breaks gdb did not move
    std::map<int, std::string> moved_to;
    // gcc keeps a lone nop for a statement whose code folded into a jump to the next one: every
    // path through the join meets it, whether the statement ran or not
    const std::regex one_byte(
        "^Line \\d+ of .* starts at address (0x[0-9a-f]+) <.*> and ends at "
        "(0x[0-9a-f]+) <.*>\\.$");
    const std::regex nop("^ +0x[0-9a-f]+ <.*>:\\s+nop\\s*$");
    int looked_at = 0;
    bool one = false;
    while (std::getline(in, line)) {
        std::smatch m;
        if (line.rfind("##", 0) == 0) {
            looked_at = std::stoi(line.substr(2));
            one = false;
            continue;
        }
        if (looked_at != 0 && std::regex_match(line, m, one_byte)) {
            one = std::stoul(m[2].str(), nullptr, 16) == std::stoul(m[1].str(), nullptr, 16) + 1;
            continue;
        }
        if (looked_at != 0 && one && std::regex_match(line, nop)) {
            moved->insert(looked_at);
            looked_at = 0;
            continue;
        }
        if (std::regex_match(line, m, placed)) {
            const size_t n = std::stoul(m[1]) - 1;
            if (n >= numbered.size()) continue;
            if (host_line[numbered[n]] != std::stoi(m[3]))
                moved_to[numbered[n]] = m[2];
            else
                line_at[m[2]] = numbered[n];
        }
        if (line.rfind("~~", 0) != 0) continue;
        if (line[2] == '@') {
            stops->push_back(Stop{std::stoi(line.substr(3)), 0, {}, {}, {}, {}});
            continue;
        }
        const size_t eq = line.find('=');
        if (stops->empty() || eq == std::string::npos) continue;
        stops->back().values.emplace(line.substr(2, eq - 2), line.substr(eq + 1));
    }
    if (stops->empty()) *log += text;
    // gdb runs the commands of the first of two breaks at one address: a moved break's stops
    // belong to the line whose break it met
    for (const auto& [from, address] : moved_to) {
        moved->insert(from);
        const auto to = line_at.find(address);
        for (Stop& s : *stops)
            if (s.line == from && to != line_at.end()) s.line = to->second;
    }
    std::erase_if(*stops, [moved](const Stop& s) { return moved->count(s.line) != 0; });
    return !stops->empty();
}

// True when both texts are the same number (integers compared in the target's width).
bool same_value(const std::string& host, const std::string& target, int size) {
    if (host.empty() || !(std::isdigit(static_cast<unsigned char>(host[0])) || host[0] == '-'))
        return true;                            // an enumerator's name: not compared
    if (host.rfind("0x", 0) == 0) return true;  // an address
    if (host.find_first_of(".ena") != std::string::npos) {
        const double h = std::strtod(host.c_str(), nullptr),
                     t = std::strtod(target.c_str(), nullptr);
        return std::fabs(h - t) <= 1e-6 * std::fabs(h) + 1e-30 ||
               host.find("nan") != std::string::npos;
    }
    const long long h = std::strtoll(host.c_str(), nullptr, 10);
    const long long t = std::strtoll(target.c_str(), nullptr, 0);  // a character in hex too
    const unsigned long long mask = size >= 8 ? ~0ULL : (1ULL << (8 * size)) - 1;
    return ((static_cast<unsigned long long>(h) ^ static_cast<unsigned long long>(t)) & mask) == 0;
}

// Which values of a stop are compared: those `set(stop, path)` says the C rules fix there. When
// not `strict` a value is also left out when two RAM fills give different numbers (never set),
// and so are pointer targets (a pointer may point past its object at an exit).
using SetRule = std::function<bool(const Stop&, const std::string&)>;

// The target's stops (two RAM fills, `a` and `b`) against the host's; the problems as text.
// Arguments are evaluated in another order on the host: a stop is matched with any unused host
// stop at the same line whose values agree. Every line is stopped at as often on both.
std::string compare_stops(const std::vector<Stop>& a, const std::vector<Stop>& b,
                          const std::vector<Stop>& want, const SetRule& set, bool strict,
                          bool all_stops, int* compared) {
    std::string out;
    if (a.size() != b.size()) return "the two RAM fills stopped differently\n";
    std::vector<bool> used(want.size(), false);
    for (size_t i = 0; i < a.size(); ++i) {
        std::string closest;
        std::ptrdiff_t closest_problems = 0;
        bool matched = false;
        std::map<std::string, bool> is_set;  // the rule's answers at this stop
        const auto set_here = [&](const std::string& path) {
            const auto it = is_set.find(path);
            return it != is_set.end() ? it->second
                                      : is_set.emplace(path, set(a[i], path)).first->second;
        };
        for (size_t k = 0; k < want.size() && !matched; ++k) {
            if (used[k] || want[k].line != a[i].line) continue;
            std::string diff;
            int values = 0;
            for (const auto& [path, text] : want[k].values) {
                if (!set_here(path) || (!strict && path[0] == '*')) continue;
                // An inner dimension of an array the debugger shows as a pointer level (no
                // items below it) is left out.
                if (const size_t inner = path.find("]["); inner != std::string::npos) {
                    const auto row = a[i].kinds.find(path.substr(0, inner + 1));
                    if (row != a[i].kinds.end() && row->second != 'g') continue;
                }
                const auto kind = a[i].kinds.find(path);
                if (kind == a[i].kinds.end()) {
                    diff += "  " + path + " is not shown by the debugger\n";
                    continue;
                }
                // A pointer on the host is a pointer (to data or to a function) in the
                // debugger's types too.
                if (text.rfind("0x", 0) == 0 && kind->second != 'f' && kind->second != 'l')
                    diff += "  " + path + " is no pointer in the debugger\n";
                const auto it = a[i].values.find(path);
                if (it == a[i].values.end()) continue;
                // the number: a character pointer's target also shows the bytes behind it
                const auto number = [](const std::string& t) { return t.substr(0, t.find(' ')); };
                const auto other = b[i].values.find(path);
                if (other == b[i].values.end() || number(other->second) != number(it->second)) {
                    if (strict)
                        diff += "  " + path + " is " + it->second + " or " +
                                (other != b[i].values.end() ? other->second : "?") +
                                " by the RAM fill\n";
                    continue;
                }
                ++values;
                if (!same_value(text, it->second, a[i].sizes.at(path)))
                    diff += "  " + path + " is " + it->second + " in the debugger, " + text +
                            " on the host\n";
            }
            // a name the debugger shows is one the host sees at that line (an inner block's
            // local only inside it)
            std::set<std::string> host_names;
            for (const auto& v : want[k].values) host_names.insert(root_name(v.first));
            for (const auto& [path, kind] : a[i].kinds)
                if (is_top_name(path) && !host_names.count(path) && !a[i].statics.count(path))
                    diff += "  " + path + " is shown by the debugger out of its scope\n";
            const auto problems = std::count(diff.begin(), diff.end(), '\n');
            if (diff.empty()) {
                used[k] = matched = true;
                *compared += values;
            } else if (closest.empty() || problems < closest_problems) {
                closest = diff;
                closest_problems = problems;
            }
        }
        // against the host stop it is nearest to: the first one may be another call's
        if (!matched)
            out += "line " + std::to_string(a[i].line) + ", stop " + std::to_string(i) + ":\n" +
                   (closest.empty() ? "  no host stop left\n" : closest);
    }
    if (all_stops) {
        std::map<int, int> count;
        for (const Stop& s : a) ++count[s.line];
        for (const Stop& s : want) --count[s.line];
        for (const auto& [line, n] : count)
            if (n < 0)
                out += "line " + std::to_string(line) + ": " + std::to_string(-n) +
                       " stops fewer than on the host\n";
    }
    return out;
}

bool have_gdb() {
    std::string version;
    return run("gdb --version", &version) == 0;
}

// A program of the end-to-end table and the compiler options of its build.
struct ExitBuild {
    std::string program;
    std::string options;
};

std::string mode_label(const std::string& options) {
    if (options.empty()) return "plain";
    std::string s = options.substr(1);
    std::replace(s.begin(), s.end(), '-', '_');
    return s;
}
std::string exit_build_label(const ExitBuild& b) { return b.program + "_" + mode_label(b.options); }
std::string exit_build_name(const ::testing::TestParamInfo<ExitBuild>& info) {
    return exit_build_label(info.param);
}
void PrintTo(const ExitBuild& b, std::ostream* os) { *os << exit_build_label(b); }

std::vector<ExitBuild> e2e_programs() {
    std::vector<ExitBuild> out;
    for (const auto& e :
         fs::directory_iterator(std::string(KIT_SOURCE_DIR) + "/tests/runtime/fixtures/e2e"))
        if (e.path().extension() == ".c")
            for (const char* options : rttest::kCompilerModes)
                out.push_back({e.path().stem().string(), options});
    std::sort(out.begin(), out.end(), [](const ExitBuild& a, const ExitBuild& b) {
        return a.program != b.program ? a.program < b.program : a.options < b.options;
    });
    return out;
}

std::vector<std::string> source_lines(const std::string& text);
std::set<int> interior_lines(const std::vector<std::string>& src);
bool path_is_set(const std::vector<std::string>& src, const Stop& s, const std::string& path);

class TableLocals : public ::testing::TestWithParam<ExitBuild> {};

// Every parameter and local of every function of the end-to-end programs, read through the
// debugger at the function's exit and at statements inside its body (recursion, calls inside
// expressions, long arithmetic, frames with compiler temporaries, members, items, statics and
// inner blocks with a shadowed name among them), equals what gdb reads in the host build at the
// same line. Left out: at an exit values that differ between two RAM fills (never set), inside
// a body what no line before sets. Every compiler mode (-m-12x on an HCS12X derivative).
TEST_P(TableLocals, EqualTheHostAtExitsAndInsideBodies) {
    if (!have_gdb()) {
        GTEST_SKIP() << "gdb is not installed";
    }
    const std::string src =
        std::string(KIT_SOURCE_DIR) + "/tests/runtime/fixtures/e2e/" + GetParam().program + ".c";
    const std::string dir = kit::testing::fresh_dir("exit_" + exit_build_label(GetParam()));
    std::string log;
    fs::copy_file(src, dir + "/p.c");
    ASSERT_TRUE(build(dir, {dir + "/p.c"}, &log, GetParam().options)) << log;
    std::ifstream in(src);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> src_lines = source_lines(text.str());
    std::set<int> points;
    const std::map<int, int> exits = exit_points(dir, &points);
    std::set<int> lines = with_points(interior_lines(src_lines), points);
    std::vector<Stop> want;
    std::set<int> moved;
    ASSERT_TRUE(host_stops(dir, dir + "/p.c", exits, lines, "", &want, &moved, &log)) << log;
    for (const int l : moved) lines.erase(l);
    std::string error;
    const bool hcs12x = GetParam().options == "-m-12x";
    const std::vector<Stop> a = target_stops(dir, 0x00, hcs12x, lines, &error);
    ASSERT_EQ(error, "");
    const std::vector<Stop> b = target_stops(dir, 0xFF, hcs12x, lines, &error);
    ASSERT_EQ(error, "");
    ASSERT_FALSE(a.empty()) << "no function exit reached";
    int compared = 0;
    // inside a body only what a line before sets; at an exit what two RAM fills agree on
    const SetRule set = [&](const Stop& s, const std::string& path) {
        return exits.count(s.line) != 0 || path_is_set(src_lines, s, path);
    };
    EXPECT_EQ(compare_stops(a, b, want, set, false, a.size() < 400, &compared), "");
    RecordProperty("stops", static_cast<int>(a.size()));
    RecordProperty("values", compared);
}

INSTANTIATE_TEST_SUITE_P(Programs, TableLocals, ::testing::ValuesIn(e2e_programs()),
                         exit_build_name);

// ---- seeded random programs ------------------------------------------------------------------

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

std::vector<std::string> source_lines(const std::string& text) {
    std::vector<std::string> out{""};  // lines count from 1
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

size_t indent_of(const std::string& l) {
    const size_t n = l.find_first_not_of(' ');
    return n == std::string::npos ? l.size() : n;
}

std::string trimmed(const std::string& l) { return l.substr(indent_of(l)); }

// A statement line of a function body that runs code: an assignment, a step, a call or a
// declaration with an initialiser (a line of its own); a declaration without one is none.
bool is_simple_statement(const std::string& l) {
    const std::string t = trimmed(l);
    if (indent_of(l) == 0 || t.size() < 2 || t.back() != ';') return false;
    static const std::regex declaration("^[A-Za-z_]\\w* [A-Za-z_]\\w*(\\[|;|,)");
    if (std::regex_search(t, declaration)) return false;
    for (const char* head : {"return", "break", "}", "case", "default", "for", "while"})
        if (t.rfind(head, 0) == 0) return false;
    return t.find_first_of("=(") != std::string::npos || t.find("++") != std::string::npos ||
           t.find("--") != std::string::npos;
}

// The interior lines to stop at: the first statement of each loop body and every statement
// right after a statement of the same kind.
std::set<int> interior_lines(const std::vector<std::string>& src) {
    std::set<int> out;
    for (size_t n = 2; n < src.size(); ++n) {
        if (!is_simple_statement(src[n])) continue;
        const std::string prev = trimmed(src[n - 1]);
        const bool loop_head =
            prev.back() == '{' && (prev.rfind("for (", 0) == 0 || prev.rfind("while (", 0) == 0 ||
                                   prev.rfind("do {", 0) == 0);
        if (loop_head || is_simple_statement(src[n - 1])) out.insert(static_cast<int>(n));
    }
    return out;
}

std::string regex_escaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (std::strchr("[].*()+?^$|\\{}", c) != nullptr) out += '\\';
        out += c;
    }
    return out;
}

// The C rules fix the value of `path` at a stop when it is a parameter (or a part of one) or
// when a line before the stop in its function assigns exactly that path (a declaration with
// its initialiser, an assignment, a loop head) in a block the stop is still inside, and no
// goto may have jumped over that line. The name is the one of the last declaration the stop
// sees: at a declaration's own line its object is not set yet (its initialiser runs after the
// stop), and what was assigned to a name it shadows is another object's.
bool path_is_set(const std::vector<std::string>& src, const Stop& s, const std::string& path) {
    const auto f = static_cast<size_t>(s.function_line);
    const auto stop = static_cast<size_t>(s.line);
    if (f == 0 || f >= src.size() || stop >= src.size()) return false;
    const std::string root = root_name(path);
    auto still_inside = [&](size_t m) {
        for (size_t k = m + 1; k < stop; ++k)
            if (indent_of(src[k]) < indent_of(src[m])) return false;
        return true;
    };
    // the lines that name the root at all, for the searches below
    std::vector<size_t> naming;
    for (size_t m = f + 1; m <= stop; ++m)
        if (src[m].find(root) != std::string::npos) naming.push_back(m);
    static std::map<std::string, std::regex> declarations;  // of each name
    auto found = declarations.find(root);
    if (found == declarations.end())
        found = declarations
                    .emplace(root, std::regex("^\\s*(?!(?:return|else|goto|case|do)\\b)"
                                              "(?:(?:const|static|volatile|struct|union|enum|"
                                              "unsigned|signed)\\s+)*[A-Za-z_]\\w*\\s+\\**" +
                                              root + "\\s*[=;\\[,]"))
                    .first;
    const std::regex& declared = found->second;
    size_t from = 0;  // the line of the declaration the stop sees
    for (const size_t m : naming)
        if (std::regex_search(src[m], declared) && still_inside(m)) from = m;
    const std::string head = src[f].substr(0, src[f].find('{'));
    if (from == 0 && std::regex_search(head, std::regex("\\b" + root + "\\b"))) return true;
    const std::regex assigned("^\\s*(for \\(|[A-Za-z_]\\w* )?" + regex_escaped(path) +
                              " = |= " + regex_escaped(path) + " = ");
    // a goto before the assignment to a label between it and the stop may have skipped it
    static const std::regex label("^\\s*([A-Za-z_]\\w*):");
    auto jumped_over = [&](size_t m) {
        std::smatch l;
        for (size_t k = m + 1; k < stop; ++k) {
            if (!std::regex_search(src[k], l, label)) continue;
            const std::regex jump("\\bgoto " + l[1].str() + ";");
            for (size_t g = f + 1; g < m; ++g)
                if (std::regex_search(src[g], jump)) return true;
        }
        return false;
    };
    for (const size_t m : naming)
        if (m >= from && m < stop && std::regex_search(src[m], assigned) && !jumped_over(m) &&
            still_inside(m))
            return true;
    return false;
}

// The program with an inner block at the top of every loop body of a helper: a local l0 of
// the helper's l0 type, set from its first parameter, that shadows the outer one there.
std::string with_inner_blocks(const std::string& program) {
    static const std::regex declaration("^    ([a-z]+) l0 = ");
    static const std::regex loop_head("^( *)(for \\(.*\\) \\{|while \\(.*\\) \\{|do \\{)$");
    std::istringstream in(program);
    std::string out, line, type;
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!l.empty() && l[0] != ' ') type.clear();  // a function's head or end
        if (std::regex_search(l, m, declaration)) type = m[1];
        out += l + "\n";
        if (!type.empty() && std::regex_match(l, m, loop_head))
            out += m[1].str() + "    " + type + " l0 = (" + type + ")(p0);\n";
    }
    return out;
}

// One random program in every compiler mode against gdb; the problems as text.
std::string check_random_program(const std::string& dir, const std::string& program,
                                 int* stops_seen, int* compared) {
    std::ofstream(dir + "/p.c") << program;
    const std::vector<std::string> src = source_lines(program);
    std::set<int> lines = interior_lines(src);
    std::vector<Stop> want;
    std::set<int> moved;
    std::string out, log;
    for (const char* options : rttest::kCompilerModes) {
        const std::string mode = std::string("dorn12 ") + (*options ? options : "(plain)");
        log.clear();
        if (!build(dir, {dir + "/p.c"}, &log, options)) {
            out += mode + ": no build\n" + log;
            continue;
        }
        std::set<int> points;
        const std::map<int, int> exits = exit_points(dir, &points);
        if (want.empty()) lines = with_points(lines, points);
        if (want.empty() && !host_stops(dir, dir + "/p.c", exits, lines, "#define KIT_HOST 1\n",
                                        &want, &moved, &log))
            return out + "no host run:\n" + log;
        constexpr size_t kLimit = 3000;
        std::string error;
        const bool hcs12x = std::string(options) == "-m-12x";
        std::set<int> kept;
        std::set_difference(lines.begin(), lines.end(), moved.begin(), moved.end(),
                            std::inserter(kept, kept.end()));
        // a line this mode's code folded away (a jump to the next statement) has no stop
        const std::set<int> stop_lines = with_points(kept, points);
        std::vector<Stop> host = want;
        std::erase_if(
            host, [&](const Stop& s) { return !stop_lines.count(s.line) && !exits.count(s.line); });
        const std::vector<Stop> a = target_stops(dir, 0x00, hcs12x, stop_lines, &error, kLimit);
        const std::vector<Stop> b =
            error.empty() ? target_stops(dir, 0xFF, hcs12x, stop_lines, &error, kLimit) : a;
        if (!error.empty()) {
            out += mode + ": " + error + "\n";
            continue;
        }
        *stops_seen += static_cast<int>(a.size());
        const std::string diff = compare_stops(
            a, b, host,
            [&src](const Stop& s, const std::string& path) { return path_is_set(src, s, path); },
            true, a.size() < kLimit, compared);
        if (!diff.empty()) out += mode + ":\n" + diff;
    }
    return out;
}

constexpr int kRandomShards = 4;

class RandomLocals : public ::testing::TestWithParam<int> {};

// Seeded random programs (tests/runtime/random_c.h) in every compiler mode: at every function
// exit, at the first statement of every loop body and at statements after statements, every
// parameter and local the C rules fix there reads in the debugger as gdb reads it in the host
// build; an odd seed's program has an inner block with a shadowing local in every loop body of
// its helpers. KIT_SLD_RANDOM_SEEDS=n runs n seeds (default 4) from KIT_SLD_RANDOM_START (default
// 1), shared out over the shards; KIT_SLD_RANDOM_FILE=path runs that program (a reduced one)
// instead.
TEST_P(RandomLocals, EqualTheHostAtExitsAndInsideBodies) {
    if (!have_gdb()) {
        GTEST_SKIP() << "gdb is not installed";
    }
    const long count = env_number("KIT_SLD_RANDOM_SEEDS", 4);
    const long start = env_number("KIT_SLD_RANDOM_START", 1);
    const char* file = std::getenv("KIT_SLD_RANDOM_FILE");
    const bool one_file = file != nullptr && *file != '\0';
    const std::string dir =
        (fs::current_path() / "sld_work" / ("random_" + std::to_string(GetParam()))).string();
    int programs = 0, stops = 0, compared = 0, wrong = 0;
    for (long i = GetParam(); i < (one_file ? GetParam() + 1 : count); i += kRandomShards) {
        const auto seed = static_cast<uint32_t>(start + i);
        std::string program;
        if (one_file) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            program = text.str();
        } else {
            program = rttest::random_c_program(seed);
            if (seed % 2 != 0) program = with_inner_blocks(program);
        }
        fs::remove_all(dir);
        fs::create_directories(dir);
        ++programs;
        const std::string diff = check_random_program(dir, program, &stops, &compared);
        if (diff.empty()) continue;
        ++wrong;
        ADD_FAILURE() << "seed " << seed << ":\n"
                      << diff << "replay: KIT_SLD_RANDOM_START=" << seed
                      << " KIT_SLD_RANDOM_SEEDS=1\n"
                      << program;
    }
    std::printf("random locals shard %d: %d programs, %d stops, %d values, %d wrong\n", GetParam(),
                programs, stops, compared, wrong);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomLocals, ::testing::Range(0, kRandomShards));

// ---- steps and values of a lab program against gdb --------------------------------------------

// A user's commands: "break @marker", "run", "next", "step", "out", "print NAME"; "into" is a step
// into a call, after which sld (stopped at the callee's opening line) is given one "next" more
// to reach the line where gdb stops after the prologue.
struct StepScript {
    const char* name;
    std::vector<std::string> commands;
};

// What each command shows: "line N" after a stop, "NAME = VALUE" after a print.
std::vector<std::string> sld_shows(const std::string& load, const std::string& src,
                                   const std::vector<std::string>& commands, std::string* err) {
    const std::map<std::string, int> at = markers(src);
    std::vector<std::string> args = {load};
    bool started = false;
    for (const std::string& c : commands) {
        if (c.rfind("break @", 0) == 0) {
            args.insert(args.end(), {"break", "steps.c:" + std::to_string(at.at(c.substr(7)))});
        } else if (c.rfind("print ", 0) == 0) {
            args.insert(args.end(), {"print", c.substr(6)});
        } else if (c == "into") {
            args.insert(args.end(), {"step", "next"});
        } else {
            if (c == "run" && !started) args.push_back("run");  // the stop at main
            started = started || c == "run";
            args.push_back(c);
        }
    }
    kit::StringSink o, e;
    sld::sld_driver(args, o, e);
    *err = e.text();
    // the stops the script's commands make; "into" makes two, of which the first goes
    std::set<size_t> dropped;
    size_t stops = 0;
    for (const std::string& c : commands) {
        if (c == "into") dropped.insert(stops++);
        if (c == "run" || c == "next" || c == "step" || c == "out" || c == "into") ++stops;
    }
    std::vector<std::string> shows;
    std::istringstream in(o.text());
    bool main_stop = true;  // the first run's stop at main
    size_t stop = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("at steps.c:", 0) != 0) {
            shows.push_back(line);
        } else if (main_stop) {
            main_stop = false;
        } else if (dropped.count(stop++) == 0) {
            shows.push_back("line " + line.substr(11));
        }
    }
    return shows;
}

std::vector<std::string> gdb_shows(const std::string& host, const std::string& src,
                                   const std::vector<std::string>& commands, std::string* log) {
    const std::map<std::string, int> at = markers(src);
    std::ofstream cmds(host + ".cmd");
    cmds << "set pagination off\nset print pretty off\n";
    bool started = false;
    for (const std::string& c : commands) {
        if (c.rfind("break @", 0) == 0) {
            cmds << "break steps.c:" << at.at(c.substr(7)) << "\n";
            continue;
        }
        if (c == "run")
            cmds << (started ? "continue" : "run") << "\n";
        else if (c == "out")
            cmds << "finish\n";
        else if (c == "into")
            cmds << "step\n";
        else
            cmds << c << "\n";
        started = started || c == "run";
        cmds << "echo @@" << (c.rfind("print ", 0) == 0 ? c.substr(6) : "") << "\\n\n";
    }
    cmds.close();
    std::string text;
    run("gdb -batch -nx -x " + q(host + ".cmd") + " " + q(host) + " 2>&1", &text);
    std::vector<std::string> shows;
    std::istringstream in(text);
    std::string line, stop, value;
    const std::regex line_re("^(\\d+)\\t.*"), value_re("^\\$\\d+ = (.*)$");
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, line_re)) stop = m[1];
        if (std::regex_match(line, m, value_re)) value = m[1];
        if (line.rfind("@@", 0) != 0) continue;
        if (line.size() > 2) {
            // gdb writes "{x = 5, y = 6}", the debugger "{x=5, y=6}"
            shows.push_back(line.substr(2) + " = " +
                            std::regex_replace(value, std::regex("(\\w) = "), "$1="));
        } else {
            shows.push_back("line " + stop);
        }
        value.clear();
    }
    if (shows.empty()) *log = text;
    return shows;
}

// Steps under breakpoints on loop heads, Step Out and Step Over in a recursion, breakpoints on
// declarations with initialisers and on one of two returns, steps through a do loop and a for
// head over three lines, and the values of 2-D arrays, an indexed pointer parameter, an array, a
// structure behind a pointer and floats: every stop's line and every printed value through sld's
// commands equals gdb's on the host build.
TEST(Steps, LinesAndValuesEqualGdb) {
    if (!have_gdb()) {
        GTEST_SKIP() << "gdb is not installed";
    }
    const std::string src = std::string(KIT_FIXTURES) + "/steps.c";
    const std::string dir = kit::testing::fresh_dir("steps");
    std::string log;
    ASSERT_TRUE(build(dir, {src}, &log)) << log;
    ASSERT_EQ(run("gcc -g -O0 -w -o " + q(dir + "/host") + " " + q(src), &log), 0) << log;
    const StepScript scripts[] = {
        {"over a loop head with a breakpoint",
         {"break @for_one", "run", "next", "next", "next", "next", "print i", "next"}},
        {"over a loop with a body of lines",
         {"break @for_two", "run", "next", "next", "next", "next", "next", "next", "next",
          "print i"}},
        {"out of a recursion",
         {"break @fact_seven", "run", "print n", "out", "print n", "next", "next", "print n", "out",
          "print n"}},
        {"over a recursive call",
         {"break @fact_seven", "run", "next", "next", "next", "print n", "out", "print n"}},
        {"out of a callee", {"break @ret_r", "run", "print x", "print r", "out", "next"}},
        // Over at a closing brace stops in the caller right after the call, gdb at the next
        // line's start: out from there instead
        {"an initialiser's line",
         {"break @work_init", "run", "print x", "next", "next", "next", "out", "next", "run",
          "print x"}},
        {"into a call on an initialiser's line",
         {"break @main_v", "run", "into", "next", "print r", "out", "next", "print v"}},
        {"values",
         {"break @main_fv", "run", "print grid[2]", "print grid[2][3]", "print grid", "print data",
          "print *ps", "print pts[1]", "print fv", "next", "print fv"}},
        {"a do loop whose body declares a local, a for head over three lines",
         {"break @do_before",
          "run",
          "next",
          "next",
          "next",
          "next",
          "next",
          "next",
          "next",
          "next",
          "next",
          "print l0",
          "print p0",
          "next",
          "next",
          "print l0",
          "next",
          "next",
          "next",
          "next",
          "next",
          "next",
          "next",
          "next",
          "next",
          "next",
          "print p0"}},
        {"a pointer parameter",
         {"break @sum_ret", "run", "print a[3]", "print *a", "print a[0]", "print s"}},
    };
    for (const StepScript& script : scripts) {
        std::string err, gdb_log;
        const std::vector<std::string> mine =
            sld_shows(dir + "/prog.s19", src, script.commands, &err);
        const std::vector<std::string> gdbs =
            gdb_shows(dir + "/host", src, script.commands, &gdb_log);
        EXPECT_EQ(err, "") << script.name;
        EXPECT_FALSE(gdbs.empty()) << gdb_log;
        EXPECT_EQ(mine, gdbs) << script.name;
    }
}

}  // namespace

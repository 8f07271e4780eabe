/*
 * Runs one debugging session from a list of words: options first, then the load file, then
 * commands carried out from left to right on a simulated chip. run_session checks the words and
 * files, builds the simulator, the target and the debugger in that order, and then loops over the
 * commands. A run or step is requested from the debugger and carried out by pumping the target,
 * whose stop callback informs the debugger before the new position is printed. Printing a value
 * goes through lookup, which walks the debugger's tree of watches along the text of the
 * expression. Results go to `out` and complaints to `err`, so a script can read them apart.
 */
#include "sld/driver.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "platform/wirebox/library.h"
#include "sld/sim_target.h"
#include "sld/sld.h"
#include "sld/watch.h"
#include "util/input_file.h"

namespace sld {

namespace {

// Turns the debugger's message boxes into lines on the error sink, so nothing waits for a click
// and the results on `out` stay unmixed. It keeps a reference, so the sink must outlive it.
class StreamHost final : public Host {
  public:
    explicit StreamHost(kit::MessageSink& err) : err_(err) {}
    void ide_warning_box(const std::string& t) override { err_.printf("%s\n", t.c_str()); }
    void ide_error_box(const std::string& t) override { err_.printf("%s\n", t.c_str()); }
    void ide_message_box(const std::string& t, const std::string& c) override {
        err_.printf("%s: %s\n", c.c_str(), t.c_str());
    }

  private:
    kit::MessageSink& err_;
};

// A node opened for its members, items or target; false when it has none.
bool open(WatchModel& w, SldWatch& n) { return n.expanded || w.sld_watch_expand(n) != 0; }

// Answers the first member with the name, or null. The vector keeps ownership, so the pointer is
// good while the parent node keeps its members.
SldWatch* member_of(const std::vector<std::unique_ptr<SldWatch>>& members, const std::string& m) {
    for (const auto& x : members)
        if (x->name == m) return x.get();
    return nullptr;
}

// The watch for a name followed by any chain of ".member", "->member" and "[i]", or for "*"
// before such a chain (a local, an external or "module:static"); null when there is none. An
// item of a pointer (`p[i]`) is made for the lookup and kept in `made`.
SldWatch* lookup(Debugger& d, const std::string& text,
                 std::vector<std::unique_ptr<SldWatch>>& made) {
    WatchModel& w = d.watches();
    // The star is noted here and applied after the chain, so "*a.b" means what a.b points to, not
    // member b of *a.
    const bool deref = !text.empty() && text[0] == '*';
    size_t i = deref ? 1 : 0;
    // A colon does not end the name, so "module:static" stays in one piece. For "p->m[2]" name_end
    // is 1 and the base is "p"; without a chain name_end is npos and substr takes the rest.
    const size_t name_end = text.find_first_of(".-[", i);
    const std::string base = text.substr(i, name_end - i);
    i = name_end == std::string::npos ? text.size() : name_end;
    SldWatch* e = nullptr;
    // There is no break, so the last local watch with this name wins. Locals are tried before the
    // existing watches and globals, and therefore hide a global of the same name.
    for (SldWatch* l : w.local_watches())
        if (l->name == base) e = l;
    if (e == nullptr) e = w.find(base);
    // The global is looked up first, so that a misspelt name does not reach sld_watch_add_global.
    if (e == nullptr && d.sld_find_global(base) != nullptr) e = w.sld_watch_add_global(base);
    // Each round uses up one link of the chain and moves `e` to the node it names. A link that
    // finds nothing sets `e` to null, which ends the loop and becomes the answer.
    while (e != nullptr && i < text.size()) {
        const bool arrow = text.compare(i, 2, "->") == 0;
        if (arrow || text[i] == '.') {
            i += arrow ? 2 : 1;
            const size_t end = std::min(text.find_first_of(".-[", i), text.size());
            const std::string m = text.substr(i, end - i);
            i = end;
            if (!open(w, *e)) return nullptr;
            if (arrow) {
                // An arrow takes two openings: the pointer itself, done above, to get its target
                // node, and then the target, to get the members searched here.
                SldWatch* target = e->pointer_child.get();
                e = target != nullptr && open(w, *target) ? member_of(target->members, m) : nullptr;
            } else {
                e = member_of(e->members, m);
            }
        } else if (text[i] == '[') {
            const size_t close = text.find(']', i);
            if (close == std::string::npos) return nullptr;
            const int item = std::atoi(text.c_str() + i + 1);
            i = close + 1;
            // A pointer has no known length, so its item is made on demand with no range check.
            // `made` owns the node; growing the vector moves the owners but not the nodes, so
            // earlier pointers stay good.
            if (e->node_kind == 'f') {
                made.push_back(w.sld_watch_pointer_item(*e, item));
                e = made.back().get();
                continue;
            }
            if (!open(w, *e)) return nullptr;
            // An array has a fixed list of items, so an index outside it gives null instead of
            // reading past the end.
            e = item >= 0 && item < static_cast<int>(e->items.size())
                    ? e->items[static_cast<size_t>(item)].get()
                    : nullptr;
        } else {
            return nullptr;
        }
    }
    if (e == nullptr || !deref) return e;
    return open(w, *e) ? e->pointer_child.get() : nullptr;
}

constexpr const char* kUsageHead =
    "Usage: sld [--derivative NAME] [--] PROGRAM.s19 [COMMAND]...\n"
    "       sld --setup FILE.hc12sim [--] PROGRAM.s19 [COMMAND]...\n"
    "       sld --help\n"
    "Debugs a load file built with debug information (-g) in the simulator, running the\n"
    "commands in their order:\n"
    "  break FILE:LINE  a breakpoint on a line that has code (FILE as in the program: p.c)\n"
    "  run              runs to the next breakpoint (the first run stops at main)\n"
    "  next             steps to the next line, over calls\n"
    "  step             steps to the next line, into calls\n"
    "  out              runs until the function has returned to its caller\n"
    "  where            the stop, then the calls, \"#0 FUNCTION at FILE:LINE\" innermost first\n"
    "  locals           the function's parameters and locals, \"NAME = VALUE\" each\n"
    "  print EXPR       \"EXPR = VALUE\"; EXPR is a local, a parameter, a global or\n"
    "                   MODULE:STATIC, then any chain of .MEMBER, ->MEMBER and [INDEX], or\n"
    "                   *EXPR; a structure, union or array shows its contents in braces,\n"
    "                   a float the shortest form that reads back the same (-21.25)\n"
    "Every run and step prints \"at FILE:LINE\" (\"at 0xADDRESS\" outside the source); what\n"
    "the program sent on SCI 0 (putchar, puts) comes on the standard output before it.\n"
    "  --setup FILE       a target descriptor: its chip (and with it the family) and its\n"
    "                     devices; the kit's xdp512_ports.hc12sim is an HCS12X\n"
    "  --derivative NAME  the simulated chip and with it the family: MC9S12DG256 (HCS12) by\n"
    "                     default; a program built with -m-12x needs an HCS12X such as\n"
    "                     MC9S12XDP512\n"
    "Exit status 1 when a command fails, a print finds no value (the commands after it still\n"
    "run) or the program does not stop within ";

// The help text breaks off just before the number, so the limit shown comes from kRunLimit itself:
// "within 10000000 instructions; else 0."
std::string usage() { return kUsageHead + std::to_string(kRunLimit) + " instructions; else 0.\n"; }

// Expects the words after the program's own name. It answers 1 at once for a bad option, file or
// command, while a print without a value is remembered and the session goes on.
int run_session(const std::vector<std::string>& all, kit::MessageSink& out, kit::MessageSink& err) {
    std::vector<std::string> args = all;
    std::string derivative, setup;
    // Options are taken in pairs from the front until another word comes up; a repeated option
    // replaces the earlier value. With "--derivative X p.s19 run" the list left over is "p.s19
    // run".
    while (!args.empty() && (args[0] == "--derivative" || args[0] == "--setup")) {
        const bool chip = args[0] == "--derivative";
        if (args.size() < 2) {
            err.printf("sld: %s needs a %s\n%s", args[0].c_str(), chip ? "name" : "file",
                       usage().c_str());
            return 1;
        }
        (chip ? derivative : setup) = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        err.print(usage());
        return 1;
    }
    if (args[0] == "--") {  // the end of the options: a program name may begin with '-'
        args.erase(args.begin());
        if (args.empty()) {
            err.print(usage());
            return 1;
        }
    } else if (args[0] == "--help" || args[0] == "-h") {
        out.print(usage());
        return 0;
    } else if (!args[0].empty() && args[0][0] == '-') {
        err.printf("sld: unknown option '%s'\n%s", args[0].c_str(), usage().c_str());
        return 1;
    }
    // Both options choose the chip, so giving both is refused rather than letting one silently
    // win.
    if (!setup.empty() && !derivative.empty()) {
        err.print("sld: --setup names the chip; give no --derivative with it\n");
        return 1;
    }
    // Both files are opened and closed again before anything is built, so a missing file is
    // reported with the system's reason. An empty name, as when no setup was given, is skipped.
    for (const std::string* file : {&setup, &args[0]}) {
        int error = 0;
        if (file->empty()) continue;
        if (FILE* f = kit::open_input(*file, &error)) {
            std::fclose(f);
        } else {
            err.printf("sld: can't open '%s': %s\n", file->c_str(),
                       kit::input_error_text(error).c_str());
            return 1;
        }
    }
    // From here on objects are built from those declared before them and destroyed in reverse
    // order, so keep the order of the declarations.
    wbox::Library box;
    kit::StringSink sim_out;
    sim::Cpu12Target cpu(box, sim_out, err);
    if (!setup.empty()) cpu.descriptor.sim_descriptor_load(setup.c_str());
    if (!derivative.empty() && !cpu.select_derivative(derivative.c_str())) {
        err.printf("sld: unknown derivative '%s'\n", derivative.c_str());
        return 1;
    }
    // no monitor is loaded: a reset leaves SCI 0 off until the program sets it up
    cpu.sim.bus().sim_set_preload_monitor(false);
    // SCI 0 talks to a console whose screen goes to the standard output; a stop's line
    // starts a line of its own (a setup may have its own console there)
    int sci0 = cpu.connect_device(wbox::kConsole, sim::kSci0);
    // When no new console could be connected, the device already linked to SCI 0 is used. The loop
    // ends at the first link that is not negative.
    for (int i = 0; sci0 < 0 && i < cpu.sim.peripheral_count(); ++i)
        if (cpu.sim.peripheral(i).kind == sim::kSci0) sci0 = cpu.sim.peripheral(i).link;
    const auto* console = box.device_as<wbox::Console>(sci0);
    // Counts the screen characters already printed. If the screen holds "ab\n" at one stop and
    // "ab\ncd" at the next, `shown` goes from 3 to 5 and the second stop prints "cd". The line end
    // added after it is not part of the screen and is not counted.
    size_t shown = 0;
    auto flush_console = [&] {
        // Returning when there is nothing new also keeps text.back() below from being used on an
        // empty view.
        if (console == nullptr || console->screen().size() <= shown) return;
        const std::string_view text = std::string_view(console->screen()).substr(shown);
        out.print(text);
        if (text.back() != '\n') out.print("\n");
        shown = console->screen().size();
    };
    SimTarget target(cpu);
    StreamHost host(err);
    Debugger d(target.layer(), host);
    // Must be set before the first pump: this is how a stop reaches the debugger, whose module and
    // point `where` then reads.
    target.set_on_stopped([&] { d.sld_on_target_stopped(); });
    if (d.sld_prepare_program(args[0]) != 1 || d.sld_start_session(args[0]) != 1) {
        err.printf("sld: '%s' has no debug information the debugger can use\n", args[0].c_str());
        return 1;
    }
    auto where = [&] {
        // The program's output is printed first, so that it stands before the line of the stop it
        // led to.
        flush_console();
        const SldModule* m = d.sld_exec_module();
        const SldExecPoint* p = d.exec_point();
        if (m != nullptr && p != nullptr)
            out.printf("at %s:%d\n", m->file_name.c_str(), p->line);
        else
            out.printf("at 0x%X\n", target.layer().ide_target_get_pc());
    };
    bool failed = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& c = args[i];
        // A "break" or "print" as the last word has no operand, matches no branch below and ends
        // as an unknown command.
        const bool has_arg = i + 1 < args.size();
        if (c == "run" || c == "next" || c == "step" || c == "out") {
            d.sld_step(c == "run"    ? kStepRun
                       : c == "next" ? kStepOver
                       : c == "step" ? kStepInto
                                     : kStepOut);
            // sld_step sets the kind of run and pump carries it out. The limit is counted afresh
            // for each command, not over the session.
            if (!target.pump(kRunLimit)) {
                // Shows what the program sent before the limit ran out, which would otherwise be
                // lost with the session.
                flush_console();
                err.printf("sld: the program did not stop within %llu instructions\n",
                           static_cast<unsigned long long>(kRunLimit));
                return 1;
            }
            where();
        } else if (c == "where") {
            where();
            int n = 0;
            for (const SldFrame& f : d.sld_call_chain())
                out.printf("#%d %s at %s:%d\n", n++,
                           (f.function->has_cname ? f.function->cname : f.function->label).c_str(),
                           f.module->file_name.c_str(), f.line);
        } else if (c == "break" && has_arg) {
            const std::string& at = args[++i];
            // The last colon separates the line number, so a path with a colon of its own stays
            // whole: "C:\p.c:12" gives "C:\p.c" and 12.
            const size_t colon = at.rfind(':');
            const SldModule* m = colon == std::string::npos
                                     ? nullptr
                                     : d.sld_find_module_by_file(at.substr(0, colon));
            if (m == nullptr) {
                err.printf("sld: no module for '%s'\n", at.c_str());
                return 1;
            }
            const int line = std::atoi(at.c_str() + colon + 1);
            // The line must match an execution point of the module; a comment or blank line has
            // none, and is refused here instead of becoming a breakpoint.
            bool code = false;
            for (const auto& p : m->points) code = code || p->line == line;
            if (!code) {
                err.printf("sld: no code at '%s'\n", at.c_str());
                return 1;
            }
            d.sld_add_user_break(m, line, 0);
        } else if (c == "locals") {
            // Reads the values again for the present stop before they are listed; print does the
            // same.
            d.sld_refresh_views();
            for (const SldWatch* l : d.watches().local_watches())
                out.printf("%s = %s\n", l->name.c_str(), l->value_text.c_str());
        } else if (c == "print" && has_arg) {
            d.sld_refresh_views();
            const std::string& name = args[++i];
            // Must live until the value is printed, since `w` may point to an item it owns.
            std::vector<std::unique_ptr<SldWatch>> made;
            SldWatch* w = lookup(d, name, made);
            // the commands after a name without a value still run
            if (w == nullptr) {
                err.printf("sld: no value for '%s'\n", name.c_str());
                failed = true;
                continue;
            }
            // a structure, union or array by its contents
            out.printf("%s = %s\n", name.c_str(),
                       w->is_aggregate() ? d.watches().sld_watch_braces_text(*w).c_str()
                                         : w->value_text.c_str());
        } else {
            err.printf("sld: unknown command '%s'\n", c.c_str());
            return 1;
        }
    }
    return failed ? 1 : 0;
}

}  // namespace

int sld_driver(const std::vector<std::string>& all, kit::MessageSink& out, kit::MessageSink& err) {
    try {
        return run_session(all, out, err);
    } catch (const std::bad_alloc&) {
        err.print("sld: Memory exhausted\n");
        return 1;
    }
}

}  // namespace sld

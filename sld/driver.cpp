#include "sld/driver.h"

#include "platform/wirebox/library.h"
#include "sld/sim_target.h"
#include "sld/sld.h"
#include "sld/watch.h"
#include "util/input_file.h"

namespace sld {

namespace {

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

// The watch for "x", "s.m", "a[2]" or "*p"; null when there is none.
const SldWatch* lookup(Debugger& d, const std::string& text) {
    WatchModel& w = d.watches();
    std::string base = text, member;
    int item = -1;
    const bool deref = !base.empty() && base[0] == '*';
    if (deref) base.erase(0, 1);
    if (const size_t dot = base.find('.'); dot != std::string::npos) {
        member = base.substr(dot + 1);
        base.resize(dot);
    }
    if (const size_t br = base.find('['); br != std::string::npos) {
        item = std::atoi(base.c_str() + br + 1);
        base.resize(br);
    }
    SldWatch* e = nullptr;
    for (SldWatch* l : w.local_watches())
        if (l->name == base) e = l;
    if (e == nullptr) e = w.find(base);
    if (e == nullptr && d.sld_find_global(base) != nullptr) e = w.sld_watch_add_global(base);
    if (e == nullptr) return nullptr;
    if ((deref || !member.empty() || item >= 0) && !e->expanded && w.sld_watch_expand(*e) == 0)
        return nullptr;
    if (deref) return e->pointer_child.get();
    if (!member.empty()) {
        for (const auto& m : e->members)
            if (m->name == member) return m.get();
        return nullptr;
    }
    if (item >= 0)
        return item < static_cast<int>(e->items.size()) ? e->items[static_cast<size_t>(item)].get()
                                                        : nullptr;
    return e;
}

}  // namespace

int sld_driver(const std::vector<std::string>& args, kit::MessageSink& out, kit::MessageSink& err) {
    if (args.empty()) {
        err.print(
            "Usage: sld PROGRAM.s19 [break FILE:LINE | run | next | step | out | where | "
            "locals | print NAME]...\n");
        return 1;
    }
    int error = 0;
    if (FILE* f = kit::open_input(args[0], &error)) {
        std::fclose(f);
    } else {
        err.printf("sld: can't open '%s': %s\n", args[0].c_str(),
                   kit::input_error_text(error).c_str());
        return 1;
    }
    wbox::Library box;
    kit::StringSink sim_out;
    sim::Cpu12Target cpu(box, sim_out, err);
    SimTarget target(cpu);
    StreamHost host(err);
    Debugger d(target, host);
    target.set_on_stopped([&] { d.sld_on_target_stopped(); });
    if (d.sld_prepare_program(args[0]) != 1 || d.sld_start_session(args[0]) != 1) {
        err.printf("sld: '%s' has no debug information the debugger can use\n", args[0].c_str());
        return 1;
    }
    auto where = [&] {
        const SldModule* m = d.sld_exec_module();
        const SldExecPoint* p = d.exec_point();
        if (m != nullptr && p != nullptr)
            out.printf("at %s:%d\n", m->file_name.c_str(), p->line);
        else
            out.printf("at 0x%X\n", target.ide_target_get_pc());
    };
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& c = args[i];
        const bool has_arg = i + 1 < args.size();
        if (c == "run" || c == "next" || c == "step" || c == "out") {
            d.sld_step(c == "run"    ? kStepRun
                       : c == "next" ? kStepOver
                       : c == "step" ? kStepInto
                                     : kStepOut);
            if (!target.pump(kRunLimit)) {
                err.printf("sld: the program did not stop within %llu instructions\n",
                           static_cast<unsigned long long>(kRunLimit));
                return 1;
            }
            where();
        } else if (c == "where") {
            where();
        } else if (c == "break" && has_arg) {
            const std::string& at = args[++i];
            const size_t colon = at.rfind(':');
            const SldModule* m = colon == std::string::npos
                                     ? nullptr
                                     : d.sld_find_module_by_file(at.substr(0, colon));
            if (m == nullptr) {
                err.printf("sld: no module for '%s'\n", at.c_str());
                return 1;
            }
            d.sld_add_user_break(m, std::atoi(at.c_str() + colon + 1), 0);
        } else if (c == "locals") {
            d.sld_refresh_views();
            for (const SldWatch* l : d.watches().local_watches())
                out.printf("%s = %s\n", l->name.c_str(), l->value_text.c_str());
        } else if (c == "print" && has_arg) {
            d.sld_refresh_views();
            const std::string& name = args[++i];
            const SldWatch* w = lookup(d, name);
            if (w == nullptr) {
                err.printf("sld: no value for '%s'\n", name.c_str());
                return 1;
            }
            out.printf("%s = %s\n", name.c_str(), w->value_text.c_str());
        } else {
            err.printf("sld: unknown command '%s'\n", c.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace sld

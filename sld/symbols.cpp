/*
 * Holds the symbol tables of the debugged program and uses them to turn the target's PC and stack
 * into functions, visible locals, frame bases and a call chain. The tables are filled in order: a
 * module first, then its functions with start and end, and only then exit points, C names and the
 * locals that are looked up by C name. The stack queries share one path, in which the call chain
 * asks frame_base_at for each frame and that reads the instructions from the start of the current
 * statement. Symbols are owned by their modules and referred to elsewhere by raw pointers, which
 * sld_free_symbols makes invalid. The display setters notify listeners only on a real change.
 */
#include <algorithm>
#include <cstdio>

#include "sld/sld.h"
#include "sld/watch.h"
#include "util/input_file.h"
#include "util/path.h"
#include "util/sink.h"

namespace sld {

// Lets the type table report through the host's output window without knowing about Host.
class Debugger::OutSink final : public kit::MessageSink {
  public:
    explicit OutSink(Host& h) : host_(h) {}
    void print(std::string_view text) override { host_.ide_output_print(std::string(text)); }

  private:
    Host& host_;
};

// Members are built in the order of their declaration, not of this list: out_ has to stay declared
// before types_, which takes a reference to it. Those declared after watches_, such as modules_,
// do not exist yet while the WatchModel is constructed.
Debugger::Debugger(Target& target, Host& host)
    : target_(&target),
      host_(&host),
      out_(std::make_unique<OutSink>(host)),
      types_(*out_),
      watches_(std::make_unique<WatchModel>(*this)) {}

// Defined here because OutSink and WatchModel are incomplete types in the header, where their
// unique_ptr members could not be destroyed.
Debugger::~Debugger() = default;

void Debugger::remove_listener(DebuggerListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// Walks the live list, so a listener must not add or remove listeners from inside its callback.
void Debugger::notify(void (DebuggerListener::*what)()) {
    for (DebuggerListener* l : listeners_) (l->*what)();
}

// Returns null for an empty name or one already present, as every later lookup goes by name. The
// returned pointer survives further additions, because the vector moves only the unique_ptr and
// not the module.
SldModule* Debugger::sld_add_module(const std::string& name, const std::string& path,
                                    char language) {
    if (name.empty() || sld_find_module(name) != nullptr) return nullptr;
    auto m = std::make_unique<SldModule>();
    m->name = name;
    m->language = language;
    if (!path.empty() && path[0] == '.') {
        const std::string dir = host_->ide_start_dir();
        // A path starting with a dot is taken relative to the host's start directory. With /work
        // as that directory, ./a.c becomes /work/a.c and ../a.c becomes /work/../a.c.
        m->source_path =
            path.size() > 1 && path[1] == '.' ? dir + "/" + path : dir + path.substr(1);
    } else {
        m->source_path = path;
    }
    m->file_name = kit::path_file_part(m->source_path.c_str());
    modules_.push_back(std::move(m));
    return modules_.back().get();
}

// Called once for a function's start and once for its end; the two records meet through the label,
// in either order. An unknown module is ignored.
void Debugger::sld_add_function(const std::string& module, const std::string& label,
                                uint32_t address, int line, bool end) {
    SldModule* m = sld_find_module(module);
    if (m == nullptr) return;
    if (!end) {
        // The bounds start as an empty range (low 0xFFFFFF, high 0) and only widen. Functions at
        // 0x4000-0x4020 and 0x4030-0x4050 give 0x4000-0x4050, so the gap between them counts as
        // debugged code too.
        code_low_ = std::min(code_low_, address);
    } else {
        code_high_ = std::max(code_high_, address);
    }
    SldFunction* f = nullptr;
    for (auto& fn : m->functions)
        if (fn->label == label) {
            f = fn.get();
            break;
        }
    if (f == nullptr) {
        m->functions.push_back(std::make_unique<SldFunction>());
        f = m->functions.back().get();
        f->label = label;
    }
    if (!end) {
        f->start_address = address;
        f->start_line = line;
    } else {
        f->end_address = address;
        f->end_line = line;
    }
}

void Debugger::sld_add_exec_point(const std::string& module, int line, int column,
                                  uint32_t address) {
    SldModule* m = sld_find_module(module);
    if (m == nullptr) {
        print(kit::format("SLD: Failed  insert execution point at %X (%d,%d) in %s\n", address,
                          line, column, module.c_str()));
        return;
    }
    // The column plays no part here: a second point with the same address and line is dropped even
    // if its column differs.
    for (const auto& p : m->points)
        if (p->address == address && p->line == line) return;
    auto p = std::make_unique<SldExecPoint>();
    p->line = line;
    p->column = column;
    p->address = address;
    // The index is the point's place in the module's list, so points may only be appended.
    p->index = static_cast<int>(m->points.size());
    m->points.push_back(std::move(p));
}

void Debugger::sld_add_exit_point(const std::string& module, int line, int column,
                                  uint32_t address) {
    SldModule* m = sld_find_module(module);
    if (m == nullptr) return;
    // The exit must lie strictly inside a function, so both ends of the function have to be
    // recorded before. The address also becomes an execution point, which lets the PC be located
    // there; an address outside all functions is ignored.
    for (auto& f : m->functions)
        if (f->start_address < address && address < f->end_address) {
            f->exit_address = address;
            f->exit_line = line;
            sld_add_exec_point(module, line, column, address);
            return;
        }
}

// Ties the source name to the function's label. sld_add_local finds its function by this name and
// ignores functions without one, so the name must come before the locals.
void Debugger::sld_set_function_cname(const std::string& module, const std::string& cname,
                                      const std::string& label) {
    SldModule* m = sld_find_module(module);
    if (m == nullptr) return;
    for (auto& f : m->functions)
        if (f->label == label) {
            f->cname = cname;
            f->has_cname = true;
            return;
        }
}

void Debugger::sld_add_local(const std::string& module, const std::string& fcname,
                             const std::string& name, int frame_offset,
                             const std::string& type_text, int scope_first, int scope_last) {
    SldModule* m = sld_find_module(module);
    if (m == nullptr) return;
    for (auto& f : m->functions)
        if (f->has_cname && f->cname == fcname) {
            SldLocal l;
            l.function = f.get();
            l.name = name;
            l.frame_offset = frame_offset;
            l.type_id = types_.sld_type_id(type_text);
            // A scope_last of 0 means visible in the whole function. One scoped local is enough to
            // set has_scopes, which makes sld_current_locals filter by line.
            if (scope_last > 0) {
                l.scope_first = scope_first;
                l.scope_last = scope_last;
                f->has_scopes = true;
            }
            f->locals.push_back(std::move(l));
            return;
        }
}

// Neither the module nor a duplicate name is checked; sld_find_global returns the first match in
// the order of adding.
void Debugger::sld_add_global(const std::string& module, const std::string& name, uint32_t address,
                              const std::string& type_text, int global_flag) {
    SldGlobal g;
    g.name = name;
    g.module_name = module;
    g.global_flag = global_flag;
    g.address = address;
    g.type_id = types_.sld_type_id(type_text);
    globals_.push_back(std::move(g));
}

// Returns -1 if the file cannot be opened and leaves the old lines alone, otherwise 1.
int Debugger::sld_load_module_source(SldModule& m) {
    FILE* f = kit::open_input(m.source_path);
    if (f == nullptr) return -1;
    m.lines.clear();
    char buf[1024];
    int n = 0;
    // A line longer than the buffer becomes several records.
    while (std::fgets(buf, sizeof buf, f) != nullptr) {
        std::string text(buf);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        SldSourceLine l;
        l.number = ++n;
        l.text = std::move(text);
        // Each line is tied to the first point listed for it, so the points have to be added
        // before the source is loaded.
        for (const auto& p : m.points)
            if (p->line == n) {
                l.point = p.get();
                break;
            }
        m.lines.push_back(std::move(l));
    }
    std::fclose(f);
    // One more than the number of records read: three records give 4.
    m.line_count = n + 1;
    return 1;
}

// Destroys what the context pointers refer to, so sld_reset_context has to follow, as in
// sld_end_session. The code range returns to its empty start values, which no address satisfies.
void Debugger::sld_free_symbols() {
    modules_.clear();
    globals_.clear();
    types_.sld_free_types();
    code_low_ = 0xFFFFFF;
    code_high_ = 0;
}

void Debugger::sld_reset_context() {
    exec_module_ = display_module_ = entry_module_ = nullptr;
    exec_point_ = nullptr;
}

SldModule* Debugger::sld_find_module(const std::string& name) const {
    for (const auto& m : modules_)
        if (m->name == name) return m.get();
    return nullptr;
}

// Compares the name without its directory; if two modules share a file name, the one added first
// is found.
SldModule* Debugger::sld_find_module_by_file(const std::string& file) const {
    for (const auto& m : modules_)
        if (m->file_name == file) return m.get();
    return nullptr;
}

const SldFunction* Debugger::sld_find_function(const std::string& label) {
    for (const auto& m : modules_)
        for (const auto& f : m->functions)
            if (f->label == label) {
                // The lookup has a side effect: the module of the function found becomes the
                // executing module. A failed search leaves it unchanged.
                exec_module_ = m.get();
                return f.get();
            }
    return nullptr;
}

const SldGlobal* Debugger::sld_find_global(const std::string& shown) const {
    for (const SldGlobal& g : globals_)
        if (g.shown_name() == shown) return &g;
    return nullptr;
}

// Returns null outside C code or outside any function. Without inner scopes the function's own
// list is returned; otherwise the PC is mapped to a line, locals out of scope at that line are
// dropped, and shadowed names are removed.
const std::vector<SldLocal>* Debugger::sld_current_locals(const SldModule* m) {
    if (m == nullptr || m->language != 'C') return nullptr;
    // from the function's first instruction on (the stop at its opening brace included)
    const uint32_t pc = target_->ide_target_get_pc();
    const SldFunction* f = scope_of(m, pc);
    if (f == nullptr || !f->has_scopes) return f != nullptr ? &f->locals : nullptr;
    // the line of the statement that holds the PC
    const SldExecPoint* at = nullptr;
    for (const auto& p : m->points)
        if (p->address <= pc && p->address >= f->start_address && p->address < f->end_address &&
            (at == nullptr || p->address > at->address))
            at = p.get();
    const int line = at != nullptr ? at->line : f->start_line;
    const auto width = [](const SldLocal& l) {
        // Function-wide locals get a width larger than any block's, so a block's local of the same
        // name wins.
        return l.scope_last > 0 ? l.scope_last - l.scope_first : 1 << 30;
    };
    std::vector<bool> shown(f->locals.size());
    for (size_t i = 0; i < f->locals.size(); ++i) {
        const SldLocal& l = f->locals[i];
        shown[i] = l.scope_last == 0 || (l.scope_first <= line && line <= l.scope_last);
    }
    for (size_t i = 0; i < f->locals.size(); ++i)  // of one name the innermost block's
        for (size_t k = 0; k < f->locals.size() && shown[i]; ++k)
            if (k != i && shown[k] && f->locals[k].name == f->locals[i].name &&
                width(f->locals[k]) < width(f->locals[i]))
                shown[i] = false;
    // The visibility bits are the key, so a list is copied once and found again whenever the same
    // locals are visible.
    auto set = f->scope_sets.find(shown);
    if (set == f->scope_sets.end()) {
        std::vector<SldLocal> list;
        for (size_t i = 0; i < f->locals.size(); ++i)
            if (shown[i]) list.push_back(f->locals[i]);
        set = f->scope_sets.emplace(shown, std::move(list)).first;
    }
    return &set->second;
}

// The end is exclusive: where one function ends at 0x4020 and the next starts there, the address
// belongs to the next.
const SldFunction* Debugger::scope_of(const SldModule* m, uint32_t address) const {
    if (m == nullptr) return nullptr;
    for (const auto& f : m->functions)
        if (f->start_address <= address && address < f->end_address) return f.get();
    return nullptr;
}

namespace {

// The offset of "LEAS n,SP" at the address; false for any other instruction.
bool leas_sp_offset(Target& t, uint32_t a, int32_t* n) {
    uint8_t op = 0, post = 0, lo = 0;
    if (t.ide_target_read_byte(a, &op) != 0 || op != 0x1B) return false;
    if (t.ide_target_read_byte(a + 1, &post) != 0) return false;
    if ((post & 0xE0) == 0x80) {  // 5-bit constant offset
        *n = post & 0x1F;
        // Sign extension of the five bits: a postbyte of 0x9C gives 0x1C, that is 28, and 28 - 32
        // = -4.
        if (*n & 0x10) *n -= 0x20;
        return true;
    }
    // The lowest bit of the postbyte is the sign: 0xF1 followed by 0xF0 gives 240 - 256 = -16.
    if (post == 0xF0 || post == 0xF1) {  // 9-bit
        if (t.ide_target_read_byte(a + 2, &lo) != 0) return false;
        *n = post == 0xF1 ? lo - 256 : lo;
        return true;
    }
    if (post == 0xF2) {  // 16-bit
        *n = static_cast<int16_t>(t.ide_target_read_value(a + 2, 2));
        return true;
    }
    return false;
}

// The room the function's entry makes for its locals ("LEAS -n,SP" first): -n, else 0.
int32_t entry_room(Target& t, const SldFunction& f) {
    int32_t enter = 0;
    // A positive offset releases stack and so counts as no room.
    return leas_sp_offset(t, f.start_address, &enter) && enter < 0 ? enter : 0;
}

// The function's last point at or below `at` (the statement that holds it), or null.
const SldExecPoint* last_point(const SldModule& m, const SldFunction& f, uint32_t at) {
    // Picks the highest address rather than the last in the list, so the points need not be
    // sorted. The function's bounds keep out a point of the function before it.
    const SldExecPoint* last = nullptr;
    for (const auto& p : m.points)
        if (p->address <= at && p->address >= f.start_address && p->address < f.end_address &&
            (last == nullptr || p->address > last->address))
            last = p.get();
    return last;
}

// Bytes the instruction at the address pushes (negative: pops).
int stack_effect(Target& t, uint32_t a) {
    int32_t n = 0;
    // The sign flips because LEAS with -4 lowers the stack by four bytes, which counts as 4
    // pushed.
    if (leas_sp_offset(t, a, &n)) return -n;
    uint8_t op = 0;
    if (t.ide_target_read_byte(a, &op) != 0) return 0;
    switch (op) {
        case 0x36:  // PSHA
        case 0x37:  // PSHB
        case 0x39:  // PSHC
            return 1;
        case 0x3B:  // PSHD
        case 0x34:  // PSHX
        case 0x35:  // PSHY
            return 2;
        case 0x32:  // PULA
        case 0x33:  // PULB
        case 0x38:  // PULC
            return -1;
        case 0x3A:  // PULD
        case 0x30:  // PULX
        case 0x31:  // PULY
            return -2;
        // Calls count as 0 as well: once the code behind a call runs, the return has taken its
        // address off the stack again.
        default:
            return 0;
    }
}

}  // namespace

uint32_t Debugger::sld_frame_base() { return frame_base_in(exec_module_); }

// If the PC lies in no function of m, the result is the plain stack value.
uint32_t Debugger::frame_base_in(const SldModule* m) {
    Target& t = *target_;
    const uint32_t sp = static_cast<uint32_t>(t.ide_target_get_frame_base()) & 0xFFFF;
    const uint32_t pc = t.ide_target_get_pc();
    return frame_base_at(m, scope_of(m, pc), pc, sp);
}

// Returns the stack value the function has between statements, so that frame offsets hold in the
// middle of one. If the entry takes 4 bytes and the stack is 0x3FF0 before it, the base is 0x3FEC
// at the first instruction, still 0x3FEC after it, and also 0x3FEC when a PSHD has moved the stack
// to 0x3FEA.
uint32_t Debugger::frame_base_at(const SldModule* m, const SldFunction* f, uint32_t pc,
                                 uint32_t sp) {
    Target& t = *target_;
    if (f == nullptr) return sp;
    const int32_t room = entry_room(t, *f);
    if (pc == f->start_address) return (sp + static_cast<uint32_t>(room)) & 0xFFFF;
    // At the start of the statement that holds the PC nothing is pushed; the code from there
    // to the PC tells what is.
    const SldExecPoint* statement = last_point(*m, *f, pc);
    int depth = 0;
    uint32_t a = statement != nullptr ? statement->address : f->start_address;
    for (int guard = 0; a < pc && guard < 4096; ++guard) {
        // The entry's LEAS makes the frame itself and must not be counted as a push.
        if (!(room != 0 && a == f->start_address)) depth += stack_effect(t, a);
        const uint32_t next = t.ide_target_next_insn(a);
        // An instruction length that does not advance would repeat the same address, so the walk
        // ends.
        if (next <= a) break;
        a = next;
    }
    return (sp + static_cast<uint32_t>(depth)) & 0xFFFF;
}

// Walks from the innermost function outwards, reading each return address from the stack. It ends
// outside C functions, at a return address of 0, or after 64 frames, which bounds the walk on a
// damaged stack.
std::vector<SldFrame> Debugger::sld_call_chain() {
    constexpr int kMaxFrames = 64;
    std::vector<SldFrame> chain;
    Target& t = *target_;
    uint32_t pc = t.ide_target_get_pc();
    uint32_t sp = static_cast<uint32_t>(t.ide_target_get_frame_base()) & 0xFFFF;
    while (static_cast<int>(chain.size()) < kMaxFrames) {
        SldFrame fr;
        for (const auto& m : modules_)
            if (m->language == 'C' && (fr.function = scope_of(m.get(), pc)) != nullptr) {
                fr.module = m.get();
                break;
            }
        if (fr.function == nullptr) break;
        const SldFunction& f = *fr.function;
        fr.pc = pc;
        fr.frame_base = frame_base_at(fr.module, &f, pc, sp);
        // a caller stands behind its call: the line is that of the address before
        const SldExecPoint* line = last_point(*fr.module, f, chain.empty() ? pc : pc - 1);
        fr.line = line != nullptr ? line->line : f.start_line;
        chain.push_back(fr);
        // the return address lies above the locals the function's entry made room for
        const uint32_t entry_sp =
            pc == f.start_address
                ? sp
                : (fr.frame_base - static_cast<uint32_t>(entry_room(t, f))) & 0xFFFF;
        // With a frame base of 0x3FEC and an entry room of -4, the return address is read at
        // 0x3FF0 and the caller goes on with the stack at 0x3FF2. Arguments the caller had pushed
        // are still there; frame_base_at counts them for the next frame.
        const uint32_t back = t.ide_target_read_value(entry_sp, 2);
        // Callers lie higher on the stack, so a position below the current one means the chain is
        // lost.
        if (back == 0 || entry_sp < sp) break;
        pc = back;
        sp = (entry_sp + 2) & 0xFFFF;
    }
    return chain;
}

void Debugger::sld_set_display_module(const SldModule* m) {
    // Null asks for the default: the executing module, or no module at all while the machine code
    // is shown.
    if (m == nullptr) m = machine_view_ ? nullptr : exec_module_;
    if (m != display_module_) {
        display_module_ = m;
        first_visible_line_ = 0;
        notify(&DebuggerListener::display_changed);
    }
}

// Changes only the file shown, not display_module_. The full path is compared, so modules sharing
// one source keep the scroll position.
void Debugger::sld_set_display_file(const SldModule* m) {
    if (m == nullptr) return;
    if (m->source_path != display_path_) {
        display_path_ = m->source_path;
        display_file_name_ = m->file_name;
        first_visible_line_ = 0;
        notify(&DebuggerListener::display_changed);
    }
}

bool Debugger::sld_display_has_point(int line) const {
    if (display_module_ == nullptr) return false;
    for (const auto& p : display_module_->points)
        if (p->line == line) return true;
    return false;
}

int Debugger::sld_exec_line() const {
    if (exec_module_ != nullptr && display_module_ == exec_module_ && exec_module_->source_loaded &&
        exec_point_ != nullptr)
        return exec_point_->line;
    return 1;
}

}  // namespace sld

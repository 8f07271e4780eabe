/*
 * Keeps the watched variables as trees of nodes, reads their memory from the target and turns it
 * into text. A top-level watch sits in a slot; classifying it fixes its node kind, size and
 * default format, and expanding it adds child nodes. An update then resolves the node's address,
 * reads raw words into its value array and formats them. Listeners hear about row changes and
 * value changes separately. Locals are rebuilt when the current list of locals is a different
 * object, so that remembered pointer must be dropped whenever the tables behind it go away.
 */
#include "sld/watch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sld/sld.h"
#include "util/sink.h"
#include "util/txt.h"

namespace sld {

namespace {

// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0. The memcpy avoids
// the undefined behaviour of a pointer cast.
float as_float(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The word from the lower address is the high half, matching the order in which read_scalar and
// sld_watch_edit_value access an 8-byte float.
double as_double(uint32_t hi, uint32_t lo) {
    const uint64_t bits = uint64_t{hi} << 32 | lo;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The shortest text that reads back as the same value ("-21.25", "0.1", "1e+20").
std::string shortest(double v, bool single) {
    // NaN never compares equal to itself, so the round-trip test below could not succeed for it.
    if (std::isnan(v)) return "nan";
    // Raises the precision until the text parses back to v. For -21.25 the tries are -2e+01, -21,
    // -21.2 and then -21.25. With single set the comparison is made in float, so a float 0.1 stops
    // at "0.1" instead of showing the digits of its widened double.
    for (int digits = 1; digits < 17; ++digits) {
        const std::string text = kit::format("%.*g", digits, v);
        if (single ? std::strtof(text.c_str(), nullptr) == static_cast<float>(v)
                   : std::strtod(text.c_str(), nullptr) == v)
            return text;
    }
    // 17 significant digits identify any IEEE double, so this last resort needs no check.
    return kit::format("%.17g", v);
}

// The buffer has room for 32 digits and the terminator, the largest count the callers here ask
// for.
std::string binary(uint32_t v, int digits) {
    char buf[40];
    *kit::txt_int_to_binary(v, digits, buf) = '\0';
    return buf;
}

bool printable(uint32_t v) { return std::isprint(static_cast<unsigned char>(v & 0xFF)) != 0; }

// Keeps the low size bytes: 0x12345678 with size 2 gives 0x5678. Sizes of 4 and up return v whole,
// because shifting a 32-bit 1 by 32 is undefined; zero and negative sizes, which give no usable
// mask, do the same.
uint32_t mask_bytes(uint32_t v, int size) {
    return size >= 4 || size <= 0 ? v : v & ((1u << (8 * size)) - 1);
}

}  // namespace

void WatchModel::remove_listener(WatchListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// The loop runs directly over listeners_, so a listener must not add or remove listeners from
// inside its callback. The same holds for values_changed.
void WatchModel::rows_changed(bool local) {
    for (WatchListener* l : listeners_) l->rows_changed(local);
}

void WatchModel::values_changed() {
    for (WatchListener* l : listeners_) l->values_changed();
}

// Returns borrowed pointers in slot order. They dangle once the slot is reset, so callers must
// fetch the list again after a row change.
std::vector<SldWatch*> WatchModel::global_watches() const {
    std::vector<SldWatch*> r;
    for (const auto& s : slots_)
        if (s && !s->is_local()) r.push_back(s.get());
    return r;
}

std::vector<SldWatch*> WatchModel::local_watches() const {
    std::vector<SldWatch*> r;
    for (const auto& s : slots_)
        if (s && s->is_local()) r.push_back(s.get());
    return r;
}

// Compares with the name as shown to the user: an 'e' entry is matched as "module:name", other
// entries by their bare name.
SldWatch* WatchModel::find(const std::string& shown) const {
    for (const auto& s : slots_) {
        if (!s) continue;
        const std::string n = s->entry_kind == 'e' ? s->module_name + ":" + s->name : s->name;
        if (n == shown) return s.get();
    }
    return nullptr;
}

// Returns the lowest empty slot, or -1 when there is none. The loop ends one short of kSlots, so
// the last slot is never handed out.
int WatchModel::free_slot() const {
    for (int i = 0; i < kSlots - 1; ++i)
        if (!slots_[static_cast<size_t>(i)]) return i;
    return -1;
}

// Takes the text exactly as shown_name() gives it. An unknown name or a full table is reported in
// a message box, while a name that is already watched returns null silently. On success the new
// watch has been read before the listeners learn of the new row.
SldWatch* WatchModel::sld_watch_add_global(const std::string& text) {
    SldGlobal* g = nullptr;
    for (SldGlobal& x : d_.sld_global_list())
        if (x.shown_name() == text) {
            g = &x;
            break;
        }
    if (g == nullptr) {
        d_.host().ide_message_box(text, "Symbol Not Found");
        return nullptr;
    }
    if (find(text) != nullptr) return nullptr;
    const int slot = free_slot();
    if (slot < 0) {
        d_.host().ide_message_box("No space for watch", "Symbol");
        return nullptr;
    }
    auto w = std::make_unique<SldWatch>();
    w->name = g->name;
    // The module name is kept just for entries that are not global, since find, sld_watch_remember
    // and the label prefix it to 'e' entries.
    if (!g->global_flag) w->module_name = g->module_name;
    w->entry_kind = g->global_flag ? 'd' : 'e';
    w->base_address = g->address;
    w->type_id = g->type_id;
    w->root = true;
    g->watched = true;
    sld_watch_classify(nullptr, *w, g->type_id);
    SldWatch* r = w.get();
    slots_[static_cast<size_t>(slot)] = std::move(w);
    sld_watch_update_all();
    rows_changed(false);
    return r;
}

// Neither reads the value nor notifies anyone; sld_update_locals announces the whole batch once,
// and sld_update_auto_pane then reads the values.
SldWatch* WatchModel::sld_watch_add_local(const SldLocal& local) {
    const int slot = free_slot();
    if (slot < 0) {
        d_.host().ide_message_box("No space for watch", "Symbol");
        return nullptr;
    }
    auto w = std::make_unique<SldWatch>();
    w->name = local.name;
    w->entry_kind = 'f';
    w->base_address = static_cast<uint32_t>(local.frame_offset);
    w->frame_offset = local.frame_offset;
    w->type_id = local.type_id;
    sld_watch_classify(nullptr, *w, local.type_id);
    slots_[static_cast<size_t>(slot)] = std::move(w);
    return slots_[static_cast<size_t>(slot)].get();
}

// Ignores a pointer that is in no slot, and a local. The symbol's watched flag is cleared while w
// still exists, because the comparison reads its names; after the reset w is gone, and listeners
// are called with the slot already empty.
void WatchModel::sld_watch_remove_global(SldWatch* w) {
    for (auto& s : slots_)
        if (s.get() == w && !w->is_local()) {
            for (SldGlobal& g : d_.sld_global_list())
                if (g.name == w->name && (g.global_flag || g.module_name == w->module_name))
                    g.watched = false;
            s.reset();
            rows_changed(false);
            return;
        }
}

void WatchModel::remove_locals() {
    bool any = false;
    for (auto& s : slots_)
        if (s && s->is_local()) {
            s.reset();
            any = true;
        }
    if (any) rows_changed(true);
}

// Swaps the local watches when execution has moved to another set of locals. With no current
// module the locals are removed altogether.
void WatchModel::sld_update_locals() {
    if (d_.sld_exec_module() == nullptr) {
        remove_locals();
        shown_locals_ = nullptr;
        return;
    }
    const std::vector<SldLocal>* locals = d_.sld_current_locals(d_.sld_exec_module());
    // Compares the address of the list, not its contents. While the same list stays current, the
    // watches survive with their expansion and chosen formats.
    if (locals == shown_locals_) return;
    remove_locals();
    shown_locals_ = locals;
    if (locals != nullptr)
        for (const SldLocal& l : *locals)
            if (l.type_id < kNoType) sld_watch_add_local(l);
    rows_changed(true);
}

// The set of locals has to be settled first, as the loop must read the watches of the current
// frame and not those about to be removed.
void WatchModel::sld_update_auto_pane() {
    sld_update_locals();
    for (auto& s : slots_)
        if (s && s->is_local()) sld_watch_update(*s);
    values_changed();
}

void WatchModel::sld_watch_update_all() {
    for (auto& s : slots_)
        if (s) sld_watch_update_root(*s);
    values_changed();
}

// Classification sets root and the code that builds children clears it again, so watches held in
// slots pass this test.
void WatchModel::sld_watch_update_entries() {
    for (auto& s : slots_)
        if (s && s->root) sld_watch_update(*s);
    values_changed();
}

// Saves the shown names of the globals, then frees every watch. Locals are not saved: clearing
// shown_locals_ makes the next sld_update_locals build them afresh. Formats and expansion are not
// kept either.
void WatchModel::sld_watch_remember() {
    remembered_.clear();
    for (auto& s : slots_) {
        if (!s) continue;
        if (!s->is_local())
            remembered_.push_back(s->entry_kind == 'e' ? s->module_name + ":" + s->name : s->name);
        s.reset();
    }
    shown_locals_ = nullptr;
    rows_changed(false);
    rows_changed(true);
}

// The names are swapped out first, so a second call finds nothing to restore. Checking each symbol
// beforehand drops one that no longer exists quietly, where sld_watch_add_global would open a
// message box.
void WatchModel::sld_watch_restore() {
    std::vector<std::string> names;
    names.swap(remembered_);
    for (const std::string& n : names)
        if (d_.sld_find_global(n) != nullptr) sld_watch_add_global(n);
}

void WatchModel::sld_watch_restore_and_update() {
    sld_watch_restore();
    sld_watch_update_all();
}

// Unlike sld_watch_remember, this also discards the saved names, so a later restore brings nothing
// back.
void WatchModel::sld_watch_free_all() {
    remembered_.clear();
    for (auto& s : slots_) s.reset();
    shown_locals_ = nullptr;
    rows_changed(false);
    rows_changed(true);
}

// To be called when the symbol tables are dropped. A new list could be allocated at the old
// address, and sld_update_locals would then take it for the one already shown.
void WatchModel::sld_forget_tables() {
    remove_locals();
    shown_locals_ = nullptr;
}

std::vector<std::string> WatchModel::sld_global_combo_fill() {
    std::vector<std::string> items;
    for (SldGlobal& g : d_.sld_global_list()) {
        // The index equals the symbol's position in the returned list, so the combo box must be
        // filled in this order without sorting.
        g.combo_index = static_cast<int>(items.size());
        items.push_back(g.shown_name());
    }
    return items;
}

// Derives everything about a node that follows from its type: default format, node kind, size, and
// whether it can be edited or expanded. It can also change the parent, and it leaves root set,
// which code building a child must clear afterwards.
void WatchModel::sld_watch_classify(SldWatch* parent, SldWatch& w, int type) {
    const TypeTable& t = d_.types();
    const int c = t.sld_type_class(type);
    const char kind = t.sld_type_kind(type);
    // A format that is already set is left alone; the defaults apply to a fresh node.
    if (w.format == kFormatUnset) {
        if (c == kClassPointer || c == kClassArray || c == kClassStruct)
            w.format = kFormatHex;
        else if (c == kClassFloat)
            w.format = kFormatFloat;
        else if (c == kClassUnsigned)
            w.format = kFormatUnsigned;
        else
            w.format = kFormatSigned;
    }
    // Nodes below a union carry a pointer to the outermost union, so that a change in one member
    // refreshes the others that share its bytes. Since this is a raw pointer to a node, nodes must
    // stay at a fixed address, which holding them by unique_ptr ensures.
    if (parent != nullptr) w.union_root = parent->union_root;
    w.classified_type = type;
    w.root = true;
    w.expanded = false;
    switch (c) {
        case kClassUnsigned:
        case kClassSigned:
        case kClassFloat:
            w.size = t.sld_type_size(type);
            w.has_children = false;
            w.editable = true;
            if (kind == 'B') {
                w.node_kind = 'k';
                w.bit_width = static_cast<short>(t.sld_bitfield_width(type));
                w.bit_shift = static_cast<short>(t.sld_bitfield_shift(type));
                // A bit-field turns its enclosing node into kind 'j', replacing 'h' or 'i'. This
                // is why sld_watch_braces_text saves and restores the kind around its temporary
                // children.
                if (parent != nullptr) parent->node_kind = 'j';
            } else {
                w.node_kind = 'd';
            }
            break;
        case kClassPointer:
            w.size = t.sld_type_size(type);
            if (kind == 'F') {
                w.node_kind = 'l';
                w.editable = false;
                w.has_children = false;
            } else {
                w.node_kind = 'f';
                w.editable = true;
                w.has_children = true;
            }
            break;
        case kClassArray:
            w.node_kind = 'g';
            w.size = t.sld_type_size(type);
            w.editable = false;
            w.has_children = true;
            break;
        case kClassStruct: {
            const SldType* e = t.sld_type_entry(type);
            if (e != nullptr && e->is_union) {
                w.node_kind = 'h';
                w.union_root = parent != nullptr && parent->union_root ? parent->union_root : &w;
            } else {
                w.node_kind = 'i';
            }
            w.size = t.sld_type_size(type);
            w.editable = false;
            w.has_children = true;
            break;
        }
        default:
            d_.host().ide_output_print("Unrecorded Type");
            // Kind 0 matches no case in sld_watch_update, so such a node is never read.
            w.node_kind = 0;
            break;
    }
}

// Copies the parent's location and entry kind. The caller still has to classify the child, clear
// root and set its type and offset.
std::unique_ptr<SldWatch> WatchModel::new_child(SldWatch& parent) {
    auto c = std::make_unique<SldWatch>();
    c->parent = &parent;
    c->base_address = parent.base_address;
    c->frame_offset = parent.frame_offset;
    c->entry_kind = parent.entry_kind;
    c->module_name.clear();
    return c;
}

void WatchModel::make_members(SldWatch& w, Members& out) {
    const SldType* e = d_.types().sld_type_entry(w.type_id);
    if (e == nullptr) return;
    for (const SldMember& m : e->members) {
        auto child = new_child(w);
        child->name = m.name;
        sld_watch_classify(&w, *child, m.type);
        child->root = false;
        // A width recorded on the member overrides the one taken from its type; a negative width
        // means that none was recorded.
        if (m.width >= 0) {
            child->bit_width = static_cast<short>(m.width);
            child->bit_shift = static_cast<short>(m.shift);
        }
        // Members sit at the offsets the compiler wrote.
        child->member_offset = w.member_offset + m.offset;
        child->type_id = m.type;
        out.push_back(std::move(child));
    }
}

// Item offsets already include the array's own offset, so items take over the array's base node
// instead of using the array itself, which would count that offset twice.
void WatchModel::update_items(SldWatch& w, Members& items) {
    for (auto& i : items) {
        i->base_node = w.base_node;
        sld_watch_update(*i);
    }
}

// Needs w.base_value to be current when w has no base node of its own, because w then serves as
// the base of its members.
void WatchModel::update_members(SldWatch& w, Members& members) {
    for (auto& m : members) {
        m->base_node = w.base_node != nullptr ? w.base_node : &w;
        // The base value of w already contains w.member_offset, so that part is taken out for the
        // read and put back after it. For an item at offset 8 with a member stored at offset 10,
        // the read goes to base_value + 2.
        if (m->base_node == &w) m->member_offset -= w.member_offset;
        sld_watch_update(*m);
        if (m->base_node == &w) m->member_offset += w.member_offset;
    }
}

// Builds up to 100 items and returns false when the element type or the array size is unknown.
// Previews pass boxes as false, so that a mere refresh does not open dialogs.
bool WatchModel::make_items(SldWatch& w, Members& out, bool boxes) {
    const TypeTable& t = d_.types();
    const int elem = t.sld_pointee_type(w.type_id);
    if (elem == kNoType) return false;
    const int size = t.sld_type_size(w.type_id);
    if (size < 0) {
        if (boxes) d_.host().ide_error_box("Array is unsized, can't be expanded");
        return false;
    }
    int es = t.sld_type_size(elem);
    // Guards the division below against an element of size zero or unknown size.
    if (es <= 0) es = 1;
    int n = size / es;
    if (n > 100) {
        if (boxes) d_.host().ide_error_box("Array is large, only 100 items displayed");
        n = 100;
    }
    for (int k = 1; k <= n; ++k) {
        auto child = new_child(w);
        child->base_node = &w;
        sld_watch_classify(&w, *child, elem);
        child->root = false;
        child->size = es;
        child->member_offset = w.member_offset + (k - 1) * es;
        child->type_id = elem;
        // Numbered from 1, because 0 marks a node that is no array item; sld_watch_label subtracts
        // 1 again.
        child->item_number = k;
        out.push_back(std::move(child));
    }
    return true;
}

// Builds temporary children, reads them from the target and joins their texts, as in "{a=1, b=2}".
// Nothing is stored in w, so a collapsed row can show its contents without gaining child rows.
std::string WatchModel::sld_watch_braces_text(SldWatch& w, size_t width) {
    constexpr int kDepth = 8;
    const char kind = w.node_kind;
    const bool array = kind == 'g';
    Members children;
    if (array)
        make_items(w, children, false);
    else
        make_members(w, children);
    w.node_kind = kind;
    // A depth above zero stops sld_watch_update from appending a preview to nested aggregates; the
    // recursion below does that with the width still left. Every return must undo this increment,
    // or later updates would show no previews.
    ++preview_depth_;
    if (array)
        update_items(w, children);
    else
        update_members(w, children);
    std::string text = "{";
    for (size_t i = 0; i < children.size(); ++i) {
        SldWatch& c = *children[i];
        std::string value = c.value_text;
        if (c.is_aggregate()) {
            // With width 40 and 10 characters written, the nested text gets 28. It is never
            // offered fewer than 4.
            const size_t rest = width > text.size() + 4 ? width - text.size() - 2 : 4;
            value = preview_depth_ > kDepth ? "{..}" : sld_watch_braces_text(c, rest);
        }
        const std::string item = (i != 0 ? ", " : "") + (array ? "" : c.name + "=") + value;
        // The extra 1 reserves room for the closing brace. The ellipsis is not counted, so a
        // shortened text can run slightly past width.
        if (text.size() + item.size() + 1 > width) {
            text += i != 0 ? ", ...}" : "...}";
            --preview_depth_;
            return text;
        }
        text += item;
    }
    --preview_depth_;
    return text + "}";
}

// Creates the children of a pointer, structure or array and returns the node kind, or 0 when the
// node cannot be expanded. A node that is already expanded is left as it is.
char WatchModel::sld_watch_expand(SldWatch& w) {
    const TypeTable& t = d_.types();
    const int c = t.sld_type_class(w.type_id);
    if (w.expanded) return w.node_kind;
    if (c == kClassPointer) {
        const int target = t.sld_pointee_type(w.type_id);
        if (target == kNoType || w.node_kind != 'f') return 0;
        auto child = new_child(w);
        sld_watch_classify(&w, *child, target);
        child->root = false;
        // The pointee is located through the pointer's base_value, so it follows the pointer
        // whenever that is read again.
        child->base_node = &w;
        child->editable = false;
        child->base_address = w.base_address + static_cast<uint32_t>(w.member_offset);
        child->type_id = target;
        w.pointer_child = std::move(child);
    } else if (c == kClassStruct) {
        if (w.node_kind != 'h' && w.node_kind != 'i' && w.node_kind != 'j') {
            d_.host().ide_output_print("Undetermined STRUCT/UNION");
            w.node_kind = 'i';
        }
        w.format = kFormatHex;
        if (t.sld_type_entry(w.type_id) == nullptr) return 0;
        make_members(w, w.members);
    } else if (c == kClassArray) {
        if (!make_items(w, w.items, true)) return 0;
    } else {
        return 0;
    }
    w.expanded = true;
    // The rows are announced before their values exist; the update that follows fills them in and
    // signals the values.
    rows_changed(w.is_local());
    sld_watch_update_all();
    if (w.is_local()) sld_update_auto_pane();
    return w.node_kind;
}

// Gives element k behind the pointer as a detached node owned by the caller. It keeps raw pointers
// to p and must not outlive it. The index is not range-checked; with k = 3 and a 4-byte target the
// item lies 12 bytes past the pointer's value.
std::unique_ptr<SldWatch> WatchModel::sld_watch_pointer_item(SldWatch& p, int k) {
    const TypeTable& t = d_.types();
    const int target = t.sld_pointee_type(p.type_id);
    if (p.node_kind != 'f' || target == kNoType || t.sld_type_size(target) <= 0) return nullptr;
    // Refreshes the pointer's base_value first, since the item's address is computed from it.
    sld_watch_update(p);
    auto item = new_child(p);
    sld_watch_classify(&p, *item, target);
    item->root = false;
    item->base_node = &p;
    item->editable = false;
    item->type_id = target;
    item->member_offset = k * t.sld_type_size(target);
    sld_watch_update(*item);
    return item;
}

// Destroys the whole subtree, so pointers to nodes below w are invalid by the time the listeners
// are called.
void WatchModel::sld_watch_collapse(SldWatch& w) {
    w.pointer_child.reset();
    w.items.clear();
    w.members.clear();
    w.expanded = false;
    rows_changed(w.is_local());
}

// A base node takes precedence over the other two forms. A local is relative to the frame base and
// wraps at 16 bits: base 0x1FF0, frame offset -4 and member offset 2 give 0x1FEE.
uint32_t WatchModel::sld_watch_address(const SldWatch& w) {
    if (w.base_node != nullptr)
        return w.base_node->base_value + static_cast<uint32_t>(w.member_offset);
    if (w.is_local())
        return (d_.sld_frame_base() + static_cast<uint32_t>(w.frame_offset + w.member_offset)) &
               0xFFFF;
    return w.base_address + static_cast<uint32_t>(w.member_offset);
}

void WatchModel::read_scalar(int type, SldWatch& w, uint32_t address) {
    Target& t = d_.target();
    const TypeTable& tt = d_.types();
    const int size = tt.sld_type_size(type);
    // An 8-byte float fills words 2 and 3, high half first; other scalars fit in word 2.
    if (tt.sld_type_class(type) == kClassFloat && size == 8) {
        w.value[2] = t.ide_target_read_value(address, 4);
        w.value[3] = t.ide_target_read_value(address + 4, 4);
    } else {
        w.value[2] = t.ide_target_read_value(address, size);
    }
}

// Pointers and structures: word 0 the pointer value (or the address), word 2 what it points at.
void WatchModel::read_typed(int type, SldWatch& w, uint32_t address) {
    Target& t = d_.target();
    const TypeTable& tt = d_.types();
    switch (tt.sld_type_class(type)) {
        case kClassPointer: {
            const int size = tt.sld_type_size(type) > 0 ? tt.sld_type_size(type) : 2;
            uint32_t v = 0;
            // Assembles the pointer high byte first, which also covers 3-byte pointers: bytes 04
            // 20 00 give 0x042000, and word 2 is then read at 0x2000.
            for (int i = 0; i < size && i < 4; ++i)
                v = v << 8 | t.ide_target_read_value(address + static_cast<uint32_t>(i), 1);
            w.value[0] = v;
            w.value[2] = t.ide_target_read_value(v & 0xFFFF, 2);
            break;
        }
        case kClassStruct:
            w.value[0] = t.ide_target_read_value(address, 2);
            break;
        default:
            read_scalar(type, w, address);
            break;
    }
}

// Reads one node and rebuilds its text, descending into children where the node is expanded. The
// base value is set before any child is visited, because their addresses depend on it.
void WatchModel::sld_watch_update(SldWatch& w) {
    const uint32_t a = sld_watch_address(w);
    switch (w.node_kind) {
        case 'd':
            read_typed(w.classified_type, w, a);
            w.value_text = sld_watch_value_text(w);
            break;
        case 'f':
        case 'l': {
            read_typed(w.classified_type, w, a);
            // A far pointer's low 16 bits address the target in the logical map.
            w.base_value = w.size > 2 ? w.value[0] & 0xFFFF : w.value[0];
            w.value_text = sld_watch_value_text(w);
            SldWatch* c = w.pointer_child.get();
            if (!w.expanded || c == nullptr) break;
            c->base_value = w.base_value;
            c->base_node = &w;
            // The pointee's own expansion decides how it is refreshed: through its members,
            // through its items, as text for a one-byte target, or as an ordinary node.
            if (!c->members.empty()) {
                c->value[0] = c->value[2] = w.base_value;
                c->value_text = sld_watch_value_text(*c);
                for (auto& m : c->members) {
                    m->base_node = &w;
                    sld_watch_update(*m);
                }
            } else if (!c->items.empty()) {
                c->value[0] = w.base_value;
                c->value_text = sld_watch_value_text(*c);
                for (auto& i : c->items) {
                    i->base_node = &w;
                    sld_watch_update(*i);
                }
            } else if (c->size == 1) {
                const uint32_t ca = sld_watch_address(*c);
                // Eight bytes are fetched whatever they hold; sld_watch_chars_text ends the text
                // at the first zero.
                for (int i = 0; i < 8; ++i)
                    c->bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(
                        d_.target().ide_target_read_value(ca + static_cast<uint32_t>(i), 1));
                c->value[2] = c->bytes[0];
                c->value_text = sld_watch_chars_text(*c);
            } else {
                sld_watch_update(*c);
            }
            break;
        }
        case 'k': {
            read_typed(w.classified_type, w, a);
            int32_t v = static_cast<int32_t>(w.value[2]);
            // Brings the field down to bit 0 and masks off the rest. A raw 0x35 with shift 2 and
            // width 3 becomes 0x0D, then 5. The mask also removes sign bits that the signed shift
            // pulled in.
            if (w.bit_shift > 0) v >>= w.bit_shift;
            const uint32_t mask = w.bit_width >= 32 ? 0xFFFFFFFFu : (1u << w.bit_width) - 1;
            w.value[2] = static_cast<uint32_t>(v) & mask;
            w.value_text = sld_watch_value_text(w);
            break;
        }
        case 'g':
            w.value[0] = a;
            w.base_value = a;
            w.value_text = sld_watch_value_text(w);
            if (w.expanded)
                update_items(w, w.items);
            else if (preview_depth_ == 0)
                w.value_text += " " + sld_watch_braces_text(w, kPreviewColumn);
            break;
        case 'h':
        case 'i':
        case 'j':
            w.value[0] = w.value[2] = a;
            w.base_value = a;
            w.value_text = sld_watch_value_text(w);
            // the members are their own rows once expanded; before, the value shows them
            if (w.expanded)
                update_members(w, w.members);
            else if (preview_depth_ == 0)
                w.value_text += " " + sld_watch_braces_text(w, kPreviewColumn);
            break;
        default:
            break;
    }
}

// Starts at the outermost union where there is one, so that all views of the shared bytes change
// together.
void WatchModel::sld_watch_update_root(SldWatch& w) {
    sld_watch_update(w.union_root != nullptr ? *w.union_root : w);
}

std::string WatchModel::sld_watch_format_value(const SldWatch& w, uint32_t v) const {
    switch (w.format) {
        case kFormatHex:
            return kit::format("0x%X", v);
        case kFormatSigned:
            return kit::format("%d", static_cast<int32_t>(v));
        case kFormatUnsigned:
            return kit::format("%u", v);
        case kFormatFloat:
            // A double does not fit in v, so both halves come from the node. In other cases the 32
            // bits of v are reinterpreted as a float.
            if (d_.types().sld_type_class(w.classified_type) == kClassFloat && w.size == 8)
                return shortest(as_double(w.value[2], w.value[3]), false);
            return shortest(static_cast<double>(as_float(v)), true);
        case kFormatBinary:
            return binary(v, 32);
        default:
            return "";
    }
}

std::string WatchModel::sld_watch_value_text(SldWatch& w) const {
    const int c = d_.types().sld_type_class(w.classified_type);
    const int s = w.size;
    std::string text;
    if (c == kClassPointer || c == kClassStruct || c == kClassArray) {
        // Pointers wider than 2 bytes show all their bytes, while near pointers and aggregate
        // addresses are cut to 16 bits.
        return sld_watch_format_value(
            w, c == kClassPointer && s > 2 ? mask_bytes(w.value[0], s) : w.value[0] & 0xFFFF);
    }
    if (c == kClassFloat) return sld_watch_format_value(w, w.value[2]);
    const bool bitfield = w.node_kind == 'k';
    if (c == kClassUnsigned) {
        const uint32_t v = bitfield ? w.value[2] : mask_bytes(w.value[2], s);
        text = sld_watch_format_value(w, v);
    } else if (c == kClassSigned) {
        uint32_t v = w.value[2];
        // Widens the sign so that decimal output is right, and the hex and unsigned cases mask it
        // off again. A one-byte 0xFE shows as -2, 254 or 0xFE. Bit-fields skip this, being already
        // cut to their width.
        if (!bitfield && s == 1) v = static_cast<uint32_t>(static_cast<int8_t>(v));
        if (!bitfield && s == 2) v = static_cast<uint32_t>(static_cast<int16_t>(v));
        switch (w.format) {
            case kFormatHex:
                text = kit::format(s == 1 ? "0x%2.2X" : (s == 4 ? "0x%X" : "0x%4.4X"),
                                   mask_bytes(v, s));
                break;
            case kFormatSigned:
                text = kit::format("%d", static_cast<int32_t>(v));
                break;
            case kFormatUnsigned:
                text = kit::format("%u", mask_bytes(v, s));
                break;
            case kFormatBinary:
                text = binary(v, s == 1 ? 8 : (s == 4 ? 32 : 16));
                break;
            default:
                text = sld_watch_format_value(w, v);
                break;
        }
        if (w.format == kFormatFloat) return text;
    } else {
        return text;
    }
    // One-byte values gain their character when it is printable, so an unsigned 65 reads "65 'A'".
    if (s == 1 && printable(w.value[2])) text += kit::format(" '%c'", w.value[2] & 0xFF);
    return text;
}

// Shows the first byte in hex and then the text: bytes 48 69 00 give "0x48 'Hi'". Unprintable
// bytes become spaces, which keeps the positions of the others.
std::string WatchModel::sld_watch_chars_text(const SldWatch& w) const {
    std::string text = kit::format("0x%X '", w.bytes[0]);
    for (uint8_t b : w.bytes) {
        if (b == 0) break;
        text += std::isprint(b) ? static_cast<char>(b) : ' ';
    }
    return text + "'";
}

// Typed text is read in the base in which the value is displayed; hex and float formats both use
// 16.
int WatchModel::sld_number_base(const SldWatch& w) const {
    switch (w.format) {
        case kFormatSigned:
        case kFormatUnsigned:
            return 10;
        case kFormatBinary:
            return 2;
        default:
            return 16;
    }
}

// Parses the text, writes it to the target and reads the node back, so the row shows what the
// target now holds. Returns false after an error box for text that does not parse; an aggregate is
// accepted without writing anything.
bool WatchModel::sld_watch_edit_value(SldWatch& w, const std::string& text) {
    Target& t = d_.target();
    const TypeTable& tt = d_.types();
    const int c = tt.sld_type_class(w.classified_type);
    if (c == kClassStruct || w.node_kind == 'h' || w.node_kind == 'i' || w.node_kind == 'j')
        return true;
    const uint32_t a = sld_watch_address(w);
    const int size = tt.sld_type_size(w.classified_type);
    if (c == kClassFloat) {
        double v = 0;
        char rest = 0;
        // The %c catches trailing characters: "1.5x" converts two fields and is refused, while
        // trailing blanks pass. Empty text converts none and is refused too.
        if (std::sscanf(text.c_str(), "%lf %c", &v, &rest) != 1) {
            d_.host().ide_error_box(kit::format("Illegal Value '%s'", text.c_str()));
            return false;
        }
        if (size == 8) {
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            t.ide_target_write_value(a, static_cast<uint32_t>(bits >> 32), 4);
            t.ide_target_write_value(a + 4, static_cast<uint32_t>(bits), 4);
        } else {
            const float f = static_cast<float>(v);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            t.ide_target_write_value(a, bits, size);
        }
    } else {
        int32_t v = 0;
        if (kit::txt_parse_number(text.c_str(), &v, sld_number_base(w)) != 0 || text.empty()) {
            d_.host().ide_error_box(kit::format("Illegal Value '%s'", text.c_str()));
            return false;
        }
        uint32_t value = static_cast<uint32_t>(v);
        if (w.node_kind == 'k') {
            // Neighbouring fields share the storage, so it is read and merged. With old 0xFF,
            // width 3, shift 2 and new value 5 the result is 0xF7. Bits of the input beyond the
            // width are dropped.
            const uint32_t old = t.ide_target_read_value(a, size);
            const uint32_t mask = w.bit_width >= 32 ? 0xFFFFFFFFu : (1u << w.bit_width) - 1;
            value = (old & ~(mask << w.bit_shift)) | ((value & mask) << w.bit_shift);
        }
        if (c == kClassPointer && size == 3) {
            // Written high byte first, the order in which read_typed assembles a pointer.
            for (int i = 0; i < 3; ++i)
                t.ide_target_write_byte(a + static_cast<uint32_t>(i),
                                        static_cast<uint8_t>(value >> (8 * (2 - i))));
        } else {
            t.ide_target_write_value(a, value, size);
        }
    }
    if (w.is_local()) {
        sld_watch_update(w);
    } else if (w.node_kind == 'f') {
        // Returns at once because this update has already signalled the new values.
        sld_watch_update_all();
        return true;
    } else {
        sld_watch_update_root(w);
    }
    values_changed();
    return true;
}

// An array item shows its zero-based index, and an unnamed node such as a pointee shows its type
// name unless it is a structure or union. The suffixes mark rows that can be opened, as in "p(*)".
std::string WatchModel::sld_watch_label(const SldWatch& w) const {
    std::string text;
    if (w.item_number > 0) {
        text = kit::format("[%d]", w.item_number - 1);
    } else if (!w.name.empty()) {
        text = w.entry_kind == 'e' && w.parent == nullptr ? w.module_name + ":" + w.name : w.name;
    } else if (w.node_kind != 'h' && w.node_kind != 'i' && w.node_kind != 'j') {
        text = d_.types().sld_type_name(w.type_id);
    }
    if (w.node_kind == 'f') text += "(*)";
    if (w.node_kind == 'h' || w.node_kind == 'i' || w.node_kind == 'j') text += "{..}";
    return text;
}

std::vector<SldFormatItem> WatchModel::sld_watch_format_menu(const SldWatch& w) {
    return {{kViewHex, "View as hex", w.format == kFormatHex},
            {kViewUnsigned, "View as unsigned decimal", w.format == kFormatUnsigned},
            {kViewSigned, "View as signed decimal", w.format == kFormatSigned},
            {kViewBinary, "View as binary", w.format == kFormatBinary},
            {kViewFloat, "View as IEEE float", w.format == kFormatFloat}};
}

void WatchModel::sld_watch_set_format(SldWatch& w, int command) {
    int8_t f;
    switch (command) {
        case kViewHex:
            f = kFormatHex;
            break;
        case kViewUnsigned:
            f = kFormatUnsigned;
            break;
        case kViewSigned:
            f = kFormatSigned;
            break;
        case kViewBinary:
            f = kFormatBinary;
            break;
        case kViewFloat:
            f = kFormatFloat;
            break;
        default:
            return;
    }
    // The format runs down the chain of pointees, but members and items keep their own.
    for (SldWatch* p = &w; p != nullptr; p = p->pointer_child.get()) p->format = f;
    sld_watch_update_root(w);
    values_changed();
}

}  // namespace sld

// Watch values: the global and auto watches, their classification by type, expansion of
// pointers, structures and arrays, reading from the target, the five formats and edits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sld/symbols.h"

namespace sld {

class Debugger;

enum SldValueFormat : int8_t {
    kFormatUnset = -10,
    kFormatHex = 0,
    kFormatSigned = 1,
    kFormatUnsigned = -1,
    kFormatFloat = 2,
    kFormatBinary = 3,
};

// Items of the format menu.
enum SldFormatCommand : int {
    kViewHex = 110,
    kViewUnsigned = 111,
    kViewSigned = 112,
    kViewBinary = 113,
    kViewFloat = 114,
};

struct SldFormatItem {
    int command;
    const char* text;
    bool checked;
};

struct SldWatch {
    int8_t format = kFormatUnset;
    std::string name;  // empty for array items and pointer targets
    std::string module_name;
    uint32_t base_address = 0;
    int member_offset = 0;
    int frame_offset = 0;
    int size = 0;
    short bit_width = 0, bit_shift = 0;
    int classified_type = 0;
    int item_number = 0;
    char entry_kind = 'd';  // 'd' external, 'e' file static, 'f' local
    bool root = true;
    int type_id = 0;
    char node_kind = 0;  // 'd' scalar 'k' bit field 'f' pointer 'l' function 'g' array
                         // 'h' union 'i' structure 'j' structure with a bit field
    bool editable = false;
    std::unique_ptr<SldWatch> pointer_child;
    std::vector<std::unique_ptr<SldWatch>> items;
    std::vector<std::unique_ptr<SldWatch>> members;
    SldWatch* union_root = nullptr;
    SldWatch* base_node = nullptr;
    SldWatch* parent = nullptr;
    uint32_t base_value = 0;
    bool has_children = false;
    bool expanded = false;
    std::array<uint32_t, 4> value{};
    std::array<uint8_t, 8> bytes{};  // the 8 bytes behind a character pointer
    std::string value_text;

    bool is_local() const { return entry_kind == 'f'; }
    // An array, union or structure: its value is its contents.
    bool is_aggregate() const {
        return node_kind == 'g' || node_kind == 'h' || node_kind == 'i' || node_kind == 'j';
    }
};

class WatchListener {
  public:
    virtual ~WatchListener() = default;
    // Rows were added, removed, expanded or collapsed (local: the auto pane).
    virtual void rows_changed(bool local) { (void)local; }
    // Value texts were read again.
    virtual void values_changed() {}
};

class WatchModel {
  public:
    static constexpr int kSlots = 100;

    explicit WatchModel(Debugger& d) : d_(d) {}

    void add_listener(WatchListener* l) { listeners_.push_back(l); }
    void remove_listener(WatchListener* l);

    // Top-level watches in slot order (null: free slot).
    const std::array<std::unique_ptr<SldWatch>, kSlots>& slots() const { return slots_; }
    std::vector<SldWatch*> global_watches() const;
    std::vector<SldWatch*> local_watches() const;
    SldWatch* find(const std::string& shown_name) const;

    SldWatch* sld_watch_add_global(const std::string& text);
    SldWatch* sld_watch_add_local(const SldLocal& local);
    void sld_watch_remove_global(SldWatch* w);
    void sld_update_locals();
    void sld_update_auto_pane();
    void sld_watch_update_all();
    void sld_watch_update_entries();
    void sld_watch_remember();
    void sld_watch_restore();
    void sld_watch_restore_and_update();
    void sld_watch_free_all();
    // The combo box's items in list order; each global records its position.
    std::vector<std::string> sld_global_combo_fill();
    // The tables of a session are gone: local watches go, the shown locals are forgotten.
    void sld_forget_tables();

    void sld_watch_classify(SldWatch* parent, SldWatch& w, int type);
    // The kind expanded, or 0 when the row does not expand.
    char sld_watch_expand(SldWatch& w);
    void sld_watch_collapse(SldWatch& w);
    // Item k of what the pointer p points at (`p[k]`), read now; null when p points at nothing
    // of a known size. The caller owns it; it lives no longer than p.
    std::unique_ptr<SldWatch> sld_watch_pointer_item(SldWatch& p, int k);
    uint32_t sld_watch_address(const SldWatch& w);
    void sld_watch_update(SldWatch& w);
    void sld_watch_update_root(SldWatch& w);
    std::string sld_watch_value_text(SldWatch& w) const;
    std::string sld_watch_format_value(const SldWatch& w, uint32_t v) const;
    std::string sld_watch_chars_text(const SldWatch& w) const;
    // The contents of a structure, union or array read now: "{name=value, ...}" or
    // "{value, ...}", an aggregate inside in its own braces; cut with "..." to `width`. A row
    // that is not expanded shows it after its address, cut to the value column.
    static constexpr size_t kPreviewColumn = 40;
    std::string sld_watch_braces_text(SldWatch& w, size_t width = std::string::npos);
    // False (after the error box) when the text is not a value.
    bool sld_watch_edit_value(SldWatch& w, const std::string& text);
    int sld_number_base(const SldWatch& w) const;
    std::string sld_watch_label(const SldWatch& w) const;
    // The format menu of a row: five items, the row's format checked.
    static std::vector<SldFormatItem> sld_watch_format_menu(const SldWatch& w);
    void sld_watch_set_format(SldWatch& w, int command);
    const std::vector<std::string>& remembered() const { return remembered_; }

  private:
    int free_slot() const;
    void read_typed(int type, SldWatch& w, uint32_t address);
    void read_scalar(int type, SldWatch& w, uint32_t address);
    void rows_changed(bool local);
    void values_changed();
    void remove_locals();
    std::unique_ptr<SldWatch> new_child(SldWatch& parent);
    using Members = std::vector<std::unique_ptr<SldWatch>>;
    // The member entries of a structure or union, as its expansion makes them.
    void make_members(SldWatch& w, Members& out);
    // Reads the members of a structure or union at its address.
    void update_members(SldWatch& w, Members& members);
    // Reads the items of an array (make_items) at its address.
    void update_items(SldWatch& w, Members& items);
    // The items of an array (at most 100); false when it has none. `boxes`: say why.
    bool make_items(SldWatch& w, Members& out, bool boxes);
    int preview_depth_ = 0;

    Debugger& d_;
    std::array<std::unique_ptr<SldWatch>, kSlots> slots_;
    std::vector<std::string> remembered_;  // shown names of the remembered global watches
    const std::vector<SldLocal>* shown_locals_ = nullptr;
    std::vector<WatchListener*> listeners_;
};

}  // namespace sld

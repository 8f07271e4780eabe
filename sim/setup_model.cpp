/*
 * Holds the state and commands of four setup windows apart from their drawing: attaching an IO
 * device, detaching one, the target setup and the breakpoint list. The models keep rows of text
 * with parallel vectors that map a row back to a type, base, link or address, and they rebuild
 * these after a change, so a row number is good only until the next refill. Commands act on the
 * live target at once. The target setup therefore records several values when it opens; its cancel
 * puts those back, while its ok resets the device and sets the PC again.
 */
#include "sim/setup_model.h"

#include <algorithm>
#include <cstring>

#include "util/txt.h"

namespace sim {

namespace {

// Inclusive bounds: $0400 and $0FFF are both accepted as a base, $03FF and $1000 are not unless
// they fall in the register block.
constexpr uint32_t kWindowFirst = 0x400, kWindowLast = 0xFFF;

// Tabs to the next multiple of 4 columns.
std::string expand_tabs(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != '\t') {
            out += c;
            continue;
        }
        // The loop body runs before the test, so a tab at a column that is already a multiple of 4
        // still gives four spaces. After "1" it adds three, reaching column 4.
        do out += ' ';
        while (out.size() % 4 != 0);
    }
    return out;
}

}  // namespace

// ---- IOSETUPDIALOG ----

IoSetupModel::IoSetupModel(Cpu12Target& target, int prefilled) : t_(target), prefilled_(prefilled) {
    t_.devices.sim_io_types_load();
    for (int type = 1; type <= DeviceSlots::kTypeCount; ++type) {
        const IoDeviceType& d = t_.devices.io_type(type);
        // Types of size 0 get no row, so row numbers and type numbers drift apart: with type 2
        // skipped, row 1 is type 3. row_types_ keeps the real number for each row.
        if (d.size == 0) continue;
        rows_.push_back(
            expand_tabs(kit::format("%d\t%s\t%d\t%s", type, d.name, d.size, d.description)));
        row_types_.push_back(type);
    }
}

std::string IoSetupModel::caption() const {
    return kit::format("Simulated IO Setup (WIREBOX Version: %d)",
                       t_.devices.wirebox().GetIOVersion());
}

// Type 0 stands for no selection, which works because the types listed start at 1.
int IoSetupModel::type_of_row(int row) const {
    return row >= 0 && row < static_cast<int>(row_types_.size()) ? row_types_[row] : 0;
}

std::string IoSetupModel::base_text() const {
    return prefilled_ >= 0 ? kit::format("%4.4X", prefilled_) : std::string();
}

const char* IoSetupModel::message(Result r) {
    switch (r) {
        case kInvalidBase:
            return "Invalid base address specified";
        case kTaken:
            return "You can't connect this address to multiple devices";
        default:
            return "";
    }
}

// A prefilled base wins over the typed text. The checks run from row to number to range to free
// base, and a slot is attached only after all of them pass, so a refused call attaches nothing.
IoSetupModel::Result IoSetupModel::connect(int row, const std::string& text) {
    t_.devices.sim_slots_prune();
    const int type = type_of_row(row);
    if (type == 0) return kNoRow;
    std::string base_text = prefilled_ >= 0 ? this->base_text() : text.substr(0, 31);
    // Turns the hex prefix into a leading zero, which leaves the value alone: "$0400" is parsed as
    // "00400".
    if (!base_text.empty() && base_text[0] == '$') base_text[0] = '0';
    int32_t base = -1;
    if (base_text.empty() || kit::txt_parse_number(base_text.c_str(), &base, 16) < 0)
        return kInvalidBase;
    // As unsigned, a negative number becomes a very large one, so the upper bound of the window
    // refuses it without a separate sign test.
    const auto b = static_cast<uint32_t>(base);
    const bool in_window = b >= kWindowFirst && b <= kWindowLast;
    if (!in_window && !t_.sim.bus().sim_is_register_block(b)) return kInvalidBase;
    // A negative handle marks a slot without a device, so the base of such a slot does not block
    // the address.
    for (int i = 0; i < DeviceSlots::kSlotCount; ++i)
        if (t_.devices.slot(i).handle >= 0 && t_.devices.slot(i).base == base) return kTaken;
    const int slot = t_.devices.sim_slot_attach(type, base, 0);
    if (slot < 0) return kFailed;
    attached_ = slot;
    return kAttached;
}

// ---- IODETACHDIALOG ----

void IoDetachModel::refill() {
    t_.devices.sim_slots_prune();
    rows_.clear();
    bases_.clear();
    for (int i = 0; i < DeviceSlots::kSlotCount; ++i) {
        const DeviceSlot& s = t_.devices.slot(i);
        // Devices based in the register block are left out here; the peripheral rows of the target
        // setup connect those.
        if (s.handle < 0 || t_.sim.bus().sim_is_register_block(static_cast<uint32_t>(s.base)))
            continue;
        rows_.push_back(kit::format("%X  %s", s.base, t_.devices.io_type(s.type).name));
        bases_.push_back(s.base);
    }
}

void IoDetachModel::disconnect(int row) {
    if (row < 0 || row >= static_cast<int>(bases_.size())) return;
    // every device at that base is closed, not only the last one released
    t_.devices.sim_slots_close_base(bases_[row]);
    refill();
}

// ---- HCS12TARGETSETUP ----

SetupModel::SetupModel(Cpu12Target& target, SetupHooks hooks)
    : t_(target), hooks_(std::move(hooks)) {
    refill();
    name_at_open_ = t_.sim.sim_derivative_name();
    preload_at_open_ = t_.sim.bus().sim_get_preload_monitor();
    emulate_at_open_ = t_.sim.bus().sim_get_emulate();
    // These values are what cancel() restores, so they must be taken before any command of the
    // window can change the target.
    run_at_open_ = t_.run.settings();
    family_ = family_at_open_ = t_.sim.sim_get_family();
    // chosen_ holds one derivative name per family, so coming back to a family selects the name
    // last chosen in it. The range test guards the array index.
    if (family_ >= 0 && family_ <= 2) chosen_[family_] = name_at_open_;
}

void SetupModel::refill() {
    t_.devices.sim_io_types_load();
    t_.devices.sim_slots_prune();
    rows_.clear();
    links_.clear();
    t_.sim.sim_periph_iter_reset();
    int address = 0, link = 0;
    const char* display = nullptr;
    // Every peripheral gets a row, in iteration order, because connect(), disconnect() and the
    // links use the row number as the peripheral index. Filtering or sorting here would link
    // devices to the wrong peripheral.
    while (t_.sim.sim_periph_iterate(&address, &link, &display)) {
        const char* mark = link == kLinkInfo ? "--  "
                           : link == kLinkNA ? "NA  "
                           : link == kLinkNo ? "No  "
                                             : "Yes ";
        rows_.push_back(kit::format("%4.4X ", address) + mark + (display ? display : ""));
        links_.push_back(link);
    }
    // The selection is dropped on each rebuild, so the caller has to select a row again before the
    // next connect or disconnect.
    selected_ = -1;
}

void SetupModel::select(int row) {
    t_.devices.sim_slots_prune();
    selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

bool SetupModel::can_connect() const { return selected_ >= 0 && links_[selected_] == kLinkNo; }
// Zero counts as connected, since a link is a device handle and handles start at 0; the test is
// therefore >= 0.
bool SetupModel::can_disconnect() const { return selected_ >= 0 && links_[selected_] >= 0; }

void SetupModel::connect() {
    if (!can_connect()) return;
    // The row is kept in a local and used as the peripheral index for the offset, the link and the
    // slot, so all three agree. refill() comes last because it clears the selection.
    const int row = selected_;
    IoSetupModel io(t_, t_.sim.sim_periph_get_offset(row));
    if (hooks_.io_setup) hooks_.io_setup(io);
    const int slot = io.attached_slot();
    if (slot >= 0) {
        DeviceSlot& s = t_.devices.slot(slot);
        t_.sim.sim_periph_link(row, s.handle);
        s.peripheral_index = row;
        s.unconfirmed = 1;
    }
    refill();
}

void SetupModel::disconnect() {
    if (!can_disconnect()) return;
    // Unlinking comes first because it yields the handle by which the slot is found and the device
    // closed.
    const int handle = t_.sim.sim_periph_unlink(selected_);
    const int slot = t_.devices.sim_slot_find_handle(handle);
    if (slot >= 0) {
        t_.devices.wirebox().CloseSim(handle);
        t_.devices.slot(slot).peripheral_index = -1;  // already unlinked
        t_.devices.sim_slot_release(slot);
    }
    refill();
}

void SetupModel::attach_new() {
    if (!external_buttons()) return;
    IoSetupModel io(t_, -1);
    if (hooks_.io_setup) hooks_.io_setup(io);
    refill();
}

void SetupModel::show_detach() {
    if (!external_buttons()) return;
    IoDetachModel d(t_);
    if (hooks_.io_detach) hooks_.io_detach(d);
    refill();
}

void SetupModel::select_descriptor() {
    if (!hooks_.select_descriptor) return;
    if (auto path = hooks_.select_descriptor()) t_.descriptor.sim_descriptor_load(path->c_str());
    // The run state is reset even when no file was picked. The family is then read back from the
    // simulator, as loading a descriptor may have changed it.
    t_.run.sim_reset_run_state();
    family_ = t_.sim.sim_get_family();
    refill();
}

void SetupModel::save_as(bool preload) {
    // The switch is set before the save and stays set when the user picks no file.
    t_.sim.bus().sim_set_preload_monitor(preload);
    if (!hooks_.save_descriptor) return;
    // the saved file becomes the current descriptor
    if (auto path = hooks_.save_descriptor();
        path && t_.descriptor.sim_descriptor_save(path->c_str()))
        t_.descriptor.sim_set_descriptor_path(path->c_str());
}

// Takes effect on the target at once. Devices are closed and links dropped while the old
// peripheral list is still selected, before the chip changes.
void SetupModel::defaults() {
    t_.devices.sim_slots_close_all();
    t_.sim.sim_periph_unlink_all();
    t_.descriptor.sim_set_descriptor_path(nullptr);
    t_.sim.sim_select_chip("MC9S12DG256");
    family_ = kFamilyHcs12;
    chosen_[family_] = "MC9S12DG256";
    t_.sim.bus().sim_set_emulate(true);
    t_.run.set_oscillator_hz(kDefaultOscillatorHz);
    refill();
    if (hooks_.set_caption) hooks_.set_caption(kDefaultSimulatorCaption);
}

int SetupModel::ok(bool preload) {
    t_.sim.bus().sim_set_preload_monitor(preload);
    if (hooks_.set_caption) hooks_.set_caption(kDefaultSimulatorCaption);
    t_.devices.sim_slots_dialog_end(true);
    // Compares names only, so switching to another derivative and back again returns 0.
    const int changed = name_at_open_ != t_.sim.sim_derivative_name() ? 1 : 0;
    // the whole CPU starts anew: every register reset, PC at the loaded program's start
    t_.onchip.sim_device_reset(false);
    // Must follow the reset, which would otherwise overwrite the PC. With no load file the PC
    // stays as the reset left it.
    if (!t_.loader.load_file().empty()) t_.set_start_pc(t_.start_pc());
    return changed;
}

void SetupModel::cancel() {
    // Ends the device changes before the old derivative comes back, so switch_derivative() carries
    // over only the devices still in their slots.
    t_.devices.sim_slots_dialog_end(false);
    if (name_at_open_ != t_.sim.sim_derivative_name() || family_at_open_ != family_)
        switch_derivative(family_at_open_, name_at_open_);
    t_.sim.bus().sim_set_preload_monitor(preload_at_open_);
    t_.sim.bus().sim_set_emulate(emulate_at_open_);
    t_.run.settings() = run_at_open_;
}

std::vector<std::string> SetupModel::derivatives_shown() const {
    std::vector<std::string> names;
    for (const DerivativeRecord& d : kDerivatives)
        if (d.family == family_) names.emplace_back(d.name);
    return names;
}

void SetupModel::choose_family(int family) {
    // Choosing the current family again does nothing, which spares the devices a needless relink.
    if (family < 0 || family > 2 || family == family_) return;
    switch_derivative(family, chosen_[family]);
}

void SetupModel::choose_derivative(const std::string& name) {
    const DerivativeRecord* d = sim_find_derivative(name.c_str());
    if (d == nullptr || name == t_.sim.sim_derivative_name()) return;
    switch_derivative(d->family, d->name);
}

// The new family and derivative must be selected before the loop, because it asks the new
// peripheral list which rows can take a device.
void SetupModel::switch_derivative(int family, const std::string& name) {
    family_ = family;
    chosen_[family] = name;
    t_.sim.sim_set_family(family);
    t_.sim.sim_select_derivative(name.c_str(), false);
    // the new list has its own links: the devices serving a row keep it while it takes one
    for (int i = 0; i < DeviceSlots::kSlotCount; ++i) {
        DeviceSlot& s = t_.devices.slot(i);
        if (s.handle < 0 || s.peripheral_index < 0) continue;
        // The count is tested first so that the link is read only for a row that exists. With 20
        // peripherals in the new list, a device that served row 30 is closed; one at row 5 stays
        // if that row is free.
        if (s.peripheral_index < t_.sim.peripheral_count() &&
            t_.sim.sim_periph_get_link(s.peripheral_index) == kLinkNo) {
            t_.sim.sim_periph_link(s.peripheral_index, s.handle);
        } else {
            t_.devices.wirebox().CloseSim(s.handle);
            // Cleared before the release because the old row number now means a peripheral of the
            // new list, which this device never served.
            s.peripheral_index = -1;
            t_.devices.sim_slot_release(i);
        }
    }
    refill();
}

std::string SetupModel::switches_note() const {
    const std::string fixed =
        "\"Emulate VU12\" comes from the target descriptor: Select one to change it (the "
        "kit's descriptors are in its config/targets folder).";
    if (emulate())
        return "\"Emulate VU12\" is on: the VU12 board takes Port A, Port B and their direction "
               "registers ($0000-$0003), so the program's writes there change nothing. Put "
               "devices in the external I/O window $0400-$0FFF with Attach New Device. " +
               fixed;
    return "\"Emulate VU12\" is off: a single " + derivative() +
           " without the board. Port A and Port B are the chip's own ports (Connect a device "
           "to their rows); there is no external I/O window and no monitor. " +
           fixed;
}

const char* SetupModel::ok_note() {
    return "OK keeps this setup for the next start and resets the CPU: every register to its "
           "reset value, the program loaded again and PC at its start.";
}

std::string SetupModel::derivative() const { return t_.sim.sim_derivative_name(); }
bool SetupModel::preload() const { return t_.sim.bus().sim_get_preload_monitor(); }
bool SetupModel::emulate() const { return t_.sim.bus().sim_get_emulate(); }

// ---- NEWBPDIALOG ----

void BreakpointDialogModel::refill() {
    std::vector<std::pair<std::string, uint32_t>> rows;
    // The table can have gaps, marked by a negative address, so the loop counts entries found and
    // stops once all are seen or the capacity is reached.
    for (int i = 0, found = 0; found < bps_.count() && i < BreakpointTable::kCapacity; ++i) {
        const BreakpointEntry& e = bps_.entry(i);
        if (e.address < 0) continue;
        ++found;
        const auto a = static_cast<uint32_t>(e.address);
        rows.push_back({kit::format("%4.4X", a) + (e.state == 0 ? " (Disabled)" : ""), a});
    }
    // Sorts by text, not by value: "308000" comes before "4000". Text and address move as pairs,
    // which keeps the two vectors parallel.
    std::sort(rows.begin(), rows.end());
    rows_.clear();
    addresses_.clear();
    for (auto& [text, a] : rows) {
        rows_.push_back(text);
        addresses_.push_back(a);
    }
}

// False means the text was empty, not a hex number or not a valid breakpoint address; the table
// and the rows are then unchanged.
bool BreakpointDialogModel::add(const std::string& text) {
    int32_t v = 0;
    if (text.empty() || kit::txt_parse_number(text.c_str(), &v, 16) < 0) return false;
    const auto a = static_cast<uint32_t>(v);
    if (!BreakpointTable::sim_bp_valid_address(a)) return false;
    bps_.sim_bp_set(a, false);
    refill();
    return true;
}

void BreakpointDialogModel::toggle(int row) {
    if (!buttons_enabled(row)) return;
    const uint32_t a = addresses_[row];
    // The entry is looked up by address because sorted rows do not match table positions. An
    // address no longer in the table is ignored.
    const int i = bps_.sim_bp_find(a);
    if (i < 0) return;
    if (bps_.entry(i).state != 0)
        bps_.sim_bp_disable(a);
    else
        bps_.sim_bp_enable(a);
    refill();
}

void BreakpointDialogModel::remove(int row) {
    if (!buttons_enabled(row)) return;
    bps_.sim_bp_remove(addresses_[row]);
    refill();
}

std::string BreakpointDialogModel::toggle_text(int row) const {
    // Without a usable row the button keeps its "&Disable" label; "&Enable" needs an entry that is
    // found and has state 0.
    if (!buttons_enabled(row)) return "&Disable";
    const int i = bps_.sim_bp_find(addresses_[row]);
    return i >= 0 && bps_.entry(i).state == 0 ? "&Enable" : "&Disable";
}

}  // namespace sim

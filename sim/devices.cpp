/*
 * Keeps the table of attached device instances and routes byte accesses and port output from the
 * simulator to the library. Attaching and releasing a slot both end in recount(), which refreshes
 * the cached facts about each device and the counters that the address lookup and the interrupt
 * poll use. An access finds its slot by address, confirms that the device still exists and then
 * calls the library, except when a latch already shows the byte being written. Device sizes come
 * from the type table, so a slot answers no address until its type has been parsed with a valid
 * size.
 */
#include "sim/devices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace sim {

namespace {

// Copies up to `cap - 1` characters of [from, to) into `out`.
void copy_bounded(char* out, size_t cap, const char* from, const char* to) {
    size_t n = static_cast<size_t>(to - from);
    // `cap` must be at least 1, or `cap - 1` wraps. With a cap of 16, a 20-character range gives
    // 15 characters and the terminator.
    if (n > cap - 1) n = cap - 1;
    std::memcpy(out, from, n);
    out[n] = 0;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

DeviceSlots::DeviceSlots(wbox::Wirebox& box, kit::MessageSink& errors)
    : box_(box), lib_(dynamic_cast<wbox::Library*>(&box)), errors_(&errors) {}

int DeviceSlots::sim_io_types_load() {
    if (!types_loaded_) {
        // Set before the fetch, so an empty list is not asked for again on the next call.
        types_loaded_ = true;
        if (links_ != nullptr) links_->sim_periph_unlink_all();
        int size = box_.QueryIOListSize();
        if (size > 0) {
            // The extra byte holds a terminator, so the scan below ends even when the library
            // fills all `size` bytes.
            std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
            box_.GetIOList(buffer.data(), size);
            buffer[static_cast<size_t>(size)] = 0;
            const char* p = buffer.data();
            while (*p != 0) {
                const char* end = p;
                while (*end != 0 && *end != '\r' && *end != '\n') ++end;
                std::string line(p, end);
                sim_io_type_parse(line.c_str());
                // Steps over one line-end character. After "\r\n" the "\n" yields an empty line,
                // which the parser drops because it has no number.
                p = *end != 0 ? end + 1 : end;
            }
        }
    }
    int known = 0;
    for (int t = 1; t <= kTypeCount; ++t)
        known += types_[t].size > 0 || types_[t].name[0] != 0 ? 1 : 0;
    return known;
}

void DeviceSlots::sim_io_type_parse(const char* line) {
    const char* p = line;
    const char* fields[3][2] = {};
    // A missing field becomes an empty range at the end of the line, so the copies below yield
    // empty strings.
    for (auto& f : fields) {
        while (is_space(*p)) ++p;
        f[0] = p;
        while (*p != 0 && *p != '\r' && *p != '\n' && !is_space(*p)) ++p;
        f[1] = p;
    }
    char number[16], size[16];
    copy_bounded(number, sizeof number, fields[0][0], fields[0][1]);
    copy_bounded(size, sizeof size, fields[2][0], fields[2][1]);
    char* end = nullptr;
    long type = std::strtol(number, &end, 10);
    // The whole field must be a decimal number from 1 to 14; "3x" stops at the x and leaves the
    // table unchanged.
    if (end == number || *end != 0 || type < 1 || type > kTypeCount) return;
    IoDeviceType& t = types_[type];
    copy_bounded(t.name, sizeof t.name, fields[1][0], fields[1][1]);
    long bytes = std::strtol(size, &end, 10);
    // A size that is missing, not positive or above 65536 is stored as 0, and sim_slot_find_addr()
    // skips types of size 0.
    t.size = end != size && bytes > 0 && bytes <= 0x10000 ? static_cast<int>(bytes) : 0;
    const char* d = line;
    int tabs = 0;
    // Counts single tabs, while the split above merges runs of blanks. In "3\tNAME\t4\tSome text"
    // the description starts at "Some text", and its spaces are kept.
    while (*d != 0 && *d != '\r' && tabs < 3)
        if (*d++ == '\t') ++tabs;
    if (tabs < 3) {
        t.description[0] = 0;
        return;
    }
    const char* e = d;
    while (*e != 0 && *e != '\r' && *e != '\n') ++e;
    copy_bounded(t.description, sizeof t.description, d, e);
}

const IoDeviceType& DeviceSlots::io_type(int type) const {
    // Entry 0 keeps its defaults because the parser writes entries 1 to 14, so it can stand for an
    // unknown type.
    return type >= 1 && type <= kTypeCount ? types_[type] : types_[0];
}

void DeviceSlots::recount() {
    used_ = 0;
    high_ = 0;
    requesters_ = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        const int h = slots_[i].handle;
        Known& k = known_[i];
        // A changed handle marks a different device. Release recounts with -1 in between, so a
        // handle number that is reused in the same slot still starts with fresh facts.
        if (k.handle != h) {
            k = Known{};
            k.handle = h;
            if (h >= 0) {
                k.may_request = box_.MayRequestSim(h) != 0;
                k.latch = box_.LatchSim(h, 0) != 0;
            }
        }
        if (h >= 0) {
            ++used_;
            // With slots 0 and 5 in use, `used_` is 2 and `high_` is 6, so the interrupt poll
            // looks at six slots.
            high_ = i + 1;
            requesters_ += k.may_request ? 1 : 0;
        }
    }
}

int DeviceSlots::sim_slot_attach(int type, int base, int option) {
    int free = -1;
    for (int i = 0; i < kSlotCount && free < 0; ++i)
        if (slots_[i].handle < 0) free = i;
    // Checked before OpenSim, so no device is opened that would have no slot to hold it.
    if (free < 0) {
        errors_->printf("You already have max (%d) devices connected, disconnect one and try again",
                        kSlotCount);
        return -1;
    }
    char text[16];
    std::snprintf(text, sizeof text, "$%X", static_cast<unsigned>(base));
    int handle = box_.OpenSim(type, text, 0);
    if (handle < 0) return -1;
    // The option goes in before recount() asks MayRequestSim, since the answer may depend on it.
    if (option > 0) box_.SetOptionSim(handle, option);
    DeviceSlot& s = slots_[free];
    s.base = base;
    s.handle = handle;
    s.type = type;
    last_type_ = type;
    last_slot_ = free;
    recount();
    return free;
}

// Frees the table entry without closing the device; callers that want it closed call CloseSim
// first, while the handle is still in the slot.
void DeviceSlots::sim_slot_release(int slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    DeviceSlot& s = slots_[slot];
    if (s.peripheral_index >= 0 && links_ != nullptr) links_->sim_periph_unlink(s.peripheral_index);
    s.handle = -1;
    s.base = 0;
    s.unconfirmed = 0;
    s.peripheral_index = -1;
    recount();
}

void DeviceSlots::sim_slots_prune() {
    for (int i = 0; i < kSlotCount; ++i)
        if (slots_[i].handle >= 0 && box_.QuerySim(slots_[i].handle) == 0) sim_slot_release(i);
}

int DeviceSlots::sim_slots_close_all() {
    for (int i = 0; i < kSlotCount; ++i) {
        if (slots_[i].handle >= 0) {
            box_.CloseSim(slots_[i].handle);
            sim_slot_release(i);
        }
    }
    // Also drops links that no slot's `peripheral_index` records.
    if (links_ != nullptr) links_->sim_periph_unlink_all();
    return 1;
}

void DeviceSlots::sim_slots_dialog_end(bool ok) {
    for (int i = 0; i < kSlotCount; ++i) {
        DeviceSlot& s = slots_[i];
        if (s.handle < 0 || s.unconfirmed == 0) continue;
        if (ok) {
            s.unconfirmed = 0;
        } else {
            // On cancel the devices added in this dialog are closed. One that has gone already is
            // just released.
            if (box_.QuerySim(s.handle) != 0) box_.CloseSim(s.handle);
            sim_slot_release(i);
        }
    }
}

int DeviceSlots::sim_slots_close_base(int base) {
    int closed = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        if (slots_[i].handle >= 0 && slots_[i].base == base) {
            if (box_.QuerySim(slots_[i].handle) != 0) box_.CloseSim(slots_[i].handle);
            sim_slot_release(i);
            ++closed;
        }
    }
    return closed;
}

int DeviceSlots::sim_slot_find_addr(uint32_t address, int* offset) const {
    if (used_ == 0) return -1;
    for (int i = 0; i < kSlotCount; ++i) {
        const DeviceSlot& s = slots_[i];
        if (s.handle < 0) continue;
        int size = io_type(s.type).size;
        // 64-bit bounds keep the sum from overflowing and the comparison signed. Base $400 with
        // size 4 covers $400 to $403, so $402 gives offset 2. Where devices overlap, the lowest
        // slot answers.
        int64_t from = s.base, to = static_cast<int64_t>(s.base) + size - 1;
        if (size > 0 && static_cast<int64_t>(address) >= from &&
            static_cast<int64_t>(address) <= to) {
            if (offset != nullptr)
                *offset = static_cast<int>(address - static_cast<uint32_t>(s.base));
            return i;
        }
    }
    return -1;
}

int DeviceSlots::sim_slot_find_handle(int handle) const {
    // Free slots hold -1, so without this test a handle of -1 would match the first free slot.
    if (handle < 0) return -1;
    for (int i = 0; i < kSlotCount; ++i)
        if (slots_[i].handle == handle) return i;
    return -1;
}

bool DeviceSlots::attached(int i) {
    if (box_.QuerySim(slots_[i].handle) != 0) return true;
    sim_slot_release(i);
    return false;
}

int DeviceSlots::live_slot(uint32_t address, int* offset) {
    const int i = sim_slot_find_addr(address, offset);
    return i >= 0 && attached(i) ? i : -1;
}

bool DeviceSlots::latch_shows(int i, int offset, uint8_t value) const {
    // `latched` starts at -1, which equals no byte, so the first write to a latch goes through.
    return i >= 0 && offset == 0 && known_[i].latch && known_[i].latched == value;
}

void DeviceSlots::send(int i, int handle, uint8_t value, int offset) {
    // A handle without a slot (`i` is -1) still gets its output; there is just nowhere to remember
    // the byte.
    box_.OutputSim(handle, value, offset);
    if (i >= 0 && offset == 0 && known_[i].latch) known_[i].latched = value;
}

bool DeviceSlots::sim_slot_read(uint32_t address, uint8_t* value) {
    int offset = 0;
    const int i = live_slot(address, &offset);
    if (i < 0) return false;
    *value = static_cast<uint8_t>(box_.InputSim(slots_[i].handle, offset));
    return true;
}

void DeviceSlots::sim_device_output(int handle, uint8_t value) {
    const int i = sim_slot_find_handle(handle);
    if (!latch_shows(i, 0, value)) send(i, handle, value, 0);
}

bool DeviceSlots::sim_slot_write(uint32_t address, uint8_t value) {
    int offset = 0;
    const int i = sim_slot_find_addr(address, &offset);
    if (i < 0) return false;
    // a latch that holds the byte already is left alone: no library call at all
    if (latch_shows(i, offset, value)) return true;
    // Asked after the latch test, so a repeated byte costs no query. When the device has gone,
    // this releases the slot and the write counts as not handled.
    if (!attached(i)) return false;
    send(i, slots_[i].handle, value, offset);
    return true;
}

}  // namespace sim

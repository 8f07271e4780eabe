/*
 * Saves the simulator's setup as lines of colon-separated fields and builds it up again from them:
 * attached devices, emulation and monitor switches, the chip, the oscillator and the pace. Loading
 * closes the attached devices, unlinks the peripherals and then reads the lines into memory, so
 * that the chip can be applied before everything that depends on it. A bad line is reported with
 * its number and the remaining lines are still applied. The same writer and reader also work on
 * text in memory, which lets a kept setup be restored without its file.
 */
#include "sim/descriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "util/atomic_file.h"
#include "util/input_file.h"
#include "util/path.h"

namespace sim {

namespace {

// The terminating zero counts as a control character, so a scan stops at the end of the string.
// The cast matters where char is signed: bytes from 0x80 up would otherwise be negative.
bool field_end(char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == ':' || u < 0x20 || u >= 0x80;
}

// A whole decimal int; false for an empty field, junk or overflow.
bool to_int(const char* text, int* value) {
    // strtol accepts an empty string as 0 with nothing left over, so it has to be refused here.
    if (*text == 0) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would make
    // a good number fail.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*end != 0 || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

// dst must hold kFieldMax + 1 characters. A longer field is cut and the returned pointer then
// stands inside it, not at a colon, so apply_line finds no further fields on that line.
const char* TargetDescriptor::sim_descriptor_field(char* dst, const char* src) {
    int n = 0;
    while (n < kFieldMax && !field_end(src[n])) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
    return src + n;
}

// Numbers are written in decimal, so base 0x400 appears as 1024. The chip's line follows the
// devices, which does no harm because the reader applies it first whatever its place.
int TargetDescriptor::sim_descriptor_write(std::FILE* out) {
    wbox::Wirebox& box = slots_.wirebox();
    for (int i = 0; i < DeviceSlots::kSlotCount; ++i) {
        const DeviceSlot& s = slots_.slot(i);
        if (s.handle < 0) continue;
        // The option is asked from the Wirebox at the time of saving, so the file holds what the
        // device uses now.
        const int option = box.GetOptionSim(s.handle);
        // a device in the register block that serves no peripheral reads back as a wbox line
        if (s.peripheral_index >= 0 &&
            sim_.bus().sim_is_register_block(static_cast<uint32_t>(s.base)))
            std::fprintf(out, ":iotarget:%d:%d:%d:%d:\n", s.type, option, s.base,
                         s.peripheral_index);
        else
            std::fprintf(out, ":wbox:%d:%d:%d:\n", s.type, option, s.base);
    }
    std::fprintf(out, ":emul:%d\n", sim_.bus().sim_get_emulate() ? 1 : 0);
    std::fprintf(out, ":debug:%d\n", sim_.bus().sim_get_preload_monitor() ? 1 : 0);
    std::fprintf(out, ":targ:%s\n", sim_.sim_derivative_name());
    // Without run settings the two lines are left out, and a reader without them passes over such
    // lines silently.
    if (run_ != nullptr) {
        std::fprintf(out, ":osc:%llu:\n", static_cast<unsigned long long>(run_->oscillator_hz));
        std::fprintf(out, ":pace:%d:\n", run_->pace == RunPace::kFastest ? 1 : 0);
    }
    return 1;
}

// Applies one line; false means it was reported and left out. Lines without a leading colon and
// unknown keys count as accepted and have no effect.
bool TargetDescriptor::apply_line(const char* line, int number) {
    if (line[0] != ':') return true;
    // The key and up to four numbers, as an iotarget line needs. Cleared arrays make absent fields
    // read as empty strings.
    char fields[5][kFieldMax + 1] = {};
    int count = 0;
    const char* p = line + 1;
    while (count < 5) {
        p = sim_descriptor_field(fields[count++], p);
        if (*p != ':') break;
        ++p;
        // A closing colon does not start another field: ":wbox:1:0:1024:" gives four fields. Two
        // colons in a row do give an empty one, which to_int then refuses.
        if (field_end(*p) && *p != ':') break;
    }
    auto skip = [&](const char* why) {
        errors_->printf("Line %d of '%s' ignored: %s\n", number, reading_.c_str(), why);
        return false;
    };
    const char* key = fields[0];
    int v[4] = {};
    const bool wbox = std::strcmp(key, "wbox") == 0, io = std::strcmp(key, "iotarget") == 0;
    if (wbox || io) {
        const int need = io ? 4 : 3;
        for (int i = 0; i < need; ++i)
            if (i + 1 >= count || !to_int(fields[i + 1], &v[i]))
                return skip("a number is missing or malformed");
        if (v[0] < wbox::kMinType || v[0] > wbox::kMaxType) return skip("no such device type");
        if (v[1] < 0) return skip("bad option");
        if (v[2] < 0 || v[2] > 0xFFFF) return skip("bad base address");
        if (io) {
            // The range is tested first because sim_periph_get_link answers kLinkNo for a bad
            // index, which would look like a free peripheral.
            if (v[3] < 0 || v[3] >= sim_.peripheral_count()) return skip("no such peripheral");
            // Any other value means a memory or information row, or a peripheral that already has
            // a device.
            if (sim_.sim_periph_get_link(v[3]) != kLinkNo)
                return skip("the peripheral cannot take a device");
        }
        const auto base = static_cast<uint32_t>(v[2]);
        // The test covers the base and not the device's end. A wbox line may also lie in the
        // register block, because the writer uses that form for a device there that serves no
        // peripheral.
        const bool in_window = base >= 0x400 && base <= 0xFFF;
        if (wbox && !in_window && !sim_.bus().sim_is_register_block(base))
            return skip("the base lies outside the external I/O window");
        if (io && !sim_.bus().sim_is_register_block(base))
            return skip("the base lies outside the register block");
        // A type with size 0 still occupies its base address, so two devices cannot share one.
        const int size = std::max(1, slots_.io_type(v[0]).size);
        for (int i = 0; i < DeviceSlots::kSlotCount; ++i) {
            const DeviceSlot& s = slots_.slot(i);
            if (s.handle < 0) continue;
            const int other = std::max(1, slots_.io_type(s.type).size);
            // The ranges exclude their ends: a device of 8 bytes at 0x400 and another at 0x408 do
            // not collide.
            if (v[2] < s.base + other && s.base < v[2] + size)
                return skip("the device overlaps one attached before");
        }
        const int slot = slots_.sim_slot_attach(v[0], v[2], v[1]);
        // The link is recorded on both sides: the simulator keeps the device handle, and the slot
        // keeps the peripheral index that makes the writer choose an iotarget line. A failed
        // attach leaves both alone.
        if (slot >= 0 && io) {
            sim_.sim_periph_link(v[3], slots_.slot(slot).handle);
            slots_.slot(slot).peripheral_index = v[3];
        }
        return true;
    }
    if (std::strcmp(key, "emul") == 0 || std::strcmp(key, "debug") == 0) {
        if (count < 2 || !to_int(fields[1], &v[0]) || (v[0] != 0 && v[0] != 1))
            return skip("the switch is not 0 or 1");
        // Two keys reach this point, so the first letter is enough to tell them apart.
        if (key[0] == 'e')
            sim_.bus().sim_set_emulate(v[0] != 0);
        else
            sim_.bus().sim_set_preload_monitor(v[0] != 0);
        return true;
    }
    if (std::strcmp(key, "osc") == 0 && run_ != nullptr) {
        // to_int has already refused values beyond int, and the limits are compared as int so that
        // a negative number is refused too.
        if (count < 2 || !to_int(fields[1], &v[0]) || v[0] < static_cast<int>(kMinOscillatorHz) ||
            v[0] > static_cast<int>(kMaxOscillatorHz))
            return skip(("the oscillator is not " + std::to_string(kMinOscillatorHz) + " to " +
                         std::to_string(kMaxOscillatorHz) + " Hz")
                            .c_str());
        run_->oscillator_hz = static_cast<uint64_t>(v[0]);
        return true;
    }
    if (std::strcmp(key, "pace") == 0 && run_ != nullptr) {
        if (count < 2 || !to_int(fields[1], &v[0]) || (v[0] != 0 && v[0] != 1))
            return skip("the pace is not 0 or 1");
        // the fixed pace of a check stays
        if (run_->pace != RunPace::kFixedSteps)
            run_->pace = v[0] != 0 ? RunPace::kFastest : RunPace::kChipSpeed;
        return true;
    }
    if (std::strcmp(key, "targ") == 0) {
        const char* name = count > 1 ? fields[1] : "";
        // An unknown name still leaves a chip selected, so the line is reported but counts as
        // carried out.
        if (!sim_.sim_set_target_name(name))
            errors_->printf("Line %d of '%s': no derivative '%s', MC9S12DG256 taken\n", number,
                            reading_.c_str(), name);
        return true;
    }
    return true;
}

int TargetDescriptor::sim_descriptor_read(std::FILE* in) {
    // a file from before the oscillator line was kept names the kit's 16 MHz
    if (run_ != nullptr) run_->oscillator_hz = kDefaultOscillatorHz;
    slots_.sim_io_types_load();  // the sizes for the overlap test; links come after it
    // The lines are kept with their numbers because they are applied in two passes, yet messages
    // must name the place in the file.
    std::vector<std::pair<int, std::string>> lines;
    std::string line;
    int number = 0, c = 0;
    bool more = true;
    while (more) {
        line.clear();
        while ((c = std::fgetc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
        more = c != EOF;
        // The end right after a final newline is not another line, while a last line without a
        // newline is still taken.
        if (line.empty() && !more) break;
        // Counted before any line is dropped, so the numbers in messages match the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An overlong line is dropped whole; it is reported if it begins with a colon and
        // otherwise passed over silently.
        if (line.size() > kLineMax) {
            if (line[0] == ':')
                errors_->printf("Line %d of '%s' ignored: longer than %d characters\n", number,
                                reading_.c_str(), kLineMax);
            continue;
        }
        lines.emplace_back(number, std::move(line));
    }
    // The derivative comes first: its family and peripheral list decide what the devices'
    // lines can name.
    auto is_targ = [](const std::string& l) {
        char key[kFieldMax + 1];
        // An empty line is harmless here, since index 0 of an empty std::string reads as a zero
        // character. The comma first fills key and then compares it.
        return l[0] == ':' &&
               (sim_descriptor_field(key, l.c_str() + 1), std::strcmp(key, "targ") == 0);
    };
    for (const auto& [n, l] : lines)
        if (is_targ(l)) apply_line(l.c_str(), n);
    // The other lines keep the file's order, so of two overlapping devices the earlier one stays.
    // An emul line also has to come after the chip, because selecting a chip switches emulation
    // on.
    for (const auto& [n, l] : lines)
        if (!is_targ(l)) apply_line(l.c_str(), n);
    return 1;
}

// A null or empty path returns before anything is touched. If the file cannot be opened, the
// devices are already closed and unlinked, but the descriptor path stays the former one.
bool TargetDescriptor::sim_descriptor_load(const char* path) {
    if (path == nullptr || *path == 0) return false;
    slots_.sim_slots_close_all();
    sim_.sim_periph_unlink_all();
    std::FILE* f = kit::open_input(path);
    if (f == nullptr) {
        errors_->printf("Can't open '%s'", path);
        return false;
    }
    sim_set_descriptor_path(path);
    reading_ = path;
    sim_descriptor_read(f);
    std::fclose(f);
    return true;
}

std::string TargetDescriptor::sim_descriptor_text() {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    if (f == nullptr) return {};
    sim_descriptor_write(f);
    // open_memstream sets data and size when the stream is flushed or closed, so they are read
    // after this. The buffer comes from malloc and is freed here.
    std::fclose(f);
    std::string text(data, size);
    std::free(data);
    return text;
}

bool TargetDescriptor::sim_descriptor_restore() {
    // The kept text is used while it belongs to the remembered path; otherwise the setup is loaded
    // from the remembered file.
    if (!kept_text_.empty() && kept_path_ == remembered_) {
        slots_.sim_slots_close_all();
        sim_.sim_periph_unlink_all();
        const std::string from = kept_path_;
        sim_set_descriptor_path(from.empty() ? nullptr : from.c_str());
        // The stream reads directly from the string's buffer, so kept_text_ must not change before
        // fclose.
        std::FILE* f = fmemopen(kept_text_.data(), kept_text_.size(), "r");
        if (f == nullptr) return false;
        reading_ = "the kept setup";
        sim_descriptor_read(f);
        std::fclose(f);
        return true;
    }
    return sim_descriptor_load(sim_remembered_descriptor_path());
}

bool TargetDescriptor::sim_descriptor_save(const char* path) {
    kit::AtomicFile file;
    // The path is checked before open is tried, and the message copes with a null path.
    if (path == nullptr || *path == 0 || !file.open(path, "hc12sim")) {
        errors_->printf("Can't create '%s'", path != nullptr ? path : "");
        return false;
    }
    sim_descriptor_write(file.file());
    // The writer's result is not looked at; commit decides whether the save counts as done.
    if (!file.commit()) {
        errors_->printf("Can't create '%s'", path);
        return false;
    }
    return true;
}

// The path is remembered as given, while path_ takes the canonical form. Null clears the path and
// the display name.
void TargetDescriptor::sim_set_descriptor_path(const char* path) {
    sim_remember_descriptor_path(path);
    if (path == nullptr) {
        path_.clear();
        display_.clear();
        return;
    }
    char buf[kit::kPathMax] = {};
    std::string canonical = path;
    // Canonicalizing works in place in a fixed buffer, so a path too long for it, or one that
    // cannot be resolved, is kept as given.
    if (std::strlen(path) < sizeof buf) {
        std::memcpy(buf, path, std::strlen(path) + 1);
        if (kit::path_canonicalize(buf)) canonical = buf;
    }
    path_ = canonical;
    std::string name = kit::path_strip_ext(kit::path_file_name(canonical));
    // The display name is the file name without its extension, cut to kFieldMax characters.
    if (name.size() > kFieldMax) name.resize(kFieldMax);
    display_ = name;
}

}  // namespace sim

/*
 * Copies the machine's registers and memory into one flat byte image, which serves both as the
 * single undo step and as the content of a state file. Saving goes through a temporary image,
 * while loading reads into the member image and then restores it. A load that fails changes
 * neither the machine nor the undo step.
 */
#include "tuva/state.h"

#include <cstring>

#include "util/atomic_file.h"
#include "util/input_file.h"

namespace tuva {

namespace {
// This order fixes the first six bytes of the image and so the file format; changing it would
// misread files already saved.
constexpr int kRegOrder[6] = {kPC, kSP, kX, kCC, kA, kB};
}

void TuvaStateImage::tuva_snapshot_take(const Cpu& cpu, const Bus& bus) {
    for (int i = 0; i < 6; ++i) image_[i] = static_cast<uint8_t>(cpu.tuva_get_reg(kRegOrder[i]));
    // Memory follows the six registers, so address 0x10 sits at image byte 22.
    for (int a = 0; a < 256; ++a) image_[6 + a] = bus.tuva_mem_peek(a);
    valid_ = true;
}

void TuvaStateImage::tuva_snapshot_restore(Cpu& cpu, Bus& bus) {
    for (int i = 0; i < 6; ++i) cpu.tuva_set_reg(kRegOrder[i], image_[i]);
    for (int a = 0; a < 256; ++a) bus.tuva_mem_poke(a, image_[6 + a]);
    valid_ = false;
}

bool TuvaStateImage::tuva_state_write(FILE* f) const {
    for (int i = 0; i < 6; ++i)
        if (std::fputc(image_[i], f) == EOF) return false;
    return std::fwrite(image_ + 6, 1, 256, f) == 256;
}

bool TuvaStateImage::tuva_state_read(FILE* f) {
    // The local buffer keeps image_ intact until the length is proved right.
    uint8_t buf[kStateSize];
    if (std::fread(buf, 1, kStateSize, f) != kStateSize) return false;
    // A 263-byte file passes the read above and is caught here, by its one extra byte.
    if (std::fgetc(f) != EOF) return false;
    std::memcpy(image_, buf, kStateSize);
    return true;
}

bool TuvaStateImage::tuva_state_save(const std::string& path, const Cpu& cpu, const Bus& bus,
                                     kit::MessageSink& out) {
    kit::AtomicFile file;
    bool ok = file.open(path, "tvs");
    if (ok) {
        // the machine goes to the file through an image of its own; a saved state ends the
        // undo step, a failed save keeps it
        TuvaStateImage now;
        now.tuva_snapshot_take(cpu, bus);
        // The commit runs only after a complete write.
        ok = now.tuva_state_write(file.file()) && file.commit();
    }
    if (!ok) {
        out.printf("File '%s' cannot be created\n", path.c_str());
        return false;
    }
    valid_ = false;
    return true;
}

bool TuvaStateImage::tuva_state_load(const std::string& path, Cpu& cpu, Bus& bus,
                                     kit::MessageSink& out) {
    FILE* f = kit::open_input(path);
    if (f == nullptr) {
        out.printf("Cannot open file '%s'\n", path.c_str());
        return false;
    }
    const bool ok = tuva_state_read(f);
    std::fclose(f);
    if (!ok) {
        out.printf("File '%s' is not a TUVA state file (%d bytes expected)\n", path.c_str(),
                   kStateSize);
        return false;
    }
    tuva_snapshot_restore(cpu, bus);
    return true;
}

}  // namespace tuva

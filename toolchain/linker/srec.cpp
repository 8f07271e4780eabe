// The loader's S-record writer: S1/S2/S3 chosen per segment, breaks at full records and, for S1
// and S3, at the addresses 0x4000, 0x8000 and 0xC000.
#include "toolchain/linker/linker.h"

namespace trl {

void SrecWriter::trl_srec_begin(int type, uint32_t address) {
    if (type >= 0) type_ = type;
    addr_bytes_ = type_ == 2 ? 3 : type_ == 3 ? 4 : 2;
    count_ = 0;
    for (int i = addr_bytes_ - 1; i >= 0; --i) buf_[count_++] = static_cast<uint8_t>(address >> (8 * i));
}

void SrecWriter::trl_srec_write() {
    const bool always = type_ == 0 || type_ == 9;
    if (!always && count_ <= addr_bytes_) return;
    unsigned sum = static_cast<unsigned>(count_ + 1);
    out_ += kit::format("S%d%2.2X", type_, count_ + 1);
    for (int i = 0; i < count_; ++i) {
        out_ += kit::format("%2.2X", buf_[i]);
        sum += buf_[i];
    }
    out_ += kit::format("%2.2X\n", ~sum & 0xFFu);
    count_ = addr_bytes_;
}

void SrecWriter::trl_srec_put_byte(uint32_t address, uint8_t byte) {
    const bool s13 = type_ == 1 || type_ == 3;
    const bool full = count_ >= (type_ == 2 ? 33 : 34);
    const bool cut = s13 && (address == 0x4000 || address == 0x8000 || address == 0xC000);
    if (full || cut) {
        trl_srec_write();
        trl_srec_begin(-1, address);
    }
    buf_[count_++] = byte;
}

void SrecWriter::trl_srec_header() {
    trl_srec_begin(0, 0);
    trl_srec_write();
}

void SrecWriter::trl_srec_data(const uint8_t* bytes, uint32_t address, size_t length) {
    if (length == 0) return;
    const uint64_t last = uint64_t{address} + length - 1;
    trl_srec_begin(last < 0x10000 ? 1 : last < 0x1000000 ? 2 : 3, address);
    for (size_t i = 0; i < length; ++i) trl_srec_put_byte(static_cast<uint32_t>(address + i), bytes[i]);
    trl_srec_write();
}

void SrecWriter::trl_srec_end(uint32_t entry) {
    trl_srec_begin(9, entry & 0xFFFF);
    trl_srec_write();
}

}  // namespace trl

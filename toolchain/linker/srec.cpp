// The loader's S-record writer: S1/S2/S3 chosen per segment, breaks at full records and, for S1
// and S3, at the addresses 0x4000, 0x8000 and 0xC000.
#include "toolchain/linker/linker.h"

namespace trl {

void SrecWriter::trl_srec_begin(int type, uint32_t address) { w_.begin(type, address); }

void SrecWriter::trl_srec_write() { w_.flush(); }

void SrecWriter::trl_srec_put_byte(uint32_t address, uint8_t byte) { w_.put_byte(address, byte); }

void SrecWriter::trl_srec_header() { w_.header(); }

void SrecWriter::trl_srec_data(const uint8_t* bytes, uint32_t address, size_t length) {
    if (length) w_.data(bytes, length, address);
}

void SrecWriter::trl_srec_end(uint32_t entry) { w_.end(entry & 0xFFFF, 9); }

}  // namespace trl

// Motorola S-record writer shared by the assembler and the linker's loader.
//
// A record is "S", the type digit, the count (address and data bytes plus 1) as two hex digits,
// every address and data byte as two hex digits, the checksum (ones' complement of the low byte of
// the sum of the count and all bytes) and "\n"; hex digits are upper case.
//
// The writer holds one pending record: its type and a buffer of the address bytes (most
// significant first) followed by the data bytes. Where records are cut is a layout:
//   kSRecAssembler: at most 32 buffer bytes (S1 30 data bytes, S2 29, S3 28); every type is cut
//                   where the address reaches 0x4000, 0x8000 or 0xC000.
//   kSRecLoader:    S1/S3 at most 34 buffer bytes, S2 33 (S1 32, S2 30, S3 30 data bytes);
//                   only S1 and S3 are cut at 0x4000, 0x8000, 0xC000.
//
// The assembler drives it record by record (begin at every ORG, put_byte per byte, flush, end);
// the loader writes the header, then data() per segment, then end(entry & 0xFFFF, 9).
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/textout.h"

namespace kit {

struct SRecordLayout {
    uint8_t max_bytes[4];  // buffer bytes (address + data) per data type 1..3 (index 0 unused)
    bool cut[4];           // cut at 0x4000/0x8000/0xC000 per data type 1..3
};

inline constexpr SRecordLayout kSRecAssembler{{0, 32, 32, 32}, {false, true, true, true}};
inline constexpr SRecordLayout kSRecLoader{{0, 34, 33, 34}, {false, true, false, true}};

// Longest record text: "S" + type + count + 255 bytes + checksum + "\n".
inline constexpr size_t kSRecMaxText = 2 + 2 + 2 * 255 + 2 + 1;

class SRecordWriter {
  public:
    explicit SRecordWriter(TextOut& out, const SRecordLayout& layout = kSRecAssembler)
        : out_(out), layout_(layout) {}

    // Data type by address: 1 below 0x10000, 2 below 0x1000000, else 3.
    static int data_type_for(uint32_t address);
    // End type by the same limits: 9, 8 or 7.
    static int end_type_for(uint32_t address);
    // Address bytes of a record type: 2 for S0, S1, S5, S9; 3 for S2, S8; 4 for S3, S7.
    static int address_bytes(int type);
    // The highest address those bytes hold: 0xFFFF, 0xFFFFFF or 0xFFFFFFFF.
    static uint32_t last_address(int type) {
        return 0xFFFFFFFFu >> (8 * (4 - address_bytes(type)));
    }
    // Formats one record into `text` (kSRecMaxText bytes); returns its length. `bytes` are the
    // address and data bytes, count at most 254.
    static size_t format(int type, const uint8_t* bytes, size_t count, char* text);

    // Starts a pending record of `type` (-1: the previous type) at `address`; the buffer
    // receives the address bytes. The previous pending record is dropped, so flush it first.
    void begin(int type, uint32_t address);
    // Appends a data byte at `address`: when the record is full, or the layout cuts the record's
    // type at this address, the pending record is flushed and a new one of the same type begun at
    // `address` first. A pending record whose data do not follow on is not cut.
    void put_byte(uint32_t address, uint8_t value) {
        // Room left and no cut address: just store.
        if (count_ < room_ && (address & 0x3FFFu) != 0) {
            buf_[count_++] = value;
            return;
        }
        put_byte_at_limit(address, value);
    }
    // Writes the pending record unless it is a data record without data; header and end records
    // are always written. The pending record stays (the caller begins the next).
    void flush();
    // Writes the pending record as it is.
    void write_record();

    // The S0 record with address 0 and no data: "S0030000FC".
    void header();
    // One block of bytes at `address`: the type is chosen once by the address of the last byte,
    // records are cut by the layout, the last record is written.
    void data(const uint8_t* bytes, size_t count, uint32_t address);
    // Begins and writes the end record; type 0 chooses 9, 8 or 7 by the address. Type 9 writes
    // only the low 16 bits.
    void end(uint32_t address, int type = 0);

    int type() const { return type_; }
    size_t data_count() const { return count_ - static_cast<size_t>(address_bytes(type_)); }
    // Records written so far.
    long records() const { return records_; }

  private:
    void put_byte_at_limit(uint32_t address, uint8_t value);

    TextOut& out_;
    SRecordLayout layout_;
    int type_ = 1;
    size_t room_ = 0;  // buffer bytes of the pending record's type
    uint8_t buf_[255] = {};
    size_t count_ = 2;  // address bytes included
    long records_ = 0;
};

}  // namespace kit

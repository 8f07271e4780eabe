/*
 * Builds S-records in one pending buffer and writes them as text. begin stores the address bytes,
 * put_byte appends data and starts a new record at a limit, and write_record has format add count
 * and checksum. begin discards what is pending, so header, data and end must follow a flush if an
 * open record still matters.
 */
#include "util/srec.h"

#include <string_view>

namespace kit {

int SRecordWriter::data_type_for(uint32_t address) {
    if (address < 0x10000) return 1;
    if (address < 0x1000000) return 2;
    return 3;
}

// Data types 1, 2 and 3 pair with end types 9, 8 and 7, which sum to 10.
int SRecordWriter::end_type_for(uint32_t address) { return 10 - data_type_for(address); }

int SRecordWriter::address_bytes(int type) {
    switch (type) {
        case 2:
        case 8:
            return 3;
        case 3:
        case 7:
            return 4;
        default:
            return 2;
    }
}

size_t SRecordWriter::format(int type, const uint8_t* bytes, size_t count, char* text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The count field includes the checksum byte and has two digits, so 254 + 1 = 255 is its
    // maximum.
    if (count > 254) count = 254;
    size_t n = 0;
    text[n++] = 'S';
    text[n++] = kHex[type & 15];
    unsigned len = static_cast<unsigned>(count + 1);
    unsigned sum = len;
    text[n++] = kHex[len >> 4];
    text[n++] = kHex[len & 15];
    for (size_t i = 0; i < count; ++i) {
        sum += bytes[i];
        text[n++] = kHex[bytes[i] >> 4];
        text[n++] = kHex[bytes[i] & 15];
    }
    unsigned check = ~sum & 0xFF;
    text[n++] = kHex[check >> 4];
    text[n++] = kHex[check & 15];
    text[n++] = '\n';
    return n;
}

static bool is_data_type(int type) { return type >= 1 && type <= 3; }

void SRecordWriter::begin(int type, uint32_t address) {
    if (type >= 0) type_ = type;
    int a = address_bytes(type_);
    count_ = 0;
    for (int i = a - 1; i >= 0; --i) buf_[count_++] = static_cast<uint8_t>(address >> (8 * i));
    room_ = is_data_type(type_) ? layout_.max_bytes[type_] : sizeof buf_;
}

void SRecordWriter::put_byte_at_limit(uint32_t address, uint8_t value) {
    size_t limit = sizeof buf_;
    bool cut = false;
    if (is_data_type(type_)) {
        limit = layout_.max_bytes[type_];
        cut = layout_.cut[type_];
    }
    // put_byte sends every multiple of 0x4000 here, but only these three addresses cut; 0 and
    // 0x10000 are stored normally if room is left.
    if (count_ >= limit || (cut && (address == 0x4000 || address == 0x8000 || address == 0xC000))) {
        flush();
        begin(-1, address);
    }
    buf_[count_++] = value;
}

void SRecordWriter::flush() {
    // A cut right after begin finds only address bytes, and this keeps an empty data record from
    // being written.
    if (is_data_type(type_) && count_ <= static_cast<size_t>(address_bytes(type_))) return;
    write_record();
}

void SRecordWriter::write_record() {
    char text[kSRecMaxText];
    size_t n = format(type_, buf_, count_, text);
    out_.write(std::string_view(text, n));
    ++records_;
}

void SRecordWriter::header() {
    begin(0, 0);
    write_record();
}

void SRecordWriter::data(const uint8_t* bytes, size_t count, uint32_t address) {
    if (count == 0) return;
    // A block of 0x20 bytes at 0xFFF0 ends at 0x1000F, so all its records are type 2, including
    // those below 0x10000.
    begin(data_type_for(address + static_cast<uint32_t>(count - 1)), address);
    for (size_t i = 0; i < count; ++i) put_byte(address + static_cast<uint32_t>(i), bytes[i]);
    flush();
}

void SRecordWriter::end(uint32_t address, int type) {
    begin(type ? type : end_type_for(address), address);
    write_record();
}

}  // namespace kit

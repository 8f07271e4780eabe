// Byte output: emit routines, S-record records, the C-array copy and the listing file.
#include <cstring>

#include "asm/asm.h"
#include "asm/text.h"
#include "util/srec.h"
#include "util/textout.h"

namespace kasm {

// ---- emit ----

void Assembler::list_put(uint8_t byte) {
    // Bytes beyond kListBytes are left out of the listing only; emit_one has already sent them to
    // the output.
    if (list_count_ < kListBytes) list_bytes_[list_count_++] = byte;
}

// Pass 1 produces output, while any other pass only records facts about the code. Both paths
// advance by one, so addresses agree between passes, and the advance comes last because
// output_byte reads loc_ as the address of this byte.
void Assembler::emit_one(uint8_t byte) {
    if (pass_ == 1) {
        output_byte(byte);
        list_put(byte);
    } else {
        if (capturing_) kept_bytes_.push_back(byte);
        if (orgs_in_pass_ == 1) first_org_code_ = true;
    }
    advance(1);
}

// Setting byte_mode_ makes list_code_field print this data as single bytes instead of words.
void Assembler::asm_emit_byte(uint32_t value) {
    byte_mode_ = true;
    emit_one(static_cast<uint8_t>(value));
}

void Assembler::asm_emit_word(uint32_t value) {
    emit_one(static_cast<uint8_t>(value >> 8));
    emit_one(static_cast<uint8_t>(value));
}

// Big-endian: 0x12345678 goes out as 12 34 56 78. The second call passes the full value because
// the byte casts drop the upper half.
void Assembler::asm_emit_long(uint32_t value) {
    asm_emit_word(value >> 16);
    asm_emit_word(value);
}

void Assembler::output_byte(uint8_t byte) {
    const uint32_t at = static_cast<uint32_t>(loc_);
    // The flag limits the error to one per block; the byte is still written. The lower bound
    // catches a location that has wrapped or moved below the block start.
    if ((at > block_last_ || at < block_start_) && !block_overflow_) {
        block_overflow_ = true;
        const int bits =
            8 * kit::SRecordWriter::address_bytes(kit::SRecordWriter::data_type_for(block_start_));
        asm_error(kit::format("Location counter past $%X: code beyond the %d-bit address space",
                              static_cast<unsigned>(block_last_), bits));
    }
    asm_srec_put_byte(byte);
    if (carray_ != nullptr) c_array_byte(byte);
}

// The pending record is flushed before the type changes, so bytes gathered under the old origin
// keep their own record type.
void Assembler::output_origin(int32_t address) {
    if (pass_ != 1) return;
    asm_srec_flush();
    asm_srec_set_type(srec_class_, static_cast<uint32_t>(address));
    begin_block(static_cast<uint32_t>(address));
}

void Assembler::begin_block(uint32_t address) {
    block_start_ = address;
    block_last_ = kit::SRecordWriter::last_address(kit::SRecordWriter::data_type_for(address));
    block_overflow_ = false;
}

int32_t Assembler::symbol_term(AsmSymbol& sym, int /*context*/, ExprValue& /*out*/) {
    return sym.value;
}

// ---- S-records ----

void Assembler::asm_srec_set_type(int type, uint32_t address) {
    if (srec_writer_ == nullptr) return;
    // Types 1 to 3 all just ask for a data record: the address decides which one, and srec_class_
    // remembers it. Any other value selects the matching end record and leaves srec_class_ alone.
    if (type >= 1 && type <= 3) {
        type = kit::SRecordWriter::data_type_for(address);
        srec_class_ = type;
    } else {
        type = kit::SRecordWriter::end_type_for(address);
    }
    srec_writer_->begin(type, address);
}

void Assembler::asm_srec_put_byte(uint8_t byte) {
    if (pass_ != 1 || srec_writer_ == nullptr) return;
    srec_writer_->put_byte(static_cast<uint32_t>(loc_), byte);
}

void Assembler::asm_srec_flush() {
    if (srec_writer_ != nullptr) srec_writer_->flush();
}

void Assembler::asm_srec_write() {
    if (srec_writer_ != nullptr) srec_writer_->write_record();
}

void Assembler::c_array_byte(uint8_t byte) {
    // The separator precedes each byte except the first of a row. The 16th byte writes its own
    // trailing comma and newline, so the column restarts at 0.
    if (carray_col_ > 0) std::fputc(',', carray_);
    std::fprintf(carray_, "0x%2.2X", byte);
    if (++carray_col_ == 16) {
        std::fputs(",\n", carray_);
        carray_col_ = 0;
    }
}

// ---- listing ----

void Assembler::list_header() {
    if (lst_ == nullptr) return;
    const ListingBanner b = backend_.banner();
    std::fprintf(lst_, "%s - %s Absolute crossassembler, Version %s", b.program, b.target,
                 b.version);
    std::fprintf(lst_, "\n%s\n\n", b.notice);
    std::fprintf(lst_, "\nFile: %s\n",
                 b.file_line_names_source ? source_arg_.c_str() : lst_name_.c_str());
    // Listing is switched on only here, after the early return, so without a listing file these
    // flags stay untouched.
    list_out_ = true;
    nolist_pending_ = false;
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "00" .. "FF", two characters each.
struct HexPairs {
    char text[512] = {};
    constexpr HexPairs() {
        for (int i = 0; i < 256; ++i) {
            text[2 * i] = kHexDigits[i >> 4];
            text[2 * i + 1] = kHexDigits[i & 15];
        }
    }
};
constexpr HexPairs kHexPairs;

// Writes the low `digits` hex digits of v, upper case (an even number of digits).
char* put_hex(char* dst, unsigned v, int digits) {
    // Fills from the right, one byte per step: 0x12AB with 4 digits writes "AB" at offset 2, then
    // "12" at offset 0. No terminator is added.
    for (int i = digits - 2; i >= 0; i -= 2) {
        std::memcpy(dst + i, kHexPairs.text + 2 * (v & 0xFFu), 2);
        v >>= 8;
    }
    return dst + digits;
}

char* put_spaces(char* dst, int n) {
    std::memset(dst, ' ', static_cast<size_t>(n));
    return dst + n;
}

// "00" .. "99", two characters each.
struct DigitPairs {
    char text[200] = {};
    constexpr DigitPairs() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs kDigitPairs;

// A decimal number right-aligned in `width` columns.
char* put_decimal(char* dst, int value, int width) {
    char digits[16];
    char* const end = digits + sizeof digits;
    char* q = end;
    // Negating as unsigned keeps the most negative int well defined.
    unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // Peels off two digits per step: 12345 gives "45", then "23", and leaves 1 for the
    // single-digit branch.
    while (v >= 100) {
        q -= 2;
        std::memcpy(q, kDigitPairs.text + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        q -= 2;
        std::memcpy(q, kDigitPairs.text + 2 * v, 2);
    } else {
        *--q = static_cast<char>('0' + v);
    }
    if (value < 0) *--q = '-';
    const int n = static_cast<int>(end - q);
    // The width is a minimum: a longer number is written whole and pushes the rest of the line to
    // the right.
    if (n < width) dst = put_spaces(dst, width - n);
    std::memcpy(dst, q, static_cast<size_t>(n));
    return dst + n;
}

}  // namespace

// The code field: six byte columns or three word columns, kCodeFieldWidth characters.
constexpr size_t kCodeFieldWidth = 18;

// Formats one row starting at byte `from` and returns how many bytes it consumed, so the caller
// can continue there. Both layouts fill 18 characters (6 x 3, or 3 x 5 + 3), and dst needs one
// more for the terminator.
int Assembler::list_code_field(char* dst, int from) const {
    int n = 0;
    int used = 0;
    if (byte_mode_) {
        for (int i = 0; i < 6; ++i) {
            if (from + i < list_count_) {
                dst[n] = ' ';
                put_hex(dst + n + 1, list_bytes_[from + i], 2);
                ++used;
            } else {
                std::memcpy(dst + n, "   ", 3);
            }
            n += 3;
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            const int k = from + 2 * i;
            if (k < list_count_) {
                const unsigned hi = list_bytes_[k];
                // An odd last byte is shown as the high half of a word: a lone 4E prints as "4E00"
                // but counts as one byte used.
                const unsigned lo = k + 1 < list_count_ ? list_bytes_[k + 1] : 0;
                dst[n] = ' ';
                put_hex(dst + n + 1, (hi << 8) | lo, 4);
                used += k + 1 < list_count_ ? 2 : 1;
            } else {
                std::memcpy(dst + n, "     ", 5);
            }
            n += 5;
        }
        std::memcpy(dst + n, "   ", 3);
        n += 3;
    }
    dst[n] = '\0';
    return used;
}

void Assembler::asm_list_line() {
    if (lst_ == nullptr || !list_out_ || pass_ != 1) return;
    if (cond_skip_ != 0 && !listcond_) return;
    // Repeated calls for the same source line print it once.
    if (line_listed_) return;
    line_listed_ = true;
    const int digits = backend_.listing_address_digits();
    // A negative width is valid for "%*s" (left-justified), so the hand-made padding uses the
    // absolute value.
    const int pad = digits < 0 ? -digits : digits;
    // Address field, code field and line number, then the source line as read.
    char head[64 + 32 + kMaxLine + 3];
    // The 32 covers the code field (18), a space, a number of up to 11 characters and ". "; the 64
    // covers the address or padding. The source line must therefore fit in kMaxLine.
    char* p = head;
    if (show_loc_) {
        if (digits == 4) {
            p = put_hex(p, list_addr_ & 0xFFFFu, 4);
        } else {
            p = put_hex(p, (list_addr_ >> 16) & 0xFFu, 2);
            p = put_hex(p, list_addr_ & 0xFFFFu, 4);
        }
    } else if (pad < 64) {
        p = put_spaces(p, pad);
    } else {
        // Padding too wide for the buffer goes straight to the file, ahead of the buffered
        // remainder written below.
        std::fprintf(lst_, "%*s", digits, "");
    }
    char code[32];
    int shown = list_code_field(code, 0);
    std::memcpy(p, code, kCodeFieldWidth);
    p += kCodeFieldWidth;
    *p++ = ' ';
    p = put_decimal(p, list_line_, 4);
    *p++ = '.';
    *p++ = ' ';
    const size_t len = std::strlen(line_);
    std::memcpy(p, line_, len);
    p += len;
    if (len == 0 || line_[len - 1] != '\n') *p++ = '\n';
    // This call takes no stream lock, so no other thread may use lst_ at the same time.
    fwrite_unlocked(head, 1, static_cast<size_t>(p - head), lst_);
    // Leftover bytes go on continuation rows without a line number: 8 bytes in byte mode give rows
    // of 6 and 2. Each row consumes at least one byte, so the loop ends.
    while (shown < list_count_) {
        const int more = list_code_field(code, shown);
        if (pad < 64) {
            p = put_spaces(head, pad);
            std::memcpy(p, code, kCodeFieldWidth);
            p += kCodeFieldWidth;
            *p++ = '\n';
            std::fwrite(head, 1, static_cast<size_t>(p - head), lst_);
        } else {
            std::fprintf(lst_, "%*s%s\n", digits, "", code);
        }
        shown += more;
    }
    // A pending switch-off takes effect only after the current line has been printed.
    if (nolist_pending_) {
        list_out_ = false;
        nolist_pending_ = false;
    }
    if (file_changed_) {
        std::fprintf(lst_, "---- File: \"%s\"\n", current_path());
        file_changed_ = false;
    }
}

}  // namespace kasm

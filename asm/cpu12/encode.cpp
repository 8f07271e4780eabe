// CPU12/HCS12/HCS12X encoder: mnemonic lookup, dispatch on the row's format and the encoders.
#include <array>
#include <cstring>

#include "asm/cpu12/encoder.h"
#include "util/cpu12_pcr.h"

namespace asmcpu12 {

namespace {

// Open-addressing hash of the mnemonic names of one table, built at compile time. A name of up
// to 8 characters packs into one key (first character in the low byte); a slot holds the key and
// row index + 1, key 0 for empty. Names are unique, so the equal key is the only match.
constexpr size_t kHashBits = 10;
constexpr size_t kHashSlots = size_t{1} << kHashBits;

// The product wraps modulo 2^64 and its top 10 bits become the slot, so the result lies in 0 to
// 1023 and needs no further masking.
constexpr size_t hash_slot(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - kHashBits));
}

struct MnemonicHash {
    std::array<uint64_t, kHashSlots> key{};
    std::array<uint16_t, kHashSlots> row{};
};

template <size_t N>
constexpr MnemonicHash make_mnemonic_hash(const AsmMnemonicRow (&rows)[N]) {
    // Keeping the table less than half full guarantees an empty slot, which is what ends the probe
    // loops here and in asm_find_mnemonic.
    static_assert(N < kHashSlots / 2, "mnemonic hash too full");
    MnemonicHash mh;
    for (size_t r = 0; r < N; ++r) {
        // A throw reached during constant evaluation is a compile error, so an over-long name in a
        // table stops the build. Eight characters is the limit because the key has 64 bits.
        if (rows[r].name.size() > 8) throw "mnemonic longer than 8 characters";
        uint64_t key = 0;
        // For "nop" this gives 0x706F6E: 'n' (0x6E) in the low byte, then 'o' and 'p'.
        for (size_t i = 0; i < rows[r].name.size(); ++i)
            key |= static_cast<uint64_t>(static_cast<unsigned char>(rows[r].name[i])) << (8 * i);
        // Collisions move on to the next slot, and the mask wraps 1023 round to 0. The lookup has
        // to probe in the same order.
        size_t s = hash_slot(key);
        while (mh.key[s] != 0) s = (s + 1) & (kHashSlots - 1);
        mh.key[s] = key;
        mh.row[s] = static_cast<uint16_t>(r + 1);
    }
    return mh;
}

constexpr MnemonicHash kCpu12Hash = make_mnemonic_hash(kCpu12Rows);
constexpr MnemonicHash kXgateHash = make_mnemonic_hash(kXgateRows);

}  // namespace

// Model 3 searches the XGATE table and every other value the CPU12 table. *length is written only
// on a match; a miss returns nullptr and leaves it alone.
const AsmMnemonicRow* asm_find_mnemonic(const char* text, int model, int* length) {
    const AsmMnemonicRow* rows = model == 3 ? kXgateRows : kCpu12Rows;
    const MnemonicHash& mh = model == 3 ? kXgateHash : kCpu12Hash;
    // Fold the word once, up to its end (a byte of 0x20 or below, 0x80 and above included).
    uint64_t key = 0;
    int n = 0;
    for (;; ++n) {
        char c = text[n];
        if (static_cast<signed char>(c) <= 0x20) break;
        // A ninth character cannot match any key, and stopping here also keeps the shift below 64
        // bits.
        if (n == 8) return nullptr;
        // Only the typed word is folded, so the names in the tables must be lower case to be
        // found.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        key |= static_cast<uint64_t>(static_cast<unsigned char>(c)) << (8 * n);
    }
    // Groups run 'a'..'y'.
    const char first = static_cast<char>(key & 0xFF);
    // This also rejects an empty word, whose key 0 is the mark of an empty slot.
    if (first < 'a' || first > 'y') return nullptr;
    for (size_t s = hash_slot(key); mh.key[s] != 0; s = (s + 1) & (kHashSlots - 1)) {
        if (mh.key[s] == key) {
            *length = n;
            return &rows[mh.row[s] - 1];
        }
    }
    return nullptr;
}

// The ranges join signed and unsigned readings: a byte takes -128 to 255, so -1 and 255 both pass,
// and a word takes -32768 to 65535. Any other size is never out of range.
int asm_value_out_of_range(int32_t value, int size) {
    switch (size) {
        case 1:
            return (value < -128 || value > 255) ? 1 : 0;
        case 2:
            return (value < -32768 || value > 65535) ? 1 : 0;
        default:
            return 0;
    }
}

// Returns 1 and moves *cursor past the word on a match. On 0 both *cursor and *ins are unchanged,
// so the caller can try the word as something else.
int Cpu12Encoder::asm_lookup_mnemonic(const char** cursor, AsmInstruction* ins) {
    int len = 0;
    const AsmMnemonicRow* row = asm_find_mnemonic(*cursor, host_.model(), &len);
    if (row == nullptr) return 0;
    ins->opcode = row->opcode;
    ins->modes = row->modes;
    ins->extra = row->extra;
    ins->format = row->format;
    *cursor += len;
    return 1;
}

// Returns 1 after reporting an error, 0 when the row may be used. A negative model and model 3
// fail for any row, and so does a row with 0x2000 set. A row with 0x1000 set needs model 2 or
// higher: model 1 fails, model 2 passes.
int Cpu12Encoder::asm_check_model(uint32_t modes, int model) {
    bool bad =
        model < 0 || model == 3 || ((modes & 0x2000) != 0) || (model < 2 && (modes & 0x1000) != 0);
    if (!bad) return 0;
    host_.error("Invalid instruction for this model");
    return 1;
}

// The high byte is a prefix and is written only when it is not zero, so 0x1800 and up take two
// bytes. The mode bits go into the low byte alone: opcode 0x86 with bits 0x10 emits 0x96.
void Cpu12Encoder::emit_opcode(uint16_t opcode, uint8_t bits) {
    if ((opcode >> 8) != 0) emit_byte(opcode >> 8);
    emit_byte((opcode & 0xFF) | bits);
}

// An out-of-range value is reported but its bytes are still emitted, so the instruction keeps its
// length. The result is 1 only for a size other than 1, 2 or 4, and then nothing is emitted.
int Cpu12Encoder::asm_emit_operand(const AsmOperand& op, int size) {
    int32_t v = op.value;
    switch (size) {
        case 1:
            // The 9-bit offset of IDX1 fills the byte with its sign in the postbyte.
            if (asm_value_out_of_range(v, 1) && op.mode != mode::IDX1)
                host_.error("Word sized operand/data truncated");
            emit_byte(static_cast<uint32_t>(v));
            return 0;
        case 2:
            if (asm_value_out_of_range(v, 2)) host_.error("Word sized operand/data truncated");
            emit_word(static_cast<uint32_t>(v));
            return 0;
        case 4:
            // The high word goes first, which keeps the value in big-endian order.
            emit_word(static_cast<uint32_t>(v) >> 16);
            emit_word(static_cast<uint32_t>(v));
            return 0;
        default:
            return 1;
    }
}

// Writes the postbyte and then one or two offset bytes, or none for modes that hold everything in
// the postbyte. A PC-relative operand must go through resolve_pcr first, because that step can
// change both the postbyte and the mode.
void Cpu12Encoder::emit_indexed(const AsmOperand& op) {
    emit_byte(op.postbyte);
    if (op.mode == mode::IDX1) {
        emit_byte(static_cast<uint32_t>(op.value));
    } else if (op.mode == mode::IDX2 || op.mode == mode::IDX2_IND) {
        // A PC-relative distance wraps around the 64K space like the PC itself.
        if (op.pc_relative)
            emit_word(static_cast<uint32_t>(op.value));
        else
            asm_emit_operand(op, 2);
    }
}

// Bytes of the postbyte and offset of an indexed operand.
static int indexed_length(const AsmOperand& op) {
    // These counts must match what emit_indexed writes: branch displacements and the position of a
    // move's second operand are computed from them.
    switch (op.mode) {
        case mode::IDX1:
            return 2;
        case mode::IDX2:
        case mode::IDX2_IND:
            return 3;
        default:
            return 1;
    }
}

// A PC-relative operand whose postbyte stands `before` bytes into the instruction: the shortest
// form that reaches the target, counted from the base of kit::cpu12_pcr_base_after_operand.
void Cpu12Encoder::resolve_pcr(AsmOperand& op, int before, bool bit_branch) {
    if (!op.pc_relative) return;
    // This is the address of the postbyte, since `before` counts the bytes in front of it.
    const int32_t start = host_.line_location() + before;
    const int32_t target = op.pcr_target;
    // Distance from the base of a form with this postbyte and `length` postbyte and offset bytes.
    auto distance = [&](uint8_t postbyte, int length) {
        return target - (start + length + kit::cpu12_pcr_base_after_operand(bit_branch, postbyte));
    };
    constexpr int rr3 = 3 << 3;
    // The indirect form exists only with a 16-bit offset, so there is no shorter one to try.
    if (op.mode == mode::IDX2_IND) {
        op.value = distance(static_cast<uint8_t>(op.postbyte), 3);
        return;
    }
    if (op.mode != mode::IDX && op.mode != mode::IDX1 && op.mode != mode::IDX2) return;
    // With forward references the target may still change, so the 16-bit form is taken at once.
    // Choosing by distance could give the instruction a different length in each pass and move the
    // labels after it.
    if (op.forward_refs == 0) {
        // Each form is measured with its own length, because a longer operand moves the base from
        // which the distance counts. A d5 of -3 fits and gives the postbyte 0xC0 | 0x1D = 0xDD.
        const int32_t d5 = distance(0xC0, 1);
        if (d5 >= -16 && d5 <= 15) {
            op.postbyte = static_cast<uint16_t>(0xC0 | (d5 & 0x1F));
            op.value = d5;
            op.mode = mode::IDX;
            return;
        }
        const int32_t d9 = distance(0xE0 | rr3, 2);
        if (d9 >= -256 && d9 <= 255) {
            // The ninth offset bit is the low bit of the postbyte: 0xF8 for a positive distance
            // and 0xF9 for a negative one. A d9 of -20 gives 0xF9 followed by 0xEC.
            op.postbyte = static_cast<uint16_t>(0xE0 | rr3 | (d9 < 0 ? 1 : 0));
            op.value = d9;
            op.mode = mode::IDX1;
            return;
        }
    }
    // The fallback postbyte is 0xFA. An operand that was parsed as IDX or IDX1 can grow to three
    // bytes here, so lengths must be taken after this call.
    op.postbyte = static_cast<uint16_t>(0xE2 | rr3);
    op.value = distance(0xE2 | rr3, 3);
    op.mode = mode::IDX2;
}

void Cpu12Encoder::emit_short_branch(int32_t target, int length) {
    // The displacement counts from the end of the instruction, which is `length` bytes from the
    // start of the line. A two-byte branch to itself gives -2, or 0xFE. An unreachable target is
    // reported and the byte still goes out.
    int32_t off = target - (host_.line_location() + length);
    if (off < -128 || off > 127) host_.error("8-bit displacement truncated");
    emit_byte(static_cast<uint32_t>(off));
}

int Cpu12Encoder::make_rel(const AsmOperand& op, int size) {
    // For every size the displacement counts from two bytes past the start of the line. Size 4
    // also writes the opcode word, ahead of a 32-bit offset.
    int32_t off = op.value - (host_.line_location() + 2);
    switch (size) {
        case 1:
            if (off < -128 || off > 127) host_.error("8-bit displacement truncated");
            emit_byte(static_cast<uint32_t>(off));
            return 0;
        case 2:
            emit_word(static_cast<uint32_t>(off));
            return 0;
        case 4:
            emit_word(ins_.opcode);
            emit_word(static_cast<uint32_t>(off) >> 16);
            emit_word(static_cast<uint32_t>(off));
            return 0;
        default:
            host_.error("Internal: 'make_rel' called with unreasonable size");
            return 1;
    }
}

// Returns 1 when the instruction was encoded and -1 when it was not, so the encoders' 0 for
// success is turned round at the end. A truncation error is reported without making rc nonzero, so
// such an instruction still counts as encoded.
int Cpu12Encoder::asm_encode_instruction(const char* cursor, const AsmInstruction& ins) {
    cur_ = cursor;
    ins_ = ins;
    emitted_ = 0;
    int f = ins.format;
    // asm_check_model refuses model 3, so the XGATE formats have to lie above kFmtStore to get
    // past this test. The order of the format constants therefore matters.
    if (f <= kFmtStore && asm_check_model(ins.modes, host_.model()) != 0) return -1;
    int rc;
    switch (f) {
        case kFmtInherent:
            emit_byte(ins.opcode & 0xFF);
            rc = 0;
            break;
        case kFmtInherent2:
            emit_opcode(ins.opcode);
            rc = 0;
            break;
        case kFmtGeneral:
            rc = encode_general(true);
            break;
        case kFmtBranch:
            rc = encode_branch(false);
            break;
        case kFmtLongBranch:
            rc = encode_branch(true);
            break;
        case kFmtLoop:
            rc = encode_loop();
            break;
        case kFmtMemory:
            rc = encode_memory();
            break;
        case kFmtCcr:
            rc = encode_ccr();
            break;
        case kFmtCall:
            rc = encode_call();
            break;
        case kFmtPage2:
            rc = encode_page2();
            break;
        case kFmtMoveByte:
            rc = encode_move(false);
            break;
        case kFmtMoveWord:
            rc = encode_move(true);
            break;
        case kFmtBit:
            rc = encode_bit(false);
            break;
        case kFmtBitBranch:
            rc = encode_bit(true);
            break;
        case kFmtTransfer:
            rc = encode_transfer();
            break;
        case kFmtLea:
            rc = encode_lea();
            break;
        case kFmtJump:
            rc = encode_jump();
            break;
        case kFmtTbl:
            rc = encode_tbl();
            break;
        case kFmtTrap:
            rc = encode_trap();
            break;
        case kFmtStore:
            rc = encode_general(false);
            break;
        default:
            if (f >= kFmtXInherent && f <= kFmtXDyadic) {
                rc = encode_xgate();
            } else {
                host_.error("(F1016)");
                rc = 1;
            }
            break;
    }
    return rc == 0 ? 1 : -1;
}

// Formats 2 and 20: immediate (2 only), direct, extended, indexed.
int Cpu12Encoder::encode_general(bool immediate_ok) {
    AsmOperand op;
    if (asm_parse_operand_end(op) != 0) {
        host_.error("Syntax Error");
        return 1;
    }
    bool prefix = (ins_.opcode >> 8) != 0;
    // The row holds the opcode of the immediate form, and the other modes are OR-ed in: 0x10 for
    // direct, 0x20 for indexed, 0x30 for extended. From 0x86 that makes 0x96, 0xA6 and 0xB6.
    switch (op.mode) {
        case mode::IMM:
            // A store cannot write to a constant, so for format 20 this falls through to the
            // addressing-mode error.
            if (!immediate_ok) break;
            emit_opcode(ins_.opcode);
            // An extra of 1 marks an instruction with a 16-bit immediate.
            asm_emit_operand(op, ins_.extra == 1 ? 2 : 1);
            return 0;
        case mode::DIR:
            emit_opcode(ins_.opcode, 0x10);
            if (asm_value_out_of_range(op.value, 1))
                host_.error("8-bit direct-page offset truncated");
            emit_byte(static_cast<uint32_t>(op.value));
            return 0;
        case mode::EXT:
            emit_opcode(ins_.opcode, 0x30);
            asm_emit_operand(op, 2);
            return 0;
        case mode::IDX:
        case mode::IDX1:
        case mode::IDX2:
        case mode::D_IDX:
        case mode::IDX2_IND:
            // This has to run before any byte of the operand is written. The postbyte stands after
            // one opcode byte, or after two when there is a prefix.
            resolve_pcr(op, prefix ? 2 : 1);
            emit_opcode(ins_.opcode, 0x20);
            emit_indexed(op);
            return 0;
        default:
            break;
    }
    host_.error("Illegal Addressing Mode");
    return 1;
}

// Format 6: extended or indexed memory operand.
int Cpu12Encoder::encode_memory() {
    AsmOperand op;
    if (asm_parse_operand_end(op) != 0) {
        host_.error("Syntax Error");
        return 1;
    }
    bool prefix = (ins_.opcode >> 8) != 0;
    // These instructions have no direct form. The same address written with 16 bits reaches the
    // same place, so a warning is enough.
    if (op.mode == mode::DIR) {
        host_.warning("Direct Page is not allowed, substituting with extended mode");
        op.mode = mode::EXT;
    }
    if (op.mode == mode::EXT) {
        emit_opcode(ins_.opcode, 0x30);
        asm_emit_operand(op, 2);
        return 0;
    }
    if ((op.mode & mode::ANY_IDX) != 0) {
        resolve_pcr(op, prefix ? 2 : 1);
        emit_opcode(ins_.opcode, 0x20);
        emit_indexed(op);
        return 0;
    }
    host_.error("Illegal Addressing Mode");
    return 1;
}

// Formats 3 and 4: short and long relative branches.
int Cpu12Encoder::encode_branch(bool long_branch) {
    AsmOperand op;
    if (asm_parse_operand_end(op) != 0) {
        host_.error("Bad operand syntax");
        return 1;
    }
    // A branch target may be parsed as either mode; only its value is used, as the target address.
    if (op.mode != mode::DIR && op.mode != mode::EXT) {
        host_.error("Illegal addressing mode");
        return 1;
    }
    emit_opcode(ins_.opcode);
    if (!long_branch) {
        emit_short_branch(op.value, 2);
    } else {
        // A prefixed opcode makes the instruction four bytes long, otherwise it is three. A
        // four-byte branch at 0x1000 to 0x1010 gets the offset 0x0C. There is no range test here,
        // unlike for the short form.
        int length = (ins_.opcode >> 8) != 0 ? 4 : 3;
        emit_word(static_cast<uint32_t>(op.value - (host_.line_location() + length)));
    }
    return 0;
}

// Format 5: DBEQ, DBNE, IBEQ, IBNE, TBEQ, TBNE with a 9-bit offset.
int Cpu12Encoder::encode_loop() {
    AsmOperand reg, target;
    if (asm_parse_loop_operand(reg, target) != 0 || !at_blank()) {
        host_.error("Syntax Error");
        return 1;
    }
    // The instruction is three bytes long, and the offset counts from its end.
    int32_t off = target.value - (host_.line_location() + 3);
    if (off < -256 || off > 255) host_.error("9-bit displacement truncated");
    emit_byte(0x04);
    // Bit 4 of the postbyte carries the sign of the 9-bit offset and the third byte its low eight
    // bits: an offset of -5 sets 0x10 and emits 0xFB.
    emit_byte(reg.postbyte | ins_.extra | (off < 0 ? 0x10 : 0));
    emit_byte(static_cast<uint32_t>(off));
    return 0;
}

// Format 7: ANDCC, ORCC.
int Cpu12Encoder::encode_ccr() {
    AsmOperand op;
    if (asm_parse_operand_end(op) != 0) {
        host_.error("Bad operand syntax");
        return 1;
    }
    // Modes are single bits, so one AND against the row's mask tells whether the parsed mode is
    // allowed.
    if ((op.mode & ins_.modes) == 0) {
        host_.error("Illegal addressing mode");
        return 1;
    }
    emit_opcode(ins_.opcode);
    asm_emit_operand(op, 1);
    return 0;
}

// Format 8: CALL address,page | indexed,page | [D,r] | [n,r].
int Cpu12Encoder::encode_call() {
    AsmOperand addr, page;
    if (asm_parse_call_operand(addr, page) != 0) {
        host_.error("Bad operand syntax");
        return 1;
    }
    switch (addr.mode) {
        case mode::DIR:
        case mode::EXT:
            emit_byte(0x4A);
            // A direct address is also written in 16 bits, because opcode 0x4A takes a full
            // address before the page byte.
            asm_emit_operand(addr, 2);
            asm_emit_operand(page, 1);
            return 0;
        case mode::IDX:
        case mode::IDX1:
        case mode::IDX2:
            resolve_pcr(addr, 1);
            emit_byte(0x4B);
            emit_indexed(addr);
            // The page byte follows the postbyte and any offset bytes.
            asm_emit_operand(page, 1);
            return 0;
        // The indirect forms fetch the page from memory together with the address, so no page byte
        // is emitted.
        case mode::D_IDX:
        case mode::IDX2_IND:
            emit_byte(0x4B);
            emit_indexed(addr);
            return 0;
        default:
            break;
    }
    host_.error("Illegal Addressing Mode");
    return 1;
}

// Format 9: 0x18 and a second opcode byte, then the operand.
int Cpu12Encoder::encode_page2() {
    AsmOperand op;
    if (asm_parse_operand_end(op) != 0) {
        host_.error("Syntax Error");
        return 1;
    }
    // There is no direct form on this page, so m counts a direct operand as extended both for the
    // mask test and for the 16-bit address.
    uint32_t m = op.mode == mode::DIR ? mode::EXT : op.mode;
    if ((m & ins_.modes) == 0) {
        host_.error("Illegal Addressing Mode");
        return 1;
    }
    resolve_pcr(op, 2);
    emit_byte(0x18);
    emit_byte(ins_.extra);
    if (m == mode::EXT) {
        // An extended operand is refused for a second opcode byte of 0x18 or above, whatever the
        // row's mask allows.
        if (ins_.extra >= 0x18) {
            host_.error("Illegal Addressing Mode");
            return 1;
        }
        asm_emit_operand(op, 2);
        return 0;
    }
    emit_indexed(op);
    return 0;
}

// Formats 10 and 11: MOVB, MOVW.
int Cpu12Encoder::encode_move(bool word) {
    AsmOperand src, dst;
    if (asm_parse_move_operands(src, dst) != 0) {
        host_.error("Bad operand syntax");
        return 1;
    }
    if (src.mode == mode::DIR) src.mode = mode::EXT;
    if (dst.mode == mode::DIR) dst.mode = mode::EXT;
    const int imm_size = word ? 2 : 1;
    bool src_idx = (src.mode & mode::ANY_IDX) != 0;
    bool dst_idx = (dst.mode & mode::ANY_IDX) != 0;
    if (dst.mode != mode::EXT && !dst_idx) {
        host_.error("Illegal destination operand");
        return 1;
    }
    if (src.mode != mode::IMM && src.mode != mode::EXT && !src_idx) {
        host_.error("Illegal Source operand");
        return 1;
    }
    // Layout: 0x18, op2, then the operand fields in the order listed below. An indexed source
    // comes first; an indexed destination follows it or opens the operands.
    if (src_idx) resolve_pcr(src, 2);
    // The destination's postbyte stands behind the two opcode bytes and the whole indexed source,
    // so the source must be resolved first to have its final length. With an IDX1 source it stands
    // at 2 + 2 = 4.
    if (dst_idx) resolve_pcr(dst, src_idx ? 2 + indexed_length(src) : 2);
    // These limits are tested only now because resolve_pcr can change the form of an operand.
    // Models below 2 take indexed operands only when everything fits in the postbyte.
    if (host_.model() < 2) {
        if (src.mode != mode::IMM && src.mode != mode::EXT && src.mode != mode::IDX) {
            host_.error("Source mode illegal for HCS12");
            return 1;
        }
        if (dst.mode != mode::EXT && dst.mode != mode::IDX) {
            host_.error("Destination mode illegal for HCS12");
            return 1;
        }
    }
    emit_byte(0x18);
    if (src.mode == mode::IMM) {
        if (dst.mode == mode::EXT) {
            // In each of the six combinations the byte form's opcode is the word form's plus 0x08,
            // as 0x0B and 0x03 here.
            emit_byte(word ? 0x03 : 0x0B);
            asm_emit_operand(src, imm_size);
            asm_emit_operand(dst, 2);
        } else {
            emit_byte(word ? 0x00 : 0x08);
            // The indexed destination goes out before the immediate data, although it is the
            // second operand in the source. The extended source below follows the same order.
            emit_indexed(dst);
            asm_emit_operand(src, imm_size);
        }
    } else if (src.mode == mode::EXT) {
        if (dst.mode == mode::EXT) {
            emit_byte(word ? 0x04 : 0x0C);
            asm_emit_operand(src, 2);
            asm_emit_operand(dst, 2);
        } else {
            emit_byte(word ? 0x01 : 0x09);
            emit_indexed(dst);
            asm_emit_operand(src, 2);
        }
    } else {
        if (dst.mode == mode::EXT) {
            emit_byte(word ? 0x05 : 0x0D);
            emit_indexed(src);
            asm_emit_operand(dst, 2);
        } else {
            emit_byte(word ? 0x02 : 0x0A);
            emit_indexed(src);
            emit_indexed(dst);
        }
    }
    return 0;
}

// Formats 12 and 13: BCLR, BSET, BTAS; BRCLR, BRSET.
int Cpu12Encoder::encode_bit(bool with_target) {
    AsmOperand addr, mask, target;
    if (asm_parse_bit_operands(addr, mask, target, with_target) != 0) {
        host_.error("Bad operand syntax");
        return 1;
    }
    bool prefix = (ins_.opcode >> 8) != 0;
    uint8_t low = ins_.opcode & 0xFF;
    int opcode_len = prefix ? 2 : 1;
    switch (addr.mode) {
        case mode::DIR:
            // Prefixed rows choose the mode with 0x05, 0x06 or 0x07 in the low byte, and one-byte
            // rows with 0x40, 0x10 or nothing. A one-byte 0x0D thus becomes 0x4D for direct, 0x1D
            // for extended and stays 0x0D for indexed.
            if (prefix) {
                emit_byte(ins_.opcode >> 8);
                emit_byte(low | 0x05);
            } else {
                emit_byte(low | 0x40);
            }
            if (asm_value_out_of_range(addr.value, 1))
                host_.error("8-bit direct-page offset truncated");
            emit_byte(static_cast<uint32_t>(addr.value));
            asm_emit_operand(mask, 1);
            // The four bytes are opcode, address, mask and displacement. The extended form passes
            // 5 because its address takes two.
            if (with_target) emit_short_branch(target.value, 4);
            return 0;
        case mode::EXT:
            if (prefix) {
                emit_byte(ins_.opcode >> 8);
                emit_byte(low | 0x06);
            } else {
                emit_byte(low | 0x10);
            }
            asm_emit_operand(addr, 2);
            asm_emit_operand(mask, 1);
            if (with_target) emit_short_branch(target.value, 5);
            return 0;
        case mode::IDX:
        case mode::IDX1:
        case mode::IDX2: {
            // with_target is passed on because the base of a PC-relative operand can depend on
            // whether the instruction is a bit branch.
            resolve_pcr(addr, opcode_len, with_target);
            if (prefix) {
                emit_byte(ins_.opcode >> 8);
                emit_byte(low | 0x07);
            } else {
                emit_byte(low);
            }
            emit_indexed(addr);
            asm_emit_operand(mask, 1);
            // Opcode, mask and displacement make three bytes, and the operand adds its own length:
            // an IDX1 operand gives 3 + 2 = 5. The length must be read after resolve_pcr has
            // settled the mode.
            if (with_target) emit_short_branch(target.value, 3 + indexed_length(addr));
            return 0;
        }
        default:
            break;
    }
    host_.error("Illegal Addressing Mode");
    return 1;
}

namespace {

// One permitted register pair and its base code, which encode_transfer may still adjust for the
// kind of instruction. Aliases such as CCR and CCRL have rows of their own with equal codes, and a
// pair without a row is an error.
struct PairCode {
    Reg src, dst;
    uint8_t code;
};

// HCS12X transfer and exchange pairs.
constexpr PairCode kPairsX[] = {
    {Reg::A, Reg::A, 0x00},      {Reg::A, Reg::B, 0x01},      {Reg::A, Reg::CCR, 0x02},
    {Reg::A, Reg::CCRL, 0x02},   {Reg::A, Reg::D, 0x04},      {Reg::A, Reg::X, 0x05},
    {Reg::A, Reg::Y, 0x06},      {Reg::A, Reg::SP, 0x07},     {Reg::A, Reg::CCRH, 0x0A},
    {Reg::A, Reg::XH, 0x0D},     {Reg::A, Reg::YH, 0x0E},     {Reg::A, Reg::SPH, 0x0F},
    {Reg::B, Reg::A, 0x10},      {Reg::B, Reg::B, 0x11},      {Reg::B, Reg::CCR, 0x12},
    {Reg::B, Reg::CCRL, 0x12},   {Reg::B, Reg::D, 0x14},      {Reg::B, Reg::X, 0x15},
    {Reg::B, Reg::Y, 0x16},      {Reg::B, Reg::SP, 0x17},     {Reg::B, Reg::CCRH, 0x1A},
    {Reg::B, Reg::XL, 0x1D},     {Reg::B, Reg::YL, 0x1E},     {Reg::B, Reg::SPL, 0x1F},
    {Reg::CCR, Reg::A, 0x20},    {Reg::CCR, Reg::B, 0x21},    {Reg::CCR, Reg::CCR, 0x22},
    {Reg::CCR, Reg::CCRL, 0x22}, {Reg::CCR, Reg::D, 0x24},    {Reg::CCR, Reg::X, 0x25},
    {Reg::CCR, Reg::Y, 0x26},    {Reg::CCR, Reg::SP, 0x27},   {Reg::CCRL, Reg::A, 0x20},
    {Reg::CCRL, Reg::B, 0x21},   {Reg::CCRL, Reg::CCR, 0x22}, {Reg::CCRL, Reg::CCRL, 0x22},
    {Reg::CCRL, Reg::D, 0x24},   {Reg::CCRL, Reg::X, 0x25},   {Reg::CCRL, Reg::Y, 0x26},
    {Reg::CCRL, Reg::SP, 0x27},  {Reg::CCRH, Reg::A, 0x28},   {Reg::CCRW, Reg::CCRW, 0x2A},
    {Reg::CCRW, Reg::D, 0x2C},   {Reg::CCRW, Reg::X, 0x2D},   {Reg::CCRW, Reg::Y, 0x2E},
    {Reg::CCRW, Reg::SP, 0x2F},  {Reg::D, Reg::A, 0x40},      {Reg::D, Reg::B, 0x41},
    {Reg::D, Reg::CCR, 0x42},    {Reg::D, Reg::CCRL, 0x42},   {Reg::D, Reg::D, 0x44},
    {Reg::D, Reg::X, 0x45},      {Reg::D, Reg::Y, 0x46},      {Reg::D, Reg::SP, 0x47},
    {Reg::D, Reg::CCRW, 0x4A},   {Reg::XL, Reg::A, 0x50},     {Reg::XL, Reg::B, 0x51},
    {Reg::XL, Reg::CCR, 0x52},   {Reg::XL, Reg::CCRL, 0x52},  {Reg::X, Reg::D, 0x54},
    {Reg::X, Reg::X, 0x55},      {Reg::X, Reg::Y, 0x56},      {Reg::X, Reg::SP, 0x57},
    {Reg::X, Reg::CCRW, 0x5A},   {Reg::XH, Reg::A, 0x58},     {Reg::YL, Reg::A, 0x60},
    {Reg::YL, Reg::B, 0x61},     {Reg::YL, Reg::CCR, 0x62},   {Reg::YL, Reg::CCRL, 0x62},
    {Reg::Y, Reg::D, 0x64},      {Reg::Y, Reg::X, 0x65},      {Reg::Y, Reg::Y, 0x66},
    {Reg::Y, Reg::SP, 0x67},     {Reg::Y, Reg::CCRW, 0x6A},   {Reg::YH, Reg::A, 0x68},
    {Reg::SPH, Reg::A, 0x68},    {Reg::SPL, Reg::A, 0x70},    {Reg::SPL, Reg::B, 0x71},
    {Reg::SPL, Reg::CCR, 0x72},  {Reg::SPL, Reg::CCRL, 0x72}, {Reg::SP, Reg::D, 0x74},
    {Reg::SP, Reg::X, 0x75},     {Reg::SP, Reg::Y, 0x76},     {Reg::SP, Reg::SP, 0x77},
    {Reg::SP, Reg::CCRW, 0x7A},
};

// Codes of the registers of the HC12/HCS12 transfer postbyte.
int reg12_code(Reg r) {
    // Each code fits in three bits, so two of them can be packed into one postbyte. -1 marks
    // registers these models cannot name here, such as XL or CCRW.
    switch (r) {
        case Reg::A:
            return 0;
        case Reg::B:
            return 1;
        case Reg::CCR:
            return 2;
        case Reg::D:
            return 4;
        case Reg::X:
            return 5;
        case Reg::Y:
            return 6;
        case Reg::SP:
            return 7;
        default:
            return -1;
    }
}

}  // namespace

// Format 14: TFR, EXG (0x80), SEX.
int Cpu12Encoder::encode_transfer() {
    Reg s = Reg::None, d = Reg::None;
    if (asm_parse_reg_pair(&s, &d) == 0 || !at_blank()) {
        host_.error("Bad Register(s)");
        return 1;
    }
    int code = -1;
    if (host_.model() != 2) {
        int cs = reg12_code(s), cd = reg12_code(d);
        if (cs >= 0 && cd >= 0) {
            // The source goes into the high nibble and the destination into the low one: D to X is
            // 4 << 4 | 5 = 0x45. For an exchange 0x80 is added, which makes 0xC5.
            code = cs << 4 | cd;
            if (ins_.extra == 2) {
                code |= 0x80;
            } else if (ins_.extra == 3) {
                // Sign extension takes an 8-bit source (A, B or CCR) into D, X, Y or SP, or D into
                // X or Y.
                bool ok = ((cs <= 2) && cd >= 4) || (cs == 4 && (cd == 5 || cd == 6));
                if (!ok) code = -1;
            }
        }
    } else {
        for (const PairCode& p : kPairsX) {
            if (p.src == s && p.dst == d) {
                code = p.code;
                break;
            }
        }
        if (code >= 0 && ins_.extra == 1) {
            // A to D needs different codes for a transfer and a sign extension: the transfer moves
            // to 0x0C, while the branch for extra 3 keeps 0x04.
            if (code == 0x04)
                code = 0x0C;
            else if (code == 0x68)
                code = 0x78;
            else if (code == 0x78)
                code = 0x68;
            // YH and SPH share a row of the pair table; only SPH moves to 0x78.
            if (s == Reg::YH && d == Reg::A) code = 0x68;
        } else if (code >= 0 && ins_.extra == 2) {
            // Some pairs that can be transferred cannot be exchanged and become errors here.
            // Others move to a different code before 0x80 is added: XL with B goes from 0x51 to
            // 0x59 and ends as 0xD9.
            switch (code) {
                case 0x1A:
                case 0x50:
                case 0x52:
                case 0x60:
                case 0x62:
                case 0x70:
                case 0x72:
                    code = -1;
                    break;
                case 0x51:
                    code = 0x59;
                    break;
                case 0x61:
                    code = 0x69;
                    break;
                case 0x71:
                    code = 0x79;
                    break;
                case 0x68:
                    code = 0x78;
                    break;
                case 0x78:
                    code = 0x68;
                    break;
                default:
                    break;
            }
            // The switch has moved 0x68 to 0x78 for both YH and SPH, so YH is put back. With 0x80
            // added, YH with A ends as 0xE8 and SPH with A as 0xF8.
            if (code >= 0 && s == Reg::YH && d == Reg::A) code = 0x68;
            if (code >= 0) code |= 0x80;
        } else if (code >= 0 && ins_.extra == 3) {
            // D to X and D to Y have sign-extension codes that differ from the plain transfers
            // 0x45 and 0x46. They must be replaced before the test below, which accepts only the
            // new ones.
            if (code == 0x45)
                code = 0x4D;
            else if (code == 0x46)
                code = 0x4E;
            bool ok = (code >= 0x04 && code <= 0x07) || (code >= 0x14 && code <= 0x17) ||
                      (code >= 0x24 && code <= 0x27) || code == 0x4D || code == 0x4E;
            if (!ok) code = -1;
        }
    }
    // Both model branches leave code at -1 for a pair they refuse, so this one test covers them
    // all.
    if (code < 0) {
        host_.error("Illegal register combination");
        return 1;
    }
    emit_byte(0xB7);
    emit_byte(static_cast<uint32_t>(code));
    return 0;
}

// Format 15: LEAS, LEAX, LEAY.
int Cpu12Encoder::encode_lea() {
    AsmOperand op;
    if (asm_parse_operand_end(op) != 0) {
        host_.error("Syntax Error");
        return 1;
    }
    // Only the forms that compute an address directly are accepted; the D-offset and indirect
    // modes are refused.
    if (op.mode != mode::IDX && op.mode != mode::IDX1 && op.mode != mode::IDX2) {
        host_.error("Illegal Addressing Mode");
        return 1;
    }
    resolve_pcr(op, 1);
    emit_byte(ins_.opcode);
    emit_indexed(op);
    return 0;
}

// Format 16: JMP, JSR.
int Cpu12Encoder::encode_jump() {
    AsmOperand op;
    if (asm_parse_operand_end(op) != 0) {
        host_.error("Syntax Error");
        return 1;
    }
    if (op.mode == mode::DIR) {
        // Row opcode 0x14 has a short direct form, 0x17. Any other opcode here widens a direct
        // address to 16 bits instead.
        if (ins_.opcode == 0x14) {
            emit_byte(0x17);
            if (asm_value_out_of_range(op.value, 1))
                host_.error("8-bit direct-page offset truncated");
            emit_byte(static_cast<uint32_t>(op.value));
            return 0;
        }
        op.mode = mode::EXT;
    }
    if (op.mode == mode::EXT) {
        // For row opcode 0x14 this gives 0x16, and the indexed form below gives 0x15.
        emit_byte(ins_.opcode | 0x02);
        asm_emit_operand(op, 2);
        return 0;
    }
    if ((op.mode & mode::ANY_IDX) != 0) {
        resolve_pcr(op, 1);
        emit_byte(ins_.opcode | 0x01);
        emit_indexed(op);
        return 0;
    }
    host_.error("Illegal Addressing Mode");
    return 1;
}

// Format 17: TBL.
int Cpu12Encoder::encode_tbl() {
    AsmOperand op;
    if (asm_parse_operand_end(op) != 0) {
        host_.error("Syntax Error");
        return 1;
    }
    if (op.mode != mode::IDX) {
        host_.error("Illegal Adressing Mode");
        return 1;
    }
    resolve_pcr(op, 2);
    // The test is repeated because resolve_pcr may have widened a PC-relative operand, and this
    // instruction has room for the postbyte alone.
    if (op.mode != mode::IDX) {
        host_.error("Illegal Adressing Mode");
        return 1;
    }
    emit_byte(0x18);
    emit_byte(0x3D);
    emit_byte(op.postbyte);
    return 0;
}

// Format 18: TRAP.
int Cpu12Encoder::encode_trap() {
    AsmOperand op;
    if (asm_parse_operand_end(op) != 0) {
        host_.error("Syntax Error");
        return 1;
    }
    if (op.mode != mode::IMM) {
        host_.error("Illegal Adressing Mode");
        return 1;
    }
    int32_t v = op.value;
    // An unusual vector is only warned about and still emitted: 0x39 passes silently, 0x3A draws
    // the warning.
    if (!((v >= 0x30 && v <= 0x39) || (v >= 0x40 && v <= 0xFF)))
        host_.warning("Unrecognized trap vector");
    emit_byte(0x18);
    emit_byte(static_cast<uint32_t>(v));
    return 0;
}

}  // namespace asmcpu12

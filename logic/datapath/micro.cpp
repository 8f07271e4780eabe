/*
 * Stores a micro-program as 48-bit words with texts, reads and writes it as a text file, runs it
 * against the datapath and edits it one word at a time. The sequencer and the editor each work on
 * a store they only refer to, reaching bits through the same numbered access call. Decoding turns
 * the word at the micro-program counter into datapath signals and a jump decision; a clock pulse
 * acts on that decision, moves the counter and decodes again. An edit to the store therefore
 * reaches the sequencer's signals only at the next decode.
 */
#include "logic/datapath/micro.h"

#include <cstdlib>
#include <vector>

#include "logic/datapath/view_files.h"
#include "util/sink.h"

namespace logic::datapath {

namespace {

std::string cut(std::string_view text, size_t max) { return std::string(text.substr(0, max)); }

// Indexed by the bit number in the micro-word, so the order is fixed by the stored programs: bit
// 12 is kMR, for example. kSignalCount marks a bit without a signal, and set_signal() ignores it.
constexpr Signal kBitSignal[30] = {kSignalCount, kLDMA, kLDI, kLDT,   kMW,   kLDPC, kLDS, kLDX,
                                   kLDCC,        kLDR,  kLDB, kLDA,   kMR,   kOEPC, kOES, kOEX,
                                   kOECC,        kOER,  kOEB, kOEA,   kF0,   kF1,   kF2,  kF3,
                                   kG0,          kG1,   kG2,  kPCInc, kSInc, kSDec};

}  // namespace

// ---- store ----

void MicroMemory::lt_mm_clear() {
    words_.fill(MicroWord{});
    verinfo.clear();
    created.clear();
    lmodified.clear();
    uinfo.clear();
}

// All checks come before the word is touched, so a refused call changes nothing, not even the used
// mark. The selector adds flags to a field number: kMarkUsed | 43 sets bit 43 and marks the word,
// and adding kWriteZero clears the bit instead.
int MicroMemory::lt_mm_access(int address, int selector, std::string* text) {
    if (address < 0 || address >= kWords) return -1;
    const int field = selector & 0xFFF;
    if (field > kComment) return -1;
    if (field >= kRtn && !text) return -1;
    MicroWord& w = words_[address];
    if (selector & kMarkUsed) w.used = 1;
    const bool read = selector & kRead;
    if (field < 48) {
        uint32_t& part = field < 32 ? w.low : w.high;
        // Fields 32 to 47 are bits 0 to 15 of the high part: field 43 gives 43 & 31 = 11, so the
        // mask is 0x800.
        const uint32_t mask = 1u << (field & 31);
        if (read) return (part & mask) ? 1 : 0;
        if (selector & kWriteZero)
            part &= ~mask;
        else
            part |= mask;
        return 1;
    }
    std::string& t = field == kRtn ? w.rtn : (field == kMnemonic ? w.mnemonic : w.comment);
    // The mnemonic shares the limit of rtn, as both allow 23 characters.
    const size_t max = field == kComment ? kCommentMax : kRtnMax;
    if (read)
        *text = t;
    else
        t = cut(*text, max);
    return 1;
}

// word() wraps its address, so 2048 would read word 0 here, whereas lt_mm_access() refuses it.
// Callers that can go out of range must check first.
uint32_t MicroMemory::lt_mm_control_word(int address) const { return word(address).low; }
int MicroMemory::lt_mm_next_address(int address) const {
    // The next address fills the low 11 bits of the high part; the mask drops Invert and JMPCND
    // above it.
    return static_cast<int>(word(address).high & 0x7FF);
}

// Value 5 with n = 4 gives "0101": the shift runs from bit 3 down to bit 0.
std::string lt_mm_write_bits(uint32_t value, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += (value >> i) & 1 ? '1' : '0';
    return s;
}

// Bits are only set, so the word must start at zero if it is to equal the digits. With n = 4,
// "0101" sets bits 2 and 0; a shorter text leaves the remaining low bits alone.
void lt_mm_parse_bits(uint32_t* word, int n, std::string_view digits) {
    for (int i = 0; i < n && i < static_cast<int>(digits.size()); ++i)
        if (digits[i] == '1') *word |= 1u << (n - 1 - i);
}

std::string MicroMemory::lt_mm_write_file(const std::string& file_name) const {
    std::string out = "# MicroArchitecture Voltrix Version: 7.6\n";
    out += "[FILENAME]\"" + file_name + "\n";
    out += "[VERINFO]\"" + verinfo + "\n";
    out += "[CREATED]\"" + created + "\n";
    out += "[LMODIFIED]\"" + lmodified + "\n";
    out += "[UINFO]\"" + uinfo + "\n";
    for (int a = 0; a < kWords; ++a) {
        const MicroWord& w = words_[a];
        // Words without the used mark are left out, so the address line is what places each group
        // when the file is read back.
        if (!w.used) continue;
        out += kit::format("[MYADD]\"%d\"\n", a);
        // Number fields close their quote and text fields do not; the reader insists on the
        // closing quote for numbers and would keep one as part of a text.
        out += "[MYWHI]\"" + lt_mm_write_bits(w.high, 16) + "\"\n";
        out += "[MYWLO]\"" + lt_mm_write_bits(w.low, 32) + "\"\n";
        out += "[RTN]\"" + w.rtn + "\n";
        out += "[DISA]\"" + w.mnemonic + "\n";
        out += "[COMMENT]\"" + w.comment + "\n";
    }
    return out;
}

// file   = "[FILENAME]" '"' text, then "[VERINFO]", "[CREATED]", "[LMODIFIED]" and "[UINFO]"
//          lines alike, then { group } { blank line }; a line starting with '#' anywhere is skipped
// group  = "[MYADD]" '"' decimal '"'  "[MYWHI]" '"' 16 bits '"'  "[MYWLO]" '"' 32 bits '"'
//          "[RTN]" '"' text  "[DISA]" '"' text  "[COMMENT]" '"' text   (one line each)
int MicroMemory::lt_mm_read_file(std::string_view text) {
    // The number is kept with each line because the skipped '#' lines would otherwise shift the
    // line number returned on a fault.
    struct Line {
        std::string_view text;
        int number;
    };
    std::vector<Line> lines;
    int number = 0;
    for (std::string_view line : lt_split_lines(text)) {
        ++number;
        // Only the first 127 characters of a line count, for the key and the value together.
        line = line.substr(0, 127);
        if (!line.empty() && line[0] == '#') continue;
        lines.push_back({line, number});
    }
    // blank lines after the last group are no group
    while (!lines.empty() && lines.back().text.empty()) lines.pop_back();
    // Returned when the text ends inside the header or a group. It is at least 1, so even an empty
    // text cannot be mistaken for success.
    const int past_end = number + 1;
    size_t i = 0;
    // The value after `key` and its opening quote, or false when the line has another key.
    auto value = [&](std::string_view key, std::string_view* out) {
        if (i >= lines.size()) return false;
        std::string_view line = lines[i].text;
        if (line.substr(0, key.size()) != key || line.size() <= key.size() ||
            line[key.size()] != '"')
            return false;
        *out = line.substr(key.size() + 1);
        return true;
    };
    auto bad = [&] { return i < lines.size() ? lines[i].number : past_end; };
    std::string_view v;
    if (!value("[FILENAME]", &v)) return bad();
    ++i;
    std::string headers[4];
    const char* keys[] = {"[VERINFO]", "[CREATED]", "[LMODIFIED]", "[UINFO]"};
    for (int h = 0; h < 4; ++h, ++i) {
        if (!value(keys[h], &v)) return bad();
        // A header value ends at its first blank. Without a blank, find() gives npos and substr()
        // keeps the whole value, which is then cut to 31 characters.
        headers[h] = cut(v.substr(0, v.find(' ')), kHeaderMax);
    }
    struct Group {
        int address;
        uint32_t high = 0, low = 0;
        std::string rtn, mnemonic, comment;
    };
    // Groups gather here and reach the store only after the last line has passed, which is what
    // keeps a faulty file from changing it.
    std::vector<Group> groups;
    // "digits" closed by a quote, each digit one of `allowed`
    auto quoted = [](std::string_view t, std::string_view allowed, size_t min, size_t max) {
        // min and max count the digits alone; the + 1 makes room for the closing quote.
        if (t.size() < min + 1 || t.size() > max + 1 || t.back() != '"') return false;
        t.remove_suffix(1);
        return t.find_first_not_of(allowed) == std::string_view::npos;
    };
    while (i < lines.size()) {
        Group g;
        if (!value("[MYADD]", &v) || !quoted(v, "0123456789", 1, 4)) return bad();
        // One to four decimal digits have been checked, so atoi can neither fail nor overflow;
        // 2048 to 9999 is refused on the next line.
        g.address = std::atoi(std::string(v).c_str());
        if (g.address >= kWords) return bad();
        ++i;
        if (!value("[MYWHI]", &v) || !quoted(v, "01", 16, 16)) return bad();
        // v still ends in its quote, but only the first 16 characters are looked at.
        lt_mm_parse_bits(&g.high, 16, v);
        ++i;
        if (!value("[MYWLO]", &v) || !quoted(v, "01", 32, 32)) return bad();
        lt_mm_parse_bits(&g.low, 32, v);
        ++i;
        if (!value("[RTN]", &v)) return bad();
        g.rtn = cut(v, kRtnMax);
        ++i;
        if (!value("[DISA]", &v)) return bad();
        g.mnemonic = cut(v, kMnemonicMax);
        ++i;
        if (!value("[COMMENT]", &v)) return bad();
        g.comment = cut(v, kCommentMax);
        ++i;
        groups.push_back(std::move(g));
    }
    verinfo = headers[0];
    created = headers[1];
    lmodified = headers[2];
    uinfo = headers[3];
    // Control bits merge with what the word already holds: 0x1 in the store and 0x2 in the file
    // give 0x3. To get exactly the file's bits, call lt_mm_clear() first. Two groups with the same
    // address merge in the same way, and the later texts win.
    for (Group& g : groups) {
        MicroWord& w = words_[g.address];
        w.used = 1;
        w.high |= g.high;
        w.low |= g.low;
        w.rtn = std::move(g.rtn);
        w.mnemonic = std::move(g.mnemonic);
        w.comment = std::move(g.comment);
    }
    return 0;
}

std::string lt_write_primary_memory(const uint8_t* memory) { return lt_memory_line(memory); }

// Line ends are stripped first because the parser accepts only 767 or 768 characters.
bool lt_read_primary_memory(std::string_view text, uint8_t* memory) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return lt_parse_memory_line(text, memory);
}

// ---- sequencer ----

Signal lt_micro_bit_signal(int bit) {
    return bit >= 1 && bit < 30 ? kBitSignal[bit] : kSignalCount;
}

MicroUnit::MicroUnit(MicroMemory& mm) : mm_(mm) {
    // prompts.warning is looked up at each call, so a handler set after construction still works.
    // The callback holds this, so a copied unit would report through the old one; that is why
    // copying is deleted.
    dp_.warning = [this](const std::string& text) {
        if (prompts.warning) prompts.warning(text);
    };
    mm_.lt_mm_clear();
    lt_mp_decode();
}

int MicroUnit::bit(int n) {
    // A word outside the store reads as zeros.
    return mm_.lt_mm_access(micro_pc, MicroMemory::kRead | n, nullptr) == 1 ? 1 : 0;
}

const char* MicroUnit::condition_name(int jmpcnd) {
    switch (jmpcnd) {
        case 1:
            return "C";
        case 2:
            return "V";
        case 3:
            return "Z";
        case 4:
            return "N";
        case 6:
            return "H";
        case 9:
            return "C or Z";
        case 10:
            return "N xor V";
        case 11:
            return "Z or (N xor V)";
        case 15:
            return "1";
        default:
            return "0";
    }
}

bool MicroUnit::condition_met(int jmpcnd, uint8_t cc) {
    // CC holds N, Z, V and C as 8, 4, 2 and 1. With cc = 0x0A, N and V are both set and Z is
    // clear, so neither code 10 nor code 11 jumps.
    const bool n = cc & 8, z = cc & 4, v = cc & 2, c = cc & 1;
    switch (jmpcnd) {
        case 1:
            return c;
        case 2:
            return v;
        case 3:
            return z;
        case 4:
            return n;
        case 9:
            return c || z;
        case 10:
            return n != v;
        case 11:
            return z || (n != v);
        case 15:
            return true;
        default:
            return false;
    }
}

std::string MicroUnit::condition_text() const {
    const char* name = condition_name(condition_code & 15);
    // 0x10 is the Invert mark left by decoding: code 3 with it reads "(Z)'".
    if (condition_code & 0x10) return std::string("(") + name + ")'";
    return name;
}

// The signals must be set before the combinational step at the end, which derives the bus and the
// ALU from them. The jump is decided here from the current CC, so flags loaded by the coming pulse
// affect only the word after it.
void MicroUnit::lt_mp_decode() {
    for (int b = 1; b < 30; ++b) dp_.set_signal(lt_micro_bit_signal(b), bit(b));
    next_address = 0;
    for (int b = 0; b < 11; ++b) next_address |= static_cast<uint16_t>(bit(32 + b) << b);
    opcode = dp_.reg[kI].value;
    // The range test is needed because lt_mm_control_word() wraps, while bit() reads zeros outside
    // the store.
    control_word = micro_pc < MicroMemory::kWords ? mm_.lt_mm_control_word(micro_pc) : 0;
    int jmpcnd = 0;
    for (int b = 0; b < 4; ++b) jmpcnd |= bit(44 + b) << b;
    condition_code = static_cast<uint8_t>(jmpcnd);
    if (condition_met(jmpcnd, dp_.reg[kCC].value)) condition_code |= 0x20;
    // Invert sets 0x10 and flips the condition-met mark 0x20. Code 3 with Z clear goes from 0x03
    // to 0x33 and jumps; with Z set, 0x23 becomes 0x13 and does not. Code 0 with Invert jumps
    // whatever the flags are.
    if (bit(43)) condition_code = static_cast<uint8_t>((condition_code | 0x10) ^ 0x20);
    reset = reset_box ? 1 : 0;
    ne = static_cast<uint8_t>(bit(kMicroBitNE));
    jump = (condition_code & 0x20) ? 1 : 0;
    load = (reset || jump) ? 1 : 0;
    increment = load ? 0 : 1;
    lt_dp_combine(dp_);
}

// Acts on the signals, ne, jump and next_address left by the last decode. While reset is on, the
// datapath gets no pulse and only the counter is forced.
void MicroUnit::lt_mp_clock() {
    if (clear_box) lt_dp_reset_registers(dp_);
    if (reset_box) {
        micro_pc = kMicroResetAddress;
    } else {
        if (lt_dp_clock(dp_)) memory_modified = true;
        if (ne)
            micro_pc = dp_.reg[kI].value;
        else if (jump)
            micro_pc = next_address;
        else
            micro_pc = static_cast<uint16_t>((micro_pc + 1) % MicroMemory::kWords);
    }
    // 0 after a pulse that took NE outside reset, otherwise 1. It must be set before the decode,
    // which replaces ne with the bit of the next word.
    ne_latch = (ne && !reset) ? 0 : 1;
    lt_mp_decode();
}

// Decodes at once because reset, load and increment depend on the box. The clear box is read only
// at the pulse, so its toggle needs no decode.
void MicroUnit::toggle_reset() {
    reset_box = !reset_box;
    lt_mp_decode();
}

void MicroUnit::toggle_clear() { clear_box = !clear_box; }

void MicroUnit::set_memory_text(std::string_view text) {
    if (lt_dp_type_memory(dp_, text, &prompts.error)) memory_modified = true;
}

bool MicroUnit::scroll_memory(int request, int position) {
    return lt_dp_scroll_memory(dp_, request, position);
}

// ---- editor ----

MicroEditor::MicroEditor(MicroMemory& mm) : mm_(mm) { lt_mm_show_address(0); }

// Overwrites the dialog fields and drops dirty, so step() and go_to() settle a pending edit before
// they get here.
void MicroEditor::lt_mm_fill_dialog(int a) {
    mm_.lt_mm_access(a, MicroMemory::kRead | MicroMemory::kRtn, &rtn);
    mm_.lt_mm_access(a, MicroMemory::kRead | MicroMemory::kMnemonic, &mnemonic);
    mm_.lt_mm_access(a, MicroMemory::kRead | MicroMemory::kComment, &comment);
    for (int b = 1; b < 32; ++b)
        bits[b] = mm_.lt_mm_access(a, MicroMemory::kRead | b, nullptr) == 1;
    next_address = kit::format("%3.3X", mm_.lt_mm_next_address(a));
    invert = mm_.lt_mm_access(a, MicroMemory::kRead | 43, nullptr) == 1;
    for (int b = 0; b < 4; ++b)
        jmpcnd[b] = mm_.lt_mm_access(a, MicroMemory::kRead | (44 + b), nullptr) == 1;
    dirty = false;
}

void MicroEditor::lt_mm_show_address(int a) {
    address = a;
    lt_mm_fill_dialog(a);
}

bool MicroEditor::step_enabled(int delta) const {
    const int to = address + delta;
    return to >= 0 && to < MicroMemory::kWords;
}

// The range is tested after each digit, so a long text cannot overflow: "7FF" gives 2047, while
// "800" reaches 2048 and fails.
int MicroEditor::lt_mm_parse_address(std::string_view text) {
    text = text.substr(0, 63);
    if (text.empty()) return -1;
    int value = 0;
    for (char c : text) {
        const int d = lt_hex_digit(c);
        if (d < 0) return -1;
        value = value * 16 + d;
        if (value >= MicroMemory::kWords) return -1;
    }
    return value;
}

bool MicroEditor::lt_mm_apply() {
    // Checked before the first write, so a bad next address leaves the stored word as it was.
    const int next = lt_mm_parse_address(next_address);
    if (next < 0) {
        if (error) error(kBadAddressMessage);
        return false;
    }
    const int a = address;
    // Each write also marks the word used, so a word applied with all fields zero still appears in
    // the saved file.
    auto put = [&](int field, bool on) {
        mm_.lt_mm_access(a, MicroMemory::kMarkUsed | field | (on ? 0 : MicroMemory::kWriteZero),
                         nullptr);
    };
    for (int b = 0; b < 11; ++b) put(32 + b, (next >> b) & 1);
    std::string t = cut(rtn, MicroMemory::kRtnMax);
    mm_.lt_mm_access(a, MicroMemory::kMarkUsed | MicroMemory::kRtn, &t);
    t = cut(mnemonic, MicroMemory::kMnemonicMax);
    mm_.lt_mm_access(a, MicroMemory::kMarkUsed | MicroMemory::kMnemonic, &t);
    t = cut(comment, MicroMemory::kCommentMax);
    mm_.lt_mm_access(a, MicroMemory::kMarkUsed | MicroMemory::kComment, &t);
    for (int b = 1; b < 32; ++b) put(b, bits[b]);
    put(43, invert);
    for (int b = 0; b < 4; ++b) put(44 + b, jmpcnd[b]);
    dirty = false;
    applied = true;
    return true;
}

// True means the caller may leave the word. An answer of No, or no handler at all, gives up the
// edit by clearing dirty.
bool MicroEditor::lt_mm_ask_apply() {
    // a word that Yes could not write keeps its edit (and the question)
    if (dirty && ask_yes_no && ask_yes_no(kApplyQuestion) && !lt_mm_apply()) return false;
    dirty = false;
    return true;
}

void MicroEditor::step(int delta) {
    if (!lt_mm_ask_apply()) return;
    if (!step_enabled(delta)) return;
    lt_mm_show_address(address + delta);
}

bool MicroEditor::go_to(std::string_view text) {
    // The address is parsed before the question, so a mistyped one leaves the pending edit alone.
    const int to = lt_mm_parse_address(text);
    if (to < 0) {
        if (error) error(kBadGoToMessage);
        return false;
    }
    if (!lt_mm_ask_apply()) return false;
    lt_mm_show_address(to);
    return true;
}

int MicroEditor::close() {
    if (!lt_mm_ask_apply()) return -1;
    // applied stays set from word to word, so 1 reports a write to any word shown, not just the
    // last.
    return applied ? 1 : 0;
}

}  // namespace logic::datapath

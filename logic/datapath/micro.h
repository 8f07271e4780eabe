// The microprogrammed TUVA control unit: the micro-memory of 2048 words of 48 bits with their
// texts and its .mmtuva file, the .mctuva primary-memory file, the sequencer (micro-program
// counter, jump conditions, NE, reset address 0x100) and the model of the micro-memory editor.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "logic/datapath/exercises.h"
#include "logic/datapath/state.h"

namespace logic::datapath {

struct MicroWord {
    uint32_t low = 0;   // bits 0..31: the control signals
    uint32_t high = 0;  // bits 32..47: next address (32..42), Invert (43), JMPCND (44..47)
    std::string rtn, mnemonic, comment;
    uint8_t used = 0;
};

class MicroMemory {
  public:
    static constexpr int kWords = 2048;
    static constexpr int kRtn = 48, kMnemonic = 49, kComment = 50;
    static constexpr int kWriteZero = 1 << 20;
    static constexpr int kRead = 1 << 22;
    static constexpr int kMarkUsed = 1 << 23;
    static constexpr size_t kRtnMax = 23, kMnemonicMax = 23, kCommentMax = 63, kHeaderMax = 31;

    void lt_mm_clear();
    // One field of one word: selector bits 0..11 the field (0..47 a bit, 48 rtn, 49 mnemonic,
    // 50 comment), bit 22 read, bit 20 the value 0 for a bit write, bit 23 mark used.
    // A bit reads 1 or 0; other accesses give 1; -1 for an address from 2048 on, an unknown
    // field or a text without a buffer.
    int lt_mm_access(int address, int selector, std::string* text);
    uint32_t lt_mm_control_word(int address) const;
    int lt_mm_next_address(int address) const;
    const MicroWord& word(int address) const { return words_[address & (kWords - 1)]; }

    // The .mmtuva text; `file_name` goes into its [FILENAME] line.
    std::string lt_mm_write_file(const std::string& file_name) const;
    // ORs the bits of the words it names into the table and overwrites their texts. Checked:
    // every key in its place, addresses below 2048, 16 and 32 binary digits, whole groups; on
    // a fault nothing changes and the number of the bad line (from 1) is returned. 0 on success.
    int lt_mm_read_file(std::string_view text);

    std::string verinfo, created, lmodified, uinfo;

  private:
    std::array<MicroWord, kWords> words_;
};

// Writes the low n bits of a value as '0'/'1', most significant first.
std::string lt_mm_write_bits(uint32_t value, int n);
// ORs a '1' of the first n characters into the word (the first is bit n-1).
void lt_mm_parse_bits(uint32_t* word, int n, std::string_view digits);

// .mctuva: the 256 bytes as one line of "%2.2X " without a newline.
std::string lt_write_primary_memory(const uint8_t* memory);
// Checked reader; false (nothing changed) unless the text is 256 pairs.
bool lt_read_primary_memory(std::string_view text, uint8_t* memory);

inline constexpr const char* kClearMicroQuestion = "Ska mikrominnet nollställas först?";
inline constexpr const char* kSaveMicroQuestion =
    "Du har gjort ändringar i mikrominnet\nVill du spara dessa ändringar";
inline constexpr const char* kSaveMemoryQuestion = "Vill du spara primärminnesinnehållet?";
inline constexpr int kMicroResetAddress = 0x100;

// The signal of each micro-word bit 1..29 (bit 0 and 31 carry none, bit 30 is NE).
Signal lt_micro_bit_signal(int bit);
inline constexpr int kMicroBitNE = 30;

class MicroUnit {
  public:
    // A new window clears the micro-memory and decodes word 0.
    explicit MicroUnit(MicroMemory& mm);
    MicroUnit(const MicroUnit&) = delete;
    MicroUnit& operator=(const MicroUnit&) = delete;

    // The word at micro_pc into the signals and the sequencer, then the combinational step.
    void lt_mp_decode();
    // Klockpuls.
    void lt_mp_clock();
    void toggle_reset();
    void toggle_clear();
    void set_memory_text(std::string_view text);
    bool scroll_memory(int request, int position);

    // The condition's name as the sequencer shows it, "(...)'" when inverted.
    std::string condition_text() const;
    static const char* condition_name(int jmpcnd);
    // Whether JMPCND jumps for the flags of CC. JMPCND 1 jumps on C, as its name says.
    static bool condition_met(int jmpcnd, uint8_t cc);

    MicroMemory& memory() { return mm_; }
    const DatapathState& datapath() const { return dp_; }
    DatapathState& datapath() { return dp_; }

    bool reset_box = false, clear_box = false;
    bool micro_edited = false, memory_modified = false, micro_loaded = false;
    uint16_t micro_pc = 0;
    uint8_t opcode = 0;
    uint8_t condition_code = 0;
    uint16_t next_address = 0;
    uint32_t control_word = 0;
    uint8_t ne = 0, reset = 0, jump = 0, load = 0, increment = 0, ne_latch = 0;
    Prompts prompts;

  private:
    int bit(int n);
    MicroMemory& mm_;
    DatapathState dp_;
};

// The micro-memory editor: the fields of the dialog for the word at `address`.
class MicroEditor {
  public:
    static constexpr const char* kBadAddressMessage = "Felaktig mikrominnesadress";
    static constexpr const char* kBadGoToMessage =
        "Felaktig mikrominnesadress\nAnge en hexadecimal adress från 000 till 7FF";
    static constexpr const char* kApplyQuestion = "Apply changes to this micro memory address?";

    explicit MicroEditor(MicroMemory& mm);

    void lt_mm_fill_dialog(int address);
    void lt_mm_show_address(int address);
    // Writes the fields into the word; false (with the message) for a bad next address.
    bool lt_mm_apply();
    // The question before leaving a changed word; false when Yes found a bad next address (the
    // message is shown, the edit and the word stay).
    bool lt_mm_ask_apply();
    // A step button: -256, -16, -1, 1, 16, 256.
    void step(int delta);
    // The typed address (hexadecimal, below 2048): the question about the shown word, then the
    // word at that address; false when it is not shown (a bad address, with the message, or a
    // shown word that Yes could not write).
    bool go_to(std::string_view text);
    bool step_enabled(int delta) const;
    // "&Close": the result of the dialog, 1 when changes were applied; -1 when the dialog stays
    // because the word could not be written.
    int close();
    static int lt_mm_parse_address(std::string_view text);

    // The user changed a field.
    void touch() { dirty = true; }

    int address = 0;
    bool dirty = false, applied = false;
    std::array<bool, 32> bits{};  // 1..31 used
    std::string next_address;     // hexadecimal text
    bool invert = false;
    std::array<bool, 4> jmpcnd{};
    std::string rtn, mnemonic, comment;
    MessageFn error;
    std::function<bool(const std::string&)> ask_yes_no;

  private:
    MicroMemory& mm_;
};

}  // namespace logic::datapath

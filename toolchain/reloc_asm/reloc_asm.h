// sel12: the relocating assembler. One source file in, one text object module (.o12) out.
//
// RelocAssembler is the two-pass assembler core with the CPU12 back end, driven by its own run
// (sel12_main / RelocAssembler::run): segments and far segments, export and import, function
// entry and exit marks, ORG inside a segment, relocatable operand expressions with their RL/RG
// records, and the object module with its code, relocation, definition and SY debug records.
//
// Map:
//   driver      sel12_main, RelocAssembler::run, parse_options, sel_begin_pass2, summary
//   segments    sel_switch_section, sel_dir_segment, sel_dir_farseg, sel_dir_std_segment,
//               sel_dir_linkage, sel_declare_symbol, sel_dir_file, sel_dir_function,
//               sel_dir_org, sel_sections_clear_locations
//   expressions sel_eval_operand_expr (eval_operand), symbol_term, sel_emit_reloc,
//               RelocBackend (finds the fields of relocatable operands in an instruction)
//   output      sel_write_object, code lines per segment, G records, the symbol table
//   debug       SY records: module, assembly line, .stab lines, function and symbol records
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "asm/asm.h"
#include "util/atomic_file.h"
#include "util/textout.h"

namespace sel12 {

inline constexpr const char* kProgram = "SEL12";
inline constexpr const char* kTarget = "MC68HC12";
inline constexpr const char* kVersion = "1.6.2";
inline constexpr const char* kNotice = "Teaching kit edition - relocatable objects for TRL.";
inline constexpr int kMaxSegmentName = 128;
// Exit code of a fatal error (the status -1 as a process sees it).
inline constexpr int kFatalExit = 255;

// Relocation request codes: low byte the field size, bits 8..11 the kind.
enum RelocCode : int { kRelA = 0x100, kRelO = 0x200, kRelP = 0x400, kRelF = 0x800 };

// Run settings read from the command line.
struct Options {
    bool listing = false;
    bool symtab = false;
    bool warnings = false;
    bool debug = false;
    bool make_extern = false;
    std::string object_name;  // -o
    std::string source_dir;   // -d
    std::string real_source;  // -r
    std::string c_array;      // -A
    bool pure = true;
    bool native = false;
    bool case_sensitive = true;
    std::vector<std::string> defines;
    std::vector<std::string> include_paths;
    std::string source;  // the source path; empty when none was named
};

// Reads the options of `args` (without the program name). Option messages go to `out`.
Options parse_options(const std::vector<std::string>& args, kit::MessageSink& out);

// The usage text.
void print_usage(kit::MessageSink& out);

// One segment as this program keeps it (beside the core's AsmSection record).
struct Segment {
    kasm::AsmSection* section = nullptr;
    std::string name;
    bool far = false;
    int32_t saved = 0;  // location counter while another segment is current
    int32_t size = 0;   // final location counter of pass 2
    uint8_t pending[16] = {};
    int pending_count = 0;
    kit::StringOut code;  // its C: lines
};

// One relocatable operand seen while the current instruction was encoded.
struct FieldUse {
    kasm::AsmSymbol* symbol = nullptr;
    char kind = 'O';  // 'O', 'P', 'F', or 'R' (a PC-relative indexed offset)
    int32_t constant = 0;
};

class RelocBackend;

// Holds the back end, so that it exists before the core that uses it.
struct BackendHolder {
    BackendHolder();
    ~BackendHolder();
    std::unique_ptr<RelocBackend> wrap;
};

class RelocAssembler : private BackendHolder, public kasm::Assembler {
  public:
    // `out` gets option messages, the symbol table and the summary; `diag` the source messages.
    RelocAssembler(kit::MessageSink& out, kit::MessageSink& diag);
    ~RelocAssembler() override;

    // One run over the options; the exit code (the error count, clamped).
    int run(const Options& options);

    // ---- segments and linkage ----
    void sel_switch_section(const char* name);
    void sel_dir_segment();
    void sel_dir_farseg();
    void sel_dir_std_segment(int type);
    void sel_dir_linkage(int kind);
    void sel_declare_symbol(const char* name, int kind);
    void sel_dir_file();
    void sel_dir_function(int mark);
    void sel_dir_org();
    void sel_dir_data(int size);
    void sel_sections_clear_locations();
    Segment* current_segment() { return current_; }
    const std::vector<std::unique_ptr<Segment>>& segments() const { return segments_; }

    // ---- relocation ----
    // Writes one RL or RG record for the field that ends at the location counter.
    void sel_emit_reloc(kasm::AsmSymbol* symbol, int32_t addend, int code);
    const std::string& module_name() const { return module_; }

    // ---- core hooks ----
    int asm_dir_dispatch(int code) override;
    void asm_list_line() override;
    void asm_stab() override;
    int eval_operand(const char** cursor, kasm::ExprValue* out, bool report) override;
    void emit_byte(uint32_t value) override;
    void emit_word(uint32_t value) override;
    void emit_long(uint32_t value) override;
    int32_t location() const override;
    void error(std::string_view text) override;
    void warning(std::string_view text) override;

  protected:
    void output_byte(uint8_t byte) override;
    void output_origin(int32_t address) override;
    int32_t symbol_term(kasm::AsmSymbol& sym, int context, kasm::ExprValue& out) override;

  private:
    friend class RelocBackend;

    bool open_files();
    void run_pass(bool second);
    void sel_begin_pass2();
    void fix_label_segment();
    void flush_pending(Segment& seg);
    void put_code_byte(uint8_t byte);
    void write_object();
    void write_symbol_table(kit::TextOut* listing);
    void summary();
    void emit_debug_symbols();
    // The module that debug records name for a file's module: the object's for the main source.
    std::string_view debug_module(const char* file_module) const;
    void list_banner();
    bool is_abs_section(const kasm::AsmSection* s) const;
    // Classifies an evaluated operand: folds pairs of one base, keeps at most one term.
    int classify(const char* start, kasm::ExprValue* out, bool report);
    int32_t probe_eval(const char* start, int probe_index, int32_t probe_value);
    void check_long_displacement(int32_t target);
    Segment* segment_of(const kasm::AsmSection* s);
    // The segment name after a directive; empty once its error is reported.
    std::string sel_segment_name_operand();
    int encode_line(const kasm::AsmInstruction& ins, const char* cursor);
    void write_reloc(kasm::AsmSymbol* symbol, uint32_t offset, char kind, char size);
    void copy_continuation_lines();

    kit::MessageSink& std_;     // option messages, symbol table, summary
    std::string open_problem_;  // why open_files failed
    Options opt_;
    std::vector<std::unique_ptr<Segment>> segments_;
    Segment* current_ = nullptr;

    // derived names
    std::string real_path_;
    std::string module_;
    std::string file_field_;
    std::string object_path_;
    std::string debug_path_;
    std::string base_;
    std::string file_directive_;  // path of the first FILE directive
    int file_directive_line_ = 0;
    bool c_mode_ = false;

    // record buffers
    kit::StringOut rg_;
    kit::StringOut rl_;
    kit::StringOut g_;
    kit::StringOut dbg_;
    kit::AtomicFile object_file_;
    kit::AtomicFile listing_file_;
    bool output_clash_ = false;  // two outputs named alike: reported by open_files
    kit::AtomicFile carray_file_;
    std::unique_ptr<kit::FileOut> listing_out_;

    // expression state
    bool in_operand_ = false;
    int probe_index_ = -1;  // term index that gets probe_value_, -1 none
    int32_t probe_value_ = 0;
    int probe_seen_ = 0;      // terms counted during a probe evaluation
    int operand_probe_ = -1;  // operand (in evaluation order) that gets a delta
    int operand_seen_ = 0;
    bool capture_ = false;  // bytes go to capture_bytes_ (instruction probes)
    std::vector<uint8_t> capture_bytes_;
    bool capture_byte_mode_ = false;  // a captured byte came through emit_byte
    unsigned quiet_messages_ = 0;     // messages held back while capturing
    std::vector<FieldUse> fields_;    // relocatable operands of the current instruction
    // The first encoding of the current instruction and where each operand's field lies.
    struct FieldRun {
        int start = -1;
        int length = 0;
    };
    std::vector<uint8_t> base_bytes_;
    std::vector<FieldUse> seen_fields_;
    std::vector<FieldRun> field_runs_;
    std::vector<int> pcr_field_starts_;  // per probed operand: start of its 'R' field, or -1
    int branch_format_ = -1;             // format of the instruction being encoded, -1 none
    int insn_length_ = -1;               // length of the instruction being encoded, once known
    bool gap_bytes_ = false;             // bytes of an ORG gap (not listed)

    struct Memo {
        const char* start = nullptr;
        int count = 0;
        bool linear = true;
        int coef[kasm::kMaxRelocTerms] = {};
    };
    std::vector<Memo> memo_;  // term coefficients of the current instruction's operands

    // listing of the current line
    std::vector<uint8_t> line_bytes_;

    // debug
    std::string stab_file_;
    bool stab_first_block_ = true;
};

// The whole program: arguments without the program name; the exit code. Memory running out ends
// the run with "Memory exhausted" and exit code 1, its temporaries removed.
int sel12_main(const std::vector<std::string>& args, kit::MessageSink& out, kit::MessageSink& diag);

}  // namespace sel12

// The two-pass absolute cross-assembler core.
//
// One Assembler object is one assembler with its run state; `asm_main` runs one assembly of a
// source file into a listing (.lst) and an S-record load file (.s19) beside it, in the current
// directory. Messages and the summary go to the MessageSink given at construction. The
// instruction set comes from a Backend (asm/backend.h); the processor family is a run parameter.
//
// Map of the core (all members of Assembler):
//   driver      asm_init, asm_main, asm_read_line, asm_line, asm_open_source, asm_pop_file,
//               asm_error, asm_errorf, asm_warning, asm_warning_at, asm_remove_outputs,
//               asm_copy_stream, asm_add_include_path, asm_include_paths_clear,
//               asm_search_include_paths, asm_program_dir, asm_start_dir, asm_begin_pass2
//   expressions asm_lex, asm_read_operand_token, asm_read_identifier, asm_accept_char,
//               asm_expr_syntax_check, asm_eval_operand_expr, asm_eval_expression, asm_eval,
//               evalnode
//   symbols     asm_symtab_init, asm_symtab_free, asm_symbol_hash, asm_fold_case,
//               asm_symbol_find, asm_symbol_insert, asm_symtab_alloc, asm_symbol_get,
//               asm_define_symbol, asm_reference_symbol, asm_defines_reset,
//               asm_symbols_make_extern, asm_define_cmdline_symbol, asm_list_symbols
//   sections    asm_sections_rewind, asm_sections_next, asm_section_find, asm_section_add,
//               asm_sections_clear_marks, asm_sections_free
//   conditions  asm_find_pp_keyword, asm_pp_directive, asm_pp_active, asm_pp_defined,
//               asm_pp_reset; asm_is_keyword (free function, for syntax colouring)
//   directives  asm_directive, asm_find_directive, asm_dir_dispatch, asm_warn_old_directive,
//               asm_dir_unimplemented, RegisterSymSize, asm_pending_label_set/clear
//   listing     asm_list_line
//   output      asm_emit_byte, asm_emit_word, asm_emit_long, asm_srec_put_byte,
//               asm_srec_flush, asm_srec_write, asm_srec_set_type
//
// A relocating driver derives from Assembler and overrides the virtual hooks (directive
// dispatch, pass-2 preparation, listing line, byte output, origin, symbol terms, relocation).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "asm/backend.h"
#include "util/atomic_file.h"
#include "util/klist.h"
#include "util/path.h"
#include "util/sink.h"
#include "util/srec.h"
#include "util/textout.h"

namespace kasm {

// Fixed limits.
inline constexpr int kMaxLine = 4094;  // characters of a source line read at once
inline constexpr int kMaxIdent = 127;  // identifier characters
inline constexpr int kMaxIncludePaths = 20;
inline constexpr int kMaxCondLevels = 20;     // #if levels (the 20th is refused)
inline constexpr int kSymbolChunk = 200;      // records per chunk
inline constexpr int kMaxSymbolChunks = 200;  // 40,000 symbols
inline constexpr int kListBytes = 120;        // bytes kept for the listing of one line
inline constexpr int kMaxPath = static_cast<int>(kit::kPathMax) - 1;  // longest source path

// Symbol flag bits.
enum SymbolFlag : int {
    kSymDefined = 0x1,
    kSymMulti = 0x2,
    kSymExtern = 0x4,
    kSymGlobal = 0x8,
    kSymNoPhase = 0x10,
    kSymUndef = 0x20,
    kSymAbsolute = 0x40,
    kSymCmdline = 0x80,
    kSymFuncEntry = 0x100,
    kSymFuncExit = 0x200,
    kSymDefine = 0x400,
    kSymSet = 0x1000,
    kSymForward = 0x2000,
};

// One node of the section list (list 1001).
struct AsmSection {
    char name[127] = {};
    int mark = 0;
    int counter1 = 0;
    int counter2 = 0;
};

// One symbol record.
struct AsmSymbol {
    char name[kMaxIdent + 1] = {};
    int def_line = 0;       // global line of definition; 0 for a placeholder
    int def_file_line = 0;  // the same line counted within the file that defined it
    int exit_line = 0;
    int32_t value = 0;
    int exit_value = 0;
    int fwd_line = 0;  // file line of the first forward reference
    AsmSection* section = nullptr;
    int flags = 0;
    int elem_count = 0;
    int elem_size = 0;
    int debug_type = 0;
    const char* module = nullptr;       // module that defined it (pass 2)
    const char* source_path = nullptr;  // current path when the record was made
    AsmSymbol* next = nullptr;          // hash chain
    uint32_t key_hash = 0;              // full hash of the name (lookup index)
};

// Switches that asm_main never sets but another driver of the core may (asm_init clears them).
struct DriverSwitches {
    bool debug_info = false;                 // append SX debug lines to the S-record file
    bool c_source = false;                   // main module is C source
    std::string srec_name;                   // replaces the base name of the .s19 file
    std::string output_dir;                  // put in front of the module path
    std::string c_array_name;                // also write the pass-2 bytes as a C array
    bool string_delimiters = false;          // FCS/DC take a list of delimited strings and values
    bool no_listing = false;                 // listing off unless -L (the default of other drivers)
    std::string start_symbol;                // named in the debug lines' "SX:C:s:" record
    std::vector<std::string> include_paths;  // added as asm_add_include_path does
};

class Assembler;

// Debug-information mode: the writer of the SX debug lines, installed by a driver. The run calls
// it with its debug temporary file (appended to the S-record file after the end record).
class DebugRecorder {
  public:
    virtual ~DebugRecorder() = default;
    virtual void begin(Assembler& as, FILE* temp) = 0;       // before pass 1
    virtual void begin_pass2(Assembler& as) = 0;             // module records
    virtual void code_line(Assembler& as) = 0;               // after a line that produced code
    virtual void stab(Assembler& as, const char* line) = 0;  // a ".stab" line of pass 2
    virtual void end_pass2(Assembler& as) = 0;               // type and symbol records
};

class Assembler : public BackendHost {
  public:
    // `family` is the processor a run starts with (and returns to before pass 2).
    Assembler(kit::MessageSink& out, Backend& backend,
              kit::CpuFamily family = kit::CpuFamily::kHcs12);
    // The same with the start model as a number (0 HC12, 1 HCS12, 2 HCS12X, 3 XGATE).
    Assembler(kit::MessageSink& out, Backend& backend, int model)
        : Assembler(out, backend, kit::from_asm_model(model)) {}
    virtual ~Assembler();
    Assembler(const Assembler&) = delete;
    Assembler& operator=(const Assembler&) = delete;

    void set_family(kit::CpuFamily family) { family_ = family; }
    kit::CpuFamily family() const { return family_; }
    DriverSwitches& switches() { return switches_; }
    // The debug-line writer of debug-information mode (not owned; nullptr for none).
    void set_debug_recorder(DebugRecorder* recorder) { debug_recorder_ = recorder; }

    // ---- driver ----
    void asm_init();
    // One run; 1 when it counted no errors, else 0 (also 0 when a file could not be opened
    // or created, which is reported).
    int asm_main(std::string_view command_line);
    // asm_main with driver switches set after asm_init (for drivers other than the IDE).
    int asm_main_with(const DriverSwitches& switches, std::string_view command_line);
    const char* asm_program_dir() const;
    const char* asm_start_dir() const;
    // The folder that relative names of a run are read from and written to; empty: the current
    // directory. Two assemblers with their own folders can run side by side.
    void set_work_dir(std::string dir) { work_dir_ = std::move(dir); }
    int asm_read_line();
    void asm_line();
    int asm_open_source(const char* path);
    int asm_pop_file();
    void asm_error(std::string_view text);
    void asm_errorf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void asm_warning(std::string_view text);
    void asm_warning_at(std::string_view text, const char* path, int line);
    void asm_warningf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void asm_remove_outputs();
    static void asm_copy_stream(FILE* to, FILE* from);
    void asm_add_include_path(const char* option_text);
    void asm_include_paths_clear();
    // The include-path entry that served `name` (with *prefix the program directory for an
    // entry starting with '.', else empty), or nullptr; *opened receives the stream.
    const char* asm_search_include_paths(const char* name, std::string* prefix, FILE** opened,
                                         std::string* path);
    virtual void asm_begin_pass2();

    // ---- expressions ----
    int asm_lex();
    int asm_read_operand_token();
    int asm_read_identifier();
    int asm_accept_char(int c);
    int asm_expr_syntax_check();
    int asm_eval_operand_expr(ExprValue* out, bool report);
    int32_t asm_eval_expression(const char* text, int flag);
    int32_t asm_eval(const char* text) { return asm_eval_expression(text, 1); }
    int32_t evalnode(int node, int32_t a, int32_t b);
    LexState& lexer() { return lx_; }
    int syntax_error_position() const { return syntax_pos_; }
    // The operand expression evaluated last was operands joined by binary '+' and '-' only
    // (numbers and plain symbols): each term then counts +1, or -1 after a '-'.
    bool last_expr_plain_sum() const;

    // ---- symbols ----
    void asm_symtab_init();
    void asm_symtab_free();
    int asm_symbol_hash(const char* name) const;
    int asm_fold_case(int c) const;
    AsmSymbol* asm_symbol_find(const char* name);
    AsmSymbol* asm_symbol_insert(const char* name, int32_t value, int line, int flags,
                                 int elem_count);
    AsmSymbol* asm_symtab_alloc();
    AsmSymbol* asm_symbol_get(const char* text);
    void asm_define_symbol(const char* line_text, int32_t value, bool phase_check);
    AsmSymbol* asm_reference_symbol(const char* name);
    void asm_defines_reset();
    void asm_symbols_make_extern();
    void asm_define_cmdline_symbol(const char* text, int32_t value);
    void asm_list_symbols();
    void set_case_sensitive(bool on) { case_sensitive_ = on; }
    // Calls f(symbol) for every record, chain by chain.
    template <class F>
    void for_each_symbol(F f) {
        for (AsmSymbol* head : chains_)
            for (AsmSymbol* s = head; s; s = s->next) f(*s);
    }

    // ---- sections (list 1001) ----
    static constexpr int kSectionList = 1001;
    void asm_sections_rewind();
    AsmSection* asm_sections_next();
    AsmSection* asm_section_find(const char* name, bool create);
    AsmSection* asm_section_add(const char* name);
    void asm_sections_clear_marks();
    void asm_sections_free();

    // ---- conditional assembly ----
    int asm_find_pp_keyword(const char** cursor) const;
    int asm_pp_directive(int code);
    int asm_pp_active() const { return cond_skip_ == 0; }
    int asm_pp_defined(const char* name);
    void asm_pp_reset();
    int cond_level() const { return cond_level_; }

    // ---- directives ----
    int asm_directive();
    static int asm_find_directive(const char* word);
    virtual int asm_dir_dispatch(int code);
    void asm_warn_old_directive(const char* keyword, const char* replacement);
    void asm_dir_unimplemented();
    void RegisterSymSize(int32_t location, int count, int size);
    void asm_pending_label_set(const char* line_text, int32_t location);
    void asm_pending_label_clear();

    // ---- listing ----
    virtual void asm_list_line();

    // ---- debug lines (.stab); the default skips the line and its continuations ----
    virtual void asm_stab();

    // ---- output ----
    void asm_emit_byte(uint32_t value);
    void asm_emit_word(uint32_t value);
    void asm_emit_long(uint32_t value);
    void asm_srec_put_byte(uint8_t byte);
    void asm_srec_flush();
    void asm_srec_write();
    void asm_srec_set_type(int type, uint32_t address);
    void begin_block(uint32_t address);

    // ---- run state, read by tests and drivers ----
    int error_count() const { return errors_; }
    int warning_count() const { return warnings_; }
    bool listing_on() const { return listing_; }
    int32_t entry_address() const { return entry_; }
    bool entry_defined() const { return entry_defined_; }
    const char* current_path() const;
    int file_line() const { return file_line_; }
    int global_line() const { return global_line_; }
    void set_pass(int pass) { pass_ = pass; }
    void set_location(int32_t loc) { loc_ = loc; }
    // Moves the location counter on, wrapping in 32 bits.
    void advance(uint32_t n) { loc_ = static_cast<int32_t>(static_cast<uint32_t>(loc_) + n); }
    // Puts `text` in the line buffer as the current line (tests of single statements).
    void set_line(const char* text);
    const std::string& listing_path() const { return lst_path_; }
    // Names a driver defines before pass 1 (asm_define_cmdline_symbol); kept across runs.
    void add_cmdline_define(std::string name, int32_t value) {
        cmdline_defines_.emplace_back(std::move(name), value);
    }
    const char* current_module() const;
    // True while the line comes from the main source (not from an included file).
    bool in_main_file() const { return files_.size() <= 1; }
    const std::string& end_symbol() const { return end_symbol_; }
    FILE* debug_file() const { return debug_; }
    const AsmInstruction& instruction() const { return ins_; }
    bool code_line() const { return code_line_; }
    // What the debug-line writer reads of the run.
    uint32_t listing_address() const { return list_addr_; }
    const char* main_module() const { return main_module_; }
    const std::string& module_path() const { return module_path_; }
    // Every file opened in pass 1 (display path, module name), newest first.
    template <class F>
    void for_each_module(F f) const {
        for (const ModuleName& m : modules_) f(m.display.c_str(), m.module.c_str());
    }
    // Reads the next source line into the line buffer (continuations of a .stab entry);
    // nullptr at the end of the current file.
    const char* read_continuation_line();
    int32_t eval_text_at(const char* text) { return asm_eval(text); }
    const std::string& srec_path() const { return srec_path_; }
    // The same in the run's working folder ("" before a run named it).
    std::string srec_file() const { return srec_path_.empty() ? "" : at(srec_path_); }

    // ---- BackendHost ----
    int pass() const override { return pass_; }
    int model() const override { return model_; }
    void set_model(int model) override {
        model_ = model;
        if (model == kModelHCS12X || model == kModelXGATE) wide_code_ = true;
    }
    // The family the run's code needs: the HCS12X when any part was assembled for the HCS12X
    // or its XGATE, else the family the run started with.
    kit::CpuFamily code_family() const { return wide_code_ ? kit::CpuFamily::kHcs12x : family_; }
    int32_t location() const override { return loc_; }
    int32_t line_location() const override { return line_loc_; }
    const char* line_start() const override { return line_; }
    int eval_operand(const char** cursor, ExprValue* out, bool report) override;
    int32_t eval_text(const char* text) override { return asm_eval(text); }
    int core_token(LexState& lx) override;
    AsmSymbol* find_symbol(std::string_view name) override;
    void error(std::string_view text) override { asm_error(text); }
    void warning(std::string_view text) override { asm_warning(text); }
    void emit_byte(uint32_t value) override { asm_emit_byte(value); }
    void emit_word(uint32_t value) override { asm_emit_word(value); }
    void emit_long(uint32_t value) override { asm_emit_long(value); }
    void relocate_field(const ExprValue&, int, RelocKind) override {}
    void mark_line_done() override { line_done_ = true; }

  protected:
    // Hooks for a relocating driver.
    // A pass-2 byte at the location counter (default: S-record and C-array output).
    virtual void output_byte(uint8_t byte);
    // A new origin from ORG (default: flush the record, start one at `address`).
    virtual void output_origin(int32_t address);
    // The value a symbol contributes to an expression in operator context `context`
    // (default: its value); a relocating run records a term in `out` and returns 0.
    virtual int32_t symbol_term(AsmSymbol& sym, int context, ExprValue& out);

    kit::MessageSink& out_;
    Backend& backend_;

    // The run state, open to derived drivers (a relocating driver runs its own passes).
    struct SourceFile;
    struct Outputs;
    struct ModuleName {
        std::string display;
        std::string module;
        std::string path;  // as opened
    };
    struct SymbolOverflow {};

    // driver helpers
    int run(std::string_view command_line);
    void parse_command_line(std::string_view command_line);
    void reset_pass_state();
    bool open_outputs();
    void finish();
    void summary();
    void check_open_blocks();
    void process_stab_skip();
    void report(const char* kind, std::string_view text, const char* path, int line);
    void run_error(std::string_view text, const char* path, int line);
    const char* intern_path(std::string_view path);
    std::string module_name_of(std::string_view path) const;
    // The module name of a file of this run: its name part, or for a second file of that name
    // part its name with the extension, then with a number.
    const char* file_module(const std::string& real, std::string_view opened);
    void asm_modules_clear();
    // Opens a source for reading; a failure's reason stays for open_failure_text.
    FILE* open_read(const std::string& path);
    // `name` as found from the run's folder.
    std::string at(std::string_view name) const;
    std::string open_failure_text() const;
    void close_current_file();
    // Outputs and inputs of one run are kept apart: an output whose file this run read is
    // refused, and a file that is an output is not read.
    bool was_read(const std::string& path) const;
    void guard_output(const kit::AtomicFile& file);
    // Commits an output unless its target is a file this run read (then discarded; false).
    bool commit_output(kit::AtomicFile& file);
    // The next piece of the current file into the line buffer, counting physical lines.
    bool read_counted_line();
    void skip_rest_of_line(SourceFile& f);
    void close_all_files();
    // expressions
    void expr_begin(ExprValue* out);
    int peek_token();
    int32_t eval_unit();
    int32_t eval_tree();
    int32_t symbol_value(int tok);
    bool eval_lone_operand(ExprValue* out);
    // directives
    void dir_org();
    void dir_equ(bool set);
    void dir_end();
    void dir_data(int size);
    void dir_storage(int unit);
    void dir_string(bool zero);
    void dir_string_list();
    void dir_float(bool dbl);
    void dir_align();
    void dir_include();
    void dir_option();
    void dir_entry();
    void dir_dpr();
    void dir_listing_option(const char* word);
    void define_directive_label(int32_t location);
    // listing and output
    void list_header();
    int list_code_field(char* dst, int from) const;
    void list_put(uint8_t byte);
    void emit_one(uint8_t byte);
    void c_array_byte(uint8_t byte);

    // run parameters
    kit::CpuFamily family_;
    DriverSwitches switches_;
    std::vector<std::pair<std::string, int32_t>> cmdline_defines_;

    // run state
    int pass_ = 0;
    int32_t loc_ = 0;
    int32_t line_loc_ = 0;
    uint32_t list_addr_ = 0;
    int file_line_ = 0;
    int global_line_ = 0;
    int list_line_ = 0;
    int main_lines_ = 0;
    int errors_ = 0;
    int warnings_ = 0;
    bool listing_ = true;
    bool symtab_ = false;
    bool warnings_on_ = false;
    bool end_seen_ = false;
    int32_t entry_ = 0;
    bool entry_defined_ = false;
    std::string end_symbol_;
    int32_t first_org_ = 0;
    bool org_seen_ = false;
    int orgs_in_pass_ = 0;             // ORG lines seen in the current pass
    bool first_org_code_ = false;      // the first ORG's block emits a byte (first pass)
    const char* first_org_path_ = "";  // where the first ORG stands
    int first_org_line_ = 0;
    bool phase_flag_ = false;
    int phase_errors_ = 0;
    int32_t dpr_ = 0;
    int model_ = kModelHCS12;
    bool wide_code_ = false;
    bool case_sensitive_ = true;
    AsmSection* current_section_ = nullptr;

    // per line
    bool line_done_ = false;
    bool line_error_ = false;
    bool label_present_ = false;
    bool label_by_directive_ = false;
    bool show_loc_ = false;
    bool code_line_ = false;
    bool line_listed_ = false;
    char label_name_[kMaxIdent + 1] = {};
    AsmInstruction ins_;
    char line_[kMaxLine + 2] = {};
    size_t line_len_ = 0;  // strlen(line_) after the last read_counted_line

    // Read-ahead buffers of closed source files, used again for the next ones.
    std::vector<std::unique_ptr<char[]>> spare_buffers_;

    // files
    std::vector<std::unique_ptr<SourceFile>> files_;  // back() is the current file
    std::deque<ModuleName> modules_;                  // newest first
    // Module name of each file of the run (by resolved path), and the names given.
    std::unordered_map<std::string, const char*> file_modules_;
    std::unordered_set<std::string> module_names_;
    std::unordered_set<std::string> paths_;      // run-lifetime path and module texts
    std::unordered_set<std::string> open_real_;  // resolved paths of the files on the stack
    int open_error_ = 0;                         // why the last open failed
    std::vector<kit::FileId> read_ids_;          // every file this run opened to read
    std::vector<kit::FileId> output_ids_;        // the existing files its outputs replace
    std::vector<std::string> include_paths_;
    std::string program_dir_;
    std::string start_dir_;
    std::string work_dir_;
    std::string source_arg_;
    std::string base_name_;
    std::string module_path_;
    const char* main_path_ = "";
    const char* main_module_ = "";
    DebugRecorder* debug_recorder_ = nullptr;

    // expressions
    LexState lx_;
    const char* expr_limit_ = nullptr;
    int syntax_pos_ = 0;
    int syntax_code_ = 0;
    int expr_fwd_ = 0;
    int expr_terms_ = 0;
    int last_eval_fwd_ = 0;
    AsmSymbol* expr_last_sym_ = nullptr;
    bool expr_end_ = false;
    bool expr_div0_ = false;
    int expr_depth_ = 0;
    ExprValue* expr_out_ = nullptr;
    ExprValue expr_scratch_;  // the result of an operand evaluated without an ExprValue
    // The token last seen by peek_token, given back by the next read at the same place (only
    // tokens whose reading changes nothing but the cursor, the number and the last token).
    struct PeekedToken {
        const char* from = nullptr;  // nullptr: none
        const char* to = nullptr;
        const char* limit = nullptr;
        int last_before = 0;
        int token = 0;
        int32_t number = 0;
    } peeked_;
    int expr_context_ = 0;
    const void* expr_last_cache_ = nullptr;  // cache entry of the operand evaluated last
    const char* expr_last_start_ = nullptr;
    const char* expr_last_end_ = nullptr;
    bool expr_last_lone_ = false;    // the operand evaluated last was one for eval_lone_operand
    uint64_t expr_last_serial_ = 0;  // line_serial_ when it was evaluated
    // The records of the symbols alone evaluated last in the line, by the place of their text.
    struct LoneSymbol {
        const char* at = nullptr;
        AsmSymbol* symbol = nullptr;
    };
    static constexpr int kLoneSymbols = 4;
    LoneSymbol lone_symbols_[kLoneSymbols];
    int lone_next_ = 0;
    uint64_t lone_serial_ = 0;  // line_serial_ of the line they belong to
    int ident_len_ = 0;         // characters of lx_.ident read by asm_read_identifier
    // The tokens of the last operand expression read from the line buffer, kept until the line
    // changes: an operand evaluated again (a relocating run probes each one several times) and
    // the evaluation after the syntax check read them from here instead of lexing again.
    struct CachedToken {
        const char* from;
        const char* to;
        int last_before;
        int token;
        int32_t number;
        int ident_len;      // symbol tokens: identifier characters at `from`
        AsmSymbol* symbol;  // symbol tokens: the record, once looked up
    };
    static constexpr int kCachedTokens = 32;
    static constexpr int kCachedExprs = 4;
    struct TokenCache {
        uint64_t serial = 0;  // line_serial_ of the line the tokens belong to; 0 none
        const char* start = nullptr;
        int model = 0;
        int count = 0;  // tokens read by the syntax check, its terminator included
        int code = 0;   // the syntax check's result
        int syntax_pos = 0;
        const char* end = nullptr;  // the cursor after the syntax check
        int last_after = 0;         // the lexer's last token after the syntax check
        CachedToken tok[kCachedTokens];
    };
    TokenCache tcache_[kCachedExprs];
    int tc_next_ = 0;                  // entry the next new expression replaces
    TokenCache* tc_active_ = nullptr;  // entry being recorded or replayed
    bool tc_recording_ = false;
    bool tc_replay_ = false;
    int tc_hint_ = 0;                   // index of the token expected next in a replay
    CachedToken* tc_symbol_ = nullptr;  // the cached symbol token just returned, else nullptr
    uint64_t line_serial_ = 1;          // changes whenever the line buffer gets new text
    unsigned error_calls_ = 0;          // asm_error calls, shown or not
    unsigned warning_calls_ = 0;        // asm_warning calls, shown or not
    unsigned symbol_uses_ = 0;          // symbol records read by expressions and the back end

    // Instruction lines of the first pass that used no symbol, with their bytes: the second
    // pass takes the bytes of the same text at the same location and model without encoding
    // it again (asm_main runs with a back end that allows it).
    struct KeptLine {
        int sequence;  // asm_line call of the pass
        uint32_t text;
        uint16_t text_len;
        uint16_t byte_count;
        uint32_t bytes;
        int32_t location;
        int model;
        uint16_t format;
        bool byte_mode;
    };
    bool keep_lines_ = false;  // this run records (first pass) and reuses (second pass)
    bool capturing_ = false;   // first-pass bytes go to kept_bytes_
    int line_sequence_ = 0;
    size_t kept_next_ = 0;
    std::vector<KeptLine> kept_;
    std::string kept_text_;
    std::vector<uint8_t> kept_bytes_;
    bool reuse_kept_line();
    void keep_line(size_t text_len, size_t bytes_from, unsigned errors, unsigned warnings,
                   unsigned symbols, int result);
    void line_changed() { ++line_serial_; }
    TokenCache* cached_syntax_check(int* code);
    int replay_token();
    void record_token(const char* from, int last_before, int token, bool sets_number);
    AsmSymbol* note_reference(AsmSymbol* s);

    // symbols
    AsmSymbol* chains_[256] = {};  // in definition order per chain; the listing walks these
    AsmSymbol* tails_[256] = {};
    // Lookup index: open addressing over key_hash, a power of two in size, at most half full.
    struct IndexSlot {
        uint32_t hash = 0;
        AsmSymbol* symbol = nullptr;
    };
    std::vector<IndexSlot> index_;
    size_t index_used_ = 0;
    AsmSymbol* index_find(const char* key, uint32_t hash) const;
    // Records the first pass found, by global line and place in the line (kDefinitionPlace for
    // a definition), in the order they were found; the second pass takes them back.
    struct PassSymbol {
        int line;
        int place;
        AsmSymbol* symbol;
    };
    static constexpr int kDefinitionPlace = -1;
    static constexpr size_t kPassSymbols = size_t{1} << 16;
    std::vector<PassSymbol> pass_symbols_;
    size_t pass_symbol_next_ = 0;
    bool same_name(const char* name, const char* text) const;
    AsmSymbol* first_pass_symbol(int place, const char* text);
    void keep_first_pass_symbol(int place, AsmSymbol* s);
    template <class F>
    void for_each_record(F f);
    void index_add(AsmSymbol* s);
    std::vector<std::unique_ptr<AsmSymbol[]>> chunks_;
    int chunk_used_ = 0;

    // sections
    kit::KeyedListTable sections_{{kSectionList, kit::klist_free_object<AsmSection>}};

    // conditional assembly
    int cond_level_ = 0;
    int cond_state_[kMaxCondLevels + 1] = {};
    int cond_skip_ = 0;

    // pending data label
    char pending_label_[kMaxIdent + 2] = {};
    int32_t pending_loc_ = 0;
    bool pending_active_ = false;
    bool pending_registered_ = false;

    // outputs
    // Stream buffers of the listing and the S-record file, kept for the next run (declared
    // before the files, so they outlive them).
    static constexpr size_t kOutputBuffer = size_t{1} << 16;
    std::unique_ptr<char[]> lst_buffer_;
    std::unique_ptr<char[]> srec_buffer_;
    std::unique_ptr<Outputs> outputs_;
    FILE* lst_ = nullptr;
    std::string lst_name_;
    std::string lst_path_;
    bool list_out_ = false;
    bool nolist_pending_ = false;
    bool listcond_ = false;
    bool file_changed_ = false;
    uint8_t list_bytes_[kListBytes] = {};
    int list_count_ = 0;
    bool byte_mode_ = false;
    FILE* srec_ = nullptr;
    std::string srec_path_;
    int srec_class_ = 2;
    // Addresses of the current ORG's records: from its start up to the last its type holds.
    // Code beyond (or past a wrap of the location counter) is an error, once per ORG.
    uint32_t block_start_ = 0;
    uint32_t block_last_ = 0xFFFF;
    bool block_overflow_ = false;
    std::unique_ptr<kit::FileOut> srec_out_;
    std::unique_ptr<kit::SRecordWriter> srec_writer_;
    FILE* carray_ = nullptr;
    int carray_col_ = 0;
    FILE* debug_ = nullptr;
};

// Nonzero when `text` starts with a directive keyword (1) or a preprocessor keyword (the
// number of characters the keyword spans); for syntax colouring.
int asm_is_keyword(const char* text);

// One run with an assembler of its own, as the IDEs and absasm start it: `switches` (when given)
// as asm_main_with takes them, `work_dir` as set_work_dir. Memory running out, even while the
// assembler is made, ends the run with "Memory exhausted" and never reaches the caller. 1 when
// the run counted no errors, else 0.
// `made` (when given) receives the S-record file's path and the family its code needs.
struct AsmRunMade {
    std::string srec_path;
    kit::CpuFamily code_family = kit::CpuFamily::kHcs12;
};
int asm_run(kit::MessageSink& out, Backend& backend, kit::CpuFamily family,
            const std::string& work_dir, std::string_view command_line,
            const DriverSwitches* switches = nullptr, AsmRunMade* made = nullptr);

}  // namespace kasm

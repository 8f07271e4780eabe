// trl, the linker/loader of the relocating toolchain.
//
// One Linker object performs one run: archive (-Ac), link only (-r), or link and load into an
// S-record file with SX debug lines and an optional map. Inputs are text object modules
// (mod:, seg:, C:, RL:, RG:, G:, SY:, e); libraries are archives of them framed by A and E.
//
// Map of the library (names as the tool's documentation uses them):
//   driver.cpp   run(), option parser, usage, trl_diag
//   reader.cpp   numbers and names, module files, segments, headers, record parsers, code lines
//   symbols.cpp  defined / referenced / library symbol lists, binding, the map file
//   library.cpp  archive copy, library search, index, resolution passes, module extraction
//   script.cpp   linker scripts (.lsc): entry, memory, group, layout, option lines
//   alloc.cpp    trl_allocate: script placement, default groups, emit list; placement checks
//   reloc.cpp    insval, trl_relocate_segment, link-time rewriting, SY to SX translation
//   srec.cpp     the loader's S-record writer
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/atomic_file.h"
#include "util/sink.h"
#include "util/srec.h"
#include "util/strlist.h"
#include "util/textout.h"
#include "util/txt.h"

namespace trl {

inline constexpr const char* kVersion = "4.8.0";

// Fixed widths of the linker's tables.
inline constexpr size_t kModuleNameMax = 63;
inline constexpr size_t kModuleTypeMax = 15;
inline constexpr size_t kSegmentNameMax = 127;
inline constexpr size_t kSymbolNameMax = 127;
inline constexpr size_t kScriptNameMax = 31;
inline constexpr size_t kScriptWordMax = 63;
inline constexpr size_t kEntryNameMax = 127;
inline constexpr int kScriptDepthMax = 16;
inline constexpr int kResolvePassesMax = 15;
// Largest segment the loader builds in memory (the whole 24-bit address space).
inline constexpr int64_t kSegmentSizeMax = 0x1000000;

// Type bits of groups and memory blocks.
enum : int {
    kTypeRead = 1,
    kTypeWrite = 2,
    kTypeCode = 4,
    kTypeNoLoad = 8,
    kTypePaged = 0x10,
    kTypeAbs = 0x8000,
};

struct TrlSegment;
struct TrlSymbol;
struct TrlLibrary;

struct TrlModule {
    std::string type;
    std::string name;
    std::string file;
};

struct TrlSegmentPart {
    TrlSegment* segment = nullptr;
    int64_t offset = 0;
    int64_t size = 0;
};

struct TrlModuleFile {
    std::string name;                // empty for an extracted library module
    std::vector<std::string> lines;  // the file's lines without their line ends
    TrlModule* module = nullptr;
    std::vector<TrlSegmentPart> parts;
    bool processed = false;
    bool link_output = false;
    // Offset of the first part of each segment, by segment name (filled by the link).
    std::unordered_map<std::string, int64_t> part_offsets;
};

struct TrlSegment {
    std::string name;
    int64_t base = -1;
    int64_t ref = -1;  // the address the contents are relocated for
    int64_t size = 0;
    TrlSymbol* start_sym = nullptr;
    TrlSymbol* size_sym = nullptr;
    TrlSymbol* end_sym = nullptr;
    bool far = false;
    int group_type = 0;
    bool group_assigned = false;
    TrlSegment* follow = nullptr;
    int truncations = 0;
};

struct TrlLibrary {
    std::string path;     // display form of the opened file
    std::string request;  // display form of the requested name
    std::vector<std::string> lines;
};

struct TrlLibraryName {
    std::string name;
    bool found = false;
};

struct TrlSymbol {
    std::string name;
    int32_t value = 0;
    bool unresolvable = false;
    TrlSegment* segment = nullptr;
    TrlModule* module = nullptr;
    TrlModuleFile* file = nullptr;
    TrlLibrary* library = nullptr;
    std::string lib_module;
    bool needed = false;
    bool multiple = false;
    TrlSymbol* definition = nullptr;
};

// A symbol list in insertion order with lookup by name.
class SymbolList {
  public:
    TrlSymbol* find(std::string_view name) const;
    TrlSymbol* add(std::string name);
    const std::vector<std::unique_ptr<TrlSymbol>>& all() const { return items_; }
    size_t size() const { return items_.size(); }

  private:
    std::vector<std::unique_ptr<TrlSymbol>> items_;
    std::unordered_map<std::string, TrlSymbol*> index_;
};

struct TrlMemoryBlock {
    int64_t start = 0;
    int64_t end = 0;  // exclusive
    int type = 0;
    int line = 0;
};

struct TrlGroupMember {
    std::string segment_name;
    int line = 0;
    bool placed = false;
    TrlSegment* segment = nullptr;
    int64_t offset = 0;
};

struct TrlLayoutEntry;

struct TrlGroup {
    std::string name;
    int type = 0;
    int64_t base = -1;
    int64_t size = 0;
    int line = 0;
    TrlSegment* base_segment = nullptr;
    std::vector<TrlGroupMember> members;
    const TrlLayoutEntry* layout = nullptr;  // the entry that placed it
};

struct TrlLayoutEntry {
    std::string group_name;
    int64_t start = 0;
    int64_t end = 0;  // inclusive
    int line = 0;
    std::string file;  // the script it comes from
    TrlGroup* group = nullptr;
};

// Parsed record fields.
struct RlRecord {
    std::string module;
    uint32_t offset = 0;
    char kind = 0;
    char size_letter = 0;
    int size = 0;
    uint32_t target_offset = 0;
    std::string target_segment;
    int line = 0;
};

struct RgRecord {
    std::string module;
    uint32_t offset = 0;
    char kind = 0;
    char size_letter = 0;
    int size = 0;
    std::string symbol;
    int line = 0;
};

struct GRecord {
    std::string module;
    uint32_t value = 0;
    std::string name;
};

// Result of trl_parse_segment_option.
struct SegmentOption {
    std::string name;
    int64_t value = 0;
    bool has_value = false;
    TrlSegment* follow = nullptr;
};

// One argument of trl_diag: a number, a character or a string.
struct DiagArg {
    enum Kind { Int, Chr, Str } kind;
    int64_t i = 0;
    std::string s;
    DiagArg(int v) : kind(Int), i(v) {}
    DiagArg(long v) : kind(Int), i(v) {}
    DiagArg(long long v) : kind(Int), i(v) {}
    DiagArg(unsigned v) : kind(Int), i(v) {}
    DiagArg(unsigned long v) : kind(Int), i(static_cast<int64_t>(v)) {}
    DiagArg(unsigned long long v) : kind(Int), i(static_cast<int64_t>(v)) {}
    DiagArg(char c) : kind(Chr), i(static_cast<unsigned char>(c)) {}
    DiagArg(const char* v) : kind(Str), s(v ? v : "") {}
    DiagArg(const std::string& v) : kind(Str), s(v) {}
    DiagArg(std::string_view v) : kind(Str), s(v) {}
};

// Expands a diagnostic format as the linker does: %X and %x eight upper-case hex digits, %c, %d,
// %s; a % before any other character prints that character.
std::string trl_expand(const char* fmt, const std::vector<DiagArg>& args);

// A TextOut that appends to a string the caller owns.
class StrOut final : public kit::TextOut {
  public:
    explicit StrOut(std::string& s) : s_(s) {}
    void write(std::string_view t) override { s_.append(t); }

  private:
    std::string& s_;
};

// The loader's S-record writer: the shared writer with the loader's record cuts.
class SrecWriter {
  public:
    explicit SrecWriter(std::string& out) : out_(out), w_(out_, kit::kSRecLoader) {}
    void trl_srec_begin(int type, uint32_t address);
    void trl_srec_write();
    void trl_srec_put_byte(uint32_t address, uint8_t byte);
    void trl_srec_header();
    void trl_srec_data(const uint8_t* bytes, uint32_t address, size_t length);
    void trl_srec_end(uint32_t entry);

  private:
    StrOut out_;
    kit::SRecordWriter w_;
};

class Linker {
  public:
    Linker(kit::MessageSink& out, kit::MessageSink& err) : out_(out), err_(err) {}
    Linker(const Linker&) = delete;
    Linker& operator=(const Linker&) = delete;

    // One run over the arguments that follow the program name. Returns the exit code; a fatal
    // error throws kit::FatalError after its message was printed (the caller exits with 1); so
    // does memory running out ("Memory exhausted"), after the run's temporaries are removed.
    int run(const std::vector<std::string>& args);

    int errors() const { return errors_; }

    // --- diagnostics (driver.cpp) ---
    void trl_diag_v(int level, const char* fmt, const std::vector<DiagArg>& args);
    template <class... A>
    void trl_diag(int level, const char* fmt, const A&... a) {
        trl_diag_v(level, fmt, std::vector<DiagArg>{DiagArg(a)...});
    }
    [[noreturn]] void end_run();  // ends the run with exit code 1

    // --- options (driver.cpp) ---
    // Parses option arguments from `args` starting at `i`; returns the index of the first input.
    size_t trl_parse_options(const std::vector<std::string>& args, size_t i, bool from_script);
    void trl_usage();

    // --- numbers, names and lists (reader.cpp) ---
    static int trl_parse_number(std::string_view text, int64_t* out, int base);
    SegmentOption trl_parse_segment_option(std::string_view text);
    TrlModuleFile* trl_add_module_file(const std::string& name, std::vector<std::string> lines);
    TrlModuleFile* trl_find_module_file(std::string_view name) const;
    TrlSegment* trl_find_segment(std::string_view name, bool create);
    TrlModule* trl_find_module_entry(std::string_view name, std::string_view type,
                                     std::string_view file, bool create);
    TrlModule* trl_parse_mod_fields(std::string_view text);
    int trl_read_header(TrlModuleFile& mf);
    void trl_read_xmods(TrlModuleFile& mf);
    int trl_read_module_header(std::string& type, TrlModuleFile& mf);
    int trl_read_all_headers();
    static bool trl_parse_rl(RlRecord& r, std::string_view text);
    static bool trl_parse_rg(RgRecord& r, std::string_view text);
    static bool trl_parse_g(GRecord& r, std::string_view text);
    int trl_read_segment_code(const std::vector<std::string>& lines, const TrlSegment& seg,
                              std::vector<uint8_t>& buffer, size_t size);
    int64_t trl_copy_code_lines(const std::vector<std::string>& lines, const TrlSegment& seg,
                                std::string& out);
    // Indices of the lines "<tag>:<segment>..." of one module text, in order; built once per
    // text, so that walking every segment of a module reads its lines once.
    const std::vector<uint32_t>& trl_records(const std::vector<std::string>& lines,
                                             std::string_view tag, std::string_view segment);
    static bool trl_value_fits(int64_t value, char size_letter);
    void trl_write_seg_records(std::string& out) const;
    void trl_write_xmod_records(std::string& out) const;

    // --- symbols and map (symbols.cpp) ---
    TrlSymbol* trl_defined_symbol(std::string_view name, bool create);
    TrlSymbol* trl_referenced_symbol(std::string_view name, bool create);
    TrlSymbol* trl_library_symbol(std::string_view name, bool create);
    void trl_define_linker_symbols();
    void trl_define_segment_symbols(TrlSegment& seg);
    void trl_read_globals(TrlModuleFile& mf);
    void trl_update_globals(TrlModuleFile& mf);
    int trl_read_references(TrlModuleFile& mf);
    void trl_mark_unresolvable(std::string_view name);
    int trl_count_unresolved();
    void trl_bind_symbols();
    void trl_report_undefined();
    void trl_write_map(std::string& map, const std::string& output_name, bool rom);

    // --- libraries and archives (library.cpp) ---
    void trl_archive_copy_module(std::string& out, const TrlModuleFile& mf);
    int trl_open_libraries();
    void trl_index_libraries();
    int trl_resolve_from_libraries();
    void trl_close_libraries();
    std::vector<std::string>* trl_extract_module(std::string_view name, const TrlLibrary& lib);
    int trl_note_extracted_module(std::string_view name);

    // --- linker scripts (script.cpp) ---
    int trl_read_script(const std::string& path);
    // The script's text; false with *error (errno or kit::kNotRegularFile) when none was read.
    bool trl_open_script(const std::string& path, std::string& text, int* error);
    void trl_add_script_path(const std::string& path);
    const std::string* trl_entry_symbol() const { return has_entry_ ? &entry_ : nullptr; }

    // --- allocation (alloc.cpp) ---
    int trl_allocate();
    // After a placement: groups that outgrow their layout space and segments that overlap are
    // errors; returns their count.
    int trl_check_placement();
    const std::vector<TrlSegment*>& emit_list() const { return emit_; }

    // --- relocation and debug lines (reloc.cpp) ---
    int64_t insval(uint8_t* buffer, int64_t position, int64_t base, int64_t target, char kind,
                   char size, bool* truncated);
    int trl_relocate_segment(const TrlModuleFile& linkout, std::string* map, TrlSegment& seg,
                             std::vector<uint8_t>& buffer, int64_t base);
    void trl_rewrite_relocs(const TrlModuleFile& mf, const TrlSegmentPart& part, std::string& out);
    void trl_rewrite_globals(const TrlModuleFile& mf, const TrlSegmentPart& part, std::string& out);
    void trl_rewrite_debug(const std::vector<std::string>& lines, const TrlSegment& seg,
                           std::string& out, int64_t offset, bool absolute);
    static void trl_copy_debug_types(const std::vector<std::string>& lines, std::string& out,
                                     bool absolute);
    // Far translation of an address: page and 16-bit offset by the -hb / -hl mode.
    int trl_translate(int64_t address, int* page, int* offset) const;
    int64_t near_page(int64_t address) const;

    // Read-only views for tests and the map.
    const std::vector<std::unique_ptr<TrlSegment>>& segments() const { return segments_; }
    const SymbolList& defined() const { return defined_; }
    const std::vector<std::unique_ptr<TrlGroup>>& groups() const { return groups_; }

  private:
    friend class ScriptReader;

    void read_input_files(const std::vector<std::string>& names);
    void archive();
    void load_inputs();
    int link_and_load();
    void remove_old_output();
    static void remove_file(const std::string& name);
    void check_outputs(std::vector<std::string> inputs);
    void link(std::string& linkout, const std::string& linkout_file);
    void load(const std::string& linkout_text);
    void allocate_defaults();
    int allocate_script();
    void finish_output(kit::AtomicFile& f, const std::string& text, const std::string& name);
    std::string default_output() const;
    int run_phases(const std::vector<std::string>& args);
    std::string output_stem() const;  // the output's name up to its first '.', no folder
    std::string linkout_module_name() const;
    TrlModule* module_entry_of(std::string_view name) const;
    TrlSegment* segment_named(std::string_view name) const;  // exact, no creation
    void set_heap_start(TrlSegment* bss);
    void write_load_file(std::string& text, const TrlModuleFile& linkout, std::string* map);
    // The file's lines; empty with *error set (errno or kit::kNotRegularFile) on failure.
    // A segment of a module whose code cannot fit the address space ends the run as soon as it
    // is read that far.
    std::vector<std::string> read_lines_file(const std::string& path, int* error);
    // An error about one record line of a module, naming the file (or module) and the line.
    void trl_record_diag(const TrlModuleFile& mf, const std::string& line, const char* fmt,
                         std::string_view arg);
    // Reports the code lines of a module that are not whole pairs of hex digits.
    void trl_check_module_lines(const std::vector<std::string>& lines, std::string_view file,
                                size_t first_line);

    kit::MessageSink& out_;
    kit::MessageSink& err_;
    int errors_ = 0;

    // run settings
    bool load_ = true;
    bool debug_ = false;
    bool warnings_off_ = false;
    bool verbose_ = false;
    bool archive_ = false;
    bool archive_src_set_ = false;
    std::string archive_src_;
    bool rom_ = false;
    int paging_ = 2;
    bool map_M_ = false;
    bool map_m_ = false;
    bool map_wanted_ = false;
    std::string output_;
    std::string map_name_;
    bool output_set_ = false;

    // lists
    std::vector<std::unique_ptr<TrlModuleFile>> files_;
    std::vector<std::unique_ptr<TrlModule>> modules_;
    std::unordered_map<std::string, TrlModule*> module_index_;
    std::unordered_map<std::string, TrlModuleFile*> file_index_;
    std::vector<std::unique_ptr<TrlSegment>> segments_;
    std::vector<std::unique_ptr<TrlLibrary>> libraries_;
    std::vector<TrlLibraryName> lib_names_;
    kit::StringList lib_dirs_;
    std::string common_type_;

    // symbols
    SymbolList defined_;
    SymbolList referenced_;
    SymbolList libindex_;
    TrlSymbol* rom_sym_ = nullptr;
    TrlSymbol* heap_sym_ = nullptr;
    std::set<std::string> extracted_;
    std::vector<std::unique_ptr<std::vector<std::string>>> extract_files_;

    // script state
    std::string entry_;
    bool has_entry_ = false;
    // The script's vectors: address and symbol, written when the symbol is defined.
    std::vector<std::pair<uint32_t, std::string>> vectors_;
    bool seen_memory_ = false;
    bool seen_group_ = false;
    bool seen_layout_ = false;
    kit::StringList script_dirs_;
    std::vector<std::string> scripts_read_;
    std::vector<std::string> read_files_;  // scripts and libraries as opened: never outputs
    int script_depth_ = 0;
    std::vector<TrlMemoryBlock> memory_;
    std::vector<std::unique_ptr<TrlGroup>> groups_;
    struct RecordIndex {
        bool built = false;
        size_t line_count = 0;
        std::unordered_map<std::string, std::vector<uint32_t>> by_key;  // "<tag>:<segment>"
    };
    std::unordered_map<const std::vector<std::string>*, RecordIndex> record_index_;
    std::unordered_map<std::string, TrlSegment*> segment_index_;  // by exact name, first one
    std::string segment_context_;  // " in file ... at line ..." while a header line is read
    std::vector<TrlLayoutEntry> layout_;

    // allocation
    bool overlap_ = false;
    std::vector<TrlSegment*> emit_;
    std::string linkout_file_;
};

// Digits in `base` up to a blank or ':' (an optional '-'; in base 16 an optional "0x").
int trl_parse_digits(std::string_view t, int64_t* out, int base);
bool is_ident_char(char c);
// The code bytes of a "C:" line and its segment; -1 for another line.
int64_t trl_code_line_bytes(const std::string& l, std::string_view* segment);
// Segment-name match of a record field: equal, then ':' or a blank (codes up to 32 as signed).
bool segment_field_matches(std::string_view text, std::string_view name);

// Display form of a path: '.' and '..' parts removed, '/' separators; a path that begins with
// '.' is kept as it stands.
std::string trl_display_path(std::string_view path);

}  // namespace trl

// Debug-information mode of the absolute assembler: the SX debug lines that follow the
// S-records.
//
// During pass 2 the records go to the run's debug temporary file: module records, one record
// per line that produced code, the translation of the compiler's ".stab" lines and, after the
// pass, the type and symbol records. The run appends that file after the S9 record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "asm/asm.h"
#include "util/debugrec.h"

namespace asmcpu12 {

// What debug-information mode reads of the assembler run.
class DebugHost {
  public:
    virtual int32_t location() const = 0;            // location counter now
    virtual uint32_t listing_address() const = 0;    // listing address of the current line
    virtual int file_line() const = 0;               // line number in the current file
    virtual const char* current_module() const = 0;  // module name of the current file
    virtual const char* main_module() const = 0;
    virtual const char* module_path() const = 0;  // path of the main source
    virtual bool c_source() const = 0;
    // Every file opened in pass 1 (display path, module name), newest first; the main source
    // is the last.
    virtual void for_each_module(const std::function<void(const char*, const char*)>& f) = 0;
    virtual kasm::AsmSymbol* find_symbol(const char* name) = 0;
    virtual void for_each_symbol(const std::function<void(kasm::AsmSymbol&)>& f) = 0;
    virtual int32_t eval_text(const char* text) = 0;
    virtual void warning(const char* text) = 0;
    virtual void warning_at(const char* text, const char* path, int line) = 0;
    // Reads the next source line (continuation lines of a type entry); nullptr at the end.
    virtual const char* read_line() = 0;

  protected:
    ~DebugHost() = default;
};

// 1 with *number and *value on success; -1 when text has no ',' or a part is empty.
int asm_parse_stab_pair(DebugHost& host, const char* text, int* number, int32_t* value);

class DebugInfo {
  public:
    // Starts a run whose records go to out (not owned); clears the .stab state.
    void begin(FILE* out);
    // Start of pass 2: the module records.
    void begin_pass2(DebugHost& host);
    // After a line whose instruction was encoded (unless in C-source mode).
    void code_line(DebugHost& host);
    // A ".stab" line of pass 2.
    void asm_stab(DebugHost& host, const char* line);
    // After pass 2: the type and symbol records.
    void asm_emit_symbol_debug(DebugHost& host);

    // Record helpers.
    void asm_stab_type_builtin();
    int asm_stab_type_of(DebugHost& host, kasm::AsmSymbol& sym);
    void asm_stab_symbol_record(DebugHost& host, kasm::AsmSymbol& sym);

  private:
    struct ArrayType {
        int number;
        int count;
        int size;
    };

    FILE* tmp_ = nullptr;
    kit::FileOut file_out_{nullptr};
    // .stab state
    std::string file_name_;
    std::string dir_name_;
    int stmt_line_ = 0;
    bool block_flag_ = false;
    std::vector<ArrayType> arrays_;
    int next_type_ = 16;
};

}  // namespace asmcpu12

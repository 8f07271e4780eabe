// The Output window's model and the IDE's one message sink.
//
// OutputBuffer keeps the finished rows and the pending one by the window's line rules; a message
// reported with a Diagnostic keeps it as a record that every row of the message links to.
// OutputSink is ide_output_print: it appends to the current Output window's buffer, and drops the
// text while no Output window exists. Headless code (assembler, make, runner) prints into the
// sink as a kit::MessageSink. ToolOutputSink sits between a child process and the sink and
// makes the records of the tools' own message lines.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/sink.h"

namespace ide {

// One display row. Rows cut from one message (a newline-ended text) share its number.
struct OutputRow {
    std::string text;
    int message = 0;
    int record = -1;  // index into OutputBuffer::records(), -1 without one
};

class OutputBuffer {
  public:
    static constexpr int kMaxLine = 255;

    // Appends by the line rules: newline finishes a line, tab is one blank, other control bytes
    // are dropped, a full line (window width or 255 characters) is finished before the next byte.
    void append(std::string_view text);
    // Appends the text of a message with its record. The record belongs to the message the text
    // starts in (also to its rows already finished), up to the text's first newline.
    void append(std::string_view text, const kit::Diagnostic& record);
    // Empties everything (ide_output_reset).
    void reset();

    // Characters that fit in one row of the window; 0 or less means only the 255 limit applies.
    void set_columns(int columns) { columns_ = columns; }
    int columns() const { return columns_; }

    const std::vector<OutputRow>& rows() const { return rows_; }
    const std::string& row(int n) const { return rows_[static_cast<std::size_t>(n)].text; }
    int last_line() const { return static_cast<int>(rows_.size()) - 1; }  // -1 while empty
    const std::string& pending() const { return pending_; }
    const std::vector<kit::Diagnostic>& records() const { return records_; }
    // The record of finished row n, or null.
    const kit::Diagnostic* record_of(int n) const;
    // The whole text of the message that finished row n is part of (its rows joined).
    std::string message_text(int n) const;

    // Called after every append or reset (the view schedules a repaint).
    std::function<void()> on_change;

  private:
    void take(std::string_view text);
    void finish_row(bool end_of_message);
    // Finishes a full row before the byte `next`, at a character boundary.
    void wrap_row(unsigned char next);
    std::vector<OutputRow> rows_;
    std::vector<kit::Diagnostic> records_;
    std::string pending_;
    int message_ = 0;
    int pending_record_ = -1;
    int columns_ = 0;
};

class OutputSink final : public kit::MessageSink {
  public:
    void print(std::string_view text) override {
        if (target_) target_->append(text);
    }
    void report(const kit::Diagnostic& d, std::string_view text) override {
        if (target_) target_->append(text, d);
    }
    // A message of its own: it starts on a new row when the last one was left open ("No
    // Errors." ends without a newline).
    void print_message(std::string_view text) {
        if (target_ && !target_->pending().empty()) target_->append("\n");
        print(text);
    }
    void attach(OutputBuffer* buffer) { target_ = buffer; }
    void detach(const OutputBuffer* buffer) {
        if (target_ == buffer) target_ = nullptr;
    }
    OutputBuffer* target() const { return target_; }

  private:
    OutputBuffer* target_ = nullptr;
};

inline void ide_output_print(OutputSink& sink, std::string_view text) { sink.print(text); }
// Formats the one string argument into the format, then prints.
void ide_output_printf(OutputSink& sink, const char* format, const char* arg);

// A message naming a file in double quotes followed by a line number in parentheses, as in
// "\"%s\" (%d): error: %s". Returns false when the line is no such reference.
bool ide_parse_file_line_ref(std::string_view line, std::string& file, int& number);

// The record of one complete line written by a tool the IDE runs, from the tools' message
// formats: the assemblers' "\"f\" (n): error: t", the compiler's "\"f\" (n) Error: t", the
// linker's "Warning: ", "Error: " and "Fatal Error: " and the preprocessor's "f:n:c: error: t".
std::optional<kit::Diagnostic> ide_tool_message_record(std::string_view line);

// Forwards a child's output to the sink as it comes and reports each complete line that
// ide_tool_message_record knows with its record.
class ToolOutputSink final : public kit::MessageSink {
  public:
    explicit ToolOutputSink(kit::MessageSink& target) : target_(target) {}
    void print(std::string_view text) override;

  private:
    static constexpr std::size_t kKeep = 4096;  // enough of a line to know its format
    kit::MessageSink& target_;
    std::string line_;
};

}  // namespace ide

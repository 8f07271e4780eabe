// The Output window's model and the IDE's one message sink.
//
// OutputBuffer keeps the finished lines and the pending one by the window's line rules;
// OutputSink is ide_output_print: it appends to the current Output window's buffer, and drops the
// text while no Output window exists. Headless code (assembler, make, runner) prints into the
// sink as a kit::MessageSink.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/sink.h"

namespace ide {

class OutputBuffer {
  public:
    static constexpr int kMaxLine = 255;

    // Appends by the line rules: newline finishes a line, tab is one blank, other control bytes
    // are dropped, a full line (window width or 255 characters) is finished before the next byte.
    void append(std::string_view text);
    // Empties everything (ide_output_reset).
    void reset();

    // Characters that fit in one row of the window; 0 or less means only the 255 limit applies.
    void set_columns(int columns) { columns_ = columns; }
    int columns() const { return columns_; }

    const std::vector<std::string>& lines() const { return lines_; }
    int last_line() const { return static_cast<int>(lines_.size()) - 1; }  // -1 while empty
    const std::string& pending() const { return pending_; }

    // Called after every append or reset (the view repaints).
    std::function<void()> on_change;

  private:
    void finish_line();
    std::vector<std::string> lines_;
    std::string pending_;
    int columns_ = 0;
};

class OutputSink final : public kit::MessageSink {
  public:
    void print(std::string_view text) override {
        if (target_) target_->append(text);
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

}  // namespace ide

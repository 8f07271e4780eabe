// Line output for the record writers: one abstract text stream with a FILE* and a string form.
//
// The object-module, debug-line and S-record writers write whole lines through a TextOut, so the
// same writer fills a file, a temporary, or a string in a test.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace kit {

class TextOut {
  public:
    virtual ~TextOut() = default;
    virtual void write(std::string_view text) = 0;
    // printf-style; short lines are formatted on the stack, longer ones of any length still fit.
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char* fmt, va_list ap);
};

// Writes to a stdio stream it does not own; failed() tells whether any write came up short.
class FileOut final : public TextOut {
  public:
    explicit FileOut(FILE* fp) : fp_(fp) {}
    void write(std::string_view text) override;
    bool failed() const { return failed_; }
    FILE* file() const { return fp_; }

  private:
    FILE* fp_;
    bool failed_ = false;
};

// Collects everything written into a string.
class StringOut final : public TextOut {
  public:
    void write(std::string_view text) override { text_.append(text); }
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

  private:
    std::string text_;
};

}  // namespace kit

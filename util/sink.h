// Message sinks and the fatal-error exception shared by every tool.
//
// Tools print through a MessageSink: the GUI installs one that appends to the Output window,
// console tools print to stderr, tests collect into a string.
#pragma once

#include <cstdarg>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kit {

class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void print(std::string_view text) = 0;
    // printf-style convenience; the text is formatted into a local buffer of any length.
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char* fmt, va_list ap);
};

class StderrSink final : public MessageSink {
  public:
    void print(std::string_view text) override;
};

class StdoutSink final : public MessageSink {
  public:
    void print(std::string_view text) override;
};

class StringSink final : public MessageSink {
  public:
    void print(std::string_view text) override { text_.append(text); }
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

  private:
    std::string text_;
};

// Thrown for a condition that ends a console tool (caught in its main) or the current operation
// of a GUI program. The message is already printed or is printed by the catcher.
class FatalError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Formats like sprintf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list ap);

// An error count as a process exit code: never wraps to 0.
inline int exit_code(int errors) { return errors < 0 ? 1 : (errors > 255 ? 255 : errors); }

}  // namespace kit

// Message sinks and the fatal-error exception shared by every tool.
//
// Tools print through a MessageSink: the GUI installs one that appends to the Output window,
// console tools print to stderr, tests collect into a string. A message that names a place is
// reported with a Diagnostic beside its text, so no reader has to parse the text back.
#pragma once

#include <cstdarg>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

enum class Severity { Note, Warning, Error, Fatal };

// Where a message points and what it is. line and column count from 1; 0 is unknown.
struct Diagnostic {
    std::string file;
    int line = 0;
    int column = 0;
    Severity severity = Severity::Error;
    int number = 0;  // the tool's message number, 0 when it has none

    bool has_place() const { return !file.empty() && line > 0; }
    bool operator==(const Diagnostic&) const = default;
};

class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void print(std::string_view text) = 0;
    // The text of one message with its record; sinks that keep no records just print it.
    virtual void report(const Diagnostic&, std::string_view text) { print(text); }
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
    void report(const Diagnostic& d, std::string_view text) override {
        records_.push_back(d);
        text_.append(text);
    }
    const std::string& text() const { return text_; }
    const std::vector<Diagnostic>& records() const { return records_; }
    void clear() {
        text_.clear();
        records_.clear();
    }

  private:
    std::string text_;
    std::vector<Diagnostic> records_;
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

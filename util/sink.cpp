/*
 * Formats printf-style text into strings and passes it to message sinks. Both printf forms of
 * MessageSink end in the virtual print, so a sink only has to supply that.
 */
#include "util/sink.h"

#include <cstdio>
#include <vector>

namespace kit {

std::string vformat(const char* fmt, va_list ap) {
    char small[512];
    va_list copy;
    // The first pass uses up its argument list, so it works on a copy and leaves ap for the
    // second.
    va_copy(copy, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

void MessageSink::vprintf(const char* fmt, va_list ap) { print(vformat(fmt, ap)); }

void MessageSink::printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
}

void StderrSink::print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

void StdoutSink::print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed at once, so text appears even when stdout is buffered.
    std::fflush(stdout);
}

}  // namespace kit

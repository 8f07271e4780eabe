/*
 * Formatted text reaches the virtual write() as one piece, and a short or impossible file write
 * sets a flag that stays set.
 */
#include "util/textout.h"

#include <string>

namespace kit {

void TextOut::vprintf(const char* fmt, va_list ap) {
    char small[512];
    // The first pass uses up a copy, because ap is read again when the text needs 512 bytes or
    // more.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        write(std::string_view(small, static_cast<size_t>(n)));
        return;
    }
    std::string big(static_cast<size_t>(n), '\0');
    std::vsnprintf(big.data(), big.size() + 1, fmt, ap);
    write(big);
}

void TextOut::printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
}

void FileOut::write(std::string_view text) {
    if (!fp_) {
        failed_ = true;
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), fp_) != text.size()) failed_ = true;
}

}  // namespace kit

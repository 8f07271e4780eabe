/*
 * Expands a printf-style message into a string and passes it to the virtual error().
 */
#include "asm/backend.h"

#include <cstdarg>

#include "util/sink.h"

namespace kasm {

void BackendHost::errorf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = kit::vformat(fmt, ap);
    va_end(ap);
    error(text);
}

}  // namespace kasm

/*
 * Opens and reads input files while refusing anything that is not a regular file. open_input does
 * the checking and read_input builds on it; read_physical_line works on a stream that is already
 * open. Failures travel as an errno value or kNotRegularFile, which input_error_text turns into a
 * message.
 */
#include "util/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kit {

FILE* open_input(const std::string& path, int* error) {
    int err = 0;
    FILE* f = nullptr;
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
    } else {
        struct stat st {};
        // Checking the open descriptor rather than the path means that the file tested is the one
        // that will be read.
        if (::fstat(fd, &st) != 0)
            err = errno;
        else if (!S_ISREG(st.st_mode))
            err = kNotRegularFile;
        else if (const int flags = ::fcntl(fd, F_GETFL);
                 flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
            err = errno;
        else if ((f = ::fdopen(fd, "rb")) == nullptr)
            err = errno;
        // A null f covers each failure after the open, so the descriptor is closed here; on
        // success the FILE owns it.
        if (f == nullptr) ::close(fd);
    }
    // Success stores 0, so an old value does not linger in *error.
    if (error != nullptr) *error = err;
    return f;
}

bool read_input(const std::string& path, std::string* text, int* error) {
    text->clear();
    FILE* f = open_input(path, error);
    if (f == nullptr) return false;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    const bool bad = std::ferror(f) != 0;
    // Saved before fclose, which may change errno. After a read error the part read so far stays
    // in *text.
    const int err = errno;
    std::fclose(f);
    if (bad && error != nullptr) *error = err;
    return !bad;
}

bool read_physical_line(FILE* f, std::string& line, size_t max, bool* cut) {
    line.clear();
    bool any = false, dropped = false;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, f) != nullptr) {
        any = true;
        const size_t n = std::strlen(buf);
        const bool end = n > 0 && buf[n - 1] == '\n';
        // Counts what still fits across several fgets chunks; once it is 0, the loop goes on
        // reading just to reach the end of the line.
        const size_t room = max > line.size() ? max - line.size() : 0;
        if (n > room) dropped = true;
        line.append(buf, std::min(n, room));
        if (end) {
            // The newline replaces the last kept character, so the length stays at max: with max
            // 4, "abcdef\n" becomes "abc\n". With max 0 the line is empty and has no last
            // character.
            if (dropped && max > 0) line.back() = '\n';
            break;
        }
    }
    if (cut != nullptr) *cut = dropped;
    return any;
}

bool input_missing(int error) { return error == ENOENT || error == ENOTDIR; }

std::string input_error_text(int error) {
    if (input_missing(error)) return "File not found";
    switch (error) {
        case kNotRegularFile:
            return "Not a regular file";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        case EACCES:
        case EPERM:
            return "Permission denied";
        case EISDIR:
            return "Not a regular file";
        default:
            return std::strerror(error);
    }
}

}  // namespace kit

// Input files: only regular files are read (a device, a FIFO or a folder would block, never end
// or read as garbage), and a failed open keeps its reason for the message.
#pragma once

#include <cstdio>
#include <string>

namespace kit {

// Error value of a path that names something other than a regular file.
inline constexpr int kNotRegularFile = -1;

// Opens `path` for reading in binary mode. On failure nullptr, and *error (when given) receives
// errno or kNotRegularFile.
FILE* open_input(const std::string& path, int* error = nullptr);

// The whole file into *text; false with *error set as open_input does.
bool read_input(const std::string& path, std::string* text, int* error = nullptr);

// The reason of an open_input failure for a message: "File not found", "Not a regular file",
// "Too many open files", "Permission denied", otherwise the system's text.
std::string input_error_text(int error);

// True when the failure means that nothing is there (as opposed to there but unreadable).
bool input_missing(int error);

// One physical line of `f` into `line`, its '\n' included when it had one, at most `max`
// characters kept: the rest of a longer line is read and dropped (*cut, when given, says so).
// False at the end of the file.
bool read_physical_line(FILE* f, std::string& line, size_t max, bool* cut = nullptr);

}  // namespace kit

#include "ide/output.h"

#include <cstdio>
#include <vector>

namespace ide {

void OutputBuffer::finish_line() {
    lines_.push_back(pending_);
    pending_.clear();
}

void OutputBuffer::append(std::string_view text) {
    const std::size_t fit = columns_ > 0 ? static_cast<std::size_t>(columns_) : kMaxLine;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (pending_.size() >= fit) finish_line();
        if (c == '\n') {
            finish_line();
            continue;
        }
        if (c == '\t')
            c = ' ';
        else if (c < 32)
            continue;
        pending_.push_back(static_cast<char>(c));
        if (pending_.size() >= kMaxLine) finish_line();
    }
    if (on_change) on_change();
}

void OutputBuffer::reset() {
    lines_.clear();
    pending_.clear();
    if (on_change) on_change();
}

void ide_output_printf(OutputSink& sink, const char* format, const char* arg) {
    sink.print(kit::format(format, arg));
}

bool ide_parse_file_line_ref(std::string_view line, std::string& file, int& number) {
    std::size_t q1 = line.find('"');
    if (q1 == std::string_view::npos) return false;
    std::size_t q2 = line.find('"', q1 + 1);
    if (q2 == std::string_view::npos) return false;
    std::size_t open = line.find('(', q2 + 1);
    if (open == std::string_view::npos) return false;
    std::size_t close = line.find(')', open + 1);
    if (close == std::string_view::npos) return false;
    int n = 0;
    for (std::size_t i = open + 1; i < close && line[i] >= '0' && line[i] <= '9'; ++i) {
        if (n > 100000000) break;
        n = n * 10 + (line[i] - '0');
    }
    file.assign(line.substr(q1 + 1, q2 - q1 - 1));
    number = n;
    return true;
}

}  // namespace ide

/*
 * Turns streamed text into numbered display rows and recognises tool messages in it.
 * ToolOutputSink::print splits a child's output at newlines, forwards the pieces at once and, when
 * a line is complete, asks ide_tool_message_record for a Diagnostic. Through an OutputSink the
 * piece reaches OutputBuffer::append, where take fills pending_ and finish_row moves it to rows_.
 * The counter message_ ties the rows of one line together, and pending_record_ is the index of the
 * record that the open message carries.
 */
#include "ide/output.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "util/txt.h"

namespace ide {

void OutputBuffer::finish_row(bool end_of_message) {
    // A wrapped row leaves message_ and pending_record_ alone, so the next row of the same message
    // inherits both; a newline moves on to a new number without a record.
    rows_.push_back({pending_, message_, pending_record_});
    pending_.clear();
    if (end_of_message) {
        ++message_;
        pending_record_ = -1;
    }
}

void OutputBuffer::take(std::string_view text) {
    const std::size_t fit =
        columns_ > 0 ? std::min(static_cast<std::size_t>(columns_), std::size_t{kMaxLine})
                     : kMaxLine;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // The check comes before the byte is looked at, so a newline after a full row also wraps:
        // with 80 columns, 80 ASCII letters and a newline give a row of 80 and an empty one, both
        // of the same message.
        if (pending_.size() >= fit) wrap_row(c);
        if (c == '\n') {
            finish_row(true);
            continue;
        }
        if (c == '\t')
            c = ' ';
        else if (c < 32)
            continue;
        pending_.push_back(static_cast<char>(c));
    }
}

void OutputBuffer::wrap_row(unsigned char next) {
    // a character the next byte continues goes to the next row whole
    std::string with_next = pending_ + static_cast<char>(next);
    std::size_t cut = kit::txt_char_boundary(with_next, pending_.size());
    // Cutting at 0 would finish an empty row and leave pending_ as full as before.
    if (cut == 0) cut = pending_.size();  // a row narrower than one character
    std::string carry = pending_.substr(cut);
    pending_.resize(cut);
    finish_row(false);
    pending_ = std::move(carry);
}

void OutputBuffer::append(std::string_view text) {
    take(text);
    if (on_change) on_change();
}

void OutputBuffer::append(std::string_view text, const kit::Diagnostic& record) {
    // The first record of an open message stays; a later one for the same message is not stored.
    if (pending_record_ < 0) {
        records_.push_back(record);
        pending_record_ = static_cast<int>(records_.size()) - 1;
        // Rows wrapped off before the record arrived get it now; they are the last ones in rows_,
        // so the walk stops at the first other message number.
        for (auto r = rows_.rbegin(); r != rows_.rend() && r->message == message_; ++r)
            r->record = pending_record_;
    }
    take(text);
    if (on_change) on_change();
}

void OutputBuffer::reset() {
    rows_.clear();
    records_.clear();
    pending_.clear();
    message_ = 0;
    pending_record_ = -1;
    if (on_change) on_change();
}

const kit::Diagnostic* OutputBuffer::record_of(int n) const {
    if (n < 0 || n > last_line()) return nullptr;
    int r = rows_[static_cast<std::size_t>(n)].record;
    // Points into records_, so the pointer holds only until the next append with a record or
    // reset.
    return r < 0 ? nullptr : &records_[static_cast<std::size_t>(r)];
}

std::string OutputBuffer::message_text(int n) const {
    if (n < 0 || n > last_line()) return {};
    const int m = rows_[static_cast<std::size_t>(n)].message;
    std::size_t first = static_cast<std::size_t>(n);
    while (first > 0 && rows_[first - 1].message == m) --first;
    std::string text;
    std::size_t i = first;
    for (; i < rows_.size() && rows_[i].message == m; ++i) text += rows_[i].text;
    // A number equal to message_ means the message is still open, so its tail is in pending_ and
    // not yet a row.
    if (i == rows_.size() && m == message_) text += pending_;
    return text;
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
    // Digits are read up to the first other character: "(12,5)" yields 12, and "()" is accepted as
    // 0.
    for (std::size_t i = open + 1; i < close && line[i] >= '0' && line[i] <= '9'; ++i) {
        // Keeps int from overflowing: the largest value multiplied is 100000000, which gives at
        // most 1000000009.
        if (n > 100000000) break;
        n = n * 10 + (line[i] - '0');
    }
    file.assign(line.substr(q1 + 1, q2 - q1 - 1));
    number = n;
    return true;
}

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Leading decimal digits of s as a number; -1 without any.
int leading_number(std::string_view s) {
    if (s.empty() || s[0] < '0' || s[0] > '9') return -1;
    int n = 0;
    for (std::size_t i = 0; i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 100000000; ++i)
        n = n * 10 + (s[i] - '0');
    return n;
}

struct Word {
    std::string_view text;
    kit::Severity severity;
};

// "path:line[:column]: <word>" of the preprocessor
std::optional<kit::Diagnostic> colon_record(std::string_view line) {
    static constexpr Word words[] = {{": fatal error: ", kit::Severity::Fatal},
                                     {": error: ", kit::Severity::Error},
                                     {": warning: ", kit::Severity::Warning},
                                     {": note: ", kit::Severity::Note}};
    for (const Word& w : words) {
        std::size_t at = line.find(w.text);
        if (at == std::string_view::npos) continue;
        std::string_view head = line.substr(0, at);
        int numbers[2] = {-1, -1};
        int found = 0;
        while (found < 2) {
            std::size_t colon = head.rfind(':');
            if (colon == std::string_view::npos) break;
            int n = leading_number(head.substr(colon + 1));
            // The digits must fill the whole part after the colon, so "12 " and "007" are refused,
            // as are numbers that leading_number cut short.
            if (n < 0 || std::to_string(n).size() != head.size() - colon - 1) break;
            numbers[found++] = n;
            head = head.substr(0, colon);
        }
        if (found == 0 || head.empty()) return std::nullopt;
        kit::Diagnostic d;
        d.file.assign(head);
        // Numbers are gathered from the right: "a.c:12:5" gives 5, then 12, so with two the second
        // is the line; "a.c:12" has a line only.
        d.line = found == 2 ? numbers[1] : numbers[0];
        d.column = found == 2 ? numbers[0] : 0;
        d.severity = w.severity;
        return d;
    }
    return std::nullopt;
}

}  // namespace

std::optional<kit::Diagnostic> ide_tool_message_record(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    kit::Diagnostic d;
    if (starts_with(line, "\"") && ide_parse_file_line_ref(line, d.file, d.line)) {
        // The parser returns no position, so the closing parenthesis is looked up again to reach
        // the severity word behind it.
        std::size_t open = line.find('(', line.find('"', 1));
        std::string_view rest = line.substr(line.find(')', open) + 1);
        if (starts_with(rest, ": warning:") || starts_with(rest, " Warning:"))
            d.severity = kit::Severity::Warning;
        else if (starts_with(rest, ": error:") || starts_with(rest, " Error:"))
            d.severity = kit::Severity::Error;
        else
            d.severity = kit::Severity::Note;
        return d;
    }
    // A failed parse leaves d untouched, so these records carry a severity but no file.
    static constexpr Word prefixes[] = {{"Fatal Error: ", kit::Severity::Fatal},
                                        {"Error: ", kit::Severity::Error},
                                        {"Warning: ", kit::Severity::Warning}};
    for (const Word& p : prefixes) {
        if (starts_with(line, p.text)) {
            d.severity = p.severity;
            return d;
        }
    }
    return colon_record(line);
}

void ToolOutputSink::print(std::string_view text) {
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view piece =
            text.substr(0, nl == std::string_view::npos ? text.size() : nl + 1);
        text.remove_prefix(piece.size());
        if (line_.size() < kKeep) line_.append(piece.substr(0, kKeep - line_.size()));
        if (piece.back() != '\n') {
            target_.print(piece);
            continue;
        }
        // Earlier pieces of the line are already printed; reporting the last one is enough, since
        // OutputBuffer links the message's finished rows to the record too.
        if (auto d = ide_tool_message_record(line_))
            target_.report(*d, piece);
        else
            target_.print(piece);
        line_.clear();
    }
}

}  // namespace ide

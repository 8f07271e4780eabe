/*
 * Models the terminal display as a grid of characters with a cursor, and forms the key bytes and
 * window title. Display rows reach their cells through a row table, so scrolling turns the table
 * and moves no text. Received bytes change the grid one at a time; a resize saves the rows it
 * keeps, rebuilds the grid and copies them back.
 */
#include "ide/term_screen.h"

#include <algorithm>

#include "util/sink.h"

namespace ide {

void TerminalScreen::build(int cols, int rows) {
    cols_ = std::max(1, cols);
    rows_ = std::clamp(rows, 1, kTermMaxRows);
    cells_.assign(static_cast<size_t>(cols_) * rows_, ' ');
    table_.resize(rows_);
    for (int r = 0; r < rows_; ++r) table_[r] = r;
    col_ = line_ = 0;
}

std::string TerminalScreen::row_text(int r) const {
    if (r < 0 || r >= rows_) return {};
    const char* p = &cells_[static_cast<size_t>(table_[r]) * cols_];
    return std::string(p, static_cast<size_t>(cols_));
}

void TerminalScreen::blank_to_end() {
    if (col_ < cols_) std::fill(row(line_) + col_, row(line_) + cols_, ' ');
}

// Moves down and leaves the column alone. On the last row the table turns instead: {0, 1, 2}
// becomes {1, 2, 0}, and the old top row is blanked for reuse at the bottom.
void TerminalScreen::new_line() {
    if (line_ < rows_ - 1) {
        ++line_;
        return;
    }
    std::rotate(table_.begin(), table_.begin() + 1, table_.end());
    std::fill(row(rows_ - 1), row(rows_ - 1) + cols_, ' ');
    ++scrolled_;
}

int TerminalScreen::term_put_char(uint8_t c, int line_feed) {
    // The wrap waits for the next byte: after 80 characters in 80 columns the cursor stands at 80.
    // Control bytes wrap first too, which keeps col_ a valid index below.
    if (col_ >= cols_) {
        col_ = 0;
        new_line();
    }
    switch (c) {
        case 0x08:
            if (col_ > 0) row(line_)[--col_] = ' ';
            return 1;
        case 0x0D:
            if (line_feed == 1) return 1;
            blank_to_end();
            col_ = 0;
            if (line_feed == 2) new_line();
            return 1;
        case 0x0A:
            if (line_feed == 2) return 1;
            if (line_feed == 1) {
                blank_to_end();
                col_ = 0;
            }
            new_line();
            return 1;
        case 0x09:
            // Writes at least one blank, up to the next multiple of 8 or the right edge: column 5
            // goes to 8, column 8 to 16.
            do {
                row(line_)[col_++] = ' ';
            } while (col_ % 8 != 0 && col_ < cols_);
            return 1;
        default:
            if (c < 0x20 || c >= 0x80) return 1;
            row(line_)[col_++] = static_cast<char>(c);
            return 1;
    }
}

bool TerminalScreen::resize(int cols, int rows) {
    cols = std::max(1, cols);
    rows = std::max(1, rows);
    if (static_cast<long>(cols) * rows > 65535) return false;
    // The rows up to the cursor row, the last ones when fewer fit.
    std::vector<std::string> keep;
    // Must come before build(), which blanks the cells. With the cursor on row 24 and a new height
    // of 10, rows 15 to 24 become 0 to 9.
    for (int r = 0; r <= line_; ++r) keep.push_back(row_text(r));
    const int old_col = col_;
    build(cols, rows);
    const int first = std::max(0, static_cast<int>(keep.size()) - rows_);
    int r = 0;
    for (size_t k = static_cast<size_t>(first); k < keep.size(); ++k, ++r)
        std::copy_n(keep[k].begin(), std::min<size_t>(keep[k].size(), cols_), row(r));
    line_ = std::clamp(r - 1, 0, rows_ - 1);
    // A column equal to the width is kept; it means a wrap is due.
    col_ = old_col <= cols_ ? old_col : 0;
    return true;
}

std::string term_key_bytes(char key, int new_line) {
    if (key != '\r') return std::string(1, key);
    if (new_line == 0) return "\n\r";
    if (new_line == 1) return "\n";
    return "\r";
}

std::string term_title(int port, const CommSettings* block, const std::string& log_path) {
    if (!block) return "No device descriptor";
    static const char* kParity[] = {"N,", "O,", "E,", "M,", "S,"};
    static const char* kStop[] = {"1)", "1.5)", "2)"};
    std::string t = kit::format("(COM%d:%d,", port + 1, block->baud);
    // Codes outside the tables show as "N," and "1)".
    t += kParity[block->parity <= 4 ? block->parity : 0];
    t += kit::format("%d,", block->byte_size);
    t += kStop[block->stop_bits <= 2 ? block->stop_bits : 0];
    // the whole path: the student sees in which folder the log grows
    if (!log_path.empty()) t += "  Terminal log= " + log_path;
    return t;
}

}  // namespace ide

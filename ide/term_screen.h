// The serial terminal's character screen and the texts and bytes around it: received bytes put
// on the screen in the three line-end modes, the keys sent, the window title, and resizing that
// keeps the text above the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/term_settings.h"

namespace ide {

inline constexpr int kTermMaxRows = 128;  // rows of the row table; a taller window shows 128

class TerminalScreen {
  public:
    explicit TerminalScreen(int cols = 80, int rows = 25) { build(cols, rows); }

    // Puts one received byte on the screen with line-end mode `line_feed` (0 NL/CR, 1 NL, 2 CR);
    // returns the characters consumed (1).
    int term_put_char(uint8_t c, int line_feed);
    // True when the byte goes to the log file (all but CR).
    static bool term_logs(uint8_t c) { return c != 0x0D; }

    // A new size in character cells; false (old screen kept) when cols x rows is above 65535.
    bool resize(int cols, int rows);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int cursor_col() const { return col_; }
    int cursor_line() const { return line_; }
    // The text of display row `r` (top is 0), cols characters.
    std::string row_text(int r) const;
    // Lines scrolled since the last call (the view scrolls its contents by as many lines).
    int take_scrolled() {
        int n = scrolled_;
        scrolled_ = 0;
        return n;
    }

  private:
    void build(int cols, int rows);
    char* row(int display) { return &cells_[static_cast<size_t>(table_[display]) * cols_]; }
    void blank_to_end();
    void new_line();

    int cols_ = 0, rows_ = 0;
    std::vector<char> cells_;
    std::vector<int> table_;  // buffer row of each display row
    int col_ = 0, line_ = 0;
    int scrolled_ = 0;
};

// What the Enter key sends for `new_line` (0 LF CR, 1 LF, 2 CR); other keys send themselves.
std::string term_key_bytes(char key, int new_line);

// "(COM%d:%d,N,8,1)" for port index `port` and `block`, then "  Terminal log= " and the log
// file's whole path while logging (`log_path` not empty); "No device descriptor" without a block.
std::string term_title(int port, const CommSettings* block, const std::string& log_path = {});

}  // namespace ide

#include "logic/datapath/view_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/atomic_file.h"
#include "util/input_file.h"
#include "util/path.h"
#include "util/sink.h"

namespace logic::datapath {

namespace {

constexpr int kSimpleRowLength = 18;
constexpr int kRwmRowLength = 20;

bool is_bit(char c) { return c == '0' || c == '1'; }

std::string field_pair(const std::string& text) {
    std::string pair = text.substr(0, 2);
    while (pair.size() < 2) pair += '0';
    return pair;
}

bool field_char(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

const ViewFileKind& lt_view_file_kind(const ControlTableModel& m) {
    return m.variant() == ControlTableModel::kSimple ? kSimpleFile : kRwmFile;
}

std::vector<std::string_view> lt_split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string lt_write_manual_state(const ManualControlModel& m) {
    std::string out = kManualFile.header;
    out += '\n';
    for (int r = 1; r <= ManualControlModel::kRows; ++r) {
        for (int c = 0; c < ManualControlModel::kColumns; ++c) out += m.box(r, c) ? '1' : '0';
        out += '\n';
    }
    out += lt_memory_line(m.datapath().mem.cells.data());
    out += "##<\n";
    return out;
}

std::string lt_write_table_state(const ControlTableModel& m) {
    using M = ControlTableModel;
    const bool mem = m.variant() == M::kWithMemory;
    std::string out = lt_view_file_kind(m).header;
    out += '\n';
    for (int r = 1; r <= M::kRows; ++r) {
        const M::Row& row = m.row(r);
        for (int c = 0; c < M::kBoxColumns; ++c) {
            if (m.has_column(c))
                out += row.box[c] ? '1' : '0';
            else
                out += mem ? '0' : 'x';
        }
        out += field_pair(row.field[0]);
        if (mem) out += field_pair(row.field[1]);
        out += '\n';
    }
    out += "##<\n";
    return out;
}

int lt_read_manual_state(ManualControlModel& m, std::string_view text) {
    const auto lines = lt_split_lines(text);
    std::array<std::array<bool, ManualControlModel::kColumns>, ManualControlModel::kRows> rows{};
    for (int r = 0; r < ManualControlModel::kRows; ++r) {
        const int n = r + 2;
        if (static_cast<int>(lines.size()) < n) return n;
        const std::string_view line = lines[n - 1];
        if (line.size() != ManualControlModel::kColumns) return n;
        for (int c = 0; c < ManualControlModel::kColumns; ++c) {
            if (!is_bit(line[c])) return n;
            rows[r][c] = line[c] == '1';
        }
    }
    const int n = ManualControlModel::kRows + 2;
    if (static_cast<int>(lines.size()) < n) return n;
    std::string_view line = lines[n - 1];
    const size_t end = line.find("##<");
    if (end != std::string_view::npos && end + 3 == line.size()) line = line.substr(0, end);
    uint8_t memory[256];
    if (!lt_parse_memory_line(line, memory)) return n;
    m.load(rows, memory);
    return 0;
}

int lt_read_table_state(ControlTableModel& m, std::string_view text) {
    using M = ControlTableModel;
    const bool mem = m.variant() == M::kWithMemory;
    const size_t length = mem ? kRwmRowLength : kSimpleRowLength;
    const auto lines = lt_split_lines(text);
    std::array<M::Row, M::kRows> rows;
    for (int r = 0; r < M::kRows; ++r) {
        const int n = r + 2;
        if (static_cast<int>(lines.size()) < n) return n;
        const std::string_view line = lines[n - 1];
        if (line.size() != length) return n;
        for (int c = 0; c < M::kBoxColumns; ++c) {
            const char ch = line[c];
            if (m.has_column(c)) {
                if (!is_bit(ch)) return n;
                rows[r].box[c] = ch == '1';
            } else if (!is_bit(ch) && ch != 'x') {
                return n;
            }
        }
        for (size_t i = M::kBoxColumns; i < length; ++i)
            if (!field_char(line[i])) return n;
        rows[r].field[0] = std::string(line.substr(16, 2));
        if (mem) rows[r].field[1] = std::string(line.substr(18, 2));
    }
    m.load_rows(rows);
    return 0;
}

std::string lt_save_text_file(const std::string& path, const std::string& text) {
    kit::AtomicFile file;
    const std::string message =
        kit::format(kCannotCreateMessage, kit::path_file_name(path).c_str());
    if (!file.open(path, "vx")) return message;
    if (std::fwrite(text.data(), 1, text.size(), file.file()) != text.size()) return message;
    if (!file.commit()) return message;
    return "";
}

std::string lt_load_text_file(const std::string& path, std::string* text) {
    FILE* f = kit::open_input(path);
    if (!f) return kit::format(kCannotOpenMessage, kit::path_file_name(path).c_str());
    text->clear();
    char buf[4096];
    size_t n;
    // State files are a few kilobytes; a larger file is cut here and then fails the checks.
    while (text->size() < (1u << 20) && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text->append(buf, n);
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) return kit::format(kCannotOpenMessage, kit::path_file_name(path).c_str());
    return "";
}

}  // namespace logic::datapath

/*
 * Converts a circuit box to the line-based text of a .tb1 file and back. Writing emits the header,
 * the optional test-vector mark, the variable fields that hold text and then one block for each
 * used slot. Reading splits the text into lines and chooses the handling by the first character of
 * each line, using small scanners that move a shared cursor and report failure instead of
 * throwing. The box is emptied before the first line is read, so it cannot serve as a fallback
 * after a refused line. The two file functions add the disk access and the failure messages.
 */
#include "logic/gates/circuit_file.h"

#include <cctype>
#include <cstdio>

#include "util/atomic_file.h"
#include "util/input_file.h"
#include "util/path.h"

namespace logic {

namespace {

const char* kBadLine = "Fel vid inläsning av komponent";

// Reads an integer as a scanf %d would: blanks, an optional sign, digits.
bool scan_int(std::string_view s, std::size_t& at, int& out) {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    bool neg = false;
    if (at < s.size() && (s[at] == '-' || s[at] == '+')) neg = s[at++] == '-';
    std::size_t start = at;
    long v = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        v = v * 10 + (s[at++] - '0');
        // The cap keeps v * 10 from overflowing however long the run of digits is, and keeps the
        // result within int: 1000000 passes, 1000001 fails.
        if (v > 1000000) return false;
    }
    // Blanks or a sign alone are not a number. On failure out keeps its old value but the cursor
    // may have moved, so the callers give up on the whole line.
    if (at == start) return false;
    out = static_cast<int>(neg ? -v : v);
    return true;
}

// The cursor moves only on a match. It never passes the end of the line, so substr cannot throw; a
// line that ends too early yields a shorter piece, which fails the comparison.
bool scan_literal(std::string_view s, std::size_t& at, std::string_view lit) {
    if (s.substr(at, lit.size()) != lit) return false;
    at += lit.size();
    return true;
}

// "<prefix>[%d]%s": the index and the word after it.
bool scan_indexed(std::string_view line, std::string_view prefix, int& index, std::string& text) {
    // The prefix carries its own opening bracket. With prefix "/iv[" the line "/iv[2] abc def"
    // gives index 2 and text "abc": blanks after the bracket are skipped and the word ends at the
    // next blank. The index is not range-checked here, so each caller must do that before using
    // it.
    std::size_t at = 0;
    if (!scan_literal(line, at, prefix) || !scan_int(line, at, index) ||
        !scan_literal(line, at, "]"))
        return false;
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    std::size_t start = at;
    while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    if (at == start) return false;
    text = std::string(line.substr(start, at - start));
    return true;
}

// The lines of a text without their line ends, read whole.
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into text, whose storage must outlive them. Blank lines stay as empty
    // entries, but a final newline adds none: "a\r\n\r\nb\n" gives "a", "" and "b".
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        std::string_view l = text.substr(at, nl == std::string_view::npos ? nl : nl - at);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    return lines;
}

}  // namespace

std::string lt_circuit_write_component(const CircuitBox& box, int i) {
    const ComponentSlot& s = box.components[i];
    std::string out = ">NUM:" + std::to_string(i) + ",TYPE:" + std::to_string(s.type) +
                      ",X=" + std::to_string(s.x) + ",Y=" + std::to_string(s.y) + "\r\n";
    for (int p = 0; p < lt_component_input_count(s.type); ++p) {
        // The text comes from field when has_fields is set and from input_text otherwise. Pins
        // without text get no line; the reader leaves such pins empty, so nothing is lost.
        const std::string& t = s.has_fields ? s.field[p] : s.input_text[p];
        if (!t.empty())
            out += "IV[" + std::to_string(p) + "]" + t.substr(0, kCircuitFieldRead) + "\r\n";
    }
    return out + "<\r\n";
}

std::string lt_circuit_write(const CircuitBox& box) {
    std::string out = std::string(kTb1Header) + "\r\n";
    if (box.test_vectors) out += "!tvstate\r\n";
    for (int r = 0; r < kCircuitVariables; ++r)
        if (!box.name_field[r].empty())
            out += "/iv[" + std::to_string(r) + "]" + box.name_field[r] + "\r\n";
    for (int r = 0; r < kCircuitVariables; ++r)
        if (!box.value_field[r].empty())
            out += "*tv[" + std::to_string(r) + "]" + box.value_field[r] + "\r\n";
    for (int i = 0; i < kCircuitSlots; ++i)
        if (box.components[i].used) out += lt_circuit_write_component(box, i);
    return out + "##<\r\n";
}

bool lt_circuit_read(CircuitBox& box, std::string_view text, bool* tvstate) {
    box.reset();
    for (auto& f : box.name_field) f.clear();
    for (auto& f : box.value_field) f.clear();
    bool mark = false;
    // Shared exit for every refused line. It forces *tvstate to false even when "!tvstate" was
    // accepted earlier in the same text.
    auto bad = [&] {
        if (box.message) box.message(kBadLine, {});
        if (tvstate) *tvstate = false;
        return false;
    };
    std::vector<std::string_view> lines = split_lines(text);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        std::string_view line = lines[li];
        if (line.empty()) continue;
        int index = 0;
        std::string value;
        switch (line[0]) {
            case '!':
                if (line != "!tvstate") return bad();
                mark = true;
                break;
            case '/':
            case '*': {
                bool name = line[0] == '/';
                if (!scan_indexed(line, name ? "/iv[" : "*tv[", index, value)) return bad();
                // scan_indexed accepts signed numbers, so both ends are checked before index is
                // used on the arrays.
                if (index < 0 || index >= kCircuitVariables) return bad();
                if (name)
                    box.name_field[index] = value.substr(0, kCircuitNameField);
                else
                    box.value_field[index] = value.substr(0, kCircuitValueField);
                break;
            }
            case '>': {
                std::size_t at = 0;
                int num = 0, type = 0, x = 0, y = 0;
                if (!scan_literal(line, at, ">NUM:") || !scan_int(line, at, num) ||
                    !scan_literal(line, at, ",TYPE:") || !scan_int(line, at, type) ||
                    !scan_literal(line, at, ",X=") || !scan_int(line, at, x) ||
                    !scan_literal(line, at, ",Y=") || !scan_int(line, at, y))
                    return bad();
                // a slot number, type or count outside the tables is refused, never stored
                if (num < 0 || num >= kCircuitSlots || box.components[num].used) return bad();
                // The type range is tested first because type indexes remaining. A type with no
                // pieces left is refused, which limits how many of each a file can place.
                if (type < 1 || type > kCircuitTypes || box.remaining[type] <= 0) return bad();
                // The limits are those of std::int16_t, so the casts below cannot change the
                // value.
                if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return bad();
                // Input texts are gathered here first. A bad pin line therefore leaves the
                // function before the slot has been changed.
                std::array<std::string, kCircuitPins> texts;
                // This loop advances the outer line index itself. It stops on the '<' line, which
                // the outer loop then steps over; the end of the text also ends the block. Lines
                // inside the block that do not start with 'I' are skipped.
                for (++li; li < lines.size() && (lines[li].empty() || lines[li][0] != '<'); ++li) {
                    if (lines[li].empty() || lines[li][0] != 'I') continue;
                    int pin = 0;
                    std::string t;
                    if (!scan_indexed(lines[li], "IV[", pin, t)) return bad();
                    if (pin < 0 || pin >= lt_component_input_count(type)) return bad();
                    texts[pin] = t.substr(0, kCircuitInputText);
                }
                ComponentSlot& s = box.components[num];
                s.input_text = texts;
                box.assign_slot(num, type);
                s.x = static_cast<std::int16_t>(x);
                s.y = static_cast<std::int16_t>(y);
                s.mode = 1;
                box.create_inputs(num);
                ++box.component_count;
                break;
            }
            default:
                // The header and the closing "##<" line end up here, as both start with '#'.
                break;
        }
    }
    if (tvstate) *tvstate = mark;
    return true;
}

bool lt_circuit_save_file(CircuitBox& box, const std::string& path) {
    kit::AtomicFile file;
    const std::string text = lt_circuit_write(box);
    // The order matters: commit is reached only after open has succeeded and every byte has been
    // written. A failure in any of the three steps gives the same message.
    if (!file.open(path, "tb") ||
        std::fwrite(text.data(), 1, text.size(), file.file()) != text.size() || !file.commit()) {
        if (box.message)
            box.message("Kan inte skapa filen '" + kit::path_file_name(path) + "'", {});
        return false;
    }
    return true;
}

bool lt_circuit_load_file(CircuitBox& box, const std::string& path, bool* tvstate) {
    std::string text;
    // The file is read completely before lt_circuit_read resets the box, so an unreadable file
    // leaves the circuit and *tvstate as they were.
    if (!kit::read_input(path, &text)) {
        if (box.message)
            box.message("Kan inte öppna filen '" + kit::path_file_name(path) + "'", {});
        return false;
    }
    return lt_circuit_read(box, text, tvstate);
}

}  // namespace logic

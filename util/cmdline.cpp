/*
 * Cuts a command line into words in one forward scan, and quotes a single word by doubling
 * backslashes just where that scan halves them, so the two must change together.
 */
#include "util/cmdline.h"

namespace kit {

std::vector<std::string> split_command_line(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (;;) {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
        if (i >= n) break;
        // The word exists before its first character is read, so a bare pair of quotes yields an
        // empty word; an unclosed quote runs to the end of the text.
        std::string word;
        bool quoted = false;
        while (i < n) {
            char c = text[i];
            if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) break;
            if (c == '\\') {
                std::size_t run = 0;
                while (i < n && text[i] == '\\') {
                    ++run;
                    ++i;
                }
                if (i < n && text[i] == '"') {
                    word.append(run / 2, '\\');
                    if (run % 2) {
                        word.push_back('"');
                        ++i;
                    }
                    // an even run leaves the quote to the code below
                } else {
                    word.append(run, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    word.push_back('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            word.push_back(c);
            ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string quote_command_arg(std::string_view arg) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three, which the splitter reads back as one
        // backslash and a literal quote.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    out += '"';
    return out;
}

}  // namespace kit

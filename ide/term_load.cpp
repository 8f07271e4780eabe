/*
 * Prepares S-record files and load commands for the serial line and runs the bootstrap as a state
 * machine. Both file readers take their lines from one helper that drops CRs. The caller repeats
 * step() and waits the returned pause until it gets -1. The first step checks the files, builds
 * the image and asks the user; later steps send one byte at a time through the link. Every ending
 * goes through finish(), which puts the port back to the terminal's own settings.
 */
#include "ide/term_load.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "util/input_file.h"

namespace ide {

std::string term_expand_load_command(const std::string& command, kit::MessageSink& errors) {
    std::string out;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] != '\\') {
            out += command[i];
            continue;
        }
        // A backslash as the last character has nothing to escape; it is dropped without a
        // message.
        if (i + 1 >= command.size()) break;
        const char e = command[++i];
        if (e == 'n')
            out += '\n';
        else if (e == 'r')
            out += '\r';
        else
            errors.print(kit::format("Illegal escape character '%c' in load command, ignored", e));
    }
    return out;
}

namespace {

// One line with its LF; false at the end of the file. CR bytes are dropped.
bool read_text_line(FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\r') continue;
        line += static_cast<char>(c);
        if (c == '\n') return true;
    }
    // A last line without LF still counts, so a true result means `line` holds at least one
    // character. Callers use back() and line[0] on the strength of that.
    return !line.empty();
}

// Reads `digits` hex characters at `at`, in either case: "1F" gives 1 * 16 + 15 = 31. `ok` is only
// ever cleared, so one flag can cover several calls, and the caller must set it to true first.
int hex_value(const std::string& s, size_t at, size_t digits, bool& ok) {
    int v = 0;
    for (size_t k = 0; k < digits; ++k) {
        if (at + k >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[at + k]))) {
            ok = false;
            return 0;
        }
        const char c = s[at + k];
        v = v * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

}  // namespace

bool term_load_lines(const std::string& path, std::vector<std::string>& lines) {
    FILE* f = kit::open_input(path);
    if (!f) return false;
    // Cleared only after the open succeeded, so a failed call leaves the caller's lines as they
    // were.
    lines.clear();
    std::string line;
    while (read_text_line(f, line)) {
        if (line.compare(0, 2, "SX") == 0) break;
        if (line.back() != '\n') line += '\n';
        lines.push_back(line);
    }
    std::fclose(f);
    return true;
}

// Returns true for a corrupt file as well; the caller must look at image.corrupt. The bytes stored
// before the bad record stay in the image.
bool term_bootstrap_image(const std::string& path, uint32_t offset, int binary_size,
                          BootstrapImage& image) {
    FILE* f = kit::open_input(path);
    if (!f) return false;
    image = BootstrapImage{};
    std::string line;
    while (read_text_line(f, line)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        if (line[0] != 'S' || line.size() < 2) {
            image.corrupt = true;
            break;
        }
        const char type = line[1];
        if (type == '0') continue;
        // An end record or the debug lines finish the image; whatever follows them is not
        // examined.
        if (type == '7' || type == '8' || type == '9' || type == 'X') break;
        if (type < '1' || type > '3') {
            image.corrupt = true;
            break;
        }
        // S1, S2 and S3 carry addresses of 2, 3 and 4 bytes: for '2' this is (1 + 2) * 2 = 6
        // digits. The address starts at index 4, behind the type and the two count digits.
        const size_t digits = static_cast<size_t>(type - '1' + 2) * 2;
        bool ok = true;
        uint32_t address = 0;
        for (size_t k = 0; k < digits; k += 2)
            address = address << 8 | static_cast<uint32_t>(hex_value(line, 4 + k, 2, ok));
        if (!ok) {
            image.corrupt = true;
            break;
        }
        // every pair but the last (the checksum)
        for (size_t at = 4 + digits; at + 4 <= line.size(); at += 2, ++address) {
            const int byte = hex_value(line, at, 2, ok);
            if (!ok) break;
            ++image.data_bytes;
            // Tested before the subtraction below, which would wrap around for an address under
            // the offset. `continue` still runs the loop's increments, so the address stays in
            // step with the data.
            if (address < offset) {
                ++image.omitted_by_offset;
                continue;
            }
            const uint32_t pos = address - offset;
            if ((binary_size > 0 && pos >= static_cast<uint32_t>(binary_size)) ||
                pos >= kBootImageSize) {
                ++image.omitted_by_size;
                continue;
            }
            image.bytes[pos] = static_cast<uint8_t>(byte);
            // Records may come in any order, so the end is a maximum. Bytes at positions 0 and 5
            // alone give 6, and the gap between them keeps its zeros.
            image.stored_end = std::max<size_t>(image.stored_end, pos + 1);
        }
    }
    std::fclose(f);
    return true;
}

std::string term_bootstrap_result_text(int result) {
    switch (result) {
        case kBootBadSettings:
            return "Can't set serial port parameters";
        case kBootCorruptApp:
            return "Corrupt 'Application' file";
        case kBootNoAppFile:
            return "Can't find 'Application' file";
        case kBootCorruptBoot:
            return "Corrupt binary download file";
        case kBootNoBootFile:
            return "Can't find binary download file";
        case kBootWriteFailed:
            return "Can't write to the serial port";
        case kBootCancelled:
            return "Bootstrap cancelled";
        default:
            return {};
    }
}

// Owns the open application file; releasing app_ closes it.
struct BootstrapRun::AppFile {
    FILE* f = nullptr;
    int pending = EOF;  // a character read ahead after 'S'
    ~AppFile() {
        if (f) std::fclose(f);
    }
};

BootstrapRun::BootstrapRun(BootstrapOptions options, const TerminalWindowSettings& settings,
                           BootstrapLink& link)
    : opt_(std::move(options)), settings_(settings), link_(link) {}

// Defined here because the unique_ptr needs the complete AppFile to delete it, and the header only
// declares that type.
BootstrapRun::~BootstrapRun() = default;

// Closes the application file and restores the terminal settings, whatever was applied before. A
// failed restore replaces only a result that is not already an error, so the first cause is the
// one reported. Returns -1 for step() to pass on.
int BootstrapRun::finish(int result) {
    app_.reset();
    if (!link_.apply(settings_.blocks[kBlockTerminal]) && result >= 0) result = kBootBadSettings;
    result_ = result;
    phase_ = Phase::Done;
    return -1;
}

int BootstrapRun::step() {
    if (phase_ == Phase::Done) return -1;
    if (cancel_) return finish(kBootCancelled);
    switch (phase_) {
        case Phase::Start: {
            if (opt_.boot_path.empty()) return finish(kBootNoBootFile);
            // Opened only to see that it exists, so that a missing boot file is reported ahead of
            // a missing application file.
            FILE* probe = kit::open_input(opt_.boot_path);
            if (!probe) return finish(kBootNoBootFile);
            std::fclose(probe);
            if (opt_.load_application) {
                app_ = std::make_unique<AppFile>();
                app_->f = opt_.app_path.empty() ? nullptr : kit::open_input(opt_.app_path);
                if (!app_->f) return finish(kBootNoAppFile);
            }
            if (!term_bootstrap_image(opt_.boot_path, opt_.offset, opt_.binary_size, image_))
                return finish(kBootNoBootFile);
            // The warnings come before the corrupt check, so a damaged file can raise these
            // questions first and still end as corrupt.
            if (image_.omitted_by_offset > 0 &&
                !link_.ask(kit::format("WARNING: %d bytes are omitted due to offset "
                                       "setting\rContinue?",
                                       image_.omitted_by_offset)))
                return finish(kBootDeclined);
            if (image_.omitted_by_size > 0 &&
                !link_.ask(kit::format("WARNING: %d bytes are omitted due to size "
                                       "setting\rContinue?",
                                       image_.omitted_by_size)))
                return finish(kBootDeclined);
            if (image_.corrupt) return finish(kBootCorruptBoot);
            if (!link_.apply(settings_.blocks[kBlockBinary])) return finish(kBootBadSettings);
            link_.message("Prepare target for binary download\rthen press OK");
            // cancel() may have been called while the message box was up.
            if (cancel_) return finish(kBootCancelled);
            // A failed write in the binary part does not end the run: the flag skips the remaining
            // image bytes, the application part still follows, and Phase::Finish reports the
            // failure.
            if (opt_.leading_ff && !link_.write(0xFF)) binary_failed_ = true;
            count_ = image_.send_count(opt_.binary_size);
            link_.progress("Binary download, please wait", 0);
            phase_ = binary_failed_ || count_ == 0 ? Phase::AppStart : Phase::Binary;
            return kBinaryPauseMs;
        }
        case Phase::Binary:
            // In range because this phase is entered only with count_ above 0 and left when sent_
            // reaches it, and send_count never exceeds the image size.
            if (!link_.write(image_.bytes[sent_])) {
                binary_failed_ = true;
                phase_ = Phase::AppStart;
                return 0;
            }
            ++sent_;
            link_.progress("Binary download, please wait", static_cast<int>(sent_));
            if (sent_ == count_) phase_ = Phase::AppStart;
            return kBinaryPauseMs;
        case Phase::AppStart:
            if (!link_.apply(settings_.blocks[kBlockApplication])) return finish(kBootBadSettings);
            if (!opt_.load_application) {
                phase_ = Phase::Finish;
                return 0;
            }
            phase_ = Phase::App;
            if (opt_.delay_ms > 0) {
                link_.progress("Optional delay...", app_count_);
                return opt_.delay_ms;
            }
            return 0;
        case Phase::App: {
            if (app_count_ == 0) link_.progress("Downloading 'Application', please wait", 0);
            // The character read ahead goes first. With "SSX" the second 'S' is kept, then
            // examined itself and found to start "SX", so just one 'S' is sent.
            int c = app_->pending != EOF ? app_->pending : std::fgetc(app_->f);
            app_->pending = EOF;
            if (c == EOF) {
                if (std::ferror(app_->f)) return finish(kBootCorruptApp);
                phase_ = Phase::Finish;
                return 0;
            }
            if (c == 'S') {
                // An 'S' can be sent only once the next character is known. The test applies
                // anywhere in the file, not just at the start of a line.
                const int next = std::fgetc(app_->f);
                if (next == 'X') {  // the debug lines are not sent, nor their 'S'
                    phase_ = Phase::Finish;
                    return 0;
                }
                app_->pending = next;
            }
            if (!link_.write(static_cast<uint8_t>(c))) return finish(kBootWriteFailed);
            link_.progress("Downloading 'Application', please wait", ++app_count_);
            return 0;
        }
        case Phase::Finish:
            if (binary_failed_) return finish(kBootWriteFailed);
            // sent_ counts image bytes only, without the leading 0xFF.
            return finish(opt_.load_application ? static_cast<int>(sent_) : kBootDeclined);
        case Phase::Done:
            break;
    }
    return -1;
}

}  // namespace ide

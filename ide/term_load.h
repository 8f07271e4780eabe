// Downloads of the serial terminal: the monitor's load command, the lines of an S-record file up
// to its "SX" debug lines, the bootstrap image built from an S-record file and the bootstrap
// sequence (image at one setting, then an application file at another). Everything here is
// plain data and steps; the terminal window sends the bytes on its own thread, paced by timers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/term_settings.h"
#include "util/sink.h"

namespace ide {

// The load command's bytes with \n and \r expanded; a backslash before any other character is
// reported ("Illegal escape character '%c' in load command, ignored") and sends nothing.
std::string term_expand_load_command(const std::string& command, kit::MessageSink& errors);

// The lines of a load file that are sent, each ending in LF with its CRs removed, stopping
// before the first line that begins with "SX". A last line without LF is sent with one.
// False when the file cannot be opened.
bool term_load_lines(const std::string& path, std::vector<std::string>& lines);

// Pacing of a load: a pause after the command, then each line between two pauses.
inline constexpr int kLoadStartMs = 250;
inline constexpr int kLoadLinePauseMs = 50;
inline constexpr uint8_t kStopLoadByte = 0x04;

inline constexpr size_t kBootImageSize = 4192;

struct BootstrapImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kBootImageSize, 0);
    int data_bytes = 0;  // all data bytes of the file
    int omitted_by_offset = 0;
    int omitted_by_size = 0;
    size_t stored_end = 0;  // one past the highest image position stored
    bool corrupt = false;
    // Bytes to send: the binary size (at most the image), or with size 0 what the file filled.
    size_t send_count(int binary_size) const {
        return binary_size > 0 ? std::min(static_cast<size_t>(binary_size), kBootImageSize)
                               : stored_end;
    }
};

// Reads an S-record file into the image: positions are address - offset; bytes below the
// offset, at or past offset + size (size > 0) or past the image are omitted and counted.
// False when the file cannot be opened.
bool term_bootstrap_image(const std::string& path, uint32_t offset, int binary_size,
                          BootstrapImage& image);

// The options of a bootstrap, kept per terminal.
struct BootstrapOptions {
    std::string boot_path, app_path;
    bool load_application = false;
    int binary_size = 0;  // 0: as much as the file holds
    uint32_t offset = 0;
    bool leading_ff = false;
    int delay_ms = 0;
};

// Results of term_bootstrap_download: the binary bytes sent, or one of these.
enum BootResult : int {
    kBootNoBootFile = -1,
    kBootCorruptBoot = -2,
    kBootNoAppFile = -3,
    kBootCorruptApp = -4,
    kBootBadSettings = -5,
    kBootWriteFailed = -6,
    kBootCancelled = -7,
    kBootDeclined = 256,  // the user did not continue after a warning; also "no application"
};
// The text a result shows in the dialog; empty for a success.
std::string term_bootstrap_result_text(int result);

// What the bootstrap needs of the port and the user.
class BootstrapLink {
  public:
    virtual ~BootstrapLink() = default;
    virtual bool apply(const CommSettings& block) = 0;  // false: the settings failed
    virtual bool write(uint8_t byte) = 0;
    // Yes/No question; false is No.
    virtual bool ask(const std::string& text) = 0;
    virtual void message(const std::string& text) = 0;  // "Prepare target..." box
    virtual void progress(const std::string& phase, int count) = 0;
};

// The bootstrap as steps: each call of step() does one thing (a byte, a settings change, a
// question) and says how long to wait before the next; done() with the result at the end.
class BootstrapRun {
  public:
    BootstrapRun(BootstrapOptions options, const TerminalWindowSettings& settings,
                 BootstrapLink& link);
    ~BootstrapRun();
    // Runs the next step; returns the pause in ms before the following one, or -1 when done.
    int step();
    bool done() const { return phase_ == Phase::Done; }
    int result() const { return result_; }
    void cancel() { cancel_ = true; }

    static constexpr int kBinaryPauseMs = 20;

  private:
    enum class Phase { Start, Binary, AppStart, App, Finish, Done };
    int finish(int result);

    BootstrapOptions opt_;
    TerminalWindowSettings settings_;
    BootstrapLink& link_;
    BootstrapImage image_;
    Phase phase_ = Phase::Start;
    size_t sent_ = 0, count_ = 0;
    int app_count_ = 0;
    bool binary_failed_ = false;
    bool cancel_ = false;
    int result_ = 0;
    struct AppFile;
    std::unique_ptr<AppFile> app_;
};

}  // namespace ide

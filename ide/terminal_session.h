// One serial terminal without its window: the port's settings, what arrives (screen and log
// file), the keys sent, the paced load of an S-record file ending in 0x04 on a stop, the
// bootstrap run, the close question and the context menu. The window draws the screen, forwards
// keys and runs the two pacing timers the session asks for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/term_load.h"
#include "ide/term_screen.h"
#include "ide/term_settings.h"

namespace ide {

namespace tcmd {
inline constexpr int kLoad = 42016;
inline constexpr int kSetup = 42017;
inline constexpr int kBackColour = 42100;
inline constexpr int kRepaint = 42101;
inline constexpr int kClose = 42133;
inline constexpr int kStartLog = 42150;
inline constexpr int kStopLog = 42151;
inline constexpr int kStopLoad = 42152;
inline constexpr int kBootstrap = 42154;
inline constexpr int kReload = 42009;
}  // namespace tcmd

// What SETUPSERIAL edits: one block, and with the terminal part the looks of the window.
struct SetupSerialRecord {
    std::string caption;
    CommSettings block;
    bool terminal_part = false;
    TerminalLook look;
    std::string device;  // the device the port opens (COMn -> path)
};

// The serial line under a terminal.
class TerminalPort {
  public:
    virtual ~TerminalPort() = default;
    virtual bool is_open() const = 0;
    // Purges the line and sets a block that is already in range; false: the state was refused.
    virtual bool apply(const CommSettings& block) = 0;
    // Writes and flushes; false when the write failed (error() says why).
    virtual bool write(const std::string& bytes) = 0;
    // What has arrived, at most `max` bytes.
    virtual std::string read(size_t max) = 0;
    virtual std::string error() const = 0;
    virtual void close() = 0;
    // Drops what is queued either way.
    virtual void purge() {}
    // Waits a little for written bytes to leave.
    virtual void drain() {}
};

// What a terminal needs of its window and of the frame.
class TerminalView {
  public:
    virtual ~TerminalView() = default;
    virtual void error_box(const std::string& text) = 0;
    // A question or a warning box in the program's name; ask() is Yes/No.
    virtual bool ask(const std::string& text) = 0;
    virtual void warn(const std::string& text) = 0;
    // The bootstrap's own boxes.
    virtual bool boot_ask(const std::string& text) = 0;
    virtual void boot_message(const std::string& text) = 0;
    virtual void status(const std::string& text) = 0;  // empty: ready
    virtual void output(const std::string& text) = 0;  // a line in the Output window
    virtual std::string user_folder() = 0;
    // The window that holds `path` open (an editor document), or empty.
    virtual std::string open_elsewhere(const std::string&) { return {}; }
    virtual bool choose_load_file(std::string& path) = 0;
    virtual bool setup_dialog(SetupSerialRecord& record) = 0;
    virtual void bootstrap_dialog() = 0;
    virtual void close_window() = 0;
    virtual void device_changed(int port, const std::string& device) = 0;
    virtual void repaint() = 0;
    virtual void title_changed() = 0;
    // The load's progress box.
    virtual void load_started(int lines) = 0;
    virtual void load_progress(int sent) = 0;
    virtual void load_finished() = 0;
    // Pacing: call load_next() / boot_next() after `ms`; stop_load_timer() drops a pending one.
    virtual void start_load_timer(int ms) = 0;
    virtual void stop_load_timer() = 0;
    virtual void start_boot_timer(int ms) = 0;
};

// An entry of the context menu; id 0 is a separator.
struct TerminalMenuItem {
    std::string text;
    int id = 0;
};

class TerminalSession {
  public:
    TerminalSession(TerminalSettings& settings, int port, std::string device, TerminalPort& line,
                    TerminalView& view);
    // Stores the settings of an open port, stops logging and closes the port.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Takes the port's settings and sets them on the open line; false (and the line closed)
    // when they are refused.
    bool start();

    bool on_command(int id, std::intptr_t arg = 0);
    // Whether the window may close now; asks first during a load and sends the stop.
    bool query_close();
    std::vector<TerminalMenuItem> context_menu() const;
    void double_click();

    // Typing: nothing is sent during a load or with the line closed.
    bool takes_keys() const { return !loading_ && line_.is_open(); }
    void type_enter();
    void send_bytes(const std::string& bytes);
    // Reads what arrived onto the screen and into the log; true when something came.
    bool receive();
    void port_lost(const std::string& why);

    // Puts a block in range and sets it; false when the line refuses it.
    bool term_apply_comm_settings(CommSettings& block);
    bool term_load_file(const std::string& path);
    void load_next();

    void start_bootstrap(const BootstrapOptions& options, std::function<void(int result)> done,
                         std::function<void(const std::string&, int)> progress);
    void boot_next();
    void cancel_bootstrap();
    bool bootstrapping() const { return static_cast<bool>(boot_); }

    std::string title() const;
    TerminalScreen& screen() { return screen_; }
    const TerminalScreen& screen() const { return screen_; }
    TerminalWindowSettings& window_settings() { return ws_; }
    const TerminalWindowSettings& window_settings() const { return ws_; }
    bool loading() const { return loading_; }
    bool logging() const { return log_ != nullptr; }
    const std::string& log_path() const { return log_path_; }
    const std::string& last_file() const { return last_file_; }
    int port_index() const { return index_; }
    // The device the port was opened on.
    const std::string& device() const { return device_; }
    int lines_sent() const { return static_cast<int>(next_line_); }
    int lines_total() const { return static_cast<int>(lines_.size()); }

  private:
    class Link;
    void finish_load(const std::string& failure);
    void setup();
    void start_logging();
    void stop_logging();

    TerminalSettings& settings_;
    int index_;
    std::string device_;
    TerminalPort& line_;
    TerminalView& view_;
    TerminalWindowSettings ws_;
    TerminalScreen screen_;
    FILE* log_ = nullptr;
    std::string log_path_;
    bool started_ = false;

    bool loading_ = false;
    std::vector<std::string> lines_;
    size_t next_line_ = 0;
    bool abort_ = false;
    std::string last_file_;

    std::unique_ptr<Link> link_;
    std::unique_ptr<BootstrapRun> boot_;
    std::function<void(int)> boot_done_;
};

}  // namespace ide

/*
 * Runs one serial terminal as a set of short steps driven by its window. Received bytes go from
 * the line to the log and the screen; typed bytes, the load command and the stop byte go out
 * through one send path, which treats a failed write as a lost port. A load and a bootstrap run
 * each do one step per timer event and then ask the view for the next timer. The session works on
 * its own copy of the port's settings, so start() must succeed before anything is written back to
 * the shared store.
 */
#include "ide/terminal_session.h"

#include <fcntl.h>
#include <unistd.h>

#include "util/atomic_file.h"
#include "util/path.h"
#include "util/txt.h"

namespace ide {

// The bootstrap's port and questions.
class TerminalSession::Link final : public BootstrapLink {
  public:
    explicit Link(TerminalSession& s) : s_(s) {}
    bool apply(const CommSettings& block) override {
        // The copy is needed because the apply call corrects values in place. It also keeps the
        // title as it is, since a copy is never the terminal's own block.
        CommSettings b = block;
        return s_.term_apply_comm_settings(b);
    }
    bool write(uint8_t byte) override {
        // This writes to the line directly and not through send_bytes(), so a failure is returned
        // to the bootstrap run instead of ending in port_lost(), which would cancel the run from
        // inside its own step.
        return s_.line_.is_open() && s_.line_.write(std::string(1, static_cast<char>(byte)));
    }
    bool ask(const std::string& text) override { return s_.view_.boot_ask(text); }
    void message(const std::string& text) override { s_.view_.boot_message(text); }
    void progress(const std::string& phase, int count) override {
        if (on_progress) on_progress(phase, count);
    }
    std::function<void(const std::string&, int)> on_progress;

  private:
    TerminalSession& s_;
};

// The settings, line and view are kept as references and must outlive the session, whose
// destructor still uses the settings and the line.
TerminalSession::TerminalSession(TerminalSettings& settings, int port, std::string device,
                                 TerminalPort& line, TerminalView& view)
    : settings_(settings), index_(port), device_(std::move(device)), line_(line), view_(view) {}

TerminalSession::~TerminalSession() {
    // Settings go back to the store only after a successful start and while the line is open; a
    // refused start or a lost port leaves the stored ones as they were.
    if (started_ && line_.is_open()) settings_.term_settings_from_window(index_, ws_);
    stop_logging();
    if (line_.is_open()) {
        line_.purge();  // one purge; a vanished device does not hold the close
        line_.close();
    }
}

bool TerminalSession::start() {
    ws_ = settings_.term_settings_to_window(index_);
    if (!term_apply_comm_settings(ws_.blocks[kBlockTerminal])) {
        view_.error_box("Can't set serial port parameters");
        line_.close();
        return false;
    }
    started_ = true;
    settings_.term_mark_port_used(index_);
    return true;
}

std::string TerminalSession::title() const {
    // log_path_ keeps its text after logging stops, so log_ decides whether the title gets it.
    return term_title(index_, line_.is_open() ? &ws_.blocks[kBlockTerminal] : nullptr,
                      log_ != nullptr ? log_path_ : std::string());
}

// Corrects the caller's block in place, even when the line then refuses it. For example baud 0
// becomes 9600, byte size 9 becomes 8, and parity 5 or stop bits 3 become 0.
bool TerminalSession::term_apply_comm_settings(CommSettings& b) {
    if (!line_.is_open()) return false;
    if (b.baud == 0) b.baud = 9600;
    if (b.byte_size < 4 || b.byte_size > 8) b.byte_size = 8;
    if (b.parity > 4) b.parity = 0;
    if (b.stop_bits > 2) b.stop_bits = 0;
    if (!line_.apply(b)) {
        view_.error_box("Can't set comm state");
        return false;
    }
    // Compares addresses, not values: only the terminal's own block shows in the title.
    if (&b == &ws_.blocks[kBlockTerminal]) view_.title_changed();
    return true;
}

void TerminalSession::send_bytes(const std::string& bytes) {
    if (!line_.is_open() || bytes.empty()) return;
    if (!line_.write(bytes)) port_lost(line_.error());
}

void TerminalSession::type_enter() { send_bytes(term_key_bytes('\r', ws_.new_line)); }

// Takes at most 512 bytes a call, so a longer burst needs further calls.
bool TerminalSession::receive() {
    if (!line_.is_open()) return false;
    const std::string got = line_.read(512);
    if (got.empty()) return false;
    for (char ch : got) {
        const auto c = static_cast<uint8_t>(ch);
        // The log gets only the bytes term_logs() accepts, while the screen gets every byte.
        if (log_ && TerminalScreen::term_logs(c)) std::fputc(c, log_);
        screen_.term_put_char(c, ws_.line_feed);
    }
    screen_.take_scrolled();
    view_.repaint();
    return true;
}

// The line is closed first, so a second report of the same loss returns at the check above and
// shows nothing. Index 0 is reported as COM1.
void TerminalSession::port_lost(const std::string& why) {
    if (!line_.is_open()) return;
    line_.close();
    if (loading_) finish_load("The serial port was lost during the load: " + why);
    if (boot_) cancel_bootstrap();
    view_.output(kit::format("COM%d: the serial port was lost: %s\n", index_ + 1, why.c_str()));
    view_.title_changed();
}

std::vector<TerminalMenuItem> TerminalSession::context_menu() const {
    // During a load the stop is the only entry offered.
    if (loading_) return {{"Stop load", tcmd::kStopLoad}};
    std::vector<TerminalMenuItem> items;
    if (!last_file_.empty()) {
        char shown[64] = {};
        kit::path_shorten_display(last_file_.c_str(), shown, 30);
        items.push_back({std::string("Reload ( ") + shown + " )", tcmd::kReload});
        items.push_back({});
    }
    items.push_back({"Load New", tcmd::kLoad});
    items.push_back({});
    items.push_back(log_ ? TerminalMenuItem{"Stop Logging", tcmd::kStopLog}
                         : TerminalMenuItem{"Start Logging", tcmd::kStartLog});
    items.push_back({"Setup", tcmd::kSetup});
    items.push_back({"Bootstrap", tcmd::kBootstrap});
    return items;
}

void TerminalSession::double_click() {
    if (!last_file_.empty() && !loading_) on_command(tcmd::kReload);
}

bool TerminalSession::query_close() {
    if (loading_ && !boot_) {
        // the board learns of the stop (0x04) before its line goes away
        if (!view_.ask("A load to the target is running. Stop it and close the terminal?"))
            return false;
        on_command(tcmd::kStopLoad);
        // Gives the stop byte time to leave before the caller closes the line.
        line_.drain();
        return true;
    }
    if (loading_ || boot_) {
        view_.warn("Download in progress, can't quit now");
        return false;
    }
    return true;
}

bool TerminalSession::on_command(int id, std::intptr_t arg) {
    switch (id) {
        case tcmd::kLoad: {
            if (loading_) return true;
            std::string path;
            // A non-zero arg is the address of a zero-terminated path; with 0 the user is asked
            // for the file, and a cancelled choice loads nothing.
            if (arg != 0)
                term_load_file(reinterpret_cast<const char*>(arg));
            else if (view_.choose_load_file(path))
                term_load_file(path);
            return true;
        }
        case tcmd::kReload:
            if (!last_file_.empty() && !loading_) term_load_file(last_file_);
            return true;
        case tcmd::kSetup:
            setup();
            return true;
        case tcmd::kBackColour:
            ws_.back_col = static_cast<int>(arg);
            view_.repaint();
            return true;
        case tcmd::kRepaint:
            view_.repaint();
            return true;
        case tcmd::kClose:
            view_.close_window();
            return true;
        case tcmd::kStartLog:
            start_logging();
            return true;
        case tcmd::kStopLog:
            stop_logging();
            view_.title_changed();
            return true;
        case tcmd::kStopLoad:
            if (loading_) {
                abort_ = true;
                send_bytes(std::string(1, static_cast<char>(kStopLoadByte)));
                finish_load({});
            }
            return true;
        case tcmd::kBootstrap:
            view_.bootstrap_dialog();
            return true;
        default:
            // False tells the caller that the id is not one of the terminal's commands.
            return false;
    }
}

bool TerminalSession::term_load_file(const std::string& path) {
    if (!line_.is_open()) {
        // the file is fine: the line to the board is gone
        view_.error_box(
            kit::format("Can't load %s: the serial port COM%d (%s) is closed; close this "
                        "terminal and open it again",
                        path.c_str(), index_ + 1, device_.c_str()));
        return false;
    }
    if (!term_load_lines(path, lines_)) {
        view_.error_box(kit::format("Can't open (load): %s", path.c_str()));
        return false;
    }
    // Turns each message from expanding the load command into an error box.
    struct BoxSink final : kit::MessageSink {
        explicit BoxSink(TerminalView& v) : v_(v) {}
        void print(std::string_view text) override { v_.error_box(std::string(text)); }
        TerminalView& v_;
    } boxes(view_);
    send_bytes(term_expand_load_command(ws_.load_com, boxes));
    view_.status("Loading to target");
    loading_ = true;
    abort_ = false;
    next_line_ = 0;
    last_file_ = path;
    view_.load_started(static_cast<int>(lines_.size()));
    // The first line waits kLoadStartMs longer than the pause alone, after the load command has
    // gone out.
    view_.start_load_timer(kLoadStartMs + kLoadLinePauseMs);
    return true;
}

// One line between two pauses: the timer brings us here after the pause before the line.
void TerminalSession::load_next() {
    // A timer event that comes after the load has ended does nothing.
    if (!loading_) return;
    // With three lines, events one to three send them and the fourth finds next_line_ at 3 and
    // finishes, so the last line gets its pause too.
    if (abort_ || next_line_ >= lines_.size()) {
        finish_load({});
        return;
    }
    const std::string& line = lines_[next_line_++];
    // A failed write here ends the load with its own message and leaves the port open, unlike
    // send_bytes().
    if (!line_.write(line)) {
        finish_load("Can't write to the serial port: " + line_.error());
        return;
    }
    view_.load_progress(static_cast<int>(next_line_));
    view_.start_load_timer(2 * kLoadLinePauseMs);
}

// Common end of every load; an empty text means it completed or was stopped, and shows no box.
// loading_ is cleared before the view is called, so the view already sees the load as over.
void TerminalSession::finish_load(const std::string& failure) {
    loading_ = false;
    view_.stop_load_timer();
    view_.load_finished();
    view_.status({});
    if (!failure.empty()) view_.error_box(failure);
}

void TerminalSession::setup() {
    SetupSerialRecord rec;
    rec.caption = "Terminal Preferences";
    rec.block = ws_.blocks[kBlockTerminal];
    rec.terminal_part = true;
    // Copies only the TerminalLook part of the window's settings.
    rec.look = ws_;
    rec.device = device_;
    const bool ok = view_.setup_dialog(rec);
    // the colour buttons change the window at once, whatever the answer
    ws_.back_col = rec.look.back_col;
    ws_.text_col = rec.look.text_col;
    if (ok) {
        // The cast assigns the look alone and leaves the three comm blocks untouched.
        static_cast<TerminalLook&>(ws_) = rec.look;
        ws_.blocks[kBlockTerminal] = rec.block;
        if (!term_apply_comm_settings(ws_.blocks[kBlockTerminal]))
            view_.error_box("Can't set serial port parameters");
        settings_.term_settings_from_window(index_, ws_);
        if (!rec.device.empty() && rec.device != device_)
            view_.output(kit::format("COM%d now opens %s; close and open the terminal to use it\n",
                                     index_ + 1, rec.device.c_str()));
        // device_ still names the device this session was opened on; the new choice is only passed
        // on to the view.
        if (rec.device != device_) view_.device_changed(index_, rec.device);
    }
    view_.repaint();
}

void TerminalSession::start_logging() {
    if (log_) return;
    // beside the user's files, not in the program's folder
    log_path_ = view_.user_folder() + "/logfile.log";
    // never over the file this terminal loads or a file an editor window holds
    std::string held = view_.open_elsewhere(log_path_);
    // Compares the files and not just the path texts. Both checks must come before the open,
    // because O_TRUNC empties an existing file.
    if (held.empty() && !last_file_.empty() && kit::same_file(log_path_, last_file_))
        held = last_file_;
    if (!held.empty()) {
        view_.error_box("Cannot create logfile '" + log_path_ + "': it is '" + held +
                        "', which is in use");
        return;
    }
    // a FIFO without a reader fails at once instead of holding the window
    const int fd =
        ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        log_ = ::fdopen(fd, "wb");
        // A failed fdopen() does not take over the descriptor, so it is closed here; after success
        // fclose() closes it.
        if (!log_) ::close(fd);
    }
    if (!log_) view_.error_box("Cannot create logfile '" + log_path_ + "'");
    view_.title_changed();
}

void TerminalSession::stop_logging() {
    if (log_) std::fclose(log_);
    // Cleared so that a repeated stop, as from the destructor, does not close the file twice.
    log_ = nullptr;
}

void TerminalSession::start_bootstrap(const BootstrapOptions& options,
                                      std::function<void(int)> done,
                                      std::function<void(const std::string&, int)> progress) {
    // A running bootstrap uses link_, so it must not be replaced before that run has ended.
    if (boot_ || loading_) return;
    link_ = std::make_unique<Link>(*this);
    link_->on_progress = std::move(progress);
    boot_done_ = std::move(done);
    boot_ = std::make_unique<BootstrapRun>(options, ws_, *link_);
    // The first step comes from the timer, not from inside this call.
    view_.start_boot_timer(0);
}

void TerminalSession::boot_next() {
    if (!boot_) return;
    // step() gives the milliseconds to wait before the next step, or a negative number when the
    // run is over.
    const int wait = boot_->step();
    if (wait >= 0) {
        view_.start_boot_timer(wait);
        return;
    }
    const int r = boot_->result();
    // The result is read before the run is destroyed, and the run is gone before the callback,
    // which therefore finds bootstrapping() false.
    boot_.reset();
    if (boot_done_) boot_done_(r);
}

void TerminalSession::cancel_bootstrap() {
    // Only asks the run to stop; boot_ stays set, and query_close() keeps refusing, until
    // boot_next() sees the run end.
    if (boot_) boot_->cancel();
}

}  // namespace ide

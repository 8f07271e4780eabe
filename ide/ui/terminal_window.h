// The serial terminal: an MDI child that owns one port, shows what arrives on an 80 x 25
// character screen, sends the keys typed, logs to "logfile.log", loads S-record files into the
// board's monitor and bootstraps a board. All port traffic stays on the window's thread; loads
// and bootstraps are paced by timers, so the window keeps working while they run.
#pragma once

#include <QDialog>
#include <QSerialPort>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/term_load.h"
#include "ide/term_screen.h"
#include "ide/term_settings.h"
#include "ide/ui/child.h"
#include "platform/dialogs.h"

class QProgressDialog;
class QLabel;
class QLineEdit;
class QButtonGroup;
class QCheckBox;
class QPushButton;

namespace ide {

class IdeFrame;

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

// The SETUPSERIAL dialog over a record; OK writes the controls back into it.
class SetupSerialDialog : public QDialog {
    Q_OBJECT
  public:
    SetupSerialDialog(SetupSerialRecord& record, QWidget* parent = nullptr);
    void accept() override;
    static const int kBauds[15];

    // What this system does instead of the settings shown that it has no mode for.
    QLabel* limits() const { return limits_; }

  private:
    void show_block(const CommSettings& b);
    // The block as the controls show it now.
    CommSettings shown_block() const;
    void show_limits();
    SetupSerialRecord& rec_;
    SetupSerialRecord copy_;
    QButtonGroup *baud_, *bits_, *stop_, *parity_, *dtr_, *rts_, *enter_, *recv_;
    QCheckBox *xon_out_, *xon_in_, *cts_, *dsr_;
    QLineEdit *load_com_, *device_;
    QLabel* limits_;
};

class TerminalWindow : public QWidget, public IdeChild {
    Q_OBJECT
  public:
    // Opens the port of `port` (0-9) through `device`; check is_open() after construction.
    TerminalWindow(IdeFrame& frame, TerminalSettings& settings, int port, const std::string& device,
                   QWidget* parent = nullptr);
    ~TerminalWindow() override;

    bool is_open() const { return port_.isOpen(); }
    const std::string& open_error() const { return open_error_; }
    bool on_command(int id, std::intptr_t arg = 0) override;
    ChildKind kind() const override { return ChildKind::Terminal; }
    bool query_close() override;
    // 80 columns by 25 rows of the screen font
    QSize sizeHint() const override { return QSize(80 * char_w_, 25 * line_h_); }

    const TerminalScreen& screen() const { return screen_; }
    std::string title() const;
    bool loading() const { return loading_; }
    // Where Start Logging writes: logfile.log in the user's folder.
    const std::string& log_path() const { return log_path_; }
    int port_index() const { return index_; }
    // Load progress: lines sent and lines in all.
    int lines_sent() const { return static_cast<int>(next_line_); }
    int lines_total() const { return static_cast<int>(lines_.size()); }

    // Dialogs the commands open; tests replace them.
    std::function<bool(SetupSerialRecord&)> setup_dialog;
    std::function<void(TerminalWindow&)> bootstrap_dialog;
    // Told when Setup names another device for the port.
    std::function<void(int port, const std::string& device)> on_device_changed;
    plat::Dialogs& dialogs();

    // The bootstrap as the BOOTSTRAPPER dialog runs it.
    BootstrapOptions bootstrap_options;
    void start_bootstrap(std::function<void(int result)> done,
                         std::function<void(const std::string&, int)> progress);
    void cancel_bootstrap();
    bool bootstrapping() const { return static_cast<bool>(boot_); }
    TerminalWindowSettings& window_settings() { return ws_; }

    bool term_apply_comm_settings(CommSettings& block);
    void send_bytes(const std::string& bytes);

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    // The window's close button asks as the frame's Close does.
    void closeEvent(QCloseEvent* e) override;
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

  private:
    void receive();
    bool term_load_file(const std::string& path);
    void load_next();
    void finish_load(const std::string& failure);
    void port_lost(const std::string& why);
    void setup();
    void start_logging();
    void stop_logging();
    void update_title();
    void error_box(const std::string& text);

    IdeFrame& frame_;
    TerminalSettings& settings_;
    int index_;
    std::string device_;
    QSerialPort port_;
    std::string open_error_;
    TerminalWindowSettings ws_;
    TerminalScreen screen_;
    QTimer receive_timer_;
    FILE* log_ = nullptr;
    std::string log_path_;
    bool confirmed_ = false;
    int char_w_ = 8, line_h_ = 16;

    // load
    bool loading_ = false;
    std::vector<std::string> lines_;
    size_t next_line_ = 0;
    bool abort_ = false;
    std::string last_file_;
    QTimer load_timer_;
    QProgressDialog* progress_ = nullptr;

    // bootstrap
    class Link;
    std::unique_ptr<Link> link_;
    std::unique_ptr<BootstrapRun> boot_;
    QTimer boot_timer_;
    std::function<void(int)> boot_done_;
};

// BOOTSTRAPPER: the options of a terminal's bootstrap, and its run with progress.
class BootstrapDialog : public QDialog {
    Q_OBJECT
  public:
    explicit BootstrapDialog(TerminalWindow& term, QWidget* parent = nullptr);
    QLabel* result_label() const { return result_; }
    void run();  // OK

  private:
    void store();
    void show_options();
    TerminalWindow& term_;
    QLineEdit *boot_, *app_, *other_, *offset_, *delay_;
    QButtonGroup* size_;
    QCheckBox *load_app_, *leading_ff_;
    QLabel *result_, *count_, *count_label_;
    QPushButton *ok_, *ret_;
};

}  // namespace ide

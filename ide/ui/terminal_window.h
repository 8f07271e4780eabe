// The serial terminal's window: an MDI child over a TerminalSession. It owns the Qt serial port,
// draws the session's 80 x 25 screen, forwards keys, the context menu and closing to the
// session and runs the timers that pace its loads and bootstraps on the window's thread.
#pragma once

#include <QDialog>
#include <QSerialPort>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/terminal_session.h"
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
    bool on_command(int id, std::intptr_t arg = 0) override { return session_.on_command(id, arg); }
    ChildKind kind() const override { return ChildKind::Terminal; }
    bool query_close() override { return session_.query_close(); }
    // 80 columns by 25 rows of the screen font
    QSize sizeHint() const override { return QSize(80 * char_w_, 25 * line_h_); }

    const TerminalScreen& screen() const { return session_.screen(); }
    std::string title() const { return session_.title(); }
    bool loading() const { return session_.loading(); }
    // Where Start Logging writes: logfile.log in the user's folder.
    const std::string& log_path() const { return session_.log_path(); }
    int port_index() const { return session_.port_index(); }
    const std::string& device() const { return session_.device(); }
    // Load progress: lines sent and lines in all.
    int lines_sent() const { return session_.lines_sent(); }
    int lines_total() const { return session_.lines_total(); }

    // Dialogs the commands open; tests replace them.
    std::function<bool(SetupSerialRecord&)> setup_dialog;
    std::function<void(TerminalWindow&)> bootstrap_dialog;
    // Told when Setup names another device for the port.
    std::function<void(int port, const std::string& device)> on_device_changed;
    plat::Dialogs& dialogs();

    // The bootstrap as the BOOTSTRAPPER dialog runs it.
    BootstrapOptions bootstrap_options;
    void start_bootstrap(std::function<void(int result)> done,
                         std::function<void(const std::string&, int)> progress) {
        session_.start_bootstrap(bootstrap_options, std::move(done), std::move(progress));
    }
    void cancel_bootstrap() { session_.cancel_bootstrap(); }
    bool bootstrapping() const { return session_.bootstrapping(); }
    TerminalWindowSettings& window_settings() { return session_.window_settings(); }

    bool term_apply_comm_settings(CommSettings& block) {
        return session_.term_apply_comm_settings(block);
    }
    void send_bytes(const std::string& bytes) { session_.send_bytes(bytes); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent*) override { session_.double_click(); }
    // The window's close button asks as the frame's Close does.
    void closeEvent(QCloseEvent* e) override;
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

  private:
    class Line;
    class Bridge;
    void error_box(const std::string& text);

    IdeFrame& frame_;
    QSerialPort port_;
    std::string open_error_;
    int char_w_ = 8, line_h_ = 16;
    QTimer receive_timer_, load_timer_, boot_timer_;
    QProgressDialog* progress_ = nullptr;
    std::unique_ptr<Line> line_;
    std::unique_ptr<Bridge> bridge_;
    TerminalSession session_;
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

#include "ide/ui/terminal_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ide/ui/frame.h"
#include "util/path.h"
#include "util/txt.h"

namespace ide {

namespace {

QColor from_colorref(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
int to_colorref(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

QFont terminal_font() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    return f;
}

// A radio group in a box; the button ids are the values.
QButtonGroup* radio_group(QWidget* owner, QGroupBox* box, const std::vector<const char*>& texts,
                          const std::vector<int>& values, int columns = 1) {
    auto* group = new QButtonGroup(owner);
    auto* grid = new QGridLayout(box);
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], box);
        group->addButton(b, values[i]);
        grid->addWidget(b, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    return group;
}

void check(QButtonGroup* g, int id) {
    if (QAbstractButton* b = g->button(id)) b->setChecked(true);
}

}  // namespace

// ---- SETUPSERIAL ----

const int SetupSerialDialog::kBauds[15] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                           19200, 38400, 56000, 57600, 115200, 128000, 256000};

SetupSerialDialog::SetupSerialDialog(SetupSerialRecord& record, QWidget* parent)
    : QDialog(parent), rec_(record), copy_(record) {
    setObjectName("SETUPSERIAL");
    setWindowTitle(QString::fromStdString(record.caption));
    auto* top = new QGridLayout(this);

    auto* baud_box = new QGroupBox("Baud rate", this);
    std::vector<const char*> baud_texts;
    std::vector<int> baud_ids;
    static std::vector<std::string> names;
    names.clear();
    for (int b : kBauds) names.push_back(std::to_string(b));
    for (size_t i = 0; i < names.size(); ++i) {
        baud_texts.push_back(names[i].c_str());
        baud_ids.push_back(kBauds[i]);
    }
    baud_ = radio_group(this, baud_box, baud_texts, baud_ids, 3);
    top->addWidget(baud_box, 0, 0, 1, 2);

    auto* bits_box = new QGroupBox("Bits/Byte", this);
    bits_ = radio_group(this, bits_box, {"4", "5", "6", "7", "8"}, {4, 5, 6, 7, 8}, 5);
    top->addWidget(bits_box, 1, 0);
    auto* stop_box = new QGroupBox("Stop bits", this);
    stop_ = radio_group(this, stop_box, {"1", "1,5", "2"}, {0, 1, 2}, 3);
    top->addWidget(stop_box, 1, 1);
    auto* parity_box = new QGroupBox("Parity", this);
    parity_ =
        radio_group(this, parity_box, {"No", "Odd", "Even", "Mark", "Space"}, {0, 1, 2, 3, 4}, 5);
    top->addWidget(parity_box, 2, 0, 1, 2);
    auto* dtr_box = new QGroupBox("DTR", this);
    dtr_ = radio_group(this, dtr_box, {"Enable", "Disable", "Handshake"}, {1, 0, 2}, 3);
    top->addWidget(dtr_box, 3, 0);
    auto* rts_box = new QGroupBox("RTS", this);
    rts_ =
        radio_group(this, rts_box, {"Enable", "Disable", "Handshake", "Toggle"}, {1, 0, 2, 3}, 2);
    top->addWidget(rts_box, 3, 1);

    auto* flow = new QGroupBox("Flow control", this);
    auto* fl = new QGridLayout(flow);
    fl->addWidget(new QLabel("Xon/Xoff:", flow), 0, 0);
    fl->addWidget(xon_out_ = new QCheckBox("Transmit", flow), 0, 1);
    fl->addWidget(xon_in_ = new QCheckBox("Receive", flow), 0, 2);
    fl->addWidget(cts_ = new QCheckBox("Enable CTS", flow), 1, 1);
    fl->addWidget(dsr_ = new QCheckBox("Enable DSR", flow), 1, 2);
    limits_ = new QLabel(flow);
    limits_->setObjectName("limits");
    limits_->setWordWrap(true);
    fl->addWidget(limits_, 2, 0, 1, 3);
    top->addWidget(flow, 4, 0, 1, 2);
    for (QButtonGroup* g : {dtr_, rts_})
        connect(g, &QButtonGroup::idClicked, this, [this] { show_limits(); });
    for (QCheckBox* c : {xon_out_, xon_in_, cts_, dsr_})
        connect(c, &QCheckBox::toggled, this, [this] { show_limits(); });

    auto* term_box = new QGroupBox("Terminal", this);
    auto* tl = new QGridLayout(term_box);
    auto* enter_box = new QGroupBox(term_box);
    enter_ = radio_group(this, enter_box, {"<Enter> -> NL/CR", "<Enter> -> NL", "<Enter> -> CR"},
                         {0, 1, 2});
    auto* recv_box = new QGroupBox(term_box);
    recv_ = radio_group(this, recv_box, {"NL/CR -> Linefeed", "NL -> Linefeed", "CR -> Linefeed"},
                        {0, 1, 2});
    tl->addWidget(enter_box, 0, 0);
    tl->addWidget(recv_box, 0, 1);
    tl->addWidget(new QLabel("Load command:", term_box), 1, 0);
    tl->addWidget(load_com_ = new QLineEdit(term_box), 1, 1);
    load_com_->setMaxLength(static_cast<int>(kLoadComMax));
    auto* text_col = new QPushButton("&Text Color", term_box);
    auto* back_col = new QPushButton("&Background Color", term_box);
    tl->addWidget(text_col, 2, 0);
    tl->addWidget(back_col, 2, 1);
    tl->addWidget(new QLabel("Device:", term_box), 3, 0);
    tl->addWidget(device_ = new QLineEdit(term_box), 3, 1);
    device_->setToolTip("The serial device this COM port opens, e.g. /dev/ttyUSB0");
    term_box->setEnabled(record.terminal_part);
    top->addWidget(term_box, 5, 0, 1, 2);

    auto pick = [this](int* colour) {
        static QColor custom[16];
        QColorDialog d(QColor(0x80, 0x80, 0x80), this);
        for (int i = 0; i < 16; ++i)
            if (custom[i].isValid()) QColorDialog::setCustomColor(i, custom[i]);
        if (d.exec() == QDialog::Accepted) *colour = to_colorref(d.selectedColor());
        for (int i = 0; i < 16; ++i) custom[i] = QColorDialog::customColor(i);
    };
    connect(text_col, &QPushButton::clicked, this, [this, pick] { pick(&rec_.look.text_col); });
    connect(back_col, &QPushButton::clicked, this, [this, pick] { pick(&rec_.look.back_col); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* defaults = buttons->addButton("&Defaults", QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, [this] { show_block(copy_.block); });
    top->addWidget(buttons, 6, 0, 1, 2);
    show_block(rec_.block);
}

// Shows a block; values that no control stands for are corrected in the record as shown.
void SetupSerialDialog::show_block(const CommSettings& in) {
    CommSettings& b = rec_.block;
    b = in;
    if (!baud_->button(b.baud)) b.baud = 9600;
    check(baud_, b.baud);
    if (b.byte_size < 4 || b.byte_size > 8) b.byte_size = 8;
    check(bits_, b.byte_size);
    if (b.stop_bits > 2) b.stop_bits = 0;  // shown as "2", stored as one stop bit
    check(stop_, in.stop_bits > 2 ? 2 : b.stop_bits);
    if (b.parity > 4) b.parity = 0;
    check(parity_, b.parity);
    if (b.dtr_mode() == 3) b.line_modes &= ~3;
    check(dtr_, b.dtr_mode());
    check(rts_, b.rts_mode());
    xon_out_->setChecked(b.handshake & kXonXoffOut);
    xon_in_->setChecked(b.handshake & kXonXoffIn);
    cts_->setChecked(b.handshake & kHandshakeCts);
    dsr_->setChecked(b.handshake & kHandshakeDsr);
    if (rec_.terminal_part) {
        if (rec_.look.new_line < 0 || rec_.look.new_line > 2) rec_.look.new_line = 0;
        if (rec_.look.line_feed < 0 || rec_.look.line_feed > 2) rec_.look.line_feed = 0;
        check(enter_, rec_.look.new_line);
        check(recv_, rec_.look.line_feed);
        load_com_->setText(QString::fromStdString(rec_.look.load_com));
        device_->setText(QString::fromStdString(rec_.device));
    }
    show_limits();
}

void SetupSerialDialog::show_limits() {
    QString text;
    for (const std::string& l : term_linux_limits(shown_block()))
        text += (text.isEmpty() ? "On this system: " : " ") + QString::fromStdString(l);
    limits_->setText(text);
}

CommSettings SetupSerialDialog::shown_block() const {
    CommSettings b = rec_.block;
    auto take = [](QButtonGroup* g, auto& field) {
        if (g->checkedId() != -1)
            field = static_cast<std::decay_t<decltype(field)>>(g->checkedId());
    };
    take(baud_, b.baud);
    take(bits_, b.byte_size);
    take(stop_, b.stop_bits);
    take(parity_, b.parity);
    if (dtr_->checkedId() != -1) b.line_modes = (b.line_modes & ~3) | dtr_->checkedId();
    if (rts_->checkedId() != -1) b.line_modes = (b.line_modes & ~0xC) | rts_->checkedId() << 2;
    b.handshake = (xon_out_->isChecked() ? kXonXoffOut : 0) |
                  (xon_in_->isChecked() ? kXonXoffIn : 0) |
                  (cts_->isChecked() ? kHandshakeCts : 0) | (dsr_->isChecked() ? kHandshakeDsr : 0);
    return b;
}

void SetupSerialDialog::accept() {
    rec_.block = shown_block();
    auto take = [](QButtonGroup* g, auto& field) {
        if (g->checkedId() != -1)
            field = static_cast<std::decay_t<decltype(field)>>(g->checkedId());
    };
    if (rec_.terminal_part) {
        take(enter_, rec_.look.new_line);
        take(recv_, rec_.look.line_feed);
        rec_.look.load_com = load_com_->text().toStdString().substr(0, kLoadComMax);
        rec_.device = device_->text().trimmed().toStdString();
    }
    QDialog::accept();
}

// ---- the bootstrap's port and questions ----

class TerminalWindow::Link final : public BootstrapLink {
  public:
    explicit Link(TerminalWindow& t) : t_(t) {}
    bool apply(const CommSettings& block) override {
        CommSettings b = block;
        return t_.term_apply_comm_settings(b);
    }
    bool write(uint8_t byte) override {
        if (!t_.port_.isOpen()) return false;
        const char c = static_cast<char>(byte);
        if (t_.port_.write(&c, 1) != 1) return false;
        t_.port_.flush();
        return true;
    }
    bool ask(const std::string& text) override {
        return t_.frame_.dialogs().message_box("Bootstrapper", text, plat::BoxIcon::Warning,
                                               plat::BoxButtons::YesNo) == plat::kAnswerYes;
    }
    void message(const std::string& text) override {
        t_.frame_.dialogs().message_box("Bootstrapper", text, plat::BoxIcon::Info,
                                        plat::BoxButtons::Ok);
    }
    void progress(const std::string& phase, int count) override {
        if (on_progress) on_progress(phase, count);
    }
    std::function<void(const std::string&, int)> on_progress;

  private:
    TerminalWindow& t_;
};

// ---- the terminal window ----

TerminalWindow::TerminalWindow(IdeFrame& frame, TerminalSettings& settings, int port,
                               const std::string& device, QWidget* parent)
    : QWidget(parent), frame_(frame), settings_(settings), index_(port), device_(device) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setFont(terminal_font());
    QFontMetrics fm(font());
    char_w_ = std::max(1, fm.averageCharWidth());
    line_h_ = std::max(1, fm.height() + fm.leading());
    if (device_.empty()) {
        open_error_ = kit::format("COM%d: no serial device is set for this port", port + 1);
        return;
    }
    port_.setPortName(QString::fromStdString(device_));
    if (!port_.open(QIODevice::ReadWrite)) {
        open_error_ = kit::format("COM%d (%s): %s", port + 1, device_.c_str(),
                                  port_.errorString().toStdString().c_str());
        return;
    }
    ws_ = settings_.term_settings_to_window(port);
    if (!term_apply_comm_settings(ws_.blocks[kBlockTerminal])) {
        error_box("Can't set serial port parameters");
        port_.close();
        open_error_ = "Can't set serial port parameters";
        return;
    }
    settings_.term_mark_port_used(port);
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError || e == QSerialPort::PermissionError)
            port_lost(port_.errorString().toStdString());
    });
    connect(&receive_timer_, &QTimer::timeout, this, [this] { receive(); });
    receive_timer_.start(100);
    load_timer_.setSingleShot(true);
    connect(&load_timer_, &QTimer::timeout, this, [this] { load_next(); });
    boot_timer_.setSingleShot(true);
    connect(&boot_timer_, &QTimer::timeout, this, [this] {
        if (!boot_) return;
        const int wait = boot_->step();
        if (wait >= 0) {
            boot_timer_.start(wait);
            return;
        }
        const int r = boot_->result();
        boot_.reset();
        if (boot_done_) boot_done_(r);
    });
    resize(80 * char_w_, 25 * line_h_);
    update_title();
}

TerminalWindow::~TerminalWindow() {
    if (port_.isOpen()) settings_.term_settings_from_window(index_, ws_);
    stop_logging();
    if (port_.isOpen()) {
        port_.clear();  // one purge; a vanished device does not hold the close
        port_.close();
    }
}

plat::Dialogs& TerminalWindow::dialogs() { return frame_.dialogs(); }

std::string TerminalWindow::title() const {
    return term_title(index_, is_open() ? &ws_.blocks[kBlockTerminal] : nullptr, log_ != nullptr);
}

void TerminalWindow::update_title() { setWindowTitle(QString::fromStdString(title())); }

void TerminalWindow::error_box(const std::string& text) {
    frame_.dialogs().message_box(frame_.profile().title, text, plat::BoxIcon::Error,
                                 plat::BoxButtons::Ok);
}

bool TerminalWindow::term_apply_comm_settings(CommSettings& b) {
    if (!port_.isOpen()) return false;
    port_.clear();
    if (b.baud == 0) b.baud = 9600;
    if (b.byte_size < 4 || b.byte_size > 8) b.byte_size = 8;
    if (b.parity > 4) b.parity = 0;
    if (b.stop_bits > 2) b.stop_bits = 0;
    static const QSerialPort::Parity kParity[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                  QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                  QSerialPort::SpaceParity};
    static const QSerialPort::StopBits kStop[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                  QSerialPort::TwoStop};
    bool ok = port_.setBaudRate(b.baud) &&
              port_.setDataBits(static_cast<QSerialPort::DataBits>(b.byte_size)) &&
              port_.setParity(kParity[b.parity]) && port_.setStopBits(kStop[b.stop_bits]);
    // Xon/Xoff takes the usual characters (^Q, ^S) of the serial driver
    const QSerialPort::FlowControl flow =
        (b.handshake & (kXonXoffOut | kXonXoffIn)) ? QSerialPort::SoftwareControl
        : (b.handshake & kHandshakeCts)            ? QSerialPort::HardwareControl
                                                   : QSerialPort::NoFlowControl;
    ok = ok && port_.setFlowControl(flow);
    if (!ok) {
        error_box("Can't set comm state");
        return false;
    }
    port_.setDataTerminalReady(b.dtr_mode() != 0);
    if (flow != QSerialPort::HardwareControl) port_.setRequestToSend(b.rts_mode() != 0);
    if (&b == &ws_.blocks[kBlockTerminal]) update_title();
    return true;
}

void TerminalWindow::send_bytes(const std::string& bytes) {
    if (!port_.isOpen() || bytes.empty()) return;
    if (port_.write(bytes.data(), static_cast<qint64>(bytes.size())) < 0) {
        port_lost(port_.errorString().toStdString());
        return;
    }
    port_.flush();
}

void TerminalWindow::receive() {
    if (!port_.isOpen()) return;
    const QByteArray got = port_.read(512);
    if (got.isEmpty()) return;
    for (char ch : got) {
        const auto c = static_cast<uint8_t>(ch);
        if (log_ && TerminalScreen::term_logs(c)) std::fputc(c, log_);
        screen_.term_put_char(c, ws_.line_feed);
    }
    screen_.take_scrolled();
    update();
}

void TerminalWindow::port_lost(const std::string& why) {
    if (!port_.isOpen()) return;
    receive_timer_.stop();
    port_.close();
    if (loading_) finish_load("The serial port was lost during the load: " + why);
    if (boot_) cancel_bootstrap();
    frame_.output_sink().print_message(
        kit::format("COM%d: the serial port was lost: %s\n", index_ + 1, why.c_str()));
    update_title();
}

void TerminalWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), from_colorref(ws_.back_col));
    p.setPen(from_colorref(ws_.text_col));
    p.setFont(font());
    QFontMetrics fm(font());
    for (int r = 0; r < screen_.rows(); ++r)
        p.drawText(0, r * line_h_ + fm.ascent(), QString::fromLatin1(screen_.row_text(r).c_str()));
    if (hasFocus()) {
        const int col = std::min(screen_.cursor_col(), screen_.cols() - 1);
        p.fillRect(col * char_w_, screen_.cursor_line() * line_h_ + line_h_ - 2, char_w_, 2,
                   from_colorref(ws_.text_col));
    }
}

void TerminalWindow::keyPressEvent(QKeyEvent* e) {
    if (loading_ || !port_.isOpen()) return QWidget::keyPressEvent(e);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        send_bytes(term_key_bytes('\r', ws_.new_line));
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        send_bytes("\b");
        return;
    }
    const QByteArray text = e->text().toLatin1();
    if (text.isEmpty()) return QWidget::keyPressEvent(e);
    send_bytes(text.toStdString());
}

void TerminalWindow::resizeEvent(QResizeEvent*) {
    if (!screen_.resize(std::max(1, width() / char_w_), std::max(1, height() / line_h_)))
        error_box("Not Enough Memory, operation aborted");
    update();
}

void TerminalWindow::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    auto item = [&](const QString& text, int id) {
        connect(menu.addAction(text), &QAction::triggered, this, [this, id] { on_command(id); });
    };
    if (loading_) {
        item("Stop load", tcmd::kStopLoad);
    } else {
        if (!last_file_.empty()) {
            char shown[64] = {};
            kit::path_shorten_display(last_file_.c_str(), shown, 30);
            item(QString("Reload ( %1 )").arg(shown), tcmd::kReload);
            menu.addSeparator();
        }
        item("Load New", tcmd::kLoad);
        menu.addSeparator();
        item(log_ ? "Stop Logging" : "Start Logging", log_ ? tcmd::kStopLog : tcmd::kStartLog);
        item("Setup", tcmd::kSetup);
        item("Bootstrap", tcmd::kBootstrap);
    }
    menu.exec(e->globalPos());
}

void TerminalWindow::closeEvent(QCloseEvent* e) {
    if (query_close())
        e->accept();
    else
        e->ignore();
}

void TerminalWindow::mouseDoubleClickEvent(QMouseEvent*) {
    if (!last_file_.empty() && !loading_) on_command(tcmd::kReload);
}

bool TerminalWindow::query_close() {
    if (loading_ && !boot_) {
        // the board learns of the stop (0x04) before its line goes away
        if (frame_.dialogs().message_box(frame_.profile().title,
                                         "A load to the target is running. Stop it and close "
                                         "the terminal?",
                                         plat::BoxIcon::Question,
                                         plat::BoxButtons::YesNo) != plat::kAnswerYes)
            return false;
        on_command(tcmd::kStopLoad);
        port_.waitForBytesWritten(200);
        return true;
    }
    if (loading_ || boot_) {
        frame_.dialogs().message_box(frame_.profile().title, "Download in progress, can't quit now",
                                     plat::BoxIcon::Warning, plat::BoxButtons::Ok);
        return false;
    }
    return true;
}

bool TerminalWindow::on_command(int id, std::intptr_t arg) {
    switch (id) {
        case tcmd::kLoad: {
            if (loading_) return true;
            if (arg != 0) {
                term_load_file(reinterpret_cast<const char*>(arg));
            } else if (frame_.ide_choose_load_file()) {
                term_load_file(frame_.paths().load_file);
            }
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
            update();
            return true;
        case tcmd::kRepaint:
            update();
            return true;
        case tcmd::kClose:
            frame_.close_child(this);
            return true;
        case tcmd::kStartLog:
            start_logging();
            return true;
        case tcmd::kStopLog:
            stop_logging();
            update_title();
            return true;
        case tcmd::kStopLoad:
            if (loading_) {
                abort_ = true;
                const char eot = static_cast<char>(kStopLoadByte);
                send_bytes(std::string(1, eot));
                finish_load({});
            }
            return true;
        case tcmd::kBootstrap:
            if (bootstrap_dialog) {
                bootstrap_dialog(*this);
            } else {
                BootstrapDialog d(*this, this);
                d.exec();
            }
            return true;
        default:
            return false;
    }
}

bool TerminalWindow::term_load_file(const std::string& path) {
    if (!port_.isOpen()) {
        // the file is fine: the line to the board is gone
        error_box(
            kit::format("Can't load %s: the serial port COM%d (%s) is closed; close this "
                        "terminal and open it again",
                        path.c_str(), index_ + 1, device_.c_str()));
        return false;
    }
    if (!term_load_lines(path, lines_)) {
        error_box(kit::format("Can't open (load): %s", path.c_str()));
        return false;
    }
    struct BoxSink final : kit::MessageSink {
        explicit BoxSink(TerminalWindow& t) : t_(t) {}
        void print(std::string_view text) override { t_.error_box(std::string(text)); }
        TerminalWindow& t_;
    } boxes(*this);
    send_bytes(term_expand_load_command(ws_.load_com, boxes));
    frame_.ide_status_text("Loading to target");
    loading_ = true;
    abort_ = false;
    next_line_ = 0;
    last_file_ = path;
    progress_ = new QProgressDialog("Loading to target", "Stop load", 0,
                                    static_cast<int>(lines_.size()), this);
    progress_->setWindowTitle(QString::fromStdString(title()));
    progress_->setMinimumDuration(500);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    connect(progress_, &QProgressDialog::canceled, this, [this] { on_command(tcmd::kStopLoad); });
    load_timer_.start(kLoadStartMs + kLoadLinePauseMs);
    return true;
}

// One line between two pauses: the timer brings us here after the pause before the line.
void TerminalWindow::load_next() {
    if (!loading_) return;
    if (abort_ || next_line_ >= lines_.size()) {
        finish_load({});
        return;
    }
    const std::string& line = lines_[next_line_++];
    if (port_.write(line.data(), static_cast<qint64>(line.size())) < 0) {
        finish_load("Can't write to the serial port: " + port_.errorString().toStdString());
        return;
    }
    port_.flush();
    if (progress_) progress_->setValue(static_cast<int>(next_line_));
    load_timer_.start(2 * kLoadLinePauseMs);
}

void TerminalWindow::finish_load(const std::string& failure) {
    loading_ = false;
    load_timer_.stop();
    if (progress_) {
        progress_->disconnect(this);
        progress_->deleteLater();
        progress_ = nullptr;
    }
    frame_.ide_status_ready();
    if (!failure.empty()) error_box(failure);
}

void TerminalWindow::setup() {
    SetupSerialRecord rec;
    rec.caption = "Terminal Preferences";
    rec.block = ws_.blocks[kBlockTerminal];
    rec.terminal_part = true;
    rec.look = ws_;
    rec.device = device_;
    bool ok;
    if (setup_dialog) {
        ok = setup_dialog(rec);
    } else {
        SetupSerialDialog d(rec, this);
        ok = d.exec() == QDialog::Accepted;
    }
    // the colour buttons change the window at once, whatever the answer
    ws_.back_col = rec.look.back_col;
    ws_.text_col = rec.look.text_col;
    if (ok) {
        confirmed_ = true;
        static_cast<TerminalLook&>(ws_) = rec.look;
        ws_.blocks[kBlockTerminal] = rec.block;
        if (!term_apply_comm_settings(ws_.blocks[kBlockTerminal]))
            error_box("Can't set serial port parameters");
        settings_.term_settings_from_window(index_, ws_);
        if (!rec.device.empty() && rec.device != device_)
            frame_.output_sink().print_message(
                kit::format("COM%d now opens %s; close and open the terminal to use it\n",
                            index_ + 1, rec.device.c_str()));
        if (rec.device != device_ && on_device_changed) on_device_changed(index_, rec.device);
    }
    update();
}

void TerminalWindow::start_logging() {
    if (log_) return;
    // beside the user's files, not in the program's folder
    log_path_ = frame_.user_folder() + "/logfile.log";
    log_ = std::fopen(log_path_.c_str(), "wb");
    if (!log_) error_box("Cannot create logfile '" + log_path_ + "'");
    update_title();
}

void TerminalWindow::stop_logging() {
    if (log_) std::fclose(log_);
    log_ = nullptr;
}

void TerminalWindow::start_bootstrap(std::function<void(int)> done,
                                     std::function<void(const std::string&, int)> progress) {
    if (boot_ || loading_) return;
    link_ = std::make_unique<Link>(*this);
    link_->on_progress = std::move(progress);
    boot_done_ = std::move(done);
    boot_ = std::make_unique<BootstrapRun>(bootstrap_options, ws_, *link_);
    boot_timer_.start(0);
}

void TerminalWindow::cancel_bootstrap() {
    if (boot_) boot_->cancel();
}

// ---- BOOTSTRAPPER ----

BootstrapDialog::BootstrapDialog(TerminalWindow& term, QWidget* parent)
    : QDialog(parent), term_(term) {
    setObjectName("BOOTSTRAPPER");
    setWindowTitle("Bootstrap");
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Bootstrap file:", this), 0, 0);
    g->addWidget(boot_ = new QLineEdit(this), 0, 1);
    auto* browse1 = new QPushButton("Browse", this);
    auto* options1 = new QPushButton("Options", this);
    g->addWidget(browse1, 0, 2);
    g->addWidget(options1, 0, 3);
    load_app_ = new QCheckBox("Load 'Application'", this);
    g->addWidget(load_app_, 1, 0);
    g->addWidget(app_ = new QLineEdit(this), 1, 1);
    auto* browse2 = new QPushButton("Browse", this);
    auto* options2 = new QPushButton("Options", this);
    g->addWidget(browse2, 1, 2);
    g->addWidget(options2, 1, 3);

    auto* size_box = new QGroupBox("Size", this);
    auto* sl = new QHBoxLayout(size_box);
    size_ = new QButtonGroup(this);
    int id = 0;
    for (const char* t : {"192", "256", "File size", "Other"}) {
        auto* b = new QRadioButton(t, size_box);
        size_->addButton(b, id++);
        sl->addWidget(b);
    }
    sl->addWidget(other_ = new QLineEdit(size_box));
    g->addWidget(size_box, 2, 0, 1, 4);
    g->addWidget(new QLabel("Offset (in HEX):", this), 3, 0);
    g->addWidget(offset_ = new QLineEdit(this), 3, 1);
    leading_ff_ = new QCheckBox("Send leading 'FF'-character", this);
    g->addWidget(leading_ff_, 4, 0, 1, 2);
    g->addWidget(new QLabel("Delay (ms):", this), 5, 0);
    g->addWidget(delay_ = new QLineEdit(this), 5, 1);
    g->addWidget(result_ = new QLabel(this), 6, 0, 1, 2);
    g->addWidget(count_label_ = new QLabel("Bytes transferred:", this), 7, 0);
    g->addWidget(count_ = new QLabel(this), 7, 1);
    ok_ = new QPushButton("OK", this);
    ret_ = new QPushButton("&Return", this);
    g->addWidget(ok_, 8, 2);
    g->addWidget(ret_, 8, 3);

    auto browse = [this](QLineEdit* e) {
        plat::FileDialogRequest r;
        r.title = "Load File";
        r.filters = {{"Motorola S-format (.s19)", "*.s19"}, {"All files", "*"}};
        r.must_exist = true;
        if (auto chosen = term_.dialogs().file_dialog(r)) {
            e->setText(QString::fromStdString(*chosen));
            ok_->setEnabled(!boot_->text().isEmpty());
        }
    };
    connect(browse1, &QPushButton::clicked, this, [this, browse] { browse(boot_); });
    connect(browse2, &QPushButton::clicked, this, [this, browse] { browse(app_); });
    auto options = [this](const char* caption, TermBlock block) {
        SetupSerialRecord rec;
        rec.caption = caption;
        rec.block = term_.window_settings().blocks[block];
        SetupSerialDialog d(rec, this);
        if (d.exec() == QDialog::Accepted) term_.window_settings().blocks[block] = rec.block;
    };
    connect(options1, &QPushButton::clicked, this,
            [options] { options("Binary download Preferences", kBlockBinary); });
    connect(options2, &QPushButton::clicked, this,
            [options] { options("Application download Preferences", kBlockApplication); });
    connect(size_, &QButtonGroup::idClicked, this, [this](int b) { other_->setEnabled(b == 3); });
    auto app_enabling = [this, browse2, options2] {
        const bool on = load_app_->isChecked();
        for (QWidget* w : {static_cast<QWidget*>(app_), static_cast<QWidget*>(delay_),
                           static_cast<QWidget*>(browse2), static_cast<QWidget*>(options2)})
            w->setEnabled(on);
    };
    connect(load_app_, &QCheckBox::toggled, this, app_enabling);
    connect(boot_, &QLineEdit::textChanged, this,
            [this](const QString& t) { ok_->setEnabled(!t.isEmpty()); });
    connect(ok_, &QPushButton::clicked, this, [this] { run(); });
    connect(ret_, &QPushButton::clicked, this, [this] {
        if (term_.bootstrapping())
            term_.cancel_bootstrap();
        else
            reject();
    });
    show_options();
    app_enabling();
}

void BootstrapDialog::show_options() {
    const BootstrapOptions& o = term_.bootstrap_options;
    boot_->setText(QString::fromStdString(o.boot_path));
    app_->setText(QString::fromStdString(o.app_path));
    ok_->setEnabled(!o.boot_path.empty());
    const int b = o.binary_size == 0 ? 2 : o.binary_size == 192 ? 0 : o.binary_size == 256 ? 1 : 3;
    size_->button(b)->setChecked(true);
    other_->setEnabled(b == 3);
    other_->setText(b == 3 ? QString::number(o.binary_size) : QString());
    offset_->setText(QString::asprintf("%2.2X", o.offset));
    delay_->setText(QString::number(o.delay_ms));
    load_app_->setChecked(o.load_application);
    leading_ff_->setChecked(o.leading_ff);
}

void BootstrapDialog::store() {
    BootstrapOptions& o = term_.bootstrap_options;
    o.boot_path = boot_->text().toStdString();
    o.app_path = app_->text().toStdString();
    o.load_application = load_app_->isChecked();
    o.leading_ff = leading_ff_->isChecked();
    const int sizes[] = {192, 256, 0};
    const int b = size_->checkedId();
    o.binary_size = b >= 0 && b < 3 ? sizes[b] : other_->text().toInt();
    int32_t v = 0;
    const std::string off = offset_->text().toStdString();
    if (kit::txt_parse_number(off.c_str(), &v, 16) < 0) {
        v = 0;
        term_.dialogs().message_box("Bootstrapper", "Illegal offset, ignored",
                                    plat::BoxIcon::Warning, plat::BoxButtons::Ok);
    }
    o.offset = static_cast<uint32_t>(v);
    o.delay_ms = std::max(0, delay_->text().toInt());
}

void BootstrapDialog::run() {
    store();
    for (QWidget* w : findChildren<QWidget*>())
        if (w != ret_ && w != result_ && w != count_ && w != count_label_) w->setEnabled(false);
    result_->clear();
    term_.start_bootstrap(
        [this](int r) {
            result_->setText(QString::fromStdString(term_bootstrap_result_text(r)));
            for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(true);
            show_options();
        },
        [this](const std::string& phase, int count) {
            result_->setText(QString::fromStdString(phase));
            count_->setText(QString::number(count));
        });
}

}  // namespace ide

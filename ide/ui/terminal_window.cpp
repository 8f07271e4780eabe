/*
 * Connects a serial session to Qt: the session decides what is sent, shown and asked, and the code
 * here carries that out on a QSerialPort, in the frame's dialogs and on the window. Keys, menu
 * choices, closing and timer ticks go into the session; it answers through two adapters, one over
 * the port and one over the window. The window constructor opens the port and starts the session
 * before it connects the timers, so a failed open leaves only an error text to read. The settings
 * dialog edits a record that its caller passes in, and the bootstrap dialog edits the window's
 * stored options, which it must store before it starts a run.
 */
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
#include "util/txt.h"

namespace ide {

namespace {

// Red is the low byte and blue the high one, so 0x0000FF is pure red and 0xFF0000 pure blue.
// to_colorref must keep the same order, or a picked colour would be painted with red and blue
// swapped.
QColor from_colorref(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
int to_colorref(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

// Needs a fixed-pitch font: painting, the cursor and the column count all work from one character
// width.
QFont terminal_font() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    return f;
}

// A radio group in a box; the button ids are the values.
QButtonGroup* radio_group(QWidget* owner, QGroupBox* box, const std::vector<const char*>& texts,
                          const std::vector<int>& values, int columns = 1) {
    // The group is a child of the owner, so it lives as long as the dialog that keeps the pointer.
    // The two lists run in parallel, so `values` needs an entry for each text, and none may be -1,
    // which Qt uses for "no button".
    auto* group = new QButtonGroup(owner);
    auto* grid = new QGridLayout(box);
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], box);
        group->addButton(b, values[i]);
        // Fills row by row: with 3 columns, entry 7 lands in row 2, column 1.
        grid->addWidget(b, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    return group;
}

// An id without a button changes nothing, so a caller must first bring its value into the range
// the group offers.
void check(QButtonGroup* g, int id) {
    if (QAbstractButton* b = g->button(id)) b->setChecked(true);
}

}  // namespace

// ---- SETUPSERIAL ----

const int SetupSerialDialog::kBauds[15] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                           19200, 38400, 56000, 57600, 115200, 128000, 256000};

// rec_ refers to the caller's record, which must outlive the dialog. copy_ keeps the record as it
// was on opening, which is what the Defaults button goes back to.
SetupSerialDialog::SetupSerialDialog(SetupSerialRecord& record, QWidget* parent)
    : QDialog(parent), rec_(record), copy_(record) {
    setObjectName("SETUPSERIAL");
    setWindowTitle(QString::fromStdString(record.caption));
    auto* top = new QGridLayout(this);

    auto* baud_box = new QGroupBox("Baud rate", this);
    std::vector<const char*> baud_texts;
    std::vector<int> baud_ids;
    // The texts are passed on as char pointers into these strings. The list is therefore filled
    // completely before the first c_str() is taken: a later push_back could move the strings and
    // leave the pointers dangling.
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
    // These ids, and the parity ids below, are also the indexes into the tables in Line::apply, so
    // a new choice needs an entry there too.
    stop_ = radio_group(this, stop_box, {"1", "1,5", "2"}, {0, 1, 2}, 3);
    top->addWidget(stop_box, 1, 1);
    auto* parity_box = new QGroupBox("Parity", this);
    parity_ =
        radio_group(this, parity_box, {"No", "Odd", "Even", "Mark", "Space"}, {0, 1, 2, 3, 4}, 5);
    top->addWidget(parity_box, 2, 0, 1, 2);
    auto* dtr_box = new QGroupBox("DTR", this);
    // The buttons are not in value order: Enable is 1 and Disable is 0, here and for RTS.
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
    xon_out_->setToolTip("A received Xoff ($10) stops sending until Xon ($12) comes");
    xon_in_->setToolTip(
        "Xoff ($10) asks the other end to wait while the input is full, Xon ($12) "
        "to go on");
    fl->addWidget(cts_ = new QCheckBox("Enable CTS", flow), 1, 1);
    fl->addWidget(dsr_ = new QCheckBox("Enable DSR", flow), 1, 2);
    limits_ = new QLabel(flow);
    limits_->setObjectName("limits");
    limits_->setWordWrap(true);
    fl->addWidget(limits_, 2, 0, 1, 3);
    top->addWidget(flow, 4, 0, 1, 2);
    // idClicked comes only from a user's click, not from setChecked, so filling the groups in
    // show_block does not run this.
    for (QButtonGroup* g : {dtr_, rts_})
        connect(g, &QButtonGroup::idClicked, this, [this] { show_limits(); });
    // toggled also fires when show_block sets a box, so limits_ and all the groups must exist
    // before these connections are made. show_block ends with its own show_limits call, which
    // covers the case where no box changed.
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
    // Without a terminal part the box is greyed, show_block does not fill it and accept does not
    // read it.
    term_box->setEnabled(record.terminal_part);
    // beside the line settings: the dialog fits a 1024x768 screen
    top->addWidget(term_box, 0, 2, 5, 1, Qt::AlignTop);

    // The static array carries the custom colours from one opening to the next for as long as the
    // program runs. Entries are invalid until the first use, which leaves Qt's own colours in
    // place then; they are saved again even when the colour dialog is cancelled.
    auto pick = [this](int* colour) {
        static QColor custom[16];
        QColorDialog d(QColor(0x80, 0x80, 0x80), this);
        for (int i = 0; i < 16; ++i)
            if (custom[i].isValid()) QColorDialog::setCustomColor(i, custom[i]);
        if (d.exec() == QDialog::Accepted) *colour = to_colorref(d.selectedColor());
        for (int i = 0; i < 16; ++i) custom[i] = QColorDialog::customColor(i);
    };
    // The colour goes into the record at once, not on OK, so a caller should use the record only
    // when the dialog was accepted.
    connect(text_col, &QPushButton::clicked, this, [this, pick] { pick(&rec_.look.text_col); });
    connect(back_col, &QPushButton::clicked, this, [this, pick] { pick(&rec_.look.back_col); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with the reset role emits neither accepted nor rejected, so the dialog stays open.
    QPushButton* defaults = buttons->addButton("&Defaults", QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Restores the line settings from copy_. The Terminal controls are refilled from rec_.look and
    // rec_.device, which still hold no typed edits because only accept stores those; picked
    // colours are kept.
    connect(defaults, &QPushButton::clicked, this, [this] { show_block(copy_.block); });
    top->addWidget(buttons, 6, 0, 1, 3);
    show_block(rec_.block);
}

// Shows a block; values that no control stands for are corrected in the record as shown.
void SetupSerialDialog::show_block(const CommSettings& in) {
    // Corrections go into the record itself because shown_block starts from it: a bad value left
    // there would survive whenever its group has nothing checked.
    CommSettings& b = rec_.block;
    b = in;
    // The button ids are the baud rates, so a missing button means an unlisted rate: 31250 becomes
    // 9600, and that button is then checked.
    if (!baud_->button(b.baud)) b.baud = 9600;
    check(baud_, b.baud);
    if (b.byte_size < 4 || b.byte_size > 8) b.byte_size = 8;
    check(bits_, b.byte_size);
    if (b.stop_bits > 2) b.stop_bits = 0;  // shown as "2", stored as one stop bit
    check(stop_, in.stop_bits > 2 ? 2 : b.stop_bits);
    if (b.parity > 4) b.parity = 0;
    check(parity_, b.parity);
    // DTR is the low two bits of line_modes, and 3 is the one value without a button. Clearing
    // both bits makes it 0, Disable.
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

// Joins the texts into one line with the prefix before the first only: "A." and "B." give "On this
// system: A. B.". With no limits the label is emptied.
void SetupSerialDialog::show_limits() {
    QString text;
    for (const std::string& l : term_linux_limits(shown_block()))
        text += (text.isEmpty() ? "On this system: " : " ") + QString::fromStdString(l);
    limits_->setText(text);
}

// Starts from the record's block so that fields without a control keep their values. Nothing is
// written back here, so show_limits can call it after each click without changing the record.
CommSettings SetupSerialDialog::shown_block() const {
    CommSettings b = rec_.block;
    // checkedId() is -1 when no button of the group is checked; the field then stays as it was.
    // The cast goes to the field's own type, since the fields need not be int.
    auto take = [](QButtonGroup* g, auto& field) {
        if (g->checkedId() != -1)
            field = static_cast<std::decay_t<decltype(field)>>(g->checkedId());
    };
    take(baud_, b.baud);
    take(bits_, b.byte_size);
    take(stop_, b.stop_bits);
    take(parity_, b.parity);
    // Each mode replaces only its own two bits. With line_modes 0x05, DTR Enable (1) keeps 0x05;
    // RTS Handshake (2) then clears 0xC, leaving 0x01, and sets 2 << 2, giving 0x09.
    if (dtr_->checkedId() != -1) b.line_modes = (b.line_modes & ~3) | dtr_->checkedId();
    if (rts_->checkedId() != -1) b.line_modes = (b.line_modes & ~0xC) | rts_->checkedId() << 2;
    // Built from the four boxes alone, so any other bit the handshake field held is dropped.
    b.handshake = (xon_out_->isChecked() ? kXonXoffOut : 0) |
                  (xon_in_->isChecked() ? kXonXoffIn : 0) |
                  (cts_->isChecked() ? kHandshakeCts : 0) | (dsr_->isChecked() ? kHandshakeDsr : 0);
    return b;
}

// The record has to be complete before QDialog::accept, which ends exec(): the caller reads it
// right after that.
void SetupSerialDialog::accept() {
    rec_.block = shown_block();
    auto take = [](QButtonGroup* g, auto& field) {
        if (g->checkedId() != -1)
            field = static_cast<std::decay_t<decltype(field)>>(g->checkedId());
    };
    if (rec_.terminal_part) {
        take(enter_, rec_.look.new_line);
        take(recv_, rec_.look.line_feed);
        // The edit field limits characters, but the UTF-8 text can be longer in bytes, so it is
        // cut again by bytes.
        rec_.look.load_com = load_com_->text().toStdString().substr(0, kLoadComMax);
        rec_.device = device_->text().trimmed().toStdString();
    }
    QDialog::accept();
}

// ---- the window's port and the session's view ----

class TerminalWindow::Line final : public TerminalPort {
  public:
    // Only refers to the window's port. The port is declared before line_ in the window, so it is
    // destroyed after this object.
    explicit Line(QSerialPort& p) : p_(p) {}
    bool is_open() const override { return p_.isOpen(); }
    // Expects an open port, since the Xon/Xoff step needs its descriptor, and parity 0 to 4 and
    // stop_bits 0 to 2, which index the tables unchecked. Bytes still waiting in either direction
    // are discarded first.
    bool apply(const CommSettings& b) override {
        p_.clear();
        static const QSerialPort::Parity kParity[] = {
            QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
            QSerialPort::MarkParity, QSerialPort::SpaceParity};
        static const QSerialPort::StopBits kStop[] = {
            QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop};
        // The chain stops at the first setting the port refuses. Those made before it stay in
        // force; there is no way back to the old settings here.
        bool ok = p_.setBaudRate(b.baud) &&
                  p_.setDataBits(static_cast<QSerialPort::DataBits>(b.byte_size)) &&
                  p_.setParity(kParity[b.parity]) && p_.setStopBits(kStop[b.stop_bits]);
        // RTS/CTS through the port; Xon/Xoff each way on its own, with the terminal's
        // characters, on the port's descriptor
        const QSerialPort::FlowControl flow = (b.handshake & kHandshakeCts)
                                                  ? QSerialPort::HardwareControl
                                                  : QSerialPort::NoFlowControl;
        // Xon/Xoff must come after setFlowControl, because Qt also rewrites the descriptor's
        // Xon/Xoff flags there and would undo it.
        ok = ok && p_.setFlowControl(flow) && term_set_xon_xoff(static_cast<int>(p_.handle()), b);
        if (!ok) return false;
        // Any mode but Disable raises the line, so Handshake acts as Enable here. The results of
        // these two calls are not part of the return value.
        p_.setDataTerminalReady(b.dtr_mode() != 0);
        // Under hardware control the driver moves RTS itself, and Qt refuses to set it by hand.
        if (flow != QSerialPort::HardwareControl) p_.setRequestToSend(b.rts_mode() != 0);
        return true;
    }
    // True means that the port took the bytes, not that they have left: flush() sends what it can
    // without waiting, and the rest stays in Qt's buffer.
    bool write(const std::string& bytes) override {
        if (p_.write(bytes.data(), static_cast<qint64>(bytes.size())) < 0) return false;
        p_.flush();
        return true;
    }
    // Returns at most `max` bytes and does not wait; the result is empty when nothing has arrived.
    std::string read(size_t max) override {
        return p_.read(static_cast<qint64>(max)).toStdString();
    }
    std::string error() const override { return p_.errorString().toStdString(); }
    void purge() override { p_.clear(); }
    void close() override { p_.close(); }
    // Blocks the window's thread for up to 200 ms while buffered bytes go out.
    void drain() override { p_.waitForBytesWritten(200); }

  private:
    QSerialPort& p_;
};

// The session's way to the user and the timers: each call is passed to the frame or the window, so
// the session itself needs no widgets.
class TerminalWindow::Bridge final : public TerminalView {
  public:
    // Runs while the window is still being built and before its session exists, so it may only
    // keep the reference.
    explicit Bridge(TerminalWindow& w) : w_(w) {}
    void error_box(const std::string& text) override { w_.error_box(text); }
    bool ask(const std::string& text) override {
        return w_.frame_.dialogs().message_box(w_.frame_.profile().title, text,
                                               plat::BoxIcon::Question,
                                               plat::BoxButtons::YesNo) == plat::kAnswerYes;
    }
    void warn(const std::string& text) override {
        w_.frame_.dialogs().message_box(w_.frame_.profile().title, text, plat::BoxIcon::Warning,
                                        plat::BoxButtons::Ok);
    }
    bool boot_ask(const std::string& text) override {
        return w_.frame_.dialogs().message_box("Bootstrapper", text, plat::BoxIcon::Warning,
                                               plat::BoxButtons::YesNo) == plat::kAnswerYes;
    }
    void boot_message(const std::string& text) override {
        w_.frame_.dialogs().message_box("Bootstrapper", text, plat::BoxIcon::Info,
                                        plat::BoxButtons::Ok);
    }
    void status(const std::string& text) override {
        // An empty text means that there is nothing to report and puts the frame's ready text
        // back.
        if (text.empty())
            w_.frame_.ide_status_ready();
        else
            w_.frame_.ide_status_text(text);
    }
    void output(const std::string& text) override { w_.frame_.output_sink().print_message(text); }
    std::string user_folder() override { return w_.frame_.user_folder(); }
    std::string open_elsewhere(const std::string& path) override {
        return w_.frame_.ide_open_elsewhere(path);
    }
    // `path` is changed only when a file was chosen.
    bool choose_load_file(std::string& path) override {
        if (!w_.frame_.ide_choose_load_file()) return false;
        path = w_.frame_.paths().load_file;
        return true;
    }
    bool setup_dialog(SetupSerialRecord& rec) override {
        // A set hook replaces the dialog completely, and its result counts as OK or Cancel.
        if (w_.setup_dialog) return w_.setup_dialog(rec);
        SetupSerialDialog d(rec, &w_);
        return d.exec() == QDialog::Accepted;
    }
    void bootstrap_dialog() override {
        if (w_.bootstrap_dialog) {
            w_.bootstrap_dialog(w_);
        } else {
            BootstrapDialog d(w_, &w_);
            d.exec();
        }
    }
    void close_window() override { w_.frame_.close_child(&w_); }
    void device_changed(int port, const std::string& device) override {
        if (w_.on_device_changed) w_.on_device_changed(port, device);
    }
    void repaint() override { w_.update(); }
    void title_changed() override { w_.setWindowTitle(QString::fromStdString(w_.title())); }
    void load_started(int lines) override {
        w_.progress_ = new QProgressDialog("Loading to target", "Stop load", 0, lines, &w_);
        QProgressDialog* p = w_.progress_;
        p->setWindowTitle(QString::fromStdString(w_.title()));
        // A load that is over within about half a second shows no dialog at all.
        p->setMinimumDuration(500);
        // By default Qt resets and hides the dialog when the value reaches the maximum. Both are
        // off, so it stays until load_finished, even after the last line is sent.
        p->setAutoClose(false);
        p->setAutoReset(false);
        QObject::connect(p, &QProgressDialog::canceled, &w_,
                         [this] { w_.on_command(tcmd::kStopLoad); });
    }
    void load_progress(int sent) override {
        if (w_.progress_) w_.progress_->setValue(sent);
    }
    // Does nothing when no dialog is open, so it can be called more than once. The disconnect
    // comes first so that the dialog's going away cannot send kStopLoad, and deleteLater allows a
    // call from inside the dialog's own canceled signal.
    void load_finished() override {
        if (!w_.progress_) return;
        w_.progress_->disconnect(&w_);
        w_.progress_->deleteLater();
        w_.progress_ = nullptr;
    }
    void start_load_timer(int ms) override { w_.load_timer_.start(ms); }
    void stop_load_timer() override { w_.load_timer_.stop(); }
    void start_boot_timer(int ms) override { w_.boot_timer_.start(ms); }

  private:
    TerminalWindow& w_;
};

// ---- the terminal window ----

TerminalWindow::TerminalWindow(IdeFrame& frame, TerminalSettings& settings, int port,
                               const std::string& device, QWidget* parent)
    : QWidget(parent),
      frame_(frame),
      line_(std::make_unique<Line>(port_)),
      bridge_(std::make_unique<Bridge>(*this)),
      session_(settings, port, device, *line_, *bridge_) {
    // The initializers above rely on the order of the members in the class: port_, then line_ and
    // bridge_, then session_, which takes references to both. Reordering the members would hand
    // the session objects that do not exist yet.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setFont(terminal_font());
    QFontMetrics fm(font());
    // Kept at 1 or more because resizeEvent divides by both sizes.
    char_w_ = std::max(1, fm.averageCharWidth());
    line_h_ = std::max(1, fm.height() + fm.leading());
    // The index counts from 0, so 0 is reported as COM1. Returning here leaves the port closed, no
    // timer running and the reason in open_error_.
    if (device.empty()) {
        open_error_ = kit::format("COM%d: no serial device is set for this port", port + 1);
        return;
    }
    port_.setPortName(QString::fromStdString(device));
    if (!port_.open(QIODevice::ReadWrite)) {
        open_error_ = kit::format("COM%d (%s): %s", port + 1, device.c_str(),
                                  port_.errorString().toStdString().c_str());
        return;
    }
    if (!session_.start()) {
        open_error_ = "Can't set serial port parameters";
        return;
    }
    // Connected only after the open and the start, so their failures are not also reported as a
    // lost port. Only these two errors count as losing it, for instance when an adapter is pulled
    // out; others, such as the timeout a slow drain can raise, are ignored.
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError || e == QSerialPort::PermissionError) {
            receive_timer_.stop();
            session_.port_lost(port_.errorString().toStdString());
        }
    });
    // Input is polled ten times a second. The timer stops only when receive() returns false and
    // the port is closed; a false result on an open port just waits for the next tick.
    connect(&receive_timer_, &QTimer::timeout, this, [this] {
        if (!session_.receive() && !port_.isOpen()) receive_timer_.stop();
    });
    receive_timer_.start(100);
    // Single shot, like the boot timer: each tick runs one step, and a further step needs a new
    // start through the bridge.
    load_timer_.setSingleShot(true);
    connect(&load_timer_, &QTimer::timeout, this, [this] { session_.load_next(); });
    boot_timer_.setSingleShot(true);
    connect(&boot_timer_, &QTimer::timeout, this, [this] { session_.boot_next(); });
    resize(80 * char_w_, 25 * line_h_);
    setWindowTitle(QString::fromStdString(title()));
}

// Defined here because Line and Bridge are complete types only in this source, and the unique_ptr
// members need that to delete them.
TerminalWindow::~TerminalWindow() = default;

plat::Dialogs& TerminalWindow::dialogs() { return frame_.dialogs(); }

void TerminalWindow::error_box(const std::string& text) {
    frame_.dialogs().message_box(frame_.profile().title, text, plat::BoxIcon::Error,
                                 plat::BoxButtons::Ok);
}

// drawText takes the baseline, hence the ascent: with 16-pixel lines and an ascent of 12, row 2 is
// drawn at y = 44. Text is read as Latin-1, so each byte gives one character and the columns stay
// aligned.
void TerminalWindow::paintEvent(QPaintEvent*) {
    const TerminalScreen& screen = session_.screen();
    const TerminalWindowSettings& ws = session_.window_settings();
    QPainter p(this);
    p.fillRect(rect(), from_colorref(ws.back_col));
    p.setPen(from_colorref(ws.text_col));
    p.setFont(font());
    QFontMetrics fm(font());
    for (int r = 0; r < screen.rows(); ++r)
        p.drawText(0, r * line_h_ + fm.ascent(), QString::fromLatin1(screen.row_text(r).c_str()));
    if (hasFocus()) {
        // The cursor may stand just past the last column: 80 on an 80-column screen is drawn under
        // column 79. The bar is two pixels high, at the foot of the line.
        const int col = std::min(screen.cursor_col(), screen.cols() - 1);
        p.fillRect(col * char_w_, screen.cursor_line() * line_h_ + line_h_ - 2, char_w_, 2,
                   from_colorref(ws.text_col));
    }
}

// Keys the session does not take go to QWidget, which ignores them so that the parent can have
// them.
void TerminalWindow::keyPressEvent(QKeyEvent* e) {
    if (!session_.takes_keys()) return QWidget::keyPressEvent(e);
    // Enter goes through the session instead of as the key's own text, because what it sends is a
    // setting.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        session_.type_enter();
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        send_bytes("\b");
        return;
    }
    // Keys such as Shift or the arrows carry no text and are passed on. Ctrl combinations do carry
    // it: Ctrl+C arrives as the byte 3 and is sent.
    const QByteArray text = e->text().toLatin1();
    if (text.isEmpty()) return QWidget::keyPressEvent(e);
    send_bytes(text.toStdString());
}

void TerminalWindow::resizeEvent(QResizeEvent*) {
    // Counts whole cells only, and at least one each way: 645 pixels at 8 per character give 80
    // columns.
    if (!session_.screen().resize(std::max(1, width() / char_w_), std::max(1, height() / line_h_)))
        error_box("Not Enough Memory, operation aborted");
    update();
}

void TerminalWindow::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    for (const TerminalMenuItem& item : session_.context_menu()) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        // Copied because the handler runs inside menu.exec, after the loop and its item list are
        // gone.
        const int id = item.id;
        connect(menu.addAction(QString::fromStdString(item.text)), &QAction::triggered, this,
                [this, id] { on_command(id); });
    }
    menu.exec(e->globalPos());
}

// The window is deleted on close, so accepting also destroys it; ignoring keeps it and its session
// running.
void TerminalWindow::closeEvent(QCloseEvent* e) {
    if (query_close())
        e->accept();
    else
        e->ignore();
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
    // The ids 0 to 3 follow the order of the texts. store and show_options use the same numbers,
    // so a change of order has to be made in all three places.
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

    // A cancelled file dialog leaves the field alone. OK depends on the bootstrap file even when
    // the application file was picked, since a run needs the first one.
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
    // The dialog works on a local record because it corrects values as soon as it shows them. The
    // window's settings take the block over only on OK, so Cancel leaves them untouched.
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
    // During a run this button stops the bootstrap and keeps the dialog open; otherwise it closes
    // it. Closing does not call store, so edits made since the last run are dropped.
    connect(ret_, &QPushButton::clicked, this, [this] {
        if (term_.bootstrapping())
            term_.cancel_bootstrap();
        else
            reject();
    });
    show_options();
    // Called by hand because toggled fires only on a change: a box that starts unchecked and is
    // set to unchecked would leave the application fields enabled.
    app_enabling();
}

void BootstrapDialog::show_options() {
    const BootstrapOptions& o = term_.bootstrap_options;
    boot_->setText(QString::fromStdString(o.boot_path));
    app_->setText(QString::fromStdString(o.app_path));
    ok_->setEnabled(!o.boot_path.empty());
    // Size 0 stands for "File size", button 2. A size with no button of its own selects Other: 512
    // gives button 3 and the text "512".
    const int b = o.binary_size == 0 ? 2 : o.binary_size == 192 ? 0 : o.binary_size == 256 ? 1 : 3;
    size_->button(b)->setChecked(true);
    other_->setEnabled(b == 3);
    other_->setText(b == 3 ? QString::number(o.binary_size) : QString());
    // At least two hex digits, without a prefix: 0 shows as "00" and 0xB600 as "B600".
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
    // Indexed by button id for the first three; Other takes the typed number. Text that is no
    // number gives 0, which is the same as "File size".
    o.binary_size = b >= 0 && b < 3 ? sizes[b] : other_->text().toInt();
    int32_t v = 0;
    const std::string off = offset_->text().toStdString();
    // Read as hex. A negative result means that the text could not be read; the user is told, and
    // the run goes on with offset 0.
    if (kit::txt_parse_number(off.c_str(), &v, 16) < 0) {
        v = 0;
        term_.dialogs().message_box("Bootstrapper", "Illegal offset, ignored",
                                    plat::BoxIcon::Warning, plat::BoxButtons::Ok);
    }
    o.offset = static_cast<uint32_t>(v);
    // Text that is no number and negative values both become 0, no delay.
    o.delay_ms = std::max(0, delay_->text().toInt());
}

void BootstrapDialog::run() {
    // Must come first: start_bootstrap takes the window's stored options, not the fields.
    store();
    for (QWidget* w : findChildren<QWidget*>())
        if (w != ret_ && w != result_ && w != count_ && w != count_label_) w->setEnabled(false);
    // Cleared before the start, so that a text set by a callback during start_bootstrap is not
    // wiped.
    result_->clear();
    term_.start_bootstrap(
        [this](int r) {
            result_->setText(QString::fromStdString(term_bootstrap_result_text(r)));
            for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(true);
            // Shows the options as they were stored, so an offset that could not be read now
            // appears as "00".
            show_options();
        },
        [this](const std::string& phase, int count) {
            result_->setText(QString::fromStdString(phase));
            count_->setText(QString::number(count));
        });
}

}  // namespace ide

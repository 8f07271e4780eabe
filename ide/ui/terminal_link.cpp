/*
 * Ties the frame's COM commands to terminal windows, one for a port, and lets the user choose the
 * serial device behind each port. Commands arrive through a hook in the frame; the menu entries
 * and the port map dialog both ask port_state whether a device can be opened now. The port map is
 * shared state: its store is synchronised before the menu, the dialog or a new window reads it,
 * and changes made in the dialog or a terminal window go back into it.
 */
#include "ide/ui/terminal_link.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSerialPort>

#include "ide/commands.h"
#include "ide/ui/frame.h"
#include "ide/ui/terminal_window.h"

namespace ide {

TerminalHost::TerminalHost(IdeFrame& frame, plat::SettingsStore& port_store)
    : QObject(&frame), frame_(frame), port_store_(port_store), ports_(&port_store) {
    // The hook answers true for a number it has handled and false for the rest. COM commands turn
    // into ports counted from 0, so kCom1 opens port 0; kTerminalOpen brings its port in arg, and
    // term_open_window checks the range.
    frame.command_hooks.push_back([this](int id, std::intptr_t arg) {
        if (id >= cmd::kCom1 && id <= cmd::kCom8) {
            term_open_window(id - cmd::kCom1);
            return true;
        }
        if (id == cmd::kPortMap) {
            term_port_map();
            return true;
        }
        if (id == cmd::kTerminalOpen) {
            term_open_window(static_cast<int>(arg));
            return true;
        }
        return false;
    });
    // Device states change while the program runs, so a menu that holds the COM1 entry has the
    // entries refreshed just before it shows.
    if (QAction* a = frame.action(cmd::kCom1))
        for (QObject* o : a->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o))
                connect(menu, &QMenu::aboutToShow, this, [this] { refresh_menu(); });
    refresh_menu();
}

// Looks through the open child windows on each call, so there is no stored pointer that could
// outlive a closed terminal.
TerminalWindow* TerminalHost::window_of(int port) const {
    for (QMdiSubWindow* s : frame_.mdi()->subWindowList())
        if (auto* t = qobject_cast<TerminalWindow*>(s->widget()); t && t->port_index() == port)
            return t;
    return nullptr;
}

PortState TerminalHost::port_state(int port, const std::string& device) {
    // Asked first, because a device that our own terminal holds could fail the trial opening below
    // and look busy. The device must match too: a name just edited in the dialog is tested on its
    // own, even while the port's window is open.
    if (TerminalWindow* t = window_of(port); t && t->device() == device) return PortState::OpenHere;
    const PortState s = term_port_access(device);
    if (s != PortState::Opens) return s;
    // The last test is a real attempt: the device is opened and closed at once, and on failure the
    // error tells busy, missing and not serial apart.
    QSerialPort p(QString::fromStdString(device));
    if (p.open(QIODevice::ReadWrite)) {
        p.close();
        return PortState::Opens;
    }
    switch (p.error()) {
        case QSerialPort::PermissionError:  // its lock is taken, or it is held exclusively
            return PortState::Busy;
        case QSerialPort::DeviceNotFoundError:
            return PortState::Missing;
        default:  // a device that takes no serial settings
            return PortState::NotSerial;
    }
}

void TerminalHost::refresh_menu() {
    port_store_.sync();
    for (int i = 0; i < kPortCount; ++i) {
        QAction* a = frame_.action(cmd::kCom1 + i);
        if (!a) continue;
        const std::string dev = ports_.device(i);
        QString text = QString("COM&%1").arg(i + 1);
        if (!dev.empty()) text += "\t" + QString::fromStdString(dev);
        const PortState s = port_state(i, dev);
        const bool opens = s == PortState::Opens || s == PortState::OpenHere;
        if (!opens) text += QString(" (%1)").arg(term_port_state_text(s));  // why it is greyed
        a->setText(text);
        a->setEnabled(opens);
    }
}

PortMapDialog::PortMapDialog(TerminalHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName("PORTMAP");
    setWindowTitle("COM Port Map");
    auto* g = new QGridLayout(this);
    g->addWidget(
        new QLabel("Each COM port opens this serial device, in BRANT 6 and VEK12 alike:", this), 0,
        0, 1, 3);
    for (int i = 0; i < 8; ++i) {
        g->addWidget(new QLabel(QString("COM%1").arg(i + 1), this), i + 1, 0);
        devices_[i] = new QLineEdit(QString::fromStdString(host_.ports().device(i)), this);
        devices_[i]->setObjectName(QString("device%1").arg(i + 1));
        devices_[i]->setMinimumWidth(220);
        g->addWidget(devices_[i], i + 1, 1);
        states_[i] = new QLabel(this);
        states_[i]->setObjectName(QString("state%1").arg(i + 1));
        g->addWidget(states_[i], i + 1, 2);
        connect(devices_[i], &QLineEdit::textChanged, this, [this, i] { show_state(i); });
        show_state(i);
    }
    QString present;
    for (const std::string& d : PortMap::present_devices())
        present += " " + QString::fromStdString(d);
    auto* hint = new QLabel(
        "Serial devices here:" + (present.isEmpty() ? QString(" none") : present) +
            "\nA device with \"no permission\" opens for members of its group (often dialout); "
            "a \"busy\" one is open in another program.",
        this);
    hint->setWordWrap(true);
    g->addWidget(hint, 9, 0, 1, 3);
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* help = bb->addButton(QDialogButtonBox::Help);
    help->setObjectName("help");
    // show_help is set after the constructor has run, so it is looked at when the button is
    // clicked.
    connect(help, &QPushButton::clicked, this, [this] {
        if (show_help) show_help();
    });
    g->addWidget(bb, 10, 0, 1, 3);
}

void PortMapDialog::show_state(int port) {
    const std::string dev = devices_[port]->text().trimmed().toStdString();
    states_[port]->setText(term_port_state_text(host_.port_state(port, dev)));
}

void PortMapDialog::accept() {
    for (int i = 0; i < 8; ++i) {
        const std::string dev = devices_[i]->text().trimmed().toStdString();
        // Trimmed as in show_state, so the device stored is the one whose state was shown.
        // Unchanged rows are not written, and Cancel writes none.
        if (dev != host_.ports().device(i)) host_.ports().set_device(i, dev);
    }
    QDialog::accept();
}

void TerminalHost::term_port_map() {
    port_store_.sync();
    PortMapDialog d(*this, &frame_);
    d.show_help = [this] { frame_.ide_show_help("terminal.html"); };
    // A script, when set, gets the dialog in place of the user, and exec is not called.
    if (port_map_script)
        port_map_script(d);
    else
        d.exec();
    refresh_menu();
}

TerminalWindow* TerminalHost::term_open_window(int port) {
    if (port < 0 || port >= kDevicePorts) return nullptr;
    if (TerminalWindow* t = window_of(port)) {
        frame_.activate_child(t);
        return t;
    }
    port_store_.sync();
    auto* t = new TerminalWindow(frame_, settings_, port, ports_.device(port));
    // A window whose device did not open is deleted here, before it enters the MDI area; the
    // reason goes to the Output window and the caller gets null.
    if (!t->is_open()) {
        frame_.output_sink().print_message("Can't open the terminal: " + t->open_error() + "\n");
        delete t;
        return nullptr;
    }
    t->on_device_changed = [this](int p, const std::string& dev) { ports_.set_device(p, dev); };
    QMdiSubWindow* sub = frame_.mdi()->addSubWindow(t);
    // Closing the subwindow deletes it with the terminal inside, after which window_of finds
    // nothing and the port can be opened anew.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    sub->adjustSize();
    t->setFocus();
    return t;
}

}  // namespace ide

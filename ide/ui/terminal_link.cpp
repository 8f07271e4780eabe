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

TerminalHost::TerminalHost(IdeFrame& frame)
    : QObject(&frame), frame_(frame), ports_(&frame.settings()) {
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
    if (QAction* a = frame.action(cmd::kCom1))
        for (QObject* o : a->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o))
                connect(menu, &QMenu::aboutToShow, this, [this] { refresh_menu(); });
    refresh_menu();
}

bool TerminalHost::term_probe_port(int port) {
    for (QMdiSubWindow* s : frame_.mdi()->subWindowList())
        if (auto* t = qobject_cast<TerminalWindow*>(s->widget()); t && t->port_index() == port)
            return true;  // its own window has it
    const std::string dev = ports_.device(port);
    if (dev.empty()) return false;
    QSerialPort p(QString::fromStdString(dev));
    if (!p.open(QIODevice::ReadWrite)) return false;
    p.close();
    return true;
}

void TerminalHost::refresh_menu() {
    for (int i = 0; i < kPortCount; ++i) {
        QAction* a = frame_.action(cmd::kCom1 + i);
        if (!a) continue;
        const std::string dev = ports_.device(i);
        QString text = QString("COM&%1").arg(i + 1);
        if (!dev.empty()) text += "\t" + QString::fromStdString(dev);
        const bool opens = term_probe_port(i);
        if (!opens) {
            // why it is greyed
            const char* why =
                dev.empty() ? "not mapped" : term_port_access_text(term_port_access(dev));
            text += QString(" (%1)").arg(*why ? why : "busy");
        }
        a->setText(text);
        a->setEnabled(opens);
    }
}

PortMapDialog::PortMapDialog(PortMap& ports, QWidget* parent) : QDialog(parent), ports_(ports) {
    setObjectName("PORTMAP");
    setWindowTitle("COM Port Map");
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Each COM port of the Terminal menu opens this serial device:", this),
                 0, 0, 1, 3);
    for (int i = 0; i < 8; ++i) {
        g->addWidget(new QLabel(QString("COM%1").arg(i + 1), this), i + 1, 0);
        devices_[i] = new QLineEdit(QString::fromStdString(ports_.device(i)), this);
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
            "\nA device with \"no permission\" opens for members of its group (often dialout).",
        this);
    hint->setWordWrap(true);
    g->addWidget(hint, 9, 0, 1, 3);
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* help = bb->addButton(QDialogButtonBox::Help);
    help->setObjectName("help");
    connect(help, &QPushButton::clicked, this, [this] {
        if (show_help) show_help();
    });
    g->addWidget(bb, 10, 0, 1, 3);
}

void PortMapDialog::show_state(int port) {
    const std::string dev = devices_[port]->text().trimmed().toStdString();
    const PortAccess a = term_port_access(dev);
    states_[port]->setText(dev.empty()           ? QString("not mapped")
                           : a == PortAccess::Ok ? QString("can be opened")
                                                 : QString(term_port_access_text(a)));
}

void PortMapDialog::accept() {
    for (int i = 0; i < 8; ++i) {
        const std::string dev = devices_[i]->text().trimmed().toStdString();
        if (dev != ports_.device(i)) ports_.set_device(i, dev);
    }
    QDialog::accept();
}

void TerminalHost::term_port_map() {
    PortMapDialog d(ports_, &frame_);
    d.show_help = [this] { frame_.ide_show_help("terminal.html"); };
    if (port_map_script)
        port_map_script(d);
    else
        d.exec();
    refresh_menu();
}

TerminalWindow* TerminalHost::term_open_window(int port) {
    if (port < 0 || port >= kDevicePorts) return nullptr;
    for (QMdiSubWindow* s : frame_.mdi()->subWindowList())
        if (auto* t = qobject_cast<TerminalWindow*>(s->widget()); t && t->port_index() == port) {
            frame_.activate_child(t);
            return t;
        }
    auto* t = new TerminalWindow(frame_, settings_, port, ports_.device(port));
    if (!t->is_open()) {
        frame_.output_sink().print_message("Can't open the terminal: " + t->open_error() + "\n");
        delete t;
        return nullptr;
    }
    t->on_device_changed = [this](int p, const std::string& dev) { ports_.set_device(p, dev); };
    QMdiSubWindow* sub = frame_.mdi()->addSubWindow(t);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    sub->adjustSize();
    t->setFocus();
    return t;
}

}  // namespace ide

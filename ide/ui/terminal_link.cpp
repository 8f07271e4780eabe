#include "ide/ui/terminal_link.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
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
        a->setText(text);
        a->setEnabled(term_probe_port(i));
    }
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
        frame_.output_sink().print("Can't open the terminal: " + t->open_error() + "\n");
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

#include "ide/ui/simulator_host.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "ide/commands.h"
#include "ide/ui/frame.h"
#include "ide/ui/simulator_link.h"
#include "platform/wirebox/library.h"
#include "platform/wirebox/ui/device_windows.h"

namespace ide {

SimulatorHostBase::SimulatorHostBase(IdeFrame& frame)
    : QObject(nullptr),
      frame_(frame),
      box_(std::make_unique<wbox::Library>()),
      device_windows_(std::make_unique<wboxui::DeviceWindowHost>(*box_, &frame, frame.mdi())) {
    connect(frame.mdi(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
        if (s != nullptr && s == sub_) activated();
    });
}

SimulatorHostBase::~SimulatorHostBase() = default;

void SimulatorHostBase::fill_menu_context(MenuContext& c) const {
    c.can_simulate = true;
    // Debug > Simulator is greyed while the window is open, whichever child is active
    c.simulator_exists = c.simulator_exists || sub_ != nullptr;
}

bool SimulatorHostBase::on_frame_command(int id, std::intptr_t arg) { return command(id, arg); }

bool SimulatorHostBase::command(int id, std::intptr_t arg) {
    switch (id) {
        case cmd::kSimulator:
            if (arg == 0 && !ide_choose_simulator_load_file(frame_)) {
                // no new file: the open window comes to the front as it is
                if (sub_ != nullptr) frame_.mdi()->setActiveSubWindow(sub_);
                return true;
            }
            before_new_load();
            return command(cmd::kSimulatorWindow, 0);
        case cmd::kSimulatorWindow:
            if (sub_ == nullptr) open_window();
            if (sub_ != nullptr) {
                frame_.mdi()->setActiveSubWindow(sub_);
                load(frame_.paths().load_file);
            }
            frame_.ide_update_menus();
            return true;
        case cmd::kSimulatorRestart:
            close_window();
            return command(cmd::kSimulatorWindow, 0);
        case cmd::kDeviceWindows:
            device_windows_->show_all();
            return true;
        default:
            return on_other_command(id, arg);
    }
}

void SimulatorHostBase::open_window() {
    std::optional<NewWindow> w = make_window();
    if (!w) return;
    w->hosted->gone = [this](HostedWindow* gone) {
        if (hosted_ != gone) return;
        hosted_ = nullptr;
        widget_ = nullptr;
        sub_ = nullptr;
    };
    w->widget->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* s = ide_add_simulator_subwindow(frame_, w->widget, w->title, w->size, w->panel);
    sub_ = s;
    widget_ = w->widget;
    hosted_ = w->hosted;
    s->show();
    connect(s, &QObject::destroyed, this, [this, s] {
        if (sub_ == s) {
            sub_ = nullptr;
            widget_ = nullptr;
            hosted_ = nullptr;
        }
        // the MDI area may still name the window that goes: the menus wait for the next turn
        // (and for nothing when the frame itself goes)
        QTimer::singleShot(0, &frame_, [f = &frame_] { f->ide_update_menus(); });
    });
}

void SimulatorHostBase::close_window() {
    if (sub_ == nullptr) return;
    QMdiSubWindow* s = sub_;
    HostedWindow* w = hosted_;
    sub_ = nullptr;
    widget_ = nullptr;
    hosted_ = nullptr;
    // The window may be running the command that closes it: it leaves the controller now and
    // is deleted once that command has returned.
    if (w != nullptr) {
        w->gone = nullptr;
        w->leave_controller();
    }
    ide_remove_simulator_subwindow(frame_, s, this);
}

std::optional<std::string> SimulatorHostBase::frame_load_file() {
    if (!frame_.ide_choose_load_file()) return std::nullopt;
    return frame_.paths().load_file;
}

void SimulatorHostBase::frame_error(const std::string& text) { frame_.ide_error(text); }

bool SimulatorHostBase::frame_ask(const std::string& text) {
    return frame_.ide_ask_yes_no("%s", text);
}

void SimulatorHostBase::frame_update_menus() { frame_.ide_update_menus(); }

}  // namespace ide

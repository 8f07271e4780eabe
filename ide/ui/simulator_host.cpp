#include "ide/ui/simulator_host.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <filesystem>

#include "ide/commands.h"
#include "ide/paths.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/frame.h"
#include "platform/ui/mdi.h"
#include "platform/wirebox/library.h"
#include "platform/wirebox/ui/device_windows.h"
#include "sim/ui/panel_window.h"

namespace ide {

namespace {

// A message starts a row of its own unless our own last text left the row open.
class RowPerMessage final : public kit::MessageSink {
  public:
    explicit RowPerMessage(OutputSink& to) : to_(to) {}
    void print(std::string_view text) override {
        if (text.empty()) return;
        const OutputBuffer* b = to_.target();
        if (!mine_open_ && b != nullptr && !b->pending().empty()) to_.print("\n");
        to_.print(text);
        mine_open_ = text.back() != '\n';
    }

  private:
    OutputSink& to_;
    bool mine_open_ = false;
};

// The Load File dialog of the Simulator command: it offers the S-records of the document on top
// (or of the source assembled last) once they exist. False when cancelled.
bool ide_choose_simulator_load_file(IdeFrame& frame) {
    EditorDocument* d = frame.edit_top_document();
    const std::string src = d != nullptr ? d->path() : frame.paths().last_assembled;
    const std::string s19 = src.substr(0, src.rfind('.')) + ".s19";
    std::error_code ec;
    if (src.rfind('.') != std::string::npos && std::filesystem::is_regular_file(s19, ec)) {
        frame.paths().load_file = s19;
        frame.paths().load_dir = kit::path_dir_name(s19);
    }
    return frame.ide_choose_load_file();
}

// Applies sim_window_fit to the window inside a subwindow whenever the user sizes it.
class FitToPanel final : public QObject {
  public:
    FitToPanel(QMdiSubWindow* sub, QSize panel) : QObject(sub), sub_(sub), panel_(panel) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == sub_ && e->type() == QEvent::Resize && sub_->widget() &&
            !(sub_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
            const QSize now = sub_->widget()->size();
            const QSize fit = simui::sim_window_fit(now, panel_);
            if (fit != now) sub_->resize(sub_->size() + (fit - now));
        }
        return false;
    }

  private:
    QMdiSubWindow* sub_;
    QSize panel_;
};

// Puts a simulator window into the frame's MDI area with the fixed frame buttons, `title` and
// the size `size_for` gives for the subwindow's frame, centred in the area; the caller shows
// it. With a `panel` size the window follows sim_window_fit when the user sizes it.
QMdiSubWindow* ide_add_simulator_subwindow(IdeFrame& frame, QWidget* window, const char* title,
                                           const std::function<QSize(QSize)>& size_for,
                                           QSize panel) {
    QMdiSubWindow* s = frame.mdi()->addSubWindow(window, plat::kFixedSubWindowFlags);
    s->setAttribute(Qt::WA_DeleteOnClose);
    s->setWindowTitle(title);
    s->setProperty(wboxui::kKeepClearProperty, true);  // device windows keep off the panel
    // the frame around the window: its borders and title bar
    const QMargins m = s->contentsMargins();
    s->resize(size_for(QSize(m.left() + m.right(), m.top() + m.bottom())));
    if (panel.isValid()) s->installEventFilter(new FitToPanel(s, panel));
    const QSize area = frame.mdi()->viewport()->size();
    s->move(std::max(0, (area.width() - s->width()) / 2),
            std::max(0, (area.height() - s->height()) / 2));
    return s;
}

// Takes a simulator subwindow out of the MDI area (its window has left its controller); it is
// deleted once the command that may be running in it has returned. `owner` stops hearing it.
void ide_remove_simulator_subwindow(IdeFrame& frame, QMdiSubWindow* sub, QObject* owner) {
    QObject::disconnect(sub, nullptr, owner, nullptr);
    frame.mdi()->removeSubWindow(sub);
    sub->hide();
    sub->deleteLater();
}

}  // namespace

SimulatorHostBase::SimulatorHostBase(IdeFrame& frame)
    : QObject(nullptr),
      frame_(frame),
      box_(std::make_unique<wbox::Library>()),
      device_windows_(std::make_unique<wboxui::DeviceWindowHost>(*box_, &frame, frame.mdi())),
      machine_out_(std::make_unique<RowPerMessage>(frame.output_sink())) {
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
            if (box_->handles().empty())
                frame_.ide_status_text(
                    "No device is attached: the simulator's Setup attaches devices");
            device_windows_->show_all();
            return true;
        default:
            return on_other_command(id, arg);
    }
}

void SimulatorHostBase::open_window() {
    before_open();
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
    // centred, or further left where the device windows need a column at the right
    if (const int column = device_windows_->column_width(); column > 0) {
        const int room = frame_.mdi()->viewport()->width() - s->width() - column;
        s->move(std::max(0, std::min(s->x(), room)), s->y());
    }
    s->show();
    // the devices of the setup opened before the window had its place
    device_windows_->make_room();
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

std::string SimulatorHostBase::frame_start_dir() const { return frame_.paths().start_dir; }

QSize SimulatorHostBase::frame_room() const { return frame_.mdi()->viewport()->size(); }

}  // namespace ide

#include "ide/ui/simulator_link.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <filesystem>
#include <functional>

#include "ide/commands.h"
#include "ide/paths.h"
#include "ide/target.h"
#include "ide/ui/child.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/frame.h"
#include "platform/wirebox/library.h"
#include "platform/wirebox/ui/device_windows.h"
#include "sim/ui/setup_dialogs.h"
#include "sim/ui/simulator_window.h"

namespace ide {

namespace {

// The simulator window as a child of the frame: its numbers go to the controller.
class SimulatorChild final : public simui::SimulatorWindow, public IdeChild, public HostedWindow {
  public:
    explicit SimulatorChild(sim::SimulatorController& c) : simui::SimulatorWindow(c) {}
    void leave_controller() override { detach(); }
    bool on_command(int id, std::intptr_t) override {
        if (!sim::SimulatorController::sim_is_command(id)) return false;
        controller().on_command(id);
        return true;
    }
    ChildKind kind() const override { return ChildKind::Simulator; }
};

// The simulator's message boxes ("Message").
class MessageBoxes final : public kit::MessageSink {
  public:
    explicit MessageBoxes(IdeFrame& f) : f_(f) {}
    void print(std::string_view text) override {
        f_.dialogs().message_box("Message", std::string(text), plat::BoxIcon::Info,
                                 plat::BoxButtons::Ok);
    }

  private:
    IdeFrame& f_;
};

}  // namespace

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

class SimulatorLink::Impl final : public SimulatorHostBase,
                                  public sim::SimulatorDialogs,
                                  public sim::SimulatorFrame,
                                  public TargetHost {
  public:
    explicit Impl(IdeFrame& frame);
    ~Impl() override;
    simui::SimulatorWindow* window() const;

    // SimulatorDialogs
    std::optional<std::string> choose_load_file() override;
    void breakpoint_table() override;
    int target_setup() override;
    void error_box(const std::string& text) override;
    bool ask(const std::string& text) override;
    // SimulatorFrame
    void restart_simulator() override;
    void update_menus() override;
    std::string start_dir() override;
    // TargetHost
    void status(std::string_view text) override;
    void wait_cursor(bool on) override;
    void close_simulator_window() override;

    // SimulatorHostBase
    std::optional<NewWindow> make_window() override;
    void before_new_load() override;
    void load(const std::string& path) override;
    void activated() override { controller_.activated(); }
    bool on_other_command(int id, std::intptr_t arg) override;

    // Where Select starts: the current descriptor's folder, else the kit's descriptors.
    std::string descriptor_dir() const;
    static constexpr const char* kTargetSetting = "Simulator Target";

    MessageBoxes boxes_;
    sim::Cpu12Target target_;
    sim::SimulatorController controller_;
    DebugTarget debug_;
};

SimulatorLink::SimulatorLink(IdeFrame& frame) : impl_(std::make_unique<Impl>(frame)) {}
SimulatorLink::~SimulatorLink() = default;
bool SimulatorLink::on_frame_command(int id, std::intptr_t arg) {
    return impl_->on_frame_command(id, arg);
}
void SimulatorLink::fill_menu_context(MenuContext& c) const { impl_->fill_menu_context(c); }
sim::Cpu12Target& SimulatorLink::simulated() { return impl_->target_; }
sim::SimulatorController& SimulatorLink::controller() { return impl_->controller_; }
DebugTarget& SimulatorLink::debug_target() { return impl_->debug_; }
simui::SimulatorWindow* SimulatorLink::window() const { return impl_->window(); }

SimulatorLink::Impl::Impl(IdeFrame& frame)
    : SimulatorHostBase(frame),
      boxes_(frame),
      target_(library(), frame.output_sink(), boxes_),
      controller_(target_, *this, *this),
      debug_(controller_, *this) {
    // the setup chosen last time, while its descriptor is still there
    std::error_code ec;
    if (auto p = frame.settings().read(kTargetSetting);
        p && !p->empty() && std::filesystem::is_regular_file(*p, ec))
        target_.descriptor.sim_remember_descriptor_path(p->c_str());
}

SimulatorLink::Impl::~Impl() { close_window(); }

simui::SimulatorWindow* SimulatorLink::Impl::window() const {
    return static_cast<SimulatorChild*>(hosted_widget());
}

void SimulatorLink::Impl::before_new_load() {
    debug_.ide_target_reset();
    debug_.ide_target_select(kTargetSimulator);
}

void SimulatorLink::Impl::load(const std::string& path) {
    target_.loader.set_load_file(path);
    controller_.sim_post_load();
}

bool SimulatorLink::Impl::on_other_command(int id, std::intptr_t) {
    switch (id) {
        case cmd::kFamily0:
        case cmd::kFamily1:
        case cmd::kFamily2:
            if (frame_.profile().family_commands) target_.sim.sim_set_family(id - cmd::kFamily0);
            return true;
        default:
            return false;
    }
}

namespace {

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

}  // namespace

QMdiSubWindow* ide_add_simulator_subwindow(IdeFrame& frame, QWidget* window, const char* title,
                                           QSize size, QSize panel) {
    QMdiSubWindow* s = frame.mdi()->addSubWindow(
        window, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    s->setAttribute(Qt::WA_DeleteOnClose);
    s->setWindowTitle(title);
    s->resize(size);
    if (panel.isValid()) s->installEventFilter(new FitToPanel(s, panel));
    const QSize area = frame.mdi()->viewport()->size();
    s->move(std::max(0, (area.width() - s->width()) / 2),
            std::max(0, (area.height() - s->height()) / 2));
    return s;
}

void ide_remove_simulator_subwindow(IdeFrame& frame, QMdiSubWindow* sub, QObject* owner) {
    QObject::disconnect(sub, nullptr, owner, nullptr);
    frame.mdi()->removeSubWindow(sub);
    sub->hide();
    sub->deleteLater();
}

std::optional<SimulatorHostBase::NewWindow> SimulatorLink::Impl::make_window() {
    auto* w = new SimulatorChild(controller_);
    if (!w->create()) {
        delete w;
        return std::nullopt;
    }
    // 600 by 800, no larger than the panel
    const QSize most = w->full_size();
    return NewWindow{w, w, simui::SimulatorWindow::kTitle,
                     QSize(std::min(600, most.width() + 12), std::min(800, most.height() + 36)),
                     most};
}

std::optional<std::string> SimulatorLink::Impl::choose_load_file() { return frame_load_file(); }

void SimulatorLink::Impl::error_box(const std::string& text) { frame_error(text); }

namespace {

simui::ErrorBox frame_error_box(IdeFrame& frame) {
    return [&frame](QWidget*, const std::string& text) { frame.ide_error(text); };
}

}  // namespace

void SimulatorLink::Impl::breakpoint_table() {
    simui::BreakpointDialog d(target_.breakpoints, target_.sim.sim_get_family() == 2,
                              frame_error_box(frame_), &frame_);
    d.exec();
}

int SimulatorLink::Impl::target_setup() {
    sim::SetupHooks hooks;
    auto ask_file = [this](bool save) -> std::optional<std::string> {
        plat::FileDialogRequest r;
        r.kind = save ? plat::FileDialogRequest::Save : plat::FileDialogRequest::Open;
        r.title = save ? "Save Target Description File" : "Select Target Description File";
        r.filters = {{"Target Descriptor (*.hc12sim)", "*.hc12sim"}};
        r.must_exist = !save;
        r.overwrite_prompt = save;
        r.default_ext = "hc12sim";
        if (!save) r.initial_dir = descriptor_dir();
        return frame_.dialogs().file_dialog(r);
    };
    hooks.select_descriptor = [ask_file] { return ask_file(false); };
    hooks.save_descriptor = [ask_file] { return ask_file(true); };
    hooks.set_caption = [this](const std::string& text) {
        if (subwindow() != nullptr) subwindow()->setWindowTitle(QString::fromStdString(text));
    };
    hooks.show_help = [this] { frame_.ide_show_help("setup.html"); };
    hooks.show_devices = [this] { device_windows().show_all(); };
    simui::TargetSetupDialog d(target_, std::move(hooks), frame_error_box(frame_), &frame_);
    d.exec();
    // the next start comes back to this setup (Default forgets it)
    const char* chosen = target_.descriptor.sim_remembered_descriptor_path();
    frame_.settings().write(kTargetSetting, chosen != nullptr ? chosen : "");
    return d.result_code();
}

std::string SimulatorLink::Impl::descriptor_dir() const {
    std::error_code ec;
    if (const char* p = target_.descriptor.sim_remembered_descriptor_path())
        return kit::path_dir_name(p);
    const std::string& start = frame_.paths().start_dir;
    if (start.empty()) return {};
    const std::filesystem::path kit = std::filesystem::path(start) / ".." / "config" / "targets";
    if (!std::filesystem::is_directory(kit, ec)) return {};
    return std::filesystem::weakly_canonical(kit, ec).string();
}

bool SimulatorLink::Impl::ask(const std::string& text) { return frame_ask(text); }

void SimulatorLink::Impl::restart_simulator() { on_frame_command(cmd::kSimulatorRestart, 0); }

void SimulatorLink::Impl::update_menus() { frame_update_menus(); }

std::string SimulatorLink::Impl::start_dir() { return frame_.paths().start_dir; }

void SimulatorLink::Impl::status(std::string_view text) { frame_.ide_status_text(text); }

void SimulatorLink::Impl::wait_cursor(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void SimulatorLink::Impl::close_simulator_window() {
    close_window();
    frame_.ide_update_menus();
}

}  // namespace ide

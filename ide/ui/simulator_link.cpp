/*
 * Builds the frame's CPU12 simulator and joins its layers: the simulated target, the panel
 * controller over it and the debug layer over the controller, owned by one Impl behind
 * SimulatorLink. Frame commands pass through SimulatorLink to the common host code, which has
 * hooks in Impl for a new load, a new window and commands of this simulator only. The frame's
 * settings carry the chosen descriptor, the setup lines and the clock values from one run to the
 * next: the constructor reads them, and target_setup writes them after its dialog.
 */
#include "ide/ui/simulator_link.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ide/commands.h"
#include "ide/paths.h"
#include "ide/target.h"
#include "ide/ui/frame.h"
#include "platform/wirebox/library.h"
#include "platform/wirebox/ui/device_windows.h"
#include "sim/ui/setup_dialogs.h"
#include "sim/ui/simulator_window.h"
#include "util/data_dir.h"

namespace ide {

namespace {

using SimulatorChild =
    HostedPanel<simui::SimulatorWindow, &sim::SimulatorController::sim_is_command>;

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

class SimulatorLink::Impl final
    : public PanelHost<SimulatorChild, sim::SimulatorController, sim::SimulatorDialogs>,
      public TargetHost {
  public:
    explicit Impl(IdeFrame& frame);
    ~Impl() override;
    sim::SimulatorController& controller() override { return controller_; }

    // SimulatorDialogs
    void breakpoint_table() override;
    int target_setup() override;
    // TargetHost
    void status(std::string_view text) override;
    void wait_cursor(bool on) override;
    void close_simulator_window() override;

    // PanelHost
    QSize window_size(const SimulatorChild& w, QSize panel, QSize frame) const override;
    void before_new_load() override;
    void before_open() override;
    bool on_other_command(int id, std::intptr_t arg) override;

    // Where Select starts: the current descriptor's folder, else the kit's descriptors.
    std::string descriptor_dir() const;
    // The kit's folder of ready descriptors, or "" when it is not there.
    std::string kit_targets_dir() const;
    static constexpr const char* kTargetSetting = "Simulator Target";
    // The setup as the dialog left it, in descriptor lines (devices attached by hand too).
    static constexpr const char* kSetupSetting = "Simulator Setup";
    // Run Fast's pace ("chip" or "fastest") and the oscillator in Hz, for a setup whose
    // descriptor does not name them.
    static constexpr const char* kPaceSetting = "Simulator Pace";
    static constexpr const char* kOscillatorSetting = "Simulator Oscillator";
    void read_clock_settings();
    void write_clock_settings();
    // No setup was ever chosen: the first window takes the profile's first setup.
    bool first_start_ = false;

    // Declaration order is construction order: target_ is built on boxes_, controller_ on target_
    // and debug_ on controller_. Moving one above what it refers to would hand on an object that
    // does not exist yet.
    MessageBoxes boxes_;
    sim::Cpu12Target target_;
    sim::SimulatorController controller_;
    DebugTarget debug_;
};

SimulatorLink::SimulatorLink(IdeFrame& frame) : impl_(std::make_unique<Impl>(frame)) {}

// Needs a frame whose host is a SimulatorLink: the reference cast throws std::bad_cast for a host
// of another class.
SimulatorLink& simulator_link(IdeFrame& frame) {
    return dynamic_cast<SimulatorLink&>(*frame.simulator_host());
}
SimulatorLink::~SimulatorLink() = default;
bool SimulatorLink::on_frame_command(int id, std::intptr_t arg) {
    return impl_->on_frame_command(id, arg);
}
void SimulatorLink::fill_menu_context(MenuContext& c) const { impl_->fill_menu_context(c); }
sim::Cpu12Target& SimulatorLink::simulated() { return impl_->target_; }
sim::SimulatorController& SimulatorLink::controller() { return impl_->controller_; }
DebugTarget& SimulatorLink::debug_target() { return impl_->debug_; }
wboxui::DeviceWindowHost& SimulatorLink::device_windows() { return impl_->device_windows(); }
simui::SimulatorWindow* SimulatorLink::window() const { return impl_->panel(); }

// The base is built before the members, so library() and machine_output() can be used here. The
// two *this arguments give the controller its dialogs and its frame, both of them base parts of
// this object.
SimulatorLink::Impl::Impl(IdeFrame& frame)
    : PanelHost(frame, simui::SimulatorWindow::kTitle),
      boxes_(frame),
      target_(library(), machine_output(), boxes_),
      controller_(target_, *this, *this),
      debug_(controller_, *this) {
    read_clock_settings();
    // the setup chosen last time, while its descriptor is still there
    std::error_code ec;
    const std::optional<std::string> p = frame.settings().read(kTargetSetting);
    // With nothing stored and a first setup named in the profile, the choice waits for
    // before_open. A stored empty string gives false, so a user who went back to no descriptor
    // does not get the kit's setup again.
    first_start_ = !p && !frame.profile().first_simulator_setup.empty();
    if (p && !p->empty() && std::filesystem::is_regular_file(*p, ec))
        target_.descriptor.sim_remember_descriptor_path(p->c_str());
    if (auto kept = frame.settings().read(kSetupSetting); kept && p)
        target_.descriptor.sim_keep_setup(*p, *kept);
}

void SimulatorLink::Impl::read_clock_settings() {
    if (auto pace = frame_.settings().read(kPaceSetting);
        pace && (*pace == "chip" || *pace == "fastest"))
        target_.run.set_pace(*pace == "chip" ? sim::RunPace::kChipSpeed : sim::RunPace::kFastest);
    if (auto hz = frame_.settings().read(kOscillatorSetting); hz && !hz->empty()) {
        char* end = nullptr;
        const unsigned long long v = std::strtoull(hz->c_str(), &end, 10);
        // The number counts only when strtoull has reached the end of the text: 8000000 is taken,
        // 8000000Hz is ignored.
        if (*end == 0) target_.run.set_oscillator_hz(sim::sim_oscillator_in_range(v));
    }
}

void SimulatorLink::Impl::write_clock_settings() {
    frame_.settings().write(kPaceSetting,
                            target_.run.pace() == sim::RunPace::kFastest ? "fastest" : "chip");
    frame_.settings().write(kOscillatorSetting, std::to_string(target_.run.oscillator_hz()));
}

void SimulatorLink::Impl::before_open() {
    // a first start takes the kit's setup (the program's folder is known by now)
    if (!first_start_) return;
    // Cleared before the checks, so the kit's setup is tried for one window only, even when its
    // file is missing.
    first_start_ = false;
    const std::string kit = kit_targets_dir();
    std::error_code ec;
    const std::string first = kit + "/" + frame_.profile().first_simulator_setup;
    if (!kit.empty() && target_.descriptor.sim_remembered_descriptor_path() == nullptr &&
        std::filesystem::is_regular_file(first, ec))
        target_.descriptor.sim_remember_descriptor_path(first.c_str());
}

// The window closes in the destructor body, while controller_ and target_ still live; members are
// destroyed after the body and the base after them, too late for a window that still uses the
// controller.
SimulatorLink::Impl::~Impl() { close_window(); }

void SimulatorLink::Impl::before_new_load() {
    // The reset goes first; the other way round it would act on the target just selected.
    debug_.ide_target_reset();
    debug_.ide_target_select(kTargetSimulator);
}

bool SimulatorLink::Impl::on_other_command(int id, std::intptr_t) {
    switch (id) {
        case cmd::kFamily0:
        case cmd::kFamily1:
        case cmd::kFamily2:
            // The difference is the family number, 0 to 2, and needs the three command numbers to
            // follow one another. Without family commands in the profile the command still counts
            // as handled, but changes nothing.
            if (frame_.profile().family_commands) target_.sim.sim_set_family(id - cmd::kFamily0);
            return true;
        default:
            return false;
    }
}

// A panel of 500 by 900 in a frame that takes 10 by 30 gives 510 by 800: the whole panel fits in
// width, and the height stops at its limit.
QSize SimulatorLink::Impl::window_size(const SimulatorChild&, QSize panel, QSize frame) const {
    // 600 by 800, no larger than the panel in its frame
    return {std::min(600, panel.width() + frame.width()),
            std::min(800, panel.height() + frame.height())};
}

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
        // Without an open simulator window there is no subwindow, and the caption is dropped.
        if (subwindow() != nullptr) subwindow()->setWindowTitle(QString::fromStdString(text));
    };
    hooks.show_help = [this] { frame_.ide_show_help("setup.html"); };
    hooks.show_devices = [this] { device_windows().show_all(); };
    simui::TargetSetupDialog d(target_, std::move(hooks), frame_error_box(frame_), &frame_);
    d.exec();
    // the next start comes back to this setup, devices attached by hand too (Default forgets
    // the descriptor)
    const char* chosen = target_.descriptor.sim_remembered_descriptor_path();
    // No remembered descriptor is stored as an empty string. At the next start that is still a
    // value, so the constructor neither restores a descriptor nor counts a first start.
    const std::string from = chosen != nullptr ? chosen : "";
    std::string lines = target_.descriptor.sim_descriptor_text();
    // Written whatever result the dialog gives. The lines must be stored before the move further
    // down gives them away.
    frame_.settings().write(kTargetSetting, from);
    frame_.settings().write(kSetupSetting, lines);
    write_clock_settings();
    target_.descriptor.sim_keep_setup(from, std::move(lines));
    return d.result_code();
}

std::string SimulatorLink::Impl::descriptor_dir() const {
    if (const char* p = target_.descriptor.sim_remembered_descriptor_path())
        return kit::path_dir_name(p);
    return kit_targets_dir();
}

std::string SimulatorLink::Impl::kit_targets_dir() const {
    std::error_code ec;
    const std::string& start = frame_.paths().start_dir;
    if (start.empty()) return {};
    const std::filesystem::path kit = kit::kit_data_dir(start) + "/config/targets";
    // The error_code forms keep a missing or unreadable folder from throwing; the result is then
    // empty, and before_open leaves the descriptor alone.
    if (!std::filesystem::is_directory(kit, ec)) return {};
    return std::filesystem::weakly_canonical(kit, ec).string();
}

void SimulatorLink::Impl::status(std::string_view text) { frame_.ide_status_text(text); }

// Qt keeps override cursors on a stack, so each call with true needs one with false, or the wait
// cursor stays.
void SimulatorLink::Impl::wait_cursor(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void SimulatorLink::Impl::close_simulator_window() {
    // The window goes first, so that the menus are worked out without it.
    close_window();
    frame_.ide_update_menus();
}

}  // namespace ide

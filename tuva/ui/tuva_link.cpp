#include "tuva/ui/tuva_link.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTimer>
#include <filesystem>

#include "asm/asm.h"
#include "ide/commands.h"
#include "ide/ui/child.h"
#include "ide/ui/frame.h"
#include "ide/ui/simulator_link.h"
#include "platform/wirebox/library.h"
#include "platform/wirebox/ui/device_windows.h"
#include "tuva/asm_backend.h"
#include "tuva/ui/dialogs.h"
#include "tuva/ui/simulator_window.h"

namespace tuvaui {

namespace cmd = ide::cmd;

void tuva_install_assembler(ide::IdeFrame& frame) {
    auto backend = std::make_shared<tuva::TuvaBackend>();
    frame.assembler = [backend](const std::string& line, const std::string& work_dir,
                                kit::MessageSink& out) {
        kasm::Assembler a(out, *backend);
        a.set_work_dir(work_dir);
        a.asm_main(line);
    };
    frame.asm_keyword_test = [](std::string_view word) {
        std::string w(word);
        return kasm::asm_is_keyword(w.c_str());
    };
}

namespace {

// The machine's messages in the Output window: a message starts a row of its own, also after a
// text that another printer left open (the assembler's summary has no line end).
class RowPerMessage final : public kit::MessageSink {
  public:
    explicit RowPerMessage(ide::OutputSink& to) : to_(to) {}
    void print(std::string_view text) override {
        if (text.empty()) return;
        const ide::OutputBuffer* b = to_.target();
        if (!mine_open_ && b != nullptr && !b->pending().empty()) to_.print("\n");
        to_.print(text);
        mine_open_ = text.back() != '\n';
    }

  private:
    ide::OutputSink& to_;
    bool mine_open_ = false;  // our own last text left the row open
};

}  // namespace

// The TUVA window as a child of the frame: its numbers go to the controller.
class TuvaChild final : public TuvaSimulatorWindow, public ide::IdeChild {
  public:
    TuvaChild(tuva::TuvaController& c, std::function<void(TuvaChild*)> gone)
        : TuvaSimulatorWindow(c), gone_(std::move(gone)) {}
    ~TuvaChild() override {
        if (gone_) gone_(this);
    }
    void release() { gone_ = nullptr; }
    bool on_command(int id, std::intptr_t) override {
        if (!tuva::TuvaController::is_command(id)) return false;
        controller().on_command(id);
        return true;
    }
    ide::ChildKind kind() const override { return ide::ChildKind::Simulator; }

  private:
    std::function<void(TuvaChild*)> gone_;
};

TuvaSimulatorLink::TuvaSimulatorLink(ide::IdeFrame& frame)
    : QObject(&frame),
      frame_(frame),
      box_(std::make_unique<wbox::Library>()),
      device_windows_(std::make_unique<wboxui::DeviceWindowHost>(*box_, &frame, frame.mdi())),
      machine_out_(std::make_unique<RowPerMessage>(frame.output_sink())),
      machine_(std::make_unique<tuva::Machine>(*machine_out_, box_.get())),
      controller_(std::make_unique<tuva::TuvaController>(*machine_, *this, *this, choices_)) {
    run_wbox_dialog =
        [this](const tuva::TuvaWboxChoices& now) -> std::optional<tuva::TuvaWboxChoices> {
        WboxSetupDialog d(now, &frame_);
        if (frame_.before_dialog) frame_.before_dialog();
        if (d.exec() != QDialog::Accepted) return std::nullopt;
        return d.choices();
    };
    run_breakpoint_dialog = [this](tuva::TuvaController& c) {
        BreakpointDialog d(c, &frame_);
        d.exec();
    };
    // the file dialogs start in the user's home, not in the program's folder
    const std::string home = QDir::homePath().toStdString();
    if (frame.paths().dialog_dir.empty()) frame.paths().dialog_dir = home;
    if (frame.paths().load_dir.empty()) frame.paths().load_dir = home;
    frame.command_hooks.push_back(
        [this](int id, std::intptr_t arg) { return on_frame_command(id, arg); });
    // Debug > Simulator is greyed while the window is open, whichever child is active
    frame.menu_context_hooks.push_back([this](ide::MenuContext& c) {
        c.simulator_exists = c.simulator_exists || sub_ != nullptr;
    });
    connect(frame.mdi(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
        if (s != nullptr && s == sub_) controller_->activated();
    });
}

TuvaSimulatorLink::~TuvaSimulatorLink() {
    // The frame deletes its children first; a window still open here leaves the controller.
    if (child_ != nullptr) {
        child_->release();
        child_->detach();
    }
}

TuvaSimulatorWindow* TuvaSimulatorLink::window() const { return child_; }

bool TuvaSimulatorLink::on_frame_command(int id, std::intptr_t arg) {
    switch (id) {
        case cmd::kSimulator:
            if (arg == 0 && !ide::ide_choose_simulator_load_file(frame_)) {
                // no new file: the open window comes to the front as it is
                if (sub_ != nullptr) frame_.mdi()->setActiveSubWindow(sub_);
                return true;
            }
            return on_frame_command(cmd::kSimulatorWindow, 0);
        case cmd::kSimulatorWindow:
            if (sub_ == nullptr) open_window();
            if (sub_ != nullptr) {
                frame_.mdi()->setActiveSubWindow(sub_);
                machine_->loader().set_load_file(frame_.paths().load_file);
                controller_->on_command(sim::SIMCMD_LOAD);
            }
            frame_.ide_update_menus();
            return true;
        case cmd::kSimulatorRestart:
            close_window();
            return on_frame_command(cmd::kSimulatorWindow, 0);
        case cmd::kDeviceWindows:
            device_windows_->show_all();
            return true;
        default:
            return false;
    }
}

void TuvaSimulatorLink::open_window() {
    auto* w = new TuvaChild(*controller_, [this](TuvaChild* gone) {
        if (child_ != gone) return;
        child_ = nullptr;
        sub_ = nullptr;
    });
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!w->create()) {
        delete w;
        return;
    }
    // the panel whole, centred in the work area; on a low screen as much as the area holds,
    // the panel scrolling inside
    const QSize most = w->full_size();
    const QSize room = frame_.mdi()->viewport()->size();
    QSize size = most + QSize(12, 36);
    if (size.height() > room.height())
        size.rwidth() += w->style()->pixelMetric(QStyle::PM_ScrollBarExtent);  // its scroll bar
    QMdiSubWindow* s = ide_add_simulator_subwindow(frame_, w, tuva::TuvaController::kCaption,
                                                   size.boundedTo(room), most);
    sub_ = s;
    child_ = w;
    s->show();
    connect(s, &QObject::destroyed, this, [this, s] {
        if (sub_ == s) {
            sub_ = nullptr;
            child_ = nullptr;
        }
        // the MDI area may still name the window that goes: the menus wait for the next turn
        // (and for nothing when the frame itself goes)
        QTimer::singleShot(0, &frame_, [f = &frame_] { f->ide_update_menus(); });
    });
}

void TuvaSimulatorLink::close_window() {
    if (sub_ == nullptr) return;
    QMdiSubWindow* s = sub_;
    TuvaChild* w = child_;
    sub_ = nullptr;
    child_ = nullptr;
    if (w != nullptr) {
        w->release();
        w->detach();
    }
    ide::ide_remove_simulator_subwindow(frame_, s, this);
}

std::optional<std::string> TuvaSimulatorLink::choose_load_file() {
    if (!frame_.ide_choose_load_file()) return std::nullopt;
    return frame_.paths().load_file;
}

void TuvaSimulatorLink::breakpoint_table() {
    if (run_breakpoint_dialog) run_breakpoint_dialog(*controller_);
}

void TuvaSimulatorLink::error_box(const std::string& text) { frame_.ide_error(text); }

bool TuvaSimulatorLink::ask(const std::string& text) { return frame_.ide_ask_yes_no("%s", text); }

std::optional<tuva::TuvaWboxChoices> TuvaSimulatorLink::wbox_setup(
    const tuva::TuvaWboxChoices& now) {
    if (!run_wbox_dialog) return std::nullopt;
    return run_wbox_dialog(now);
}

std::optional<std::string> TuvaSimulatorLink::state_name(bool save) {
    plat::FileDialogRequest r;
    r.kind = save ? plat::FileDialogRequest::Save : plat::FileDialogRequest::Open;
    // the folder of the last state file, else of the load file, else of the source dialogs
    r.initial_dir = state_dir_;
    if (r.initial_dir.empty()) r.initial_dir = kit::path_dir_name(machine_->loader().load_file());
    if (r.initial_dir.empty()) r.initial_dir = frame_.paths().dialog_dir;
    r.filters = {{"Tuva state files (.tvstate)", "*.tvstate"}};
    r.default_ext = "tvstate";
    r.must_exist = !save;
    r.overwrite_prompt = save;
    std::optional<std::string> chosen = frame_.dialogs().file_dialog(r);
    std::error_code ec;
    if (chosen && std::filesystem::is_directory(kit::path_dir_name(*chosen), ec))
        state_dir_ = kit::path_dir_name(*chosen);
    // a name typed without an extension gets it
    if (chosen && save && kit::path_file_name(*chosen).find('.') == std::string::npos)
        *chosen += ".tvstate";
    return chosen;
}

std::optional<std::string> TuvaSimulatorLink::state_open_name() { return state_name(false); }
std::optional<std::string> TuvaSimulatorLink::state_save_name() { return state_name(true); }

void TuvaSimulatorLink::update_menus() { frame_.ide_update_menus(); }

void TuvaSimulatorLink::load_file_chosen(const std::string&) {}

}  // namespace tuvaui

/*
 * Connects the assembler and the simulator to the IDE frame. One function installs the assembler
 * callbacks; the link class owns the machine and its controller and answers the controller's
 * requests for dialogs and file names. The dialogs run through replaceable function members, and
 * an empty one is treated as if the user had made no choice.
 */
#include "tuva/ui/tuva_link.h"

#include <QDir>
#include <QStyle>
#include <filesystem>

#include "asm/asm.h"
#include "ide/ui/frame.h"
#include "platform/wirebox/library.h"
#include "tuva/asm_backend.h"
#include "tuva/ui/dialogs.h"

namespace tuvaui {

namespace cmd = ide::cmd;

void tuva_install_assembler(ide::IdeFrame& frame) {
    // The lambda holds a share of the backend, which keeps it alive after this function returns;
    // every run uses that same object.
    auto backend = std::make_shared<tuva::TuvaBackend>();
    frame.assembler = [backend](const std::string& line, const std::string& work_dir,
                                kit::MessageSink& out) {
        kasm::asm_run(out, *backend, kit::CpuFamily::kHcs12, work_dir, line);
    };
    frame.asm_keyword_test = [](std::string_view word) {
        // A string_view need not end in a null character, so the word is copied before its C
        // string is passed on.
        std::string w(word);
        return kasm::asm_is_keyword(w.c_str());
    };
}

TuvaSimulatorLink::TuvaSimulatorLink(ide::IdeFrame& frame)
    : PanelHost(frame, tuva::TuvaController::kCaption),
      machine_(std::make_unique<tuva::Machine>(machine_output(), &library())),
      controller_(std::make_unique<tuva::TuvaController>(*machine_, *this, *this, choices_)) {
    run_wbox_dialog =
        [this](const tuva::TuvaWboxChoices& now) -> std::optional<tuva::TuvaWboxChoices> {
        WboxSetupDialog d(now, &frame_);
        if (frame_.before_dialog) frame_.before_dialog();
        // Leaving the dialog by Cancel gives no value, which differs from accepting unchanged
        // choices.
        if (d.exec() != QDialog::Accepted) return std::nullopt;
        return d.choices();
    };
    run_breakpoint_dialog = [this](tuva::TuvaController& c) {
        BreakpointDialog d(c, &frame_);
        d.exec();
    };
    // the file dialogs start in the user's home, not in the program's folder
    const std::string home = QDir::homePath().toStdString();
    // A folder that is already set is kept.
    if (frame.paths().dialog_dir.empty()) frame.paths().dialog_dir = home;
    if (frame.paths().load_dir.empty()) frame.paths().load_dir = home;
}

// The window is closed before the controller and machine are destroyed, as members outlive the
// destructor's body.
TuvaSimulatorLink::~TuvaSimulatorLink() { close_window(); }

QSize TuvaSimulatorLink::window_size(const TuvaChild& w, QSize panel, QSize frame) const {
    // the panel whole, centred in the work area; on a low screen as much as the area holds,
    // the panel scrolling inside
    const QSize room = frame_room();
    QSize size = panel + frame;
    // If panel and frame need 900 pixels and the room has 800, the height is cut to 800 and the
    // width grows by a scroll bar, so the bar does not cover the panel.
    if (size.height() > room.height())
        size.rwidth() += w.style()->pixelMetric(QStyle::PM_ScrollBarExtent);  // its scroll bar
    return size.boundedTo(room);
}

void TuvaSimulatorLink::breakpoint_table() {
    if (run_breakpoint_dialog) run_breakpoint_dialog(*controller_);
}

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
    // With the error code argument a failed lookup yields false instead of throwing, and the
    // remembered folder stays as it was.
    if (chosen && std::filesystem::is_directory(kit::path_dir_name(*chosen), ec))
        state_dir_ = kit::path_dir_name(*chosen);
    // a name typed without an extension gets it
    if (chosen && save && kit::path_file_name(*chosen).find('.') == std::string::npos)
        *chosen += ".tvstate";
    return chosen;
}

std::optional<std::string> TuvaSimulatorLink::state_open_name() { return state_name(false); }
std::optional<std::string> TuvaSimulatorLink::state_save_name() { return state_name(true); }

}  // namespace tuvaui

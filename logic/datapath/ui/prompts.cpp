/*
 * Wraps the trainer's message boxes and file dialogs for the register-transfer views. The save and
 * open helpers choose a path first, then transfer the whole text, and show the error text in a box
 * on failure. An empty path stands for a cancelled dialog throughout, so a cancel returns false
 * without an error box.
 */
#include "logic/datapath/ui/prompts.h"

#include "logic/datapath/view_files.h"
#include "logic/gates/ui/draw.h"
#include "platform/dialogs.h"
#include "util/path.h"
#include "util/sink.h"

namespace logic::datapath {

Prompts lt_model_prompts() {
    Prompts p;
    p.error = [](const std::string& text) { logic::lt_error_box(text); };
    p.warning = [](const std::string& text) { logic::lt_warning_box(text); };
    return p;
}

int lt_ask(const std::string& text, bool with_cancel) {
    const int a = with_cancel ? logic::lt_yesnocancel_box(text) : logic::lt_yesno_box(text);
    // Any answer other than Yes or No becomes -1, also for the two-button box.
    return a == plat::kAnswerYes ? 1 : (a == plat::kAnswerNo ? 0 : -1);
}

bool lt_ask_save_state(bool modified, const std::function<bool()>& save) {
    if (!modified) return true;
    const int a = lt_ask("Vill du spara detta tillstånd?", true);
    if (a < 0) return false;
    // Yes with the save dialog cancelled (or the file not written) keeps the state, as Cancel
    if (a == 1) return save();
    return true;
}

void lt_info_box(const std::string& text) {
    logic::lt_dialogs().message_box("", text, plat::BoxIcon::None, plat::BoxButtons::Ok);
}

std::string lt_choose_file(bool save, const std::string& title, const std::string& filter,
                           const std::string& extension) {
    plat::FileDialogRequest r;
    r.kind = save ? plat::FileDialogRequest::Save : plat::FileDialogRequest::Open;
    r.title = title;
    // The pattern is the text between the brackets: "Mikrominne (*.mmtuva)" has them at 11 and 20,
    // so substr(12, 8) gives "*.mmtuva". A filter without both brackets falls back to "*" plus the
    // extension.
    const size_t open = filter.find('('), close = filter.find(')');
    const std::string patterns = open != std::string::npos && close != std::string::npos
                                     ? filter.substr(open + 1, close - open - 1)
                                     : "*" + extension;
    r.filters.push_back({filter, patterns});
    r.must_exist = !save;
    r.overwrite_prompt = save;
    // Drops the leading dot, ".mmtuva" to "mmtuva". The test for empty is needed because substr(1)
    // on an empty string throws.
    r.default_ext = extension.substr(extension.empty() ? 0 : 1);
    return logic::lt_file_dialog(r).value_or("");
}

bool lt_save_state_file(const std::string& title, const std::string& filter,
                        const std::string& extension, const std::string& text) {
    const std::string path = lt_choose_file(true, title, filter, extension);
    if (path.empty()) return false;
    const std::string err = lt_save_text_file(path, text);
    if (!err.empty()) {
        logic::lt_error_box(err);
        return false;
    }
    return true;
}

bool lt_open_state_file(const std::string& title, const std::string& filter,
                        const std::string& extension, std::string* text, std::string* path) {
    *path = lt_choose_file(false, title, filter, extension);
    // *path has been overwritten by now, so after a cancel the caller's path is empty.
    if (path->empty()) return false;
    const std::string err = lt_load_text_file(*path, text);
    if (!err.empty()) {
        logic::lt_error_box(err);
        return false;
    }
    return true;
}

void lt_bad_file(const std::string& path, int line) {
    logic::lt_error_box(kit::format(kBadFileMessage, kit::path_file_name(path).c_str(), line));
}

}  // namespace logic::datapath

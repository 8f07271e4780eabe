// The dialog seam of an IDE with a guard on its Save dialogs: a name chosen there that is a file
// open in another document (by whatever name, links and ".." included) is refused with a box and
// the dialog comes back (the same name chosen again gives the save up), so no writer replaces a
// file that an editor window holds. The document that asks with its own path as the dialog's
// initial path may keep its name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace ide {

class SaveGuardDialogs final : public plat::Dialogs {
  public:
    // The paths of the documents open now.
    using OpenFiles = std::function<std::vector<std::string>()>;
    SaveGuardDialogs(plat::Dialogs& inner, std::string title) : inner_(inner), title_(title) {}
    void set_open_files(OpenFiles open) { open_ = std::move(open); }
    plat::Dialogs& inner() { return inner_; }

    int message_box(const std::string& title, const std::string& text, plat::BoxIcon icon,
                    plat::BoxButtons buttons) override {
        return inner_.message_box(title, text, icon, buttons);
    }
    std::optional<std::string> file_dialog(const plat::FileDialogRequest& request) override;
    std::vector<std::string> file_dialog_files(const plat::FileDialogRequest& request) override {
        return inner_.file_dialog_files(request);
    }
    int custom_dialog(const std::string& name, const std::string& text) override {
        return inner_.custom_dialog(name, text);
    }
    int choice_dialog(const plat::ChoiceRequest& request) override {
        return inner_.choice_dialog(request);
    }

    // The open document that `path` would write over, or empty; `own` is the asking
    // document's path (empty: none).
    std::string open_elsewhere(const std::string& path, const std::string& own) const;

  private:
    plat::Dialogs& inner_;
    std::string title_;
    OpenFiles open_;
};

}  // namespace ide

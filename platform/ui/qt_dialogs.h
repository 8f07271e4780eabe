// The dialog seam answered by Qt: QMessageBox, QFileDialog and the named dialogs of the IDE
// (QDialog subclasses whose objectName is the dialog's name).
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "platform/dialogs.h"

namespace plat {

class QtDialogs final : public Dialogs {
  public:
    explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
    void set_owner(QWidget* owner) { owner_ = owner; }
    int message_box(const std::string& title, const std::string& text, BoxIcon icon,
                    BoxButtons buttons) override;
    std::optional<std::string> file_dialog(const FileDialogRequest& request) override;
    std::vector<std::string> file_dialog_files(const FileDialogRequest& request) override;
    int custom_dialog(const std::string& name, const std::string& text) override;
    int choice_dialog(const ChoiceRequest& request) override;

    // Texts of the About dialog: notice lines, licence lines, version text.
    std::function<void(QWidget* dialog)> fill_about;
    // Runs before any dialog or box shows (the program closes its splash here, so that no
    // question is hidden under it).
    std::function<void()> before_show;

  private:
    // The dialog's choice, several files when `several` is set; empty when cancelled.
    QStringList choose_files(const FileDialogRequest& r, bool several);
    QWidget* owner_;
};

// The filter string of a Qt file dialog: "Label (*.a *.b);;...".
QString qt_filter(const std::vector<FileFilter>& filters);
// A message box's text: a line of more than 200 characters keeps its beginning and its end, so
// no box grows wider than the screen.
QString qt_box_text(const std::string& text);

}  // namespace plat

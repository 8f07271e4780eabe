// The C IDE's dialogs as thin Qt views over their models; each dialog's objectName is its
// resource name and each control's objectName its number.
#pragma once

#include <QDialog>
#include <functional>

#include "cide/ui/dialog_models.h"
#include "cide/ui/find_files.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace cide {

// Runs a dialog modally; tests replace it to fill and answer dialogs offscreen.
using DialogRunner = std::function<int(QDialog&)>;

int run_type_select(QWidget* owner, int& type, const DialogRunner& run);
int run_project_settings(QWidget* owner, ProjectSettingsModel& m, const DialogRunner& run,
                         const std::function<void(const std::string&)>& error_box);
int run_file_settings(QWidget* owner, int doc_type, FileSettingsModel& m, const DialogRunner& run);
int run_project_select(QWidget* owner, ProjectSelectModel& m, const DialogRunner& run);
void run_file_properties(QWidget* owner, const FileProperties& p, const DialogRunner& run);
int run_find_in_files(QWidget* owner, FindInFiles& f, const DialogRunner& run);

class ProjectSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    ProjectSettingsDialog(QWidget* owner, ProjectSettingsModel& m);
    void load();   // model -> controls
    void store();  // controls -> model
    std::function<void(const std::string&)> error_box;

  private:
    ProjectSettingsModel& m_;
    QCheckBox *startup_, *std_inc_, *std_lib_;
    QLineEdit *base_, *objdir_, *targdir_, *as_opt_, *as_def_, *cc_opt_, *cc_def_, *cc_undef_,
        *includes_, *ln_opt_, *libs_, *lib_paths_;
    QPushButton* browse_libs_;
    QListWidget* configs_;
};

}  // namespace cide

// The message boxes and file dialogs of the trainer views, as replaceable functions so that
// tests can answer them. Defaults: QMessageBox (caption "Voltrix") and QFileDialog.
#pragma once

#include <QString>
#include <functional>

#include "logic/datapath/exercises.h"

class QWidget;

namespace logic::datapath {

struct UiPrompts {
    enum Answer { kYes, kNo, kCancel };
    std::function<void(QWidget* owner, const QString& text)> error;
    std::function<void(QWidget* owner, const QString& text)> warning;
    std::function<Answer(QWidget* owner, const QString& text)> yes_no_cancel;
    std::function<bool(QWidget* owner, const QString& text)> yes_no;
    std::function<void(QWidget* owner, const QString& text)> info;  // no caption, OK
    // A path, or empty when cancelled.
    std::function<QString(QWidget*owner, const QString&title, const QString&filter,
                          const QString&extension)>
        save_file, open_file;
};

// The process-wide set the views use.
UiPrompts& lt_prompts();

// Model prompts that show the boxes owned by `owner`.
Prompts lt_model_prompts(QWidget* owner);

// "Vill du spara detta tillstånd?" before closing or loading: false when cancelled; on Yes
// `save` runs first.
bool lt_ask_save_state(QWidget* owner, bool modified, const std::function<void()>& save);

// File helpers: pick a path with the dialog, then read or write the whole text. Errors go to
// the error box. False when cancelled or failed.
bool lt_save_state_file(QWidget* owner, const QString& title, const QString& filter,
                        const QString& extension, const std::string& text,
                        std::string* file_name = nullptr);
bool lt_open_state_file(QWidget* owner, const QString& title, const QString& filter,
                        const QString& extension, std::string* text,
                        std::string* file_name = nullptr);
// The error box for a file whose content is wrong (line from 1).
void lt_bad_file(QWidget* owner, const std::string& path, int line);

}  // namespace logic::datapath

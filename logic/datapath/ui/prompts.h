// Message boxes and file dialogs of the register-transfer views, through the trainer's
// dialogs (lt_error_box, lt_warning_box, ... and its file dialogs).
#pragma once

#include <functional>
#include <string>

#include "logic/datapath/exercises.h"

namespace logic::datapath {

// Model prompts that show the trainer's error and warning boxes.
Prompts lt_model_prompts();

// "Vill du spara detta tillstånd?" before closing or loading: false when cancelled; on Yes
// `save` runs first, and a save that wrote nothing counts as Cancel.
bool lt_ask_save_state(bool modified, const std::function<bool()>& save);
// Yes/No and Yes/No/Cancel questions: 1 yes, 0 no, -1 cancel.
int lt_ask(const std::string& text, bool with_cancel);
// A box without caption and icon, OK only.
void lt_info_box(const std::string& text);

// The path chosen in a save or open dialog ("Mikrominne (*.mmtuva)", ".mmtuva"), empty when
// cancelled.
std::string lt_choose_file(bool save, const std::string& title, const std::string& filter,
                           const std::string& extension);
// Pick a path with the dialog, then write or read the whole text. Errors go to the error box.
// False when cancelled or failed.
bool lt_save_state_file(const std::string& title, const std::string& filter,
                        const std::string& extension, const std::string& text);
bool lt_open_state_file(const std::string& title, const std::string& filter,
                        const std::string& extension, std::string* text, std::string* path);
// The error box for a file whose content is wrong (line from 1).
void lt_bad_file(const std::string& path, int line);

}  // namespace logic::datapath

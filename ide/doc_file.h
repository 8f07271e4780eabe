// The file side of an editor document: byte-exact load and save, the "~name~" backup copy beside
// the file, the outside-change check and the save question. The editor text itself lives in the
// view; these functions take and give its bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ide/file_types.h"

namespace ide {

using FileTime = std::filesystem::file_time_type;

struct DocumentFile {
    std::string path;         // canonical, '/' separators
    std::string file_name;    // the window title
    std::string backup_path;  // dir + "/~" + name + "~"; empty: no backup
    DocumentType type = kDocText;
    bool read_only = false;
    std::optional<FileTime> file_time;    // after this IDE last wrote or loaded the file
    std::optional<FileTime> backup_time;  // after the last refresh of the backup
    std::optional<FileTime> seen_time;    // the file's time the user last knew of
    // What the backup holds: the file as opened (or reloaded), the user's last Save, or the
    // window's text from before a reload. Going back restores it.
    enum class Holds { Opened, Saved, BeforeReload };
    Holds backup_holds = Holds::Opened;
    // The backup holds text dropped at close and stays when the document closes.
    bool keep_backup = false;
};

std::string backup_path_for(std::string_view path);

// Errors of opening a document, as the box texts name them.
enum class OpenProblem { None, Missing, NoRead };

// Fills path, name, type and read-only flag; with must_exist, reports a missing or unreadable
// file. The backup path is left to the caller (see edit_backup_collides).
OpenProblem edit_prepare_document(DocumentFile& doc, std::string_view path, bool must_exist);
// True when the backup name is taken by a file this document did not make.
bool edit_backup_collides(const DocumentFile& doc);

bool edit_file_write_time(const std::string& path, FileTime& out);
// Whole file as bytes (NUL bytes included); sets file and seen time. False when unreadable.
bool edit_load_file(DocumentFile& doc, std::string& bytes);
// How a save went: through a temporary that takes the file's place, or in place (`in_place`):
// when the file's folder refuses a temporary (`folder_refused`) or the file has other hard links.
// A write in place keeps the old contents in a backup until the new ones are complete; a failed
// one leaves the old contents in the file (`restored`).
struct SaveReport {
    bool folder_refused = false;
    bool in_place = false;
    bool restored = false;
    std::string backup;  // where the old contents are when they could not be put back
};
// Writes the bytes exactly; afterwards file time = backup time = seen time = the file's time.
// False when the file cannot be written completely.
bool edit_save_file(DocumentFile& doc, std::string_view bytes, SaveReport* report = nullptr);
// Copies the file to the backup (times copied too); nothing without a backup path.
void edit_make_backup(DocumentFile& doc);
// Writes `bytes` as the backup (a version to go back to that is not the file).
bool edit_save_backup(DocumentFile& doc, std::string_view bytes);
// Dates the backup just before the file, so the file reads as newer than its backup.
void edit_backup_older_than_file(DocumentFile& doc);
// Copies the backup over the file; 0 without a backup path or when the backup is unreadable.
int edit_restore_backup(DocumentFile& doc);
void edit_remove_backup(const DocumentFile& doc);
// Moves the backup file, whose text would otherwise be lost, to a name of its own beside the
// file: the first free of "~name~1", "~name~2", ... The name used, or empty when nothing was
// moved (no backup, or it could not be moved).
std::string edit_set_backup_aside(const DocumentFile& doc);
// The name edit_set_backup_aside would use now.
std::string edit_free_aside_name(const DocumentFile& doc);
int edit_changed_outside(const DocumentFile& doc);
int edit_needs_save_prompt(const DocumentFile& doc, bool modified);
// True while the file on disk is not its last explicit Save: a build wrote other bytes since.
bool edit_file_differs_from_backup(const DocumentFile& doc);

// "10:42" for a time of the same day as now, else "2026-12-18 10:42" (local time).
std::string edit_clock_text(FileTime t, FileTime now);

// The close question of a document: what differs from its last explicit Save and what each
// answer keeps. Answer 1 keeps the newer text (the editor's, which is also the file as a build
// wrote it), answer 0 goes back to the version in the backup and puts the newer text there,
// -1 keeps the window open. No answer loses text: there is no going back where the newer text
// could not be kept, nor to the empty file of a document the user never saved.
enum CloseAnswer : int { kCloseGoBack = 0, kCloseKeepNewer = 1, kCloseCancel = -1, kNoAnswer = 9 };
struct CloseQuestion {
    std::string text;
    std::string keep_label;  // answer 1, the default
    std::string back_label;  // answer 0; empty: not offered
};
// `build` names what writes sources before it runs ("Assemble", "the build").
CloseQuestion edit_close_question(const DocumentFile& doc, bool modified, FileTime now,
                                  std::string_view build = "Assemble");
// Answer 0: the file gets the backup's version back and the backup gets `newest` (the text the
// editor held), then stays. False when the backup cannot be read or either write fails; the
// file is then unchanged.
bool edit_go_back(DocumentFile& doc, std::string_view newest);

}  // namespace ide

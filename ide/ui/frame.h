// The MDI frame of the IDE: menu bar built in code, status bar, the frame's own commands and the
// routing of every other command number to the active MDI child.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/find_replace.h"
#include "ide/menu_state.h"
#include "ide/output.h"
#include "ide/paths.h"
#include "ide/recent_files.h"
#include "ide/save_guard.h"
#include "ide/ui/find_dialog.h"
#include "ide/ui/profile.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/ui/help.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace ide {

class EditorDocument;

struct DocumentFile;
class OutputWindow;
class IdeChild;
class SimulatorHost;

// The key a menu item shows for a command (empty: none).
QKeySequence ide_menu_key(int id);
// Shows `key` beside a menu item whose key something else carries out.
void ide_show_menu_key(QAction* item, const QKeySequence& key);

class IdeFrame : public QMainWindow {
    Q_OBJECT
  public:
    IdeFrame(IdeProfile profile, plat::SettingsStore& settings, plat::Dialogs& dialogs,
             QWidget* parent = nullptr);
    ~IdeFrame() override;

    // The one command entry: the frame's own numbers, everything else to the active child.
    virtual bool on_command(int id, std::intptr_t arg = 0);

    // The assembler run of Assemble: command line, working folder (the source's) and the sink
    // for its messages.
    std::function<void(const std::string& command_line, const std::string& work_dir,
                       kit::MessageSink& out)>
        assembler;
    // The assembler's keyword test for the editor's colouring.
    std::function<int(std::string_view)> asm_keyword_test;

    // Output window and sink (ide_output_print)
    OutputSink& output_sink() { return output_sink_; }
    OutputWindow* output_window() const { return output_; }
    void ide_output_clear();
    void ide_output_activate();
    void output_window_gone(OutputWindow* w);
    virtual EditorDocument* ide_output_jump_to_source(const std::string& file, int number);

    // status bar
    void ide_status_text(std::string_view text);
    void ide_status_ready() { ide_status_text("Ready"); }
    void ide_show_line_col(const std::string& text);
    QString status_text() const;
    QString line_col_text() const;

    virtual void ide_update_menus();
    // What a program variant adds to the menu states (the C IDE: its debugging session).
    virtual void fill_menu_context(MenuContext&) const {}
    virtual void ide_update_title();
    QAction* action(int id) const;
    QMenu* recent_menu() const { return recent_menu_; }

    // documents
    EditorDocument* edit_open_document(bool is_new, const std::string& path, int line = -1);
    EditorDocument* edit_find_by_path(const std::string& path) const;
    EditorDocument* edit_top_document() const;
    const std::vector<EditorDocument*>& documents() const { return docs_; }
    void edit_doclist_remove(EditorDocument* doc);
    // Activates the document of a path, opening it first when needed.
    void ide_show_document(const std::string& path);
    void edit_clear_pc_markers();
    void ide_open_command_line_file(std::string_view text);
    void activate_child(QWidget* child);
    // Closes one MDI child through its close question; false when it stayed open.
    bool close_child(QWidget* child);
    QWidget* active_child() const;
    // The subwindow that holds `w`, or null.
    QMdiSubWindow* sub_of(QWidget* w) const;
    QMdiArea* mdi() const { return mdi_; }

    // message boxes and dialogs (owner: the frame, title: the product title)
    int ide_message_box(const char* format, const std::string* arg, plat::BoxIcon icon,
                        plat::BoxButtons buttons);
    void ide_error_box(const char* format, const std::string& arg);
    void ide_warning_box(const char* format, const std::string& arg);
    bool ide_ask_yes_no(const char* format, const std::string& arg);
    void ide_error(const std::string& text);
    // "FATAL ERROR: %s, Closing %s", then Exit.
    void ide_fatal_error(const std::string& text);
    // The close question of one document: a CloseAnswer.
    int ask_about_save(EditorDocument& doc);
    std::optional<std::string> ide_open_file_dialog(const std::string& initial, bool may_not_exist);
    std::optional<std::string> ide_save_file_dialog(const std::string& initial,
                                                    bool overwrite_prompt);

    // the S-record chosen last (Load File dialog); its folder is remembered apart from sources
    bool ide_choose_load_file();
    void ide_clear_load_file() { paths_.load_file.clear(); }

    // prompts over all documents (the C IDE's build and project close)
    void edit_reload_changed_all();
    // False when the user kept the rest open (Cancel); no document then lost text.
    bool edit_close_all_ask_save();
    // Asks the close question of each document of `docs` that needs one (and has no answer
    // yet) before any closes; the answers wait in the documents. False on Cancel: no answer is
    // kept and nothing changed.
    bool ide_ask_close_questions(const std::vector<EditorDocument*>& docs);
    // Every question of closing all windows (documents, then the other windows' own), asked
    // before anything closes; false when one was cancelled.
    bool ide_prepare_close_all();

    void ide_mru_save();
    RecentFileList& recent() { return recent_; }
    IdePaths& paths() { return paths_; }
    plat::ProcessRunner& runner() { return runner_; }
    const IdeProfile& profile() const { return profile_; }
    plat::Dialogs& dialogs() { return dialogs_; }
    // The path of the document that holds the file `path` names (by any name), or empty.
    std::string ide_open_elsewhere(const std::string& path) const {
        return save_guard_.open_elsewhere(path, {});
    }
    plat::SettingsStore& settings() { return settings_; }
    // At start-up: "Can't retrieve start directory" without one; the file dialogs start in the
    // folder used last (kept in the settings), else in the user's home.
    void ide_start_folders();
    // The user's folder for files the IDE writes on its own (the terminal's log).
    std::string user_folder() const;
    static constexpr const char* kLastFolderSetting = "Last Folder";

    // Handlers of the command families a program plugs in (terminals); the first that answers
    // true has carried out the command.
    std::vector<std::function<bool(int id, std::intptr_t arg)>> command_hooks;

    // The simulator the program brings (none: no Simulator commands); the frame owns it.
    void set_simulator_host(std::unique_ptr<SimulatorHost> host);
    SimulatorHost* simulator_host() const { return simulator_.get(); }

    // Help: the page that stands for the help file, shown by the help system (our viewer
    // windows unless another system is installed; the frame does not own an installed one).
    std::string ide_help_page(const std::string& page = "index.html") const;
    // A page of the program's help folder (the contents without a name).
    void ide_show_help(const std::string& page = "index.html");
    void set_help_system(plat::HelpSystem* help) { help_ = help ? help : own_help_.get(); }
    plat::HelpSystem& help_system() { return *help_; }

    // Runs before the frame's own dialogs (Find/Replace, Print) show; the program closes its
    // splash here.
    std::function<void()> before_dialog;

    // Find/Replace from a document: a new modeless dialog over the frame.
    FindDialog* ide_find_replace(EditorDocument* from);
    FindDialog* find_dialog() const { return find_dialog_; }
    FindReplaceState& find_state() { return find_state_; }

    // Shows the frame with its decorations exactly over the screen's work area.
    void ide_show_over_work_area();
    // Raises the Output window over the documents while another child stays active, unless it
    // would then cover `keep_clear` (global coordinates: the line a jump marked).
    void keep_output_visible(const QRect& keep_clear = {});

  protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

    // The menu bar of the product; a program's frame class builds its own after the frame's.
    virtual void build_menus();
    // Empties the menu bar and builds it again through build_menus.
    void rebuild_menus();
    QAction* add(QMenu* menu, const char* text, int id);
    // Fills a "&Windows" menu with the arrange items and the list of MDI children.
    void install_windows_menu(QMenu* menu);
    void set_recent_menu(QMenu* m) { recent_menu_ = m; }
    void fill_recent_menu();
    void set_frame_title(const std::string& t);
    // false while a tool or Assemble runs
    bool idle() const { return !busy_ && !runner_.busy(); }
    void close_all();

    void open_document_command(int id);
    void new_document_command(int id);
    IdeChild* child_of(QWidget* w) const;

  private:
    void install_keys();
    void arrange(bool tile);
    bool ask_replace_leftover_backup(const DocumentFile& f);
    void assemble();

    IdeProfile profile_;
    plat::SettingsStore& settings_;
    SaveGuardDialogs save_guard_;  // every Save dialog of the frame and its windows
    plat::Dialogs& dialogs_;
    IdePaths paths_;
    RecentFileList recent_;
    OutputSink output_sink_;
    ToolOutputSink tool_output_{output_sink_};  // the runner's children print here
    plat::ProcessRunner runner_;
    std::unique_ptr<plat::HelpSystem> own_help_;
    plat::HelpSystem* help_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    QLabel* status0_ = nullptr;
    QLabel* status1_ = nullptr;
    QMenu* recent_menu_ = nullptr;
    QMenu* windows_menu_ = nullptr;
    std::map<int, QAction*> actions_;
    std::vector<EditorDocument*> docs_;
    OutputWindow* output_ = nullptr;
    int cascade_ = 200;
    QString title_;
    FindReplaceState find_state_;
    QPointer<FindDialog> find_dialog_;
    bool busy_ = false;  // Assemble or a tool is running
    bool destroying_ = false;
    void remember_dialog_dir(const std::string& dir);
    void arrange_icons();
    std::unique_ptr<SimulatorHost> simulator_;
};

}  // namespace ide

// An editor document: one QScintilla editor showing one file, with the backup protocol, the
// outside-change check and the close question.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "ide/doc_file.h"
#include "ide/find_replace.h"
#include "ide/ui/child.h"

class QsciScintilla;
class QPainter;

namespace ide {

class IdeFrame;

class EditorDocument : public QWidget, public IdeChild, public FindEditor {
    Q_OBJECT
  public:
    // The document is set up from an opened file record; the frame makes it.
    EditorDocument(IdeFrame& frame, DocumentFile file, QWidget* parent = nullptr);
    ~EditorDocument() override;

    QsciScintilla* editor() const { return editor_; }
    DocumentFile& file() { return file_; }
    const std::string& path() const { return file_.path; }
    bool modified() const { return modified_; }
    // The editor's text or the file (written for a build) is not the last explicit Save.
    bool differs_from_save() const;

    // edit_load_file / edit_save_file with the editor's text
    bool load();
    bool save_file();
    std::string text_bytes() const;
    void set_text_bytes(std::string_view bytes);

    bool on_command(int id, std::intptr_t arg = 0) override;
    ChildKind kind() const override { return ChildKind::Editor; }
    void fill_menu_context(MenuContext& c) const override;
    bool query_close() override;

    // Activation by the frame: the outside-change question.
    void activated();
    // Loads the file again; unsaved text of the window goes to the backup first.
    void edit_reload();
    void clear_goto_marker();
    void clear_pc_marker();
    int goto_marker_line() const;  // -1 without a marker
    // Where line `line` (from 0) is drawn, in global coordinates; empty when it is out of view.
    QRect line_rect(int line) const;
    void edit_show_line_col();
    void edit_auto_indent(int ch);
    void edit_set_line_indent(int line, int indent);
    bool closed() const { return closed_; }

    // the search's view of the editor
    long length() const override;
    long selection_start() const override;
    long selection_end() const override;
    void set_selection(long start, long end) override;
    bool search(std::string_view text, int flags, long from, long to, long& match_start,
                long& match_end) override;
    std::string text_range(long start, long end) const override;
    long replace(long start, long end, std::string_view text) override;
    void begin_undo_action() override;
    void end_undo_action() override;
    void go_to(long pos) override;
    bool read_only() const override { return file_.read_only; }
    // The close question and its answer given before the close (the frame asks all first);
    // query_close then carries it out without asking.
    bool needs_close_question() const;
    CloseQuestion close_question() const;
    void set_close_answer(std::optional<int> answer) { close_answer_ = answer; }
    bool has_close_answer() const { return close_answer_.has_value(); }

  protected:
    // Tab on a new indented line goes through auto-indent like a typed blank.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

  private:
    void apply_styles();
    void save();
    bool save_as();
    void save_for_build();
    void set_title();
    // Moves a backup that holds the window's text from before a reload aside before it is
    // written over, and says where it went; false (with a box) when it could not be moved.
    bool set_backup_aside();
    void tell_kept(const std::string& kept);
    IdeFrame& frame_;
    DocumentFile file_;
    QsciScintilla* editor_;
    bool modified_ = false;
    bool closed_ = false;
    std::optional<int> close_answer_;
    int auto_indented_line_ = -1;  // the new line auto-indent filled, until something is typed
};

// The PC arrow of a debugger margin: white while the target runs fast, green otherwise.
void edit_draw_pc_arrow(QPainter& p, int x, int y, bool running);

}  // namespace ide

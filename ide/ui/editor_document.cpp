/*
 * Wraps a Scintilla editor in a window of the IDE and ties its text to a file on disk and to a
 * backup of that file. Commands from the frame arrive by number and end in editor messages or in
 * the save, reload and close steps. Loading and saving pass raw bytes between the editor and the
 * file helpers, while the editor's signals keep the modified flag, the title and the line display
 * current. What the backup holds (text as opened, as saved, or from before a reload) decides
 * whether it may be overwritten, must be moved aside, or stays after closing. Closing succeeds
 * once; after that the window counts as closed and is off the frame's document list.
 */
#include "ide/ui/editor_document.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "ide/commands.h"
#include "ide/paths.h"
#include "ide/ui/fonts.h"
#include "ide/ui/frame.h"
#include "ide/ui/lexers.h"
#include "ide/ui/print.h"
#include "util/sink.h"

namespace ide {

namespace {
// Marker numbers double as bit positions in masks, so 3 is found with the mask 1 << 3 = 8. Both
// must stay below 25, where the folding markers begin.
constexpr int kGotoMarker = 3;
constexpr int kPcMarker = 4;
using SB = QsciScintillaBase;
}  // namespace

// Builds the editor and its styles before the signals are connected, so that setting up does not
// reach the handlers. The frame is kept by reference and has to outlive the document, whose
// destructor still calls it.
EditorDocument::EditorDocument(IdeFrame& frame, DocumentFile file, QWidget* parent)
    : QWidget(parent), frame_(frame), file_(std::move(file)) {
    setObjectName("BR6VU12##vekDrawClass");
    // Closing the window only hides it; the object stays until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    editor_ = new QsciScintilla(this);
    editor_->setObjectName("VekEditorClass");
    // Without UTF-8 mode the editor holds the bytes as they came from the file, and the positions
    // used throughout this class are byte offsets.
    editor_->setUtf8(false);
    lay->addWidget(editor_);
    setFocusProxy(editor_);
    set_title();
    apply_styles();

    // The editor reports when the text leaves or returns to its save point, so undoing back to the
    // saved text clears the flag again. The flag is set first because the title is updated right
    // after it.
    connect(editor_, &QsciScintilla::modificationChanged, this, [this](bool m) {
        modified_ = m;
        frame_.ide_update_title();
    });
    connect(editor_, &QsciScintillaBase::SCN_CHARADDED, this,
            [this](int ch) { edit_auto_indent(ch); });
    // The filter sees key presses before the editor does, which is what lets Tab be handled on an
    // automatically indented line.
    editor_->installEventFilter(this);
    connect(editor_, &QsciScintilla::cursorPositionChanged, this,
            [this](int, int) { edit_show_line_col(); });
    resize(800, 400);
}

EditorDocument::~EditorDocument() {
    // A document that closed through query_close has already left the list; this covers one that
    // is destroyed without being closed.
    if (!closed_) frame_.edit_doclist_remove(this);
}

void EditorDocument::set_title() {
    QString t = ide_display_text(file_.file_name);
    if (file_.read_only) t += " (Read Only)";
    setWindowTitle(t);
}

// Picks lexer, fonts and colours by file type, then sets the margins and markers common to all
// types. Read-only mode comes last.
void EditorDocument::apply_styles() {
    QsciScintilla* e = editor_;
    const QFont f = ide_fixed_font(10);
    auto style = [e](int s, unsigned fg) {
        e->SendScintilla(SB::SCI_STYLESETFORE, s, colorref(fg));
        e->SendScintilla(SB::SCI_STYLESETBACK, s, QColor(Qt::white));
    };
    switch (file_.type) {
        case kDocAsm: {
            auto* lx = new AsmLexer(e);
            lx->keywords().is_keyword = frame_.asm_keyword_test;
            // The profile's register words take effect only together with its instruction words:
            // with an empty instruction list both word lists keep what the lexer came with.
            if (const IdeProfile& p = frame_.profile(); !p.asm_instruction_words.empty()) {
                lx->keywords().lists[0] = WordList(p.asm_instruction_words);
                lx->keywords().lists[2] = WordList(p.asm_register_words);
            }
            lx->setDefaultFont(f);
            lx->setDefaultPaper(Qt::white);
            lx->setDefaultColor(Qt::black);
            // The index is the lexer's style number, so the order of the entries matters, and
            // their number must match the 15 in the loop below.
            static constexpr unsigned colours[15] = {
                0x000000, 0x808080, 0x0000FF, 0xBEBE00, 0x000000, 0x00C000, 0xFF0000, 0x000000,
                0x0000FF, 0x808000, 0x000000, 0x007F00, 0xBEBE00, 0xBEBE00, 0x000000};
            for (int s = 0; s < 15; ++s) {
                lx->setColor(colorref(colours[s]), s);
                lx->setPaper(Qt::white, s);
                lx->setFont(f, s);
            }
            e->setLexer(lx);
            break;
        }
        case kDocC:
        case kDocHeader:
        case kDocLinkerScript: {
            bool lsc = file_.type == kDocLinkerScript;
            auto* lx = new ListCppLexer(lsc ? kLscKeywords0 : kCKeywords0,
                                        lsc ? kLscKeywords1 : kCKeywords1, e);
            lx->setDefaultFont(f);
            lx->setDefaultPaper(Qt::white);
            lx->setDefaultColor(Qt::black);
            // Every style gets a plain black base first and the rows below then recolour some of
            // them; run the other way round, this loop would wipe those colours.
            for (int s = 0; s < 128; ++s) {
                lx->setFont(f, s);
                lx->setPaper(Qt::white, s);
                lx->setColor(Qt::black, s);
            }
            struct Row {
                int style;
                unsigned fg;
            };
            static constexpr Row c_rows[] = {{1, 0x007F00},  {2, 0x007F00}, {4, 0x0000FF},
                                             {5, 0xFF0000},  {6, 0xBEBE00}, {9, 0x0000FF},
                                             {10, 0x5A5A5A}, {16, 0x7A3264}};
            static constexpr Row l_rows[] = {{5, 0xFF0000},  {2, 0x007F00}, {9, 0x0000FF},
                                             {10, 0x5A5A5A}, {4, 0x0000FF}, {6, 0xBEBE00}};
            if (lsc) {
                for (auto r : l_rows) lx->setColor(colorref(r.fg), r.style);
                // Style 16, the second keyword set, stands out by bold type in linker scripts,
                // while in C it gets a colour from its row.
                QFont b = f;
                b.setBold(true);
                lx->setFont(b, 16);
            } else {
                for (auto r : c_rows) lx->setColor(colorref(r.fg), r.style);
            }
            e->setLexer(lx);
            e->setTabIndents(true);
            e->setIndentationWidth(8);
            // Scintilla uses style 34 for a matched brace and 35 for one without a partner, so the
            // first shows bold and the second underlined once brace matching is on.
            e->SendScintilla(SB::SCI_STYLESETBOLD, 34UL, 1L);
            e->SendScintilla(SB::SCI_STYLESETUNDERLINE, 35UL, 1L);
            break;
        }
        case kDocAdaBody:
        case kDocAdaSpec:
            // Ada is set through raw Scintilla messages with no lexer object, so editor_->lexer()
            // gives no AsmLexer here and the font and colours go straight to the editor.
            e->SendScintilla(SB::SCI_SETLEXERLANGUAGE, 0UL, "ada");
            e->SendScintilla(SB::SCI_SETKEYWORDS, 0UL,
                             "abort abs abstract accept access aliased all and array at begin body "
                             "case constant "
                             "declare delay delta digits do else elsif end entry exit for function "
                             "generic goto if "
                             "in is limited loop mod new not null of or others out package pragma "
                             "private procedure "
                             "protected raise range record rem renames requeue return reverse "
                             "select separate subtype "
                             "tagged task terminate then type until use when while with xor");
            e->setFont(f);
            style(1, 0xFF0000);
            style(10, 0x007F00);
            style(3, 0x0000FF);
            style(7, 0xBEBE00);
            break;
        default:
            e->setFont(f);
            break;
    }
    // margins and markers
    e->setMarginType(0, QsciScintilla::NumberMargin);
    // Width 0 keeps the line number margin hidden.
    e->setMarginWidth(0, 0);
    e->setMarginType(1, QsciScintilla::SymbolMargin);
    e->setMarginWidth(1, 14);
    e->setMarginSensitivity(1, true);
    // The mask has bits 0 to 24 set, so this margin shows the markers defined below, including 3
    // and 4, and leaves out 25 to 31, which draw the folding boxes.
    e->setMarginMarkerMask(1, 0x01FFFFFF);
    // setFolding gives the margin its own width and the folding markers their own colours, so the
    // width and colours wanted here have to be set after it.
    e->setFolding(QsciScintilla::BoxedTreeFoldStyle, 2);
    e->setMarginWidth(2, 12);
    e->setFoldMarginColors(Qt::white, Qt::white);
    for (int m = 25; m <= 31; ++m) {
        e->setMarkerForegroundColor(Qt::white, m);
        e->setMarkerBackgroundColor(colorref(0x5A5A5A), m);
    }
    e->markerDefine(QsciScintilla::Circle, 0);
    e->setMarkerForegroundColor(Qt::black, 0);
    e->setMarkerBackgroundColor(colorref(0x0000FF), 0);
    e->markerDefine(QsciScintilla::Circle, 1);
    e->setMarkerForegroundColor(colorref(0x5A5A5A), 1);
    e->markerDefine(QsciScintilla::RightArrow, kGotoMarker);
    e->setMarkerForegroundColor(Qt::black, kGotoMarker);
    e->setMarkerBackgroundColor(Qt::black, kGotoMarker);
    e->markerDefine(QsciScintilla::RightArrow, kPcMarker);
    e->setMarkerForegroundColor(Qt::black, kPcMarker);
    e->setMarkerBackgroundColor(colorref(0x00B400), kPcMarker);
    e->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    if (file_.read_only) e->setReadOnly(true);
}

// Copies the text by its length, so zero bytes inside it survive. The pointer belongs to the
// editor and holds only until the next change, which is why a copy is returned.
std::string EditorDocument::text_bytes() const {
    long n = editor_->SendScintilla(SB::SCI_GETLENGTH);
    const char* p =
        static_cast<const char*>(editor_->SendScintillaPtrResult(SB::SCI_GETCHARACTERPOINTER));
    return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

// Replaces the whole text as a fresh load: nothing to undo, save point set, caret at the start.
// Scintilla refuses changes to a read-only text, so that mode is lifted for the duration and put
// back at the end.
void EditorDocument::set_text_bytes(std::string_view bytes) {
    bool ro = editor_->isReadOnly();
    editor_->setReadOnly(false);
    editor_->SendScintilla(SB::SCI_CANCEL);
    // Undo collection is off while the text is swapped, so Undo cannot lead back to the previous
    // contents.
    editor_->SendScintilla(SB::SCI_SETUNDOCOLLECTION, 0UL);
    editor_->SendScintilla(SB::SCI_CLEARALL);
    editor_->SendScintilla(SB::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                           bytes.data());
    editor_->SendScintilla(SB::SCI_SETUNDOCOLLECTION, 1UL);
    editor_->SendScintilla(SB::SCI_EMPTYUNDOBUFFER);
    editor_->SendScintilla(SB::SCI_SETSAVEPOINT);
    editor_->SendScintilla(SB::SCI_GOTOPOS, 0UL);
    editor_->setReadOnly(ro);
    // Set directly as well, because the editor signals only a change of state.
    modified_ = false;
}

// On failure the editor keeps the text it had. The status line returns to ready on both paths.
bool EditorDocument::load() {
    std::string bytes;
    frame_.ide_status_text("Loading file, please wait...");
    if (!edit_load_file(file_, bytes)) {
        frame_.ide_status_ready();
        return false;
    }
    set_text_bytes(bytes);
    frame_.ide_status_ready();
    return true;
}

// Writes the window's text and words the failure from the report. When the folder was refused, the
// write in place failed and nothing was restored, the message joins three parts: the folder can't
// be written, writing in place failed, and the old contents are in the backup named. On false the
// document still counts as modified if it was.
bool EditorDocument::save_file() {
    SaveReport how;
    if (!edit_save_file(file_, text_bytes(), &how)) {
        if (how.in_place) {
            const std::string left = how.restored ? "the file keeps its old contents"
                                                  : "the file may be incomplete, its old contents "
                                                    "are in '" +
                                                        how.backup + "'";
            // The finished text goes in through "%s", so a percent sign in a path is not read as a
            // format.
            frame_.ide_error_box(
                "%s",
                kit::format("Can't write to file '%s': %swriting the file in place failed; %s",
                            file_.path.c_str(),
                            how.folder_refused ? "its folder can't be written, and " : "",
                            left.c_str()));
        } else if (!how.folder_refused) {
            frame_.ide_error_box("Can't write to file '%s', is file write protected?", file_.path);
        } else {
            frame_.ide_error_box("Can't write to file '%s': its folder can't be written",
                                 file_.path);
        }
        return false;
    }
    editor_->SendScintilla(SB::SCI_SETSAVEPOINT);
    modified_ = false;
    return true;
}

// Without a path this goes to save_as, which calls back here once a path is chosen. Unlike
// save_for_build, it also brings the backup up to the saved text.
void EditorDocument::save() {
    if (file_.path.empty()) {
        save_as();
        return;
    }
    // the text from before a reload, in the backup, is not written over by the saved version
    if (file_.backup_holds == DocumentFile::Holds::BeforeReload && !set_backup_aside()) return;
    // The backup is renewed only after the file was written; a failed save leaves the backup and
    // the record of what it holds as they were.
    if (save_file()) {
        edit_make_backup(file_);
        file_.backup_holds = DocumentFile::Holds::Saved;
    }
    frame_.ide_update_title();
}

// False means that the dialog was cancelled. True means that a name was chosen, and the document
// keeps that name whatever the save then reports.
bool EditorDocument::save_as() {
    auto chosen = frame_.ide_save_file_dialog(file_.path, true);
    if (!chosen) return false;
    file_.path = *chosen;
    file_.file_name = kit::path_file_name(*chosen);
    set_title();
    save();
    return true;
}

// Writes the file but leaves the backup alone, so the version from before the build can still be
// compared with and gone back to on closing.
void EditorDocument::save_for_build() {
    if (file_.path.empty()) {
        save_as();
        return;
    }
    save_file();
}

// After save_for_build the window is unmodified although the user never saved, so the file is also
// compared with its backup. A read-only document never differs.
bool EditorDocument::differs_from_save() const {
    if (file_.read_only) return false;
    return modified_ || edit_file_differs_from_backup(file_);
}

int EditorDocument::goto_marker_line() const {
    int line = static_cast<int>(editor_->SendScintilla(SB::SCI_MARKERNEXT, 0UL, 1L << kGotoMarker));
    return line;
}

// Gives the line's strip across the full width of the view in screen coordinates, or an empty
// rectangle when the line does not exist or is out of view. A partly visible line counts: with a
// height of 16, y = -10 still gives a rectangle and y = -16 does not.
QRect EditorDocument::line_rect(int line) const {
    const long pos = editor_->SendScintilla(SB::SCI_POSITIONFROMLINE, line);
    if (pos < 0) return {};
    const int y = static_cast<int>(editor_->SendScintilla(SB::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int h = static_cast<int>(editor_->SendScintilla(SB::SCI_TEXTHEIGHT, line));
    QWidget* view = editor_->viewport();
    if (y + h <= 0 || y >= view->height()) return {};
    return QRect(view->mapToGlobal(QPoint(0, y)), QSize(view->width(), h));
}

void EditorDocument::clear_goto_marker() { editor_->markerDeleteAll(kGotoMarker); }
void EditorDocument::clear_pc_marker() { editor_->markerDeleteAll(kPcMarker); }

// The editor counts from 0 and the status display from 1.
void EditorDocument::edit_show_line_col() {
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
    frame_.ide_show_line_col(kit::format("Ln %d Col %d", line + 1, index + 1));
}

// Changes the indentation while caret and selection stay with the same text. A negative indent is
// ignored.
void EditorDocument::edit_set_line_indent(int line, int indent) {
    if (indent < 0) return;
    long sel_start = editor_->SendScintilla(SB::SCI_GETSELECTIONSTART);
    long sel_end = editor_->SendScintilla(SB::SCI_GETSELECTIONEND);
    long before = editor_->SendScintilla(SB::SCI_GETLINEINDENTPOSITION, line);
    editor_->SendScintilla(SB::SCI_SETLINEINDENTATION, line, indent);
    long after = editor_->SendScintilla(SB::SCI_GETLINEINDENTPOSITION, line);
    // Growing from 100 to 108 moves a position at 103 to 111. Shrinking from 108 to 100 moves 110
    // to 102, and 104, inside the blanks taken away, goes to 100. Positions before the changed
    // part stay.
    auto move = [&](long& p) {
        if (after > before) {
            if (p >= before) p += after - before;
        } else if (after < before) {
            if (p >= after) p = p < before ? after : p + (after - before);
        }
    };
    move(sel_start);
    move(sel_end);
    editor_->SendScintilla(SB::SCI_SETSEL, sel_start, sel_end);
}

// A new line starts where the text of the nearest line above with any text starts, never
// beyond: lines of blanks only are passed over, and the one just left is emptied, so blanks do
// not pile up. Text that Enter carried down keeps its column. On a new indented line the first
// blank or tab typed replaces the indentation (a line typed with its own leading blanks starts
// where they say), and in an assembly source a first word that is no mnemonic or directive
// goes back to column 1 when a blank, tab or colon ends it: it is a label.
void EditorDocument::edit_auto_indent(int ch) {
    // The notification comes after the insertion, so the position is behind the typed character.
    const long pos = editor_->SendScintilla(SB::SCI_GETCURRENTPOS);
    const int line = static_cast<int>(editor_->SendScintilla(SB::SCI_LINEFROMPOSITION, pos));
    auto line_start = [&](int l) { return editor_->SendScintilla(SB::SCI_POSITIONFROMLINE, l); };
    auto line_end = [&](int l) { return editor_->SendScintilla(SB::SCI_GETLINEENDPOSITION, l); };
    auto text_start = [&](int l) {
        return editor_->SendScintilla(SB::SCI_GETLINEINDENTPOSITION, l);
    };
    // blanks and tabs only (also an empty line)
    auto blank = [&](int l) { return text_start(l) == line_end(l); };
    // In text with CR LF ends the '\n' completes the line, so that is the character acted on; only
    // CR mode waits for '\r'.
    const long eol = editor_->SendScintilla(SB::SCI_GETEOLMODE);
    const int line_end_char = eol == SB::SC_EOL_CR ? '\r' : '\n';
    // The remembered line is cleared up front, so each return below ends the special treatment
    // unless the line is stored again on the way.
    const int typed_on = auto_indented_line_;
    auto_indented_line_ = -1;
    if (ch != line_end_char) {
        // Typing on another line, or with text behind the caret, is ordinary editing and is left
        // alone.
        if (line != typed_on || pos != line_end(line)) return;
        const bool separator = ch == ' ' || ch == '\t' || ch == ':';
        // With 8 blanks of automatic indentation, a typed blank makes 9; the whole line is
        // replaced by that one blank and the caret goes behind it. Further blanks then add up as
        // usual.
        if (ch != ':' && separator && blank(line)) {
            // the user's own indentation instead of ours
            const char text[2] = {static_cast<char>(ch), '\0'};
            editor_->SendScintilla(SB::SCI_SETTARGETSTART, line_start(line));
            editor_->SendScintilla(SB::SCI_SETTARGETEND, line_end(line));
            editor_->SendScintilla(SB::SCI_REPLACETARGET, 1UL, text);
            editor_->SendScintilla(SB::SCI_GOTOPOS, line_start(line) + 1);
            return;
        }
        // the first word so far, without the character just typed
        const long from = text_start(line), to = separator ? pos - 1 : pos;
        std::string word;
        for (long p = from; p < to; ++p)
            word += static_cast<char>(editor_->SendScintilla(SB::SCI_GETCHARAT, p));
        // A word that starts or continues with other characters, such as a comment sign, ends the
        // watch and keeps its indentation.
        const bool one_word = !word.empty() &&
                              edit_asm_is_word_start(static_cast<unsigned char>(word[0])) &&
                              std::all_of(word.begin(), word.end(), [](char c) {
                                  return edit_asm_is_word_char(static_cast<unsigned char>(c));
                              });
        if (!one_word) return;
        // Only assembly sources have this lexer; in other files the label rule stops here, though
        // the replaced indentation above applies to them too.
        auto* lexer = dynamic_cast<AsmLexer*>(editor_->lexer());
        if (lexer == nullptr) return;
        if (!separator) {
            auto_indented_line_ = line;  // still the first word
            return;
        }
        // A colon makes any word a label. With the line starting at 200 and "loop " typed from
        // 208, the caret at 213 moves to 205 as the word goes back to the first column, unless the
        // lexer knows "loop" as a statement word.
        if (ch == ':' || !edit_asm_is_statement_word(word, lexer->keywords()))
            edit_set_line_indent(line, 0);
        return;
    }
    if (line == 0) return;
    // Emptying the line above shifts the positions that follow, so pos is out of date from here
    // on; the helpers ask the editor afresh each time.
    if (blank(line - 1) && line_end(line - 1) > line_start(line - 1)) {
        editor_->SendScintilla(SB::SCI_SETTARGETSTART, line_start(line - 1));
        editor_->SendScintilla(SB::SCI_SETTARGETEND, line_end(line - 1));
        editor_->SendScintilla(SB::SCI_REPLACETARGET, 0UL, "");
    }
    // Enter in the middle of a line brought text down, and that text stays in its column.
    if (!blank(line)) return;
    int indent = 0;
    for (int l = line - 1; l >= 0; --l) {
        if (blank(l)) continue;
        indent = static_cast<int>(editor_->SendScintilla(SB::SCI_GETLINEINDENTATION, l));
        break;
    }
    if (indent <= 0) return;
    edit_set_line_indent(line, indent);
    editor_->SendScintilla(SB::SCI_GOTOPOS, line_end(line));
    auto_indented_line_ = line;
}

// Takes over a plain Tab on the line that was just indented, so that it replaces the indentation
// as a typed blank does. Other events take the normal way.
bool EditorDocument::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor_ || event->type() != QEvent::KeyPress || auto_indented_line_ < 0)
        return QWidget::eventFilter(watched, event);
    const auto* k = static_cast<QKeyEvent*>(event);
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
    // The caret may have moved since the indentation was made, so the line is compared again; with
    // a selection, Tab keeps its usual meaning.
    if (k->key() != Qt::Key_Tab || k->modifiers() != Qt::NoModifier || editor_->hasSelectedText() ||
        line != auto_indented_line_)
        return QWidget::eventFilter(watched, event);
    // the editor's Tab inserts without a character notification: insert it here
    editor_->SendScintilla(SB::SCI_REPLACESEL, 0UL, "\t");
    edit_auto_indent('\t');
    return true;
}

// A read-only document offers neither undo nor redo and never counts as modified. The clipboard
// may have no data at all, hence the pointer test.
void EditorDocument::fill_menu_context(MenuContext& c) const {
    c.selection = editor_->hasSelectedText();
    c.can_undo = !file_.read_only && editor_->isUndoAvailable();
    c.can_redo = !file_.read_only && editor_->isRedoAvailable();
    const QMimeData* md = QApplication::clipboard()->mimeData();
    c.clipboard_text = md && md->hasText();
    c.modified_writable = !file_.read_only && modified_;
    c.can_find = c.can_print = true;
}

// Mostly true means that the command is known, but the two queries, kQueryModified and
// kIsSamePath, return their answer the same way, so false from them does not mean an unknown
// command.
bool EditorDocument::on_command(int id, std::intptr_t arg) {
    switch (id) {
        case cmd::kKeyLeft:
        case cmd::kKeyUp:
        case cmd::kKeyDown:
        case cmd::kKeyRight: {
            // The id minus kKeyLeft is the index, so the four command numbers must follow each
            // other in this order; kKeyLeft + 2 gives the down key.
            static constexpr int keys[] = {Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right};
            QKeyEvent ev(QEvent::KeyPress, keys[id - cmd::kKeyLeft], Qt::NoModifier);
            QCoreApplication::sendEvent(editor_, &ev);
            return true;
        }
        case cmd::kQueryModified:
            return !file_.read_only && modified_;
        // The line in arg counts from 0 here, while kShowPcLine below counts from 1. The old mark
        // goes first, so there is one at a time, and a folded line is opened.
        case cmd::kGotoLineMark: {
            int line = static_cast<int>(arg);
            editor_->markerDeleteAll(kGotoMarker);
            editor_->markerAdd(line, kGotoMarker);
            editor_->SendScintilla(SB::SCI_GOTOLINE, line);
            editor_->ensureLineVisible(line);
            return true;
        }
        case cmd::kShowPcLine: {
            int line = static_cast<int>(arg) - 1;
            editor_->markerDeleteAll(kPcMarker);
            int v = static_cast<int>(editor_->SendScintilla(SB::SCI_LINESONSCREEN));
            int f = static_cast<int>(editor_->SendScintilla(SB::SCI_GETFIRSTVISIBLELINE));
            if (line < f)
                editor_->SendScintilla(SB::SCI_LINESCROLL, 0UL,
                                       static_cast<long>(line - f - v / 2));
            else if (line > f + v - 3)
                editor_->SendScintilla(SB::SCI_LINESCROLL, 0UL,
                                       static_cast<long>(line - (f + v - v / 2)));
            editor_->markerAdd(line, kPcMarker);
            return true;
        }
        case cmd::kClose:
            frame_.close_child(this);
            return true;
        case cmd::kKeySave:  // Ctrl+S
            // The key does nothing in a read-only document but still counts as handled.
            if (!file_.read_only) save();
            return true;
        case cmd::kSave:
            save();
            return true;
        case cmd::kSaveAs:
            save_as();
            return true;
        case cmd::kSaveForBuild:
            save_for_build();
            return true;
        case cmd::kRedo:
            editor_->redo();
            return true;
        case cmd::kUndo:
            editor_->undo();
            return true;
        case cmd::kCut:
            editor_->cut();
            return true;
        case cmd::kCopy:
            editor_->copy();
            return true;
        case cmd::kPaste:
            editor_->paste();
            return true;
        case cmd::kDelete:
            editor_->removeSelectedText();
            return true;
        case cmd::kSelectAll:
            editor_->selectAll();
            return true;
        case cmd::kKeyFind:  // Ctrl+F
        case cmd::kFindReplace:
            frame_.ide_find_replace(this);
            return true;
        case cmd::kPrint:
            // The hook may be empty. It runs before printing because whatever must leave the
            // screen ahead of a dialog, such as the splash, is closed there.
            if (frame_.before_dialog) frame_.before_dialog();
            edit_print(*this, true);
            return true;
        case cmd::kUpdateLineCol:
            edit_show_line_col();
            return true;
        case cmd::kIsSamePath:
            // Here arg carries a pointer to a zero-terminated path; a null one matches nothing.
            return arg && same_path(file_.path, reinterpret_cast<const char*>(arg));
        default:
            return false;
    }
}

long EditorDocument::length() const { return editor_->SendScintilla(SB::SCI_GETLENGTH); }
long EditorDocument::selection_start() const {
    return editor_->SendScintilla(SB::SCI_GETSELECTIONSTART);
}
long EditorDocument::selection_end() const {
    return editor_->SendScintilla(SB::SCI_GETSELECTIONEND);
}
void EditorDocument::set_selection(long start, long end) {
    editor_->SendScintilla(SB::SCI_SETSEL, static_cast<unsigned long>(start), end);
}

// Looks between two byte positions; Scintilla searches backwards when from is greater than to.
// Without a match the two results are left untouched.
bool EditorDocument::search(std::string_view text, int flags, long from, long to, long& match_start,
                            long& match_end) {
    editor_->SendScintilla(SB::SCI_SETTARGETSTART, static_cast<unsigned long>(from));
    editor_->SendScintilla(SB::SCI_SETTARGETEND, static_cast<unsigned long>(to));
    editor_->SendScintilla(SB::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags));
    const std::string t(text);
    if (editor_->SendScintilla(SB::SCI_SEARCHINTARGET, static_cast<unsigned long>(t.size()),
                               t.c_str()) < 0)
        return false;
    match_start = editor_->SendScintilla(SB::SCI_GETTARGETSTART);
    match_end = editor_->SendScintilla(SB::SCI_GETTARGETEND);
    return true;
}

// Needs start <= end, since the difference becomes the string's size. The editor writes a closing
// zero after the text, which falls on the string's own terminator.
std::string EditorDocument::text_range(long start, long end) const {
    std::string t(static_cast<std::size_t>(end - start), '\0');
    if (end > start) editor_->SendScintilla(SB::SCI_GETTEXTRANGE, start, end, t.data());
    return t;
}

// Returns the length of the new text, so the replaced part ends at start plus the result. The text
// goes in literally, without expanding search groups.
long EditorDocument::replace(long start, long end, std::string_view text) {
    const std::string t(text);
    editor_->SendScintilla(SB::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    editor_->SendScintilla(SB::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    return editor_->SendScintilla(SB::SCI_REPLACETARGET, static_cast<unsigned long>(t.size()),
                                  t.c_str());
}

// Each begin needs its end; the changes between them are undone in one step.
void EditorDocument::begin_undo_action() { editor_->SendScintilla(SB::SCI_BEGINUNDOACTION); }
void EditorDocument::end_undo_action() { editor_->SendScintilla(SB::SCI_ENDUNDOACTION); }
void EditorDocument::go_to(long pos) {
    editor_->SendScintilla(SB::SCI_GOTOPOS, static_cast<unsigned long>(pos));
}

// Checks for a change made by another program when the window becomes active, and warns about
// unsaved text if there is some.
void EditorDocument::activated() {
    if (edit_changed_outside(file_)) {
        const char* question =
            modified_ ? "File '%s' has been changed outside the editor, reload it? The changes "
                        "in this window that are not saved go to the backup file, and closing "
                        "without saving brings them back"
                      : "File '%s' has been changed outside the editor, reload it?";
        if (frame_.ide_ask_yes_no(question, file_.file_name))
            edit_reload();
        else {
            // After a No, the file's present time counts as seen, so the same change does not
            // bring the question up again at the next activation.
            FileTime t;
            if (edit_file_write_time(file_.path, t)) file_.seen_time = t;
        }
    }
    frame_.ide_update_title();
}

// Brings in the file from disk. The order matters: an earlier kept text is moved aside, then the
// window's unsaved text goes to the backup, and only then is the window overwritten.
void EditorDocument::edit_reload() {
    const bool before_reload = file_.backup_holds == DocumentFile::Holds::BeforeReload;
    // an earlier reload's text in the backup is not written over
    if (before_reload && !set_backup_aside()) return;
    // the window's unsaved text becomes the version to go back to; else the file as loaded now
    if (modified_ && !file_.backup_path.empty()) {
        // Taken and written before load, which replaces the text in the editor; if the backup
        // can't be written, the reload is given up.
        const std::string own = text_bytes();
        if (!edit_save_backup(file_, own)) {
            frame_.ide_error_box("Can't write the backup of '%s'; the window keeps its text",
                                 file_.path);
            return;
        }
        // The record changes even if loading fails, because by now the backup does hold the
        // window's text.
        if (load()) edit_backup_older_than_file(file_);
        file_.backup_holds = DocumentFile::Holds::BeforeReload;
        return;
    }
    if (!load()) return;
    // Nothing unsaved had to be kept, so the backup simply becomes a copy of the file as just
    // loaded.
    edit_make_backup(file_);
    file_.backup_holds = DocumentFile::Holds::Opened;
}

void EditorDocument::tell_kept(const std::string& kept) {
    std::string said = kit::format("Your text of '%s' from before the reload is kept as '%s'",
                                   file_.file_name.c_str(), kit::path_file_name(kept).c_str());
    frame_.ide_message_box(nullptr, &said, plat::BoxIcon::Info, plat::BoxButtons::Ok);
}

// True also when there is no backup to move, so callers may go on; on false they must stop before
// writing a new backup over the old one.
bool EditorDocument::set_backup_aside() {
    std::error_code ec;
    if (file_.backup_path.empty() || !std::filesystem::exists(file_.backup_path, ec)) return true;
    const std::string kept = edit_set_backup_aside(file_);
    if (kept.empty()) {
        frame_.ide_error_box("Can't move the backup of '%s' aside; nothing was changed",
                             file_.path);
        return false;
    }
    tell_kept(kept);
    return true;
}

bool EditorDocument::needs_close_question() const {
    return !closed_ && edit_needs_save_prompt(file_, modified_);
}

CloseQuestion EditorDocument::close_question() const {
    // The current time goes in with the file's state, so the question is worked out afresh at each
    // call.
    return edit_close_question(file_, modified_, std::filesystem::file_time_type::clock::now(),
                               frame_.profile().build_name);
}

// Asks if needed, carries out the answer, and only then gives up the backup and the place in the
// list. Once closed it returns true at once, so a second call for the same closing asks nothing.
bool EditorDocument::query_close() {
    if (closed_) return true;
    // An answer given beforehand serves for one attempt; it is cleared even when no question comes
    // up, so it cannot decide a later closing.
    const std::optional<int> given = close_answer_;
    close_answer_.reset();
    if (needs_close_question()) {
        const int answer = given ? *given : frame_.ask_about_save(*this);
        // Cancel leaves file, backup and window as they are. An answer other than cancel or keep
        // newer goes back to the saved version.
        if (answer == kCloseCancel) return false;
        if (answer == kCloseKeepNewer) {
            // a failed save keeps the document and its backup
            if (!save_file()) return false;
            // the text from before a reload exists only in the backup: it stays
            if (file_.backup_holds == DocumentFile::Holds::BeforeReload) file_.keep_backup = true;
        } else if (!edit_go_back(file_, text_bytes())) {
            frame_.ide_error_box(
                "Can't go back to the saved version of '%s'; the file stays open as it is",
                file_.path);
            return false;
        }
    }
    frame_.ide_mru_save();
    // Reached only when the save or the going back succeeded or neither was needed, since the
    // backup may be the last copy of the older text.
    if (!file_.keep_backup) edit_remove_backup(file_);
    frame_.edit_doclist_remove(this);
    // Tells the destructor that the document is already off the list.
    closed_ = true;
    return true;
}

// Draws a right-pointing arrow, white while running and green otherwise. With x = 10 and y = 0 the
// shaft spans 6 to 14 across and 4 to 10 down, and the tip is at (18, 7). The painter's pen and
// brush are put back afterwards.
void edit_draw_pc_arrow(QPainter& p, int x, int y, bool running) {
    const QPoint pts[] = {{x - 4, y + 4},  {x + 4, y + 4},  {x + 4, y + 1},  {x + 8, y + 7},
                          {x + 4, y + 13}, {x + 4, y + 10}, {x - 4, y + 10}, {x - 4, y + 4}};
    p.save();
    p.setPen(Qt::black);
    p.setBrush(running ? QColor(Qt::white) : QColor(0, 255, 0));
    p.drawPolygon(pts, 8);
    p.restore();
}

// Closing by the window itself follows the same path as closing through the frame; an ignored
// event keeps the window open.
void EditorDocument::closeEvent(QCloseEvent* e) {
    if (query_close())
        e->accept();
    else
        e->ignore();
}

// Passes the focus on to the editor and shows this document's caret position, replacing that of
// the window active before.
void EditorDocument::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    editor_->setFocus();
    edit_show_line_col();
}

}  // namespace ide

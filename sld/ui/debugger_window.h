// The debugger window: toolbar with the step and run buttons and the module list, the margin
// with the PC arrow and the breakpoint marks, and the painted source or disassembly view.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "sld/sld.h"
#include "sld/ui/view_text.h"

class QComboBox;
class QScrollBar;
class QToolBar;
class QAction;

namespace sldui {

class SldWindow : public QWidget, public sld::DebuggerListener {
    Q_OBJECT
  public:
    static constexpr int kMarginWidth = 30;

    SldWindow(sld::Debugger& d, const QFont& font, QWidget* parent = nullptr);
    ~SldWindow() override;

    // The window's commands; false for numbers it does not handle.
    bool on_command(int id);

    // Where the toolbar, the menus and the popups send their numbers (default: on_command).
    std::function<bool(int)> dispatch;
    // The frame's end of debugging (the window's close).
    std::function<void()> end_session;
    // The breakpoint dialog and the global pane (42167, 42165).
    std::function<void()> break_dialog;
    std::function<void()> show_globals;
    // The help page on the debugger (the toolbar's "?" and F1).
    std::function<void()> show_help;
    // The text of the instruction at an address and the address after it.
    std::function<uint32_t(uint32_t, std::string&)> disassemble;

    // After every stop: display module, scroll, caption, command states, repaint.
    void sld_refresh_views();
    void sld_update_title();
    void sld_update_commands();
    void sld_scroll(int n);
    void sld_scroll_to_exec_line();
    // A vertical scroll bar code (view_text.h) with the tracked position.
    void scroll_code(int code, int track = 0);

    sld::Debugger& debugger() { return d_; }
    QToolBar* toolbar() const { return toolbar_; }
    QAction* tool_action(int id) const;
    QComboBox* module_list() const { return modules_; }
    QWidget* margin() const { return margin_; }
    QWidget* view() const { return view_; }
    QScrollBar* scroll_bar() const { return bar_; }
    const sld::ScrollState& scroll_state() const { return s_; }
    int line_height() const { return lh_; }
    int char_width() const { return cw_; }
    // The row of the PC arrow (-1: none shown) and the rows' breakpoint marks, as painted.
    int pc_arrow_row() const;
    // The text of view row r as painted (blanks padded), for tests.
    std::string row_text(int r) const;
    // The margin's menu for a y of the margin; `pick` chooses an item instead of a popup.
    std::vector<sld::MarginItem> margin_popup(int y, int pick = -1);
    // A left click on the margin at y: the line's breakpoint set or removed; false when the
    // line has no code (or the program runs).
    bool margin_click(int y);
    // The line clicked last in the source view (run to cursor; 0: none).
    int cursor_line() const { return cursor_line_; }
    void set_cursor_line(int line) { cursor_line_ = line; }

    // DebuggerListener
    void views_changed() override;
    void breakpoints_changed() override;
    void display_changed() override;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    friend class SldMargin;
    friend class SldDisplay;
    struct Row {
        std::string text;
        std::vector<sld::Span> spans;
    };
    void build_toolbar();
    void fill_modules();
    void layout_views();
    void sync_bar();
    void repaint_views();
    std::vector<Row> rows_for_paint() const;
    void paint_margin(QPainter& p);
    void paint_source(QPainter& p);
    int visible_rows() const;

    sld::Debugger& d_;
    QFont font_;
    int lh_ = 13, cw_ = 7;
    QToolBar* toolbar_ = nullptr;
    QComboBox* modules_ = nullptr;
    QWidget* margin_ = nullptr;
    QWidget* view_ = nullptr;
    QScrollBar* bar_ = nullptr;
    sld::ScrollState s_;
    bool syncing_ = false;
    int cursor_line_ = 0;
};

}  // namespace sldui

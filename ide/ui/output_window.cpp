/*
 * Displays program output as rows of fixed-pitch text and follows it as it grows. The buffer is
 * attached to the frame's output sink and reports changes to changed(), which moves first_ and
 * either repaints at once or queues one refresh. first_ is the top row for painting and hit
 * testing; the scroll bar is brought into line with it by update_range, and user scrolling flows
 * back through scrollContentsBy. A double click turns a row into its diagnostic and opens the
 * place it names.
 */
#include "ide/ui/output_window.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "ide/commands.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/fonts.h"
#include "ide/ui/frame.h"

namespace ide {

OutputWindow::OutputWindow(IdeFrame& frame, QWidget* parent)
    : QAbstractScrollArea(parent), frame_(frame) {
    setObjectName("VekOutputChild");
    setWindowTitle("Output");
    font_ = ide_fixed_font(10);
    QFontMetrics fm(font_);
    // Both cell sizes serve as divisors later, so they are kept at 1 or more.
    line_h_ = std::max(1, fm.height() + fm.leading());
    char_w_ = std::max(1, fm.averageCharWidth());
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(pal);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    buffer_.on_change = [this] { changed(); };
    frame_.output_sink().attach(&buffer_);
}

OutputWindow::~OutputWindow() {
    // The callback captures this, so it is cleared before detaching and telling the frame; neither
    // step can then lead back into changed().
    buffer_.on_change = nullptr;
    frame_.output_sink().detach(&buffer_);
    frame_.output_window_gone(this);
}

int OutputWindow::visible_rows() const { return viewport()->height() / line_h_; }

void OutputWindow::ide_output_reset() {
    scroll_to_end_ = true;
    buffer_.reset();
    // Set by hand because the bar may lag behind: with first_ at 90 and a refresh pending, its
    // value can still be 0, and setValue(0) would then not reach scrollContentsBy.
    first_ = 0;
    verticalScrollBar()->setValue(0);
}

void OutputWindow::update_range() {
    int rows = visible_rows();
    // The range runs to the last line itself, not to last line minus page, so changed() can leave
    // blank space below the newest text.
    int max = std::max(rows, buffer_.last_line());
    if (first_ > max) first_ = max;
    // With signals on, these setters would call scrollContentsBy and ask for another repaint, even
    // from inside paintEvent. Callers therefore update the viewport themselves where needed.
    QSignalBlocker block(verticalScrollBar());
    verticalScrollBar()->setRange(0, max);
    verticalScrollBar()->setPageStep(std::max(1, rows));
    verticalScrollBar()->setValue(first_);
}

void OutputWindow::changed() {
    int rows = visible_rows();
    if (buffer_.last_line() > rows) first_ = buffer_.last_line() - rows / 2;
    // one repaint per event-loop turn; a long run that keeps the loop away still shows its
    // text every 50 ms
    if (viewport()->isVisible() && since_paint_.isValid() && since_paint_.elapsed() >= 50) {
        refresh();
        viewport()->repaint();
        return;
    }
    if (refresh_pending_) return;
    refresh_pending_ = true;
    // Passing this as context makes Qt drop the call if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        refresh();
        viewport()->update();
    });
}

void OutputWindow::refresh() {
    refresh_pending_ = false;
    since_paint_.start();
    update_range();
}

void OutputWindow::wheelEvent(QWheelEvent* e) {
    int step = e->angleDelta().y() < 0 ? 1 : -1;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
    e->accept();
}

void OutputWindow::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    buffer_.set_columns(viewport()->width() / char_w_);
    update_range();
}

void OutputWindow::scrollContentsBy(int, int) {
    first_ = verticalScrollBar()->value();
    viewport()->update();
}

void OutputWindow::paintEvent(QPaintEvent*) {
    ++paints_;
    since_paint_.start();
    update_range();
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    p.setFont(font_);
    p.setPen(Qt::black);
    QFontMetrics fm(font_);
    int y = 0;
    int n = first_;
    for (; n <= buffer_.last_line() && y < viewport()->height(); ++n, y += line_h_) {
        const std::string& t = buffer_.row(n);
        p.drawText(0, y + fm.ascent(), ide_display_text(t));
    }
    // The unfinished row follows the last finished one, and is drawn only if the loop got past
    // that row before running out of height.
    if (!buffer_.pending().empty() && n == buffer_.last_line() + 1)
        p.drawText(0, y + fm.ascent(), ide_display_text(buffer_.pending()));
    if (scroll_to_end_) {
        int rows = visible_rows();
        if (buffer_.last_line() > rows) verticalScrollBar()->setValue(buffer_.last_line() - rows);
        scroll_to_end_ = false;
    }
}

int OutputWindow::line_at(int y) const {
    // Without this test, -5 / 14 would round to 0 and hit the top row.
    if (y < 0) return -1;
    int n = y / line_h_ + first_;
    return n <= buffer_.last_line() ? n : -1;
}

bool OutputWindow::jump_to_line(int n) {
    const kit::Diagnostic* d = buffer_.record_of(n);
    if (!d || !d->has_place()) return false;
    EditorDocument* doc = frame_.ide_output_jump_to_source(d->file, d->line);
    if (!doc) return false;
    frame_.activate_child(doc);
    // Diagnostics count lines from 1 and the editor from 0: 12 becomes 11, while 0 stays 0.
    const int line = std::max(0, d->line - 1);
    doc->on_command(cmd::kGotoLineMark, line);
    // the next message stays in sight, unless it would hide the marked line
    frame_.keep_output_visible(doc->line_rect(line));
    return true;
}

void OutputWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    jump_to_line(line_at(static_cast<int>(e->position().y())));
}

bool OutputWindow::on_command(int id, std::intptr_t) {
    if (id == cmd::kOutputDestroy) {
        frame_.close_child(this);
        return true;
    }
    return false;
}

}  // namespace ide

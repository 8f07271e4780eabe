// The Output window: shows the OutputBuffer's lines in the fixed font; a double click on a line
// naming a file and line opens that line in an editor document.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>

#include "ide/output.h"
#include "ide/ui/child.h"

namespace ide {

class IdeFrame;

class OutputWindow : public QAbstractScrollArea, public IdeChild {
    Q_OBJECT
  public:
    OutputWindow(IdeFrame& frame, QWidget* parent = nullptr);
    ~OutputWindow() override;

    OutputBuffer& buffer() { return buffer_; }
    // ide_output_reset
    void ide_output_reset();
    int first_visible() const { return first_; }
    int visible_rows() const;
    int line_height() const { return line_h_; }
    // The line under a y coordinate of the viewport, or -1.
    int line_at(int y) const;
    // Opens the file and line of the record of finished row n; false when it has none.
    bool jump_to_line(int n);

    int paints() const { return paints_; }  // paint events so far

    bool on_command(int id, std::intptr_t arg = 0) override;
    ChildKind kind() const override { return ChildKind::Output; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    void changed();
    void refresh();
    void update_range();
    IdeFrame& frame_;
    OutputBuffer buffer_;
    QFont font_;
    int line_h_ = 14;
    int char_w_ = 8;
    int first_ = 0;
    bool scroll_to_end_ = true;
    bool refresh_pending_ = false;
    int paints_ = 0;
    QElapsedTimer since_paint_;
};

}  // namespace ide

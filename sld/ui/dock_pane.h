// The docking pane: painted border bars and a caption bar around a hosted widget; dragging the
// caption moves the pane's window, dragging an edge resizes it (a rubber band shows the proposed
// rectangle until the button goes up).
#pragma once

#include <QWidget>
#include <functional>

#include "sld/ui/pane.h"

class QRubberBand;

namespace sldui {

class DockPane : public QWidget {
  public:
    // `window` is the widget that moves (null: the MDI child around the pane); its geometry is
    // in its parent's coordinates.
    DockPane(QWidget* window, bool vertical, QWidget* parent);

    void set_client(QWidget* w);
    QWidget* client() const { return client_; }
    // PANE_FIT_CLIENT of the pane's rectangle.
    QRect fit_client() const;
    const sld::PaneDrag& drag() const { return drag_; }
    // The rectangle proposed at the end of a drag; by default the window takes it.
    std::function<void(const QRect&)> drag_done;
    // Each step of a drag: 0 while moving, the sizing code (1 left, 2 right, 3 top, 6 bottom)
    // while resizing, with the proposed rectangle.
    std::function<void(int code, const QRect&)> drag_step;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QWidget* target_window() const;
    QWidget* owner() const;
    void show_band();
    // The mouse position of an event in this pane, with the cursor kept inside the owner
    // window during a drag.
    QPoint confined(const QMouseEvent* e);

    QWidget* window_;
    bool vertical_;
    QWidget* client_ = nullptr;
    sld::PaneDrag drag_;
    QRubberBand* band_ = nullptr;
};

}  // namespace sldui

// The docking pane's drag, offscreen: every step reaches the parent and the cursor stays inside
// the owner window.
#include "sld/ui/dock_pane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <vector>

#include "tests/support/qt_app.h"

namespace {

void send(QWidget& w, QEvent::Type type, QPoint at) {
    QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

TEST(DockPane, EveryStepReachesTheParentAndTheCursorStaysInTheOwner) {
    kit::testing::qt_app("sld_ui_test");
    QWidget owner;
    owner.resize(400, 300);
    QWidget window(&owner);
    window.setGeometry(50, 50, 200, 150);
    sldui::DockPane pane(&window, false, &window);
    pane.setGeometry(0, 0, 200, 150);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    std::vector<std::pair<int, QRect>> steps;
    pane.drag_step = [&](int code, const QRect& r) { steps.emplace_back(code, r); };
    QRect done;
    pane.drag_done = [&](const QRect& r) { done = r; };

    // a move by the caption bar: the first step is skipped, the next ones reach the parent
    send(pane, QEvent::MouseButtonPress, {100, 10});
    send(pane, QEvent::MouseMove, {110, 12});
    EXPECT_TRUE(steps.empty());
    send(pane, QEvent::MouseMove, {120, 20});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].first, 0);
    EXPECT_EQ(steps[0].second.topLeft(), QPoint(70, 60));
    // beyond the owner's right side the step ends at its last column
    send(pane, QEvent::MouseMove, {1000, 20});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].second.left(), 70 + (399 - 50) - 120);
    send(pane, QEvent::MouseButtonRelease, {1000, 20});
    EXPECT_EQ(done, steps[1].second);

    // a resize by the right edge reports the sizing code
    steps.clear();
    send(pane, QEvent::MouseMove, {198, 80});  // the size cursor
    send(pane, QEvent::MouseButtonPress, {198, 80});
    send(pane, QEvent::MouseMove, {208, 80});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].first, 2);
    EXPECT_EQ(steps[0].second.width(), window.width() + 10);
    send(pane, QEvent::MouseButtonRelease, {208, 80});
}

}  // namespace

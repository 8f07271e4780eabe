/*
 * Runs the main frame as a whole: commands go in through menu items, keys or on_command, and the
 * tests look at which windows, menu bar, dialogs and help pages come out. A command is handled by
 * the frame, opens a window from its own views or from the extra factory, or is passed to the
 * active child. The window in front decides which menu bar is shown and whether accelerators work.
 * Font sizes and drawing units are global, set anew by the fixture for each test. The last test
 * needs no frame and checks Qt's own texts in Swedish.
 */
#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTranslator>

#include "logic/gates/commands.h"
#include "logic/gates/ui/circuit_window.h"
#include "logic/gates/ui/translations.h"
#include "logic/gates/ui/views.h"
#include "tests/logic/gates/ui/ui_fixture.h"

namespace logic {
namespace {

using testing::FrameTest;

TEST_F(FrameTest, EveryExerciseItemOpensItsWindow) {
    for (const ViewEntry& v : lt_view_table()) {
        // Kinds that lt_make_gate_view does not build are left out here; the factory tests below
        // cover such commands.
        if (lt_make_gate_view(v.command, nullptr) == nullptr) continue;  // built elsewhere
        std::size_t before = frame->views().size();
        menu(v.command);
        ASSERT_EQ(frame->views().size(), before + 1) << v.command;
        QWidget* w = frame->active_view();
        EXPECT_EQ(w->windowTitle().toStdString(), std::string(v.title));
        // The sub-window carries the table's class name as its object name.
        EXPECT_EQ(frame->mdi()->activeSubWindow()->objectName().toStdString(),
                  std::string(v.window_class));
        // a second request opens a further window, or brings the single one forward
        frame->on_command(v.command);
        EXPECT_EQ(frame->views().size(), before + (v.single ? 1 : 2)) << v.command;
    }
    // Nothing is closed during the loop, so the count is two for each ordinary kind and one for
    // each single kind.
    EXPECT_EQ(frame->views().size(), 25u);
    menu(kCmdExit);
    EXPECT_TRUE(frame->views().empty());
}

TEST_F(FrameTest, CommandsOfOtherWindowsGoToTheFactory) {
    std::vector<int> asked;
    // The factory gets the command and the parent for the new widget. Null means that no window is
    // opened, as the bus transfer case shows.
    frame->set_extra_view_factory([&](int id, QWidget* parent) -> QWidget* {
        asked.push_back(id);
        if (id == kCmdBusTransfer) return nullptr;
        return new QWidget(parent);
    });
    menu(kCmdBusTransfer);
    EXPECT_TRUE(frame->views().empty());
    menu(kCmdMicroprogrammed);
    menu(kCmdMicroprogrammed);  // single window: brought forward
    EXPECT_EQ(frame->views().size(), 1u);
    EXPECT_EQ(frame->current_menu(), MenuId::Marc);
    ASSERT_NE(frame->menu_action(40066), nullptr);
    EXPECT_EQ(frame->menu_action(40066)->text(), "Läs till mikrominne");
    menu(kCmdHardwired);
    // the hard-wired window's own menu has no item for a further one
    EXPECT_EQ(frame->menu_action(kCmdHardwired), nullptr);
    frame->on_command(kCmdHardwired);
    // One microprogrammed window and two hard-wired ones, the latter not being single.
    EXPECT_EQ(frame->views().size(), 3u);
    EXPECT_EQ(frame->current_menu(), MenuId::HwTuva);
    // the hard-wired window takes the keys itself
    EXPECT_FALSE(frame->accelerators_enabled());
    // The second microprogrammed request is absent: the frame finds the open single window before
    // it turns to the factory.
    EXPECT_EQ(asked, (std::vector<int>{kCmdBusTransfer, kCmdMicroprogrammed, kCmdHardwired,
                                       kCmdHardwired}));
    // Bringing another window to the front turns the accelerators on again and restores the main
    // menu.
    menu(kCmdGates);
    EXPECT_TRUE(frame->accelerators_enabled());
    EXPECT_EQ(frame->current_menu(), MenuId::Main);
}

TEST_F(FrameTest, WithoutFactoryOtherWindowsDoNothing) {
    menu(kCmdDatapathRwm);
    menu(kCmdHardwired);
    EXPECT_TRUE(frame->views().empty());
}

// A child that refuses to close and records the commands it is sent.
class Stubborn final : public QWidget, public CommandTarget {
  public:
    using QWidget::QWidget;
    // Records each command and returns true to say that it was handled.
    bool on_command(int id) override {
        got.push_back(id);
        return true;
    }
    std::vector<int> got;
    bool refuse = true;

  protected:
    // A close event starts out accepted, so doing nothing when refuse is false lets the window
    // close.
    void closeEvent(QCloseEvent* e) override {
        if (refuse) e->ignore();
    }
};

TEST_F(FrameTest, UnknownCommandsReachTheActiveChildAndCloseCanBeRefused) {
    // Set by the factory when the command below runs. The widget belongs to its parent; this
    // pointer only looks at it.
    Stubborn* s = nullptr;
    frame->set_extra_view_factory([&](int, QWidget* parent) -> QWidget* {
        s = new Stubborn(parent);
        return s;
    });
    menu(kCmdSimpleDatapath);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(frame->current_menu(), MenuId::View12);
    menu(40051);
    frame->on_command(kCmdDelete);
    EXPECT_EQ(s->got, (std::vector<int>{40051, kCmdDelete}));
    menu(kCmdGates);
    // Exit closes the children before the frame, and one refusal stops the whole exit. Both the
    // stubborn window and the gates window are still there.
    menu(kCmdExit);
    // the stubborn child stays and so does the frame; the closing ends there, the window after
    // it stays too
    EXPECT_EQ(frame->views().size(), 2u);
    EXPECT_TRUE(frame->isVisible());
    s->refuse = false;
    menu(kCmdExit);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(FrameTest, HelpPagesByCommand) {
    frame->on_command(40012);
    frame->on_command(40078);
    // 140013 is no command of the frame, and About has no help file, so four calls leave only two
    // pages in the record.
    frame->on_command(40013 + 100000);  // not a help command: goes nowhere
    frame->lt_show_help(kCmdAbout);
    EXPECT_EQ(help.shown, (std::vector<std::string>{"/opt/voltrix/help/Voltrix/vxhv1.html",
                                                    "/opt/voltrix/help/Voltrix/tuva.html"}));
    // the pages exist beside the program
    for (int cmd :
         {40012, 40014, 40018, 40019, 40020, 40021, 40022, 40023, 40024, 40025, 40026, 40078}) {
        std::string_view f = lt_help_file(cmd);
        // Swaps the ending: vxhv1.hlp is looked up as vxhv1.html. This part looks in the source
        // tree, not in the installed folder used above.
        auto page = std::filesystem::path(KIT_SOURCE_DIR) / "runtime/help/Voltrix" /
                    (std::string(f.substr(0, f.rfind('.'))) + ".html");
        EXPECT_TRUE(std::filesystem::exists(page)) << page;
    }
}

TEST_F(FrameTest, AboutBoxShowsTheVersionAndClosesOnlyWithOk) {
    bool checked = false;
    // The box is modal, so menu() returns only once it is closed. The checks are therefore queued
    // first and run inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        QDialog* box = frame->about_box();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Om Voltrix");
        // Controls are found by object name, 1000 for the version field and 1 for the OK button.
        auto* version = box->findChild<QLineEdit*>("1000");
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text(), "7.6");
        // Escape would close an ordinary QDialog; this one must stay open.
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_TRUE(box->isVisible());
        checked = true;
        // Closes the box, which lets menu() return. The flag tested after it proves that the
        // queued checks got this far.
        box->findChild<QPushButton*>("1")->click();
    });
    menu(kCmdAbout);
    EXPECT_TRUE(checked);
}

TEST_F(FrameTest, ScreenTooLowIsRefused) {
    EXPECT_EQ(lt_create_gdi_objects(599, 96), -1);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "Resolution to low, need at least 800*600 to run Voltrix");
    // 600 is the lowest height accepted. A refusal gives -1 and a message, success gives 0.
    EXPECT_EQ(lt_create_gdi_objects(600, 96), 0);
    EXPECT_EQ(lt_gdi().base_size, 10);
    EXPECT_EQ(lt_create_gdi_objects(768, 96), 0);
    EXPECT_EQ(lt_gdi().base_size, 12);
    EXPECT_EQ(lt_gdi().font_main.pixelSize(), 16);
    EXPECT_GT(lt_u(), 0);
    EXPECT_GT(lt_v(), lt_u());
    // a line of the main font is one unit per character: bit labels meet their fields
    for (int base : {600, 768}) {
        // These objects are global and lt_u() follows the latest call, so both font sizes can be
        // measured in one test.
        lt_create_gdi_objects(base, 96);
        QFontMetrics fm(lt_gdi().font_main);
        // Eight digits and seven spaces make 15 characters, so 15 units. A font with uneven widths
        // would push the labels away from the fields below them.
        EXPECT_EQ(fm.horizontalAdvance("7 6 5 4 3 2 1 0"), 15 * lt_u()) << base;
        EXPECT_EQ(fm.horizontalAdvance("    S  A  B  R    A  B  T  R   in   3  2  1  0   Src"),
                  52 * lt_u())
            << base;
    }
}

// The circuit box in an area lower than its grid takes the area without scroll bars: every
// control in sight, the headings of the variable rows under the buttons.
TEST_F(FrameTest, CircuitBoxTakesTheAreaThereIs) {
    // Made lower than the box's normal grid before the window opens, so the layout has to fit the
    // smaller area.
    frame->resize(800, 560);
    QApplication::processEvents();
    menu(kCmdCircuitBox);
    QApplication::processEvents();
    QMdiArea* mdi = frame->mdi();
    QMdiSubWindow* sub = mdi->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(mdi->viewport()->rect().contains(sub->geometry()));
    auto* box = dynamic_cast<CircuitWindow*>(frame->active_view());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(sub->widget(), box) << "no scroller";
    for (QWidget* c : box->findChildren<QWidget*>()) {
        // Only visible direct children are compared, because a widget's geometry is relative to
        // its own parent.
        if (!c->isVisibleTo(box) || c->parentWidget() != box) continue;
        EXPECT_TRUE(box->rect().contains(c->geometry())) << c->metaObject()->className();
    }
    const int heading = QFontMetrics(lt_gdi().font_small).height();
    // The heading takes one line of the small font above the first name field. Its top must not
    // reach up into the buttons.
    EXPECT_GE(box->names[0]->y() - heading, box->mode_button->geometry().bottom());
    EXPECT_TRUE(sub->close());
    QApplication::processEvents();
    EXPECT_EQ(frame->circuit_view(), nullptr);
}

TEST_F(FrameTest, TileAndCascadeKeys) {
    menu(kCmdGates);
    menu(kCmdXor);
    QTest::keyClick(frame.get(), Qt::Key_F4, Qt::ShiftModifier);
    QApplication::processEvents();
    auto subs = frame->mdi()->subWindowList();
    // Two windows are needed, as overlap is judged between the pair.
    ASSERT_EQ(subs.size(), 2);
    // tiled windows lie side by side without overlap
    EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry()));
    QTest::keyClick(frame.get(), Qt::Key_F5, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_TRUE(subs[0]->geometry().intersects(subs[1]->geometry()));
}

}  // namespace
}  // namespace logic

namespace logic {
namespace {

// Qt's standard buttons and file-dialog texts in Swedish, from the Debian catalogue.
TEST(SwedishQtTexts, ButtonsAndFileDialog) {
    // This test has no fixture, so the application object must be made here before instance() is
    // used.
    testing::app();
    // A folder without a catalogue gives null instead of a translator with no texts.
    EXPECT_EQ(lt_install_swedish_qt_texts(*QCoreApplication::instance(), "/no/such/folder"),
              nullptr);
    QTranslator* t = lt_install_swedish_qt_texts(*QCoreApplication::instance());
    ASSERT_NE(t, nullptr) << "no Swedish Qt catalogue in "
                          << lt_qt_translations_dir().toStdString();
    // Built after the translator is installed, so that the buttons take their texts from it.
    QMessageBox box(QMessageBox::Question, "Voltrix", "?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().toStdString(), "&Ja");
    EXPECT_EQ(box.button(QMessageBox::No)->text().toStdString(), "&Nej");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "Avbryt");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:").toStdString(), "Fil&namn:");
    // the two texts the catalogue lacks
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Leta i:");
    EXPECT_EQ(QCoreApplication::translate("QFileSystemModel", "Computer").toStdString(), "Dator");
    const char* replace = "%1 already exists.\nDo you want to replace it?";
    // translate returns the source text when it finds nothing, so any difference proves that a
    // translation exists.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", replace).toStdString(), replace);
    // Taken out before it is deleted, so that later tests in this process see Qt's own texts
    // again.
    QCoreApplication::removeTranslator(t);
    delete t;
}

}  // namespace
}  // namespace logic

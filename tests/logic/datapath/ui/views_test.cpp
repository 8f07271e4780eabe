// The exercise views offscreen: each opens from its menu command, clicks and typing drive the
// model, a clock pulse changes what is drawn, and the state files load and save.
#include "logic/datapath/ui/views.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "logic/datapath/ui/manual_view.h"
#include "logic/datapath/ui/simple_views.h"
#include "logic/datapath/ui/table_view.h"
#include "logic/datapath/view_files.h"
#include "logic/gates/ui/frame.h"
#include "platform/ui/help.h"
#include "tests/logic/datapath/ui/ui_fixture.h"

namespace logic::datapath {
namespace {

// Builds the view through the factory with no parent, so the caller owns it. A null or a view of
// another type fails the EXPECT and comes back as an empty pointer.
template <class V>
std::unique_ptr<V> open(int command) {
    QWidget* w = make_datapath_view(command, nullptr);
    auto* v = dynamic_cast<V*>(w);
    EXPECT_NE(v, nullptr) << command;
    // The unique_ptr is the owner. A view that also deleted itself on close would be freed twice.
    if (v) v->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::unique_ptr<V>(v);
}

// Avsluta with three changed windows: each in turn comes to the front and asks, naming itself
// in the caption; Cancel keeps that window and those after it open.
TEST_F(ViewTest, ExitAsksEveryChangedWindowInFront) {
    plat::RecordingHelp help;
    TrainerFrame frame(help, "/opt/voltrix");
    frame.set_extra_view_factory(make_datapath_view);
    frame.resize(1000, 740);
    frame.show();
    // Typing into the memory field marks each model as changed. The three windows are opened in
    // the order in which the questions are expected later.
    for (int command : {40007, 40065, 40049}) {
        ASSERT_TRUE(frame.on_command(command));
        QApplication::processEvents();
        auto* panel = frame.active_view()->findChild<QLineEdit*>("memory_field");
        ASSERT_NE(panel, nullptr) << command;
        panel->selectAll();
        QTest::keyClicks(panel, "42");
    }
    // Puts the newest window in front before closing. The first question is expected from the
    // oldest one, so a close that did not bring each window forward would show up in in_front.
    frame.mdi()->setActiveSubWindow(frame.mdi()->subWindowList().back());
    struct Asked {
        std::string caption, in_front;
    };
    std::vector<Asked> asked;
    // Records, at the moment of the question, both the caption and the window that is in front.
    dialogs.on_question = [&](const std::string& caption, const std::string&) {
        QMdiSubWindow* front = frame.mdi()->activeSubWindow();
        asked.push_back({caption, front ? front->windowTitle().toStdString() : ""});
    };
    dialogs.answer = plat::kAnswerCancel;
    EXPECT_FALSE(frame.close());
    // Cancel ends the round at the first window: one question, and all three views are still
    // there.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Voltrix - Dataväg med manuell styrenhet");
    EXPECT_EQ(frame.views().size(), 3u);

    // No for the first window, Cancel at the second: nothing closes, and the first asks again
    asked.clear();
    dialogs.answer = plat::kAnswerNo;
    // This callback picks the answer to the very question being asked, so it relies on on_question
    // running before the answer is read. Question 1 leaves No in place; at question 2 asked.size()
    // is 2 and the answer turns to Cancel, so the third window is never reached.
    dialogs.on_question = [&](const std::string& caption, const std::string&) {
        asked.push_back({caption, ""});
        dialogs.answer = asked.size() == 2 ? plat::kAnswerCancel : plat::kAnswerNo;
    };
    EXPECT_FALSE(frame.close());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(frame.views().size(), 3u);
    // Puts back the callback that records the front window, since the last round checks in_front
    // again.
    dialogs.on_question = [&](const std::string& caption, const std::string&) {
        QMdiSubWindow* front = frame.mdi()->activeSubWindow();
        asked.push_back({caption, front ? front->windowTitle().toStdString() : ""});
    };

    asked.clear();
    dialogs.answer = plat::kAnswerNo;
    // Now No goes to every window. Three questions are expected, not two, because the earlier No
    // was followed by a Cancel and must not have dropped the first window's change.
    EXPECT_TRUE(frame.close());
    ASSERT_EQ(asked.size(), 3u);
    const char* const titles[] = {"Dataväg med manuell styrenhet", "TUVA-datorn med fast styrenhet",
                                  "TUVA-datorn med mikroprogrammerad styrenhet"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(asked[i].in_front, titles[i]);
        EXPECT_EQ(asked[i].caption, std::string("Voltrix - ") + titles[i]);
    }
    // The callback refers to the local asked, which is destroyed before frame, so it is detached
    // before either goes away.
    dialogs.on_question = nullptr;
}

// On a 1024x768 screen every window fits the frame with all its controls: the font and the
// units shrink for the register-transfer windows, and the circuit box takes the area there is.
TEST_F(ViewTest, EveryWindowFitsA1024By768Screen) {
    const QRect screen(0, 0, 1024, 768);
    plat::RecordingHelp help;
    TrainerFrame frame(help, "/opt/voltrix");
    frame.set_extra_view_factory(make_datapath_view);
    // The font and units are worked out from the area the frame would have on this screen, so this
    // has to come before any view is created with them.
    ASSERT_EQ(lt_create_gdi_objects(768, 96, frame.view_area_for(screen)), 0);
    EXPECT_LT(lt_gdi().base_size, 12);
    frame.resize(1024 - 4, 768 - 30);  // inside the window manager's frame
    frame.show();
    QApplication::processEvents();
    QMdiArea* mdi = frame.mdi();
    // A view that counts as changed would otherwise be able to hold up the close at the end of
    // each round.
    dialogs.answer = plat::kAnswerNo;
    for (const ViewEntry& e : lt_view_table()) {
        SCOPED_TRACE(e.title);
        ASSERT_TRUE(frame.on_command(e.command));
        QApplication::processEvents();
        QMdiSubWindow* sub = mdi->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(mdi->viewport()->rect().contains(sub->geometry()))
            << sub->geometry().width() << "x" << sub->geometry().height() << " in "
            << mdi->viewport()->width() << "x" << mdi->viewport()->height();
        QWidget* v = frame.active_view();
        // A view is normally the direct widget of its subwindow. When it sits inside a scroll area
        // instead, the else branch takes over.
        if (sub->widget() == v) {
            // every control of the view lies inside the part of it that the child shows
            const QRect shown = sub->contentsRect();
            for (QWidget* c : v->findChildren<QWidget*>()) {
                // Only direct children are measured. A nested control is left to its own parent,
                // and isVisibleTo skips those the view itself has hidden.
                if (!c->isVisibleTo(v) || c->parentWidget() != v) continue;
                // Maps the control into the subwindow's coordinates, the same ones contentsRect
                // uses, so the two rectangles can be compared.
                const QRect r(c->mapTo(sub, QPoint(0, 0)), c->size());
                EXPECT_TRUE(shown.contains(r))
                    << c->metaObject()->className() << " " << c->objectName().toStdString()
                    << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            }
        } else {
            EXPECT_EQ(e.command, kCmdCircuitBox) << "only the fixed grid scrolls";
            auto* scroller = qobject_cast<QScrollArea*>(sub->widget());
            ASSERT_NE(scroller, nullptr);
            EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
        }
        shot(sub, (std::string("fit_") + std::string(e.window_class)).c_str());
        // Each window is closed before the next opens, so activeSubWindow in the next round is the
        // one just made.
        sub->close();
        QApplication::processEvents();
    }
    // lt_gdi() is state that outlives this test. Making the objects again without a view area
    // keeps the shrunken sizes from carrying over into later tests.
    lt_create_gdi_objects(768, 96);
}

// A changed state stays changed until a file is written: a cancelled save dialog, from the
// Save command or from Yes to the question on closing, keeps the change and the window.
TEST_F(ViewTest, CancelledSaveKeepsTheChange) {
    auto v = open<ManualView>(40007);
    activate(v.get());
    QLineEdit* mem = v->panel().memory_field();
    mem->selectAll();
    QTest::keyClicks(mem, "42");
    ASSERT_TRUE(v->model().modified);
    dialogs.save_path.clear();  // the dialog cancelled
    // The result says that the command was handled, not that a file was written: it is true here
    // even though the dialog was cancelled.
    EXPECT_TRUE(v->on_command(ManualView::kCmdSave));
    EXPECT_TRUE(v->model().modified);
    dialogs.answer = plat::kAnswerYes;
    // The event is sent directly so that its accepted flag can be read afterwards; that flag is
    // how the view allows or refuses the close.
    QCloseEvent e;
    QApplication::sendEvent(v.get(), &e);
    EXPECT_FALSE(e.isAccepted());
    EXPECT_TRUE(v->model().modified);
    dialogs.save_path = dir() + "/kept.vx6";
    QCloseEvent again;
    // The answer is still Yes, and this time there is a path, so the same question leads to a
    // written file and an accepted close. A new event is used because the first one is already
    // marked as ignored.
    QApplication::sendEvent(v.get(), &again);
    EXPECT_TRUE(again.isAccepted());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dialogs.save_path)));
}

TEST_F(ViewTest, EveryMenuCommandOpensItsViewInTheFrame) {
    struct Case {
        int command;
        const char* class_name;
        const char* title;
        MenuId menu;
    };
    const Case cases[] = {
        {40006, "MdiView4Child", "Dataöverföring mellan register", MenuId::Main},
        {40028, "MdiView12Child", "Enkel Dataväg", MenuId::View12},
        {40004, "MdiView3Child", "Dataväg med RWM", MenuId::View3},
        {40027, "MdiView11Child", "Läs- och skrivbart minne (RWM)", MenuId::Main},
        {40007, "MdiView6Child", "Dataväg med manuell styrenhet", MenuId::View6},
        {40065, "hwTuva", "TUVA-datorn med fast styrenhet", MenuId::HwTuva},
        {40049, "mpTuva", "TUVA-datorn med mikroprogrammerad styrenhet", MenuId::Marc},
    };
    plat::RecordingHelp help;
    TrainerFrame frame(help, "/opt/voltrix");
    frame.set_extra_view_factory(make_datapath_view);
    frame.resize(1400, 900);
    frame.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(frame.on_command(c.command));
        QApplication::processEvents();
        QWidget* w = frame.active_view();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), c.class_name);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(frame.current_menu(), c.menu);
        // Of these views only the one for 40065 runs with the accelerators turned off.
        EXPECT_EQ(frame.accelerators_enabled(), c.command != 40065);
        shot(w, c.class_name);
    }
    // The frame forwards the commands of the active view's menu.
    dialogs.save_path = dir() + "/frame.mctuva";
    // The microprogrammed window was opened last and is therefore the active one that receives
    // this command.
    EXPECT_TRUE(frame.on_command(40064));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dialogs.save_path)));
    // One microprogrammed window: the command brings it forward.
    const size_t open = frame.views().size();
    // This command opens a second window of its kind although one exists already. That is the one
    // extra view counted below; 40049 adds none.
    frame.on_command(40028);
    frame.on_command(40049);
    EXPECT_EQ(frame.views().size(), open + 1);
    EXPECT_EQ(frame.active_view()->objectName(), "mpTuva");
    // The factory answers with null for a command it has no view for.
    EXPECT_EQ(make_datapath_view(40008, nullptr), nullptr);
    EXPECT_EQ(make_datapath_view(40034, nullptr), nullptr);
    dialogs.answer = plat::kAnswerNo;
    frame.close();
}

TEST_F(ViewTest, BusTransferClicksAndPulse) {
    auto v = open<BusTransferView>(40006);
    using M = BusTransferModel;
    activate(v.get());
    QLineEdit* source = v->display(M::kModSource);
    source->selectAll();
    // The field turns typed hex digits into capitals, so 3c reads back as 3C.
    QTest::keyClicks(source, "3c");
    EXPECT_EQ(source->text(), "3C");
    QTest::mouseClick(v->current_box(M::kOES), Qt::LeftButton);
    QTest::mouseClick(v->current_box(M::kLDA), Qt::LeftButton);
    // The display follows the bus as soon as OES is on. Register A has to wait for the clock
    // pulse.
    EXPECT_EQ(v->display(M::kModDisplay)->text(), "3C");
    const QImage before = shot(v.get(), "bus_before");
    QTest::mouseClick(v->clock_button(), Qt::LeftButton);
    EXPECT_EQ(v->display(M::kModA)->text(), "3C");
    // The pulse also clears the current boxes. With OES off nothing drives the bus, and an
    // undriven bus reads FF.
    EXPECT_EQ(v->display(M::kModDisplay)->text(), "FF");
    // The previous column keeps the boxes as they stood at the pulse: LDA was on and OEB was off.
    EXPECT_EQ(v->previous_box(M::kLDA)->checkState(), Qt::Checked);
    EXPECT_EQ(v->previous_box(M::kOEB)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(v->current_box(M::kLDA)->isChecked());
    EXPECT_NE(shot(v.get(), "bus_after"), before);
    // One driver alone is fine; the second click puts two on the bus. The exact comparison also
    // shows that no earlier click in this test gave a warning.
    QTest::mouseClick(v->current_box(M::kOEA), Qt::LeftButton);
    QTest::mouseClick(v->current_box(M::kOES), Qt::LeftButton);
    EXPECT_EQ(warnings, std::vector<std::string>{kTwoDriversMessage});
    QTest::mouseClick(v->reset_button(), Qt::LeftButton);
    EXPECT_EQ(v->display(M::kModA)->text(), "00");
    // Reset returns the previous column to a third state, neither on nor off, as distinct from a
    // box that was off at the last pulse.
    EXPECT_EQ(v->previous_box(M::kLDA)->checkState(), Qt::PartiallyChecked);
}

TEST_F(ViewTest, SimpleDatapathTable) {
    auto v = open<TableView>(40028);
    using M = ControlTableModel;
    activate(v.get());
    EXPECT_EQ(v->module_display(M::kModDisplay)->text(), "FF");
    QLineEdit* src = v->field(1, M::kColSource);
    src->selectAll();
    QTest::keyClicks(src, "5");
    // A single typed digit counts as the high one: 5 gives 50, not 05.
    EXPECT_EQ(v->module_display(M::kModSource)->text(), "50");
    QTest::mouseClick(v->box(1, M::kColOES), Qt::LeftButton);
    QTest::mouseClick(v->box(1, M::kColLDA), Qt::LeftButton);
    EXPECT_EQ(v->module_display(M::kModDisplay)->text(), "50");
    const QImage before = shot(v.get(), "table12_before");
    QTest::mouseClick(v->clock_button(), Qt::LeftButton);
    EXPECT_EQ(v->module_display(M::kModA)->text(), "50");
    // The pulse carries out row 1 and moves the table on to row 2.
    EXPECT_EQ(v->model().step(), 2);
    EXPECT_NE(shot(v.get(), "table12_after"), before);
    // A bad field: the message, and the field keeps the focus.
    QLineEdit* f2 = v->field(2, M::kColSource);
    f2->setFocus();
    f2->selectAll();
    QTest::keyClicks(f2, "g");
    EXPECT_EQ(errors, std::vector<std::string>{kHexDigitMessage});
    EXPECT_TRUE(f2->hasFocus());
    // CP1 goes back to the first row; clearing the registers is left to Reset, tested next.
    QTest::mouseClick(v->cp1_button(), Qt::LeftButton);
    EXPECT_EQ(v->model().step(), 1);
    QTest::mouseClick(v->reset_button(), Qt::LeftButton);
    EXPECT_EQ(v->module_display(M::kModA)->text(), "00");
}

TEST_F(ViewTest, TableStateFilesAndCloseQuestion) {
    auto v = open<TableView>(40004);
    using M = ControlTableModel;
    QTest::mouseClick(v->box(3, M::kColMR), Qt::LeftButton);
    // In Qt setText does not emit textEdited, so the model is given the same text directly instead
    // of relying on the field to pass it on.
    v->field(3, M::kColAddress)->setText("10");
    v->model().set_field(3, M::kColAddress, "10");
    ASSERT_TRUE(v->model().modified);
    dialogs.save_path = dir() + "/table.vx3";
    // Removes a file left from an earlier run, so that the exists check below proves this save.
    QFile::remove(QString::fromStdString(dialogs.save_path));
    EXPECT_TRUE(v->on_command(40057));
    EXPECT_FALSE(v->model().modified);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dialogs.save_path)));

    auto w = open<TableView>(40004);
    dialogs.open_path = dialogs.save_path;
    EXPECT_TRUE(w->on_command(40053));
    EXPECT_TRUE(w->box(3, M::kColMR)->isChecked());
    EXPECT_EQ(w->field(3, M::kColAddress)->text(), "10");
    EXPECT_FALSE(w->model().modified);
    // False means that the view does not know the command, whereas a known command that fails
    // still returns true, as with the bad file below.
    EXPECT_FALSE(w->on_command(40051));  // the other view's command

    // A file of the other view is rejected and changes nothing.
    QFile bad(QString::fromStdString(dir() + "/bad.vx3"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(lt_write_table_state(ControlTableModel(ControlTableModel::kSimple)).c_str());
    bad.close();
    dialogs.open_path = bad.fileName().toStdString();
    errors.clear();
    EXPECT_TRUE(w->on_command(40053));
    EXPECT_EQ(errors, std::vector<std::string>{"Filen 'bad.vx3' har fel innehåll (rad 2)"});
    // The MR box from the good file is still set, so a refused load leaves the earlier state
    // whole.
    EXPECT_TRUE(w->box(3, M::kColMR)->isChecked());

    // Closing a modified view asks; Cancel keeps it open.
    QTest::mouseClick(w->box(1, M::kColOEA), Qt::LeftButton);
    dialogs.answer = plat::kAnswerCancel;
    QCloseEvent e;
    QApplication::sendEvent(w.get(), &e);
    EXPECT_FALSE(e.isAccepted());
    EXPECT_EQ(questions, std::vector<std::string>{"Vill du spara detta tillstånd?"});
    dialogs.answer = plat::kAnswerNo;
    QCloseEvent e2;
    // No lets the window close without saving. A second event is needed because the first was
    // ignored.
    QApplication::sendEvent(w.get(), &e2);
    EXPECT_TRUE(e2.isAccepted());
}

TEST_F(ViewTest, MemoryTableScroll) {
    auto v = open<TableView>(40004);
    v->scroll_bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // One page is 16 cells, so the view moves from address 0 to 16.
    EXPECT_EQ(v->model().view_address(), 16);
    v->scroll_bar()->triggerAction(QAbstractSlider::SliderToMinimum);
    // A step up from the top stays at 0 instead of wrapping to the end.
    v->scroll_bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(v->model().view_address(), 0);
    EXPECT_FALSE(v->model().modified);
}

TEST_F(ViewTest, ReadWriteMemory) {
    auto v = open<RwmView>(40027);
    activate(v.get());
    EXPECT_EQ(v->data_out_field()->text(), "FF");
    QTest::mouseClick(v->mem_r_box(), Qt::LeftButton);
    // With MEM_R off the output read FF; turning it on shows cell 0, and a fresh memory holds AA.
    EXPECT_EQ(v->data_out_field()->text(), "AA");
    v->address_field()->selectAll();
    QTest::keyClicks(v->address_field(), "10");
    v->data_in_field()->selectAll();
    QTest::keyClicks(v->data_in_field(), "5a");
    QTest::mouseClick(v->clock_button(), Qt::LeftButton);
    EXPECT_EQ(v->cell(0x10)->text(), "AA");  // MEM_W clear
    QTest::mouseClick(v->mem_w_box(), Qt::LeftButton);
    const QImage before = shot(v.get(), "rwm_before");
    QTest::mouseClick(v->clock_button(), Qt::LeftButton);
    EXPECT_EQ(v->cell(0x10)->text(), "5A");
    // A write moves the focus to the cell written. The output changes too, since MEM_R is still on
    // and the address is still 10.
    EXPECT_TRUE(v->cell(0x10)->hasFocus());
    EXPECT_EQ(v->data_out_field()->text(), "5A");
    EXPECT_NE(shot(v.get(), "rwm_after"), before);
    // Arrow keys move between the cells, wrapping at the ends.
    QTest::keyClick(v->cell(0x10), Qt::Key_Up);
    // The cells stand in rows of 16, so Up from 10 lands on 00.
    EXPECT_TRUE(v->cell(0x00)->hasFocus());
    QTest::keyClick(v->cell(0x00), Qt::Key_Left);
    // Left from the first cell wraps to the last, FF, and the Right command below goes back to 00.
    EXPECT_TRUE(v->cell(0xFF)->hasFocus());
    EXPECT_TRUE(v->on_command(RwmModel::kCmdRight));
    EXPECT_TRUE(v->cell(0x00)->hasFocus());
    // An unreadable address shows "??".
    v->address_field()->selectAll();
    QTest::keyClick(v->address_field(), Qt::Key_Backspace);
    EXPECT_EQ(v->data_out_field()->text(), "??");
}

TEST_F(ViewTest, ManualControlStepsAndFiles) {
    auto v = open<ManualView>(40007);
    activate(v.get());
    // X is set in the model directly, which gives OEX a value to put on the bus that differs from
    // the 00 in A.
    v->model().datapath().reg[kX].value = 0x12;
    QTest::mouseClick(v->box(1, 0), Qt::LeftButton);   // LDA
    QTest::mouseClick(v->box(1, 13), Qt::LeftButton);  // OEX
    EXPECT_EQ(v->panel().register_display(kA)->text(), "00");
    const QImage before = shot(v.get(), "manual_before");
    QTest::mouseClick(v->clock_button(), Qt::LeftButton);
    EXPECT_EQ(v->panel().register_display(kA)->text(), "12");
    // The clock has moved to row 2, which is why the next two clicks act on the current row and
    // can give the warning.
    EXPECT_EQ(v->model().step(), 2);
    EXPECT_NE(shot(v.get(), "manual_after"), before);
    EXPECT_TRUE(warnings.empty());
    // Two drivers: one warning per click.
    QTest::mouseClick(v->box(2, 10), Qt::LeftButton);  // OEA
    QTest::mouseClick(v->box(2, 11), Qt::LeftButton);  // OEB
    EXPECT_EQ(warnings.size(), 1u);
    QTest::mouseClick(v->cp1_button(), Qt::LeftButton);
    EXPECT_EQ(warnings.size(), 1u);  // row 1 has one driver
    // Typing into the memory field under MR reaches the bus.
    QTest::mouseClick(v->box(1, 17), Qt::LeftButton);  // MR
    // MR goes on before OEX goes off, so for one click row 1 has both. The warnings are not
    // counted after this point.
    QTest::mouseClick(v->box(1, 13), Qt::LeftButton);  // OEX off
    QLineEdit* mem = v->panel().memory_field();
    mem->selectAll();
    QTest::keyClicks(mem, "9c");
    // The field edits the cell at the view address, here 0. MR reads that same cell, so the new
    // value must reach the bus without a clock pulse.
    EXPECT_EQ(v->model().datapath().mem.cells[0], 0x9C);
    EXPECT_EQ(v->model().datapath().bus, 0x9C);

    dialogs.save_path = dir() + "/manual.vx6";
    QFile::remove(QString::fromStdString(dialogs.save_path));
    // The folder of the last file is remembered outside the view. Emptying it makes the first
    // dialog start at home whatever ran before.
    logic::lt_set_file_folder("");
    EXPECT_TRUE(v->on_command(ManualView::kCmdSave));
    auto w = open<ManualView>(40007);
    dialogs.open_path = dialogs.save_path;
    EXPECT_TRUE(w->on_command(ManualView::kCmdLoad));
    // the first dialog starts at home, the next in the folder of the file chosen last
    EXPECT_EQ(dialogs.dialog_folders,
              (std::vector<std::string>{QDir::homePath().toStdString(), dir()}));
    EXPECT_TRUE(w->box(1, 17)->isChecked());
    EXPECT_EQ(w->model().datapath().mem.cells[0], 0x9C);
    EXPECT_EQ(w->panel().memory_field()->text(), "9C");
    EXPECT_FALSE(w->model().modified);
    // A file that cannot be opened.
    dialogs.open_path = dir() + "/missing.vx6";
    EXPECT_TRUE(w->on_command(ManualView::kCmdLoad));
    // The list was not cleared before, so this also shows that the save and the first load
    // reported nothing.
    EXPECT_EQ(errors, std::vector<std::string>{"Kan inte öppna filen 'missing.vx6'"});
    // Scrolling the memory view is no edit.
    w->panel().scroll_bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->model().datapath().mem.view_address, 1);
    EXPECT_FALSE(w->model().modified);
}

}  // namespace
}  // namespace logic::datapath

// Every menu item of a frame that shows a key: the key pressed in a document does what the item
// does (the same text, file, clipboard, documents, questions and Find dialog afterwards).
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <ostream>
#include <set>
#include <string>

#include "ide/commands.h"
#include "ide/ui/editor_document.h"
#include "ide/ui/find_dialog.h"
#include "ide/ui/frame.h"
#include "platform/dialogs.h"
#include "tests/support/files.h"

namespace kit::testing {

// Walks the menus down through their submenus and runs each item that has a key twice from the
// same prepared state, first by key and then by trigger. After each run a snapshot of what the
// user could notice is taken, and the two are compared field by field. PrintTo is the hook through
// which GoogleTest shows both snapshots when they differ.
struct KeyOutcome {
    std::string text, file, clipboard;
    std::size_t documents = 0, asked = 0;
    bool find_shown = false;
    bool operator==(const KeyOutcome&) const = default;
    friend void PrintTo(const KeyOutcome& o, std::ostream* os) {
        *os << "text '" << o.text << "' file '" << o.file << "' clipboard '" << o.clipboard
            << "' documents " << o.documents << " asked " << o.asked << " find " << o.find_shown;
    }
};

// Returns the commands whose items show a key (Exit's key is not pressed: it ends the frame).
inline std::set<int> expect_menu_keys_work(ide::IdeFrame& frame, plat::ScriptedDialogs& dialogs,
                                           const std::string& path) {
    auto run = [&](QAction* item, bool by_key) {
        frame.on_command(ide::cmd::kCloseAll);
        if (ide::FindDialog* f = frame.find_dialog()) f->hide();
        // Differs from the selected "one", so a copy or cut shows in the snapshot.
        QApplication::clipboard()->setText("clip");
        write_file(path, "one\ntwo\n");
        auto* doc = frame.edit_open_document(false, path);
        QApplication::processEvents();
        // Leaves the unsaved text "one", "two", "four" with an edit to undo and the first word
        // selected, so that commands on the text, file or selection leave a trace.
        doc->editor()->append("three\n");
        doc->editor()->undo();
        doc->editor()->append("four\n");
        doc->editor()->setSelection(0, 0, 0, 3);
        dialogs.asked.clear();
        dialogs.custom_answers = {1};
        if (by_key) {
            frame.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
            doc->editor()->setFocus();
            // through the window, as the window system delivers keys
            QTest::keySequence(frame.windowHandle(), item->shortcut());
        } else {
            // trigger() does nothing on a disabled action, so the menu state must first match the
            // prepared document.
            frame.ide_update_menus();
            item->trigger();
        }
        QApplication::processEvents();
        KeyOutcome o;
        if (auto* d = frame.edit_top_document()) o.text = d->text_bytes();
        o.file = read_file(path);
        o.clipboard = QApplication::clipboard()->text().toStdString();
        o.documents = frame.documents().size();
        o.asked = dialogs.asked.size();
        o.find_shown = frame.find_dialog() && frame.find_dialog()->isVisible();
        return o;
    };
    std::set<int> shown;
    auto walk = [&](auto&& self, QMenu* menu) -> void {
        for (QAction* item : menu->actions()) {
            if (item->menu()) {
                self(self, item->menu());
                continue;
            }
            // Items without a key are passed over; Exit is left out of the returned set as well.
            if (item->shortcut().isEmpty() || item->data().toInt() == ide::cmd::kExit) continue;
            SCOPED_TRACE(item->text().toStdString() + " " +
                         item->shortcut().toString().toStdString());
            shown.insert(item->data().toInt());
            const KeyOutcome by_key = run(item, true);
            EXPECT_EQ(by_key, run(item, false));
        }
    };
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu()) walk(walk, top->menu());
    // The last run leaves its document open and may have used up its answer, so one is put back
    // for the next closing.
    dialogs.custom_answers = {1};
    return shown;
}

}  // namespace kit::testing

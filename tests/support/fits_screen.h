// Checks that a window at its own size fits a 1024x768 screen with the window manager's title
// bar and frame around it, and keeps a picture of it. The names of the dialogs measured are
// kept, so a test can check that it measured every dialog its sources make.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shots.h"

namespace kit::testing {

// The object names of the dialogs measured so far in this process.
inline std::set<std::string>& measured_dialogs() {
    static std::set<std::string> names;
    return names;
}

inline void expect_fits_small_screen(QWidget& w, const std::string& name,
                                     const std::string& group) {
    const QSize screen(1024, 768), decorations(12, 40);
    w.adjustSize();
    w.show();
    QApplication::processEvents();
    const QSize s = w.size() + decorations;
    EXPECT_LE(s.width(), screen.width()) << name << " is " << w.width() << " wide";
    EXPECT_LE(s.height(), screen.height()) << name << " is " << w.height() << " high";
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '-');  // "Find/Replace"
    w.grab().save(QString::fromStdString(shot_dir(group) + "/dialog_" + file + ".png"));
    w.hide();
    if (!w.objectName().isEmpty()) measured_dialogs().insert(w.objectName().toStdString());
}

// The next modal dialog shown (a dialog that runs its own exec) is measured, then closed.
inline void expect_next_modal_fits(const std::string& name, const std::string& group) {
    QTimer::singleShot(0, [name, group] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            expect_fits_small_screen(*d, name, group);
            d->done(QDialog::Rejected);  // Go To Line ignores reject()
        }
    });
}

// The resource names of the dialogs that the sources under `folders` (relative to the source
// tree) make: the upper-case object names they give (dialog widgets carry numbers or
// lower-case names), the named dialogs they ask for and the names of their choice questions.
inline std::set<std::string> dialogs_in_sources(const std::vector<std::string>& folders) {
    static const std::regex given(R"re(setObjectName\(([^;]*)\))re");
    static const std::regex asked(R"re((custom_dialog\(|\.name = )"([A-Z][A-Z0-9_]+)")re");
    static const std::regex literal(R"re("([A-Z][A-Z0-9_]+)")re");
    std::set<std::string> names;
    for (const std::string& folder : folders) {
        const std::filesystem::path root = std::filesystem::path(KIT_SOURCE_DIR) / folder;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator m(s.begin(), s.end(), given), end; m != end; ++m) {
                const std::string args = (*m)[1];
                for (std::sregex_iterator l(args.begin(), args.end(), literal); l != end; ++l)
                    names.insert((*l)[1]);
            }
            for (std::sregex_iterator m(s.begin(), s.end(), asked), end; m != end; ++m)
                names.insert((*m)[2]);
        }
    }
    return names;
}

// Every dialog of the sources under `folders` was measured in this process.
inline void expect_every_dialog_measured(const std::vector<std::string>& folders) {
    const std::set<std::string> made = dialogs_in_sources(folders);
    EXPECT_FALSE(made.empty());
    for (const std::string& name : made)
        EXPECT_TRUE(measured_dialogs().count(name)) << name << " was not opened at 1024x768";
}

}  // namespace kit::testing

// The one QApplication of a GUI test program: made on first use, never destroyed (widgets and
// fonts of the process may outlive any test). `name` counts only for the first call.
#pragma once

#include <QApplication>
#include <string>

namespace kit::testing {

inline QApplication& qt_app(const char* name = "kit_ui_test") {
    if (auto* a = qobject_cast<QApplication*>(QCoreApplication::instance())) return *a;
    static std::string program = name;
    static int argc = 1;
    static char* argv[] = {program.data(), nullptr};
    return *new QApplication(argc, argv);
}

}  // namespace kit::testing

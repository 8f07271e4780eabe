// Qt's own texts in Swedish for the trainer: standard buttons, file dialogs and their questions.
#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

namespace logic {

// The folder Qt's translations are read from unless a test names another.
QString lt_qt_translations_dir();

// Installs Qt's Swedish catalogue from `dir` in the application (which owns it); null when it
// is not there (the texts stay English).
QTranslator* lt_install_swedish_qt_texts(QCoreApplication& app,
                                         const QString& dir = lt_qt_translations_dir());

}  // namespace logic

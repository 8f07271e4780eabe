#include "logic/gates/ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace logic {

namespace {

// File-dialog texts that Qt's Swedish catalogue lacks, so that the dialog is Swedish throughout.
constexpr struct {
    const char* source;
    const char* swedish;
} kMissingTexts[] = {{"Look in:", "Leta i:"}, {"Computer", "Dator"}};

// Qt's Swedish catalogue keeps the standard button texts under the button box; Qt 6 asks for
// them under the platform theme.
class SwedishQtTexts final : public QTranslator {
  public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        QString t = QTranslator::translate(context, source, disambiguation, n);
        if (t.isEmpty() && context != nullptr && std::strcmp(context, "QPlatformTheme") == 0)
            t = QTranslator::translate("QDialogButtonBox", source, disambiguation, n);
        if (t.isEmpty() && source != nullptr)
            for (const auto& m : kMissingTexts)
                if (std::strcmp(source, m.source) == 0) return QString::fromUtf8(m.swedish);
        return t;
    }
};

}  // namespace

QString lt_qt_translations_dir() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

QTranslator* lt_install_swedish_qt_texts(QCoreApplication& app, const QString& dir) {
    auto* t = new SwedishQtTexts(&app);
    // the split catalogue of newer packages first, then the whole one
    if ((!t->load("qtbase_sv", dir) && !t->load("qt_sv", dir)) ||
        !QCoreApplication::installTranslator(t)) {
        delete t;
        return nullptr;
    }
    return t;
}

}  // namespace logic

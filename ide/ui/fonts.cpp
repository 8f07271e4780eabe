/*
 * Chooses the fixed font's family and turns message and path bytes into text for the views.
 */
#include "ide/ui/fonts.h"

#include <QFontDatabase>

#include "util/txt.h"

namespace ide {

QFont ide_fixed_font(int points) {
    // Looked up once, at the first call, which needs the application object to exist; fonts
    // installed later are not noticed in this run.
    static const QString family = [] {
        for (const char* f : kFixedFamilies)
            if (QFontDatabase::hasFamily(QString::fromLatin1(f))) return QString::fromLatin1(f);
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    QFont font(family, points);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

QString ide_display_text(std::string_view bytes) {
    const auto n = static_cast<qsizetype>(bytes.size());
    return kit::txt_is_utf8(bytes) ? QString::fromUtf8(bytes.data(), n)
                                   : QString::fromLatin1(bytes.data(), n);
}

}  // namespace ide

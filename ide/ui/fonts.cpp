#include "ide/ui/fonts.h"

#include <QFontDatabase>

namespace ide {

QFont ide_fixed_font(int points) {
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

}  // namespace ide

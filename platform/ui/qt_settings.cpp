/*
 * Reads and writes named text values through one QSettings object, converting between UTF-8 and
 * QString on the way; a name with no value reads as nullopt, and each write is synced at once.
 */
#include "platform/ui/qt_settings.h"

namespace plat {

namespace {
QString key(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
}  // namespace

std::optional<std::string> QtSettingsStore::read(std::string_view name) {
    QVariant v = settings_.value(key(name));
    if (!v.isValid()) return std::nullopt;
    return v.toString().toStdString();
}

void QtSettingsStore::write(std::string_view name, std::string_view value) {
    settings_.setValue(key(name),
                       QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    settings_.sync();
}

}  // namespace plat

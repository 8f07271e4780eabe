// SettingsStore over QSettings: organisation "Valdor", the program's application key.
#pragma once

#include <QSettings>

#include "platform/settings.h"

namespace plat {

class QtSettingsStore final : public SettingsStore {
  public:
    explicit QtSettingsStore(const char* app_key, const char* organisation = "Valdor")
        : settings_(QString::fromUtf8(organisation), QString::fromUtf8(app_key)) {}
    std::optional<std::string> read(std::string_view name) override;
    void write(std::string_view name, std::string_view value) override;
    // write() has already synced its own value, so this matters for changes made through
    // qsettings().
    void sync() override { settings_.sync(); }
    // Gives out the same object that read() and write() use, so a group left open here changes
    // where their names lead.
    QSettings& qsettings() { return settings_; }

  private:
    QSettings settings_;
};

}  // namespace plat

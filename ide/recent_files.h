// The six files opened last, newest first, kept as "MRU0".."MRU5" in the settings store.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"
#include "util/path.h"

namespace ide {

class RecentFileList {
  public:
    static constexpr int kSize = 6;
    static constexpr std::size_t kMaxValue = kit::kPathMax - 1;  // longer values read as missing

    // ide_mru_load: entries from MRU0..MRU5; empty or missing values leave gaps.
    void ide_mru_load(plat::SettingsStore& store);
    // ide_mru_save: every filled entry is written; gaps leave their values alone.
    void ide_mru_save(plat::SettingsStore& store) const;
    // Puts a path first (canonical form); an equal entry moves up instead of repeating.
    void ide_mru_add(std::string_view path);
    const std::string* ide_mru_get(int index) const;

    // Items of the "&Recent files" submenu: command and text, or the greyed "(Empty)".
    struct MenuItem {
        int command;
        std::string text;
        bool enabled;
    };
    std::vector<MenuItem> menu_items() const;

  private:
    std::array<std::optional<std::string>, kSize> entries_;
};

}  // namespace ide

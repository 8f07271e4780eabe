// A store of named string values (the program's registry key). The GUI uses QSettings under
// organisation "Valdor"; tests and console code use MemorySettings.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> read(std::string_view name) = 0;
    virtual void write(std::string_view name, std::string_view value) = 0;
    // Takes in what another program wrote to a shared store since, and writes out what is
    // pending; a store of this program alone has nothing to do.
    virtual void sync() {}
};

class MemorySettings final : public SettingsStore {
  public:
    std::optional<std::string> read(std::string_view name) override {
        auto it = values.find(std::string(name));
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void write(std::string_view name, std::string_view value) override {
        values[std::string(name)] = std::string(value);
    }
    std::map<std::string, std::string> values;
};

}  // namespace plat

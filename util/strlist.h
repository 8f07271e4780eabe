// A list of strings that keeps insertion order and holds each string once.
//
// The linker keeps its library directories this way; any tool that collects search paths or
// names from repeated options can use it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit {

class StringList {
  public:
    // Appends a copy of `s` unless an equal string (case-sensitive) is there already; empty
    // strings are ignored. True when the string was appended.
    bool add_unique(std::string_view s);
    bool contains(std::string_view s) const;

    void clear() { items_.clear(); }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const std::string& operator[](size_t i) const { return items_[i]; }
    std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
    std::vector<std::string>::const_iterator end() const { return items_.end(); }

  private:
    std::vector<std::string> items_;
};

}  // namespace kit

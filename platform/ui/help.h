// The help system seam: the frame asks it to show a help page and to close every help window.
// The GUI answers with help viewer windows (help_viewer.h); tests install RecordingHelp.
#pragma once

#include <string>
#include <vector>

namespace plat {

class HelpSystem {
  public:
    virtual ~HelpSystem() = default;
    // Shows the page (a file path); a second request for the same file reuses its window.
    virtual void show(const std::string& page) = 0;
    // Closes every help window.
    virtual void close_all() = 0;
};

class RecordingHelp final : public HelpSystem {
  public:
    std::vector<std::string> shown;
    int close_all_calls = 0;
    void show(const std::string& page) override { shown.push_back(page); }
    void close_all() override { ++close_all_calls; }
};

}  // namespace plat

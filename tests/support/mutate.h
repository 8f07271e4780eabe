// Seeded mutations of valid inputs for the readers' robustness tests: bytes changed, spans cut
// or inserted, lines doubled, dropped or swapped, the text cut short. KIT_MUTATION_RUNS sets the
// number of runs per reader (a few hundred by default; thousands for a long local run).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kit::testing {

inline int mutation_runs(int fallback = 300) {
    const char* v = std::getenv("KIT_MUTATION_RUNS");
    const int n = v != nullptr ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

class Mutator {
  public:
    // `alphabet`: characters that mean something to the reader (separators, digits, keywords).
    Mutator(uint32_t seed, std::string alphabet) : seed_(seed), rng_(seed), alphabet_(alphabet) {}
    uint32_t seed() const { return seed_; }

    // One to six edits of `text`.
    std::string operator()(std::string text) {
        const int edits = 1 + static_cast<int>(rng_() % 6);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = rng_() % text.size();
            switch (rng_() % 8) {
                case 0:
                    text[at] = pick();
                    break;
                case 1:
                    text[at] = static_cast<char>(rng_() % 256);
                    break;
                case 2:
                    text.erase(at, 1 + rng_() % 8);
                    break;
                case 3:
                    for (int k = static_cast<int>(rng_() % 8); k >= 0; --k)
                        text.insert(text.begin() + static_cast<long>(at), pick());
                    break;
                case 4:
                case 5:
                case 6: {
                    std::vector<std::string> lines = split(text);
                    const size_t i = rng_() % lines.size(), j = rng_() % lines.size();
                    const int how = static_cast<int>(rng_() % 3);
                    if (how == 0)
                        lines.insert(lines.begin() + static_cast<long>(i), lines[j]);
                    else if (how == 1)
                        lines.erase(lines.begin() + static_cast<long>(i));
                    else
                        std::swap(lines[i], lines[j]);
                    text.clear();
                    for (const auto& l : lines) text += l;
                    break;
                }
                default:
                    text.resize(at);
                    break;
            }
        }
        return text;
    }

  private:
    char pick() { return alphabet_[rng_() % alphabet_.size()]; }
    static std::vector<std::string> split(std::string_view text) {
        std::vector<std::string> lines;
        size_t from = 0;
        while (from < text.size()) {
            size_t nl = text.find('\n', from);
            nl = nl == std::string_view::npos ? text.size() : nl + 1;
            lines.emplace_back(text.substr(from, nl - from));
            from = nl;
        }
        return lines;
    }

    uint32_t seed_;
    std::mt19937 rng_;
    std::string alphabet_;
};

}  // namespace kit::testing

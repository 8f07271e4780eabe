#include "ide/find_replace.h"

namespace ide {

void FindHistory::push(std::string_view text) {
    std::string_view cut = text.substr(0, kEntryChars);
    if (entries_[0] == cut) return;
    for (int i = kEntries - 1; i > 0; --i)
        entries_[static_cast<std::size_t>(i)] =
            std::move(entries_[static_cast<std::size_t>(i - 1)]);
    entries_[0].assign(cut);
}

}  // namespace ide

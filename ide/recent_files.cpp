/*
 * Keeps a fixed array of optional paths in which a slot's index serves as settings key, menu
 * command offset and displayed number, so loading and listing leave gaps in place.
 */
#include "ide/recent_files.h"

#include "ide/commands.h"
#include "ide/paths.h"
#include "util/sink.h"

namespace ide {

void RecentFileList::ide_mru_load(plat::SettingsStore& store) {
    for (int i = 0; i < kSize; ++i) {
        entries_[i].reset();
        auto v = store.read(kit::format("MRU%d", i));
        if (v && !v->empty() && v->size() <= kMaxValue) entries_[i] = *v;
    }
}

void RecentFileList::ide_mru_save(plat::SettingsStore& store) const {
    for (int i = 0; i < kSize; ++i)
        if (entries_[i]) store.write(kit::format("MRU%d", i), *entries_[i]);
}

void RecentFileList::ide_mru_add(std::string_view path) {
    std::string copy = canonical_path(path);
    // Without a match the last slot is overwritten, so the oldest entry drops out. With A, B, C
    // stored, adding C finds slot 2, moves B and A down and puts C at 0.
    int found = kSize - 1;
    for (int i = 0; i < kSize; ++i) {
        if (entries_[i] && same_path(*entries_[i], copy)) {
            if (i == 0) return;
            found = i;
            break;
        }
    }
    for (int i = found; i > 0; --i) entries_[i] = std::move(entries_[i - 1]);
    entries_[0] = std::move(copy);
}

const std::string* RecentFileList::ide_mru_get(int index) const {
    if (index < 0 || index >= kSize || !entries_[index]) return nullptr;
    return &*entries_[index];
}

std::vector<RecentFileList::MenuItem> RecentFileList::menu_items() const {
    std::vector<MenuItem> items;
    // An entry in slot 2 shows as "3: " with command kRecent0 + 2 even when slot 1 is a gap.
    for (int i = 0; i < kSize; ++i)
        if (entries_[i])
            items.push_back(
                {cmd::kRecent0 + i, kit::format("%d: %s", i + 1, entries_[i]->c_str()), true});
    if (items.empty()) items.push_back({cmd::kRecent0, "(Empty)", false});
    return items;
}

}  // namespace ide

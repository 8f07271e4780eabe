/*
 * Uniqueness rests on a linear scan before each append, so filling a long list takes quadratic
 * time.
 */
#include "util/strlist.h"

#include <algorithm>

namespace kit {

bool StringList::contains(std::string_view s) const {
    return std::find(items_.begin(), items_.end(), s) != items_.end();
}

bool StringList::add_unique(std::string_view s) {
    if (s.empty() || contains(s)) return false;
    items_.emplace_back(s);
    return true;
}

}  // namespace kit

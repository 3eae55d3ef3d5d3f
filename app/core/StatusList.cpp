#include "app/core/StatusList.h"

#include <algorithm>

namespace app {

void StatusList::add(std::int32_t id, const os::String& caption, const os::String& text,
                     const os::StatusFlagsRef& flags) {
    entries_.push_back(StatusEntry{id, 0, caption, text, flags});
}

StatusEntry* StatusList::find(std::int32_t id) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [id](const StatusEntry& entry) { return entry.id == id; });
    return it == entries_.end() ? nullptr : &*it;
}

bool StatusList::remove(std::int32_t id) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [id](const StatusEntry& entry) { return entry.id == id; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

StatusEntry* StatusList::newest() { return entries_.empty() ? nullptr : &entries_.back(); }

}  // namespace app

// The status entries of long operations, oldest first.  Only the newest one
// is on screen; the others wait beneath it until it ends.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "base/threads/StatusFlags.h"

namespace app {

struct StatusEntry {
    std::int32_t id = 0;
    std::int32_t value = 0;
    os::String caption;
    os::String text;
    os::StatusFlagsRef flags;
};

class StatusList {
public:
    // Appends an entry under the id, which becomes the newest.
    void add(std::int32_t id, const os::String& caption, const os::String& text,
             const os::StatusFlagsRef& flags);
    // Null when the id is unknown.
    StatusEntry* find(std::int32_t id);
    // False when the id is unknown.
    bool remove(std::int32_t id);
    // Null when the list is empty.
    StatusEntry* newest();
    bool isNewest(std::int32_t id) const { return !entries_.empty() && entries_.back().id == id; }
    bool empty() const { return entries_.empty(); }
    std::uint32_t count() const { return static_cast<std::uint32_t>(entries_.size()); }

private:
    std::vector<StatusEntry> entries_;
};

}  // namespace app

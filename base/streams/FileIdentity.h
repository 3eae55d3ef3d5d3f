// What tells one file's contents from another's at the same path: a file
// replaced under its name gets a new inode, one rewritten in place a new
// size or new times.
#pragma once

#include <cstdint>

namespace os {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    // The status change time moves with every write, even when the
    // modification time is put back.
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    // False when the system could not tell (all zero).
    bool known() const { return device != 0 || inode != 0; }
    bool operator==(const FileIdentity&) const = default;
};

}  // namespace os

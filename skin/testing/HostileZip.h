// Damaged and lying variants of a package, for the tests that prove a reader
// of packages survives them: each variant tells one lie about a valid
// archive, so whatever a reader does differently is the lie's doing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "skin/testing/ZipStoreWriter.h"

namespace skin::testing {

enum class ZipLie {
    DirectoryBeyondTheEnd,    // the end record places the directory past the file's end
    LocalHeaderBeyondTheEnd,  // the entry's local header offset lies past the file's end
    HugeDeclaredSize,         // the entry declares 0xFFFFFFF0 bytes
    EntryCountBeyondTheEnd,   // the end record declares 65,535 entries
    LongName,                 // one more entry, with a name of 65,535 bytes
    Deflated,                 // the entry claims deflated data (method 8) over its stored bytes
    CutInTheDirectory,        // the file ends in the middle of the central directory
    CutInTheEntry,            // the entry's data runs one byte past the end of the file
};

struct HostileZip {
    ZipLie lie;
    const char* what;
    std::string bytes;
};

// The package with the one lie told; lies about the whole archive ignore the
// entry.  The package is taken by value: the caller's stays truthful.
std::string tellLie(ZipStoreWriter package, std::size_t entry, ZipLie lie);

// Every lie in the order of ZipLie, each told about the package's entry.
std::vector<HostileZip> everyLie(const ZipStoreWriter& package, std::size_t entry);

}  // namespace skin::testing

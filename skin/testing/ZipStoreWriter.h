// Writes zip archives of stored (uncompressed) entries, as skin packages are
// made: tests build packages with it, and so does the tool that makes the
// program's default skin.  Knobs make an archive lie about itself, for tests
// of the readers' defences.
//
// No GoogleTest here: the tool compiles this file without the test libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skin::testing {

class ZipStoreWriter {
public:
    // Appends an entry and returns its index.  Names are ASCII, folders
    // separated by '/'; they are stored as given.  Throws std::invalid_argument
    // for an empty or non-ASCII name or one longer than 65,535 bytes, and
    // std::length_error past 65,535 entries (no zip64 here).
    std::size_t addFile(const std::string& name, const std::string& bytes);
    // A folder entry: the name gets its trailing '/' when it has none.
    std::size_t addFolder(const std::string& name);

    std::size_t entryCount() const { return entries_.size(); }
    const std::string& entryName(std::size_t entry) const { return entries_.at(entry).name; }
    // Where the entry's data begin in bytes(): local headers and data lie in
    // the order of the entries, each header 30 bytes plus the name.
    std::size_t dataOffset(std::size_t entry) const;

    // --- Lies (every one keeps the entry's real bytes in place) ------------
    // The central directory names this local header offset for the entry.
    void lieAboutOffset(std::size_t entry, std::uint32_t localHeaderOffset);
    // Both headers declare this size for the entry.
    void lieAboutSize(std::size_t entry, std::uint32_t size);
    // Both headers declare this compression method (8: deflated).
    void lieAboutMethod(std::size_t entry, std::uint16_t method);
    // The end record declares this many entries.
    void lieAboutEntryCount(std::uint16_t count);
    // The end record places the central directory here.
    void lieAboutDirectoryOffset(std::uint32_t offset);
    // The archive ends after this many bytes.
    void truncateAt(std::size_t length);

    // The whole archive.  Throws std::length_error when it would pass 4 GiB.
    std::string bytes() const;
    // Writes bytes() to a host path; throws std::runtime_error when the file
    // cannot be written.
    void writeTo(const std::string& hostPath) const;

private:
    struct Entry {
        std::string name;
        std::string data;
        std::uint32_t crc = 0;
        std::optional<std::uint32_t> offset;
        std::optional<std::uint32_t> size;
        std::uint16_t method = 0;
    };
    Entry& at(std::size_t entry);

    std::vector<Entry> entries_;
    std::optional<std::uint16_t> entryCount_;
    std::optional<std::uint32_t> directoryOffset_;
    std::optional<std::size_t> truncateAt_;
};

}  // namespace skin::testing

// Reads the node type summary that lies behind a merged name-search
// section: for every trie node the list of entry types found below it, so
// that a filtered search can skip subtrees the filter would empty.
//
// The summary comes from a file: list positions and counts are checked
// against the file before they are read, and a type index outside the
// section's type table throws os::FormatException.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace search {

class NameEntryFilter;

class NodeTypeSummaryReader {
public:
    NodeTypeSummaryReader();
    ~NodeTypeSummaryReader();
    NodeTypeSummaryReader(const NodeTypeSummaryReader&) = delete;
    NodeTypeSummaryReader& operator=(const NodeTypeSummaryReader&) = delete;

    // The summary whose 32-bit length word lies at position; the source is
    // only borrowed for the stream, which the reader owns.
    void open(os::StreamSource& source, std::uint64_t position);

    // True when the subtree of node holds a type (of types, the section's
    // type table) that filter accepts; a null filter accepts every type.
    bool nodeHasWanted(std::uint32_t node, const std::vector<std::uint32_t>& types, NameEntryFilter* filter);

    std::uint32_t offsetWidth() const { return offsetWidth_; }
    std::uint32_t countWidth() const { return countWidth_; }
    std::uint32_t typeIndexWidth() const { return typeIndexWidth_; }

private:
    std::unique_ptr<os::InputStream> stream_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t listsStart_ = 0;
    // Bits from the start of the file.
    std::uint64_t recordsStart_ = 0;
    std::uint32_t offsetWidth_ = 0;
    std::uint32_t countWidth_ = 0;
    std::uint32_t typeIndexWidth_ = 0;
    std::uint32_t recordWidth_ = 0;
};

}  // namespace search

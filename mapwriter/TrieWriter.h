// Writes the name prefix index of a map: a character trie over names, each
// name filed under an object number.  Names become paths of a compressed
// trie (one node per branching point, its label the characters up to the
// next branching; the root's label is always empty), the nodes are coded with three prefix codes built from
// the trie's own frequencies, and the object numbers follow as a packed
// table in trie order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace map::writer {

class TrieWriter {
public:
    enum class HeaderForm { Fixed, Compact };

    // Where the parts of a written index lie, in bytes from its start (for
    // tests that damage one part).
    struct Layout {
        std::size_t headerSize = 0;  // up to and including the two width bytes
        std::size_t alphabetAt = 0;
        std::size_t tablesAt = 0;   // the three prefix codes
        std::size_t nodesAt = 0;    // the node base
        std::size_t entriesAt = 0;  // the object number table
        std::uint32_t entryWidth = 0;
        std::uint32_t childOffsetWidth = 0;
        std::uint32_t nodeCount = 0;
    };

    // The longest name the program reads back; longer ones are refused.
    static constexpr std::size_t kMaxNameLength = 1024;

    // Files object under name; a name may be added several times.  Throws
    // std::invalid_argument for a name longer than kMaxNameLength.
    void add(const std::u16string& name, std::uint32_t object);

    // The whole index.  Equal names keep the order they were added in.
    std::vector<std::uint8_t> write(HeaderForm form, Layout* layout = nullptr) const;

    // The entries in the order written: (name, object), names ascending.
    std::vector<std::pair<std::u16string, std::uint32_t>> entries() const;

private:
    std::vector<std::pair<std::u16string, std::uint32_t>> names_;
};

}  // namespace map::writer

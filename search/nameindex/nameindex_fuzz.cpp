// Name-search sections come from map files and the atlas index: any bytes
// must give results or an os::Exception, never a hang, a read outside the
// file or an unbounded allocation.
//
// Input: the header position (u32), the summary position (u32, 0 for none),
// the pattern's length n (u8) and n UTF-16 code units, then the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/testing/BorrowedSource.h"
#include "search/nameindex/NameIndexCursor.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/nameindex/NodeTypeSummaryReader.h"

namespace {

std::uint32_t takeU32(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t v = 0;
    if (size >= 4) {
        std::memcpy(&v, data, 4);
        data += 4;
        size -= 4;
    }
    return v;
}

// Visits the trie below a cursor, one character at a time, for a bounded
// number of moves.
void walk(search::NameIndexCursor& cursor, std::uint32_t& moves) {
    std::vector<search::NameIndexEntry> here;
    std::uint32_t depth = 0;
    while (moves > 0) {
        --moves;
        cursor.character();
        here.clear();
        cursor.entriesHere(here);
        std::uint32_t first = 0, count = 0;
        cursor.range(first, count);
        if (cursor.descend(true)) {
            ++depth;
            continue;
        }
        while (!cursor.nextSibling(true)) {
            if (depth == 0 || !cursor.backUp()) return;
            --depth;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t header = takeU32(data, size);
    const std::uint32_t summary = takeU32(data, size);
    os::String typed;
    if (size > 0) {
        std::uint32_t n = data[0];
        ++data;
        --size;
        for (; n > 0 && size >= 2; --n, data += 2, size -= 2)
            typed.appendChar(char16_t(data[0] | data[1] << 8));
    }
    map::testing::BorrowedSource source(data, size);
    search::NameSearchIndex index;
    try {
        index.open(source, header, 3);
    } catch (const os::Exception&) {
        return 0;
    }

    const os::SearchPattern pattern(typed, true);
    std::vector<search::NameIndexEntry> found;
    std::vector<char16_t> next;
    try {
        index.find(pattern, nullptr, found, &next, nullptr, 1, summary);
        // Typing on and deleting back go through the posting cache.
        os::SearchPattern longer = pattern;
        longer.addChar(u'a');
        index.find(longer, nullptr, found, &next, nullptr, 1, summary);
        if (pattern.cellCount() > 0) {
            os::SearchPattern shorter(true);
            for (std::uint32_t i = 0; i + 1 < pattern.cellCount(); ++i)
                shorter.cells.pushBack(pattern.cells[i]);
            index.find(shorter, nullptr, found, &next, nullptr, 0, 0);
        }
        std::vector<std::uint32_t> trigrams;
        index.findNextChars(summary, pattern, nullptr, next, nullptr, trigrams);
    } catch (const os::Exception&) {
    }
    search::TrigramPostingCache::instance().clearAll();

    std::uint32_t moves = 4096;
    try {
        search::AnchorIterator anchors(index, 0);
        for (std::uint32_t k = 0; k < 64 && !anchors.atEnd() && moves > 0; ++k, anchors.next()) {
            if (auto cursor = anchors.createCursor(k % 2 == 0)) walk(*cursor, moves);
        }
    } catch (const os::Exception&) {
    }
    try {
        auto postings = index.createPostingIterator(0, 0);
        for (std::uint32_t k = 0; k < 64 && index.trigramCount() > 0; ++k) {
            postings->trigram();
            postings->node();
            if (auto cursor = postings->createCursor()) walk(*cursor, moves);
            if (!postings->nextPosting() && !postings->nextTrigram()) break;
        }
    } catch (const os::Exception&) {
    }
    try {
        if (summary != 0) {
            search::NodeTypeSummaryReader reader;
            reader.open(source, summary);
            for (std::uint32_t n = 0; n < 64; ++n) reader.nodeHasWanted(n, index.types(), nullptr);
        }
    } catch (const os::Exception&) {
    }
    return 0;
}

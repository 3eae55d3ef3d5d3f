// The attribute dictionary of a road graph ("YRCR"): node records carry a
// small code that selects a turn table, the matrix of turn codes between the
// node's incoming and outgoing edges; edge records carry one-byte slots
// coded with the dictionary's slot table.
//
// TurnTableDictionary reads the area's header and decodes on request;
// AttributeDictionary keeps the decoded tables in a block cache, registered
// with the memory-pressure registry, whose lock guards every look-up.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/memory/MemoryPressure.h"
#include "base/streams/MemoryStreams.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/sections/SectionBlockCache.h"

namespace os {
class BitReader;
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

struct TurnTable {
    std::uint8_t rows = 0;
    std::uint8_t columns = 0;
    // rows x columns cells in row order: the turn code in bits 0-7, the
    // extra in bits 8-31 (0 in dictionaries without extras).
    os::Vector<std::uint32_t> cells;

    std::uint32_t turnCode(std::uint32_t row, std::uint32_t column) const {
        return cells[row * columns + column] & 0xFF;
    }
    std::uint32_t extra(std::uint32_t row, std::uint32_t column) const {
        return cells[row * columns + column] >> 8;
    }
};

class TurnTableDictionary {
public:
    // Reads the header of the area at areaOffset of the source (a clone of
    // which it keeps).  A wrong magic, a version above 2, offsets or tables
    // that do not fit the map, or a table that cannot be read throw
    // MapFormatException ("Map format exception").
    TurnTableDictionary(os::StreamSource& source, std::uint64_t areaOffset);
    ~TurnTableDictionary();
    TurnTableDictionary(const TurnTableDictionary&) = delete;
    TurnTableDictionary& operator=(const TurnTableDictionary&) = delete;

    // The dictionary code of a node record.
    std::uint32_t readCode(os::BitReader& bits) const;
    // A slot of an edge record, kept to 8 bits; 0, reading nothing, when
    // the dictionary has no slot table.
    std::uint32_t readSlot(os::BitReader& bits) const;
    // Decodes turn table code into out, replacing what it held.  A code
    // outside the dictionary and a table that does not fit the map throw
    // MapFormatException.
    void turnTable(std::uint32_t code, TurnTable& out) const;

    std::uint32_t version() const { return version_; }
    std::uint32_t entryCount() const { return entryCount_; }
    std::uint32_t codeWidth() const { return codeWidth_; }

private:
    std::unique_ptr<os::StreamSource> source_;
    std::unique_ptr<os::InputStream> offsetStream_;
    std::unique_ptr<os::InputStream> dataStream_;
    PrefixCodeTable sizeTable_;
    PrefixCodeTable cellTable_;
    PrefixCodeTable slotTable_;
    PrefixCodeTable extraTable_;
    std::uint64_t offsetArrayPosition_ = 0;  // bits
    std::uint64_t dataBase_ = 0;             // bytes
    std::uint64_t areaBytes_ = 0;
    std::uint32_t entryCount_ = 0;
    std::uint32_t codeWidth_ = 0;
    std::uint32_t offsetWidth_ = 0;
    std::uint32_t version_ = 0;
    std::uint32_t tableEncoding_ = 0;
};

class AttributeDictionary : public TurnTableDictionary {
public:
    static constexpr std::uint32_t kCacheEntries = 1024;
    static constexpr std::uint32_t kCacheBytes = 18432;

    AttributeDictionary(os::StreamSource& source, std::uint64_t areaOffset,
                        std::uint32_t cacheEntries = kCacheEntries, std::uint32_t cacheBytes = kCacheBytes);
    ~AttributeDictionary();

    // The turn table, from the cache when it holds it; a table decoded here
    // is cached in serialised form when the budget allows.
    void turnTable(std::uint32_t code, TurnTable& out);

    // For the memory-pressure registry (under the registration's lock).
    std::uint32_t releaseMemory(std::uint32_t bytes);

    // Inspection for tests.
    const SectionBlockCache& cache() const { return cache_; }
    os::CacheBase& holder() const { return *os::MemoryPressure::holderOf(handle_); }

private:
    SectionBlockCache cache_;
    os::CBufferOutputStream buffer_;
    os::MemoryPressure::Handle handle_ = nullptr;
};

}  // namespace map

// The routing index of a map: for a routing element of this map, the
// elements of other maps it connects to (links, each tagged by the map it
// lies in) and the values that go with it; and, for an element id of any
// map, the value filed for it.  Bit-packed tables at byte positions given in
// a small header, read straight from the map's stream.
//
// A table opened at offset 0 is empty: every lookup answers -1 or nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/modules/RoutingGraph.h"

namespace os {
class InputStream;
class StreamSource;
class String;
}  // namespace os

namespace map {

class RoutingIndexTable {
public:
    // A routing element id (app/modules/RoutingGraph.h) as this table's
    // signed word: -1 is none.
    using ElementId = std::int32_t;
    static constexpr ElementId kNoLink = -1;

    struct Link {
        bool flag = false;
        ElementId element = kNoLink;
    };

    // The links of one entry, read one by one from the map.
    class LinkIterator {
    public:
        LinkIterator() = default;
        // nullopt once all are read.
        std::optional<Link> next();

    private:
        friend class RoutingIndexTable;
        LinkIterator(const RoutingIndexTable* table, std::uint32_t cursor, std::uint32_t end)
            : table_(table), cursor_(cursor), end_(end) {}
        const RoutingIndexTable* table_ = nullptr;
        std::uint32_t cursor_ = 0;
        std::uint32_t end_ = 0;
    };

    RoutingIndexTable();
    ~RoutingIndexTable();
    RoutingIndexTable(const RoutingIndexTable&) = delete;
    RoutingIndexTable& operator=(const RoutingIndexTable&) = delete;

    // Forgets what was open; reads the header at offset unless it is 0.  A
    // header that does not fit the map throws MapFormatException.
    void open(os::StreamSource* source, std::uint32_t offset);
    bool isEmpty() const { return stream_ == nullptr; }

    // The two values of entry index; (0, 0) for an empty table.
    std::pair<std::uint32_t, std::uint32_t> entryValues(std::uint32_t index) const;
    LinkIterator links(std::uint32_t index) const;
    // The element of map mapNumber that entry index links to, or -1.
    ElementId findLink(std::uint32_t index, std::int32_t mapNumber) const;
    // The value filed for element, or -1.
    std::int64_t lookup(ElementId element) const;

    // One shared table that stays empty.
    static const RoutingIndexTable& empty();

private:
    struct Range {
        std::uint32_t start = 0;
        std::uint32_t count = 0;
    };
    // The bits [bit, bit + width) must lie in the map.
    void checkBits(std::uint64_t bit, std::uint64_t width) const;
    // Entry index of table P1: start and count of its links, and the values.
    Range entryRange(std::uint32_t index, std::uint32_t* first, std::uint32_t* second) const;
    // Link record index of table P0: its element id, value and flag.
    void linkRecord(std::uint32_t index, std::uint32_t& id, std::uint32_t& value, bool& flag) const;

    os::StreamSource* source_ = nullptr;
    std::unique_ptr<os::InputStream> stream_;
    std::uint64_t sizeBits_ = 0;
    std::uint32_t position_[7] = {};
    std::uint32_t width_[7] = {};
    std::uint32_t valueWidth_ = 0;  // of the values of table P2
};

// The plain order of texts.
class StringComparator {
public:
    virtual ~StringComparator() = default;
    virtual int compare(const os::String& a, const os::String& b) const;
    // One comparator for all who sort plainly.
    static const StringComparator& plain();
};

// Texts ordered as people read them: runs of digits compare as numbers, so
// "a2" < "a10" < "b"; text runs compare without case.  A digit 0 is a token
// of its own, so that "007" sorts as three numbers 0, 0, 7.
class NaturalStringComparator : public StringComparator {
public:
    int compare(const os::String& a, const os::String& b) const override;
    static const NaturalStringComparator& natural();
};

}  // namespace map

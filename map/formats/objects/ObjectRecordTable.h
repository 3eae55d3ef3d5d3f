// The object records behind the name indexes: equal-sized bit records in a
// stream, each giving what a map object is built from (position, bounds,
// kind, map, object id, data reference, detail).  A hit of a name index is a
// code that selects a language in its low bits, a record above them, and
// above those a variant (non-zero for an alternative text of the object).
//
// The table reads whatever stream and layout it is given; the layout comes
// from an index, so it is checked when the table is built, and every record
// read must lie inside the stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"

namespace os {
class InputStream;
}

namespace map {

struct ObjectRecord {
    os::Point position;
    os::Rect bounds;
    std::uint16_t language = 0xFFFF;
    std::uint16_t mapIndex = 0;
    std::uint32_t objectId = 0;
    std::uint32_t dataReference = 0;
    std::int32_t kind = 0;
    std::uint8_t variant = 0;
    std::uint8_t detail = 0;
};

class ObjectRecordTable : public os::RefObject {
public:
    // Present flags: which optional fields every record holds.
    static constexpr std::uint32_t kPosition = 1;
    static constexpr std::uint32_t kBounds = 2;
    static constexpr std::uint32_t kDetail = 4;

    struct Layout {
        std::uint32_t present = 0;
        // Added to every coordinate read.
        std::int32_t baseX = 0;
        std::int32_t baseY = 0;
        std::uint8_t xWidth = 0;
        std::uint8_t yWidth = 0;
        std::int32_t kindBase = 0;
        std::uint8_t kindWidth = 0;
        std::uint8_t mapIndexWidth = 0;
        std::uint8_t objectIdWidth = 0;
        std::int32_t dataReferenceBase = 0;
        std::uint8_t dataReferenceWidth = 0;
        std::uint32_t recordBits = 0;
        std::uint32_t recordCount = 0;
        // Where the first record starts; a bit offset of 0 marks an empty
        // table.
        std::uint32_t firstByte = 0;
        std::uint8_t firstBit = 0;
        // Bits of a hit code: language index, then record index.
        std::uint8_t languageBits = 0;
        std::uint8_t recordIndexBits = 0;
        std::uint8_t detailBase = 0;
        std::uint8_t detailWidth = 0;
        std::vector<std::uint16_t> languages;
    };

    // Takes the stream.  Throws MapFormatException for a field wider than 32
    // bits or a hit code of more than 32 language or record bits.
    ObjectRecordTable(std::unique_ptr<os::InputStream> stream, Layout layout);
    ~ObjectRecordTable() override;

    // False for an empty table, an index past the count, or a record that
    // does not lie wholly inside the stream.  The stream's own errors pass
    // through.
    bool readRecord(std::uint32_t index, ObjectRecord& out);
    // The record a hit code selects, with its language and variant; false
    // as readRecord, and for a language index past the table's languages.
    bool readEntry(std::uint32_t hitCode, ObjectRecord& out);
    // Points the code at the language: true when the code changed; false
    // without language bits, for a language not in the table, or when the
    // code already names it.
    bool setCodeLanguage(std::uint16_t language, std::uint32_t& hitCode) const;

    const Layout& layout() const { return layout_; }

private:
    std::unique_ptr<os::InputStream> stream_;
    Layout layout_;
};

}  // namespace map

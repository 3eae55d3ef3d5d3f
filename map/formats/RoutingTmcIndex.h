// The traffic location codes a routing map carries for its own roads, and
// what routing hands to the traffic sources of it.
//
// A routing map that knows location codes stores a block of its own and
// points at it from header word 112:
//
//   "TMCL", country code, extended country code, location table number,
//   a zero byte, the table's length (32 bits), then the location table
//   (TmcLocationTable) of that many bytes.
//
// In the table the keys of the main records are the map's road element
// ids: each record links an element to a location code, flag B the
// direction in which the element runs from that location to the next one,
// flag A set on the element's leading references.  The point table gives
// each code, by direction, the point of its location on the road.
//
// A word 112 that names no such block (older maps put a plain mark there)
// gives no table.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "app/route/JamSource.h"
#include "base/memory/RefObject.h"
#include "map/formats/indexes/TmcLocationTable.h"

namespace os {
class StreamSource;
}

namespace map {

// The service of a location table: country code, extended country code and
// location table number.
struct TmcTableService {
    std::uint8_t cc = 0;
    std::uint8_t ecc = 0;
    std::uint8_t ltn = 0;
    bool operator==(const TmcTableService&) const = default;
};

class RoutingTmcIndex : public app::LocationIndex {
public:
    static constexpr std::uint32_t kBlockHeaderBytes = 12;

    // Reads the block at position of source (which the index clones, so the
    // caller keeps its own); null when there is none there: no magic, a
    // length past the end, or a table that does not open.
    static std::unique_ptr<RoutingTmcIndex> openBlock(os::StreamSource& source, std::uint32_t position);
    ~RoutingTmcIndex() override;

    const TmcTableService& service() const { return service_; }
    TmcLocationTable& table() { return *table_; }

    // Empties out and fills it with the element's references {location,
    // direction in the flag}; returns how many of them lead.
    std::uint32_t locationsOfElement(std::uint32_t element, std::vector<TmcCode>& out);
    // Appends, in ascending order, the elements that lie on the location in
    // the direction (0 or 1); nothing for a location the table does not
    // know.
    void elementsOfLocation(std::uint16_t location, std::uint32_t direction, std::vector<std::uint32_t>& out);

private:
    RoutingTmcIndex(const TmcTableService& service, os::RefPtr<TmcLocationTable> table);
    void buildReverse();

    struct Reverse {
        std::uint32_t code = 0;  // location | direction << 16
        std::uint32_t element = 0;
        bool operator<(const Reverse& o) const {
            return code != o.code ? code < o.code : element < o.element;
        }
    };

    TmcTableService service_;
    os::RefPtr<TmcLocationTable> table_;
    // The table reads through one stream, and the routes of an atlas are
    // read on the route worker and on the application thread alike.
    std::mutex lock_;
    // Made from the main records on the first reverse look-up.
    std::vector<Reverse> reverse_;
    bool reverseBuilt_ = false;
};

}  // namespace map
